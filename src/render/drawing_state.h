// Drawing-state routines shared by the setup dialog's item drawing
// procedures and its event filter. Each bracket leaves the port as it found
// it: theme drawing state, text colour, background colour, text font and
// size, and clip region. All of them draw in the current port, which is the
// dialog's throughout.
//
// Every bracket also has a scoped form (DialogTextScope, DrawingStateScope,
// TextBoxScope) that closes it on every way out, so that an exception thrown
// by a host entry while an item draws cannot leave the port changed or a
// theme state or region behind.
#ifndef ABSORBANCE_RENDER_DRAWING_STATE_H
#define ABSORBANCE_RENDER_DRAWING_STATE_H

#include "toolbox/appearance.h"
#include "toolbox/dialogs.h"

// What SaveDrawingState keeps for RestoreDrawingState; the caller's local.
struct DrawingStateSave {
  OSStatus saveResult;           // 0: the theme state was saved and normalized
  ThemeDrawingState themeState;  // owned until RestoreDrawingState releases it
  RGBColor backColor;            // saved only when saveResult is not 0
};

// The drawing context of one often-redrawn item (the marker column and the
// two readouts). Between BeginTextBox and EndTextBox it owns savedClip;
// outside that bracket it owns nothing.
struct TextBoxContext {
  Rect itemRect;  // in the dialog port's coordinates
  SInt16 font;
  SInt16 size;
  GrafPtr savedPort;
  SInt16 savedFont;
  SInt16 savedSize;
  RgnHandle savedClip;
};

// Saves the theme state into *slot (null when that fails, and then nothing
// else happens) and sets the dialog text colour for the window's state:
// active when the window is hilited, inactive otherwise.
void BeginDialogText(DialogRef dialog, ThemeDrawingState* slot);
// Restores and releases what BeginDialogText saved; *slot becomes null.
void EndDialogText(ThemeDrawingState* slot);

// Saves the theme state and puts the port into the theme's normal state;
// when either step fails, saves the background colour and sets it to white.
void SaveDrawingState(DrawingStateSave* save);
// Undoes SaveDrawingState. The theme state is released and themeState set
// to null, so a second call restores only the background colour again.
void RestoreDrawingState(DrawingStateSave* save);

// Clips the current port to the whole of the window's port.
void ClipToWindow(WindowRef window);
// A rectangle of inner's size centred in outer; an odd pixel left over
// stays on the right or bottom (the halves truncate toward zero).
Rect CenterRect(const Rect& inner, const Rect& outer);

// No saved port, no saved clip: the state of a context the dialog has not
// set up yet.
void ClearTextBox(TextBoxContext* context);
// Stores the rectangle, font and size; draws nothing.
void SetupTextBox(const Rect& rect, SInt16 font, SInt16 size, TextBoxContext* context);
// Saves the port's font, size and clip, sets the context's font and size,
// clips to the item and answers the item's rectangle in *out.
void BeginTextBox(TextBoxContext* context, Rect* out);
// Puts font, size and clip back (the whole port when no region could be had
// to save the clip) and releases the saved clip.
void EndTextBox(TextBoxContext* context);
// Releases a saved clip left by a bracket that never ended.
void DisposeTextBox(TextBoxContext* context);

class DialogTextScope {
 public:
  explicit DialogTextScope(DialogRef dialog) { BeginDialogText(dialog, &state_); }
  ~DialogTextScope() { EndDialogText(&state_); }
  DialogTextScope(const DialogTextScope&) = delete;
  DialogTextScope& operator=(const DialogTextScope&) = delete;

 private:
  ThemeDrawingState state_ = nullptr;
};

// Saved on construction; Restore and Save may alternate (the range drag
// restores the state for the items' own drawing and saves it again), and
// the destructor restores what is still saved.
class DrawingStateScope {
 public:
  DrawingStateScope() { Save(); }
  ~DrawingStateScope() { Restore(); }
  DrawingStateScope(const DrawingStateScope&) = delete;
  DrawingStateScope& operator=(const DrawingStateScope&) = delete;

  void Save() {
    if (saved_) return;
    SaveDrawingState(&save_);
    saved_ = true;
  }
  void Restore() {
    if (!saved_) return;
    saved_ = false;
    RestoreDrawingState(&save_);
  }

 private:
  DrawingStateSave save_{};
  bool saved_ = false;
};

class TextBoxScope {
 public:
  TextBoxScope(TextBoxContext* context, Rect* out) : context_(context) { BeginTextBox(context, out); }
  ~TextBoxScope() { EndTextBox(context_); }
  TextBoxScope(const TextBoxScope&) = delete;
  TextBoxScope& operator=(const TextBoxScope&) = delete;

 private:
  TextBoxContext* context_;
};

#endif
