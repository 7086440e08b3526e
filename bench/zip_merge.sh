#!/usr/bin/env bash
# Times the zip merge side by side with an entry-level three-way merge in
# Python's zipfile (bench/zip_merge_peer.py), and with a reference program
# when one is given: the zip case of bench/merge.sh.
#   bench/zip_merge.sh [build folder or program] [runs] [reference dovetel-files]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exec "$root/bench/merge.sh" "${1:-$root/build}" "${2:-5}" zip "${3:-}"
