#!/usr/bin/env bash
# Installs what is missing, builds dovetel-files and runs it on the bundled example.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh
scripts/build.sh build -DDOVETEL_TESTS=OFF
exe="$root/build/bin/dovetel-files"
"$exe" --version
"$exe" --help
