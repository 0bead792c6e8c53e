/*
 * Gives tests an empty directory, byte-exact file access, and two ways to run code: as a separate
 * program through the shell, or in-process on a model with string streams for its console.
 * run_program leaves its streams as .stdin and .stdout in the run directory, where the baseline
 * comparison finds them.
 */
#include "support/test_support.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testing_support {

std::string scratch_dir(const std::string& name) {
  fs::path p = fs::path(TRACK_BINARY_DIR) / "test-scratch" / name;
  // Files of an earlier run go first, so tests sharing a name would delete each other's files.
  fs::remove_all(p);
  fs::create_directories(p);
  return p.string();
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot write " + path);
  f << text;
}

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  // An empty file sets failbit on s, yet str() still returns an empty string.
  s << f.rdbuf();
  return s.str();
}

bool file_exists(const std::string& path) { return fs::exists(path); }

// A final newline adds no empty line: "a\nb\n" and "a\nb" both give two lines, and empty text
// gives none.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream s(text);
  while (std::getline(s, line)) lines.push_back(line);
  return lines;
}

run_result run_program(const std::string& exe, const std::string& dir, const std::string& input,
                       const std::string& console) {
  std::string in_path = dir + "/.stdin";
  std::string out_path = dir + "/.stdout";
  write_file(in_path, input);
  // The redirections take effect after the cd, so a relative console path is resolved within dir.
  const std::string streams = console.empty() ? " > .stdout 2>&1" : " > '" + console + "' 2> .stdout";
  std::string cmd = "cd '" + dir + "' && '" + exe + "' < .stdin" + streams;
  int raw = std::system(cmd.c_str());
  run_result r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = read_file(out_path);
  return r;
}

captured_model::captured_model(const std::string& input) {
  console = new std::ostringstream;
  operator_input = new std::istringstream(input);
  m.io.out = console;
  m.io.in = operator_input;
  m.io.exit_on_end = false;
}

captured_model::~captured_model() {
  // Units are closed while both streams still exist; the pointers are then cleared because m is
  // destroyed only after this body.
  platform::close_all_units(m.io);
  m.io.out = nullptr;
  m.io.in = nullptr;
  delete console;
  delete operator_input;
}

std::string captured_model::console_text() const { return console->str(); }

void make_recorded_walls(model& m, int capacity) {
  wall_set& w = m.walls;
  for (auto* a : {&w.walla_fx, &w.walla_fy, &w.walla_fz, &w.walla_x, &w.walla_y, &w.walla_z,
                  &w.wallb_fx, &w.wallb_fy, &w.wallb_fz, &w.wallb_x, &w.wallb_y, &w.wallb_z})
    a->create(capacity, 0.0);
}

void make_frame(model& m, int nodes) {
  m.frame.node_count = nodes;
  m.frame.dofs_per_node = 6;
  m.frame.dof_count = 6 * nodes;
  // Node n starts at 6(n - 1) + 1, so x of node 20 is entry 115.
  m.frame.node_end_force.create(6 * nodes, 99.0);
  m.frame.new_displacement.create(6 * nodes, 0.0);
}

// The working directory belongs to the whole process, so nested objects must end in reverse order.
in_directory::in_directory(const std::string& dir) : old_(fs::current_path().string()) {
  fs::current_path(dir);
}
in_directory::~in_directory() { fs::current_path(old_); }

}  // namespace testing_support
