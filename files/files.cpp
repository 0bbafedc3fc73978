#include "files/files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "codec/bmp_decode.h"
#include "files/writer.h"

namespace gulpo {
namespace fs = std::filesystem;

namespace {

std::string Errno(int e) { return std::strerror(e); }

// What stands at a path that is not a regular file.
std::string NotAFile(mode_t mode) {
  if (S_ISFIFO(mode)) return "a named pipe (FIFO), not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a file";
  if (S_ISSOCK(mode)) return "a socket, not a file";
  return "not a plain file";
}

// Why a path could not be opened, in words where the cause is plain.
std::string CannotOpen(int e) {
  switch (e) {
    case ENOENT: return "missing: " + Errno(e);
    case ELOOP: return "a loop of symbolic links, not a file";
    case EACCES: return "not readable (permission denied)";
    default: return "cannot be opened: " + Errno(e);
  }
}

fs::path ExecutableFolder() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return ".";
  return exe.parent_path();
}

std::string HomeFolder() {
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

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Opens `path` for reading if it is a plain file of at most `maxBytes`:
// its descriptor and size, or false with why not.
bool OpenPlainFile(const std::string& path, std::size_t maxBytes, int& fd, std::size_t& size,
                   FileContents::Status& status, std::string& why) {
  // O_NONBLOCK: a pipe put in the file's place must not hang the game.
  fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    status = errno == ENOENT ? FileContents::Status::kMissing : FileContents::Status::kUnreadable;
    why = CannotOpen(errno);
    return false;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    status = FileContents::Status::kUnreadable;
    why = "cannot be read: " + Errno(errno);
  } else if (S_ISDIR(st.st_mode)) {
    status = FileContents::Status::kFolder;
    why = "a folder, not a file";
  } else if (!S_ISREG(st.st_mode)) {
    status = FileContents::Status::kNotAFile;
    why = NotAFile(st.st_mode);
  } else if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
    status = FileContents::Status::kTooLarge;
    why = "too large (" + std::to_string(st.st_size) + " bytes; at most " + std::to_string(maxBytes) + ")";
  } else {
    size = static_cast<std::size_t>(st.st_size);
    return true;
  }
  close(fd);
  return false;
}

// Reads an open plain file of `size` bytes (as its status said) into
// `bytes` until its end, or until it proves larger than `maxBytes`. `bytes`
// keeps the room it had: a caller that reads file after file into one
// buffer reuses one block of memory.
template <typename Bytes>
FileContents::Status ReadOpenFile(int fd, std::size_t size, std::size_t maxBytes, Bytes& bytes, std::string& why) {
  // One byte more than allowed tells a file that grew while being read.
  bytes.resize(std::min(size, maxBytes) + 1);
  std::size_t got = 0;
  for (;;) {
    if (got == bytes.size()) {
      if (got > maxBytes) break;
      bytes.resize(std::min(bytes.size() * 2, maxBytes + 1));
    }
    const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = "cannot be read: " + Errno(errno);
      return FileContents::Status::kUnreadable;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > maxBytes) {
    why = "too large (it grew past " + std::to_string(maxBytes) + " bytes while being read)";
    return FileContents::Status::kTooLarge;
  }
  bytes.resize(got);
  return FileContents::Status::kRead;
}

// mkstemp makes a file for its owner alone; a file the game writes gets the
// permissions any newly created file gets.
void GiveNewFilePermissions(int fd) {
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
}

}  // namespace

// The way from the installed executable's folder to the game's files, as
// the build worked it out from the folders it installs to.
#ifndef GULPO_DATA_FROM_BIN
#define GULPO_DATA_FROM_BIN "../share/gulpo"
#endif

std::string DataFolderFor(const std::string& exeFolder, const std::string& dataFromBin) {
  // Installed, the files lie where the build put them; run from a build
  // folder, beside the executable. Deciding by the layout, not by which
  // files happen to be there, keeps a broken file in one place from being
  // papered over by a copy in the other.
  std::error_code ec;
  const fs::path installed = (fs::path(exeFolder) / dataFromBin).lexically_normal();
  if (!dataFromBin.empty() && fs::is_directory(installed, ec)) return installed.string();
  return exeFolder;
}

std::string ProgramFolder() { return DataFolderFor(ExecutableFolder().string(), GULPO_DATA_FROM_BIN); }

std::string DataFolder() { return XdgFolder("XDG_DATA_HOME", ".local/share"); }
std::string ConfigFolder() { return XdgFolder("XDG_CONFIG_HOME", ".config"); }

FileContents ReadInputUpTo(const std::string& path, std::size_t maxBytes, bool& opened) {
  FileContents out;
  const bool fromStdin = path == "-";
  const int fd = fromStdin ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  opened = fd >= 0;
  if (!opened) {
    out.status = errno == ENOENT ? FileContents::Status::kMissing : FileContents::Status::kUnreadable;
    out.why = std::strerror(errno);
    return out;
  }
  out.status = FileContents::Status::kRead;
  char buffer[1 << 16];
  while (out.bytes.size() <= maxBytes) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      out.status = FileContents::Status::kUnreadable;
      out.why = std::strerror(errno);
      break;
    }
    if (n == 0) break;
    out.bytes.append(buffer, static_cast<std::size_t>(n));
  }
  if (out.status == FileContents::Status::kRead && out.bytes.size() > maxBytes) {
    out.status = FileContents::Status::kTooLarge;
    out.why = "larger than " + std::to_string(maxBytes) + " bytes";
  }
  if (out.status != FileContents::Status::kRead) out.bytes.clear();
  if (!fromStdin) close(fd);
  return out;
}

FileContents ReadFileUpTo(const std::string& path, std::size_t maxBytes) {
  FileContents out;
  int fd = -1;
  std::size_t size = 0;
  if (!OpenPlainFile(path, maxBytes, fd, size, out.status, out.why)) return out;
  out.status = ReadOpenFile(fd, size, maxBytes, out.bytes, out.why);
  if (out.status != FileContents::Status::kRead) out.bytes.clear();
  close(fd);
  return out;
}

namespace {

// The first bytes of a plain file, up to `most`, and its size; fails as
// ReadWholeFile does.
bool ReadFileHead(const std::string& path, std::size_t most, std::vector<char>& bytes, std::size_t& fileSize,
                  std::string& why) {
  int fd = -1;
  FileContents::Status status = FileContents::Status::kMissing;
  if (OpenPlainFile(path, kMaxFileBytes, fd, fileSize, status, why)) {
    bytes.resize(std::min(most, fileSize));
    std::size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    status = FileContents::Status::kRead;
    close(fd);
  }
  if (status == FileContents::Status::kMissing) why = "missing or unreadable";
  return status == FileContents::Status::kRead;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::vector<char>& bytes, std::string& why) {
  int fd = -1;
  std::size_t size = 0;
  FileContents::Status status = FileContents::Status::kMissing;
  if (OpenPlainFile(path, kMaxFileBytes, fd, size, status, why)) {
    status = ReadOpenFile(fd, size, kMaxFileBytes, bytes, why);
    close(fd);
  }
  if (status == FileContents::Status::kMissing) why = "missing or unreadable";
  return status == FileContents::Status::kRead;
}

namespace {

// One piece, then no more.
FilePieces Whole(std::string_view bytes) {
  return [bytes, given = false]() mutable {
    if (given) return std::string_view();
    given = true;
    return bytes;
  };
}

bool WritePiecesTo(int fd, const FilePieces& pieces) {
  for (std::string_view piece = pieces(); !piece.empty(); piece = pieces()) {
    if (!WriteAllTo(fd, piece)) return false;
  }
  return true;
}

}  // namespace

bool PrepareReplacement(const std::string& path, std::string_view bytes, Replacement& out, std::string& why) {
  return PrepareReplacement(path, Whole(bytes), out, why);
}

bool PrepareReplacement(const std::string& path, const FilePieces& pieces, Replacement& out, std::string& why) {
  // Only a file (or a link, which is replaced) may be replaced: renaming over
  // a device would put a plain file in its place (a shot of /dev/null, run
  // as root, would replace /dev/null).
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
    why = S_ISDIR(st.st_mode) ? "a folder is in its place" : "something other than a file is in its place";
    return false;
  }
  // The writer's process id in the name tells a later run whether the
  // temporary file is still being written or was left by a crash.
  std::string name = path + ".tmp-" + std::to_string(getpid()) + "-XXXXXX";
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    why = "cannot create a file in " + FolderOf(path) + ": " + Errno(errno);
    return false;
  }
  GiveNewFilePermissions(fd);
  bool ok = WritePiecesTo(fd, pieces);
  int e = errno;
  if (ok && fsync(fd) != 0) {
    ok = false;
    e = errno;
  }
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

bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& why) {
  return WriteWholeFileInPieces(path, Whole(bytes), why);
}

bool WriteWholeFileInPieces(const std::string& path, const FilePieces& pieces, std::string& why) {
  const WriteTarget target = ResolveWriteTarget(path);
  switch (target.kind) {
    case WriteTarget::Kind::kRefused: why = target.why; return false;
    case WriteTarget::Kind::kStream: {
      const int fd = OpenStreamTarget(target, why);
      if (fd < 0) return false;
      const bool ok = WritePiecesTo(fd, pieces);
      const int e = errno;
      close(fd);
      if (!ok) why = "cannot write " + target.path + ": " + Errno(e);
      return ok;
    }
    case WriteTarget::Kind::kFile: break;
  }
  RemoveStaleTemporaries(target.path);
  Replacement r;
  return PrepareReplacement(target.path, pieces, r, why) && CommitReplacement(r, why);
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
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    why = "cannot make the folder " + path + ": " + Errno(errno);
    return false;
  }
  return true;
}

std::string MoveAside(const std::string& path, std::string& why) {
  // An earlier bad file is kept too: the next free name of .bad, .bad.1, ...
  constexpr int kMaxKept = 100;
  for (int n = 0; n < kMaxKept; ++n) {
    const std::string aside = path + ".bad" + (n == 0 ? std::string() : "." + std::to_string(n));
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
    if (errno == EEXIST) continue;
    if (errno != EINVAL && errno != ENOSYS) {
      why = Errno(errno);
      return {};
    }
#endif
    // A file system that cannot rename that way: a hard link never replaces.
    if (link(path.c_str(), aside.c_str()) == 0) {
      unlink(path.c_str());
      return aside;
    }
    if (errno == EEXIST) continue;
    if (errno == EPERM || errno == EMLINK || errno == ENOSYS || errno == EOPNOTSUPP) {
      // Nor hard links (the web page's in-memory files, which no other
      // program shares): a free name is taken by a plain rename.
      struct stat st;
      if (lstat(aside.c_str(), &st) == 0) continue;
      if (rename(path.c_str(), aside.c_str()) == 0) return aside;
    }
    why = Errno(errno);
    return {};
  }
  why = "too many bad files kept already (" + path + ".bad.*)";
  return {};
}

FileLock::~FileLock() {
  if (fd_ >= 0) close(fd_);  // closing lets go of the lock
}

bool FileLock::Acquire(const std::string& lockPath, int timeoutMs, std::string& why) {
  if (fd_ < 0) fd_ = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) {
    why = "cannot open the lock " + lockPath + ": " + Errno(errno);
    return false;
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) {
      why = "cannot lock " + lockPath + ": " + Errno(errno);
      return false;
    }
    if (std::chrono::steady_clock::now() >= until) {
      heldByAnother_ = true;
      why = "another program holds " + lockPath;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::string FindFileNoCase(const std::string& folder, const std::string& name) {
  std::error_code ec;
  const fs::path exact = fs::path(folder) / name;
  // Whatever stands under the exact name is the one meant, even when it is
  // no file: reading it then says what it is instead of "missing".
  if (fs::symlink_status(exact, ec).type() != fs::file_type::not_found && !ec) return exact.string();
  std::string other;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (!SameNameIgnoringCase(entry.path().filename().string(), name)) continue;
    if (entry.is_regular_file(ec)) return entry.path().string();
    if (other.empty()) other = entry.path().string();
  }
  return other;
}

bool FolderPictures::LoadPicture(std::string_view file, const PictureSize& size, Picture& out,
                                 std::string& error) {
  const std::string path = (fs::path(folder_) / std::string(file)).string();
  std::string why;
  bool ok = false;
  if (pixels_ == Pixels::Kept) {
    ok = ReadWholeFile(path, bytes_, why) && DecodeBmp(bytes_.data(), bytes_.size(), size, out, why);
  } else {
    // Checked as thoroughly, but the rows of a picture whose rows need no
    // check are never read: most of gulpo-sim's start-up went to reading them.
    constexpr std::size_t kHeadBytes = 4096;
    std::size_t fileSize = 0;
    ok = ReadFileHead(path, kHeadBytes, bytes_, fileSize, why);
    if (ok && BmpBytesChecked(bytes_.data(), bytes_.size(), fileSize) > bytes_.size()) {
      ok = ReadWholeFile(path, bytes_, why);
      fileSize = bytes_.size();
    }
    ok = ok && CheckBmpHead(bytes_.data(), bytes_.size(), fileSize, size, out, why);
  }
  if (!ok) error = path + ": " + why;
  return ok;
}

bool LoadOptionalPicture(const std::string& folder, const std::string& name, const PictureSize& size,
                         Picture& out, std::string& warning) {
  warning.clear();
  const std::string path = FindFileNoCase(folder, name);
  if (path.empty()) return false;
  std::vector<char> bytes;
  std::string why;
  if (!ReadWholeFile(path, bytes, why) || !DecodeBmp(bytes.data(), bytes.size(), size, out, why)) {
    warning = path + ": " + why;
    return false;
  }
  return true;
}

}  // namespace gulpo
