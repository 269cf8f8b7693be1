#!/usr/bin/env bash
# Builds everything under AddressSanitizer and UBSan and runs the whole test suite
# (unit tests, fuzz targets for a bounded number of runs, one smoke pass of each benchmark),
# then the fuzz targets under clang and libFuzzer for a set time.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=${VEXA_JOBS:-$(nproc)}
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVEXA_SANITIZE=ON >/dev/null
cmake --build build-test -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-test --output-on-failure -j "$jobs"
# The fuzz targets for real: a clang build with libFuzzer (which also proves clang compiles the
# whole tree), each target run for VEXA_FUZZ_SECONDS on a copy of its seeds.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVEXA_SANITIZE=ON -DVEXA_LIBFUZZER=ON -DVEXA_BENCH=OFF \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz -j "$jobs"
ctest --test-dir build-fuzz --output-on-failure -j "$jobs" -L fuzz
