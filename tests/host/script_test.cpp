// Scripts as a person writes them: every action with its arguments, the
// keys by name, comments and blank lines, and each kind of bad line named
// by file and line before anything runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ui/script/script.h"

using namespace vxhost;

TEST(Script, EveryActionWithItsArguments) {
  const std::string text =
      "# the example's calibration\n"
      "\n"
      "click 10 -20\n"
      "  double-click 1 2\n"
      "down 3 4\nmove 5 6\nup 7 8\n"
      "item 6\n"
      "drag 22 0.25 1\n"
      "choose 15 2\n"
      "step 17 up\n"
      "step 17 down 3\n"
      "type 0.05 V\n"
      "type  two blanks#not a comment\n"
      "type caf\xC3\xA9\n"
      "key cmd-.\n"
      "wait 120\n"
      "snapshot out.PNG\n";
  const Script s = ParseScript(text, "calibrate.script");
  // This must stop the test on failure, because the code below indexes up to a[15] through a bare
  // pointer.
  ASSERT_EQ(s.actions.size(), 16u);
  const ScriptAction* a = s.actions.data();
  EXPECT_EQ(a[0].kind, ActionKind::kClick);
  EXPECT_EQ(a[0].line, 3);
  EXPECT_EQ(a[0].h, 10);
  EXPECT_EQ(a[0].v, -20);
  EXPECT_EQ(a[1].kind, ActionKind::kDoubleClick);
  EXPECT_EQ(a[2].kind, ActionKind::kDown);
  EXPECT_EQ(a[3].kind, ActionKind::kMove);
  EXPECT_EQ(a[4].kind, ActionKind::kUp);
  EXPECT_EQ(a[4].v, 8);
  EXPECT_EQ(a[5].kind, ActionKind::kItem);
  EXPECT_EQ(a[5].item, 6);
  EXPECT_EQ(a[6].kind, ActionKind::kDrag);
  EXPECT_EQ(a[6].item, 22);
  EXPECT_EQ(a[6].from, 0.25);
  EXPECT_EQ(a[6].to, 1.0);
  EXPECT_EQ(a[7].kind, ActionKind::kChoose);
  EXPECT_EQ(a[7].menuItem, 2);
  EXPECT_EQ(a[8].kind, ActionKind::kStep);
  EXPECT_TRUE(a[8].up);
  // A step without a COUNT is one step.
  EXPECT_EQ(a[8].count, 1);
  EXPECT_FALSE(a[9].up);
  EXPECT_EQ(a[9].count, 3);
  EXPECT_EQ(a[10].text, "0.05 V");
  // Only the first blank after "type" separates; the second belongs to the text, and a # inside
  // the text starts no comment.
  EXPECT_EQ(a[11].text, " two blanks#not a comment");
  EXPECT_EQ(a[12].text, "caf\x8E");  // MacRoman e acute
  EXPECT_EQ(a[13].kind, ActionKind::kKey);
  EXPECT_EQ(a[13].key.character, '.');
  EXPECT_EQ(a[13].key.modifiers, cmdKey);
  EXPECT_EQ(a[14].ticks, 120u);
  // The ending is accepted in capitals too, and the name keeps its spelling.
  EXPECT_EQ(a[15].text, "out.PNG");
  EXPECT_EQ(s.where(a[15]), "calibrate.script:18: ");
}

// A dash joins modifiers to the key but is also a key itself, so "-" and "cmd--" must both end in
// the character '-'. Shift changes a letter to its capital, command leaves it small, and keys
// given by character have key code 0.
TEST(Script, KeysByNameAndCharacterWithTheirModifiers) {
  const struct {
    const char* name;
    uint8_t character, keyCode;
    EventModifiers modifiers;
  } cases[] = {
      {"return", 0x0D, 0x24, 0},
      {"enter", 0x03, 0x4C, 0},
      {"escape", 0x1B, 0x35, 0},
      {"tab", 0x09, 0x30, 0},
      {"up", 0x1E, 0x7E, 0},
      {"down", 0x1F, 0x7D, 0},
      {"left", 0x1C, 0x7B, 0},
      {"right", 0x1D, 0x7C, 0},
      {"backspace", 0x08, 0x33, 0},
      {"delete", 0x7F, 0x75, 0},
      {"home", 0x01, 0x73, 0},
      {"end", 0x04, 0x77, 0},
      {"a", 'a', 0, 0},
      {"shift-a", 'A', 0, shiftKey},
      {"cmd-x", 'x', 0, cmdKey},
      {"shift-cmd-left", 0x1C, 0x7B, cmdKey | shiftKey},
      {"option-cmd-.", '.', 0, cmdKey | optionKey},
      {"-", '-', 0, 0},
      {"cmd--", '-', 0, cmdKey},
      {"#", '#', 0, 0},
      {"\xC2\xB5", 0xB5, 0, 0},  // micro sign
  };
  for (const auto& c : cases) {
    KeyStroke k;
    EXPECT_EQ(ParseKeyName(c.name, &k), "") << c.name;
    EXPECT_EQ(k.character, c.character) << c.name;
    EXPECT_EQ(k.keyCode, c.keyCode) << c.name;
    EXPECT_EQ(k.modifiers, c.modifiers) << c.name;
    // The message holds the key code above the character: "up" gives 0x7E1E.
    EXPECT_EQ(k.message(), (UInt32(c.keyCode) << 8) | c.character) << c.name;
  }
}

TEST(Script, ABadLineIsNamedByFileAndLine) {
  // Long messages are given only by their beginning. In the case with two special characters the
  // first converts to MacRoman, so the message has to name the second alone.
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"clik 1 2", "script:2: unknown action 'clik'; the actions are click, double-click"},
      {"click 1", "script:2: missing Y"},
      {"click 1 2 3", "script:2: unexpected '3' at the end of the line"},
      {"click one 2", "script:2: X 'one' is not a whole number from -32767 to 32767"},
      {"click 1 40000", "script:2: Y '40000' is not a whole number"},
      {"item 0", "script:2: item number '0' is not a whole number from 1 to 32767"},
      {"drag 22 0.5 1.5", "script:2: ending fraction F2 '1.5' is not a fraction from 0 to 1"},
      {"drag 22 x 1", "script:2: starting fraction F1 'x' is not a fraction"},
      {"choose 15", "script:2: missing menu item K"},
      {"step 17 sideways", "script:2: 'sideways' is neither up nor down"},
      {"step 17 up 0", "script:2: COUNT '0' is not a whole number from 1 to 32767"},
      {"type", "script:2: type what?"},
      {"type \xE2\x82\xAC\xF0\x9F\x98\x80", "script:2: '\xF0\x9F\x98\x80' is not a MacRoman character"},
      {"key", "script:2: missing the key"},
      {"key ctrl-a", "script:2: 'ctrl-a' is no key: name one of return, enter"},
      {"key shift-", "script:2: 'shift-' is no key"},
      {"wait -1", "script:2: ticks T '-1' is not a whole number from 0 to 2147483647"},
      {"wait 1.5", "script:2: ticks T '1.5' is not a whole number"},
      {"snapshot out.jpg", "script:2: a snapshot is a .png file: snapshot FILE.png"},
      {"snapshot /nonexistent/folder/out.png", "script:2: the snapshot's folder /nonexistent/folder does not exist"},
  };
  for (const auto& c : cases) {
    try {
      // The bad line stands between a comment and a good action, so the number 2 is right only if
      // the comment line is counted.
      ParseScript(std::string("# first\n") + c.line + "\nclick 1 2\n", "script");
      ADD_FAILURE() << "accepted: " << c.line;
    } catch (const ScriptError& e) {
      // Searching backwards from position 0 can match only at the start, so this tests that the
      // message begins with the expected text.
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
  }
}

TEST(Script, AFileThatCannotBeReadIsNamed) {
  try {
    ReadScript("/nonexistent/calibrate.script");
    ADD_FAILURE();
  } catch (const ScriptError& e) {
    // No line has been read yet, so the message carries the path without a line number.
    EXPECT_EQ(std::string(e.what()).rfind("/nonexistent/calibrate.script: cannot read the script", 0), 0u);
  }
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "vxhost_script_test.script";
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // read. The carriage returns must be dropped, or "5" and "return" would each end in a stray
  // character and be refused.
  std::ofstream(path) << "wait 5\r\nkey return\r\n";
  const Script s = ReadScript(path.string());
  // Removed before the assertions, so that a failing one leaves no file behind.
  std::filesystem::remove(path);
  ASSERT_EQ(s.actions.size(), 2u);
  EXPECT_EQ(s.actions[1].key.character, 0x0D);
  EXPECT_EQ(s.file, path.string());
}
