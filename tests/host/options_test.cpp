// The option table that every vxhost command parses with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/options.h"

namespace vxhost {
namespace {

// Checks command-line parsing by recording what the handlers receive: every handler of the test
// command line appends to one list, so a single comparison covers which options and operands were
// taken, with what values and in what order. Accepted input is compared through that list, refused
// input through the text of the UsageError, and help through the captured standard output,
// character for character.
struct Taken {
  std::vector<std::string> events;  // "name=value" and "operand" in the order taken
};

// The handlers capture the pointer, not the list, so the returned object can be copied freely but
// must not be used after the Taken it points to is gone. A null value name marks an option that
// takes no value.
CommandLine TestLine(Taken* t) {
  return CommandLine{
      "test",
      "usage: vxhost test [--level N] [--quiet] FILE...\n",
      "\nDoes a test.\n",
      "\nThe end.\n",
      {{"--level", "N", "how much\nof it", [t](const std::string& v) { t->events.push_back("level=" + v); }},
       {"--quiet", nullptr, "say less", [t](const std::string&) { t->events.push_back("quiet"); }},
       {"-o", "OUT", "where", [t](const std::string& v) { t->events.push_back("o=" + v); }}},
      [t](const std::string& v) { t->events.push_back("operand " + v); }};
}

TEST(OptionTable, TakesOptionsAndOperandsInTheirOrder) {
  Taken t;
  ASSERT_TRUE(ParseCommandLine(TestLine(&t), {"a.edf", "--level", "3", "--quiet", "--level=-2", "-o", "x", "-", "b"}));
  EXPECT_EQ(t.events, (std::vector<std::string>{"operand a.edf", "level=3", "quiet", "level=-2", "o=x", "operand -",
                                                "operand b"}));
}

TEST(OptionTable, RefusesWhatItCannotTake) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--levels", "3"}, "unknown option --levels"},
      {{"--level"}, "--level needs a value (N)"},
      {{"--quiet=yes"}, "--quiet takes no value"},
      {{"-x"}, "unknown option -x"},
  };
  for (const auto& c : cases) {
    Taken t;
    try {
      ParseCommandLine(TestLine(&t), c.args);
      // Without this an accepted line would leave the loop silently and the case would pass.
      ADD_FAILURE() << "accepted " << c.args[0];
    } catch (const UsageError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  Taken t;
  CommandLine noOperands = TestLine(&t);
  noOperands.operand = nullptr;
  EXPECT_THROW(ParseCommandLine(noOperands, {"file"}), UsageError);
}

TEST(OptionTable, HelpListsEveryOptionAndTakesNothing) {
  Taken t;
  testing::internal::CaptureStdout();
  // The valid "--level 3" stands before "--help", yet no event may be recorded, so handlers must
  // not run while the arguments are still being scanned.
  EXPECT_FALSE(ParseCommandLine(TestLine(&t), {"--level", "3", "--help"}));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(t.events.empty());
  EXPECT_EQ(out, CommandHelp(TestLine(&t)));
  EXPECT_EQ(out,
            "usage: vxhost test [--level N] [--quiet] FILE...\n"
            "\nDoes a test.\n\n"
            "  --level N  how much\n"
            "             of it\n"
            "  --quiet    say less\n"
            "  -o OUT     where\n"
            "\nThe end.\n");
}

}  // namespace
}  // namespace vxhost
