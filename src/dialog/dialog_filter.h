// The setup dialog's modal filter: the cursor over the scale and the plot,
// the idle refresh of the reference fields, the arrow keys between them,
// scale clicks, and the range drag across the plot with live statistics.
// Everything else goes to the host's standard filter.
#ifndef ABSORBANCE_DIALOG_DIALOG_FILTER_H
#define ABSORBANCE_DIALOG_DIALOG_FILTER_H

#include "dialog/setup_state.h"

// A ModalFilterProcPtr. Reports item 22 after a drag, 23 after a scale
// click that changed the mapping, and defaultItem for a double-click in the
// plot or a click on the marker column.
Boolean SetupDialogFilter(DialogRef dialog, EventRecord* event, DialogItemIndex* itemHit);

// The answer of the host's standard modal filter (HostGetInfo 201); false
// when the host has none.
Boolean ForwardToStandardFilter(DialogRef dialog, EventRecord* event, DialogItemIndex* itemHit);

// The preview points nearest to the first and the last pixel column of a
// highlighted rectangle, kept inside the preview.
void SetRangeFromRect(SetupDialogState* state, const Rect& rect);

#endif
