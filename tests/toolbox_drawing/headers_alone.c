/* The drawing headers are usable from plain C, alone and pedantic, and an
 * offscreen world goes wherever a port goes without a cast. */
#include "toolbox/appearance.h"
#include "toolbox/events.h"
#include "toolbox/macwindows.h"
#include "toolbox/qdoffscreen.h"
#include "toolbox/quickdraw.h"
#include "toolbox/tbhost.h"
#include "toolbox/textedit.h"
#include "toolbox/toolutils.h"

#include <stddef.h>

int main(void) {
  Rect r = {0, 0, 10, 10};
  ThemeButtonDrawInfo info = {kThemeStateActive, kThemeButtonOff, kThemeAdornmentNone};
  PenState pen;
  GWorldPtr world = NULL;
  Rect bounds;
  (void)info;
  (void)pen;
  if (NewGWorld(&world, 32, &r, NULL, NULL, 0) != noErr) return 1;
  SetGWorld(world, NULL);
  SetPort(world);
  GetPortBounds(world, &bounds);
  DisposeGWorld(world);
  return EmptyRect(&bounds) || !EqualRect(&bounds, &r) ? 1 : 0;
}
