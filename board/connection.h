#pragma once
// One client's socket as the web server library reads and writes it, with a
// deadline for each whole request on top of the library's wait per read: a
// client that sends one byte a second never runs out a wait per read, but
// runs out this one. Reads are buffered (the library reads a request's
// head a byte at a time, and a body 4 KiB at a time): one recv brings in up
// to kBufferBytes, and a socket is only waited on once it has nothing to
// read, so a recording of a few hundred KiB takes a handful of system calls
// rather than a hundred.

#include <httplib.h>
#include <poll.h>

#include <chrono>
#include <memory>

namespace gulpo::board {

class Connection final : public httplib::Stream {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kBufferBytes = 64 * 1024;
  Connection(int fd, std::chrono::milliseconds readWait, std::chrono::milliseconds writeWait)
      : fd_(fd), readWait_(readWait), writeWait_(writeWait), buffer_(std::make_unique<char[]>(kBufferBytes)) {}

  // The next request must be read whole by `deadline`.
  void SetDeadline(Clock::time_point deadline) { deadline_ = deadline; }
  // Waits up to `wait` for the client's next request to begin; false when
  // it sends nothing, or when `stop` says so first (checked every 100 ms).
  template <typename Stop>
  bool WaitForMore(std::chrono::milliseconds wait, Stop stop) {
    const Clock::time_point until = Clock::now() + wait;
    // A request already sent is answered even when the server is stopping.
    for (;;) {
      if (pos_ < len_ || Poll(POLLIN, std::chrono::milliseconds(0))) return true;
      if (stop() || Clock::now() >= until) return false;
      if (Poll(POLLIN, std::chrono::milliseconds(100))) return true;
    }
  }

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return fd_; }

 private:
  bool Poll(short events, std::chrono::milliseconds wait) const;
  std::chrono::milliseconds ReadWait() const;
  ssize_t Receive(int flags);

  int fd_;
  std::chrono::milliseconds readWait_, writeWait_;
  Clock::time_point deadline_ = Clock::time_point::max();
  std::unique_ptr<char[]> buffer_;
  std::size_t pos_ = 0, len_ = 0;
};

}  // namespace gulpo::board
