/*
 * Draws a fixed sheet of lines, patterns, shapes, regions, colours, theme parts and text into the
 * current port, and records where the text lies. DrawShowcase clears the sheet and runs one
 * function per section, each of which leaves the pen normal and the colours black on white for the
 * next. Text is drawn between Sheet::Cell, which records the rectangle with its background and
 * narrows the clip, and EndCell, which restores the clip and the font. Theme drawing calls back
 * into ButtonLabel, CheckLabel and WindowTitle, which reach the same Sheet through gSheet.
 */
#include "showcase_sheet.h"

#include <string.h>

#include "toolbox/appearance.h"
#include "toolbox/textedit.h"

namespace tbtest {
namespace {

Rect R(int top, int left, int bottom, int right) {
  return Rect{SInt16(top), SInt16(left), SInt16(bottom), SInt16(right)};
}

// Builds a Pascal string: a length byte, then the characters with no terminator. The text may have
// at most 255 characters, because a length of 256 would be stored as 0.
void ToPStr(const char* text, Str255 out) {
  out[0] = (unsigned char)strlen(text);
  memcpy(out + 1, text, out[0]);
}

// Widens each byte of 0xRRGGBB to 16 bits by repeating it: 0xC0 * 0x101 = 0xC0C0, and 0xFF gives
// 0xFFFF, so full intensity stays full.
RGBColor Color(uint32_t rgb) {
  return RGBColor{UInt16(((rgb >> 16) & 0xFF) * 0x101), UInt16(((rgb >> 8) & 0xFF) * 0x101),
                  UInt16((rgb & 0xFF) * 0x101)};
}

// Holds a single saved clip, so cells cannot nest: each Cell needs its EndCell before the next
// Cell, or the first saved region is lost.
class Sheet {
 public:
  explicit Sheet(std::vector<TextCell>* cells) : cells_(cells) {}

  // Text in a cell of its own, on white.
  void Label(const char* text, int h, int v, int width, SInt16 font = applFont, SInt16 size = 9, Style face = normal) {
    const Rect cell = R(v, h, v + 16, h + width);
    Cell(cell, 0xFFFFFF);
    TextFont(font);
    TextSize(size);
    TextFace(face);
    MoveTo(SInt16(h + 1), SInt16(v + 12));
    Str255 s;
    ToPStr(text, s);
    DrawString(s);
    EndCell();
  }

  void TextBox(const char* text, const Rect& box, SInt16 just) {
    Cell(box, 0xFFFFFF);
    TextFont(applFont);
    TextSize(9);
    TETextBox(text, SInt32(strlen(text)), &box, just);
    EndCell();
  }

  // Starts drawing text inside `cell`: nothing leaves it.
  void Cell(const Rect& cell, uint32_t background) {
    // The background is only recorded, not painted. The caller must name the colour that is
    // already under the text.
    cells_->push_back(TextCell{cell, background});
    saved_ = NewRgn();
    GetClip(saved_);
    ClipRect(&cell);
  }
  void EndCell() {
    // The clip goes back before its saved copy is released. Font, size and face are reset too, so
    // a cell's text settings do not reach the next one; the foreground colour is left as it is.
    SetClip(saved_);
    DisposeRgn(saved_);
    TextFont(systemFont);
    TextSize(0);
    TextFace(normal);
  }

 private:
  std::vector<TextCell>* cells_;
  RgnHandle saved_ = nullptr;
};

// The theme callbacks are plain functions whose data argument already carries the label, so the
// sheet reaches them through this pointer. It is set only while DrawShowcase runs.
Sheet* gSheet = nullptr;

void ButtonLabel(const Rect* bounds, ThemeButtonKind, const ThemeButtonDrawInfo*, UInt32 data, SInt16, Boolean) {
  const char* text = reinterpret_cast<const char*>(uintptr_t(data));
  RGBColor fore;
  GetForeColor(&fore);
  // The label's cell is the content area minus a pixel all round, so the
  // cell's background is the button face.
  Rect cell = *bounds;
  // Only the height shrinks, by two pixels at the top and two at the bottom; the width stays.
  InsetRect(&cell, 0, 2);
  gSheet->Cell(cell, 0xF8F8F8);
  RGBForeColor(&fore);
  TextFont(systemFont);
  TextSize(9);
  FontInfo info;
  GetFontInfo(&info);
  Str255 s;
  ToPStr(text, s);
  const int w = StringWidth(s);
  // Centres the text by its width and by its ascent and descent. With top 236, bottom 256, ascent
  // 9 and descent 2 the baseline is (492 + 7) / 2 = 249, so the text spans 240 to 251.
  MoveTo(SInt16((bounds->left + bounds->right - w) / 2),
         SInt16((bounds->top + bounds->bottom + info.ascent - info.descent) / 2));
  DrawString(s);
  gSheet->EndCell();
}

// Unlike ButtonLabel this starts at the left edge, with the baseline a fixed 4 pixels above the
// trimmed cell, which is 6 above the bottom of the bounds.
void CheckLabel(const Rect* bounds, ThemeButtonKind kind, const ThemeButtonDrawInfo* info, UInt32 data, SInt16 depth,
                Boolean isColor) {
  const char* text = reinterpret_cast<const char*>(uintptr_t(data));
  RGBColor fore;
  GetForeColor(&fore);
  Rect cell = *bounds;
  InsetRect(&cell, 0, 2);
  gSheet->Cell(cell, 0xFFFFFF);
  RGBForeColor(&fore);
  TextFont(systemFont);
  TextSize(9);
  Str255 s;
  ToPStr(text, s);
  MoveTo(cell.left, SInt16(cell.bottom - 4));
  DrawString(s);
  gSheet->EndCell();
}

void WindowTitle(const Rect* bounds, SInt16, Boolean, UInt32 data) {
  RGBColor fore;
  GetForeColor(&fore);
  gSheet->Cell(*bounds, 0xD4D4D4);
  RGBForeColor(&fore);
  TextFont(systemFont);
  TextSize(0);
  TextFace(bold);
  // The first byte is the Pascal length and must match the 8 letters that follow.
  const unsigned char title[] =
      "\x08"
      "Settings";
  const int w = StringWidth(title);
  MoveTo(SInt16((bounds->left + bounds->right - w) / 2), SInt16(bounds->bottom - 6));
  DrawString(title);
  gSheet->EndCell();
}

void Lines(Sheet& sheet) {
  sheet.Label("lines and pens", 10, 4, 110);
  for (int i = 0; i < 8; ++i) {  // a fan: every octant's slope
    MoveTo(50, 60);
    // The first four lines end at h = 88 with v from 24 to 51. The last four end at h = 12, 37, 62
    // and 87 with v from 60 to 87.
    LineTo(SInt16(50 + (i < 4 ? 38 : -38 + (i - 4) * 25)), SInt16(24 + i * 9));
  }
  PenSize(3, 2);
  MoveTo(96, 26);
  LineTo(126, 90);
  PenNormal();
  // Rows 0 and 4 of the eight are solid and the others blank, so a vertical line one pixel wide
  // becomes a dot on every fourth row.
  const Pattern boundary = {{0xFF, 0, 0, 0, 0xFF, 0, 0, 0}};
  PenPat(&boundary);
  MoveTo(140, 24);
  LineTo(140, 96);  // the plot's block boundary
  PenNormal();
  MoveTo(10, 100);
  LineTo(10, 100);
  // Line is relative to the pen, which is still at (10, 100), so this ends at (16, 100).
  Line(6, 0);
}

void Patterns(Sheet& sheet) {
  sheet.Label("patterns and modes", 160, 4, 120);
  Pattern p;
  const Rect boxes[] = {R(24, 160, 56, 192), R(24, 196, 56, 228), R(24, 232, 56, 264)};
  // One Pattern serves all three fills, since each fill is done before the next call overwrites
  // it.
  FillRect(&boxes[0], GetQDGlobalsGray(&p));
  FillRect(&boxes[1], GetQDGlobalsLightGray(&p));
  FillRect(&boxes[2], GetQDGlobalsDarkGray(&p));
  ForeColor(redColor);
  const Rect a = R(62, 160, 96, 210);
  PaintRect(&a);
  ForeColor(blueColor);
  PenMode(patXor);
  // Covers the red box in rows 72 to 95 and columns 185 to 209 and white elsewhere, so the xor is
  // seen on both grounds.
  const Rect b = R(72, 185, 100, 240);
  PaintRect(&b);
  PenMode(patOr);
  ForeColor(greenColor);
  PenPat(GetQDGlobalsGray(&p));
  const Rect c = R(62, 246, 100, 270);
  PaintRect(&c);
  // PenNormal resets the pen's size, mode and pattern but not the colour, which needs its own
  // call.
  PenNormal();
  ForeColor(blackColor);
}

void Shapes(Sheet& sheet) {
  sheet.Label("shapes", 290, 4, 80);
  const Rect f1 = R(24, 290, 60, 330);
  FrameRect(&f1);
  PenSize(3, 2);
  const Rect f2 = R(24, 336, 60, 376);
  FrameRect(&f2);
  PenNormal();
  const Rect o1 = R(24, 382, 60, 430);
  PaintOval(&o1);
  const Rect o2 = R(24, 436, 60, 470);
  PenSize(2, 2);
  FrameOval(&o2);
  PenNormal();
  const Rect rr = R(66, 290, 100, 350);
  FrameRoundRect(&rr, 16, 12);
  ForeColor(magentaColor);
  const Rect rr2 = R(66, 356, 100, 416);
  PaintRoundRect(&rr2, 20, 20);
  ForeColor(blackColor);
  // Overlaps the magenta shape in columns 380 to 415, so the inversion acts on colour as well as
  // on white.
  const Rect inv = R(80, 380, 110, 440);
  InvertRect(&inv);
  const Rect ov = R(66, 446, 104, 506);
  InvertOval(&ov);
}

void Regions(Sheet& sheet) {
  sheet.Label("regions and clip", 10, 112, 120);
  RgnHandle ell = NewRgn(), piece = NewRgn(), ring = NewRgn();
  // SetRectRgn takes left, top, right, bottom, while R takes top, left, bottom, right. This one is
  // 60 wide and 18 high.
  SetRectRgn(ell, 10, 132, 70, 150);
  SetRectRgn(piece, 10, 150, 28, 200);
  UnionRgn(ell, piece, ell);
  ForeColor(cyanColor);
  PaintRgn(ell);
  ForeColor(blackColor);
  PenSize(2, 2);
  FrameRgn(ell);
  PenNormal();
  SetRectRgn(ring, 80, 132, 140, 200);
  SetRectRgn(piece, 95, 147, 125, 185);
  // The piece lies wholly inside the ring, so the xor just cuts it out and leaves a wall 15 pixels
  // thick on every side.
  XorRgn(ring, piece, ring);
  Pattern p;
  FillRgn(ring, GetQDGlobalsDarkGray(&p));
  // Clipping: a fan of lines limited to a region of two disjoint boxes.
  RgnHandle saved = NewRgn();
  GetClip(saved);
  RgnHandle clip = NewRgn();
  SetRectRgn(clip, 150, 132, 190, 170);
  SetRectRgn(piece, 200, 160, 240, 200);
  UnionRgn(clip, piece, clip);
  SetClip(clip);
  ForeColor(redColor);
  for (int i = 0; i < 12; ++i) {
    MoveTo(150, 132);
    LineTo(SInt16(150 + i * 10), 200);
  }
  ForeColor(blackColor);
  // Without this, all later drawing would stay confined to the two boxes.
  SetClip(saved);
  FrameRgn(clip);
  for (RgnHandle r : {ell, piece, ring, saved, clip}) DisposeRgn(r);
}

void Colours(Sheet& sheet) {
  sheet.Label("colours", 260, 112, 80);
  const SInt32 colours[] = {blackColor, whiteColor, redColor,     greenColor,
                            blueColor,  cyanColor,  magentaColor, yellowColor};
  for (int i = 0; i < 8; ++i) {
    ForeColor(colours[i]);
    const Rect swatch = R(132, 260 + i * 22, 152, 280 + i * 22);
    PaintRect(&swatch);
    ForeColor(blackColor);
    // The black outline keeps the white swatch visible on the white sheet.
    FrameRect(&swatch);
  }
  const RGBColor back = Color(0xE0C080);
  RGBBackColor(&back);
  const Rect erase = R(160, 260, 200, 340);
  EraseRect(&erase);
  const RGBColor grey = Color(0x606060);
  RGBForeColor(&grey);
  const Rect oval = R(160, 350, 200, 430);
  PaintOval(&oval);
  BackColor(whiteColor);
  ForeColor(blackColor);
}

// EraseRgn and InvertRgn on a coloured ground, beside the colours.
void RegionVerbs() {
  const RGBColor ground = Color(0x307878);
  RGBForeColor(&ground);
  const Rect backdrop = R(160, 440, 200, 510);
  PaintRect(&backdrop);
  ForeColor(blackColor);
  RgnHandle ell = NewRgn(), piece = NewRgn(), ring = NewRgn();
  SetRectRgn(ell, 446, 166, 480, 176);
  SetRectRgn(piece, 446, 176, 456, 194);
  UnionRgn(ell, piece, ell);
  const RGBColor sand = Color(0xF0E0B0);
  RGBBackColor(&sand);
  EraseRgn(ell);
  BackColor(whiteColor);
  // The ring reaches 6 pixels past the ground on the right and 6 below it, so one InvertRgn covers
  // both ground and white.
  SetRectRgn(ring, 466, 180, 516, 206);  // past the ground's edge, over white
  SetRectRgn(piece, 476, 186, 496, 194);
  DiffRgn(ring, piece, ring);
  InvertRgn(ring);
  for (RgnHandle r : {ell, piece, ring}) DisposeRgn(r);
}

void Theme(Sheet& sheet) {
  sheet.Label("theme", 10, 212, 80);
  const struct {
    Rect bounds;
    ThemeDrawState state;
    ThemeButtonAdornment adornment;
    const char* label;
  } buttons[] = {
      {R(236, 14, 256, 84), kThemeStateActive, kThemeAdornmentDefault, "OK"},
      {R(236, 96, 256, 166), kThemeStateActive, kThemeAdornmentNone, "Cancel"},
      {R(236, 176, 256, 246), kThemeStateInactive, kThemeAdornmentNone, "Mean"},
  };
  for (const auto& b : buttons) {
    const ThemeButtonDrawInfo info{b.state, kThemeButtonOff, b.adornment};
    DrawThemeButton(&b.bounds, kThemePushButton, &info, nullptr, nullptr, ButtonLabel, UInt32(uintptr_t(b.label)));
  }
  const struct {
    ThemeButtonKind kind;
    ThemeButtonValue value;
    ThemeDrawState state;
    const char* label;
  } marks[] = {
      {kThemeCheckBox, kThemeButtonOn, kThemeStateActive, "on"},
      {kThemeCheckBox, kThemeButtonOff, kThemeStateActive, "off"},
      {kThemeCheckBox, kThemeButtonMixed, kThemeStateInactive, "mixed"},
      {kThemeRadioButton, kThemeButtonOn, kThemeStateActive, "A"},
      {kThemeRadioButton, kThemeButtonOff, kThemeStateActive, "%T"},
      {kThemeRadioButton, kThemeButtonOn, kThemeStateInactive, "dim"},
  };
  for (int i = 0; i < 6; ++i) {
    // Fills downwards, three to a column: i = 4 is row 1 of column 1, R(286, 104, 304, 184). The
    // check boxes thus stand on the left and the radio buttons on the right.
    const Rect bounds = R(266 + (i % 3) * 20, 14 + (i / 3) * 90, 284 + (i % 3) * 20, 94 + (i / 3) * 90);
    const ThemeButtonDrawInfo info{marks[i].state, marks[i].value, kThemeAdornmentNone};
    DrawThemeButton(&bounds, marks[i].kind, &info, nullptr, nullptr, CheckLabel, UInt32(uintptr_t(marks[i].label)));
  }
  const Rect popup = R(266, 196, 286, 286);
  const ThemeButtonDrawInfo popupInfo{kThemeStateActive, kThemeButtonOff, kThemeAdornmentNone};
  DrawThemeButton(&popup, kThemePopupButton, &popupInfo, nullptr, nullptr, ButtonLabel, UInt32(uintptr_t("3 places")));
  const Rect field = R(300, 200, 316, 280);
  DrawThemeEditTextFrame(&field, kThemeStateActive);
  DrawThemeFocusRect(&field, true);
  // Opened after the frame and focus ring, so that its clip does not limit them.
  sheet.Cell(field, 0xFFFFFF);
  TextFont(applFont);
  TextSize(9);
  MoveTo(203, 312);
  // The literal is split because a hex escape takes in every hex digit after it: joined, the 0 of
  // 0.125 would become part of the length byte.
  DrawString(
      reinterpret_cast<const unsigned char*>("\x05"
                                             "0.125"));
  sheet.EndCell();
  const Rect sep1 = R(330, 14, 333, 280), sep2 = R(340, 14, 343, 280);
  DrawThemeSeparator(&sep1, kThemeStateActive);
  DrawThemeSeparator(&sep2, kThemeStateInactive);
  const Rect content = R(250, 310, 320, 500);
  DrawThemeWindowFrame(kThemeDocumentWindow, &content, kThemeStateActive, nullptr,
                       kThemeWindowHasTitleText | kThemeWindowHasCloseBox, WindowTitle, 0);
  const RGBColor surface = Color(0xECECEC);
  RGBForeColor(&surface);
  PaintRect(&content);
  ForeColor(blackColor);
}

void Texts(Sheet& sheet) {
  sheet.Label("Application font 9", 10, 352, 120);
  sheet.Label("System font 12", 140, 352, 120, systemFont, 0);
  sheet.Label("Bold 12", 270, 352, 70, applFont, 12, bold);
  sheet.Label("Italic 12", 350, 352, 70, applFont, 12, italic);
  sheet.Label("Mono 10", 430, 352, 80, kFontIDMonaco, 10);
  const char* para = "The selection is too short for a preview: select at least ten points.";
  sheet.TextBox(para, R(374, 10, 414, 170), teJustLeft);
  sheet.TextBox(para, R(374, 180, 414, 340), teJustCenter);
  sheet.TextBox(para, R(374, 350, 414, 510), teJustRight);
}

}  // namespace

void DrawShowcase(std::vector<TextCell>* cells) {
  Sheet sheet(cells);
  gSheet = &sheet;
  // The port may arrive with other pen and colour settings. The background must be white before
  // EraseRect, which fills with it. The clip is not reset here.
  PenNormal();
  ForeColor(blackColor);
  BackColor(whiteColor);
  const Rect all = R(0, 0, kSheetHeight, kSheetWidth);
  EraseRect(&all);
  Lines(sheet);
  Patterns(sheet);
  Shapes(sheet);
  Regions(sheet);
  Colours(sheet);
  RegionVerbs();
  Theme(sheet);
  Texts(sheet);
  // The sheet is a local, so the pointer must not outlive this call.
  gSheet = nullptr;
}

}  // namespace tbtest
