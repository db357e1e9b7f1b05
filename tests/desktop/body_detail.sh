#!/usr/bin/env bash
# Soldiers farther off are drawn from coarser levels of their models and look as they do at
# full detail: the showroom's fifty-soldier battle (the same moment: fixed frames, one seed) at
# medium and low, with every body at full detail (RIDGEBACK_BODY_DETAIL=0) and by distance.
# By distance, bodies are drawn at the coarser levels, far fewer triangles are drawn, and the
# pictures are alike (desktop_shot_check --alike; at low the view is drawn at half size, so
# every pixel that changes is four in the window). Bodies are drawn many to a call: at medium the
# battle drawn one body a call (RIDGEBACK_BODIES_PER_DRAW=1) is the same picture, in at least 80
# more draw calls (the 50 bodies and their shadows).
# usage: body_detail.sh RIDGEBACK SHOT_CHECK CONTENT_DIR WORK_DIR   (exit 77: skipped)
set -euo pipefail
ridgeback=$1 check=$2 content=$3 work=$4

source "$(dirname "$0")/virtual_display.sh"
cat >"$work/battle.scn" <<'SCN'
load Showroom
call Showcase.Show 13
seconds 2
screenshot SHOT
SCN

drew() { sed -n 's/.*the last frame drew \([0-9]*\) triangles.*detail 0\/1\/2\/3: \([0-9]*\)\/\([0-9]*\)\/\([0-9]*\)\/\([0-9]*\)).*/\1 \2 \3 \4 \5/p' "$1"; }
for preset in medium low; do
    for detail in 0 1; do
        run="$work/$preset-$detail"
        sed "s#SHOT#$run.png#" "$work/battle.scn" >"$run.scn"
        RIDGEBACK_BODY_DETAIL=$detail xvfb-run -a -s "-screen 0 1280x720x24" "$ridgeback" --content "$content" --seed 1 \
            --data-dir "$run-data" --size 1280x720 --graphics "$preset" --script "$run.scn" >"$run.log" 2>&1 ||
            { cat "$run.log"; fail "run $preset $detail"; }
        grep -q "screenshot written to $run.png" "$run.log" || fail "no screenshot at $preset"
    done
    read -r full_tris full0 full1 full2 full3 <<<"$(drew "$work/$preset-0.log")"
    read -r tris at0 at1 at2 at3 <<<"$(drew "$work/$preset-1.log")"
    echo "$preset: $full_tris triangles at full detail ($full0/$full1/$full2/$full3 bodies at 0/1/2/3), $tris by distance ($at0/$at1/$at2/$at3)"
    [ "$full0" -ge 50 ] && [ $((full1 + full2 + full3)) -eq 0 ] || fail "RIDGEBACK_BODY_DETAIL=0 drew coarser bodies at $preset"
    [ $((at0 + at1 + at2 + at3)) -eq "$full0" ] || fail "not every body was drawn by distance at $preset"
    [ $((at2 + at3)) -gt $((at0 + at1)) ] || fail "the battle's far bodies were not drawn at the coarsest levels at $preset"
    [ "$at3" -gt 0 ] || fail "no body was far enough for the coarsest level at $preset"
    [ $((tris * 10)) -le $((full_tris * 7)) ] || fail "by distance drew $tris triangles, not 30 % fewer than $full_tris at $preset"
    alike=--alike
    [ "$preset" = low ] && alike=--alike=30
    "$check" $alike "$work/$preset-0.png" "$work/$preset-1.png" || fail "the bodies by distance do not look as at full detail at $preset"
done
run="$work/one-a-call"
sed "s#SHOT#$run.png#" "$work/battle.scn" >"$run.scn"
RIDGEBACK_BODIES_PER_DRAW=1 xvfb-run -a -s "-screen 0 1280x720x24" "$ridgeback" --content "$content" --seed 1 \
    --data-dir "$run-data" --size 1280x720 --graphics medium --script "$run.scn" >"$run.log" 2>&1 ||
    { cat "$run.log"; fail "run one body a call"; }
calls() { sed -n 's/.*the last frame drew [0-9]* triangles in \([0-9]*\) draw calls.*/\1/p' "$1"; }
together=$(calls "$work/medium-1.log") alone=$(calls "$run.log")
echo "medium: $together draw calls with bodies many to a call, $alone one a call"
[ "$together" -gt 0 ] && [ $((together + 80)) -le "$alone" ] || fail "bodies many to a call took $together draw calls against $alone"
"$check" --same "$work/medium-1.png" "$run.png" || fail "bodies drawn many to a call do not look as one by one"
echo "body detail ok"
