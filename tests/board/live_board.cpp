/*
 * Starts and cleans up the test's own gulpo-board processes and gulpo-sim runs. LiveBoard forks
 * the board with stdout on a pipe and stderr in a temporary file. It reads the first stdout line
 * to learn the URL and port, and later reaps or kills the process by pid. Wait clears the pid once
 * the child is reaped, so the destructor kills only a process not yet collected. StampedRecording
 * runs gulpo-sim through the shell into a TempFolder and caches each result by name, so later
 * calls in the process return the same bytes.
 */
#include "tests/board/live_board.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace gulpo::board::testing {
namespace {

// The line it prints once it takes connections; a server that starts
// slowly on a busy machine is given a minute.
constexpr int kStartSeconds = 60;

// Reads a whole file as bytes; used for the server's stderr file and for gulpo-sim's output and
// error files.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

std::string BoardProgram() { return GULPO_BOARD_PROGRAM; }
std::string SimProgram() { return GULPO_SIM_PROGRAM; }
std::string CasesFolder() { return GULPO_CASES_FOLDER; }

TempFolder::TempFolder() {
  // mkdtemp replaces the six X's in place; on failure path_ stays empty and the destructor removes
  // nothing.
  char tmpl[] = "/tmp/gulpo-board-test-XXXXXX";
  if (mkdtemp(tmpl)) path_ = tmpl;
}

TempFolder::~TempFolder() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

LiveBoard::LiveBoard(std::vector<std::string> args, Limits limits) {
  int out[2];
  // O_CLOEXEC closes both pipe ends on exec; the dup2 below gives the child a copy on fd 1 without
  // that flag, so only stdout reaches gulpo-board.
  if (pipe2(out, O_CLOEXEC) != 0) {
    error_ = "no pipe";
    return;
  }
  char tmpl[] = "/tmp/gulpo-board-stderr-XXXXXX";
  const int err = mkstemp(tmpl);
  stderrPath_ = tmpl;
  args.insert(args.begin(), {BoardProgram(), "serve"});
  pid_ = fork();
  if (pid_ == 0) {
    dup2(out[1], 1);
    dup2(err, 2);
    // Set in the child between fork and exec, so the limit binds the server and not the test
    // process.
    if (limits.fileSize) {
      const rlimit r{*limits.fileSize, *limits.fileSize};
      setrlimit(RLIMIT_FSIZE, &r);
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv fails; _exit leaves without running the test process's exit handlers
    // in the child.
    _exit(127);
  }
  // The parent drops its write end so that read returns 0, ending the loop, if the server exits
  // without printing a line.
  close(out[1]);
  close(err);
  std::string line;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kStartSeconds);
  char c;
  // Reads one byte at a time up to the first newline, polling in 200 ms steps so the 60 s deadline
  // is checked even when nothing arrives.
  while (std::chrono::steady_clock::now() < until) {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    if (read(out[0], &c, 1) != 1) break;
    if (c == '\n') break;
    line += c;
  }
  close(out[0]);
  const std::string prefix = "listening on http://127.0.0.1:";
  if (line.rfind(prefix, 0) == 0) {
    url_ = line.substr(13);
    port_ = std::atoi(line.c_str() + prefix.size());
  } else {
    error_ = "gulpo-board did not start; it said \"" + line + "\" and on stderr: " + Stderr();
  }
}

LiveBoard::~LiveBoard() {
  // Wait(0) gives -1 while the server has not ended; only then is it killed and reaped for up to a
  // minute.
  if (pid_ > 0 && Wait(0) == -1) {
    kill(pid_, SIGKILL);
    Wait(60);
  }
  if (!stderrPath_.empty()) unlink(stderrPath_.c_str());
}

void LiveBoard::Signal(int sig) {
  if (pid_ > 0) kill(pid_, sig);
}

int LiveBoard::Wait(int seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    int status = 0;
    // WNOHANG returns 0 while the child runs; once it ends, exit 3 gives 3 and death by SIGKILL
    // gives 128 + 9 = 137.
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (r < 0 || std::chrono::steady_clock::now() >= until) return -1;
    // Its end is an event on a pidfd: wait for that, not for a while.
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    if (fd < 0) return -1;
    pollfd p{fd, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    // The pidfd turns readable when the process ends; the extra millisecond keeps the timeout
    // above zero when under 1 ms is left, then the loop checks again with waitpid.
    poll(&p, 1, static_cast<int>(left.count()) + 1);
    close(fd);
  }
}

std::string LiveBoard::Stderr() const { return ReadAll(stderrPath_); }

std::string StampedRecording(const std::string& name) {
  // Static, so each name is stamped once per test process, with the mutex serializing callers on
  // several threads.
  static std::mutex mutex;
  static std::map<std::string, std::string> made;
  std::lock_guard lock(mutex);
  if (auto it = made.find(name); it != made.end()) return it->second;
  TempFolder folder;
  const std::string out = folder.Path() + "/" + name + ".rec";
  const std::string command = "'" + SimProgram() + "' --stamp '" + out + "' '" + CasesFolder() + "/" + name +
                              ".script' >/dev/null 2>'" + folder.Path() + "/err'";
  if (std::system(command.c_str()) != 0) {
    throw std::runtime_error("gulpo-sim --stamp failed for " + name + ": " + ReadAll(folder.Path() + "/err"));
  }
  // Only a successful run is cached; the folder and its files go on return, after the bytes are
  // read.
  return made[name] = ReadAll(out);
}

}  // namespace gulpo::board::testing
