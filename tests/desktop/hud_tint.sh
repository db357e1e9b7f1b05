#!/usr/bin/env bash
# The HUD's full-view tints (a hurt player's red edges, tests/desktop/hud_tint.scn) at low,
# where the 3D view is drawn smaller and stretched over the window: they are laid on as the view
# is stretched, not drawn again by the UI as window-sized quads (the frame trace's overlay
# column stays 0), and the picture is alike, cell by cell, to high's, where the UI draws them.
# usage: hud_tint.sh RIDGEBACK SHOT_CHECK SCENARIO WORK_DIR   (exit 77: skipped)
set -euo pipefail
ridgeback=$1 check=$2 scenario=$3 work=$4

source "$(dirname "$0")/virtual_display.sh"

for preset in low high; do
    sed "s|SHOT|$work/$preset.png|" "$scenario" >"$work/$preset.scn"
    RIDGEBACK_FRAME_TRACE="$work/$preset.trace" xvfb-run -a -s "-screen 0 1280x720x24" "$ridgeback" --seed 1 \
        --data-dir "$work/data-$preset" --size 1280x720 --graphics "$preset" --script "$work/$preset.scn" 2>&1 |
        tee "$work/$preset.log"
    grep -q "screenshot written to $work/$preset.png" "$work/$preset.log" || fail "no screenshot at $preset"
done
# The last frame traced is the one in the picture: its UI drew the tints at high, not at low.
awk -F'\t' 'END { exit !($15 > 0) }' "$work/high.trace" || fail "the UI drew no tint at high"
awk -F'\t' 'END { exit !($15 == 0) }' "$work/low.trace" || fail "the UI drew the tints at low too"
"$check" --cells "$work/low.png" "$work/high.png"
echo "hud tint ok"
