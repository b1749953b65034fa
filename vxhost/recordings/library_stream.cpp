#include "recordings/library_stream.h"

#include <stdio_ext.h>
#include <sys/stat.h>

#include <cstdio>

#ifdef __GLIBC__
// The C library's own list of open streams. Exported since 2.2, for
// programs that walk it (as fflush(NULL) does), though no installed header
// declares it any more.
extern "C" {
typedef struct _IO_FILE_plus* _IO_ITER;
_IO_ITER _IO_iter_begin(void);
_IO_ITER _IO_iter_end(void);
_IO_ITER _IO_iter_next(_IO_ITER);
FILE* _IO_iter_file(_IO_ITER);
void _IO_list_lock(void);
void _IO_list_unlock(void);
}
#endif

namespace vxhost {

bool BufferLibraryStream(const std::string& path, std::vector<char>* buffer) {
#ifdef __GLIBC__
  struct stat target;
  if (buffer->empty() || ::stat(path.c_str(), &target) != 0) return false;
  FILE* found = nullptr;
  _IO_list_lock();
  for (_IO_ITER it = _IO_iter_begin(); it != _IO_iter_end() && !found; it = _IO_iter_next(it)) {
    FILE* f = _IO_iter_file(it);
    struct stat st;
    // Unwritten: no buffer yet (stdio makes it at the first write).
    if (__fwritable(f) && __fbufsize(f) == 0 && ::fstat(fileno(f), &st) == 0 && st.st_dev == target.st_dev &&
        st.st_ino == target.st_ino)
      found = f;
  }
  _IO_list_unlock();
  return found && std::setvbuf(found, buffer->data(), _IOFBF, buffer->size()) == 0;
#else
  (void)path;
  (void)buffer;
  return false;
#endif
}

}  // namespace vxhost
