// Helpers for the CoreFoundation string tests.
#ifndef TESTS_TOOLBOX_CORE_CF_TEST_UTIL_H
#define TESTS_TOOLBOX_CORE_CF_TEST_UTIL_H

#include <string>
#include <vector>

#include "toolbox/cfstring.h"

// The string's text as UTF-8, or "<not UTF-8>" when it cannot be written.
inline std::string Utf8(CFStringRef s) {
  std::vector<char> buffer(size_t(CFStringGetLength(s)) * 4 + 1);
  if (!CFStringGetCString(s, buffer.data(), CFIndex(buffer.size()), kCFStringEncodingUTF8)) return "<not UTF-8>";
  return buffer.data();
}

// Owns one reference for the length of a test.
class ScopedString {
 public:
  explicit ScopedString(CFMutableStringRef s) : s_(s) {}
  ~ScopedString() { CFRelease(s_); }
  ScopedString(const ScopedString&) = delete;
  ScopedString& operator=(const ScopedString&) = delete;
  CFMutableStringRef get() const { return s_; }
  operator CFMutableStringRef() const { return s_; }

 private:
  CFMutableStringRef s_;
};

#endif
