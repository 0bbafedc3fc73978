/*
 * Finds the per-user data and config folders, reads small files with each way of failing told
 * apart, and replaces files whole through a synced temporary file renamed over the old one.
 * PrepareReplacement must succeed before CommitReplacement is called with its Replacement;
 * WriteFileAtomically runs the two in that order. It also makes private folders, moves bad files
 * aside, and takes an exclusive lock that waits for a bounded time.
 */
#include "platform/safe_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace gulpo {
namespace {

std::string Errno(int e) { return std::strerror(e); }

std::string HomeFolder() {
  // HOME counts only when absolute; otherwise the password database's home folder, again only if
  // absolute; empty when neither.
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr && pw->pw_dir[0] == '/') {
    return pw->pw_dir;
  }
  return {};
}

std::string XdgFolder(const char* variable, const char* fallback) {
  // Relative paths in these variables are invalid and must be ignored.
  if (const char* v = std::getenv(variable); v != nullptr && v[0] == '/') return std::string(v) + "/gulpo";
  const std::string home = HomeFolder();
  return home.empty() ? std::string() : home + "/" + fallback + "/gulpo";
}

// "dir/x" gives "dir", "/x" gives "/", and a bare "x" gives ".".
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// write may take fewer bytes than asked, so it loops until all are written; an interrupted call is
// retried.
bool WriteAll(int fd, std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string DataFolder() { return XdgFolder("XDG_DATA_HOME", ".local/share"); }
std::string ConfigFolder() { return XdgFolder("XDG_CONFIG_HOME", ".config"); }

FileText ReadSmallFile(const std::string& path, std::size_t maxBytes) {
  FileText out;
  // O_NONBLOCK: a pipe put in the file's place must not hang the game.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    out.status = errno == ENOENT ? FileText::Status::kMissing : FileText::Status::kUnreadable;
    out.why = Errno(errno);
    return out;
  }
  // fstat on the open descriptor checks the very file that will be read, not whatever the path
  // names later.
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    out.status = FileText::Status::kUnreadable;
    out.why = Errno(errno);
  } else if (S_ISDIR(st.st_mode)) {
    out.status = FileText::Status::kFolder;
    out.why = "a folder, not a file";
  } else if (!S_ISREG(st.st_mode)) {
    out.status = FileText::Status::kNotAFile;
    out.why = "not a plain file";
  } else if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
    out.status = FileText::Status::kTooLarge;
    out.why = std::to_string(st.st_size) + " bytes, more than the " + std::to_string(maxBytes) + " allowed";
  } else {
    // One byte beyond the limit: with maxBytes 4 and a file that grew to 6 after fstat, the read
    // fills 5, and 5 > 4 reports kTooLarge instead of keeping a cut-off text.
    std::vector<char> buffer(maxBytes + 1);
    std::size_t got = 0;
    while (got < buffer.size()) {
      const ssize_t n = read(fd, buffer.data() + got, buffer.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        out.status = FileText::Status::kUnreadable;
        out.why = Errno(errno);
        break;
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    // An empty `why` means no read error occurred.
    if (out.why.empty()) {
      if (got > maxBytes) {
        out.status = FileText::Status::kTooLarge;  // it grew while we read
        out.why = "more than the " + std::to_string(maxBytes) + " bytes allowed";
      } else {
        out.status = FileText::Status::kRead;
        out.text.assign(buffer.data(), got);
      }
    }
  }
  close(fd);
  return out;
}

bool PrepareReplacement(const std::string& path, std::string_view text, Replacement& out, std::string& why) {
  std::string name = path + ".tmp-XXXXXX";
  // The temporary file sits in the same folder as the target, so the later rename stays within one
  // file system.
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    why = "cannot create a file in " + FolderOf(path) + ": " + Errno(errno);
    return false;
  }
  bool ok = WriteAll(fd, text);
  // The write's errno is kept before later calls can overwrite it.
  int e = errno;
  if (ok && fsync(fd) != 0) {
    ok = false;
    e = errno;
  }
  // A close failure counts only when nothing failed before, so the first reason is the one
  // reported.
  if (close(fd) != 0 && ok) {
    ok = false;
    e = errno;
  }
  if (!ok) {
    unlink(name.c_str());
    why = "cannot write " + name + ": " + Errno(e);
    return false;
  }
  out.tempPath = std::move(name);
  out.path = path;
  return true;
}

bool CommitReplacement(const Replacement& r, std::string& why) {
  if (rename(r.tempPath.c_str(), r.path.c_str()) != 0) {
    why = "cannot put the new file in place of " + r.path + ": " + Errno(errno);
    unlink(r.tempPath.c_str());
    return false;
  }
  // The rename itself must reach the disk too. A file system that cannot
  // sync a folder has nothing more to offer, so a failure here is no error.
  const int dir = open(FolderOf(r.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

bool WriteFileAtomically(const std::string& path, std::string_view text, std::string& why) {
  Replacement r;
  return PrepareReplacement(path, text, r, why) && CommitReplacement(r, why);
}

bool MakeFolders(const std::string& path, std::string& why) {
  if (path.empty()) {
    why = "no folder";
    return false;
  }
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    why = path + " is not a folder";
    return false;
  }
  // Only the missing ones are made, parents first.
  const std::size_t slash = path.find_last_not_of('/') == std::string::npos ? std::string::npos
                                                                              : path.rfind('/', path.find_last_not_of('/'));
  if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash), why)) return false;
  // New folders are private to the user; EEXIST is accepted when the folder appeared after the
  // stat.
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    why = "cannot make the folder " + path + ": " + Errno(errno);
    return false;
  }
  return true;
}

std::string MoveAside(const std::string& path, std::string& why) {
  const std::string aside = path + ".bad";
  // rename replaces an existing .bad file in one step.
  if (rename(path.c_str(), aside.c_str()) != 0) {
    why = Errno(errno);
    return {};
  }
  return aside;
}

FileLock::~FileLock() {
  if (fd_ >= 0) close(fd_);  // closing lets go of the lock
}

bool FileLock::Acquire(const std::string& lockPath, int timeoutMs, std::string& why) {
  // A descriptor opened once is kept for later calls; O_NOFOLLOW refuses a symbolic link at the
  // lock's path.
  if (fd_ < 0) fd_ = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) {
    why = "cannot open the lock " + lockPath + ": " + Errno(errno);
    return false;
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // Non-blocking attempts every 5 ms until the deadline; a timeout of 0 or less gives exactly one
  // try.
  while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) {
      why = "cannot lock " + lockPath + ": " + Errno(errno);
      return false;
    }
    if (std::chrono::steady_clock::now() >= until) {
      why = "another program holds " + lockPath;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace gulpo
