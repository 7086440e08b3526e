#!/usr/bin/env bash
# Times the start-up of dovetel-files on three small jobs against programs
# doing the same plainly, side by side in alternating runs, and prints the
# medians and their ratios:
#   -V                             against git --version;
#   a merge of three-line texts    against git merge-file -p;
#   the compare of a small pair    against reading it (inflating and parsing
#                                  both files: package_merge_bench --read),
#                                  also as a share of 1.5 times that plus 20 ms.
#   bench/startup.sh [build folder] [runs, default 21]
# Pin it to free cores (taskset -c) on a busy machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-21}
exe=$build/bin/dovetel-files
reader=$build/bin/package_merge_bench
cmake --build "$build" --target dovetel-files package_merge_bench -j "${DOVETEL_JOBS:-2}" > /dev/null
corpus=$(sed -n 's/^DOVETEL_CORPUS_DIR:PATH=//p' "$build/CMakeCache.txt")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'one\ntwo\nthree\n' > "$work/base.txt"
printf 'ONE\ntwo\nthree\n' > "$work/leg1.txt"
printf 'one\ntwo\nTHREE\n' > "$work/leg2.txt"
logs=(--log.directory "$work")

# Microseconds of one run of the command, its output thrown away.
elapsed() {
  local start=${EPOCHREALTIME/./}
  "$@" > /dev/null 2>&1 || [ $? -eq 1 ]
  echo $(( ${EPOCHREALTIME/./} - start ))
}

median() {
  printf '%s\n' "$@" | sort -n | sed -n "$(( ($# + 1) / 2 ))p"
}

# pair <label> <our command...> -- <plain command...>: alternating runs;
# sets ours and plain to the medians in microseconds.
pair() {
  local label=$1; shift
  local a=() b=() seen=0 arg
  for arg in "$@"; do
    if [ "$arg" = -- ]; then seen=1; elif [ $seen = 0 ]; then a+=("$arg"); else b+=("$arg"); fi
  done
  local ta=() tb=() i
  for (( i = 0; i < runs; i++ )); do
    if (( i % 2 )); then
      tb+=("$(elapsed "${b[@]}")"); ta+=("$(elapsed "${a[@]}")")
    else
      ta+=("$(elapsed "${a[@]}")"); tb+=("$(elapsed "${b[@]}")")
    fi
  done
  ours=$(median "${ta[@]}"); plain=$(median "${tb[@]}")
  printf '%-24s %8.1f ms  plain %8.1f ms  ratio %5.2f\n' "$label" \
    "$(bc -l <<< "$ours / 1000")" "$(bc -l <<< "$plain / 1000")" "$(bc -l <<< "$ours / $plain")"
}

echo "medians of $runs alternating runs"
pair "-V" "$exe" -V "${logs[@]}" -- git --version
pair "three-line text merge" "$exe" -m -p text-vessa-1.0 -b "$work/base.txt" -1 "$work/leg1.txt" \
  -2 "$work/leg2.txt" -r "$work/merged.txt" "${logs[@]}" -- \
  git merge-file -p "$work/leg1.txt" "$work/base.txt" "$work/leg2.txt"
first=$corpus/docx/oxpt__WC004-Large.docx
second=$corpus/docx/oxpt__WC004-Large-Mod.docx
if [ -f "$first" ] && [ -f "$second" ]; then
  pair "compare of a small pair" "$exe" -c -p docx-vessa-1.0 -1 "$first" -2 "$second" -r "$work/report.html" \
    "${logs[@]}" -- "$reader" --read "$first" "$second"
  printf '%-24s %5.2f of 1.5 x read + 20 ms\n' "" "$(bc -l <<< "$ours / (1.5 * $plain + 20000)")"
else
  echo "compare of a small pair: no corpus at $corpus"
fi
