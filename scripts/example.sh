#!/usr/bin/env bash
# Installs what is missing, builds dovetel-files and runs it on the bundled
# examples: a comparison of two small word-processing documents and a merge
# of three versions of a small text file.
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
echo
echo "Merging examples/merge/leg1.txt and examples/merge/leg2.txt (base examples/merge/base.txt):"
status=0
"$exe" -m -p text-vessa-1.0 -b examples/merge/base.txt -1 examples/merge/leg1.txt \
  -2 examples/merge/leg2.txt -r "$out/merged.txt" --log.directory "$out" || status=$?
echo "exit status $status"
cat "$out/merged.txt"
