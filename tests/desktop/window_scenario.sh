#!/usr/bin/env bash
# A scenario played in the real window under a virtual display (Xvfb, Mesa's software
# renderer): its key, mouse and pad presses become SDL events of the window (the pad's on a
# virtual game controller that SDL plugs in and out), so they take the desktop's own input path.
# usage: window_scenario.sh RIDGEBACK SCENARIO WORK_DIR   (exit 77: skipped)
set -euo pipefail
ridgeback=$1 scenario=$2 work=$3

source "$(dirname "$0")/virtual_display.sh"
exec xvfb-run -a -s "-screen 0 1280x720x24" "$ridgeback" --size 640x360 --seed 1 --data-dir "$work/data" \
    --script "$scenario"
