// Helpers shared by the tests: scratch directories, files and running a
// program of the suite in a directory.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "particle/model.hpp"

// Under AddressSanitizer an allocation that cannot be made ends the process
// instead of throwing std::bad_alloc, so a test of the out-of-memory error
// that needs a real allocation to fail skips itself there.
#if defined(__SANITIZE_ADDRESS__)
#define SKIP_WHERE_ALLOCATION_FAILURE_ABORTS() \
  GTEST_SKIP() << "AddressSanitizer ends the process on an allocation it cannot make"
#else
#define SKIP_WHERE_ALLOCATION_FAILURE_ABORTS() ((void)0)
#endif

namespace testing_support {

// A fresh empty directory under the build tree, named after the test.
std::string scratch_dir(const std::string& name);
void write_file(const std::string& path, const std::string& text);
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);
std::vector<std::string> split_lines(const std::string& text);

struct run_result {
  int status = -1;
  std::string out;  // standard output and standard error
};
// Runs a program in a directory with the given standard input. With a
// console path, standard output goes there and only standard error is kept.
run_result run_program(const std::string& exe, const std::string& dir, const std::string& input = "",
                       const std::string& console = "");

// A model whose console goes to a string and whose fatal paths throw
// platform::run_ended instead of exiting.
struct captured_model {
  model m;
  std::ostringstream* console;
  std::istringstream* operator_input;
  captured_model(const std::string& input = "");
  ~captured_model();
  std::string console_text() const;
};

// Fixtures of the result records: the twelve recorded-wall arrays of the
// given capacity, all 0; a frame of the given node count (six degrees of
// freedom each) with its end forces at 99.0 and its displacements at 0.
void make_recorded_walls(model& m, int capacity);
void make_frame(model& m, int nodes);

// Changes the working directory for the life of the object.
class in_directory {
 public:
  explicit in_directory(const std::string& dir);
  ~in_directory();

 private:
  std::string old_;
};

}  // namespace testing_support
