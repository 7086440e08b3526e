#!/usr/bin/env bash
# Times three-way merges of the large word-processing documents of the
# corpus against the floor (inflate and parse the three inputs, serialise
# and deflate one) and prints the medians, their ratio and the peak memory:
#   bench/docx_merge.sh [build folder] [runs] [reference dovetel-files]
# Each leg makes three scattered edits of the body: leg 1 changes two words
# and inserts a paragraph, leg 2 changes two words and deletes a paragraph.
# With a reference (another build's dovetel-files) it runs side by side and
# the results must agree. A Release build gives the real figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-5}
cmake --build "$build" --target dovetel-files package_merge_bench -j "${DOVETEL_JOBS:-2}" > /dev/null
"$build/bin/package_merge_bench" "$build/bin/dovetel-files" docx "$runs" ${3:+"$3"}
