// The one option table that every vxhost command parses its arguments with,
// so that `--name VALUE`, `--name=VALUE`, `--help`, unknown options and
// missing values behave the same in every command, and each command's help
// lists its options from the same table that parses them.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/errors.h"
#include "recordings/file_recording.h"

namespace vxhost {

struct Option {
  const char* name;   // as typed: "--channel", "-o"
  const char* value;  // the value's placeholder in the help ("N"), or nullptr for a flag
  const char* help;   // for `--help`; '\n' starts an indented continuation line
  // Called once per occurrence, in the order given on the command line (so an
  // option can apply to the one before it); flags get an empty value. Throws
  // UsageError to refuse the value.
  std::function<void(const std::string& value)> take;
};

struct CommandLine {
  const char* command;   // "compute": the prefix of every message
  const char* synopsis;  // "usage: vxhost compute ...\n", shown with usage errors and help
  const char* details;   // the help's text between the synopsis and the options
  const char* epilogue;  // the help's text after the options, or nullptr
  std::vector<Option> options;
  // Takes each argument that is not an option, in order; nullptr when the
  // command takes none. Throws UsageError to refuse it.
  std::function<void(const std::string& operand)> operand;
  // Whether the command opens recordings: it then takes the limits of
  // BioSig's reader too (--biosig-time-limit, --biosig-memory-limit).
  bool opensRecordings = false;
};

// Hands every argument of `args` to the table. `--help` or `-h` anywhere
// prints the help on standard output and answers false without taking
// anything; otherwise answers true. Throws UsageError for an unknown
// option, a flag given a value, or an option without its value.
bool ParseCommandLine(const CommandLine& line, const std::vector<std::string>& args);

// The help as `--help` prints it: synopsis, details, the option list, epilogue.
std::string CommandHelp(const CommandLine& line);

// The options that tell how to read a spreadsheet's CSV where its lines do
// not (--csv-separator, --csv-decimal, --rate), for the commands that open a
// recording; each fills its part of *dialect.
std::vector<Option> CsvDialectOptions(CsvDialect* dialect);

// Prints "vxhost COMMAND: WHAT", the synopsis and where help is, on
// standard error, and answers kExitUsage.
int ReportUsageError(const CommandLine& line, const UsageError& error);

// Runs a command's work and turns what it throws into the message and exit
// status every command gives: a UsageError is wrong use (ReportUsageError);
// running out of memory and every other error stop the command with
// "vxhost COMMAND: WHY" and kExitFailed. The work answers the exit status.
int RunReportingFailures(const CommandLine& line, const std::function<int()>& work);

}  // namespace vxhost
