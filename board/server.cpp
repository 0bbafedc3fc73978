/*
 * Serves the board over HTTP with cpp-httplib. A pre-routing screen refuses a submission by its
 * address's rate or its name before the body is read. Handlers then answer from the store and the
 * verifying pool, and the library's own bare error answers are given JSON bodies too.
 * GuardedServer replaces the library's per-connection loop so that each request gets a deadline
 * for the whole request. Impl holds the config, the rate limit and the server, and BoardServer
 * only forwards to it.
 */
#include "board/server.h"

#include <httplib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <optional>
#include <nlohmann/json.hpp>

#include "board/connection.h"
#include "board/page.h"
#include "board/rate_limit.h"
#include "board/submission.h"
#include "files/settings_file.h"

namespace gulpo::board {
namespace {

using nlohmann::json;

// Set by a handler that answered without reading the request's body: the
// connection cannot carry another request after it.
thread_local bool closeAfterAnswer = false;

// Compact JSON (indent -1); with ensure_ascii false, valid UTF-8 passes through unescaped.
void SendJson(httplib::Response& res, int status, const json& body) {
  res.status = status;
  // A verdict's message may quote the recording; bytes that are not UTF-8
  // become U+FFFD rather than breaking the answer.
  res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

void SendError(httplib::Response& res, int status, const std::string& message) {
  SendJson(res, status, json{{"error", message}});
}

// Retry-After 5 tells a client that this 503 (database, busy pool or exception) is worth trying
// again in five seconds.
void SendUnavailable(httplib::Response& res, const std::string& message) {
  res.set_header("Retry-After", "5");
  SendError(res, 503, message);
}

// The full entry, as given for one game and after an add; the board's list sends a shorter set of
// fields per row.
json EntryJson(const Entry& e) {
  return json{{"id", e.id},          {"name", e.name},       {"score", e.score},     {"level", e.level},
              {"speed", e.speed},    {"rank", e.rank},       {"ticks", e.ticks},     {"players", e.players},
              {"version", e.version}, {"rules", e.rules},    {"date", e.date},       {"pace", e.pace}};
}

// Words for the statuses the library answers by itself; 413 quotes kMaxRecordingBytes, 8 << 20
// bytes, as 8 MiB.
std::string LibraryAnswer(int status) {
  switch (status) {
    case 400: return "the request is malformed";
    case 404: return "there is nothing at this address";
    case 405: return "this address does not take that method";
    case 413: return "the recording is over the limit of 8 MiB";
    case 414: return "the address is too long";
    default: return "the request could not be answered (HTTP " + std::to_string(status) + ")";
  }
}

// A whole number from `text` in [low, high]; nothing else is one.
bool ParseNumber(const std::string& text, std::int64_t low, std::int64_t high, std::int64_t& out) {
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, out);
  // from_chars takes an optional minus but no plus or spaces, and p == end refuses trailing text:
  // "50" gives 50, while "5x", " 5" and "+5" fail, and "-1" parses but then fails a low bound of
  // 1.
  return ec == std::errc() && p == end && !text.empty() && out >= low && out <= high;
}

// The server library with each connection read through Connection, so a
// whole request has a deadline and not only each read.
class GuardedServer final : public httplib::Server {
 public:
  // requestSeconds bounds a whole request, apart from the library's per-read and per-write
  // timeouts.
  explicit GuardedServer(int requestSeconds) : requestTime_(std::chrono::seconds(requestSeconds)) {}
  socket_t ListeningSocket() const { return svr_sock_; }

 private:
  // Each pass serves one request. After the first, it waits up to the keep-alive time for more
  // bytes, giving up early when the server stops, and then sets a fresh deadline for the whole
  // request. The loop ends after keep_alive_max_count requests, when the library has closed the
  // connection, or when a handler left the body unread.
  bool process_and_close_socket(socket_t sock) override {
    Connection conn(sock, std::chrono::seconds(read_timeout_sec_), std::chrono::seconds(write_timeout_sec_));
    const auto keepAlive = std::chrono::seconds(keep_alive_timeout_sec_);
    for (std::size_t n = 0; n < keep_alive_max_count_; ++n) {
      if (n > 0 && !conn.WaitForMore(keepAlive, [this] { return !is_running(); })) break;
      conn.SetDeadline(Connection::Clock::now() + requestTime_);
      // Reset for each request: the flag belongs to the thread, which may have served other
      // connections before this one.
      closeAfterAnswer = false;
      bool closed = false;
      // Marks the last request, so the library closes after answering it when the count is used up
      // or the server is stopping.
      const bool last = n + 1 == keep_alive_max_count_ || !is_running();
      if (!process_request(conn, last, closed, nullptr) || closed || closeAfterAnswer) break;
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return true;
  }

  std::chrono::seconds requestTime_;
};

}  // namespace

class BoardServer::Impl {
 public:
  Impl(ServerConfig config, Store& store, VerifyPool& verifier)
      : config_(std::move(config)),
        store_(store),
        verifier_(verifier),
        limit_(config_.submitsPerMinute, config_.submitBurst),
        http_(config_.requestSeconds) {
    // The pool's size is the number of connections served at once, because a thread keeps its
    // connection for all of that connection's requests.
    const std::size_t threads = static_cast<std::size_t>(config_.threads);
    http_.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    // A body whose length passes kMaxRecordingBytes gets the library's 413, which the error
    // handler then puts in words.
    http_.set_payload_max_length(kMaxRecordingBytes);
    // Each read waits at most 5 s, or less when the whole request is allowed less, so one read
    // never outlasts the request's deadline.
    http_.set_read_timeout(std::min(5, config_.requestSeconds), 0);
    http_.set_write_timeout(10, 0);
    http_.set_keep_alive_timeout(2);
    // A connection serves at most 100 requests and waits at most 2 s idle between them (see
    // process_and_close_socket).
    http_.set_keep_alive_max_count(100);
    Route();
  }

  int Bind(std::string& error) {
    // Port 0 lets the kernel pick one, and that port is returned; otherwise the configured port is
    // returned on success.
    const int port = config_.port == 0 ? http_.bind_to_any_port(config_.host)
                                       : (http_.bind_to_port(config_.host, config_.port) ? config_.port : -1);
    if (port < 0) {
      error = "cannot listen on " + config_.host + ":" + std::to_string(config_.port) + ": " + std::strerror(errno);
      return -1;
    }
    // The library's backlog is a handful; a burst of connections should
    // wait in the kernel's queue, not be dropped.
    ::listen(http_.ListeningSocket(), SOMAXCONN);
    return port;
  }

  bool Run() { return http_.listen_after_bind(); }
  void Stop() { http_.stop(); }

 private:
  void Route() {
    // Screen's true lets routing go on (Unhandled); false means Screen has written the answer, and
    // no handler runs.
    http_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      return Screen(req, res) ? httplib::Server::HandlerResponse::Unhandled
                              : httplib::Server::HandlerResponse::Handled;
    });
    http_.Get("/", [](const httplib::Request&, httplib::Response& res) {
      // The page's script and style load from this same origin, which is the only source the
      // policy admits.
      res.set_header("Content-Security-Policy", "default-src 'self'; object-src 'none'; base-uri 'none'");
      res.set_content(kBoardPageHtml, "text/html; charset=utf-8");
    });
    http_.Get("/board.css", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(kBoardPageStyle, "text/css; charset=utf-8");
    });
    http_.Get("/board.js", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(kBoardPageScript, "text/javascript; charset=utf-8");
    });
    http_.Get("/api/v1/board", [this](const httplib::Request& req, httplib::Response& res) { ListBoard(req, res); });
    // [^/]* also matches an empty id, which EntryId then refuses with a 400.
    http_.Get(R"(/api/v1/games/([^/]*))",
              [this](const httplib::Request& req, httplib::Response& res) { ShowEntry(req, res); });
    http_.Get(R"(/api/v1/games/([^/]*)/recording)",
              [this](const httplib::Request& req, httplib::Response& res) { SendRecording(req, res); });
    http_.Post("/api/v1/games", [this](const httplib::Request& req, httplib::Response& res) { Submit(req, res); });
    if (!config_.webDir.empty()) {
      http_.set_mount_point("/play", config_.webDir);
      // Sends a bare /play to the mounted folder at /play/.
      http_.Get("/play", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/play/"); });
    }
    // The library's own answers (404, 413, 400 for a malformed request)
    // carry no body: give each one in words, as JSON like the rest.
    http_.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
      // A handler's own error answer already has a body and is left as it is; only the library's
      // bare answers are filled in.
      if (!res.body.empty()) return;
      // The library holds a form's body to a few KiB: say what to send instead.
      const bool form = req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0;
      SendError(res, res.status, res.status == 413 && form
                                     ? "send the recording as text/plain or application/octet-stream, not as a form"
                                     : LibraryAnswer(res.status));
    });
    // An exception that escapes a handler becomes a retryable 503 with a JSON body.
    http_.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
      SendUnavailable(res, "the server could not finish this request");
    });
    http_.set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
      // Runs after every routed answer, so the JSON, the page and the recordings all go out with
      // nosniff.
      res.set_header("X-Content-Type-Options", "nosniff");
    });
  }

  // Before a submission's body is read: its address's rate and its name.
  // Answering here leaves the body unread, so the connection then closes.
  bool Screen(const httplib::Request& req, httplib::Response& res) {
    // Only a new submission is screened; every other request goes straight on to routing.
    if (req.method != "POST" || req.path != "/api/v1/games") return true;
    std::string name, why;
    // The rate is spent before the name is checked, so a submission refused for its name still
    // uses up a token.
    if (!limit_.Allow(req.remote_addr, RateLimit::Clock::now())) {
      res.set_header("Retry-After", "60");
      SendError(res, 429, "too many submissions from this address; try again in a minute");
    } else if (!CheckName(req.get_param_value("name"), name, why)) {
      SendError(res, 400, why);
    } else {
      return true;
    }
    // The flag ends the connection loop after this answer, and Connection: close tells the client
    // the same.
    closeAfterAnswer = true;
    res.set_header("Connection", "close");
    return false;
  }

  // A copy already on the board is answered from its digest, before the
  // costly verifying; Add still settles two copies that arrive together.
  void Submit(const httplib::Request& req, httplib::Response& res) {
    Submission sub;
    std::string why;
    // Screen has already refused a bad name, so only the name that CheckName writes is wanted
    // here.
    CheckName(req.get_param_value("name"), sub.name, why);
    // The digest covers the body's bytes only, so the same recording sent under another name is
    // still a duplicate.
    sub.digest = Digest(req.body);
    Entry entry;
    switch (store_.Find(sub.digest, entry.id, why)) {
      case StoreStatus::Ok: return SendDuplicate(res, entry);
      case StoreStatus::NotFound: break;
      default: return SendUnavailable(res, "the board's database is unavailable: " + why);
    }
    // An empty optional means the pool has no room for this recording right now, so the client is
    // told to retry.
    const std::optional<replay::Verdict> verdict = verifier_.Verify(req.body);
    if (!verdict) return SendUnavailable(res, "the board is busy verifying; try again soon");
    const replay::Verdict& v = *verdict;
    if (!v.Holds()) {
      // 422: the recording does not verify; the verdict's line, tick and claim go out with its
      // message.
      return SendJson(res, 422, json{{"error", v.message}, {"line", v.line}, {"tick", v.tick}, {"claim", v.claim}});
    }
    // A verdict that holds can still yield no entry; its reason is sent with line and tick 0.
    if (!EntryFromVerdict(v, sub, why)) return SendJson(res, 422, json{{"error", why}, {"line", 0}, {"tick", 0}});
    // The body is copied in only after verifying, so a refused recording never costs the copy.
    sub.recording = req.body;
    switch (store_.Add(sub, entry, why)) {
      case StoreStatus::Ok: {
        json body = EntryJson(entry);
        res.set_header("Location", "/api/v1/games/" + std::to_string(entry.id));
        return SendJson(res, 201, body);
      }
      // Duplicate here means another copy was added between Find and Add; Add fills `entry` with
      // the one already there.
      case StoreStatus::Duplicate: return SendDuplicate(res, entry);
      default: return SendUnavailable(res, "the board's database is unavailable: " + why);
    }
  }

  static void SendDuplicate(httplib::Response& res, const Entry& entry) {
    SendJson(res, 409, json{{"error", "this recording is already on the board"}, {"id", entry.id}});
  }

  void ListBoard(const httplib::Request& req, httplib::Response& res) {
    // The defaults give the main list: normal speed, pace 100, ranks 1 to 50.
    const std::string speed = req.has_param("speed") ? req.get_param_value("speed") : "normal";
    std::int64_t limit = 50, offset = 0;
    if (!IsSpeed(speed)) return SendError(res, 400, "speed is normal, turbo or expert");
    // Full pace is the main list; each slower pace has one of its own.
    const std::optional<int> pace = PaceFromText(req.has_param("pace") ? req.get_param_value("pace") : "100");
    if (!pace) return SendError(res, 400, "pace is 100, 90, 80, 70, 60 or 50");
    // E.g. limit=500 passes, while limit=0, 501 or 5x gets a 400.
    if (req.has_param("limit") && !ParseNumber(req.get_param_value("limit"), 1, 500, limit)) {
      return SendError(res, 400, "limit is a whole number from 1 to 500");
    }
    if (req.has_param("offset") && !ParseNumber(req.get_param_value("offset"), 0, 1'000'000'000, offset)) {
      return SendError(res, 400, "offset is a whole number from 0 on");
    }
    BoardPage page;
    std::string why;
    if (store_.Board(speed, *pace, limit, offset, page, why) != StoreStatus::Ok) {
      return SendUnavailable(res, "the board's database is unavailable: " + why);
    }
    json entries = json::array();
    // Each row's rank comes from the store, counted from offset + 1 on this list.
    for (const Entry& e : page.entries) {
      entries.push_back(json{{"rank", e.rank}, {"id", e.id}, {"name", e.name}, {"score", e.score},
                             {"level", e.level}, {"date", e.date}});
    }
    SendJson(res, 200,
             json{{"speed", speed}, {"pace", *pace}, {"total", page.total}, {"entries", std::move(entries)}});
  }

  // The id in the path, or an answer saying what is wrong with it.
  bool EntryId(const httplib::Request& req, httplib::Response& res, std::int64_t& id) {
    // matches[1] is the id captured by the route's pattern; an empty id, 0, a negative number or
    // text all get a 400.
    if (ParseNumber(req.matches[1].str(), 1, INT64_MAX, id)) return true;
    SendError(res, 400, "an entry's id is a whole number from 1 on");
    return false;
  }

  void ShowEntry(const httplib::Request& req, httplib::Response& res) {
    std::int64_t id = 0;
    if (!EntryId(req, res, id)) return;
    Entry entry;
    std::string why;
    switch (store_.Get(id, entry, why)) {
      case StoreStatus::Ok: return SendJson(res, 200, EntryJson(entry));
      case StoreStatus::NotFound: return SendError(res, 404, "no entry has that id");
      default: return SendUnavailable(res, "the board's database is unavailable: " + why);
    }
  }

  void SendRecording(const httplib::Request& req, httplib::Response& res) {
    std::int64_t id = 0;
    if (!EntryId(req, res, id)) return;
    std::string bytes, why;
    switch (store_.Recording(id, bytes, why)) {
      case StoreStatus::Ok:
        // E.g. id 42 downloads as gulpo-board-42.script; attachment has a browser save the file
        // rather than show it.
        res.set_header("Content-Disposition", "attachment; filename=\"gulpo-board-" + std::to_string(id) + ".script\"");
        return res.set_content(std::move(bytes), "text/plain; charset=utf-8");
      case StoreStatus::NotFound: return SendError(res, 404, "no entry has that id");
      default: return SendUnavailable(res, "the board's database is unavailable: " + why);
    }
  }

  // config_ is declared first so that it is built before limit_ and http_, whose initializers read
  // it after the move.
  ServerConfig config_;
  Store& store_;
  VerifyPool& verifier_;
  RateLimit limit_;
  GuardedServer http_;
};

BoardServer::BoardServer(ServerConfig config, Store& store, VerifyPool& verifier)
    : impl_(std::make_unique<Impl>(std::move(config), store, verifier)) {}
// Defined here, where Impl is complete, because unique_ptr's deleter needs the whole type.
BoardServer::~BoardServer() = default;
int BoardServer::Bind(std::string& error) { return impl_->Bind(error); }
bool BoardServer::Run() { return impl_->Run(); }
void BoardServer::Stop() { impl_->Stop(); }

}  // namespace gulpo::board
