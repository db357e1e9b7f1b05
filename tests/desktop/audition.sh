#!/usr/bin/env bash
# scripts/audition on the shipped recipes (every one passes) and on a fixture of faulty ones
# (each refused for its own fault). Usage: audition.sh AUDITION_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail
tool="$1" out="$2" fixture="$3"
root="$(cd "$(dirname "$0")/../.." && pwd)"
command -v sox >/dev/null || { echo "sox missing: skipped"; exit 77; }
fail=0

shipped="$(AUDITION_TOOL="$tool" AUDITION_OUT="$out/shipped" "$root/scripts/audition")"
rc=$?
echo "$shipped"
[ $rc -eq 0 ] || { echo "FAIL: a shipped recipe fails the audition (exit $rc)"; fail=1; }
rendered=$(wc -l <"$out/shipped/rendered.txt")
checked=$(grep -c ' ok$' <<<"$shipped")
[ "$rendered" -gt 20 ] && [ "$checked" -eq "$rendered" ] || { echo "FAIL: $checked of $rendered recipes checked ok"; fail=1; }

faulty="$(AUDITION_TOOL="$tool" AUDITION_OUT="$out/fixture" AUDITION_CONTENT="$fixture" "$root/scripts/audition")"
rc=$?
echo "$faulty"
[ $rc -eq 1 ] || { echo "FAIL: the faulty recipes passed (exit $rc)"; fail=1; }
expect() {  # NAME RESULT
    grep -q "^$1 .*  $2\$" <<<"$faulty" || { echo "FAIL: $1 should be '$2'"; fail=1; }
}
expect fine "ok"
expect whisper "FAIL: silent"
expect full_scale "FAIL: clipped"
expect blip "FAIL: length"
expect stub "FAIL: length"
exit $fail
