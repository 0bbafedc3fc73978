#pragma once
// The game's files on a desktop: where they live (its pictures and sounds,
// the player's data and config folders), reading one whole with every way it
// can be wrong told apart, writing one whole or not at all, and the pictures
// among them. Shared by every host that has a file system; no SDL here.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace gulpo {

// ---- Where the files are ---------------------------------------------------

// The folder the game reads its files from: where the build installs them
// (PREFIX/share/gulpo unless it was told otherwise, found from the
// executable's folder), else the executable's own folder (a build).
std::string ProgramFolder();
// The same for an executable in `exeFolder` whose installed files lie at
// `dataFromBin` from it.
std::string DataFolderFor(const std::string& exeFolder, const std::string& dataFromBin);

// $XDG_DATA_HOME/gulpo and $XDG_CONFIG_HOME/gulpo, each falling back to its
// usual place under the home folder (~/.local/share, ~/.config) when the
// variable is unset, empty or not an absolute path. Empty when there is no
// home folder to be found.
std::string DataFolder();
std::string ConfigFolder();

// Finds the entry of `folder` whose name matches `name` without regard to
// the case of its ASCII letters, a regular file before anything else of that
// name. Returns the full path, or an empty string when there is none (reading
// what it returns says what is wrong with a name that is not a file).
std::string FindFileNoCase(const std::string& folder, const std::string& name);

// Makes the folder and any missing parents (new ones private to the user).
bool MakeFolders(const std::string& path, std::string& why);

// ---- Reading ---------------------------------------------------------------

struct FileContents {
  enum class Status {
    kRead,        // `bytes` holds the whole file
    kMissing,     // no such file (for a kept file, nothing saved yet)
    kFolder,      // a folder stands where the file should be
    kNotAFile,    // a device, a pipe, a socket
    kTooLarge,    // larger than the caller allows
    kUnreadable,  // the system refused or failed; `why` says how
  };
  Status status = Status::kMissing;
  std::string bytes;
  std::string why;  // for every status but kRead
};

// Reads the file at `path` (through a symbolic link) if it holds at most
// `maxBytes`. Never blocks on a pipe, never reads more than maxBytes + 1.
FileContents ReadFileUpTo(const std::string& path, std::size_t maxBytes);

// Reads what a command line names as its input ("-": standard input),
// whatever it is, a pipe or a device too, blocking as a command-line tool's
// input does, up to `maxBytes`: one byte past that it stops (a device may
// never end) with kTooLarge. `opened` says whether the failure, if any,
// came after the open; `why` is then the system's own words.
FileContents ReadInputUpTo(const std::string& path, std::size_t maxBytes, bool& opened);

// The same for the program's own pictures and sounds, of at most
// kMaxFileBytes. On failure, `why` says what is wrong in words (missing, a
// folder, a named pipe, a device, a loop of symbolic links, too large, a
// read error).
inline constexpr std::size_t kMaxFileBytes = 64u * 1024 * 1024;
bool ReadWholeFile(const std::string& path, std::vector<char>& bytes, std::string& why);

// ---- Writing ---------------------------------------------------------------

// A replacement written beside the file it will replace, flushed to the
// disk, not yet in the file's place.
struct Replacement {
  std::string tempPath;  // <path>.tmp-PID-XXXXXX
  std::string path;
};

// Writes `bytes` into a new temporary file in the folder of `path`, with the
// permissions a new file gets, and syncs it. On failure nothing is left
// behind and `why` tells what went wrong. Refuses when something other than
// a file or a symbolic link (a folder, a device) stands at `path`.
bool PrepareReplacement(const std::string& path, std::string_view bytes, Replacement& out, std::string& why);

// The bytes of a file handed over piece by piece, so that a large one need
// not be held whole: each call returns the next piece (valid until the
// next call), an empty one after the last.
using FilePieces = std::function<std::string_view()>;
bool PrepareReplacement(const std::string& path, const FilePieces& pieces, Replacement& out, std::string& why);
// Renames the replacement over the file (a symbolic link there is replaced,
// not followed) and syncs the folder. On failure the temporary file is
// removed and the old file stays as it was.
bool CommitReplacement(const Replacement& r, std::string& why);

// Writes `bytes` by the one rule of files/writer.h: the whole of a file (or
// of the file a link names) or nothing, a crash or a power cut at any moment
// leaving the old file or the new one; straight through to a pipe or a
// device; refused for anything else.
bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& why);
inline bool WriteWholeFile(const std::string& path, const void* bytes, std::size_t size, std::string& why) {
  return WriteWholeFile(path, std::string_view(static_cast<const char*>(bytes), size), why);
}
// The same for a file made piece by piece.
bool WriteWholeFileInPieces(const std::string& path, const FilePieces& pieces, std::string& why);

// Renames a bad file to `<path>.bad` (or `.bad.1`, `.bad.2`, ... when an
// older one is kept there) so that it is kept rather than overwritten. Returns the new name, or empty with `why`.
std::string MoveAside(const std::string& path, std::string& why);

// An exclusive lock held while it lives, on a lock file that stays behind
// (flock: released by the system when the holder dies).
class FileLock {
 public:
  FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();
  // Waits up to `timeoutMs` for the lock (0: tries once).
  bool Acquire(const std::string& lockPath, int timeoutMs, std::string& why);
  // The last Acquire failed because another holds the lock (not an error).
  bool HeldByAnother() const { return heldByAnother_; }

 private:
  int fd_ = -1;
  bool heldByAnother_ = false;
};

// ---- Pictures --------------------------------------------------------------

// The pictures of one folder, read as BMP files. Errors start with the
// file's path. With `pixels` NotKept each picture is checked as thoroughly
// but keeps only its size: for a program whose window draws nothing.
class FolderPictures final : public PictureLoader {
 public:
  explicit FolderPictures(std::string folder, Pixels pixels = Pixels::Kept)
      : folder_(std::move(folder)), pixels_(pixels) {}
  bool LoadPicture(std::string_view file, const PictureSize& size, Picture& out,
                   std::string& error) override;

 private:
  std::string folder_;
  Pixels pixels_;
  std::vector<char> bytes_;  // one block for every file read
};

// A picture the program can do without (the window's icon), named without
// regard to case: false with `warning` empty when there is none, with the
// path and the reason when it cannot be used.
bool LoadOptionalPicture(const std::string& folder, const std::string& name, const PictureSize& size,
                         Picture& out, std::string& warning);

}  // namespace gulpo
