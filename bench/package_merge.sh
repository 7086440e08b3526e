#!/usr/bin/env bash
# Times three-way merges of the large documents (docx) or presentations
# (pptx) of the corpus against the floor (inflate and parse the three inputs,
# serialise and deflate one) and prints the medians, their ratio and the
# peak memory:
#   bench/package_merge.sh <docx | pptx> [build folder] [runs] [reference dovetel-files]
# The legs are scripted edits (see bench/package_merge_bench.cpp). With a
# reference (another build's dovetel-files) it runs side by side and the
# results must agree. A Release build gives the real figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
format=$1
build=$(cd "${2:-$root/build}" && pwd)
runs=${3:-5}
cmake --build "$build" --target dovetel-files package_merge_bench -j "${DOVETEL_JOBS:-2}" > /dev/null
"$build/bin/package_merge_bench" "$build/bin/dovetel-files" "$format" "$runs" ${4:+"$4"}
