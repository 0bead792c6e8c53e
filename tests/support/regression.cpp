// The baseline of a run: one section per result file (and the console).
#include "support/regression.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace fs = std::filesystem;

namespace testing_support {

namespace {

constexpr std::size_t whole_limit = 64 * 1024;
constexpr std::size_t head_lines = 40;

// The multiplication wraps modulo 2^64, and reading each byte as unsigned keeps values above 127
// from being sign-extended into the high bits. Baselines store the result, so a change here makes
// their hashes mismatch.
std::uint64_t fnv1a(const std::string& text) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

struct file_record {
  std::size_t lines = 0;
  std::size_t bytes = 0;
  std::string hash;
  bool whole = false;
  std::vector<std::string> text;  // whole file, or its first lines
};

file_record describe(const std::string& content) {
  file_record r;
  const std::vector<std::string> lines = split_lines(content);
  r.lines = lines.size();
  r.bytes = content.size();
  // Sixteen hexadecimal digits and the terminating null.
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(fnv1a(content)));
  r.hash = buf;
  r.whole = content.size() <= whole_limit;
  // A file of exactly 65536 bytes is still kept whole; one byte more and only 40 lines stay, or
  // all of them if it has fewer.
  const std::size_t keep = r.whole ? lines.size() : std::min(head_lines, lines.size());
  r.text.assign(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(keep));
  return r;
}

std::string render(const std::map<std::string, file_record>& files) {
  std::ostringstream s;
  for (const auto& [name, r] : files) {
    s << "== " << name << " lines=" << r.lines << " bytes=" << r.bytes << " hash=" << r.hash
      << (r.whole ? " whole" : " head") << "\n";
    // The leading bar keeps empty lines and stops a result line that itself begins with "== " from
    // being read back as a section header.
    for (const std::string& line : r.text) s << "|" << line << "\n";
  }
  return s.str();
}

// Reads back what render writes. The header is split at white space, so a file name must not
// contain any.
std::map<std::string, file_record> parse(const std::string& text) {
  std::map<std::string, file_record> files;
  file_record* cur = nullptr;
  for (const std::string& line : split_lines(text)) {
    if (line.rfind("== ", 0) == 0) {
      std::istringstream h(line.substr(3));
      std::string name, lines, bytes, hash, kind;
      h >> name >> lines >> bytes >> hash >> kind;
      file_record& r = files[name];
      // The offsets skip the labels: 6 characters for "lines=" and "bytes=", 5 for "hash=".
      r.lines = std::stoul(lines.substr(6));
      r.bytes = std::stoul(bytes.substr(6));
      r.hash = hash.substr(5);
      r.whole = kind == "whole";
      // Inserting further sections into a std::map does not move existing ones, so the pointer
      // stays valid.
      cur = &r;
    } else if (cur && !line.empty() && line[0] == '|') {
      cur->text.push_back(line.substr(1));
    }
  }
  return files;
}

// Input decks and the .stdin file written by run_program lie in the same directory as the results
// and must not enter the baseline.
bool is_input(const std::string& name) {
  return name == "Vorlandeck.inp" || name == "TRAVLOK.INP" || name == "clump.dat" ||
         name == "SleeperForce.txt" || name == ".stdin";
}

}  // namespace

void expect_run_matches_baseline(const std::string& exe, const std::string& dir,
                                 const std::string& baseline_path) {
  const run_result r = run_program(exe, dir);
  ASSERT_EQ(r.status, 0) << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);

  std::map<std::string, file_record> now;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (is_input(name)) continue;
    now[name == ".stdout" ? "console" : name] = describe(read_file(entry.path().string()));
  }

  // The variable only has to be set, whatever its value. The run must have exited with 0 to get
  // here, and nothing is compared with the old baseline.
  if (std::getenv("TRACK_UPDATE_BASELINE")) {
    write_file(baseline_path, render(now));
    GTEST_SKIP() << "baseline written to " << baseline_path;
  }

  const std::map<std::string, file_record> base = parse(read_file(baseline_path));
  for (const auto& [name, b] : base) {
    SCOPED_TRACE(name);
    auto it = now.find(name);
    ASSERT_NE(it, now.end()) << "result file missing";
    const file_record& n = it->second;
    // Show the first differing line where the baseline holds it.
    for (std::size_t k = 0; k < b.text.size(); ++k) {
      // A missing or differing line leaves the function at once, so later files are not compared
      // after the first such difference.
      ASSERT_LT(k, n.text.size()) << "line " << k + 1 << " missing";
      ASSERT_EQ(n.text[k], b.text[k]) << "line " << k + 1;
    }
    EXPECT_EQ(n.lines, b.lines);
    EXPECT_EQ(n.bytes, b.bytes);
    EXPECT_EQ(n.hash, b.hash);
  }
  // The loop above sees only files named in the baseline; this one fails for a file the run newly
  // writes.
  for (const auto& [name, n] : now) EXPECT_TRUE(base.count(name)) << "new result file " << name;
}

}  // namespace testing_support
