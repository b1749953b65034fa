// `vxhost recover`: makes an EDF or BDF file that a recorder did not close
// (killed, or the power lost) whole for strict readers: the header gets the
// count of complete records, and a torn record after them is dropped.
#include <cstdio>
#include <string>
#include <vector>

#include "commands/command.h"
#include "commands/options.h"
#include "recordings/edf_recover.h"
#include "recordings/text_numbers.h"

namespace vxhost {
namespace {

const char kSynopsis[] = "usage: vxhost recover FILE.edf|FILE.bdf\n";

const char kDetails[] =
    "\n"
    "A recording that was not closed (`vxhost record` killed, the power lost) says -1 data\n"
    "records in its header, as EDF allows while recording, and may end in a record cut short.\n"
    "vxhost and MNE read such a file as it is; strict readers (EDFlib) refuse it. This writes\n"
    "the count of complete records into the header and drops the torn one, in place. A file\n"
    "that needs neither is left as it is.\n";

// Only -1 gets words beside the number, since it marks an unfinished recording; a wrong count such
// as 118 is printed bare.
std::string Said(int64_t count) {
  return count == -1 ? std::string("-1 (a recording not closed)") : std::to_string(count);
}

int RecoverCommand(const std::vector<std::string>& args) {
  std::string path;
  // ParseCommandLine hands operands to this lambda, which writes to the local path, so path must
  // outlive line. A non-empty path means a file was already named, and a second is refused before
  // RecoverEdf runs.
  const CommandLine line{"recover", kSynopsis, kDetails, nullptr, {}, [&](const std::string& operand) {
                           if (!path.empty()) throw UsageError("a second file '" + operand + "'; give one");
                           path = operand;
                         }};
  return RunReportingFailures(line, [&] {
    if (!ParseCommandLine(line, args)) return 0;
    if (path.empty()) throw UsageError("give the file to recover");
    // The file is touched in this call alone; what follows reports on the returned state, where
    // headerCount is the old count and complete the one now written.
    const EdfFileEnd end = RecoverEdf(path);
    if (!end.needsRecovery()) {
      std::printf("%s: whole already (%s); nothing changed\n", path.c_str(),
                  CountOf(end.complete, "data record", "data records").c_str());
      return 0;
    }
    std::printf("%s: the header said %s data records; the file holds %s\n", path.c_str(), Said(end.headerCount).c_str(),
                CountOf(end.complete, "complete one", "complete ones").c_str());
    // A wrong count without a torn record leaves tornBytes at 0, and this line is then left out.
    if (end.tornBytes > 0)
      std::printf("  dropped a torn record of %lld of its %lld bytes\n", static_cast<long long>(end.tornBytes),
                  static_cast<long long>(end.recordBytes));
    std::printf("  the header now says %lld\n", static_cast<long long>(end.complete));
    return 0;
  });
}

}  // namespace
}  // namespace vxhost

// The command function is in an unnamed namespace; vxhost::RecoverCommand still finds it, but only
// within this translation unit, so the registration has to stay in the same source file.
VXHOST_COMMAND("recover", "make a recording that was not closed whole: the record count written, a torn record dropped",
               vxhost::RecoverCommand);
