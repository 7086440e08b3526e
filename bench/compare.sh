#!/usr/bin/env bash
# Times compare mode on two generated 300-page documents that differ in 1%
# of their paragraphs and prints the medians: bench/compare.sh [build folder] [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-11}
cmake --build "$build" --target compare_bench dovetel-files -j 4 > /dev/null
"$build/bench/compare_bench" "$build/bin/dovetel-files" "$runs"
