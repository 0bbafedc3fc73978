#pragma once
// A gulpo-board process of the test's own, on 127.0.0.1 and a free port:
// started with the arguments given, ready once it has printed its
// "listening on" line (waited for, never slept for), and killed when the
// object goes if it is still running. Also the tests' stamped recordings,
// made by gulpo-sim from the scripts of tests/sim/cases.

#include <sys/resource.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace gulpo::board::testing {

struct Limits {
  std::optional<rlim_t> fileSize;  // bytes; RLIMIT_FSIZE of the server
};

class LiveBoard {
 public:
  explicit LiveBoard(std::vector<std::string> args, Limits limits = {});
  ~LiveBoard();
  LiveBoard(const LiveBoard&) = delete;
  LiveBoard& operator=(const LiveBoard&) = delete;

  bool Started() const { return port_ > 0; }
  const std::string& Error() const { return error_; }
  const std::string& Url() const { return url_; }
  int Port() const { return port_; }
  pid_t Pid() const { return pid_; }

  void Signal(int sig);
  // The exit status (a signal's number + 128), waiting up to `seconds`;
  // -1 when it has not ended by then.
  int Wait(int seconds);
  // What it wrote on standard error.
  std::string Stderr() const;

 private:
  pid_t pid_ = -1;
  int port_ = -1;
  std::string url_;
  std::string error_;
  std::string stderrPath_;
};

// The program's paths, built into the tests.
std::string BoardProgram();
std::string SimProgram();
std::string CasesFolder();

// A stamped recording of the case `name` (tests/sim/cases/NAME.script),
// made once per test process; fails the test when gulpo-sim cannot.
std::string StampedRecording(const std::string& name);

// A fresh temporary folder, removed when the object goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace gulpo::board::testing
