// What `vxhost check` says of a bundle's resources: each string list entry
// and the setup dialog the host needs, named when it is missing, on copies
// of the built bundle whose resource file lacks one part each.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "core/resource_check.h"
#include "host_fixtures.h"

using namespace vxhost;
using vxhost_test::Quiet;
namespace fs = std::filesystem;

namespace {

// Loads bundles into a host and compares the report of missing resources with exact text, first
// for the built bundle, then for copies with a damaged resource file. The resource text is read
// once, each case derives its own version from it, and the loop writes that version into a fresh
// copy, so the built bundle stays unchanged. Joining the lines with a newline after each makes an
// empty report an empty string and lets one comparison cover number, order and wording.
std::string Lines(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  return all;
}

}  // namespace

TEST(ResourceCheck, EachMissingPartIsNamedAndTheBuiltBundleLacksNothing) {
  {
    Host built(Quiet());
    built.loadBundle();
    EXPECT_EQ(Lines(MissingResources(built)), "");
  }

  const fs::path bundle = DefaultBundlePath();
  std::ostringstream text;
  text << std::ifstream(bundle / "Contents/Resources/Absorbance.rsrc").rdbuf();
  const std::string full = text.str();
  // An expression that matches nothing leaves the text whole, and its case then fails because
  // nothing is reported. The lazy match in the second case stops at the first "end" line, so the
  // lists after it survive.
  const struct {
    const char* what;
    std::string resources;
    const char* says;
  } cases[] = {
      {"an empty resource file", "",
       "string list 3600 (the function's name, the preview's and the calibration's texts) is missing\n"
       "string list 2015 (the message shown when the extension meets an unexpected error) lacks entry 1\n"
       "dialog 3610 (the setup dialog) is missing\n"},
      {"no list 2015", std::regex_replace(full, std::regex("resource STR# 2015[^]*?\nend\n"), ""),
       "string list 2015 (the message shown when the extension meets an unexpected error) lacks entry 1\n"},
      {"two calibration texts gone", std::regex_replace(full, std::regex("\n  (12|19) \"[^\"]*\""), ""),
       "string list 3600 lacks entries 12 and 19\n"},
      {"the dialog's last items gone", std::regex_replace(full, std::regex("\n  item 3[012] [^\n]*"), ""),
       "dialog 3610 (the setup dialog) has 29 items; its code uses 32\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path copy = fs::path(::testing::TempDir()) / "vxhost_resource_check" / "Absorbance.bundle";
    // A copy left by an interrupted run must go first, because the recursive copy fails on files
    // that already exist.
    fs::remove_all(copy.parent_path());
    fs::create_directories(copy.parent_path());
    fs::copy(bundle, copy, fs::copy_options::recursive);
    std::ofstream(copy / "Contents/Resources/Absorbance.rsrc", std::ios::trunc) << c.resources;
    Host host(Quiet());
    host.loadBundle(copy.string());
    EXPECT_EQ(Lines(MissingResources(host)), c.says);
    fs::remove_all(copy.parent_path());
  }
}
