// Output files appear under their final name only when complete, and never
// replace a file unasked.
//
// The file is written unnamed (O_TMPFILE) in its own folder and linked in at
// the end, so a job that fails, is interrupted or is killed (SIGKILL too)
// leaves nothing behind. Where the file system has no unnamed files (NFS,
// older overlayfs), it is written under a hidden partial name that carries
// the process id and is held with an flock; a later job writing the same
// output removes such partial files once their writer is gone.
#pragma once

#include <cstdio>
#include <string>

namespace vxhost {

class PendingOutput {
 public:
  enum class Naming { kUnnamedWherePossible, kPartialFile };
  // Checks the folder and the name (CheckOutputPath) and creates the file.
  // Throws RecordingError naming finalPath.
  PendingOutput(const std::string& finalPath, bool overwrite, Naming naming = Naming::kUnnamedWherePossible);
  // Discards the file unless commit() has put it in place.
  ~PendingOutput();
  PendingOutput(const PendingOutput&) = delete;
  PendingOutput& operator=(const PendingOutput&) = delete;

  const std::string& finalPath() const { return finalPath_; }
  // A name that opens the file being written, for code that opens files by
  // name (EDFlib, stdio): /proc/self/fd/N, or the partial file's name. It is
  // not a name to show anyone; messages name finalPath().
  const std::string& writePath() const { return writePath_; }
  // Whether the file is unnamed until commit() (false: the partial name).
  bool unnamed() const { return unnamed_; }
  // Writes `bytes` as the whole file; throws RecordingError naming the
  // final path when they cannot all be written.
  void write(const std::string& bytes) const;
  // Puts the file in place under its final name. Without overwrite, a file
  // that appeared there meanwhile is not replaced (RecordingError).
  void commit();

 private:
  std::string finalPath_;
  std::string target_;  // where the file goes: finalPath_, or what its symbolic link points to
  std::string writePath_;
  bool overwrite_;
  bool unnamed_ = false;
  int fd_ = -1;  // the unnamed file, or the partial file's lock
  bool committed_ = false;
};

// Refuses, with RecordingError naming the path, an output that cannot or
// must not be written: a missing or read-only folder, a folder's name, an
// existing file without `overwrite`, or a read-only one with it.
void CheckOutputPath(const std::string& path, bool overwrite);

// For a file just opened with O_TRUNC (fopen's "wb", EDFlib) while it was
// empty. On ext4 a truncation to zero marks the file to have all of its
// data written out when it is next closed (auto_da_alloc, meant for
// programs that rewrite a file in place), so the close at the end of a
// long job would wait seconds for the disk. Opening and closing the empty
// file once more spends that mark on nothing; its data then goes to disk in
// the background as any other file's does. Elsewhere this costs one open.
void ForgetTruncation(const std::string& path);

// Whether two paths name one file: the same device and inode where both
// exist, else the same folder (by device and inode) and the same name.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace vxhost
