// gulpo-board: the hi-score board. `serve` runs the board's web server on
// a store of its entries; `submit` sends a recording to a board and says
// what became of it.

#include <httplib.h>
#include <malloc.h>
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "app/command_line.h"
#include "board/server.h"
#include "board/store.h"
#include "board/verify_pool.h"
#include "files/files.h"
#include "game/assets.h"

namespace {

const char* const kUsage = R"(Usage: gulpo-board serve [OPTION]...
  or:  gulpo-board submit URL FILE --name NAME
A hi-score board for Gulpo where every entry is a recording, verified when it
arrives: its inputs play back to its score under this version's rules.

serve: answer the board's web API (under /api/v1) and its page (at /).
  --db URL             where the entries are kept: sqlite:PATH, or
                       postgresql://... to share one database between several
                       serving processes (default: sqlite: of
                       $XDG_DATA_HOME/gulpo-board/board.db)
  --listen HOST:PORT   the address to take (default 127.0.0.1:8080); port 0
                       takes a free one. Once connections are taken it prints
                       "listening on http://HOST:PORT"
  --web DIR            serve the game's page (what `make web` builds) under
                       /play/, so the board's "watch" links play there
  --submit-rate N      submissions a minute from one address (default 30,
                       with a burst of 10); 0 for no limit
  --request-timeout S  seconds a client has to send one whole request
                       (default 30)
  --workers N          recordings verified at once (default: one a processor)
  --queue N            recordings that may wait to be verified (default 64);
                       past that a submission is answered 503 at once
SIGTERM or SIGINT: the requests in hand are answered, then it exits 0.

submit: send the recording FILE (a kept best-*.script, or any stamped
recording) to the board at URL under NAME (1 to 16 characters), then print
the verdict and, when it is on the board, its rank.

  --help      show this help and exit
  --version   show the version and exit

Exit status: 0 served until stopped, or the recording is on the board; 1 the
board could not serve, or the recording was not taken (refused, already
there, or the board could not be reached); 2 a usage error or an unreadable
FILE.
)";

// Prints the one-line error and the pointer to --help on stderr, then yields exit status 2, so
// each caller can return Usage(...) as its own result.
int Usage(const std::string& error) {
  std::fprintf(stderr, "gulpo-board: %s\nTry 'gulpo-board --help' for more information.\n", error.c_str());
  return 2;
}

// $XDG_DATA_HOME/gulpo-board/board.db, or under ~/.local/share.
std::string DefaultDatabase(std::string& error) {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  std::string folder;
  // Only an absolute path is taken. A relative or empty XDG_DATA_HOME falls through to HOME, and a
  // relative HOME falls through to the error, as if neither were set.
  if (xdg && xdg[0] == '/') folder = std::string(xdg) + "/gulpo-board";
  else if (home && home[0] == '/') folder = std::string(home) + "/.local/share/gulpo-board";
  else {
    error = "no place for the database: set XDG_DATA_HOME or HOME, or give --db";
    return "";
  }
  // An empty result makes Serve print error and exit 1. Otherwise the URL is sqlite: followed by
  // an absolute path, e.g. sqlite:/home/u/.local/share/gulpo-board/board.db.
  return gulpo::MakeFolders(folder, error) ? "sqlite:" + folder + "/board.db" : "";
}

// What `serve` is asked for. An empty db means the default database, and workers 0 means one
// worker a processor; Serve settles both. queue is how many recordings the pool lets wait.
struct ServeCommand {
  std::string db;
  gulpo::board::ServerConfig server;
  std::size_t workers = 0;
  std::size_t queue = 64;
};

// Splits at the last colon so an IPv6 host keeps its own colons. "[::1]:8080" gives host ::1 and
// port 8080, while "localhost:" and "host:80x" are refused. Port 0 is kept so Bind can choose a
// free one. The config is left untouched unless the whole text is good.
bool ReadListen(const std::string& text, gulpo::board::ServerConfig& config) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon + 1 == text.size()) return false;
  std::string host = text.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  char* end = nullptr;
  const long port = std::strtol(text.c_str() + colon + 1, &end, 10);
  if (host.empty() || *end != '\0' || port < 0 || port > 65535) return false;
  config.host = host;
  config.port = static_cast<int>(port);
  return true;
}

// On an empty text strtol leaves end at the start, where *end is already the terminator, so only
// the empty check refuses "". A value outside low to high is still written to out, but the result
// is false; for example, --queue 0 fails the low of 1.
bool ReadCount(const std::string& text, long low, long high, long& out) {
  char* end = nullptr;
  out = std::strtol(text.c_str(), &end, 10);
  return !text.empty() && *end == '\0' && out >= low && out <= high;
}

// Returns the complaint for a bad value, or an empty string. Names it does not handle (help,
// version, name) pass through untouched, so Run can hand it every option. A repeated option
// overwrites the earlier one, so the last value wins.
std::string ReadServeOption(const gulpo::GivenOption& o, ServeCommand& cmd) {
  long n = 0;
  if (o.name == "db") cmd.db = o.value;
  else if (o.name == "web") cmd.server.webDir = o.value;
  else if (o.name == "listen") {
    if (!ReadListen(o.value, cmd.server)) return "--listen takes HOST:PORT, e.g. 127.0.0.1:8080";
  } else if (o.name == "submit-rate") {
    if (!ReadCount(o.value, 0, 1000000, n)) return "--submit-rate takes a whole number from 0 on";
    cmd.server.submitsPerMinute = static_cast<double>(n);
  } else if (o.name == "request-timeout") {
    if (!ReadCount(o.value, 1, 3600, n)) return "--request-timeout takes seconds from 1 to 3600";
    cmd.server.requestSeconds = static_cast<int>(n);
  } else if (o.name == "workers") {
    if (!ReadCount(o.value, 1, 256, n)) return "--workers takes a whole number from 1 to 256";
    cmd.workers = static_cast<std::size_t>(n);
  } else if (o.name == "queue") {
    if (!ReadCount(o.value, 1, 100000, n)) return "--queue takes a whole number from 1 to 100000";
    cmd.queue = static_cast<std::size_t>(n);
  }
  return "";
}

// Blocks the stopping signals in every thread to come; one thread waits for
// them and stops the server.
sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGUSR1);  // the main thread's own "no more waiting"
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  return set;
}

// Each submission's body (a few hundred KiB) is allocated and freed again;
// memory handed back to the kernel after each one has every page of the
// next fault in anew (three times the faults, several per cent of the
// server's CPU, measured). Bodies stay in the heap, and the heap keeps some
// room: a bounded amount, so memory stays flat.
void KeepRoomForBodies() {
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(2 * gulpo::board::kMaxRecordingBytes));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(4 * gulpo::board::kMaxRecordingBytes));
}

int Serve(ServeCommand& cmd) {
  KeepRoomForBodies();
  std::string error;
  // The assignment inside the condition fills in the default only when --db was not given. An
  // empty default means DefaultDatabase failed, and error says why.
  if (cmd.db.empty() && (cmd.db = DefaultDatabase(error)).empty()) {
    std::fprintf(stderr, "gulpo-board: %s\n", error.c_str());
    return 1;
  }
  gulpo::Assets assets;
  gulpo::FolderPictures pictures(gulpo::ProgramFolder(), gulpo::Pixels::NotKept);
  if (!gulpo::LoadAssets(pictures, assets, error)) {
    std::fprintf(stderr, "gulpo-board: cannot load the game's pictures: %s\n", error.c_str());
    return 1;
  }
  // The mask is set before the store, the pool and the server are made. Any thread started from
  // here on inherits it, so the stopping signals are left to the waiter's sigwait.
  const sigset_t signals = StopSignals();
  auto store = gulpo::board::OpenStore(cmd.db, error);
  if (!store) {
    std::fprintf(stderr, "gulpo-board: %s\n", error.c_str());
    return 1;
  }
  gulpo::replay::VerifyLimits limits;
  limits.maxBytes = gulpo::board::kMaxRecordingBytes;
  // hardware_concurrency returns 0 when the count is unknown, so at least one worker is kept.
  const std::size_t workers = cmd.workers ? cmd.workers : std::max(1u, std::thread::hardware_concurrency());
  gulpo::board::VerifyPool pool(assets, limits, workers, cmd.queue);
  gulpo::board::BoardServer server(cmd.server, *store, pool);
  // Bind gives the port actually taken, which for HOST:0 is the free one the system chose, or a
  // negative value on failure.
  const int port = server.Bind(error);
  if (port < 0) {
    std::fprintf(stderr, "gulpo-board: %s\n", error.c_str());
    return 1;
  }
  const bool v6 = cmd.server.host.find(':') != std::string::npos;
  std::printf("listening on http://%s%s%s:%d\n", v6 ? "[" : "", cmd.server.host.c_str(), v6 ? "]" : "", port);
  std::fflush(stdout);
  // A signal that comes before the server has begun accepting must still
  // stop it: the waiter asks again until Run has returned.
  std::promise<void> ran;
  std::future<void> ranFuture = ran.get_future();
  // Waits for SIGTERM, SIGINT or the main thread's SIGUSR1, then calls Stop every 100 ms until ran
  // is set. A Stop that lands before Run is accepting is therefore repeated rather than lost.
  std::thread waiter([&] {
    int sig = 0;
    sigwait(&signals, &sig);
    do server.Stop();
    while (ranFuture.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready);
  });
  // Run blocks until the server stops; only after it returns is ran set, which ends the waiter's
  // loop.
  const bool served = server.Run();
  ran.set_value();
  // If no signal came, the waiter is still in sigwait. SIGUSR1 is in the set it waits on, so it
  // wakes the waiter and join can return; the Stop it then makes comes after Run has returned.
  pthread_kill(waiter.native_handle(), SIGUSR1);
  waiter.join();
  return served ? 0 : 1;
}

// Percent-encodes every byte except letters, digits and - _ . ~ so that NAME stays one query
// value. "Ann B" becomes Ann%20B: the space is 0x20, giving hex[2] and hex[0]. Each byte of a
// multi-byte UTF-8 name is encoded on its own.
std::string EncodeQuery(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') out += static_cast<char>(c);
    else out += {'%', hex[c >> 4], hex[c & 15]};
  }
  return out;
}

// Turns the board's answer into a line on stdout and an exit status, 0 only for 201. A body that
// is not a JSON object still gets reported, with ? for each field and its first 200 bytes as the
// error.
int Report(const httplib::Result& result, const std::string& base) {
  if (!result) {
    std::fprintf(stderr, "gulpo-board: cannot reach the board at %s: %s\n", base.c_str(),
                 httplib::to_string(result.error()).c_str());
    return 1;
  }
  // With exceptions off, bad JSON yields a discarded value instead of throwing, and is_object then
  // rejects it.
  const nlohmann::json body = nlohmann::json::parse(result->body, nullptr, false);
  // dump prints the JSON value as written, so a string field comes out in quotes and a number as
  // digits.
  const auto text = [&](const char* key) {
    return body.is_object() && body.contains(key) ? body[key].dump() : std::string("?");
  };
  const std::string error = body.is_object() && body.contains("error") && body["error"].is_string()
                                ? body["error"].get<std::string>()
                                : result->body.substr(0, 200);
  switch (result->status) {
    case 201:
      std::printf("verified: the recording holds, %s points at level %s (%s speed, %s ticks)\n", text("score").c_str(),
                  text("level").c_str(), body.value("speed", "?").c_str(), text("ticks").c_str());
      std::printf("on the board: rank %s at %s speed, entry %s (%s/api/v1/games/%s)\n", text("rank").c_str(),
                  body.value("speed", "?").c_str(), text("id").c_str(), base.c_str(), text("id").c_str());
      return 0;
    case 422:
      std::printf("refused: %s (line %s, tick %s)\n", error.c_str(), text("line").c_str(), text("tick").c_str());
      return 1;
    // A recording already on the board counts as not taken, exit 1, just like a refusal.
    case 409: std::printf("already on the board as entry %s\n", text("id").c_str()); return 1;
    default: std::printf("not taken (HTTP %d): %s\n", result->status, error.c_str()); return 1;
  }
}

int Submit(const std::vector<std::string>& operands, const std::string& name) {
  if (operands.size() != 3) return Usage("submit takes URL FILE --name NAME");
  std::string base = operands[1];
  while (!base.empty() && base.back() == '/') base.pop_back();
  const std::size_t scheme = base.find("://");
  if (base.rfind("http://", 0) != 0 || base.size() <= 7) return Usage("the board's URL begins http://");
  const std::size_t slash = base.find('/', scheme + 3);
  const std::string origin = base.substr(0, slash), prefix = slash == std::string::npos ? "" : base.substr(slash);
  const gulpo::FileContents file = gulpo::ReadFileUpTo(operands[2], gulpo::board::kMaxRecordingBytes);
  // A file that is too large is the board's refusal, exit 1. A file that cannot be read is a usage
  // error, exit 2.
  if (file.status == gulpo::FileContents::Status::kTooLarge) {
    std::printf("not taken: %s is over the board's limit of 8 MiB\n", operands[2].c_str());
    return 1;
  }
  if (file.status != gulpo::FileContents::Status::kRead) {
    std::fprintf(stderr, "gulpo-board: cannot read %s: %s\n", operands[2].c_str(), file.why.c_str());
    return 2;
  }
  // The client gives up after 10 seconds trying to connect, and after 120 seconds waiting for the
  // answer that carries the verdict.
  httplib::Client client(origin);
  client.set_connection_timeout(10);
  client.set_read_timeout(120);
  return Report(client.Post(prefix + "/api/v1/games?name=" + EncodeQuery(name), file.bytes, "text/plain"), base);
}

// Options are read before the command is chosen, and every option goes through ReadServeOption, so
// a bad --workers is refused for submit too. --help or --version ends the reading where it stands,
// and --name is needed only by submit.
int Run(const std::vector<std::string>& args) {
  static const gulpo::KnownOption table[] = {
      {"help"},        {"version"},           {"db", true},       {"listen", true}, {"web", true},
      {"name", true},  {"submit-rate", true}, {"request-timeout", true},  {"workers", true}, {"queue", true},
  };
  const gulpo::CommandLine line = gulpo::ParseCommandLine(args, table);
  if (!line.Ok()) return Usage(line.error);
  ServeCommand serve;
  std::string name;
  bool nameGiven = false;
  for (const gulpo::GivenOption& o : line.options) {
    if (o.name == "help") return std::fputs(kUsage, stdout), 0;
    if (o.name == "version") return std::printf("gulpo-board %s\n", GULPO_VERSION), 0;
    if (o.name == "name") name = o.value, nameGiven = true;
    if (const std::string why = ReadServeOption(o, serve); !why.empty()) return Usage(why);
  }
  const std::string command = line.operands.empty() ? "" : line.operands[0];
  if (command == "submit") return nameGiven ? Submit(line.operands, name) : Usage("submit needs --name NAME");
  if (command == "serve" && line.operands.size() == 1) return Serve(serve);
  return Usage(command.empty() ? "say serve or submit" : "unknown command '" + command + "'");
}

}  // namespace

int main(int argc, char** argv) {
  // A write past a file-size limit fails (and the request gets 503) rather
  // than killing the server; a client gone mid-answer is not a signal.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  // Running out of memory in either command ends with one line on stderr and status 1.
  try {
    return Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::bad_alloc&) {
    std::fputs("gulpo-board: out of memory\n", stderr);
    return 1;
  }
}
