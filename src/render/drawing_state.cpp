/*
 * Changes the current port's colours, font and clip for drawing an item, and puts them back
 * afterwards. Each Begin or Save routine records what its End or Restore partner needs in a
 * structure owned by the caller, so the two must be called in pairs on the same structure. A null
 * theme state or clip region in that structure means there is nothing to release.
 */
#include "render/drawing_state.h"

#include "toolbox/macwindows.h"

void BeginDialogText(DialogRef dialog, ThemeDrawingState* slot) {
  *slot = nullptr;
  if (GetThemeDrawingState(slot) != noErr) {
    *slot = nullptr;
    return;
  }
  WindowRef window = GetDialogWindow(dialog);
  CGrafPtr port = GetWindowPort(window);
  const Boolean active = IsWindowHilited(window);
  const Boolean isColor = IsPortColor(port);
  // The pixel map is asked for its depth only in a colour port; any other port counts as one bit
  // deep.
  const SInt16 depth = isColor ? GetPixDepth(GetPortPixMap(port)) : 1;
  SetThemeTextColor(active ? kThemeTextColorDialogActive : kThemeTextColorDialogInactive, depth, isColor);
}

void EndDialogText(ThemeDrawingState* slot) {
  // The true argument makes the Appearance Manager dispose of the state as it restores it, so the
  // slot must not be used again and is set to null.
  if (*slot != nullptr) SetThemeDrawingState(*slot, true);
  *slot = nullptr;
}

void SaveDrawingState(DrawingStateSave* save) {
  save->themeState = nullptr;
  save->saveResult = GetThemeDrawingState(&save->themeState);
  if (save->saveResult != noErr) save->themeState = nullptr;
  // If the save succeeds but normalizing fails, themeState stays owned while saveResult reports
  // the failure. RestoreDrawingState then does both: it releases the state and puts the background
  // colour back.
  if (save->saveResult == noErr) save->saveResult = NormalizeThemeDrawingState();
  if (save->saveResult != noErr) {
    GetBackColor(&save->backColor);
    BackColor(whiteColor);
  }
}

void RestoreDrawingState(DrawingStateSave* save) {
  if (save->themeState != nullptr) SetThemeDrawingState(save->themeState, true);
  save->themeState = nullptr;
  // Comes after the theme state is restored, so that the saved background colour is the one that
  // remains.
  if (save->saveResult != noErr) RGBBackColor(&save->backColor);
}

void ClipToWindow(WindowRef window) {
  Rect bounds;
  GetWindowPortBounds(window, &bounds);
  ClipRect(&bounds);
}

Rect CenterRect(const Rect& inner, const Rect& outer) {
  const int width = inner.right - inner.left;
  const int height = inner.bottom - inner.top;
  // C++ integer division truncates toward zero, as the layout wants.
  const int left = (outer.left + outer.right - width) / 2;
  const int top = (outer.top + outer.bottom - height) / 2;
  return Rect{static_cast<SInt16>(top), static_cast<SInt16>(left), static_cast<SInt16>(top + height),
              static_cast<SInt16>(left + width)};
}

void ClearTextBox(TextBoxContext* context) {
  *context = TextBoxContext{};
  context->savedPort = nullptr;
  context->savedClip = nullptr;
}

void SetupTextBox(const Rect& rect, SInt16 font, SInt16 size, TextBoxContext* context) {
  // Only these three fields change, so the saved port and clip of the context survive a new setup.
  context->itemRect = rect;
  context->font = font;
  context->size = size;
}

void BeginTextBox(TextBoxContext* context, Rect* out) {
  GetPort(&context->savedPort);
  // The port's font and size must be read before TextFont and TextSize replace them.
  context->savedFont = GetPortTextFont(context->savedPort);
  context->savedSize = GetPortTextSize(context->savedPort);
  TextFont(context->font);
  TextSize(context->size);
  *out = context->itemRect;
  // A clip left by a bracket that never ended is released, not leaked.
  if (context->savedClip != nullptr) DisposeRgn(context->savedClip);
  context->savedClip = NewRgn();
  // GetClip copies into a region that already exists, hence the allocation first. With no region
  // the item is still clipped, and EndTextBox takes its fallback.
  if (context->savedClip != nullptr) GetClip(context->savedClip);
  ClipRect(&context->itemRect);
}

void EndTextBox(TextBoxContext* context) {
  TextFont(context->savedFont);
  TextSize(context->savedSize);
  if (context->savedClip != nullptr) {
    // SetClip copies the region, so DisposeTextBox may release the saved one right after.
    SetClip(context->savedClip);
  } else {
    Rect bounds;
    GetPortBounds(context->savedPort, &bounds);
    ClipRect(&bounds);
  }
  DisposeTextBox(context);
}

void DisposeTextBox(TextBoxContext* context) {
  if (context->savedClip != nullptr) DisposeRgn(context->savedClip);
  context->savedClip = nullptr;
}
