#!/usr/bin/env bash
# Builds the suite, writes the full sample deck set of a program into
# run-sample/ (or run-sample-splitbox/, run-sample-loadbox/) and runs the
# program there:
#   bash examples/run_sample.sh            trackbox: 747 ballast clumps, about
#                                          52000 spheres, a sleeper with two
#                                          rails; three preparatory stages and
#                                          one load cycle
#   bash examples/run_sample.sh splitbox   the split box with a beam in its
#                                          lower half; three preparatory
#                                          stages and two load cycles, the
#                                          upper box sheared
#   bash examples/run_sample.sh loadbox    the same split box without the
#                                          frame, from the last preparatory
#                                          step through two load cycles
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-trackbox}
case "$program" in
  trackbox) dir=run-sample ;;
  splitbox | loadbox) dir=run-sample-$program ;;
  *)
    echo "usage: bash examples/run_sample.sh [trackbox|splitbox|loadbox]" >&2
    exit 2
    ;;
esac
jobs=$(nproc 2>/dev/null || echo 4)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTRACK_TESTS=OFF
cmake --build build -j "$jobs"
rm -rf "$dir"
build/make_sample --program "$program" "$dir"
cd "$dir"
"../build/$program" | tee "$program.log"
echo
echo "$program finished. Results in $(pwd):"
case "$program" in
  trackbox)
    echo "  FORCE_X.DAT, shearforce.dat, FORCE_3.DAT, FORCE_5.DAT (frame and wall records)," ;;
  splitbox)
    echo "  shearforce.dat, DIS_X.DAT, DIS_Z.DAT, FORCE_X.DAT, FORCE_Z.DAT, FORCE_3.DAT, FORCE_5.DAT"
    echo "  (wall and frame records)," ;;
  loadbox)
    echo "  shearforce.dat, FORCE_3.DAT, FORCE_5.DAT (wall records; DIS_X.DAT, DIS_Z.DAT,"
    echo "  FORCE_X.DAT, FORCE_Z.DAT stay empty)," ;;
esac
echo "  Force_Displacement.dat, Disp_Max.dat, Disp_Min.dat, Force_rail.dat (platen),"
echo "  sphere_anim.dat, force_chain.dat, Wall_Animation_3D.dat, Wall_ForceChain_3D.dat,"
echo "  coordlocl.dat (snapshots), listing.txt, Masscenter.dat; console in $program.log"
