#!/usr/bin/env bash
# Times three-way merges of the large presentations of the corpus against
# the floor (inflate and parse the three inputs, serialise and deflate one)
# and prints the medians and their ratio: bench/pptx_merge.sh [build folder] [runs]
# Leg 1 edits the text of slides 1 and 2, leg 2 that of slide 3. A Release
# build gives the real figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-5}
cmake --build "$build" --target dovetel-files pptx_merge_bench -j "${DOVETEL_JOBS:-2}" > /dev/null
"$build/bin/pptx_merge_bench" "$build/bin/dovetel-files" "" "$runs"
