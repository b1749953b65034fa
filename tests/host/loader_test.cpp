// Loading a bundle: every step has its own clear error naming the path, a
// failed load leaves nothing behind, and a good one runs the life cycle with
// a complete table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "bundles/probe_scripts.h"
#include "host_fixtures.h"

namespace fs = std::filesystem;
using namespace vxhost;
using vxhost_test::ProbeBundle;
using vxhost_test::Quiet;

namespace {

// A scratch folder of bundles broken by hand.
class BrokenBundles : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(::testing::TempDir()) / ("vxhost_loader_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  // NAME.bundle with whichever parts are asked for; the code is the probe's
  // unless `code` gives the bytes of the .so.
  std::string Make(const std::string& name, bool withCode, bool withResources, const std::string& code = "",
                   const std::string& resources = "") {
    const fs::path b = root_ / (name + ".bundle");
    fs::create_directories(b / "Contents" / "Linux");
    fs::create_directories(b / "Contents" / "Resources");
    const fs::path probe = fs::path(ProbeBundle("Probe")) / "Contents";
    if (withCode) {
      if (code.empty())
        fs::copy_file(probe / "Linux" / "Probe.so", b / "Contents" / "Linux" / (name + ".so"));
      else
        std::ofstream(b / "Contents" / "Linux" / (name + ".so")) << code;
    }
    if (withResources) {
      if (resources.empty())
        fs::copy_file(probe / "Resources" / "Probe.rsrc", b / "Contents" / "Resources" / (name + ".rsrc"));
      else
        std::ofstream(b / "Contents" / "Resources" / (name + ".rsrc")) << resources;
    }
    return b.string();
  }

  fs::path root_;
};

}  // namespace

TEST_F(BrokenBundles, EachStepFailsWithItsOwnErrorAndLeavesNothingLoaded) {
  const std::string absent = (root_ / "Absent.bundle").string();
  const std::string plainFile = (root_ / "plain.bundle").string();
  std::ofstream(plainFile) << "not a folder";
  fs::create_directories(root_ / "NoSuffix");
  const std::string noSuffix = (root_ / "NoSuffix").string();

  const struct {
    std::string path;
    std::string expected;
  } cases[] = {
      {absent, "no such bundle"},
      {plainFile, "is not a bundle: it is a file"},
      {noSuffix, "its name must end in .bundle"},
      {Make("NoCode", false, true), "Contents/Linux/NoCode.so is missing"},
      {Make("NoResources", true, false), "Contents/Resources/NoResources.rsrc is missing"},
      {Make("Garbage", true, true, "this is not ELF code"), "Contents/Linux/Garbage.so cannot be loaded"},
      {Make("BadResources", true, true, "", "resource STR# 3600\n  1 \"unterminated\n"),
       "the resources cannot be read"},
      {ProbeBundle("NoMain1"), "has no Main1 entry point"},
      {ProbeBundle("WrongVersion"), "interface version 65538 (0x00010002); this host speaks 65539 (0x00010003)"},
      {ProbeBundle("NotAvailable"), "says it is not available"},
  };
  Host host(Quiet());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      host.loadBundle(c.path);
      ADD_FAILURE() << "loaded";
    } catch (const BundleError& e) {
      EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
    EXPECT_FALSE(host.loaded());
    EXPECT_EQ(host.memoryCounts().handles + host.memoryCounts().pointers, 0);
  }
  // Nothing of the failures is in the way of a good bundle.
  host.loadBundle(ProbeBundle("Probe"));
  EXPECT_TRUE(host.loaded());
}

TEST(BundleLoading, RunsTheLifeCycleWithAnIdOfItsOwnAndACompleteTable) {
  Host host(Quiet(MisbehaviourPolicy::kFatal));
  host.loadBundle(ProbeBundle("Probe") + "/");  // a trailing slash names the same folder
  EXPECT_EQ(host.extensionName(), "Probe");
  EXPECT_NE(host.extensionId(), 0);
  // The probe checks every one of the 94 entries on selector 3 and tells on
  // selector 4 what it has seen.
  ASSERT_EQ(host.errorMessages().size(), 2u);
  EXPECT_EQ(host.errorMessages()[0], "Probe: table complete");
  EXPECT_EQ(host.errorMessages()[1], "Probe: life cycle: 0 1 2 3 4, id " + std::to_string(host.extensionId()));
  // The probe passes its id to HostBeginResources; a wrong one is reported.
  RunSetupDialogParams p{nullptr, kResourceSwitch};
  EXPECT_EQ(host.callExtension(kSelRunSetupDialog, &p), 1);
  EXPECT_TRUE(host.misbehaviourReports().empty());
}

TEST(BundleLoading, OneBundleIsDrivenByOneHostAtATime) {
  {
    Host first(Quiet());
    first.loadBundle(ProbeBundle("Probe"));
    EXPECT_THROW(first.loadBundle(ProbeBundle("WrongVersion")), BundleError);
    EXPECT_EQ(first.bundlePath(), ProbeBundle("Probe"));
    Host second(Quiet());
    // The same code by another path is the same bundle.
    EXPECT_THROW(second.loadBundle(ProbeBundle("WrongVersion") + "/../Probe.bundle"), BundleError);
    EXPECT_FALSE(second.loaded());
  }
  Host later(Quiet());
  EXPECT_NO_THROW(later.loadBundle(ProbeBundle("Probe")));
}
