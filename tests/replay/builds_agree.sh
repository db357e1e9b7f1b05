#!/usr/bin/env bash
# Two builds of the same source (release and ASan, or this machine's and another's) play the
# same bot runs to the same state hashes, and each replays the other's recording to them:
# a story level, a mission level and survival.
#   builds_agree.sh RIDGEBACK_A RIDGEBACK_B WORKDIR
set -euo pipefail
a="$(realpath "$1")"
b="$(realpath "$2")"
work="$3"
rm -rf "$work"
mkdir -p "$work"
cd "$work"

hashes() {  # GAME NAME ARGS...
    local game="$1" name="$2"
    shift 2
    "$game" "$@" --hash 2>"$name.log" | grep '^hash ' >"$name.txt" || true
}

status=0
for run in "1 2700" "4 3000" "survival:2 3000"; do
    set -- $run
    target="$1" frames="$2"
    n=$(echo "$target" | tr : -)
    hashes "$a" "$n-a" --headless --seed 1 --bot "$target" --frames "$frames" --record "$n-a.replay" &
    hashes "$b" "$n-b" --headless --seed 1 --bot "$target" --frames "$frames" --record "$n-b.replay" &
    wait
    # Each build replays what the other recorded.
    hashes "$b" "$n-a-by-b" --replay "$n-a.replay" &
    hashes "$a" "$n-b-by-a" --replay "$n-b.replay" &
    wait
    if [ "$(wc -l <"$n-a.txt")" -lt 4 ]; then
        echo "$target: too few hash lines:"; cat "$n-a.txt" "$n-a.log"; status=1; continue
    fi
    for other in "$n-b" "$n-a-by-b" "$n-b-by-a"; do
        if ! diff -q "$n-a.txt" "$other.txt" >/dev/null; then
            echo "$target: $other differs from the first build's run:"
            diff "$n-a.txt" "$other.txt" | head -n 6
            status=1
        fi
    done
    [ "$status" = 0 ] && echo "$target: $(wc -l <"$n-a.txt") equal hashes in both builds and both replays, last $(tail -n1 "$n-a.txt")"
done
exit $status
