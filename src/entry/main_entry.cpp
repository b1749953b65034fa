/*
 * Hands each host call to one static object, which keeps its state between calls.
 */
#include <type_traits>

#include "entry/extension_classes.h"

AbsorbanceExtension gAbsorbanceExtension;

extern "C" __attribute__((visibility("default"))) SInt32 Main1(SInt16 selector, void* params,
                                                               const HostServiceTable* host) {
  // An exception thrown inside comes back to the host as result 0.
  return gAbsorbanceExtension.ComputedFunctionBase<LocalDataType**>::Dispatch(selector, params, host);
}

static_assert(std::is_same<decltype(&Main1), Main1Proc>::value, "Main1 has the signature the host calls");
