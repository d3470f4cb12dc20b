#!/bin/sh
# scripts/check-engine-counts refuses a loop on an engine count read in its condition and
# one on a count kept in a variable, and passes the capped forms.
set -u
check=$1
tree=$(mktemp -d)
trap 'rm -r "$tree"' EXIT
mkdir -p "$tree/activities"
cat > "$tree/activities/Loops.cpp" <<'CPP'
void Uncapped(Record& record) {
    for (uint32_t i = 0; i < attrib::ReadLength(record, kList); ++i) Use(i);
    const int32_t entries = packet->GetOpponentCount();
    for (int32_t i = 0; i < entries; ++i) Use(i);
    // for (uint32_t i = 0; i < trigger.GetChildCount(); ++i) in a comment is no loop
}
void Capped(Record& record) {
    for (uint32_t i = 0; WithinEngineCap(i, "list") && i < attrib::ReadLength(record, kList); ++i) Use(i);
    const uint32_t children = BoundedCount(trigger.GetChildCount(), "children");
    for (uint32_t i = 0; i < children; ++i) Use(i);
    for (size_t i = 0; i < handlers.Count(); ++i) Use(i);
}
CPP
if "$check" "$tree" 2> "$tree/out"; then
  echo "the check passed a loop on an uncapped engine count"; exit 1
fi
cat "$tree/out"
grep -q 'src/activities/Loops.cpp:2: a loop on the engine count ReadLength()' "$tree/out" &&
  grep -q 'src/activities/Loops.cpp:4: a loop on entries, an engine count' "$tree/out" &&
  grep -q 'check-engine-counts: 2 loop(s)' "$tree/out"
