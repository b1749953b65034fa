/* The dialog header is usable from plain C, alone and pedantic, and its
 * calls link with C names: a dialog made, found again from its window, and
 * given back. */
#include "toolbox/dialogs.h"

#include <stddef.h>

int main(void) {
  const Rect bounds = {40, 40, 140, 240};
  DialogRef dialog = TBNewDialog(&bounds, NULL, 0, 7);
  WindowRef window = GetDialogWindow(dialog);
  int bad = dialog == NULL || GetDialogFromWindow(window) != dialog || GetDialogPort(dialog) != GetWindowPort(window) ||
            GetWRefCon(window) != 7;
  DisposeDialog(dialog);
  return bad;
}
