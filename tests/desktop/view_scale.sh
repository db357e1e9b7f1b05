#!/usr/bin/env bash
# The 3D view's size at each graphics preset, in a virtual display at 1280x720: low draws it at
# half the window's size each way, medium at three quarters, high at the window's own; the
# screenshot is always the whole window, the scaled view stretched over all of it (alike, cell
# by cell, to the full-size picture) and the UI on top at full resolution (the RunButton's edges).
# Each run also writes its frame trace (RIDGEBACK_FRAME_TRACE) and the frame thread's times.
# usage: view_scale.sh RIDGEBACK SHOT_CHECK FIXTURE_DIR WORK_DIR   (exit 77: skipped)
set -euo pipefail
ridgeback=$1 check=$2 fixture=$3 work=$4

source "$(dirname "$0")/virtual_display.sh"

for case in low:640x360 medium:960x540 high:1280x720; do
    preset=${case%%:*} size=${case#*:}
    RIDGEBACK_FRAME_TRACE="$work/$preset.trace" xvfb-run -a -s "-screen 0 1280x720x24" "$ridgeback" --content "$fixture" \
        --data-dir "$work/data" --graphics "$preset" --screenshot "$work/$preset.png" --frames 45 2>&1 | tee "$work/$preset.log"
    grep -q "screenshot written to $work/$preset.png" "$work/$preset.log" || fail "no screenshot at $preset"
    grep -q "at graphics $preset: .*the 3D view at $size" "$work/$preset.log" ||
        fail "graphics $preset did not draw the 3D view at $size"
    # The frame trace: a line for each frame after the first ten, each with draws in it.
    head -1 "$work/$preset.trace" | grep -q "^frame.wall_ms.*draw_calls" || fail "no frame trace header at $preset"
    frames=$(awk -F'\t' 'NR > 1 && $2 > 0 && $9 > 0' "$work/$preset.trace" | wc -l)
    [ "$frames" -ge 30 ] || fail "the frame trace at $preset has $frames drawn frames, expected at least 30"
    grep -q "processor time a frame: culling [0-9.]* ms, drawing [0-9.]* ms" "$work/$preset.log" ||
        fail "no culling and drawing times at $preset"
done
"$check" --like "$work/low.png" "$work/high.png"
"$check" --like "$work/medium.png" "$work/high.png"
echo "view scale ok"
