#!/usr/bin/env bash
# Builds the suite, writes the full sample deck set (747 ballast clumps, about
# 52000 spheres, a sleeper with two rails) into run-sample/ and runs trackbox
# there: three preparatory stages and one load cycle.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 4)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTRACK_TESTS=OFF
cmake --build build -j "$jobs"
rm -rf run-sample
build/make_sample run-sample
cd run-sample
../build/trackbox > trackbox.log
echo "trackbox finished; results in $(pwd) (console in trackbox.log)"
