#pragma once
// The one rule for every file the programs write (shots, traces,
// recordings, the hi score, the settings), decided by what stands at the
// path when the writing starts:
//
//   - nothing, or a regular file: written whole or not at all, through a
//     new file beside it (a temporary or PATH.part), synced, then renamed
//     over it;
//   - a symbolic link: the file it names is written by the rule above, in
//     that file's folder; the link itself stays a link;
//   - a pipe or a character device (/dev/stdout, /dev/null, a FIFO someone
//     reads): written straight through, never replaced or renamed over; a
//     pipe nobody opens for reading within kPipeWaitMs is refused;
//   - anything else (a folder, a socket, a block device): refused.
//
// The new files beside a target are always created new and never through a
// link (O_EXCL | O_NOFOLLOW): whatever is planted at PATH.part is left
// alone, and a PATH.part a crash left behind is never written over.
// Outputs of one run that are the same file as each other or as an input
// (after resolving links; a path and its PATH.part count as the same) are
// refused before anything is written.
//
// The kept files (the hi score, the settings) also read what they write:
// a device in their place is read as nothing saved and written through,
// but a pipe there is neither read nor waited on: it is left alone, with
// one warning, and nothing is saved.

#include <string>
#include <string_view>
#include <vector>

namespace gulpo {

inline constexpr int kPipeWaitMs = 1000;

struct WriteTarget {
  enum class Kind {
    kFile,     // nothing or a regular file at `path`: written whole
    kStream,   // a pipe or a character device at `path`: written through
    kRefused,  // `why` names what stands there
  };
  Kind kind = Kind::kRefused;
  std::string path;  // where the bytes go: the end of any chain of links
  std::string why;
};

// What writing `path` means by the rule above. Never opens anything.
WriteTarget ResolveWriteTarget(const std::string& path);

// Opens a kStream target for writing without blocking: a pipe is waited
// for at most kPipeWaitMs. Returns the descriptor, or -1 with `why`.
int OpenStreamTarget(const WriteTarget& target, std::string& why);

// Creates `path` new for writing (O_EXCL | O_NOFOLLOW), with the
// permissions any new file gets. Returns the descriptor, or -1 with errno.
int CreateNewFile(const std::string& path);

// Whether a character device (/dev/null) stands at `path`, through any
// links. A kept file there is written straight through, and read as no
// saved state: a player who wants none kept points it at /dev/null.
bool IsCharacterDevice(const std::string& path);

// Writes all of `bytes` to `fd`; false with errno on failure.
bool WriteAllTo(int fd, std::string_view bytes);

// The file a path names, spelled one way: links resolved, the folder
// absolute and free of links. Two spellings of one file give one name.
std::string CanonicalName(const std::string& path);

// One file of a run, for the check that no two of them are the same.
struct RunFile {
  std::string what;  // "the trace", "the recording", "the script"
  std::string path;
  bool output = true;  // an output also owns PATH.part
};
// A line naming the two that are the same file, or empty when all differ.
std::string SameFileClash(const std::vector<RunFile>& files);

// Removes NAME.tmp-PID-* files beside `path` whose writer (PID) is gone:
// what a crash between writing and renaming left behind.
void RemoveStaleTemporaries(const std::string& path);

}  // namespace gulpo
