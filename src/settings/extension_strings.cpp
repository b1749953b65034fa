/*
 * Fetches an indexed string between paired BeginResources and EndResources calls, returning the
 * text by value.
 */
#include "settings/extension_strings.h"

#include "entry/extension_classes.h"

Str255Value GetExtensionString(SInt16 listId, SInt16 index) {
  Str255Value text;
  gAbsorbanceExtension.BeginResources();
  GetIndString(text.text, listId, index);
  gAbsorbanceExtension.EndResources();
  return text;
}
