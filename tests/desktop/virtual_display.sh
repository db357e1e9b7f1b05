# Sourced by the tests that run the program in a virtual display (Xvfb, Mesa's software
# renderer), after they set `work`: skips (exit 77) where xvfb-run is missing, keeps the leak
# checker out of it, empties the work folder and gives `fail MESSAGE`.
if ! command -v xvfb-run >/dev/null; then
    echo "xvfb-run is missing (scripts/deps installs it): skipped"
    exit 77
fi
# Under AddressSanitizer: Mesa unloads its driver at exit, so what the display stack keeps
# shows up as leaks in unnamed modules that no suppression can match. Leaks are checked in
# the desktop unit tests; here the sanitizers still catch every bad access.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

rm -rf "$work"
mkdir -p "$work"
fail() { echo "FAIL: $*"; exit 1; }
