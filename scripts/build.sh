#!/usr/bin/env bash
# Configures and builds one build folder: scripts/build.sh <folder> [cmake options...]
# The configure output goes to <folder>/configure.log.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
jobs=${DOVETEL_JOBS:-$(nproc 2>/dev/null || echo 2)}
generator=()
# A new folder builds with Ninja when it is there; an existing one keeps its generator.
if [ ! -f "$root/$dir/CMakeCache.txt" ] && command -v ninja > /dev/null; then
  generator=(-G Ninja)
fi
mkdir -p "$root/$dir"
cmake -S "$root" -B "$root/$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" \
  > "$root/$dir/configure.log" 2>&1 || { cat "$root/$dir/configure.log"; exit 1; }
cmake --build "$root/$dir" -j "$jobs"
