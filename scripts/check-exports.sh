#!/usr/bin/env bash
# Compares the dynamic symbols that LIBRARY defines with the list in
# EXPECTED (one demangled name a line). Prints the difference and fails when
# the library exports a name the list lacks, or lacks one the list names.
#
# usage: scripts/check-exports.sh LIBRARY EXPECTED
set -euo pipefail
library=${1:?usage: check-exports.sh LIBRARY EXPECTED}
expected=${2:?usage: check-exports.sh LIBRARY EXPECTED}

actual=$(nm -D --defined-only --extern-only -C "$library" | awk '{ $1=""; $2=""; sub(/^  /, ""); print }' | sort -u)
wanted=$(grep -v '^[[:space:]]*$' "$expected" | sort -u)
if [ "$actual" != "$wanted" ]; then
  echo "exported symbols of $library differ from $expected:"
  diff <(echo "$wanted") <(echo "$actual") || true
  exit 1
fi
echo "$(echo "$actual" | wc -l) exported symbols as expected"
