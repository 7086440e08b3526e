#!/usr/bin/env bash
# Times three-way merges of the large presentations of the corpus against
# the floor (inflate and parse the three inputs, serialise and deflate one)
# and prints the medians, their ratio and the peak memory:
#   bench/pptx_merge.sh [build folder] [runs] [reference dovetel-files]
# Leg 1 edits the text of slides 1 and 2, leg 2 that of slide 5. With a
# reference (another build's dovetel-files) it runs side by side and the
# results must agree. A Release build gives the real figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-5}
cmake --build "$build" --target dovetel-files package_merge_bench -j "${DOVETEL_JOBS:-2}" > /dev/null
"$build/bin/package_merge_bench" "$build/bin/dovetel-files" pptx "$runs" ${3:+"$3"}
