#pragma once
// The small files the game keeps between runs (the hi score, the settings):
// where they live, reading one with every way it can be wrong told apart,
// and writing one whole or not at all. No SDL here: the game and gulpo-sim
// share it.

#include <cstddef>
#include <string>
#include <string_view>

namespace gulpo {

// $XDG_DATA_HOME/gulpo and $XDG_CONFIG_HOME/gulpo, each falling back to its
// usual place under the home folder (~/.local/share, ~/.config) when the
// variable is unset, empty or not an absolute path. Empty when there is no
// home folder to be found.
std::string DataFolder();
std::string ConfigFolder();

struct FileText {
  enum class Status {
    kRead,        // `text` holds the whole file
    kMissing,     // no such file (a normal case: nothing saved yet)
    kFolder,      // a folder stands where the file should be
    kNotAFile,    // a device, a pipe, a socket
    kTooLarge,    // larger than the caller allows
    kUnreadable,  // the system refused or failed; `why` says how
  };
  Status status = Status::kMissing;
  std::string text;
  std::string why;  // for every status but kRead and kMissing
};

// Reads the file at `path` (through a symbolic link) if it holds at most
// `maxBytes`. Never blocks on a pipe, never reads more than maxBytes + 1.
FileText ReadSmallFile(const std::string& path, std::size_t maxBytes);

// A replacement written beside the file it will replace, flushed to the
// disk, not yet in the file's place.
struct Replacement {
  std::string tempPath;  // <path>.tmp-XXXXXX
  std::string path;
};

// Writes `text` into a new temporary file in the folder of `path` and syncs
// it. On failure nothing is left behind and `why` tells what went wrong.
bool PrepareReplacement(const std::string& path, std::string_view text, Replacement& out, std::string& why);
// Renames the replacement over the file (a symbolic link there is replaced,
// not followed) and syncs the folder. On failure the temporary file is
// removed and the old file stays as it was.
bool CommitReplacement(const Replacement& r, std::string& why);
// Both: a crash or a power cut at any moment leaves the old file or the new
// one, never a part of either.
bool WriteFileAtomically(const std::string& path, std::string_view text, std::string& why);

// Makes the folder and any missing parents (new ones private to the user).
bool MakeFolders(const std::string& path, std::string& why);

// Renames a bad file to `<path>.bad` (replacing an older one) so that it is
// kept rather than overwritten. Returns the new name, or empty with `why`.
std::string MoveAside(const std::string& path, std::string& why);

// An exclusive lock held while it lives, on a lock file that stays behind
// (flock: released by the system when the holder dies).
class FileLock {
 public:
  FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();
  // Waits up to `timeoutMs` for the lock.
  bool Acquire(const std::string& lockPath, int timeoutMs, std::string& why);

 private:
  int fd_ = -1;
};

}  // namespace gulpo
