// Selector 9: the modal setup dialog of one channel, from opening over the
// modal loop with its item handlers to the write-back on OK and the release
// of everything the dialog allocated.
#ifndef ABSORBANCE_DIALOG_SETUP_DIALOG_H
#define ABSORBANCE_DIALOG_SETUP_DIALOG_H

#include "dialog/setup_state.h"

class VarnixExtensionBase;

enum { kSetupDialogResource = 3610 };

// Runs the dialog for `channel` with the instance `owner`; true when the user
// confirmed with OK and the instance holds a settings record afterwards.
// The channel's own settings change only through the two messages sent on
// OK; Cancel sends nothing. `extension` gives the resources, name and
// message ids. Everything the dialog allocates is released, and every
// bracket it opens with the host is closed, on every way out, exceptions
// from host entries included.
bool RunSetupDialog(VarnixExtensionBase& extension, SInt16 channel, ChannelInstance** owner);

// Releases the scale, the text-box contexts, the preview arrays, the working
// copy and the record itself; each reference is set to null once released,
// and a release that throws does not keep the others from happening.
void DisposeSetupState(SetupDialogState* state);

#endif
