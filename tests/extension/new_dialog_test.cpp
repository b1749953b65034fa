// NewDialog and AttachWindowHelp: the host's dialog comes back as it is, its
// window registered with the host under the extension's name and the
// dialog resource; no dialog, no registration.
#include <cstring>
#include <string>
#include <vector>

#include "entry/extension_classes.h"
#include "extension_fixture.h"
#include "toolbox/dialogs.h"

namespace {

const long long kDLOG = 0x444C4F47;  // the four characters D, L, O, G

class NewDialogTest : public ExtensionTest {
 protected:
  void SetUp() override {
    ExtensionTest::SetUp();
    host.HostGetExtensionName = [](SInt16, unsigned char* name) {
      std::memcpy(name,
                  "\x0A"
                  "Absorbance",
                  11);
    };
    // The name's buffer is the extension's and lives only for the call.
    host.HostAttachWindowHelp = [this](WindowRef, ConstStr255Param name, OSType, SInt16, SInt16, SInt32) {
      namesSeen.push_back(PStrBytes(name));
    };
  }
  void TearDown() override {
    for (DialogRef d : made) DisposeDialog(d);
    ExtensionTest::TearDown();
  }
  // A host that makes its dialogs with the toolbox, as a real one would.
  void HostMakesDialogs() {
    host.HostGetNewDialog = [this](SInt16) {
      const Rect bounds{60, 80, 300, 480};
      DialogRef d = TBNewDialog(&bounds, nullptr, true, 0);
      made.push_back(d);
      return d;
    };
  }

  std::vector<DialogRef> made;
  std::vector<std::string> namesSeen;
};

struct HelpCase {
  bool throughNewDialog;  // else AttachWindowHelp on a dialog made here
  SInt16 resourceId;
  SInt16 value;  // NewDialog always passes 0
};

TEST_F(NewDialogTest, TheDialogsWindowReachesTheHostWithTheNameTheResourceAndTheValues) {
  HostMakesDialogs();
  const HelpCase cases[] = {{true, 3610, 0}, {true, -1, 0}, {false, 3610, 5}, {false, 200, -2}};
  for (const HelpCase& c : cases) {
    SCOPED_TRACE(std::string(c.throughNewDialog ? "NewDialog" : "AttachWindowHelp") + " resource " +
                 std::to_string(c.resourceId) + " value " + std::to_string(c.value));
    host.calls.clear();
    namesSeen.clear();
    DialogRef dialog;
    std::vector<std::string> expected;
    if (c.throughNewDialog) {
      dialog = gAbsorbanceExtension.NewDialog(c.resourceId);
      ASSERT_FALSE(made.empty());
      EXPECT_EQ(dialog, made.back()) << "the host's dialog, as it is";
      expected = {"HostGetNewDialog", "HostGetExtensionName", "HostAttachWindowHelp"};
      EXPECT_EQ(host.calls.at(0).Int(0), c.resourceId);
    } else {
      dialog = host.HostGetNewDialog(0);
      gAbsorbanceExtension.AttachWindowHelp(dialog, c.resourceId, c.value);
      expected = {"HostGetExtensionName", "HostAttachWindowHelp"};
    }
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(host.Names(), expected);
    EXPECT_EQ(host.CallsTo("HostGetExtensionName").at(0).Int(0), 12) << "the extension's identifier";

    const RecordedCall help = host.CallsTo("HostAttachWindowHelp").at(0);
    ASSERT_EQ(help.args.size(), 6u);
    EXPECT_EQ(help.Ptr(0), GetDialogWindow(dialog));
    EXPECT_NE(help.Ptr(0), static_cast<const void*>(dialog)) << "the window, not the dialog";
    EXPECT_EQ(namesSeen, std::vector<std::string>{P("Absorbance")});
    EXPECT_EQ(help.Int(2), kDLOG);
    EXPECT_EQ(help.Int(3), c.resourceId);
    EXPECT_EQ(help.Int(4), c.value);
    EXPECT_EQ(help.Int(5), 8);
  }
}

TEST_F(NewDialogTest, NoDialogFromTheHostAnswersNullAndRegistersNothing) {
  // The fake's default answer for HostGetNewDialog is null.
  EXPECT_EQ(gAbsorbanceExtension.NewDialog(3610), nullptr);
  ASSERT_EQ(host.Names(), std::vector<std::string>{"HostGetNewDialog"});
  EXPECT_EQ(host.calls[0].Int(0), 3610);
  EXPECT_EQ(host.Count("HostAttachWindowHelp"), 0u);
  EXPECT_TRUE(namesSeen.empty());
}

}  // namespace
