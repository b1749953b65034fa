/*
 * Opens the resource file on first use and keeps the result, even a failure.
 */
#include "extension_fixture.h"

#include "toolbox/resources.h"

SInt16 ExtensionResourceFile() {
  static SInt16 file = [] {
    SInt16 opened = TBOpenResourceFile(VX_EXTENSION_RESOURCES);
    if (opened < 0) ADD_FAILURE() << TBResourceErrorText();
    return opened;
  }();
  return file;
}
