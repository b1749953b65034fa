// Runs a program in a child process, as a person would from a shell, with
// its standard output and error captured in files of a scratch folder, so
// that a crash is a failed result and not a lost report. Every test that
// runs a program uses this one runner.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

struct ChildResult {
  int code = -1;  // exit code; 128 + signal when a signal ended it; -1 when it could not start
  std::string out, err;
};

struct ChildOptions {
  std::string captureDir;                // where the captures are written (and removed again)
  std::string workingDir;                // "" keeps the test's own
  std::vector<std::string> environment;  // NAME=VALUE added to the test's own
  std::string input = "/dev/null";       // the file standard input reads
};

inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline ChildResult RunChild(const std::vector<std::string>& argv, const ChildOptions& options) {
  const std::string outPath = options.captureDir + "/.stdout", errPath = options.captureDir + "/.stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 0, options.input.c_str(), O_RDONLY, 0);
  if (!options.workingDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.workingDir.c_str());
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> names = options.environment;
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const std::string& n : names) replaced |= entry.compare(0, n.find('=') + 1, n, 0, n.find('=') + 1) == 0;
    if (!replaced) env.push_back(*e);
  }
  for (std::string& n : names) env.push_back(const_cast<char*>(n.c_str()));
  env.push_back(nullptr);
  pid_t pid;
  ChildResult r;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data()) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  r.out = ReadWhole(outPath);
  r.err = ReadWhole(errPath);
  ::unlink(outPath.c_str());
  ::unlink(errPath.c_str());
  return r;
}

}  // namespace testsupport
