#!/usr/bin/env bash
# The include check on a tiny tree: it names the planted upward include (and
# only it) and passes once it is gone; a header of a nested folder counts as
# that folder's layer. Usage: CheckIncludes_test.sh CHECKER FIXTURE
set -u
checker=$1
fixture=$2
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
cp -r "$fixture"/. "$tree"
fail() { echo "FAIL: $*"; exit 1; }

out=$("$checker" "$tree" 2>&1) && fail "the check passed with an upward include: $out"
echo "$out" | grep -q '^low/Planted.cpp:4: includes "high/High.h" from high/, which is above low/$' ||
  fail "the report does not name the file, line and include: $out"
[ "$(echo "$out" | grep -c 'includes')" -eq 1 ] || fail "downward or same-layer includes were reported: $out"

# A low/sub header pulled into low/ is upward too.
printf '#include "low/sub/Sub.h"\n' >"$tree/low/Nested.cpp"
out=$("$checker" "$tree" 2>&1) && fail "a nested folder's header was taken as low/'s"
echo "$out" | grep -q '^low/Nested.cpp:1: includes "low/sub/Sub.h" from low/sub/' || fail "nested: $out"

rm "$tree/low/Planted.cpp" "$tree/low/Nested.cpp"
out=$("$checker" "$tree" 2>&1) || fail "the clean tree failed: $out"
echo "ok"
