#pragma once
// Faults for the tests of the files the game keeps: a fresh folder per
// test, and a small file system of its own (a tmpfs in a private mount
// namespace, in a child process) that can be made read-only or full, which
// no file mode can fake for a test running as root.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace gulpo::testing {

// A fresh empty folder, removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

void WriteText(const std::string& path, const std::string& text);
std::string ReadText(const std::string& path);  // "<missing>" when it is not there
// The names in `folder`, sorted.
std::vector<std::string> Names(const std::string& folder);

// Runs `check` in a child process with a tmpfs of `sizeKiB` mounted on
// `mountPoint`. `check` returns what went wrong, or an empty string. The
// result: "" passed, "skip: ..." when this machine does not allow private
// mounts, anything else a failure.
std::string WithOwnFileSystem(const std::string& mountPoint, int sizeKiB,
                              const std::function<std::string()>& check);
// Runs `check` in a child process with a /dev of its own (a tmpfs in a
// private mount namespace) holding only `null` (the real device number)
// and `stdout`, a link to /proc/self/fd/1 as on any system; the real /dev
// is never touched. Results as above; "skip: ..." where the machine allows
// no private mounts or no device files (not root).
std::string WithPrivateDev(const std::function<std::string()>& check);

// Inside such a check: makes the mount read-only, or fills it up.
bool MakeReadOnly(const std::string& mountPoint);
bool FillUp(const std::string& mountPoint);

// Runs `work` in a child process that the system kills (SIGKILL) as soon as
// `work` returns; true when it died that way.
bool KilledAfter(const std::function<void()>& work);

// Collects the warnings a file keeper gives.
struct Warnings {
  std::vector<std::string> lines;
  std::function<void(const std::string&)> Sink() {
    return [this](const std::string& w) { lines.push_back(w); };
  }
};

}  // namespace gulpo::testing
