// An EDF+ file read back with EDFlib's own strict reader, which refuses
// files that break the standard; a handle below 0 means it refused.
#pragma once

#include <edflib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rectest {

struct EdfReadBack {
  edf_hdr_struct hdr{};
  int handle = -1;
  explicit EdfReadBack(const std::string& path) {
    if (edfopen_file_readonly(path.c_str(), &hdr, EDFLIB_READ_ALL_ANNOTATIONS) == 0) handle = hdr.handle;
  }
  ~EdfReadBack() {
    if (handle >= 0) edfclose_file(handle);
  }
  EdfReadBack(const EdfReadBack&) = delete;
  EdfReadBack& operator=(const EdfReadBack&) = delete;

  // Every sample of the signal in the file.
  std::vector<int> Digital(int signal) { return Read<int>(signal, edfread_digital_samples); }
  std::vector<double> Physical(int signal) { return Read<double>(signal, edfread_physical_samples); }

  edf_annotation_struct Annotation(int n) {
    edf_annotation_struct a{};
    EXPECT_EQ(edf_get_annotation(handle, n, &a), 0);
    return a;
  }
  std::vector<edf_annotation_struct> Annotations() {
    std::vector<edf_annotation_struct> all;
    for (long long i = 0; i < hdr.annotations_in_file; ++i) all.push_back(Annotation(static_cast<int>(i)));
    return all;
  }

 private:
  template <typename T, typename F>
  std::vector<T> Read(int signal, F read) {
    const int n = static_cast<int>(hdr.signalparam[signal].smp_in_file);
    std::vector<T> v(static_cast<size_t>(n));
    edfseek(handle, signal, 0, EDFSEEK_SET);
    EXPECT_EQ(read(handle, signal, n, v.data()), n);
    return v;
  }
};

}  // namespace rectest
