#!/usr/bin/env bash
# Static scenery merged into batches looks exactly as when every piece is drawn on its own: the
# Yard fixture (boxes, round shapes, models, a two-sided ramp, sun shadows) at medium and low,
# merged and with RIDGEBACK_MERGE_STATIC=0, pixel for pixel; merged it takes far fewer draw
# calls. Then the red sign is switched off as a mission rule would: merged, it is gone from the
# picture as it is piece by piece.
# usage: merge_static.sh RIDGEBACK SHOT_CHECK FIXTURE_DIR CONTENT_DIR WORK_DIR   (exit 77: skipped)
# (the fixture takes the game's models, palette, rig and sound catalogue from CONTENT_DIR)
set -euo pipefail
ridgeback=$1 check=$2 fixture=$3 content=$4 work=$5

source "$(dirname "$0")/virtual_display.sh"
mkdir -p "$work/content"
cp -r "$fixture"/. "$work/content/"
cp -r "$content/models" "$content/palette.yaml" "$content/rig.yaml" "$content/sounds.yaml" "$work/content/"
cat >"$work/yard.scn" <<'SCN'
load Yard
frames 30
screenshot SHOTS-before.png
call Toggler.Hide
frames 5
screenshot SHOTS-after.png
SCN

calls() { sed -n 's/.*the last frame drew [0-9]* triangles in \([0-9]*\) draw calls.*/\1/p' "$1"; }
for preset in medium low; do
    for merge in 1 0; do
        sed "s#SHOTS#$work/$preset-$merge#" "$work/yard.scn" >"$work/$preset-$merge.scn"
        RIDGEBACK_MERGE_STATIC=$merge xvfb-run -a -s "-screen 0 1280x720x24" "$ridgeback" --content "$work/content" \
            --data-dir "$work/data-$preset-$merge" --size 1280x720 --graphics "$preset" \
            --script "$work/$preset-$merge.scn" >"$work/$preset-$merge.log" 2>&1 || { cat "$work/$preset-$merge.log"; fail "run $preset $merge"; }
        grep -q "screenshot written to $work/$preset-$merge-after.png" "$work/$preset-$merge.log" || fail "no screenshot at $preset"
    done
    grep -q " 0 static pieces merged" "$work/$preset-0.log" || fail "RIDGEBACK_MERGE_STATIC=0 still merged"
    grep -Eq " [1-9][0-9] static pieces merged" "$work/$preset-1.log" || fail "the yard's pieces were not merged at $preset"
    merged=$(calls "$work/$preset-1.log") own=$(calls "$work/$preset-0.log")
    echo "$preset: $merged draw calls merged, $own piece by piece"
    [ "$merged" -gt 0 ] && [ $((merged * 4)) -le "$own" ] || fail "merged draws $merged, not a quarter of $own at $preset"
    for when in before after; do
        "$check" --same "$work/$preset-1-$when.png" "$work/$preset-0-$when.png" || fail "merged differs at $preset, $when"
    done
    if "$check" --same "$work/$preset-1-before.png" "$work/$preset-1-after.png" >/dev/null; then
        fail "the sign switched off is still drawn (merged, $preset)"
    fi
done
# From far off (the camera 60 m back) the yard's small pieces are drawn by the far program,
# lit at their corners: alike to piece by piece (flat faces lit the same, the surface detail
# gone), with the faces turned away never submitted.
sed 's/^    position: \[0, 4, -9\]$/    position: [0, 12, -62]/; s/^    rotation: \[14, 0, 0\]$/    rotation: [10, 0, 0]/' \
    "$work/content/scenes/Yard.yaml" >"$work/content/scenes/YardFar.yaml"
grep -q "position: \[0, 12, -62\]" "$work/content/scenes/YardFar.yaml" || fail "the far camera was not placed"
printf 'format: 1\nscenes:\n  - YardFar\n' >"$work/content/settings.yaml"
printf 'load YardFar\nframes 30\nscreenshot %s\n' "$work/far-SHOT.png" >"$work/far.scn"
tris() { sed -n 's/.*the last frame drew \([0-9]*\) triangles.*/\1/p' "$1"; }
for merge in 1 0; do
    sed "s#SHOT#$merge#" "$work/far.scn" >"$work/far-$merge.scn"
    RIDGEBACK_MERGE_STATIC=$merge xvfb-run -a -s "-screen 0 1280x720x24" "$ridgeback" --content "$work/content" \
        --data-dir "$work/data-far-$merge" --size 1280x720 --graphics medium \
        --script "$work/far-$merge.scn" >"$work/far-$merge.log" 2>&1 || { cat "$work/far-$merge.log"; fail "run far $merge"; }
done
grep -Eq "; [1-9][0-9]* batches of small pieces drawn as far off" "$work/far-1.log" || fail "no batch drawn as far off"
grep -q "; 0 batches of small pieces drawn as far off" "$work/far-0.log" || fail "far batches without merging"
if grep "does not compile\|does not link" "$work/far-1.log"; then fail "a program did not build"; fi
echo "far: $(tris "$work/far-1.log") triangles merged, $(tris "$work/far-0.log") piece by piece"
[ "$(tris "$work/far-1.log")" -lt "$(tris "$work/far-0.log")" ] || fail "the faces turned away were drawn"
"$check" --alike "$work/far-1.png" "$work/far-0.png" || fail "far off, merged does not look like piece by piece"
echo "merged static ok"
