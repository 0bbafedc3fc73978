#include "platform/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/bmp_decode.h"

namespace gulpo {
namespace fs = std::filesystem;

namespace {

fs::path ExecutableFolder() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return ".";
  return exe.parent_path();
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::string ProgramFolder() {
  const fs::path exeDir = ExecutableFolder();
  // Installed as PREFIX/bin/gulpo, the files live in PREFIX/share/gulpo; run
  // from a build folder, they lie beside the executable. Deciding by the
  // layout, not by which files happen to be there, keeps a broken file in
  // one place from being papered over by a copy in the other.
  std::error_code ec;
  const fs::path installed = exeDir.parent_path() / "share" / "gulpo";
  if (exeDir.filename() == "bin" && fs::is_directory(installed, ec)) return installed.string();
  return exeDir.string();
}

bool ReadWholeFile(const std::string& path, std::vector<char>& bytes, std::string& why) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    why = "a folder, not a file";
    return false;
  }
  // Read without exceptions, and refuse what no picture or sound of the game
  // could need before reading it into memory.
  const auto size = fs::file_size(path, ec);
  if (!ec && size > kMaxFileBytes) {
    why = "too large (" + std::to_string(size / (1024 * 1024)) + " MiB; at most " +
          std::to_string(kMaxFileBytes / (1024 * 1024)) + " MiB)";
    return false;
  }
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) {
    why = "missing or unreadable";
    return false;
  }
  char chunk[1 << 16];
  std::size_t got = 0;
  bool tooLarge = false;
  while (!tooLarge && (got = std::fread(chunk, 1, sizeof chunk, in)) > 0) {
    bytes.insert(bytes.end(), chunk, chunk + got);
    tooLarge = bytes.size() > kMaxFileBytes;  // grew while being read
  }
  const bool failed = std::ferror(in) != 0;
  std::fclose(in);
  if (tooLarge) why = "too large";
  if (failed) why = "cannot be read";
  return !failed && !tooLarge;
}

bool WriteWholeFile(const std::string& path, const void* bytes, std::size_t size, std::string& why) {
  std::string temp = path + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    why = "cannot open for writing: " + std::string(std::strerror(errno));
    return false;
  }
  const auto* p = static_cast<const char*>(bytes);
  std::size_t done = 0;
  bool ok = true;
  while (ok && done < size) {
    const ssize_t n = ::write(fd, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  if (!ok) why = "write failed: " + std::string(std::strerror(errno));
  if (ok && ::fsync(fd) != 0) {
    why = "cannot flush to the disk: " + std::string(std::strerror(errno));
    ok = false;
  }
  // mkstemp makes the file for its owner alone; give it the permissions a
  // newly created file gets.
  if (ok) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
  }
  if (::close(fd) != 0 && ok) {
    why = "write failed: " + std::string(std::strerror(errno));
    ok = false;
  }
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
    why = "cannot replace the file: " + std::string(std::strerror(errno));
    ok = false;
  }
  if (!ok) std::remove(temp.c_str());
  return ok;
}

std::string FindFileNoCase(const std::string& folder, const std::string& name) {
  std::error_code ec;
  const fs::path exact = fs::path(folder) / name;
  if (fs::is_regular_file(exact, ec)) return exact.string();
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    // A folder of the same name is no file: reading it would fail midway.
    if (!entry.is_regular_file(ec)) continue;
    if (SameNameIgnoringCase(entry.path().filename().string(), name)) return entry.path().string();
  }
  return {};
}

bool FolderPictures::LoadPicture(std::string_view file, int minW, int minH, Picture& out,
                                 std::string& error) {
  const std::string path = (fs::path(folder_) / std::string(file)).string();
  std::vector<char> bytes;
  std::string why;
  if (!ReadWholeFile(path, bytes, why) || !DecodeBmp(bytes.data(), bytes.size(), minW, minH, out, why)) {
    error = path + ": " + why;
    return false;
  }
  return true;
}

}  // namespace gulpo
