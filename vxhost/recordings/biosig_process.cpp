/*
 * Runs BioSig's reader as a child process, so that a crash, a hang or runaway memory there becomes
 * a RecordingError instead of ending the host. The constructor starts the reader with its
 * descriptors in fixed places, ask writes a request to the socket, and answer reads one reply from
 * the pipe, a head of kind and length followed by the payload. While it waits, readFully watches
 * the time and the reader's memory. Breakdowns go through failed, which reaps the child, prints
 * what it had to say and throws.
 */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE  // memfd_create, pipe2
#endif

#include "recordings/biosig_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "recordings/file_recording.h"
#include "recordings/library_output.h"

extern char** environ;

namespace vxhost {

namespace {

// How often the reader's memory is looked at while the host waits.
constexpr int kWatchMilliseconds = 20;
// What the host keeps of what the reader prints.
constexpr off_t kMostOutput = 65536;

// The steady clock keeps a change of the system's time from stretching or cutting short a
// deadline.
double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// A descriptor above the standard three and 3, where the reader's own go.
int Above3(int fd) {
  // A descriptor left at 0 to 3 could be overwritten by one of the spawn's dup2 steps before it
  // had been copied itself. A failed open's -1 passes through for the caller to see.
  if (fd < 0 || fd > 3) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
  ::close(fd);
  return moved;
}

uint64_t ResidentBytes(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/statm", static_cast<int>(pid));
  FILE* f = std::fopen(path, "r");
  if (!f) return 0;
  unsigned long size = 0, resident = 0;
  const int got = std::fscanf(f, "%lu %lu", &size, &resident);
  std::fclose(f);
  // The second field of statm counts resident pages: 2560 pages of 4096 bytes are 10 MiB. When it
  // can't be read the answer is 0, which stays under the limit and leaves it to the pipe to show
  // that the reader has gone.
  return got == 2 ? uint64_t{resident} * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

}  // namespace

BiosigProcess::BiosigProcess(const std::string& path, const BiosigLimits& limits) : path_(path), limits_(limits) {
  int requests[2] = {-1, -1}, answers[2] = {-1, -1};
  // Requests go over a socket, which a write to a reader that is gone fails
  // (MSG_NOSIGNAL) instead of ending the host with SIGPIPE.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, requests) != 0 || ::pipe2(answers, O_CLOEXEC) != 0)
    throw RecordingError(path + ": cannot start BioSig's reader: " + std::strerror(errno));
  for (int* fd : {&requests[0], &requests[1], &answers[0], &answers[1]}) *fd = Above3(*fd);
  output_ = Above3(::memfd_create("biosig-output", MFD_CLOEXEC));
  // The reader reads the very file the host checked, as its descriptor 4,
  // whatever the name (a /proc/self/fd/N name would be another file there).
  const int file = Above3(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file < 0) {
    for (int fd : {requests[0], requests[1], answers[0], answers[1], output_})
      if (fd >= 0) ::close(fd);
    throw RecordingError(path + ": cannot open the recording: " + std::strerror(errno));
  }
  // The host keeps these two ends and closes the others after the spawn. If it held on to the
  // pipe's write end, a read would go on waiting after the reader's death instead of reporting the
  // end.
  requests_ = requests[1];
  answers_ = answers[0];
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copies made by dup2 stay open across the exec, while the originals close there because
  // they were opened close-on-exec.
  posix_spawn_file_actions_adddup2(&actions, requests[0], 0);
  posix_spawn_file_actions_adddup2(&actions, answers[1], 3);
  posix_spawn_file_actions_adddup2(&actions, file, 4);
  // Without the memory file the reader simply keeps the host's own standard output and error.
  if (output_ >= 0) {
    posix_spawn_file_actions_adddup2(&actions, output_, 1);
    posix_spawn_file_actions_adddup2(&actions, output_, 2);
  }
  const std::string program = BiosigReaderProgram();
  const std::string memory = std::to_string(limits.memoryBytes);
  std::vector<std::string> argv = {program, "/proc/self/fd/4", memory};
  // These pointers lead into the strings of `argv`, which must stay unchanged until the spawn has
  // returned.
  std::vector<char*> raw;
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  // posix_spawn returns its error number and does not report it through errno.
  const int error = posix_spawn(&pid_, program.c_str(), &actions, nullptr, raw.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(requests[0]);
  ::close(answers[1]);
  ::close(file);
  if (error != 0) {
    pid_ = -1;
    throw RecordingError(path + ": cannot start BioSig's reader " + program + " (" + std::strerror(error) +
                         "); is vxhost installed whole?");
  }
}

BiosigProcess::~BiosigProcess() {
  for (int fd : {requests_, answers_, output_})
    if (fd >= 0) ::close(fd);
  // The test matters because kill with -1 would signal every process the user may signal. The wait
  // after the kill keeps a zombie from being left behind.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

std::string BiosigProcess::output() const {
  std::string text;
  if (output_ < 0) return text;
  char buf[4096];
  ssize_t n;
  off_t at = 0;
  // pread leaves the file offset alone. The reader's descriptors share that offset, so a plain
  // read here would move the place where its next output lands.
  while (at < kMostOutput && (n = ::pread(output_, buf, sizeof buf, at)) > 0) {
    text.append(buf, static_cast<size_t>(n));
    at += n;
  }
  return text;
}

std::vector<std::string> BiosigProcess::printed() const { return DistinctLines(output()); }

// Does not return: it ends in a throw, and callers rely on that. A reason given in `why` is kept;
// an empty one is filled in from how the process ended.
void BiosigProcess::failed(const std::string& why) {
  std::string reason = why;
  if (pid_ > 0) {
    int status = 0;
    // An answer cut short: the reader is ending, or stuck; it gets a moment.
    pid_t done = 0;
    // Up to 50 tries 2 ms apart, about 100 ms in all, before a reader that is still running is
    // killed.
    for (int i = 0; i < 50 && (done = ::waitpid(pid_, &status, WNOHANG)) == 0; ++i) ::usleep(2000);
    if (done == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
    // The process has been reaped and its number may be given to another, so the destructor must
    // not signal it.
    pid_ = -1;
    if (reason.empty() && WIFSIGNALED(status))
      reason = "signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
    if (reason.empty())
      reason = "its reader ended without an answer (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
  }
  // Fetched after the reader has ended, so that its last words are included.
  const std::string said = output();
  if (!said.empty()) {
    std::fprintf(stderr, "vxhost: what BioSig's reader printed for %s before it failed:\n%s%s", path_.c_str(),
                 said.c_str(), said.back() == '\n' ? "" : "\n");
    std::fflush(stderr);
  }
  throw RecordingError("BioSig failed on " + path_ + ": " + reason);
}

std::string BiosigProcess::memoryLimitReached() const {
  return "it reached its memory limit of " + std::to_string(limits_.memoryBytes >> 20) +
         " MiB; give --biosig-memory-limit MIB to allow more";
}

// Returns false only when the pipe ends or fails; running out of time or memory throws through
// failed. `deadline` is a moment on the clock of Now, not a length of time.
bool BiosigProcess::readFully(void* data, size_t size, double deadline) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    const double left = deadline - Now();
    if (left <= 0) {
      ::kill(pid_, SIGKILL);
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%g", limits_.seconds);
      failed(std::string("no answer within ") + seconds + " s; give --biosig-time-limit SECONDS to wait longer");
    }
    if (ResidentBytes(pid_) > limits_.memoryBytes) {
      ::kill(pid_, SIGKILL);
      failed(memoryLimitReached());
    }
    struct pollfd wait = {answers_, POLLIN, 0};
    // Waits in slices of 20 ms, so that both limits are looked at again even when the reader sends
    // nothing.
    const int ready = ::poll(&wait, 1, kWatchMilliseconds);
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) continue;
    // A pipe may hand over only part of what was asked for, so the loop goes on until `size` bytes
    // are in.
    const ssize_t n = ::read(answers_, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

std::string BiosigProcess::answer(WireKind kind, uint32_t mostBytes) {
  // One deadline covers head and payload together, so a reader that trickles its answer gets no
  // extra time.
  const double deadline = Now() + limits_.seconds;
  uint32_t head[2];
  if (!readFully(head, sizeof head, deadline)) failed("");
  const bool error = head[0] == static_cast<uint32_t>(WireKind::kError);
  // The length is checked before the payload is allocated, as a garbled head could ask for up to 4
  // GiB. Error texts have their own bound of 65536 bytes, whatever the caller allows for data.
  if ((head[0] != static_cast<uint32_t>(kind) && !error) || head[1] > (error ? 65536u : mostBytes))
    failed("its answer is not one the host asked for");
  std::string payload(head[1], '\0');
  if (head[1] > 0 && !readFully(&payload[0], head[1], deadline)) failed("");
  if (!error) return payload;
  // Running out of memory is treated as the end of the reader, with the same message as the host's
  // own check. Other errors are about the recording, so the reader is left running and only the
  // exception goes out.
  if (payload == kWireOutOfMemory) failed(memoryLimitReached());
  throw RecordingError(path_ + ": cannot be read as GDF: " + payload);
}

// Sends the struct's bytes as they lie in memory, so the reader must be built with the same
// layout. send may take only some of them, and the rest follow on the next turn.
void BiosigProcess::ask(const SampleRequest& request) {
  const char* p = reinterpret_cast<const char*>(&request);
  size_t left = sizeof request;
  while (left > 0) {
    const ssize_t n = ::send(requests_, p, left, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) failed("");
    p += n;
    left -= static_cast<size_t>(n);
  }
}

}  // namespace vxhost
