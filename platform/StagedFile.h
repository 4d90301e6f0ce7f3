#pragma once
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

#include "platform/FileLock.h"

namespace qb {

// One output file that is written under a temporary name in its folder and
// put in place of the destination only when it is complete, so that a run
// that fails or is stopped never leaves part of a file under the final name.
//
// Begin locks the destination (TDestinationLock), looks at what is there, and
// sets the previous file aside: a hard link (or, where none can be made, a
// copy) under a temporary name that becomes name + ".bak" at Commit. Only then
// is the temporary file made, readable by its owner alone while it is
// written. Commit gives it its mode, renames the new file over the
// destination (a symbolic link there is replaced, never written through) and
// only then moves the kept previous file to ".bak", replacing an older one:
// a final rename that fails leaves the destination and its ".bak" as they
// were. Abandon (or the
// destructor) removes both temporary files: the destination and its ".bak"
// stay exactly as they were. Temporary files that an export killed before
// it could remove them left beside the destination are removed by the next
// export of it, once it holds the lock.
//
// A destination that is no regular file (a pipe, a terminal, a device, or a
// link to one, such as /dev/stdout) is written in place, unlocked and
// without backup; so is the name "-", the program's standard output
// (OpenStandardOutput).
class TStagedFile {
public:
  TStagedFile() = default;
  ~TStagedFile() { Abandon(); }
  TStagedFile(const TStagedFile&) = delete;
  TStagedFile& operator=(const TStagedFile&) = delete;

  // Raises with a message when the destination is a folder, when the previous
  // file cannot be kept as ".bak", or when the temporary file (or, in place,
  // the destination) cannot be opened. Nothing was written then.
  void Begin(const std::string& path, const TDestinationLock::TNotice& notice);
  // Set before Begin: the file is readable and writable by its owner alone
  // (0600) whatever the umask or the mode of the file it replaces.
  void SetOwnerOnly(bool ownerOnly) { ownerOnly_ = ownerOnly; }
  // Open for writing between Begin and Commit/Abandon.
  bool IsOpen() const { return fd_ >= 0; }
  // The descriptor the bytes go to.
  int Fd() const { return fd_; }
  // The file the bytes go to: the temporary file, or the destination itself
  // when it is written in place.
  const std::string& WritePath() const { return inPlace_ ? path_ : tempPath_; }
  const std::string& Path() const { return path_; }
  bool InPlace() const { return inPlace_; }
  // A regular file was at the destination when Begin looked (not a link).
  bool HadRegularFile() const { return hadRegularFile_; }

  // Flushes the file to disk, closes it and puts it in place. Raises with the
  // system's message; the temporary files are then removed and the
  // destination and its ".bak" stay as they were (when the previous file
  // cannot become ".bak", it is put back at the destination).
  void Commit();
  // Ends without putting anything in place (nothing happens after Commit).
  // True when the destination is as it was before Begin; false when it was
  // written in place (what was written stays).
  bool Abandon();

private:
  void KeepPrevious(const struct stat& previous, bool isLink);
  void Reset();

  std::string path_;
  std::string tempPath_;
  std::string pendingBackup_;
  int fd_ = -1;
  bool inPlace_ = false;
  bool hadRegularFile_ = false;
  bool ownerOnly_ = false;
  mode_t finalMode_ = 0;
  TDestinationLock lock_;
};

}  // namespace qb
