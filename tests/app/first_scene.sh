#!/usr/bin/env bash
# The build's first scene missing, or failing to load: the program says so and exits 1, in
# every way it starts (headless, a scenario's start line, the window under a virtual display),
# instead of running on without a scene.
# usage: first_scene.sh RIDGEBACK SOURCE_DIR WORK_DIR
set -euo pipefail
ridgeback=$1 src=$2 work=$3
rm -rf "$work"
mkdir -p "$work/missing"
printf 'format: 1\nscenes: [Nowhere]\n' >"$work/missing/settings.yaml"
printf 'start\nframes 1\n' >"$work/start.scn"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
failures=0

# CONTENT MODE EXPECTED_TEXT
check() {
    local content=$1 mode=$2 expected=$3 rc out
    local -a cmd=("$ridgeback" --content "$content" --data-dir "$work/data" --frames 5)
    case "$mode" in
        headless) cmd+=(--headless) ;;
        script) cmd=("$ridgeback" --content "$content" --headless --script "$work/start.scn") ;;
        desktop) cmd=(xvfb-run -a -s "-screen 0 640x480x24" "${cmd[@]}") ;;
    esac
    set +e
    out=$(SDL_AUDIODRIVER=dummy timeout 120 "${cmd[@]}" 2>&1)
    rc=$?
    set -e
    if [ "$rc" -ne 1 ] || ! grep -qF -- "$expected" <<<"$out"; then
        echo "FAIL: $mode on $content: exit $rc (expected 1), output:"
        echo "$out" | tail -n 20
        failures=$((failures + 1))
    else
        echo "ok: $mode on $(basename "$content"): exit 1, \"$expected\""
    fi
}

modes=(headless script)
if command -v xvfb-run >/dev/null; then modes+=(desktop); else echo "xvfb-run is missing: the window is not checked"; fi
for mode in "${modes[@]}"; do
    expected='cannot start: the first scene "Nowhere" did not load'
    [ "$mode" = script ] && expected='start.scn:1: expected the first scene to load, got an error'
    check "$work/missing" "$mode" "$expected"
    expected='cannot start: the first scene "Broken" did not load'
    [ "$mode" = script ] && expected='start.scn:1: expected the first scene to load, got an error'
    check "$src/tests/fixtures/broken" "$mode" "$expected"
done
[ "$failures" -eq 0 ]
