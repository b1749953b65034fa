// Scratch folders and files for the recording tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace rectest {

// A fresh folder under the system's temporary folder, removed with its
// contents at the end of the test.
class ScratchDir {
 public:
  ScratchDir() {
    std::string tmpl = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    tmpl += "/vxrec-XXXXXX";
    // mkdtemp writes the generated name over the six X's in place, so it needs a writable,
    // NUL-terminated buffer rather than tmpl.c_str().
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
  }
  // The single quotes keep a TMPDIR with spaces in it one argument to the shell.
  ~ScratchDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  // A copy would name the same folder, and whichever object died first would delete it under the
  // other.
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  // Names of the entries in the folder, sorted.
  std::vector<std::string> Entries() const;

 private:
  std::string path_;
};

// Names of the entries in a folder, sorted, hidden ones included.
inline std::vector<std::string> FolderEntries(const std::string& path) {
  // -A lists hidden names but not "." and "..", so an empty folder gives an empty vector, as does
  // a failed popen.
  std::vector<std::string> names;
  FILE* p = ::popen(("ls -A '" + path + "'").c_str(), "r");
  char line[4096];
  while (p && std::fgets(line, sizeof line, p)) {
    std::string s(line);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    names.push_back(s);
  }
  if (p) ::pclose(p);
  return names;
}

inline std::vector<std::string> ScratchDir::Entries() const { return FolderEntries(path_); }

// Replaces what the file held; binary mode keeps the bytes as given.
inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
}

// A file that cannot be opened reads as "", the same as an empty one.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// stat follows symbolic links, so a dangling link counts as absent.
inline bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

inline std::string SharedData(const std::string& name) { return std::string(VX_SHARED_DATA) + "/" + name; }

// A macro, because GTEST_SKIP returns from the function it stands in: inside a helper it would end
// only the helper, and the test would run on.
#define SKIP_WITHOUT_SHARED_DATA(name)                                                     \
  do {                                                                                     \
    if (!::rectest::Exists(::rectest::SharedData(name)))                                   \
      GTEST_SKIP() << "real recording " << ::rectest::SharedData(name)                     \
                   << " is absent (the shared data folder beside the clone is not there)"; \
  } while (0)

}  // namespace rectest
