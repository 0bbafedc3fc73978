/*
 * Test helpers for the file code: a unique temporary folder and small text helpers, plus ways to
 * run a check in a forked child that has its own mount namespace. That child mounts a tmpfs or a
 * private /dev, so a file system can be made read-only or full without touching the machine's.
 * Each isolated check goes through InChild, which forks, runs the work and returns its string
 * through a pipe. WithOwnFileSystem enters a user and mount namespace first, while WithPrivateDev
 * unshares only the mount namespace. MakeReadOnly and FillUp act on a mount inside such a child.
 */
#include "tests/files/file_faults.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

namespace gulpo::testing {

namespace fs = std::filesystem;

TempFolder::TempFolder() {
  std::random_device rd;
  // The pid plus a random number keeps folders of concurrent test processes apart.
  path_ = fs::temp_directory_path() / ("gulpo-files-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
  fs::create_directories(path_);
}

TempFolder::~TempFolder() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing.
  fs::remove_all(path_, ec);
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing or unreadable file gives a marker rather than "", so a test can tell an absent file
  // from an empty one.
  if (!in) return "<missing>";
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // On an error such as a missing folder, ec is set and the loop runs zero times, giving an empty
  // list.
  for (const auto& entry : fs::directory_iterator(folder, ec)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

bool WriteProc(const char* file, const std::string& text) {
  const int fd = open(file, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // The whole text must go out in one write; a short write counts as failure.
  const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return ok;
}

// In the child: a user and mount namespace of its own, where it may mount.
std::string EnterOwnNamespace() {
  // Read before unshare, because inside the new user namespace the ids stay unmapped until the map
  // files are written.
  const uid_t uid = getuid();
  const gid_t gid = getgid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return std::string("skip: no private mounts: ") + std::strerror(errno);
  // Writing "deny" here is required before an unprivileged process may write gid_map. Its result
  // is not checked.
  WriteProc("/proc/self/setgroups", "deny");
  // Maps id 0 inside the namespace to the caller's own uid and gid, one id each, so the child may
  // mount there.
  if (!WriteProc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
      !WriteProc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
    return std::string("skip: cannot map the user: ") + std::strerror(errno);
  }
  // Makes every mount private, recursively, so the tmpfs mounted later stays out of the parent's
  // namespace.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return std::string("skip: cannot make the mounts private: ") + std::strerror(errno);
  }
  return {};
}

// The result of `work` run in a child process, sent back through a pipe.
std::string InChild(const std::function<std::string()>& work) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return "cannot make a pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    const std::string result = work();
    (void)!write(pipeFds[1], result.data(), result.size());
    // _exit skips atexit handlers and static destructors in the forked copy of the test process.
    _exit(0);
  }
  // The parent closes its write end so that read sees end-of-file once the child's copy closes on
  // exit.
  close(pipeFds[1]);
  std::string result;
  char buffer[512];
  ssize_t n = 0;
  while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) result.append(buffer, static_cast<std::size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // A child killed by a signal or exiting non-zero becomes a failure message, never an empty
  // (passing) result.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the check's process died";
  return result;
}

}  // namespace

std::string WithOwnFileSystem(const std::string& mountPoint, int sizeKiB,
                              const std::function<std::string()>& check) {
  // The reference captures stay valid because the child runs with its own copy of the parent's
  // memory after fork.
  return InChild([&]() -> std::string {
    std::string result = EnterOwnNamespace();
    if (!result.empty()) return result;
    // The size is given in KiB; the tmpfs root gets mode 0755.
    const std::string options = "size=" + std::to_string(sizeKiB) + "k,mode=0755";
    if (mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      return std::string("skip: cannot mount a tmpfs: ") + std::strerror(errno);
    }
    return check();
  });
}

std::string WithPrivateDev(const std::function<std::string()>& check) {
  return InChild([&]() -> std::string {
    // Device files need a mount namespace without a user namespace, which
    // only root may have.
    if (unshare(CLONE_NEWNS) != 0) return std::string("skip: no private mounts: ") + std::strerror(errno);
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return std::string("skip: cannot make the mounts private: ") + std::strerror(errno);
    }
    if (mount("tmpfs", "/dev", "tmpfs", 0, "size=64k,mode=0755") != 0) {
      return std::string("skip: cannot mount a private /dev: ") + std::strerror(errno);
    }
    // The character device 1,3 matches the real /dev/null.
    if (mknod("/dev/null", S_IFCHR | 0666, makedev(1, 3)) != 0) {
      return std::string("skip: cannot make a device file: ") + std::strerror(errno);
    }
    // The link resolves, in each process, to that process's own fd 1.
    if (symlink("/proc/self/fd/1", "/dev/stdout") != 0) return "cannot make /dev/stdout";
    return check();
  });
}

bool MakeReadOnly(const std::string& mountPoint) {
  // MS_REMOUNT changes the flags of the existing mount in place.
  return mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

bool FillUp(const std::string& mountPoint) {
  const std::string filler = mountPoint + "/filler";
  const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const std::vector<char> block(4096, 'x');
  // Writes 4096-byte blocks until a write fails; errno is read right after that failing write.
  while (write(fd, block.data(), block.size()) > 0) {
  }
  // Counts as full only when the failure was ENOSPC, not some other error.
  const bool full = errno == ENOSPC;
  // A few bytes may still fit in the last page: use them up too.
  while (write(fd, block.data(), 1) > 0) {
  }
  close(fd);
  return full;
}

bool KilledAfter(const std::function<void()>& work) {
  const pid_t child = fork();
  if (child == 0) {
    // The child ends by SIGKILL right after work returns, with no cleanup, as a crash would. The
    // _exit runs only if the signal somehow did not end it.
    work();
    raise(SIGKILL);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A normal exit or another signal, such as a crash inside work, gives false.
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace gulpo::testing
