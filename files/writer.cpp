#include "files/writer.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace gulpo {
namespace {

// As the kernel: a longer chain of links is taken for a loop.
constexpr int kMaxLinks = 40;

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows a chain of symbolic links to what its last one names (which may
// not exist yet). False with `why` for a loop or an unreadable link.
bool FollowLinks(std::string& path, std::string& why) {
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    char target[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    if (n < 0) {
      why = path + ": cannot read the link: " + std::strerror(errno);
      return false;
    }
    target[n] = '\0';
    // A relative link is relative to the folder the link is in.
    path = target[0] == '/' ? std::string(target) : FolderOf(path) + "/" + target;
  }
  why = path + ": a loop of symbolic links";
  return false;
}

std::string WhatStandsThere(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISBLK(mode)) return "a block device";
  return "something other than a file";
}

}  // namespace

WriteTarget ResolveWriteTarget(const std::string& path) {
  WriteTarget t;
  if (path.empty()) {
    t.why = "an empty file name";
    return t;
  }
  t.path = path;
  // What the path leads to, through any links. The links of /proc (as
  // /dev/stdout is) name no path to follow by hand, but open() knows them,
  // so a pipe or a device is written through the path as given.
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
      t.kind = WriteTarget::Kind::kStream;
      return t;
    }
    if (!S_ISREG(st.st_mode)) {
      t.why = path + " is " + WhatStandsThere(st.st_mode) + ", not a file; nothing is written to it";
      return t;
    }
  } else if (errno == ELOOP) {
    t.why = path + ": a loop of symbolic links; nothing is written to it";
    return t;
  }
  // A file, or nothing yet: the new one goes where the last link points,
  // and the links stay as they are.
  if (!FollowLinks(t.path, t.why)) return t;
  t.kind = WriteTarget::Kind::kFile;
  return t;
}

bool IsCharacterDevice(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

int OpenStreamTarget(const WriteTarget& target, std::string& why) {
  // O_NONBLOCK: opening a pipe nobody reads fails (ENXIO) instead of
  // waiting for a reader forever; it is tried again for a short while.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPipeWaitMs);
  for (;;) {
    const int fd = open(target.path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
      // Once open, writes wait for the reader as any program's would.
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      return fd;
    }
    if (errno != ENXIO && errno != EINTR) {
      why = "cannot write " + target.path + ": " + std::strerror(errno);
      return -1;
    }
    if (std::chrono::steady_clock::now() >= until) {
      why = target.path + " is a pipe nobody reads; nothing is written to it";
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

int CreateNewFile(const std::string& path) {
  return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
}

bool WriteAllTo(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string CanonicalName(const std::string& path) {
  std::string p = path;
  std::string why;
  FollowLinks(p, why);  // a loop is named as it stands
  const std::string folder = FolderOf(p);
  char resolved[PATH_MAX];
  if (realpath(folder.c_str(), resolved) == nullptr) return p;
  const std::string base(resolved);
  return (base == "/" ? "" : base) + "/" + NameOf(p);
}

std::string SameFileClash(const std::vector<RunFile>& files) {
  struct Known {
    const RunFile* file;
    std::string name;
    dev_t dev = 0;
    ino_t ino = 0;
    bool exists = false;
  };
  std::vector<Known> known;
  for (const RunFile& f : files) {
    if (f.path.empty()) continue;
    Known k{&f, CanonicalName(f.path)};
    struct stat st {};
    if (stat(k.name.c_str(), &st) == 0) {
      k.exists = true;
      k.dev = st.st_dev;
      k.ino = st.st_ino;
    }
    known.push_back(std::move(k));
  }
  const auto names = [](const Known& k) {
    std::vector<std::string> n{k.name};
    if (k.file->output) n.push_back(k.name + ".part");
    return n;
  };
  for (std::size_t i = 0; i < known.size(); ++i) {
    for (std::size_t j = i + 1; j < known.size(); ++j) {
      const Known& a = known[i];
      const Known& b = known[j];
      if (!a.file->output && !b.file->output) continue;  // reading one file twice is fine
      bool same = a.exists && b.exists && a.dev == b.dev && a.ino == b.ino;
      for (const std::string& x : names(a)) {
        for (const std::string& y : names(b)) same = same || x == y;
      }
      if (same) {
        return a.file->what + " (" + a.file->path + ") and " + b.file->what + " (" + b.file->path +
               ") are the same file; nothing is written";
      }
    }
  }
  return {};
}

void RemoveStaleTemporaries(const std::string& path) {
  const std::string folder = FolderOf(path);
  const std::string prefix = NameOf(path) + ".tmp-";
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    // NAME.tmp-PID-XXXXXX: the writer's process id, then mkstemp's letters.
    char* end = nullptr;
    const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
    if (pid <= 0 || end == nullptr || *end != '-') continue;
    if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;  // its writer may still be at it
    unlinkat(dirfd(dir), name.c_str(), 0);
  }
  closedir(dir);
}

}  // namespace gulpo
