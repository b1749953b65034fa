// Reading the fields of a selector's parameter record.
//
// The records are host memory laid out with 2-byte packing; two 32-bit fields
// stand at offsets that are not multiples of 4, so every field is read by
// copying its bytes rather than through a typed pointer.
#ifndef ABSORBANCE_PARAM_FIELDS_H
#define ABSORBANCE_PARAM_FIELDS_H

#include <cstddef>
#include <cstring>

template <typename T>
inline T ParamField(const void* params, std::size_t offset) {
  T value;
  std::memcpy(&value, static_cast<const unsigned char*>(params) + offset, sizeof value);
  return value;
}

// The address of a field that the operation fills or reads in place.
template <typename T>
inline T* ParamFieldAddress(void* params, std::size_t offset) {
  return reinterpret_cast<T*>(static_cast<unsigned char*>(params) + offset);
}

#endif
