// Outputs may pass 2 GiB on this 32-bit target.
#define _FILE_OFFSET_BITS 64

#include "recordings/output_file.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "recordings/file_recording.h"

namespace vxhost {

namespace {

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void CheckFolder(const std::string& path) {
  const std::string folder = FolderOf(path);
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    throw RecordingError(path + ": the folder '" + folder + "' does not exist; create it or write elsewhere");
  if (::access(folder.c_str(), W_OK) != 0)
    throw RecordingError(path + ": the folder '" + folder + "' is not writable");
  if (NameOf(path).empty()) throw RecordingError(path + ": names a folder, not a file");
}

// Temporary names still on disk, removed if a signal ends the job. Fixed
// buffers: the handler may only call async-signal-safe functions.
constexpr int kMaxPending = 8;
char gPending[kMaxPending][4096];
volatile sig_atomic_t gPendingUsed[kMaxPending];

extern "C" void RemovePendingAndDie(int sig) {
  for (int i = 0; i < kMaxPending; ++i)
    if (gPendingUsed[i]) ::unlink(gPending[i]);
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

int RememberPending(const std::string& path) {
  static bool handlersInstalled = false;
  if (!handlersInstalled) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
      if (::signal(sig, RemovePendingAndDie) == SIG_IGN) ::signal(sig, SIG_IGN);
    handlersInstalled = true;
  }
  if (path.size() >= sizeof gPending[0]) return -1;
  for (int i = 0; i < kMaxPending; ++i) {
    if (!gPendingUsed[i]) {
      std::memcpy(gPending[i], path.c_str(), path.size() + 1);
      gPendingUsed[i] = 1;
      return i;
    }
  }
  return -1;
}

void ForgetPending(const std::string& path) {
  for (int i = 0; i < kMaxPending; ++i)
    if (gPendingUsed[i] && path == gPending[i]) gPendingUsed[i] = 0;
}

}  // namespace

PendingOutput::PendingOutput(const std::string& finalPath) : finalPath_(finalPath) {
  CheckFolder(finalPath);
  std::string tmpl = FolderOf(finalPath) + "/." + NameOf(finalPath) + ".partial-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  int fd = ::mkstemp(buf.data());
  if (fd < 0) throw RecordingError(finalPath + ": cannot create a file in its folder: " + std::strerror(errno));
  // mkstemp makes the file private; the result gets the usual permissions.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  ::close(fd);
  temporaryPath_ = buf.data();
  RememberPending(temporaryPath_);
}

PendingOutput::~PendingOutput() {
  if (!committed_) ::unlink(temporaryPath_.c_str());
  ForgetPending(temporaryPath_);
}

void PendingOutput::write(const std::string& bytes) const {
  FILE* f = std::fopen(temporaryPath_.c_str(), "wb");
  if (!f) throw RecordingError(finalPath_ + ": cannot be written: " + std::strerror(errno));
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  const int err = errno;
  if (std::fclose(f) != 0 || !written)
    throw RecordingError(finalPath_ + ": could not be written whole: " + std::strerror(written ? errno : err));
}

void PendingOutput::commit() {
  if (::rename(temporaryPath_.c_str(), finalPath_.c_str()) != 0)
    throw RecordingError(finalPath_ + ": cannot put the finished file in place: " + std::strerror(errno));
  committed_ = true;
  ForgetPending(temporaryPath_);
}

FILE* OpenScratchFile(const std::string& besidePath) {
  std::string tmpl = FolderOf(besidePath) + "/." + NameOf(besidePath) + ".scratch-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  int fd = ::mkstemp(buf.data());
  if (fd < 0) throw RecordingError(besidePath + ": cannot create a scratch file in its folder: " + std::strerror(errno));
  ::unlink(buf.data());
  FILE* f = ::fdopen(fd, "w+b");
  if (!f) {
    ::close(fd);
    throw RecordingError(besidePath + ": cannot open a scratch file: " + std::strerror(errno));
  }
  return f;
}

}  // namespace vxhost
