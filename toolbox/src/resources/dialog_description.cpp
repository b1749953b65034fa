// The text form of a dialog description: a `window` line, `item` lines and
// optional `default` and `cancel` lines (resources/README.md of the
// project). Messages say what to write instead, since the reader is
// editing the file by hand.
#include "resources/dialog_description.h"

#include <map>

#include "resources/line_reader.h"

namespace toolbox_res {
namespace {

struct KindName {
  const char* word;
  TBDialogItemKind kind;
};

// Searched in both directions: Item turns a word into a kind, and KindWord turns a kind back into
// the word for messages. A new kind needs a row here and a mention in kKindList, which is written
// out by hand.
constexpr KindName kKinds[] = {{"button", kTBItemPushButton}, {"checkbox", kTBItemCheckBox},
                               {"radio", kTBItemRadioButton}, {"popup", kTBItemPopupMenu},
                               {"numeric", kTBItemNumeric},   {"edit", kTBItemEditText},
                               {"static", kTBItemStaticText}, {"user", kTBItemUser},
                               {"icon", kTBItemIcon},         {"separator", kTBItemSeparator}};

const char kKindList[] = "button, checkbox, radio, popup, numeric, edit, static, user, icon and separator";

// Decides only whether a text is allowed; an item of these kinds may still leave it out. A kind
// added to the table refuses text until it is listed here.
bool TakesText(TBDialogItemKind kind) {
  switch (kind) {
    case kTBItemPushButton:
    case kTBItemCheckBox:
    case kTBItemRadioButton:
    case kTBItemEditText:
    case kTBItemStaticText:
      return true;
    default:
      return false;
  }
}

std::string KindWord(TBDialogItemKind kind) {
  for (const KindName& k : kKinds)
    if (k.kind == kind) return k.word;
  // Reached only for a kind missing from the table. Item refuses an unknown word before it asks
  // for attributes, so kTBItemNone does not get this far.
  return "?";
}

// Takes the next word of the line and throws unless it is a whole number in range. low and high
// must themselves fit 16 bits, because the result is narrowed without a further check.
SInt16 Number(LineReader& r, int line, const std::string& what, long low, long high) {
  const std::string word = r.Word();
  long v;
  if (!ParseWhole(word, low, high, v))
    throw ParseError{line, what + " must be a whole number from " + std::to_string(low) + " to " +
                               std::to_string(high) + ", not '" + word + "'"};
  return SInt16(v);
}

// TOP LEFT BOTTOM RIGHT, as a Rect is laid out.
Rect RectFrom(LineReader& r, int line, const std::string& what) {
  static const char* const kSides[] = {"top", "left", "bottom", "right"};
  SInt16 v[4];
  for (int i = 0; i < 4; ++i) {
    // Testing for a quote as well as the end lets the message name the missing side: in window 40
    // 40 200 "Hi" the title stands where the right side belongs, and would otherwise be reported
    // as a bad number.
    if (r.AtEnd() || r.AtQuote())
      throw ParseError{line, what + " needs four numbers, TOP LEFT BOTTOM RIGHT; the " + kSides[i] + " is missing"};
    v[i] = Number(r, line, "the " + std::string(kSides[i]) + " of " + what, -32768, 32767);
  }
  const Rect rect{v[0], v[1], v[2], v[3]};
  // Equal sides are refused too, so later checks can rely on a rectangle with a positive width and
  // height.
  if (rect.bottom <= rect.top || rect.right <= rect.left)
    throw ParseError{line, what + " {" + std::to_string(rect.top) + " " + std::to_string(rect.left) + " " +
                               std::to_string(rect.bottom) + " " + std::to_string(rect.right) +
                               "} is empty; write TOP LEFT BOTTOM RIGHT with BOTTOM below TOP "
                               "and RIGHT past LEFT"};
  return rect;
}

// Collects the lines of one description. Line is called for each line in file order, then Finish
// once. Checks that need only one line are made as it is read; those that need the whole
// description wait for Finish, so the window, item, default and cancel lines may come in any
// order. A fault at either stage is thrown as a ParseError with a line number.
class DescriptionParser {
 public:
  explicit DescriptionParser(int openLine) : openLine_(openLine) {}

  // Handles one line: the first word picks the method that reads the rest from the same reader. A
  // line with nothing on it is passed over.
  void Line(int line, const std::string& text) {
    LineReader r(text, line);
    if (r.AtEnd()) return;
    const std::string keyword = r.Word();
    if (keyword == "window")
      Window(r, line);
    else if (keyword == "item")
      Item(r, line);
    else if (keyword == "default" || keyword == "cancel")
      Special(r, line, keyword);
    else
      throw ParseError{line,
                       "expected 'window', 'item', 'default' or 'cancel' in a dialog "
                       "description, found '" +
                           keyword + "'"};
  }

  // Makes the checks across lines, fills in the default item and hands the result over. It moves
  // the items and the description out, so the parser is spent afterwards.
  DialogDescription Finish() {
    // With no window line there is no line of its own to blame, so the error points at the line
    // that opens the resource.
    if (!windowLine_)
      throw ParseError{openLine_,
                       "the dialog description has no 'window TOP LEFT BOTTOM RIGHT "
                       "\"title\"' line; add one"};
    std::vector<ItemDescription> items;
    // The map runs in ascending order and Item has refused duplicates, so the first number that
    // differs from expected shows a gap: with items 1, 2 and 4, the 4 meets an expected 3. Without
    // gaps, item n lands at index n - 1.
    int expected = 1;
    for (auto& [number, item] : items_) {
      if (number != expected)
        throw ParseError{item.line, "item " + std::to_string(number) +
                                        " follows a gap: there "
                                        "is no item " +
                                        std::to_string(expected) +
                                        "; number the items from 1 without gaps (a static "
                                        "text can fill a number)"};
      CheckInsideWindow(number, item);
      items.push_back(std::move(item));
      ++expected;
    }
    out_.items = std::move(items);
    // The count fits 16 bits, because item numbers stop at 32767 and have no gaps.
    const SInt16 count = SInt16(out_.items.size());
    // Without a default line, item 1 becomes the default if it is a push button. The flag is
    // needed because a written default 0 must stay 0, which the value alone could not tell from no
    // line at all.
    if (!defaultGiven_) out_.defaultItem = count >= 1 && out_.items[0].kind == kTBItemPushButton ? 1 : 0;
    // These run after the items have moved into out_, whose size they compare with. A line number
    // of 0 is not reported: with no line given, the item is 0 or an existing item 1.
    CheckSpecial("default", out_.defaultItem, defaultLine_);
    CheckSpecial("cancel", out_.cancelItem, cancelLine_);
    return std::move(out_);
  }

 private:
  void Window(LineReader& r, int line) {
    if (windowLine_)
      throw ParseError{line,
                       "a second 'window' line; the first is on line " + std::to_string(windowLine_) + ", keep one"};
    windowLine_ = line;
    out_.bounds = RectFrom(r, line, "the window");
    // The subtraction is done in 32 bits, since the sides may lie up to 65535 apart. A width of
    // 4095 passes and 4096 is refused.
    if (int32_t(out_.bounds.right) - out_.bounds.left > 4095)
      throw ParseError{line, "the window is wider than 4095 pixels; make it narrower"};
    // The title is optional and is looked for only here, directly after the rectangle.
    if (r.AtQuote()) out_.title = r.Quoted("the window title");
    while (!r.AtEnd()) {
      const std::string word = r.Word();
      if (word != "hidden")
        throw ParseError{line, "unexpected '" + word +
                                   "' on the window line; it is: window "
                                   "TOP LEFT BOTTOM RIGHT \"title\" [hidden]"};
      out_.visible = false;
    }
  }

  void Special(LineReader& r, int line, const std::string& keyword) {
    // The reference picks the field that remembers the line for this keyword, so one method serves
    // both and a second default line does not clash with a cancel line.
    int& given = keyword == "default" ? defaultLine_ : cancelLine_;
    if (given) throw ParseError{line, "a second '" + keyword + "' line; the first is on line " + std::to_string(given)};
    given = line;
    // Only the range is checked here. Whether the item exists is left to CheckSpecial, since its
    // line may still follow.
    const SInt16 item = Number(r, line, "the " + keyword + " item", 0, 32767);
    if (keyword == "default") {
      out_.defaultItem = item;
      defaultGiven_ = true;
    } else {
      out_.cancelItem = item;
    }
    if (!r.AtEnd()) throw ParseError{line, "unexpected '" + r.Rest() + "' after the item number"};
  }

  void CheckSpecial(const char* what, SInt16 item, int line) {
    // Zero always passes, as it names no item.
    if (item > SInt16(out_.items.size()))
      throw ParseError{line, std::string("the ") + what + " item " + std::to_string(item) +
                                 " does not exist; the dialog has " + std::to_string(out_.items.size()) + " items"};
  }

  void CheckInsideWindow(int number, const ItemDescription& item) {
    // Item rectangles are local to the content, so only the window's size counts, not its place. A
    // window of 100 100 300 500 is 200 high and 400 wide, and an item may reach exactly to bottom
    // 200 and right 400.
    const int32_t width = int32_t(out_.bounds.right) - out_.bounds.left;
    const int32_t height = int32_t(out_.bounds.bottom) - out_.bounds.top;
    const Rect& r = item.rect;
    if (r.left < 0 || r.top < 0 || r.right > width || r.bottom > height)
      throw ParseError{item.line,
                       "item " + std::to_string(number) + " {" + std::to_string(r.top) + " " + std::to_string(r.left) +
                           " " + std::to_string(r.bottom) + " " + std::to_string(r.right) +
                           "} lies outside the window, whose content runs from 0 0 to " + std::to_string(height) + " " +
                           std::to_string(width) + " in the item's coordinates"};
  }

  // Reads number, kind, rectangle, optional text and attributes, in that order. The item joins
  // items_ only once the whole line has been accepted.
  void Item(LineReader& r, int line) {
    const SInt16 number = Number(r, line, "the item number", 1, 32767);
    // The earlier item is looked up before anything else is read, so that the message can name its
    // line.
    const auto earlier = items_.find(number);
    if (earlier != items_.end())
      throw ParseError{line, "item " + std::to_string(number) + " is already given on line " +
                                 std::to_string(earlier->second.line) + "; give each item its own number"};
    ItemDescription item;
    item.line = line;
    const std::string kindWord = r.Word();
    for (const KindName& k : kKinds)
      if (kindWord == k.word) item.kind = k.kind;
    // No row of the table matched, so kind still has its initial value.
    if (item.kind == kTBItemNone)
      throw ParseError{line, "unknown item kind '" + kindWord + "'; the kinds are " + kKindList};
    const std::string label = "item " + std::to_string(number);
    item.rect = RectFrom(r, line, label);
    // A missing text is accepted for every kind; a text given to a kind that shows none is
    // refused.
    if (r.AtQuote()) {
      if (!TakesText(item.kind))
        throw ParseError{line, "a " + kindWord +
                                   " item has no text; remove the text, or put "
                                   "it in a static item of its own"};
      item.text = r.Quoted("the text of " + label);
    }
    Attributes(r, line, label, item);
    items_.emplace(number, std::move(item));
  }

  // Reads the words after the rectangle and text in any order, except that menu has to come last.
  // Values go straight into the item, and the has flags record which were written, since a stored
  // 0 could also mean that nothing was given.
  void Attributes(LineReader& r, int line, const std::string& label, ItemDescription& item) {
    const std::string kindWord = KindWord(item.kind);
    bool hasValue = false, hasMin = false, hasMax = false;
    std::map<std::string, bool> seen;
    while (!r.AtEnd()) {
      if (r.AtQuote()) throw ParseError{line, "a text in quotes goes right after the rectangle of " + label};
      const std::string word = r.Word();
      // Looking up a new word enters it as false, so the test passes once and fails on a repeat.
      if (seen[word]) throw ParseError{line, "'" + word + "' is given twice for " + label};
      seen[word] = true;
      // Always throws, so the code after a call to it runs only for kinds that take the attribute.
      const auto refuse = [&] { throw ParseError{line, "'" + word + "' does not apply to a " + kindWord + " item"}; };
      if (word == "disabled") {
        item.enabled = false;
      } else if (word == "value") {
        // These four kinds refuse a value; the others take one, and CheckValues narrows it where
        // the kind has a range.
        if (item.kind == kTBItemStaticText || item.kind == kTBItemEditText || item.kind == kTBItemSeparator ||
            item.kind == kTBItemIcon)
          refuse();
        item.value = Number(r, line, "the value of " + label, -32768, 32767);
        hasValue = true;
      } else if (word == "min" || word == "max") {
        if (item.kind != kTBItemNumeric) refuse();
        (word == "min" ? item.minimum : item.maximum) = Number(r, line, "the " + word + " of " + label, -32768, 32767);
        (word == "min" ? hasMin : hasMax) = true;
      } else if (word == "group") {
        if (item.kind != kTBItemRadioButton) refuse();
        item.group = Number(r, line, "the group of " + label, 1, 32767);
      } else if (word == "icon") {
        if (item.kind != kTBItemIcon) refuse();
        item.iconId = Number(r, line, "the icon of " + label, -32768, 32767);
      } else if (word == "menu") {
        if (item.kind != kTBItemPopupMenu) refuse();
        // Takes every quoted text that follows, so the number in a message is the place of the
        // menu item, counted from 1.
        while (r.AtQuote())
          item.menu.push_back(r.Quoted("menu item " + std::to_string(item.menu.size() + 1) + " of " + label));
        if (item.menu.empty())
          throw ParseError{line,
                           "'menu' needs its menu items in quotes: menu \"first\" "
                           "\"second\""};
        // Whatever is left after the quoted texts is an error, so disabled or value must stand
        // before menu.
        if (!r.AtEnd())
          throw ParseError{line,
                           "unexpected '" + r.Rest() + "' after the menu items of " + label + "; 'menu' comes last"};
      } else {
        throw ParseError{line, "unexpected '" + word + "' for " + label +
                                   "; an item may have disabled, value N, and by kind min N "
                                   "max N (numeric), group N (radio), menu \"...\" (popup), "
                                   "icon N (icon)"};
      }
    }
    // Checked only after the loop, because value may be written before the min and max it is
    // compared with.
    CheckValues(line, label, item, hasValue, hasMin, hasMax);
  }

  // The attributes given, checked against each other for the item's kind;
  // fills in the range and the value the kind implies where none is given.
  static void CheckValues(int line, const std::string& label, ItemDescription& item, bool hasValue, bool hasMin,
                          bool hasMax) {
    switch (item.kind) {
      case kTBItemCheckBox:
      case kTBItemRadioButton:
        if (item.value != 0 && item.value != 1)
          throw ParseError{line, "the value of " + label + " must be 0 (off) or 1 (on)"};
        // The minimum keeps its initial 0, which makes the range 0 to 1.
        item.maximum = 1;
        break;
      case kTBItemPopupMenu: {
        // This also catches a popup line on which the word menu never appeared.
        if (item.menu.empty())
          throw ParseError{line, label +
                                     " is a popup with no menu; add menu \"first\" "
                                     "\"second\" at the end of the line"};
        const SInt16 count = SInt16(item.menu.size());
        // Menu items count from 1, so the initial 0 would name none. With three menu items and no
        // value given, the value becomes 1 and the range 1 to 3.
        if (!hasValue) item.value = 1;
        if (item.value < 1 || item.value > count)
          throw ParseError{line, "the value of " + label + " must name one of its " + std::to_string(count) +
                                     " menu items, 1 to " + std::to_string(count)};
        item.minimum = 1;
        item.maximum = count;
        break;
      }
      case kTBItemNumeric:
        if (!hasMin || !hasMax) throw ParseError{line, label + " is a numeric control and needs both min N and max N"};
        if (item.minimum > item.maximum) throw ParseError{line, "the min of " + label + " is above its max"};
        // The initial 0 may lie outside the range: min 5 max 10 without a value starts at 5.
        if (!hasValue) item.value = item.minimum;
        if (item.value < item.minimum || item.value > item.maximum)
          throw ParseError{line, "the value of " + label + " lies outside its min and max"};
        break;
      // The remaining kinds get no range: minimum and maximum stay 0, and a value given to a
      // button or user item is kept as written.
      default:
        break;
    }
  }

  int openLine_;
  // Zero means that no such line has been read yet, which relies on line numbers starting above 0.
  int windowLine_ = 0, defaultLine_ = 0, cancelLine_ = 0;
  bool defaultGiven_ = false;
  DialogDescription out_;
  // Keyed by item number, so items may be written in any order and still come out sorted for
  // Finish.
  std::map<int, ItemDescription> items_;
};

}  // namespace

// Uses a fresh parser for each description and stops at the first fault, since a ParseError from
// any line or from Finish passes straight to the caller.
DialogDescription ParseDialogDescription(const std::vector<NumberedLine>& lines, int openLine) {
  DescriptionParser parser(openLine);
  for (const NumberedLine& l : lines) parser.Line(l.first, l.second);
  return parser.Finish();
}

}  // namespace toolbox_res
