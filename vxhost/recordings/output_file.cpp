// Outputs may pass 2 GiB on this 32-bit target.
#define _FILE_OFFSET_BITS 64
#ifndef _GNU_SOURCE
#define _GNU_SOURCE  // O_TMPFILE
#endif

#include "recordings/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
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

// Partial files of the fallback: ".NAME.partial-PID-XXXXXX".
std::string PartialPrefix(const std::string& name) { return "." + name + ".partial-"; }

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

void RememberPending(const std::string& path) {
  static bool handlersInstalled = false;
  if (!handlersInstalled) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
      if (::signal(sig, RemovePendingAndDie) == SIG_IGN) ::signal(sig, SIG_IGN);
    handlersInstalled = true;
  }
  if (path.size() >= sizeof gPending[0]) return;
  for (int i = 0; i < kMaxPending; ++i) {
    if (!gPendingUsed[i]) {
      std::memcpy(gPending[i], path.c_str(), path.size() + 1);
      gPendingUsed[i] = 1;
      return;
    }
  }
}

void ForgetPending(const std::string& path) {
  for (int i = 0; i < kMaxPending; ++i)
    if (gPendingUsed[i] && path == gPending[i]) gPendingUsed[i] = 0;
}

// Removes partial files of `name` in `folder` left by jobs that died: their
// process is gone and nobody holds their lock. A job still running in the
// same folder keeps its own.
void RemoveAbandonedPartials(const std::string& folder, const std::string& name) {
  DIR* d = ::opendir(folder.c_str());
  if (!d) return;
  const std::string prefix = PartialPrefix(name);
  while (const dirent* e = ::readdir(d)) {
    const std::string entry = e->d_name;
    if (entry.compare(0, prefix.size(), prefix) != 0) continue;
    const long pid = std::strtol(entry.c_str() + prefix.size(), nullptr, 10);
    if (pid > 0 && pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) == 0) continue;
    const std::string path = folder + "/" + entry;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(path.c_str());
    ::close(fd);
  }
  ::closedir(d);
}

mode_t FileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Where a write to `path` lands: a symbolic link's target, so that the
// result replaces the file the link names rather than the link.
std::string WriteTarget(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

}  // namespace

void CheckOutputPath(const std::string& path, bool overwrite) {
  if (NameOf(path).empty()) throw RecordingError(path + ": names a folder, not a file");
  const std::string folder = FolderOf(path);
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    throw RecordingError(path + ": the folder '" + folder + "' does not exist; create it or write elsewhere");
  if (::access(folder.c_str(), W_OK) != 0) throw RecordingError(path + ": the folder '" + folder + "' is not writable");
  if (::stat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) throw RecordingError(path + ": names a folder, not a file");
  if (!overwrite) throw RecordingError(path + ": exists; give --overwrite to replace it");
  if (!S_ISREG(st.st_mode)) throw RecordingError(path + ": exists and is not a regular file; it is not replaced");
  // By its mode too: an administrator may write to any file, but a file
  // nobody may write to was made read-only on purpose.
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0)
    throw RecordingError(path + ": exists and is read-only; it is not replaced, even with --overwrite");
}

void ForgetTruncation(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) ::close(fd);
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  const bool haveA = ::stat(a.c_str(), &sa) == 0, haveB = ::stat(b.c_str(), &sb) == 0;
  if (haveA && haveB) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  if (haveA != haveB) return false;
  if (NameOf(a) != NameOf(b)) return false;
  return ::stat(FolderOf(a).c_str(), &sa) == 0 && ::stat(FolderOf(b).c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

PendingOutput::PendingOutput(const std::string& finalPath, bool overwrite, Naming naming)
    : finalPath_(finalPath), target_(WriteTarget(finalPath)), overwrite_(overwrite) {
  CheckOutputPath(finalPath, overwrite);
  const std::string folder = FolderOf(target_);
  RemoveAbandonedPartials(folder, NameOf(target_));
  if (naming == Naming::kUnnamedWherePossible)
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, FileMode());
  if (fd_ >= 0) {
    unnamed_ = true;
    writePath_ = "/proc/self/fd/" + std::to_string(fd_);
    return;
  }
  // No unnamed files here: a partial file that a later job can tell from
  // one still being written.
  std::string tmpl = folder + "/" + PartialPrefix(NameOf(target_)) + std::to_string(::getpid()) + "-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  fd_ = ::mkostemp(buf.data(), O_CLOEXEC);
  if (fd_ < 0) throw RecordingError(finalPath + ": cannot create a file in its folder: " + std::strerror(errno));
  ::flock(fd_, LOCK_EX);
  // mkstemp makes the file private; the result gets the usual permissions.
  ::fchmod(fd_, FileMode());
  writePath_ = buf.data();
  RememberPending(writePath_);
}

PendingOutput::~PendingOutput() {
  if (!unnamed_ && !committed_) ::unlink(writePath_.c_str());
  if (!unnamed_) ForgetPending(writePath_);
  if (fd_ >= 0) ::close(fd_);
}

void PendingOutput::write(const std::string& bytes) const {
  FILE* f = std::fopen(writePath_.c_str(), "wb");
  if (!f) throw RecordingError(finalPath_ + ": cannot be written: " + std::strerror(errno));
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  const int error = errno;
  if (std::fclose(f) != 0 || !written)
    throw RecordingError(finalPath_ + ": could not be written whole: " + std::strerror(written ? errno : error));
}

void PendingOutput::commit() {
  const auto fail = [&](int error) {
    throw RecordingError(finalPath_ + ": cannot put the finished file in place: " + std::strerror(error));
  };
  if (unnamed_) {
    // linkat refuses an existing name: a new file goes straight to its
    // name, a replacement to a hidden one first and is renamed over it.
    const std::string hidden =
        FolderOf(target_) + "/" + PartialPrefix(NameOf(target_)) + std::to_string(::getpid()) + "-linked";
    const std::string& name = overwrite_ ? hidden : target_;
    if (overwrite_) ::unlink(hidden.c_str());
    if (::linkat(AT_FDCWD, writePath_.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      const int error = errno;
      if (error == EEXIST)
        throw RecordingError(finalPath_ + ": appeared while the job ran; give --overwrite to replace it");
      fail(error);
    }
    if (overwrite_ && ::rename(hidden.c_str(), target_.c_str()) != 0) {
      const int error = errno;
      ::unlink(hidden.c_str());
      fail(error);
    }
  } else if (overwrite_) {
    if (::rename(writePath_.c_str(), target_.c_str()) != 0) fail(errno);
  } else {
    if (::link(writePath_.c_str(), target_.c_str()) != 0) {
      const int error = errno;
      if (error == EEXIST)
        throw RecordingError(finalPath_ + ": appeared while the job ran; give --overwrite to replace it");
      fail(error);
    }
    ::unlink(writePath_.c_str());
  }
  committed_ = true;
  if (!unnamed_) ForgetPending(writePath_);
}

}  // namespace vxhost
