// A slow disk for the tests, loaded with LD_PRELOAD: every fsync and
// fdatasync takes GULPO_SLOW_FSYNC_MS milliseconds longer, on whichever
// thread calls it, and appends a line to the file GULPO_SLOW_FSYNC_LOG so
// a test can wait until the disk was really touched. A game that syncs on
// its own thread stands still that long; one that saves aside never does.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace {

using SyncFn = int (*)(int);

void Linger() {
  const char* ms = std::getenv("GULPO_SLOW_FSYNC_MS");
  const long wait = ms != nullptr ? std::strtol(ms, nullptr, 10) : 0;
  if (wait <= 0) return;
  timespec left{wait / 1000, (wait % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

void Note(const char* what) {
  const char* log = std::getenv("GULPO_SLOW_FSYNC_LOG");
  if (log == nullptr) return;
  const int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  std::size_t n = 0;
  while (what[n] != '\0') ++n;
  (void)!write(fd, what, n);
  close(fd);
}

int Slowly(const char* name, const char* line, int fd) {
  const int saved = errno;
  Linger();
  Note(line);
  errno = saved;
  const auto real = reinterpret_cast<SyncFn>(dlsym(RTLD_NEXT, name));
  if (real == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  return real(fd);
}

}  // namespace

extern "C" int fsync(int fd) { return Slowly("fsync", "fsync\n", fd); }
extern "C" int fdatasync(int fd) { return Slowly("fdatasync", "fdatasync\n", fd); }
