#!/usr/bin/env bash
# Times `dovetel-files -V` (start-up and shut-down) and prints the median.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exe=${1:-$root/build/bin/dovetel-files}
runs=${RUNS:-51}
logdir=$(mktemp -d)
trap 'rm -rf "$logdir"' EXIT
times=()
for _ in $(seq "$runs"); do
  start=$(date +%s%N)
  "$exe" -V --log.directory "$logdir" > /dev/null
  end=$(date +%s%N)
  times+=($(( (end - start) / 1000 )))
done
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p")
echo "dovetel-files -V: median ${median} us over ${runs} runs"
