#include "replay/part_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/writer.h"

namespace gulpo::replay {
namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

std::string Folder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The rename itself must reach the disk too.
void SyncFolder(const std::string& path) {
  const int fd = open(Folder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Renames `from` to `to` unless `to` exists. Falls back on a hard link where
// the file system cannot rename that way.
int RenameNoReplace(const std::string& from, const std::string& to) {
#if defined(__EMSCRIPTEN__)
  // The page has no renameat2 and no hard links, but one thread and no
  // other writer of its files: a look before the rename is enough there.
  struct stat seen {};
  if (stat(to.c_str(), &seen) == 0) return EEXIST;
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
#else
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (link(from.c_str(), to.c_str()) != 0) return errno;
  unlink(from.c_str());
  return 0;
#endif
}

}  // namespace

PartFile::~PartFile() {
  if (file_ != nullptr) std::fclose(file_);
}

PartFile::Opened PartFile::Open(const std::string& path, bool replace, std::string& error) {
  replace_ = replace;
  const WriteTarget target = ResolveWriteTarget(path);
  path_ = target.path;
  if (target.kind == WriteTarget::Kind::kRefused) {
    error = target.why;
    return Opened::kRefused;
  }
  int fd = -1;
  if (target.kind == WriteTarget::Kind::kStream) {
    streaming_ = true;
    fd = OpenStreamTarget(target, error);
    if (fd < 0) return Opened::kRefused;
  } else {
    const std::string part = PartPath();
    if (!replace && Exists(path_)) {
      error = path_ + " is already there; give --force to replace it";
      return Opened::kRefused;
    }
    // Whatever stands at PATH.part is someone's: a run cut short, or a link
    // or a pipe planted there. It is never opened, followed or replaced.
    fd = CreateNewFile(part);
    if (fd < 0 && errno == EEXIST) {
      error = part + " is already there (a run cut short?); move it away first";
      return Opened::kRefused;
    }
    if (fd < 0) {
      error = "cannot write " + part + ": " + std::strerror(errno);
      return Opened::kFailed;
    }
  }
  file_ = fdopen(fd, "w");
  if (file_ == nullptr) {
    error = "cannot write " + PartPath() + ": " + std::strerror(errno);
    close(fd);
    return Opened::kFailed;
  }
  return Opened::kYes;
}

bool PartFile::Write(std::string_view text) {
  if (file_ == nullptr || failed_) return false;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
    failed_ = true;
    errno_ = errno;
  }
  return !failed_;
}

bool PartFile::Flush() {
  if (file_ == nullptr || failed_) return false;
  if (std::fflush(file_) != 0) {
    failed_ = true;
    errno_ = errno;
  }
  return !failed_;
}

void PartFile::WriteFailed(int why) {
  if (failed_) return;
  failed_ = true;
  errno_ = why;
}

bool PartFile::Commit(std::string& error) {
  if (file_ == nullptr) {
    error = "nothing to write to " + path_;
    return false;
  }
  Flush();
  if (!failed_ && std::ferror(file_) != 0) {
    failed_ = true;
    errno_ = EIO;
  }
  if (!failed_ && !streaming_ && fsync(fileno(file_)) != 0) {
    failed_ = true;
    errno_ = errno;
  }
  if (std::fclose(file_) != 0 && !failed_) {
    failed_ = true;
    errno_ = errno;
  }
  file_ = nullptr;
  if (failed_) {
    error = Failure("cannot write " + PartPath());
    return false;
  }
  if (streaming_) return true;
  const std::string part = PartPath();
  const int why = replace_ ? (std::rename(part.c_str(), path_.c_str()) == 0 ? 0 : errno)
                           : RenameNoReplace(part, path_);
  if (why != 0) {
    error = "cannot put " + part + " in place as " + path_ + ": " + std::strerror(why) +
            "; the text stays in " + part;
    return false;
  }
  SyncFolder(path_);
  return true;
}

std::string PartFile::Failure(const std::string& what) const {
  return what + ": " + std::strerror(errno_) + "; what was written so far is in it";
}

}  // namespace gulpo::replay
