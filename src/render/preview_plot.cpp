// Item 22: the preview of the host selection, or why there is none.
#include <cmath>

#include "host/host_calls.h"
#include "host/sample_store.h"
#include "render/item_drawing.h"
#include "settings/extension_strings.h"
#include "toolbox/fp.h"
#include "toolbox/textedit.h"

namespace {

enum { kGridColour = 100, kChannelColourBase = 100 };
enum { kGridSpacing = 20 };
// A host scale labels at most a few dozen values; this only bounds the loop
// against a label record that would never end it.
enum { kMostGridRows = 1000 };
enum { kStatusFont = applFont, kStatusSize = 9, kFrameInset = -7 };
enum { kStatusMargin = 10, kStatusPadding = 6 };
enum { kOneLine = 14, kTwoLines = 25, kThreeLines = 38 };
// The largest SInt32: as the next boundary index it lies beyond every point, so the rest of the
// trace is drawn without a break.
constexpr SInt32 kNoBoundary = 2147483647;
constexpr long kRowLimit = 32000;

// Clamps before narrowing. The limit of 32000 fits a SInt16, so a far-off row stays on its own
// side of the plot instead of wrapping round to the other.
SInt16 Limited(long v) {
  if (v > kRowLimit) return static_cast<SInt16>(kRowLimit);
  if (v < -kRowLimit) return static_cast<SInt16>(-kRowLimit);
  return static_cast<SInt16>(v);
}

void DrawStatusMessage(const SetupDialogState& state) {
  // Font and size must be set before StringWidth, which measures with the port's current text
  // settings.
  TextFont(kStatusFont);
  TextSize(kStatusSize);
  HostDrawInsetFrame(&state.plotRect, kFrameInset, true);
  const Str255Value text = GetExtensionString(kFunctionStringList, state.status);
  const StatusBoxSize size = StatusBoxFor(StringWidth(text.text), state.plotRect);
  const Rect box = CenterRect(Rect{0, 0, size.height, size.width}, state.plotRect);
  EraseRect(&box);
  TETextBox(text.text + 1, text.text[0], &box, teJustCenter);
  TextFont(systemFont);
  TextSize(0);
}

// One pixel per grid column at each labelled value of the scale.
void DrawGrid(const SetupDialogState& state) {
  ScaleUnits units;
  ScaleLabels labels;
  double offset, factor;
  HostGetScaleMapping(state.scale, &units, &labels, &offset, &factor);
  double upper = 0.0, lower = 0.0;
  HostGetScaleRange(state.scale, &upper, &lower);
  const double first = labels.firstLabel, step = labels.labelInterval;
  // Written as a negated comparison so that a NaN step is refused along with zero and negative
  // ones.
  if (!(step > 0.0) || !std::isfinite(first) || !std::isfinite(upper)) return;

  RGBColor fore;
  GetForeColor(&fore);
  HostSetPenColor(kGridColour);
  for (SInt32 h = state.plotRect.left + kGridSpacing; h <= state.plotRect.right; h += kGridSpacing) {
    for (int k = 0; k < kMostGridRows; ++k) {
      const double g = first + k * step;
      // Also stops on a NaN. With a first label of 0, a step of 25 and an upper end of 100, k runs
      // from 0 to 4 and marks five rows.
      if (!(g <= upper)) break;
      MoveTo(static_cast<SInt16>(h), Limited(roundtol(g * state.yScale + state.yOffset)));
      // A line of no length still paints one pen-sized dot at the current position.
      Line(0, 0);
    }
  }
  RGBForeColor(&fore);
}

void DrawPlot(DialogRef dialog, SetupDialogState* state) {
  SetPlotHorizontalMapping(state);
  ScaleUnits units;
  ScaleLabels labels;
  // Called for the offset and factor, which DrawGrid and PlotRow use to turn values into rows, so
  // it must precede both the grid and the trace. The units and labels are not used here.
  HostGetScaleMapping(state->scale, &units, &labels, &state->yOffset, &state->yScale);
  ClipRect(&state->plotRect);
  DrawGrid(*state);
  float** points =
      state->showComputed != 0 && state->previewComputed != nullptr ? state->previewComputed : state->previewRaw;
  DrawPreviewTrace(points, state);
}

}  // namespace

void SetPlotHorizontalMapping(SetupDialogState* state) {
  const double width = static_cast<double>(state->plotRect.right - state->plotRect.left);
  // There is one interval fewer than there are points: 101 points across 200 pixels give a scale
  // of 2, and index 100 lands 200 pixels from the left edge.
  state->xScale = state->previewCount > 1 ? width / (state->previewCount - 1.0) : width;
  state->xOffset = state->plotRect.left;
}

// In a plot 200 pixels wide, 190 are available. Text of 150 gets a box of 156 by 14, text of 300
// one of 190 by 25, and text of 400, whose half still exceeds 190, one of 190 by 38.
StatusBoxSize StatusBoxFor(SInt16 textWidth, const Rect& plotRect) {
  const SInt16 available = static_cast<SInt16>(plotRect.right - plotRect.left - kStatusMargin);
  if (textWidth > available) {
    const SInt16 height = textWidth * 0.5 > available ? kThreeLines : kTwoLines;
    return StatusBoxSize{available, height};
  }
  return StatusBoxSize{static_cast<SInt16>(textWidth + kStatusPadding), kOneLine};
}

SInt16 PlotRow(double value, const SetupDialogState& state) {
  // Must come before the rounding, since a NaN has no integer value to clamp.
  if (std::isnan(value)) return static_cast<SInt16>(-kRowLimit);
  return Limited(roundtol(value * state.yScale + state.yOffset));
}

// Walks the points once while b and group walk the blocks beside them. The variable next holds the
// index of the point where the next block group begins; points below it extend the line, and
// reaching it starts a new piece. It begins at 0, so the first point takes the branch that only
// moves the pen.
void DrawPreviewTrace(float** points, const SetupDialogState* state) {
  static const Pattern kBoundaryPattern = {{0xFF, 0, 0, 0, 0xFF, 0, 0, 0}};
  const SInt16 colour = static_cast<SInt16>(kChannelColourBase + (*state->owner)->channel);
  SInt16 b = state->firstBlock;
  SInt16 group = StoreBlockGroup(b);
  HostSetPenColor(colour);

  SInt32 next = 0;
  for (SInt32 j = 0; j < state->previewCount; ++j) {
    const SInt16 x = static_cast<SInt16>(roundtol(j * state->xScale + state->xOffset));
    // The handle is dereferenced afresh for each point, so the samples are found even if the block
    // has moved during earlier calls.
    const SInt16 y = PlotRow((*points)[j], *state);
    if (j < next) {
      LineTo(x, y);
      continue;
    }
    if (next > 0) {
      const SInt16 bx = static_cast<SInt16>(roundtol(next * state->xScale + state->xOffset));
      ForeColor(blackColor);
      PenPat(&kBoundaryPattern);
      MoveTo(bx, state->plotRect.top);
      LineTo(bx, static_cast<SInt16>(state->plotRect.bottom - 1));
      PenNormal();
      HostSetPenColor(colour);
      // The pen moves to the boundary without drawing, so the last point of one group is not
      // joined to the first of the next.
      MoveTo(bx, y);
    } else {
      MoveTo(x, y);
      // A lone point has no segment to show it.
      if (state->previewCount == 1) LineTo(x, y);
    }
    next = kNoBoundary;
    // The search resumes at the block where the last one stopped and passes over blocks of the
    // same group. If it runs out of blocks, next keeps kNoBoundary.
    while (b < state->lastBlock) {
      ++b;
      const SInt16 g = StoreBlockGroup(b);
      if (g != group) {
        group = g;
        // Converts ticks to a point index: a block starting at tick 5000, with a selection start
        // of 1000 and 40 ticks per point, gives index 100.
        next = static_cast<SInt32>(roundtol((BlockStartTick(b) - state->selectionStart) / state->ticksPerPoint));
        break;
      }
    }
  }
}

void DrawPreviewPlot(DialogRef dialog, SInt16 item) {
  SetupDialogState* state = SetupStateOf(dialog);
  DialogTextScope text(dialog);
  RGBColor fore;
  GetForeColor(&fore);
  {
    DrawingStateScope saved;
    EraseRect(&state->plotRect);
    // The raw points are required even when the computed ones are to be shown, because DrawPlot
    // falls back on them.
    if (state->status == kPreviewShown && (state->previewRaw == nullptr || state->scale == nullptr))
      state->status = kPreviewNoData;
    if (state->status > kPreviewShown) {
      DrawStatusMessage(*state);
    } else {
      DrawPlot(dialog, state);
      // The trace leaves its channel colour in the port, so the original colour is put back before
      // the range is highlighted. The highlight is drawn while the clip is still the plot; only
      // then is the clip widened.
      RGBForeColor(&fore);
      HostHiliteRect(&state->dragRect);
      ClipToWindow(GetDialogWindow(dialog));
    }
  }
  // Runs after the inner block has closed, so restoring the drawing state cannot override this
  // colour.
  RGBForeColor(&fore);
}
