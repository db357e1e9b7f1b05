#!/usr/bin/env bash
# The desktop program in a virtual display (Xvfb, Mesa's software renderer), on the Sandbox
# fixture scene:
#   1. without a display, or without OpenGL 3.3, it says so and suggests --headless;
#   2. it renders and writes a screenshot where the RunButton sits in its rect;
#   3. a click at the RunButton's screen position, through the real mouse path, reaches its
#      handler: two seconds later the DoneText shows;
#   4. a scenario played in the window (--script) takes the same two pictures with its
#      screenshot command;
#   5. RIDGEBACK_START_TRACE names the start's phases in order, up to the first frame shown.
# usage: smoke.sh RIDGEBACK SHOT_CHECK FIXTURE_DIR WORK_DIR   (exit 77: skipped)
set -euo pipefail
ridgeback=$1 check=$2 fixture=$3 work=$4

source "$(dirname "$0")/virtual_display.sh"

set +e
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$ridgeback" --content "$fixture" --data-dir "$work/data" --frames 1 2>&1)
rc=$?
set -e
echo "$out"
[ "$rc" -eq 1 ] || fail "without a display the program exited with $rc (expected 1)"
grep -q -- "--headless" <<<"$out" || fail "without a display the message does not suggest --headless"

set +e
out=$(MESA_GL_VERSION_OVERRIDE=3.1 xvfb-run -a -s "-screen 0 1280x720x24" "$ridgeback" --content "$fixture" \
          --data-dir "$work/data" --frames 1 2>&1)
rc=$?
set -e
echo "$out"
[ "$rc" -eq 1 ] || fail "with OpenGL 3.1 only the program exited with $rc (expected 1)"
grep -q "OpenGL 3.3 is not available" <<<"$out" && grep -q -- "--headless" <<<"$out" ||
    fail "with OpenGL 3.1 only the message does not say why or suggest --headless"

run() {
    xvfb-run -a -s "-screen 0 1280x720x24" "$ridgeback" --content "$fixture" --data-dir "$work/data" "$@"
}
RIDGEBACK_START_TRACE="$work/start.txt" run --screenshot "$work/idle.png" --frames 10 2>&1 | tee "$work/idle.log"
grep -q "screenshot written to $work/idle.png" "$work/idle.log" || fail "no idle screenshot"
cat "$work/start.txt"
# Every phase once, the times since the process began never going back, the first frame last.
awk '!/^#/ { n = NF; at = $(n - 1); if (at < last || $(n) < 0) bad = 1; last = at; phase[NR] = $0 }
     END { exit bad || $0 !~ /^first frame finished / }' "$work/start.txt" || fail "the start trace is out of order or not ended by the first frame"
for phase in "store opened" "window" "renderer" "main menu built" "first swap"; do
    grep -q "^$phase " "$work/start.txt" || fail "the start trace has no \"$phase\" phase"
done

# Frame 5 presses at the centre of the 1280x720 window (the RunButton); the Delay is 2 s of
# game time, and screenshot runs advance 1/60 s a frame.
RIDGEBACK_CLICK_AT="640,360@5" run --screenshot "$work/clicked.png" --frames 150 2>&1 | tee "$work/clicked.log"
grep -q "screenshot written to $work/clicked.png" "$work/clicked.log" || fail "no screenshot after the click"

"$check" "$work/idle.png" "$work/clicked.png"

# A scenario played in the window: fixed 1/60 s frames, each drawn, and its screenshot command
# writes the window as it stands (before the click, and once the 2 s sequence is done).
cat >"$work/shots.scn" <<SCN
load Sandbox
frames 5
screenshot $work/script-idle.png
click /Canvas/RunButton
seconds 2.1
expect active @DoneText true
screenshot $work/script-clicked.png
SCN
run --script "$work/shots.scn" 2>&1 | tee "$work/script.log"
grep -q "^1 passed, 0 failed" "$work/script.log" || fail "the scenario in the window did not pass"
"$check" "$work/script-idle.png" "$work/script-clicked.png"
