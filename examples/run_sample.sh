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
../build/trackbox | tee trackbox.log
echo
echo "trackbox finished. Results in $(pwd):"
echo "  FORCE_X.DAT, shearforce.dat, FORCE_3.DAT, FORCE_5.DAT (frame and wall records),"
echo "  Force_Displacement.dat, Disp_Max.dat, Disp_Min.dat, Force_rail.dat (platen),"
echo "  sphere_anim.dat, force_chain.dat, Wall_Animation_3D.dat, Wall_ForceChain_3D.dat,"
echo "  coordlocl.dat (snapshots), listing.txt, Masscenter.dat; console in trackbox.log"
