#include "board/connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace gulpo::board {
namespace {

void Address(const sockaddr_storage& a, std::string& ip, int& port) {
  char text[INET6_ADDRSTRLEN] = "";
  if (a.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&a);
    inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    port = ntohs(v4->sin_port);
  } else if (a.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&a);
    inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    port = ntohs(v6->sin6_port);
  }
  ip = text;
}

}  // namespace

bool Connection::Poll(short events, std::chrono::milliseconds wait) const {
  pollfd p{fd_, events, 0};
  for (;;) {
    const int n = ::poll(&p, 1, static_cast<int>(std::max<std::int64_t>(0, wait.count())));
    if (n >= 0 || errno != EINTR) return n > 0;
  }
}

std::chrono::milliseconds Connection::ReadWait() const {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
  return std::min(readWait_, left);
}

bool Connection::is_readable() const { return pos_ < len_ || Poll(POLLIN, ReadWait()); }

bool Connection::is_writable() const { return Poll(POLLOUT, writeWait_); }

// One recv into the buffer: the bytes it took, 0 at the end of the stream,
// -1 on an error (EAGAIN with MSG_DONTWAIT when nothing is there yet).
ssize_t Connection::Receive(int flags) {
  ssize_t n;
  do n = ::recv(fd_, buffer_.get(), kBufferBytes, flags);
  while (n < 0 && errno == EINTR);
  if (n > 0) {
    pos_ = 0;
    len_ = static_cast<std::size_t>(n);
  }
  return n;
}

ssize_t Connection::read(char* ptr, size_t size) {
  if (pos_ == len_) {
    if (ReadWait().count() <= 0) return -1;  // too slow: give up on it
    // Bytes already there are taken at once; only an empty socket is waited on.
    ssize_t n = Receive(MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!Poll(POLLIN, ReadWait())) return -1;
      n = Receive(0);
    }
    if (n <= 0) return n;
  }
  const std::size_t n = std::min(size, len_ - pos_);
  std::memcpy(ptr, buffer_.get() + pos_, n);
  pos_ += n;
  return static_cast<ssize_t>(n);
}

ssize_t Connection::write(const char* ptr, size_t size) {
  // A socket with room takes the bytes at once; a full one is waited on.
  ssize_t n;
  do n = ::send(fd_, ptr, size, MSG_NOSIGNAL | MSG_DONTWAIT);
  while (n < 0 && errno == EINTR);
  if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return n;
  if (!Poll(POLLOUT, writeWait_)) return -1;
  do n = ::send(fd_, ptr, size, MSG_NOSIGNAL);
  while (n < 0 && errno == EINTR);
  return n;
}

void Connection::get_remote_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage a{};
  socklen_t len = sizeof a;
  if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0) Address(a, ip, port);
}

void Connection::get_local_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage a{};
  socklen_t len = sizeof a;
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0) Address(a, ip, port);
}

}  // namespace gulpo::board
