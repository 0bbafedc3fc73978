/*
 * Runs a private PostgreSQL cluster for the tests by calling the installed initdb, pg_ctl and
 * createdb programs. The constructor finds them, makes a temporary folder, gives it to the
 * postgres or nobody account when running as root, then runs initdb and Start. Each program goes
 * through RunAsOwner, which switches to that account under root and turns a failure's output into
 * error_. The destructor stops the server only while started_ is set, then removes the folder.
 */
#include "tests/board/postgres_server.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace gulpo::board::testing {
namespace {

// The newest PostgreSQL installed, Debian's layout.
std::string ServerBin() {
  // Keeps the bin path that compares greatest as a string among those holding initdb, e.g. 15 over
  // 13; empty when there are none or the folder cannot be listed, since ec stops the iterator from
  // throwing.
  std::string best;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
    const std::string bin = e.path().string() + "/bin";
    if (std::filesystem::exists(bin + "/initdb") && bin > best) best = bin;
  }
  return best;
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  // Shell single-quoting: each ' becomes '\'' so O'x turns into 'O'\''x'.
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace

PostgresServer::PostgresServer() {
  bin_ = ServerBin();
  if (bin_.empty()) {
    error_ = "no PostgreSQL server under /usr/lib/postgresql (tools/install-deps.sh test installs it)";
    return;
  }
  char tmpl[] = "/tmp/gulpo-board-pg-XXXXXX";
  if (!mkdtemp(tmpl)) {
    error_ = "cannot make a temporary folder";
    return;
  }
  folder_ = tmpl;
  // initdb does not run as root, so the folder must belong to the same account RunAsOwner switches
  // to.
  if (geteuid() == 0) {
    const passwd* pw = getpwnam("postgres");
    if (!pw) pw = getpwnam("nobody");
    if (!pw || chown(folder_.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
      error_ = "cannot hand the temporary folder to a user who is not root";
      return;
    }
  }
  // Connections need no password, and the superuser is named board, the user createdb and the URL
  // from NewDatabase rely on.
  if (!RunAsOwner(Quote(bin_ + "/initdb") + " -D " + Quote(folder_ + "/data") + " -A trust -U board --no-sync")) {
    return;
  }
  started_ = Start();
}

PostgresServer::~PostgresServer() {
  if (started_) Stop();
  if (!folder_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
}

bool PostgresServer::RunAsOwner(const std::string& command) {
  const std::string log = folder_ + "/command.log";
  // The redirection sits inside the quoted line, so under root the log is written by the owning
  // account.
  std::string line = command + " >" + Quote(log) + " 2>&1";
  if (geteuid() == 0) {
    const passwd* pw = getpwnam("postgres");
    line = "runuser -u " + std::string(pw ? "postgres" : "nobody") + " -- sh -c " + Quote(line);
  }
  if (std::system(line.c_str()) == 0) return true;
  std::ifstream in(log);
  std::stringstream said;
  said << in.rdbuf();
  error_ = command + " failed: " + said.str();
  return false;
}

bool PostgresServer::Start() {
  // No TCP at all: the socket lives in the test's own folder. fsync is off:
  // the tests kill the board, never this server.
  const std::string options = "-c listen_addresses='' -c fsync=off -k " + folder_;
  // -w -t 60 makes pg_ctl wait up to 60 s for the server to be ready before it returns.
  started_ = RunAsOwner(Quote(bin_ + "/pg_ctl") + " -D " + Quote(folder_ + "/data") + " -l " +
                        Quote(folder_ + "/server.log") + " -w -t 60 -o " + Quote(options) + " start");
  return started_;
}

bool PostgresServer::Stop() {
  const bool ok = RunAsOwner(Quote(bin_ + "/pg_ctl") + " -D " + Quote(folder_ + "/data") + " -w -m fast stop");
  if (ok) started_ = false;
  return ok;
}

std::string PostgresServer::NewDatabase() {
  const std::string name = "board" + std::to_string(++databases_);
  if (!RunAsOwner(Quote(bin_ + "/createdb") + " -h " + Quote(folder_) + " -U board " + name)) return "";
  // A host that is a folder makes libpq use the unix socket there; names run board1, board2 and so
  // on, and the counter still advances when createdb fails.
  return "postgresql://board@/" + name + "?host=" + folder_;
}

}  // namespace gulpo::board::testing
