#!/usr/bin/env bash
# A bot run recorded and replayed gives the same state hashes (every 600 frames and at each
# scene's end); damaged or foreign recordings are refused with exit status 2.
#   record_replay.sh RIDGEBACK WORKDIR (story|mission|survival|refusals) CONTENT_DIR
set -euo pipefail
game="$1"
work="$2"
what="$3"
content_dir="$4"
rm -rf "$work"
mkdir -p "$work"
cd "$work"

record_and_replay() {  # TARGET FRAMES
    "$game" --headless --seed 1 --bot "$1" --frames "$2" --hash --record run.replay 2>/dev/null | grep '^hash ' >recorded.txt || true
    "$game" --replay run.replay --hash 2>/dev/null | grep '^hash ' >replayed.txt
    if [ "$(wc -l <recorded.txt)" -lt 4 ]; then
        echo "too few hash lines recorded:"; cat recorded.txt; exit 1
    fi
    if ! diff recorded.txt replayed.txt; then
        echo "the replay of $1 went another way"; exit 1
    fi
    echo "$1: $(wc -l <recorded.txt) equal hashes, last $(tail -n1 recorded.txt)"
}

refused() {  # MESSAGE ARGS...
    local message="$1"
    shift
    set +e
    "$game" "$@" >out.txt 2>err.txt
    local rc=$?
    set -e
    if [ "$rc" -ne 2 ]; then
        echo "expected exit status 2 from $*, got $rc"; cat err.txt; exit 1
    fi
    if ! grep -qF -- "$message" err.txt; then
        echo "expected \"$message\" from $*, got:"; cat err.txt; exit 1
    fi
}

case "$what" in
    story) record_and_replay 1 2700 ;;
    mission) record_and_replay 4 3000 ;;
    survival) record_and_replay survival:2 3000 ;;
    refusals)
        "$game" --headless --seed 3 --bot 2 --frames 900 --record run.replay >/dev/null 2>&1 || true
        # Other content: one changed byte anywhere in it.
        cp -r "$content_dir" content
        echo "# changed" >>content/settings.yaml
        refused "was recorded with other content" --replay run.replay --content content
        # Cut short, in the header and between frames; garbage; nothing at all.
        head -c 40 run.replay >cut-header.replay
        refused "cut-header.replay: line" --replay cut-header.replay
        head -c $(( $(stat -c %s run.replay) / 2 )) run.replay >cut.replay
        refused "cut.replay: line" --replay cut.replay
        head -c 4096 /dev/urandom >garbage.replay
        refused "not a ridgeback replay" --replay garbage.replay
        : >empty.replay
        refused "not a ridgeback replay" --replay empty.replay
        refused "cannot read" --replay missing.replay
        echo "refusals: every damaged or foreign recording refused with status 2"
        ;;
    *) echo "unknown case $what"; exit 2 ;;
esac
