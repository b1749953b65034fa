// The resource-file parser on any text, then the string lists it may hold
// read back through the chain.
#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "toolbox/resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzing::InputFile file;
  const std::string& path = file.Write(data, size);
  const SInt16 ref = TBOpenResourceFile(path.c_str());
  if (ref < 1) return 0;
  Str255 text;
  for (SInt16 list : {3600, 2015, 128, -1})
    for (SInt16 index : {1, 2, 8, 255, 0, -1}) GetIndString(text, list, index);
  (void)TBGetResourceText(FOUR_CHAR_CODE('D', 'L', 'O', 'G'), 3610);
  (void)TBGetResourceText(FOUR_CHAR_CODE('D', 'I', 'T', 'L'), 3610);
  CloseResFile(ref);
  return 0;
}
