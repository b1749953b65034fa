#include "recordings/library_stream.h"

#include <dlfcn.h>
#include <stdio_ext.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <mutex>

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

namespace {

// The streams whose flushes wait for their buffer to fill.
std::mutex deferredMutex;
std::vector<FILE*> deferred;
std::atomic<int> deferredCount{0};

bool Deferred(FILE* f) {
  if (deferredCount.load(std::memory_order_acquire) == 0) return false;
  std::lock_guard<std::mutex> lock(deferredMutex);
  return std::find(deferred.begin(), deferred.end(), f) != deferred.end();
}

void Defer(FILE* f, bool on) {
  std::lock_guard<std::mutex> lock(deferredMutex);
  if (on) {
    deferred.push_back(f);
  } else {
    deferred.erase(std::remove(deferred.begin(), deferred.end(), f), deferred.end());
  }
  deferredCount.store(static_cast<int>(deferred.size()), std::memory_order_release);
}

FILE* FindUnwrittenStream(const std::string& path) {
#ifdef __GLIBC__
  struct stat target;
  if (::stat(path.c_str(), &target) != 0) return nullptr;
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
  return found;
#else
  (void)path;
  return nullptr;
#endif
}

}  // namespace

LibraryStream::LibraryStream(const std::string& path, size_t bytes) : buffer_(bytes) {
  FILE* f = FindUnwrittenStream(path);
  if (!f || std::setvbuf(f, buffer_.data(), _IOFBF, buffer_.size()) != 0) return;
  stream_ = f;
  Defer(f, true);
  deferring_ = true;
}

void LibraryStream::release() {
  if (deferring_) Defer(stream_, false);
  deferring_ = false;
}

LibraryStream::~LibraryStream() { release(); }

}  // namespace vxhost

// Every fflush() of the program comes here (the program's definition is
// the one the libraries' calls bind to) and goes on to the C library's,
// except those of a deferred stream, whose buffer fills first.
extern "C" int fflush(FILE* stream) {
  using Flush = int (*)(FILE*);
  static const Flush real = reinterpret_cast<Flush>(dlsym(RTLD_NEXT, "fflush"));
  if (stream && vxhost::Deferred(stream)) return 0;
  return real ? real(stream) : EOF;
}
