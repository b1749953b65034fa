// What the live view shows and how it is drawn: the last seconds of the
// computed channel's source and of the computed channel, kept as one
// column of minimum and maximum per pixel, and drawn with the toolbox's
// QuickDraw into an offscreen port that the window then shows.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "toolbox/qdoffscreen.h"

namespace vxhost {

// One pixel column of one trace: the values that fell into it.
struct ViewColumn {
  int64_t index = 0;  // recording time / column seconds
  bool any = false;
  double min = 0, max = 0, first = 0, last = 0;
  void add(double v);
};

class ViewTrace {
 public:
  // Adds a sample at recording second t; NaN (no value) leaves a gap.
  void add(double t, double v);
  // Columns of the last `columns` up to the newest time seen.
  void setGeometry(int columns, double columnSeconds) {
    columns_ = columns;
    columnSeconds_ = columnSeconds;
  }
  const std::deque<ViewColumn>& columns() const { return kept_; }
  int64_t newest() const { return newest_; }
  double columnSeconds() const { return columnSeconds_; }

 private:
  std::deque<ViewColumn> kept_;
  int columns_ = 800;
  double columnSeconds_ = 0.0125;
  int64_t newest_ = 0;
};

// The status line's figures.
struct ViewStatus {
  double seconds = 0;
  int64_t samples = 0, noValue = 0;
  double fill = 0;
  std::string note;  // what the view has to say (a selection refused)
};

struct ViewTitles {
  std::string source, sourceUnit, computed, computedUnit;
};

// The view's picture: 960 x 540, two panels and a status line with the
// button that opens the setup dialog.
class ViewCanvas {
 public:
  static constexpr int kWidth = 960, kHeight = 540;
  static constexpr int kLeft = 84, kRight = kWidth - 16;
  static constexpr double kSeconds = 10;  // shown at once

  ViewCanvas();
  ~ViewCanvas();
  ViewCanvas(const ViewCanvas&) = delete;
  ViewCanvas& operator=(const ViewCanvas&) = delete;

  int columns() const { return kRight - kLeft; }
  double columnSeconds() const { return kSeconds / columns(); }
  // Recording second at pixel column x, given the newest column.
  double secondAt(int x, int64_t newest) const;
  bool inPanels(int x, int y) const;
  bool onButton(int x, int y) const;

  // Draws everything; the selection (start <= end, recording seconds) when
  // `selected`.
  void draw(const ViewTrace& source, const ViewTrace& computed, const ViewTitles& titles, const ViewStatus& status,
            bool selected, double selectionStart, double selectionEnd);
  const void* pixels() const;
  int rowBytes() const;

 private:
  void drawPanel(const ViewTrace& trace, int top, int bottom, const std::string& title, const std::string& unit,
                 bool selected, double s0, double s1, int64_t newest);
  void drawStatus(const ViewStatus& status);

  GWorldPtr world_ = nullptr;
};

}  // namespace vxhost
