#!/usr/bin/env bash
# Installs what is missing, builds dovetel-files and runs it on the bundled
# example: a comparison of two small word-processing documents.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh
scripts/build.sh build -DDOVETEL_TESTS=OFF
exe="$root/build/bin/dovetel-files"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$exe" --version --log.directory "$out"
echo
echo "Comparing examples/before.docx with examples/after.docx:"
"$exe" -c -p docx-plain-1.0 -1 examples/before.docx -2 examples/after.docx \
  -r "$out/report.txt" --log.directory "$out"
cat "$out/report.txt"
