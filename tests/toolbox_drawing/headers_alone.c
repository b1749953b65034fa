/* The drawing headers are usable from plain C, alone and pedantic. */
#include "toolbox/appearance.h"
#include "toolbox/events.h"
#include "toolbox/macwindows.h"
#include "toolbox/qdoffscreen.h"
#include "toolbox/quickdraw.h"
#include "toolbox/tbhost.h"
#include "toolbox/textedit.h"
#include "toolbox/toolutils.h"

int main(void) {
  Rect r = {0, 0, 10, 10};
  ThemeButtonDrawInfo info = {kThemeStateActive, kThemeButtonOff, kThemeAdornmentNone};
  PenState pen;
  (void)info;
  (void)pen;
  return EmptyRect(&r) ? 1 : 0;
}
