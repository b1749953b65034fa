// The two kinds of error every layer of the host throws: HostError for what
// a person must be told (the text names the file or bundle, what is wrong
// and, where it helps, what to do), UsageError for a command called the
// wrong way (exit status 2). Readers, the core and the commands all throw
// them; the commands turn them into messages and exit statuses.
#pragma once

#include <stdexcept>

namespace vxhost {

// The exit statuses of every command: 0 done, 1 failed, 2 wrong use.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

class HostError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A mistake in how a command was called: exit status 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace vxhost
