#pragma once
// A PostgreSQL server of the tests' own: a new cluster in a temporary
// folder, run by a user who is not root (the postgres account when the
// tests run as root), reached only through a unix socket in that folder. It
// is stopped and its folder removed when the object goes. Fails the test
// (with what initdb or pg_ctl said) when the server cannot start.

#include <string>

namespace gulpo::board::testing {

class PostgresServer {
 public:
  PostgresServer();
  ~PostgresServer();
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  bool Started() const { return started_; }
  const std::string& Error() const { return error_; }
  // A new, empty database on this server, by URL.
  std::string NewDatabase();
  // Stops and starts the server: the store must see it go and come back.
  bool Stop();
  bool Start();

 private:
  bool RunAsOwner(const std::string& command);
  std::string folder_;
  std::string bin_;
  bool started_ = false;
  int databases_ = 0;
  std::string error_;
};

}  // namespace gulpo::board::testing
