#!/usr/bin/env bash
# Builds everything under AddressSanitizer and UBSan and runs the whole test suite
# (unit tests, fuzz targets for a bounded number of runs, one smoke pass of each benchmark).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=${VEXA_JOBS:-$(nproc)}
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVEXA_SANITIZE=ON >/dev/null
cmake --build build-test -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-test --output-on-failure -j "$jobs"
