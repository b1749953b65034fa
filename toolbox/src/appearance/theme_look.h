// The one look of this toolbox: flat light grey surfaces, mid-grey borders
// and a blue accent for defaults, focus and checked marks.
#ifndef TOOLBOX_APPEARANCE_THEME_LOOK_H
#define TOOLBOX_APPEARANCE_THEME_LOOK_H

#include "toolbox/appearance.h"

namespace tb {
namespace look {

constexpr RGBColor kBlack = {0x0000, 0x0000, 0x0000};
constexpr RGBColor kWhite = {0xFFFF, 0xFFFF, 0xFFFF};
constexpr RGBColor kSurface = {0xECEC, 0xECEC, 0xECEC};  // dialog background
constexpr RGBColor kButtonFace = {0xF8F8, 0xF8F8, 0xF8F8};
constexpr RGBColor kButtonPressed = {0xC4C4, 0xD6D6, 0xF2F2};
constexpr RGBColor kBorder = {0x8C8C, 0x8C8C, 0x8C8C};
constexpr RGBColor kBorderDim = {0xC4C4, 0xC4C4, 0xC4C4};
constexpr RGBColor kBorderStrong = {0x5A5A, 0x5A5A, 0x5A5A};
constexpr RGBColor kAccent = {0x2E2E, 0x6C6C, 0xD1D1};
constexpr RGBColor kAccentDim = {0x9D9D, 0xB5B5, 0xDCDC};
constexpr RGBColor kTextDim = {0x8888, 0x8888, 0x8888};
constexpr RGBColor kTitleBarActive = {0xD4D4, 0xD4D4, 0xD4D4};
constexpr RGBColor kTitleBarInactive = {0xF0F0, 0xF0F0, 0xF0F0};
constexpr RGBColor kDesktop = {0x5050, 0x6464, 0x7878};
constexpr RGBColor kSeparatorDark = {0x9999, 0x9999, 0x9999};
constexpr RGBColor kSeparatorDarkDim = {0xC8C8, 0xC8C8, 0xC8C8};
constexpr RGBColor kSelection = {0xB5B5, 0xD5D5, 0xFFFF};  // selected text
constexpr RGBColor kMenuBackground = {0xFAFA, 0xFAFA, 0xFAFA};

constexpr int16_t kButtonCorner = 8;
constexpr int16_t kMarkSize = 12;  // check box and radio button
constexpr int16_t kPopupArrowWidth = 18;
constexpr int16_t kTitleBarHeight = 22;
constexpr int16_t kDialogBorder = 3;  // untitled dialog frames

inline bool IsDimmed(ThemeDrawState s) {
  return s == kThemeStateInactive || s == kThemeStateUnavailable || s == kThemeStateUnavailableInactive;
}

}  // namespace look

// GetThemeDrawingState without the host's injected failures.
OSStatus SaveThemeState(ThemeDrawingState* outState);

// Keeps the current port's drawing state across a theme drawing call, so
// that theme calls leave pen, colours and text settings as they found them.
class PortStateGuard {
 public:
  PortStateGuard() { ok_ = SaveThemeState(&saved_) == noErr; }
  ~PortStateGuard() {
    if (ok_) SetThemeDrawingState(saved_, true);
  }
  PortStateGuard(const PortStateGuard&) = delete;
  PortStateGuard& operator=(const PortStateGuard&) = delete;
  bool ok() const { return ok_; }

 private:
  ThemeDrawingState saved_ = nullptr;
  bool ok_ = false;
};

}  // namespace tb

#endif
