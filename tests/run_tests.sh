#!/usr/bin/env bash
# Builds the suite twice and runs every test in each build: once with
# bounds-checked model arrays (build-test/), once under AddressSanitizer and
# UndefinedBehaviorSanitizer with every report fatal (build-sanitize/).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 4)
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRACK_CHECKED=ON >/dev/null
cmake --build build-test -j "$jobs"
ctest --test-dir build-test --output-on-failure -j "$jobs"

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRACK_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j "$jobs"
UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
