#!/usr/bin/env bash
# Installs what is missing (the office programs the end-to-end tests open
# merged results with included), then builds and runs the whole test suite
# twice: a normal build and an AddressSanitizer + UndefinedBehaviorSanitizer
# build. Under CI (CI=true) a missing office program fails those tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh office
jobs=${DOVETEL_JOBS:-$(nproc 2>/dev/null || echo 2)}

scripts/build.sh build -DDOVETEL_TESTS=ON -DDOVETEL_SANITIZE=OFF
(cd build && ctest --output-on-failure --no-tests=error -j "$jobs")

scripts/build.sh build-asan -DDOVETEL_TESTS=ON -DDOVETEL_SANITIZE=ON
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-asan && ctest --output-on-failure --no-tests=error -j "$jobs")
