// End-to-end regression runs: a program of the suite runs a case in a scratch
// directory, and every result file and the console must match a committed
// baseline digit for digit.
//
// Small files are kept whole in a baseline; large ones by line count, a
// 64-bit FNV-1a hash and their first lines. To accept a deliberate change of
// results, run the test with TRACK_UPDATE_BASELINE=1 and commit the new
// baseline with the reason for the change.
#pragma once

#include <string>

namespace testing_support {

// Runs exe in dir (which holds the input decks) and compares the files it
// leaves there, and its console, with the baseline at baseline_path.
void expect_run_matches_baseline(const std::string& exe, const std::string& dir,
                                 const std::string& baseline_path);

}  // namespace testing_support
