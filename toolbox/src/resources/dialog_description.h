// A dialog description ('DLOG') as the resource file gives it: the window
// and the item list, checked when the file is read, so that making the
// dialog later cannot meet a fault of the file.
#ifndef TOOLBOX_SRC_RESOURCES_DIALOG_DESCRIPTION_H
#define TOOLBOX_SRC_RESOURCES_DIALOG_DESCRIPTION_H

#include <string>
#include <utility>
#include <vector>

#include "toolbox/dialogs.h"

namespace toolbox_res {

constexpr ResType kDialogType = FOUR_CHAR_CODE('D', 'L', 'O', 'G');

struct ItemDescription {
  TBDialogItemKind kind = kTBItemNone;
  Rect rect{};       // local to the window's content
  std::string text;  // MacRoman
  bool enabled = true;
  SInt16 value = 0;
  SInt16 minimum = 0;
  SInt16 maximum = 0;
  SInt16 group = 0;  // radio buttons of one group are exclusive
  SInt16 iconId = 0;
  std::vector<std::string> menu;  // a popup menu's items, MacRoman
  int line = 0;
};

struct DialogDescription {
  Rect bounds{};      // the content, global
  std::string title;  // MacRoman
  bool visible = true;
  SInt16 defaultItem = 0;
  SInt16 cancelItem = 0;
  std::vector<ItemDescription> items;  // item n at items[n - 1]
};

// One line of a resource's body, with its number in the file.
using NumberedLine = std::pair<int, std::string>;

// Reads the body of a dialog description; `openLine` is the number of its
// `resource` line. Throws ParseError (line_reader.h) naming the line and
// the fault.
DialogDescription ParseDialogDescription(const std::vector<NumberedLine>& lines, int openLine);

}  // namespace toolbox_res

#endif
