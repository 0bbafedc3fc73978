// A live gulpo-board on 127.0.0.1, asked over HTTP: each answer of the
// API, the faults it must survive, its stopping, and two servers sharing
// one PostgreSQL.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "files/files.h"
#include "replay/script.h"
#include "replay/verify.h"
#include "tests/board/live_board.h"
#include "tests/board/postgres_server.h"

namespace gulpo::board {
namespace {

using nlohmann::json;
using testing::LiveBoard;
using testing::StampedRecording;
using testing::TempFolder;

// A recording of a short game of its own for each `seed`: a game started,
// played for a while that depends on the seed, then quit.
std::string SeededRecording(int seed) {
  // Each seed gives a different wait, 5000 + 17 × seed ms (seed 3 waits 5051), so the recordings
  // differ and none is turned away as one already taken.
  TempFolder folder;
  const std::string script = folder.Path() + "/s.script";
  {
    std::FILE* f = std::fopen(script.c_str(), "w");
    std::fprintf(f, "key I\nkey 1\nwait %d\nkey ESC\n", 5000 + 17 * seed);
    std::fclose(f);
  }
  const std::string out = folder.Path() + "/s.rec";
  const std::string command =
      "'" + testing::SimProgram() + "' --stamp '" + out + "' '" + script + "' >/dev/null 2>&1";
  // Throws rather than returning empty bytes, so the test ends with gulpo-sim's failure.
  if (std::system(command.c_str()) != 0) throw std::runtime_error("gulpo-sim --stamp failed");
  std::FILE* f = std::fopen(out.c_str(), "rb");
  std::string bytes;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
  std::fclose(f);
  return bytes;
}

// Percent-encodes every byte but letters and digits: "  <b>Ann</b>  " becomes
// "%20%20%3Cb%3EAnn%3C%2Fb%3E%20%20"; the four bytes of hex hold "%XX" and its terminator.
std::string Encode(const std::string& s) {
  std::string out;
  char hex[4];
  for (unsigned char c : s) {
    if (std::isalnum(c)) out += static_cast<char>(c);
    else std::snprintf(hex, sizeof hex, "%%%02X", c), out += hex;
  }
  return out;
}

// Connects a raw socket to the board.
int Connect(int port) {
  // Gives -1 when the connection fails, which the thousand-connection test counts as refused.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// True when the peer has closed (or reset) the connection within `ms`.
bool ClosedWithin(int fd, int ms) {
  // Data that arrives first makes recv return more than zero and so counts as not closed; 0 (end
  // of stream) or an error (reset) counts as closed.
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, ms) <= 0) return false;
  char c[256];
  return recv(fd, c, sizeof c, MSG_DONTWAIT) <= 0;
}

// One whole answer of the board on `fd` (its head, and its body by its
// Content-Length); what came before the connection closed if it did.
std::string ReadAnswer(int fd) {
  std::string got;
  char c;
  pollfd p{fd, POLLIN, 0};
  std::size_t need = std::string::npos;
  // Byte by byte, so nothing past this answer is consumed and a later answer on the same
  // connection can still be read.
  while (got.size() != need && poll(&p, 1, 60000) > 0 && recv(fd, &c, 1, 0) == 1) {
    got += c;
    // Once the head ends, the target becomes head plus Content-Length: a 120-byte head with
    // Content-Length: 30 stops at 150 bytes; with no such header it stops at the head.
    if (need == std::string::npos && got.size() >= 4 && got.compare(got.size() - 4, 4, "\r\n\r\n") == 0) {
      const std::size_t at = got.find("Content-Length: ");
      need = got.size() + (at == std::string::npos ? 0 : std::stoul(got.substr(at + 16)));
    }
  }
  return got;
}

// Each test gets its own folder and SQLite database; Start may be called again to run a fresh
// server on the same database.
class BoardTest : public ::testing::Test {
 protected:
  void Start(std::vector<std::string> extra = {}, testing::Limits limits = {}) {
    // Port 0 lets the kernel pick a free port; LiveBoard learns which one from the server's
    // listening line.
    std::vector<std::string> args = {"--db", db_, "--listen", "127.0.0.1:0"};
    args.insert(args.end(), extra.begin(), extra.end());
    // The new LiveBoard is made before the old one is destroyed; the tests that call Start twice
    // have already reaped the first server, so its destructor has nothing to kill.
    board_ = std::make_unique<LiveBoard>(args, limits);
    ASSERT_TRUE(board_->Started()) << board_->Error();
  }
  std::unique_ptr<httplib::Client> Client() const {
    // A new client for each call, with a 60 s read timeout so that slow verification is waited
    // for.
    auto c = std::make_unique<httplib::Client>(board_->Url());
    c->set_read_timeout(60);
    return c;
  }
  httplib::Result Post(const std::string& name, const std::string& body) const {
    return Client()->Post("/api/v1/games?name=" + Encode(name), body, "text/plain");
  }
  // Parsing does not throw: bad JSON gives a discarded value and a missing answer a null one, so
  // either shows up as a failed expectation.
  json Json(const httplib::Result& r) const { return r ? json::parse(r->body, nullptr, false) : json(); }
  // The status of an answer, -1 when there was none (the server is gone).
  static int Status(const httplib::Result& r) { return r ? r->status : -1; }

  // Declared first so db_'s initializer can use its path; board_ comes last so the server is
  // destroyed before the folder with its database is removed.
  TempFolder folder_;
  std::string db_ = "sqlite:" + folder_.Path() + "/board.db";
  std::unique_ptr<LiveBoard> board_;
};

TEST_F(BoardTest, EachBadRequestIsAnsweredInWords) {
  // The many posts below all come from one address, as in the other tests that pass --submit-rate
  // 0.
  Start({"--submit-rate", "0"});
  struct Case {
    const char* method;
    std::string target;
    std::string body;
    int status;
    const char* says;
    const char* type = "text/plain";
  };
  const Case cases[] = {
      {"POST", "/api/v1/games?name=ann", "key 1\nwait 100\n", 422, "no stamp"},
      {"POST", "/api/v1/games?name=ann", "", 422, "no stamp"},
      {"POST", "/api/v1/games", "x", 400, "1 to 16"},
      {"POST", "/api/v1/games?name=%20%20%09", "x", 400, "1 to 16"},
      {"POST", "/api/v1/games?name=abcdefghijklmnopq", "x", 400, "1 to 16"},
      {"POST", "/api/v1/games?name=a%0Ab", "x", 400, "control"},
      {"POST", "/api/v1/games?name=a%FFb", "x", 400, "UTF-8"},
      {"POST", "/api/v1/games?name=ann", std::string(9u << 20, 'k'), 413, "8 MiB"},
      // A form's body is held to a few KiB by the library: the answer says what to send.
      {"POST", "/api/v1/games?name=ann", std::string(20000, 'k'), 413, "text/plain", "application/x-www-form-urlencoded"},
      {"GET", "/api/v1/board?speed=fast", "", 400, "normal, turbo or expert"},
      {"GET", "/api/v1/board?pace=65", "", 400, "pace is 100, 90, 80, 70, 60 or 50"},
      {"GET", "/api/v1/board?speed=turbo&pace=", "", 400, "pace"},
      {"GET", "/api/v1/board?speed=turbo&limit=0", "", 400, "limit"},
      {"GET", "/api/v1/board?limit=501", "", 400, "limit"},
      {"GET", "/api/v1/board?offset=-1", "", 400, "offset"},
      {"GET", "/api/v1/board?offset=1e3", "", 400, "offset"},
      {"GET", "/api/v1/games/abc", "", 400, "whole number"},
      {"GET", "/api/v1/games/0", "", 400, "whole number"},
      {"GET", "/api/v1/games/-3", "", 400, "whole number"},
      {"GET", "/api/v1/games/1%27%20OR%201=1", "", 400, "whole number"},
      {"GET", "/api/v1/games/99999999999999999999999", "", 400, "whole number"},
      {"GET", "/api/v1/games/77", "", 404, "no entry"},
      {"GET", "/api/v1/games/77/recording", "", 404, "no entry"},
      {"GET", "/api/v1/nothing", "", 404, "nothing at this address"},
  };
  for (const Case& c : cases) {
    auto client = Client();
    // GET cases send no body; POST cases send theirs with the case's content type.
    const httplib::Result r = std::string(c.method) == "GET" ? client->Get(c.target)
                                                               : client->Post(c.target, c.body, c.type);
    // No result means the connection failed, not that the status was wrong, and the loop stops
    // there.
    ASSERT_TRUE(r) << c.target << ": " << httplib::to_string(r.error());
    EXPECT_EQ(r->status, c.status) << c.method << " " << c.target;
    const json body = Json(r);
    // Every refusal, whatever its status, must be a JSON object whose error string contains the
    // case's words.
    ASSERT_TRUE(body.is_object() && body["error"].is_string()) << c.target << ": " << r->body;
    EXPECT_NE(body["error"].get<std::string>().find(c.says), std::string::npos) << c.target << ": " << r->body;
  }
  // A request that is not HTTP gets its 400 and the server goes on.
  const int fd = Connect(board_->Port());
  ASSERT_GE(fd, 0);
  const std::string junk = "HELLO\x01 there\r\n\r\n";
  // MSG_NOSIGNAL keeps a closed socket from ending the test with SIGPIPE.
  send(fd, junk.data(), junk.size(), MSG_NOSIGNAL);
  EXPECT_EQ(ReadAnswer(fd).substr(0, 12), "HTTP/1.1 400");
  close(fd);
  EXPECT_EQ(Client()->Get("/api/v1/board")->status, 200);
}

TEST_F(BoardTest, AHoldingRecordingIsRankedKeptByteForByteAndTakenOnce) {
  Start();
  const std::string recording = StampedRecording("power_pill_ghost");
  // Sent with spaces around the name and tags in it: the board trims the spaces and keeps the tags
  // as text.
  const httplib::Result r = Post("  <b>Ann</b>  ", recording);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 201) << r->body;
  const json entry = Json(r);
  for (const char* key : {"id", "name", "score", "level", "speed", "rank", "ticks", "players", "version"}) {
    EXPECT_TRUE(entry.contains(key)) << key << " in " << r->body;
  }
  EXPECT_EQ(entry["name"], "<b>Ann</b>");
  EXPECT_EQ(entry["rank"], 1);
  EXPECT_GT(entry["ticks"].get<int>(), 0);
  const std::string id = std::to_string(entry["id"].get<long>());
  EXPECT_EQ(r->get_header_value("Location"), "/api/v1/games/" + id);

  const httplib::Result got = Client()->Get("/api/v1/games/" + id);
  ASSERT_EQ(got->status, 200);
  EXPECT_EQ(Json(got)["score"], entry["score"]);
  const httplib::Result bytes = Client()->Get("/api/v1/games/" + id + "/recording");
  ASSERT_EQ(bytes->status, 200);
  // The stored recording must match the posted bytes exactly.
  EXPECT_EQ(bytes->body, recording);

  const json board = Json(Client()->Get("/api/v1/board?speed=" + entry["speed"].get<std::string>()));
  EXPECT_EQ(board["total"], 1);
  EXPECT_EQ(board["entries"][0]["name"], "<b>Ann</b>");
  EXPECT_EQ(board["entries"][0]["id"], entry["id"]);

  // The same bytes under another name get 409, and the answer points at the entry that holds them.
  const httplib::Result again = Post("Bob", recording);
  EXPECT_EQ(again->status, 409);
  EXPECT_EQ(Json(again)["id"], entry["id"]);
  // Edited inputs, an edited claim, a stamp with its checks taken out:
  // none of them holds.
  struct Edit {
    std::string from, to;
  };
  const Edit edits[] = {{"wait 5300", "wait 5290"}, {"score 520", "score 5200"}, {"# rules: 1", "# rules: 9"},
                        {"# gulpo-recording:", "# just a script:"}};
  for (const Edit& e : edits) {
    std::string edited = recording;
    // Stops the test if the stamped recording lacks the text, so an edit never quietly tests
    // nothing.
    const std::size_t at = edited.find(e.from);
    ASSERT_NE(at, std::string::npos) << e.from;
    edited.replace(at, e.from.size(), e.to);
    const httplib::Result forged = Post("Eve", edited);
    EXPECT_EQ(forged->status, 422) << e.to << ": " << forged->body;
    const json body = Json(forged);
    EXPECT_TRUE(body["error"].is_string() && body["line"].is_number() && body["tick"].is_number()) << forged->body;
  }
}

// A recording stamped as the window stamps a game played at `pace`, with
// the game's own pictures (those the board verifies with).
std::string PacedRecording(const std::string& script, int pace) {
  const std::string program = testing::SimProgram();
  // The pictures come from gulpo-sim's folder: "/b/bin/gulpo-sim" gives "/b/bin".
  gulpo::FolderPictures pictures(program.substr(0, program.rfind('/')), gulpo::Pixels::NotKept);
  gulpo::Assets assets;
  std::string error;
  // EXPECT, not ASSERT: a function that returns a value cannot use ASSERT, so a failure is
  // reported and stamping goes on.
  EXPECT_TRUE(gulpo::LoadAssets(pictures, assets, error)) << error;
  const gulpo::replay::ParsedScript parsed = gulpo::replay::ParseScript(script);
  EXPECT_TRUE(parsed.Ok()) << parsed.error;
  gulpo::replay::RecordingHeader header{"1.0.0", "", "", "today"};
  header.pace = pace;
  // Stamped in this process rather than by gulpo-sim, so the header can carry the pace.
  return gulpo::replay::StampScript(parsed.steps, assets, header);
}

// A paced game goes on its pace's list, never the main one; its pace line
// edited (to pass as a full-pace game) departs.
TEST_F(BoardTest, APacedGameIsListedAtItsPaceAlone) {
  Start();
  const std::string recording = PacedRecording("key I\nkey 1\nwait 9000\nkey ESC\n", 70);
  ASSERT_NE(recording.find("\n# pace: 70\n"), std::string::npos);
  const httplib::Result r = Post("Slow", recording);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 201) << r->body;
  EXPECT_EQ(Json(r)["pace"], 70);
  EXPECT_EQ(Json(r)["rank"], 1);
  const json main = Json(Client()->Get("/api/v1/board?speed=normal"));
  EXPECT_EQ(main["total"], 0) << main.dump();
  const json paced = Json(Client()->Get("/api/v1/board?speed=normal&pace=70"));
  EXPECT_EQ(paced["pace"], 70);
  ASSERT_EQ(paced["total"], 1) << paced.dump();
  EXPECT_EQ(paced["entries"][0]["name"], "Slow");
  for (const std::string& to : {std::string("# no pace"), std::string("# pace: 100"), std::string("# pace: 50")}) {
    std::string edited = recording;
    // 10 is the length of "# pace: 70"; each replacement claims no pace or another one, and each
    // must be refused.
    edited.replace(edited.find("# pace: 70"), 10, to);
    const httplib::Result forged = Post("Eve", edited);
    EXPECT_EQ(Status(forged), 422) << to << ": " << (forged ? forged->body : "");
  }
  // The refused forgeries left the main list empty.
  EXPECT_EQ(Json(Client()->Get("/api/v1/board?speed=normal"))["total"], 0);
}

TEST_F(BoardTest, OneAddressOverItsRateIsToldToWait) {
  Start({"--submit-rate", "1"});
  std::vector<int> statuses;
  // With the limit on, ten of the twelve invalid posts are still judged (422) before the last is
  // refused with 429.
  for (int i = 0; i < 12; ++i) statuses.push_back(Status(Post("ann", "not a recording")));
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 422), 10);
  EXPECT_EQ(statuses.back(), 429);
  EXPECT_EQ(Client()->Get("/api/v1/board")->status, 200);  // reading is not limited
}

TEST_F(BoardTest, ALockedDatabaseAnswers503AndTheServerStaysUp) {
  Start();
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((folder_.Path() + "/board.db").c_str(), &other), SQLITE_OK);
  // An exclusive transaction on a second connection holds the database lock until the COMMIT
  // below.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  const std::string recording = StampedRecording("power_pill_ghost");
  const httplib::Result locked = Post("ann", recording);
  ASSERT_EQ(Status(locked), 503);
  EXPECT_NE(Json(locked)["error"].get<std::string>().find("database"), std::string::npos);
  EXPECT_EQ(Status(Client()->Get("/api/v1/board")), 200);  // the log still lets it read
  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  // The post refused with 503 was not kept, so the same bytes are taken now with 201.
  EXPECT_EQ(Status(Post("ann", recording)), 201);
}

TEST_F(BoardTest, AFullDiskAnswers503AndTheServerStaysUp) {
  // No file of the server may grow past 96 KiB: the database's log soon
  // meets that, as a full disk would stop it.
  Start({}, testing::Limits{96 * 1024});
  const std::string recording = StampedRecording("power_pill_ghost");
  std::map<int, int> statuses;
  // Distinct seeded recordings, so none is a duplicate; the loop ends at the first 503 or after 40
  // posts, and reading statuses[503] inserts a zero count.
  for (int seed = 0; seed < 40 && statuses[503] == 0; ++seed) {
    ++statuses[Status(Post("ann", SeededRecording(seed)))];
  }
  EXPECT_GE(statuses[503], 1);
  // -1 would mean a request got no answer at all.
  EXPECT_EQ(statuses[-1], 0);
  EXPECT_EQ(Status(Client()->Get("/api/v1/board")), 200);
  // Wait(0) gives -1 only while the server still runs.
  EXPECT_EQ(board_->Wait(0), -1) << "the server ended: " << board_->Stderr();
}

TEST_F(BoardTest, AClientThatTricklesItsRequestIsCutOff) {
  Start({"--request-timeout", "2"});
  const int fd = Connect(board_->Port());
  ASSERT_GE(fd, 0);
  const std::string request = "GET /api/v1/board?speed=normal&limit=10 HTTP/1.1\r\nHost: x\r\n\r\n";
  const auto start = std::chrono::steady_clock::now();
  bool cut = false;
  // The 61-byte request at one byte per 400 ms would take about 24 s; with a 2 s request timeout
  // the server must close well before that, within the 10 s allowed.
  for (std::size_t i = 0; i < request.size() && !cut; ++i) {
    if (send(fd, &request[i], 1, MSG_NOSIGNAL) != 1) cut = true;
    else cut = ClosedWithin(fd, 400);  // a byte every 400 ms: never a wait per read runs out
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  close(fd);
  EXPECT_TRUE(cut) << "the whole request went through in " << seconds << " s";
  EXPECT_LT(seconds, 10);
  EXPECT_EQ(Client()->Get("/api/v1/board")->status, 200);
}

TEST_F(BoardTest, AThousandConnectionsAtOnceAreAnsweredOrRefusedCleanly) {
  Start();
  rlimit r{};
  getrlimit(RLIMIT_NOFILE, &r);
  // Raises the soft limit on open files to at least 4096 where the hard limit allows, so this
  // process can hold 1000 sockets at once.
  r.rlim_cur = std::max<rlim_t>(r.rlim_cur, std::min<rlim_t>(r.rlim_max, 4096));
  setrlimit(RLIMIT_NOFILE, &r);
  std::vector<int> fds;
  // Every connection is opened before any request is sent, so the server has them all at once.
  for (int i = 0; i < 1000; ++i) fds.push_back(Connect(board_->Port()));
  const std::string request = "GET /api/v1/board HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  for (int fd : fds) {
    if (fd >= 0) send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  }
  int answered = 0, refused = 0, other = 0;
  for (int fd : fds) {
    if (fd < 0) {
      ++refused;
      continue;
    }
    std::string got;
    char buf[4096];
    pollfd p{fd, POLLIN, 0};
    // Connection: close lets each answer be read until the server closes the socket.
    while (poll(&p, 1, 60000) > 0) {
      const ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    close(fd);
    // An empty read means the server closed without answering, counted as refused; anything else
    // that is not a 200, such as a cut-off answer, fails the test.
    if (got.rfind("HTTP/1.1 200", 0) == 0) ++answered;
    else if (got.empty()) ++refused;
    else ++other;
  }
  EXPECT_EQ(answered + refused, 1000);
  EXPECT_EQ(other, 0);
  EXPECT_GT(answered, 0);
  EXPECT_EQ(Client()->Get("/api/v1/board")->status, 200);
}

TEST_F(BoardTest, SigtermAnswersTheRequestInHandThenExitsZero) {
  Start();
  const int fd = Connect(board_->Port());
  ASSERT_GE(fd, 0);
  // A first answer on the connection: the server has it in hand.
  const std::string first = "GET /api/v1/board HTTP/1.1\r\nHost: x\r\n\r\n";
  send(fd, first.data(), first.size(), MSG_NOSIGNAL);
  // This first answer shows the connection was accepted and is being served before the signal is
  // sent.
  ASSERT_EQ(ReadAnswer(fd).substr(0, 12), "HTTP/1.1 200");
  const std::string recording = StampedRecording("power_pill_ghost");
  const std::string request = "POST /api/v1/games?name=ann HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\n"
                              "Content-Length: " + std::to_string(recording.size()) + "\r\n\r\n" + recording;
  // The whole POST is sent before SIGTERM, so the server already has it when told to stop.
  ASSERT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
  board_->Signal(SIGTERM);
  const std::string got = ReadAnswer(fd);
  close(fd);
  EXPECT_EQ(got.substr(0, 12), "HTTP/1.1 201") << got;
  // After answering the request it must exit 0 within a minute.
  EXPECT_EQ(board_->Wait(60), 0) << board_->Stderr();
  // And it is on the board for the next server.
  Start();
  // A new server on the same database: the one entry must appear on exactly one of the three speed
  // lists.
  EXPECT_EQ(Json(Client()->Get("/api/v1/board?speed=" + std::string("normal")))["total"].get<int>() +
                Json(Client()->Get("/api/v1/board?speed=turbo"))["total"].get<int>() +
                Json(Client()->Get("/api/v1/board?speed=expert"))["total"].get<int>(),
            1);
}

// A session of `minutes` of play: the arrows change every 400 ms, and a coin
// and a start now and then begin a new game whenever the last is over.
std::string LongRecording(int minutes) {
  static const char* arrows[] = {"UP", "LEFT", "DOWN", "RIGHT", "UP", "RIGHT", "DOWN", "LEFT"};
  TempFolder folder;
  std::string script = "key I\nkey 1\n";
  // Steps of 400 ms: 120 minutes give 18000 arrow changes, and ms % 5000 == 0 holds only on
  // multiples of 10000 ms, so a coin and start come every 10 s.
  for (int ms = 0, arrow = 0; ms < minutes * 60000; ms += 400, ++arrow) {
    if (ms % 5000 == 0) script += "key I\nkey 1\n";
    script += std::string("release ") + arrows[arrow % 8] + "\npress " + arrows[(arrow + 1) % 8] + "\nwait 400\n";
  }
  const std::string in = folder.Path() + "/long.script", out = folder.Path() + "/long.rec";
  std::FILE* f = std::fopen(in.c_str(), "w");
  std::fwrite(script.data(), 1, script.size(), f);
  std::fclose(f);
  const std::string command = "'" + testing::SimProgram() + "' --stamp '" + out + "' '" + in + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("gulpo-sim --stamp failed");
  f = std::fopen(out.c_str(), "rb");
  std::string bytes;
  char buf[65536];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
  std::fclose(f);
  return bytes;
}

// One worker and room for one more: of many long games sent at once, those
// that find the queue full are answered 503 at once, the others verified.
TEST_F(BoardTest, AFullVerifyingQueueAnswers503AtOnce) {
  // One worker and a queue of one, so a few concurrent long verifications fill it.
  Start({"--workers", "1", "--queue", "1", "--submit-rate", "0"});
  const std::string recording = LongRecording(120);
  std::vector<int> statuses(16);
  std::vector<std::thread> senders;
  for (std::size_t i = 0; i < statuses.size(); ++i) {
    // Each copy gets its own trailing line so no two posts are the same; statuses is sized
    // beforehand so each thread writes only its own slot.
    senders.emplace_back([&, i] { statuses[i] = Status(Post("busy", recording + "# copy " + std::to_string(i) + "\n")); });
  }
  for (auto& t : senders) t.join();
  const auto count = [&](int status) { return std::count(statuses.begin(), statuses.end(), status); };
  EXPECT_GE(count(503), 1);
  EXPECT_GE(count(201), 1);
  // Every post ends verified (201) or turned away (503); any other answer fails.
  EXPECT_EQ(count(201) + count(503), 16);
  EXPECT_EQ(Status(Client()->Get("/api/v1/board")), 200);
}

// What a command prints on stdout and its exit status.
struct Ran {
  std::string out;
  int status = -1;
};

Ran RunCommand(const std::string& command) {
  Ran ran;
  // stderr is merged into the pipe, so out holds both streams.
  std::FILE* p = popen((command + " 2>&1").c_str(), "r");
  char buf[512];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) ran.out.append(buf, n);
  const int status = pclose(p);
  // The command's exit code, or -1 when it ended by a signal.
  ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return ran;
}

TEST_F(BoardTest, SubmitSaysWhatBecameOfTheRecordingInItsStatus) {
  Start();
  const std::string good = folder_.Path() + "/good.rec", junk = folder_.Path() + "/junk.rec";
  // good is a real stamped recording; junk is a bare script line with no stamp.
  for (const auto& [path, bytes] : {std::pair{good, StampedRecording("lost_life")}, std::pair{junk, std::string("key 1\n")}}) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  const std::string program = "'" + testing::BoardProgram() + "' submit ";
  struct Case {
    std::string args;
    int status;
    const char* says;
  };
  // Order matters: the first case puts good on the board, so the second, sent to the URL with a
  // trailing slash, finds it already there; status 1 is for refusals and unreachable servers, 2
  // for usage and file errors.
  const Case cases[] = {
      {board_->Url() + " " + good + " --name 'Ann O'", 0, "rank 1"},
      {board_->Url() + "/ " + good + " --name Bob", 1, "already on the board"},
      {board_->Url() + " " + junk + " --name Bob", 1, "refused: "},
      {board_->Url() + " " + good + " --name ''", 1, "1 to 16"},
      {"http://127.0.0.1:1 " + good + " --name Bob", 1, "cannot reach"},
      {board_->Url() + " " + good, 2, "--name"},
      {board_->Url() + " " + folder_.Path() + "/none.rec --name Bob", 2, "cannot read"},
      {"ftp://x " + good + " --name Bob", 2, "http://"},
      {board_->Url() + " --name Bob", 2, "URL FILE"},
  };
  for (const Case& c : cases) {
    const Ran ran = RunCommand(program + c.args);
    EXPECT_EQ(ran.status, c.status) << c.args << ": " << ran.out;
    EXPECT_NE(ran.out.find(c.says), std::string::npos) << c.args << ": " << ran.out;
  }
}

// Killed in the middle of a load of submissions, on each database: every
// entry that got its 201 is there after a restart, with its recording
// whole, and the board lists nothing else but whole entries. The clients
// send at once, so SQLite's adds share transactions: none may be answered
// before its group has committed.
class KilledMidLoadTest : public BoardTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(KilledMidLoadTest, KeepsEveryEntryItAcknowledged) {
  std::unique_ptr<testing::PostgresServer> postgres;
  // For the postgres run, db_ points at a fresh database on a private server before Start uses it.
  if (GetParam() == "postgres") {
    postgres = std::make_unique<testing::PostgresServer>();
    ASSERT_TRUE(postgres->Started()) << postgres->Error();
    db_ = postgres->NewDatabase();
    ASSERT_FALSE(db_.empty()) << postgres->Error();
  }
  std::vector<std::string> recordings;
  // All 60 recordings are stamped before the server starts, so gulpo-sim does not slow the load.
  for (int seed = 0; seed < 60; ++seed) recordings.push_back(SeededRecording(seed));
  Start({"--submit-rate", "0"});
  std::mutex mutex;
  std::map<long, std::string> acknowledged;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> killed{false};
  std::vector<std::thread> clients;
  for (int t = 0; t < 4; ++t) {
    clients.emplace_back([&] {
      // next gives each index to exactly one of the four threads.
      for (std::size_t i; (i = next++) < recordings.size();) {
        const httplib::Result r = Post("load", recordings[i]);
        if (r && r->status == 201) {
          std::lock_guard lock(mutex);
          acknowledged[json::parse(r->body)["id"].get<long>()] = recordings[i];
          // The server is killed once, on the 20th acknowledgment; posts after that get no 201 and
          // are not recorded.
          if (acknowledged.size() == 20 && !killed.exchange(true)) board_->Signal(SIGKILL);
        }
      }
    });
  }
  for (auto& c : clients) c.join();
  ASSERT_TRUE(killed) << "fewer than 20 submissions were taken";
  // Death by SIGKILL reads as 128 + 9 = 137.
  EXPECT_EQ(board_->Wait(60), 128 + SIGKILL);
  Start();
  // Every acknowledged id must come back with its exact bytes after the restart.
  for (const auto& [id, recording] : acknowledged) {
    const httplib::Result r = Client()->Get("/api/v1/games/" + std::to_string(id) + "/recording");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << id;
    EXPECT_EQ(r->body, recording) << id;
  }
  for (const char* speed : {"normal", "turbo", "expert"}) {
    // limit=500 is above the 60 recordings, so each list comes whole and its total must equal its
    // entries.
    const json board = Json(Client()->Get(std::string("/api/v1/board?limit=500&speed=") + speed));
    EXPECT_EQ(board["total"].get<std::size_t>(), board["entries"].size());
    for (const json& e : board["entries"]) {
      const httplib::Result r = Client()->Get("/api/v1/games/" + std::to_string(e["id"].get<long>()) + "/recording");
      EXPECT_EQ(r->status, 200);
      // Every listed entry's recording must be one of those sent, never a partial one.
      EXPECT_NE(std::find(recordings.begin(), recordings.end(), r->body), recordings.end()) << e.dump();
    }
  }
  // postgres is a local of the test body and goes at its end, before the fixture's board_, so the
  // board is stopped here first.
  board_.reset();  // before its database goes
}

// Names each instance by its database, ending in /sqlite or /postgres.
std::string DatabaseName(const ::testing::TestParamInfo<std::string>& db) { return db.param; }
INSTANTIATE_TEST_SUITE_P(Databases, KilledMidLoadTest, ::testing::Values("sqlite", "postgres"), DatabaseName);

// Two serving processes on one PostgreSQL: the same recording sent to both
// at once is taken once, and both show the same board.
TEST(TwoBoardsTest, OnOnePostgresTheyTakeARecordingOnceAndAgreeOnRanks) {
  testing::PostgresServer postgres;
  ASSERT_TRUE(postgres.Started()) << postgres.Error();
  const std::string url = postgres.NewDatabase();
  ASSERT_FALSE(url.empty()) << postgres.Error();
  // Declared after postgres, so both boards are destroyed before the PostgreSQL server stops.
  LiveBoard a({"--db", url, "--listen", "127.0.0.1:0", "--submit-rate", "0"});
  LiveBoard b({"--db", url, "--listen", "127.0.0.1:0", "--submit-rate", "0"});
  ASSERT_TRUE(a.Started()) << a.Error();
  ASSERT_TRUE(b.Started()) << b.Error();
  for (int seed = 0; seed < 8; ++seed) {
    const std::string recording = SeededRecording(100 + seed);
    std::vector<int> statuses(6);
    std::vector<std::thread> senders;
    // Six concurrent posts of the same recording, three to each server (odd i to a, even to b).
    for (int i = 0; i < 6; ++i) {
      senders.emplace_back([&, i] {
        httplib::Client c((i % 2 ? a : b).Url());
        c.set_read_timeout(60);
        const httplib::Result r = c.Post("/api/v1/games?name=p" + std::to_string(seed), recording, "text/plain");
        statuses[i] = r ? r->status : -1;
      });
    }
    for (auto& s : senders) s.join();
    // Exactly one is taken and five get 409, whichever server each reached.
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 201), 1) << "round " << seed;
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 409), 5) << "round " << seed;
  }
  for (const char* speed : {"normal", "turbo", "expert"}) {
    const std::string path = std::string("/api/v1/board?limit=100&speed=") + speed;
    const httplib::Result fromA = httplib::Client(a.Url()).Get(path);
    const httplib::Result fromB = httplib::Client(b.Url()).Get(path);
    ASSERT_TRUE(fromA && fromB);
    // Both servers must give byte-identical lists at every speed.
    EXPECT_EQ(fromA->body, fromB->body);
  }
}

}  // namespace
}  // namespace gulpo::board
