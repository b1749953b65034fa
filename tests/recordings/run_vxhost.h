// Runs the vxhost program as a person would, in a child process, with its
// output captured in files of a scratch folder.
#pragma once

#include <string>
#include <vector>

#include "child_process.h"
#include "test_files.h"

namespace rectest {

using Result = testsupport::ChildResult;

inline Result Run(const std::vector<std::string>& argv, const ScratchDir& capture) {
  return testsupport::RunChild(argv, testsupport::ChildOptions{capture.path(), "", {}});
}

inline Result Vxhost(std::vector<std::string> args, const ScratchDir& capture) {
  args.insert(args.begin(), VXHOST_EXE);
  return Run(args, capture);
}

}  // namespace rectest
