#!/bin/sh
# scripts/layers.py on a tree of three floors: an upward include is reported with its file, line
# and both floors and fails the check unless an exception or the ratchet list holds it; a stale
# exception or listed line fails; a folder on no floor is a bad table; a header and its source
# that include each other's floors in a circle are found.
check="$1"
work=$(mktemp -d -t vexa_layers_XXXXXX) || exit 1
trap 'rm -rf "$work"' EXIT
rc=0
fail() { echo "FAIL: $*"; rc=1; }
mkdir -p "$work/platform" "$work/src/low" "$work/src/high" "$work/tools"
cat > "$work/table" <<'T'
# test floors
floor 1 platform: platform
floor 2 low: src/low   # a reason may sit beside a floor
floor 3 high: src/high
floor 4 tools: tools
T
printf '#include "platform/P.h"\n' > "$work/src/low/A.h"
printf '#include "A.h"\n\n#include "high/B.h"\n' > "$work/src/low/A.cpp"
printf '#pragma once\n' > "$work/platform/P.h"
# "A.h" beside the includer would not resolve here; the src/ root does.
printf '#include "low/A.h"\n#include "C.h"\n' > "$work/src/high/B.h"
printf '#include "../../platform/P.h"\n' > "$work/src/high/C.h"
printf '#include "high/B.h"\n#include <vector>\n#include "generated/none.h"\n' > "$work/tools/T.cpp"

run() { python3 "$check" --top "$work" --table "$work/table" "$@" > "$work/out" 2>&1; echo $?; }

[ "$(run)" = 1 ] || fail "an upward include passes"
grep -qx 'UPWARD src/low/A.cpp:3: includes src/high/B.h (low, floor 2 -> high, floor 3)' "$work/out" \
  || fail "the upward include's line: $(cat "$work/out")"
[ "$(grep -c '^UPWARD' "$work/out")" = 1 ] || fail "includes of lower floors reported: $(cat "$work/out")"
# A.cpp -> B.h -> A.h: the unit src/low/A and src/high/B are one circle; C.h only hangs below B.
grep -q 'largest circle 2 units (header and source; 3 files)' "$work/out" || fail "the circle: $(cat "$work/out")"
grep -qx 'circle src/low/A.cpp' "$work/out" || fail "circle members: $(cat "$work/out")"

cp "$work/table" "$work/table.plain"
echo 'except src/low/A.cpp -> src/high/B.h: the test needs it' >> "$work/table"
[ "$(run)" = 0 ] || fail "an excepted include fails: $(cat "$work/out")"
grep -q '1 excepted' "$work/out" || fail "the exception is not counted: $(cat "$work/out")"
echo 'except src/high/B.h -> src/low/A.h: not upward at all' >> "$work/table"
[ "$(run)" = 1 ] || fail "a stale exception passes"
grep -q '^STALE exception src/high/B.h -> src/low/A.h' "$work/out" || fail "the stale exception: $(cat "$work/out")"
cp "$work/table.plain" "$work/table"

echo 'src/low/A.cpp -> src/high/B.h' > "$work/known"
[ "$(run --known "$work/known")" = 0 ] || fail "a listed include fails: $(cat "$work/out")"
echo 'src/low/A.h -> src/high/B.h' >> "$work/known"
[ "$(run --known "$work/known")" = 1 ] || fail "a listed include that is gone passes"
grep -q 'STALE .*src/low/A.h -> src/high/B.h is gone' "$work/out" || fail "the gone line: $(cat "$work/out")"
: > "$work/known"
[ "$(run --known "$work/known")" = 1 ] || fail "an unlisted include passes the ratchet"
[ "$(run --known "$work/known" --write-known)" = 0 ] || fail "--write-known fails: $(cat "$work/out")"
grep -qx 'src/low/A.cpp -> src/high/B.h' "$work/known" || fail "--write-known wrote: $(cat "$work/known")"
[ "$(run --known "$work/known")" = 0 ] || fail "the written list does not pass"

mkdir -p "$work/src/loose" && : > "$work/src/loose/L.h"
[ "$(run)" = 2 ] || fail "a folder on no floor passes"
grep -q 'src/loose/ is on no floor' "$work/out" || fail "the folder on no floor: $(cat "$work/out")"
rm -r "$work/src/loose"
echo 'flor 5 typo: src/x' >> "$work/table"
[ "$(run)" = 2 ] || fail "a bad table line passes"
exit $rc
