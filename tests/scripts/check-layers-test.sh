#!/bin/sh
# scripts/check-layers refuses a tree with an upward include and a file outside every layer,
# naming both.
set -u
check=$1
tree=$(mktemp -d)
trap 'rm -r "$tree"' EXIT
mkdir -p "$tree/core" "$tree/surface" "$tree/stray"
echo '#include "surface/Top.h"' > "$tree/core/Low.h"
touch "$tree/surface/Top.h" "$tree/stray/Loose.h"
if "$check" "$tree" 2> "$tree/out"; then
  echo "the check passed a tree with an upward include"; exit 1
fi
cat "$tree/out"
grep -q 'core/Low.h:1: core/ includes surface/Top.h from the higher layer surface/' "$tree/out" &&
  grep -q 'stray/Loose.h: not in any layer folder' "$tree/out"
