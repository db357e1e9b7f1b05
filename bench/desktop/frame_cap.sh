#!/usr/bin/env bash
# The frame cap on the first screen a player sees (the privacy notice over the main menu), in
# the window under a virtual display (Xvfb, Mesa's software renderer, which accepts vsync and
# does not wait): frames a second and processor time per second of wall time, with the cap at
# its default (144) and with it off (0).
#   frame_cap.sh RIDGEBACK [--check] [SIZE]   (exit 77: no xvfb-run)
# --check fails when the capped run goes faster than the cap allows (5 % over), or when it
# uses more than 1.5 cores on the notice; the uncapped run is only reported.
set -euo pipefail
ridgeback=$1
check=0
[ "${2:-}" = --check ] && { check=1; shift; }
size=${2:-640x360}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/../../tests/desktop/virtual_display.sh"

run() {  # CAP -> "fps cores"
    local cap=$1 data="$work/data$1" out
    mkdir -p "$data"
    printf 'set-pref rb.settings.frame_cap %s\n' "$cap" >"$work/set.scn"
    "$ridgeback" --headless --data-dir "$data" --script "$work/set.scn" >/dev/null 2>&1
    out=$(SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x720x24" "$ridgeback" --data-dir "$data" \
              --size "$size" --frames 600 --fps 2>&1 | grep "frame time of the run" || true)
    # "... mean X ms, p99 ... ms, max ... ms; processor Y ms a frame ..."
    sed -E 's/.* mean ([0-9.]+) ms.*processor ([0-9.]+) ms a frame.*/\1 \2/' <<<"$out" |
        awk '{ printf "%.1f %.2f\n", 1000 / $1, $2 / $1 }'
}
read -r capped_fps capped_cores < <(run 144)
read -r free_fps free_cores < <(run 0)
echo "privacy notice at $size, cap 144: $capped_fps frames a second, $capped_cores cores"
echo "privacy notice at $size, uncapped: $free_fps frames a second, $free_cores cores"
if [ "$check" = 1 ]; then
    awk -v f="$capped_fps" -v c="$capped_cores" 'BEGIN {
        if (f > 144 * 1.05) { print "FAIL: the capped run went " f " frames a second"; exit 1 }
        if (c > 1.5) { print "FAIL: the capped run used " c " cores"; exit 1 }
        print "cap holds" }'
fi
