// One table of cases run against both stores: SQLite in a temporary file
// and a real PostgreSQL server started for this test.

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "board/store.h"
#include "tests/board/postgres_server.h"

namespace gulpo::board {
namespace {

// The server is a function-local static, so it is constructed once, on the first call, and then
// shared by the postgres run of every parameterized case and by the PostgresStoreTest cases. Each
// test takes a database of its own from it through NewDatabase.
testing::PostgresServer* Postgres() {
  static testing::PostgresServer server;
  return &server;
}

// Builds a submission whose name, digest and recording all come from the digest, so distinct
// digests give distinct recordings. The level is 1 + score / 1000 in integer division: a score of
// 4200 gives level 5, and 999 gives level 1.
Submission Sub(const std::string& digest, std::int64_t score, const std::string& speed = "normal") {
  Submission s;
  s.name = "p-" + digest;
  s.speed = speed;
  s.score = score;
  s.level = 1 + score / 1000;
  s.ticks = 3600;
  s.players = 1;
  s.version = "1.0.0";
  s.rules = "1";
  s.digest = digest;
  s.recording = "key 1\nwait 100\n# " + digest + "\n";
  return s;
}

class StoreTest : public ::testing::TestWithParam<std::string> {
 protected:
  // Each sqlite run gets a folder named after the process id and the test's name, and that folder
  // is emptied first so no rows from an earlier run can carry over. Each postgres run gets a fresh
  // database. If either ASSERT fails, SetUp returns before opening a store and gtest skips the
  // test body.
  void SetUp() override {
    if (GetParam() == "sqlite") {
      folder_ = std::filesystem::temp_directory_path() / ("gulpo-store-" + std::to_string(::getpid()) + "-" +
                                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
      std::filesystem::remove_all(folder_);
      std::filesystem::create_directories(folder_);
      url_ = "sqlite:" + (folder_ / "board.db").string();
    } else {
      ASSERT_TRUE(Postgres()->Started()) << Postgres()->Error();
      url_ = Postgres()->NewDatabase();
      ASSERT_FALSE(url_.empty()) << Postgres()->Error();
    }
    // Open only records a failure and does not abort, so store_ may be null from here on if
    // opening failed.
    store_ = Open();
  }
  // The store is closed before its folder is removed, so the database file is no longer open when
  // it is deleted. folder_ stays empty for postgres, so nothing is removed there.
  void TearDown() override {
    store_.reset();
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }
  // Called again after a reset to stand for the next process. It is also used to open a second
  // store on the same database. It returns null on failure, so callers ASSERT on the result where
  // they need it.
  std::unique_ptr<Store> Open() {
    std::string error;
    auto store = OpenStore(url_, error);
    EXPECT_TRUE(store) << error;
    return store;
  }
  // A failed add is recorded but does not stop the test, and it returns a default Entry.
  Entry Add(Store& store, const Submission& s) {
    Entry e;
    std::string error;
    EXPECT_EQ(store.Add(s, e, error), StoreStatus::Ok) << error;
    return e;
  }
  // The arguments are in a different order from Store::Board, which takes speed, pace, limit and
  // offset in that order. A pace of 100 selects the main list.
  BoardPage Board(const std::string& speed, std::int64_t limit = 100, std::int64_t offset = 0,
                  std::int64_t pace = 100) {
    BoardPage page;
    std::string error;
    EXPECT_EQ(store_->Board(speed, pace, limit, offset, page, error), StoreStatus::Ok) << error;
    return page;
  }

  std::filesystem::path folder_;
  std::string url_;
  std::unique_ptr<Store> store_;
};

// A name full of SQL quoting and a recording with CR, NUL and high bytes must both come back
// exactly as given.
TEST_P(StoreTest, KeepsTheEntryAndItsRecordingByteForByte) {
  Submission s = Sub("a1", 4200, "turbo");
  s.name = "Robert'); DROP TABLE entries;--";
  // The explicit length of 16 keeps the embedded NUL, every byte after it and the literal's
  // closing NUL. Without the length, the string would stop at the first NUL.
  s.recording = std::string("key 1\r\n\0\xff\xfe tail", 16);
  s.recording += "\n# check 64 c68b1cc292dd2c7d 1cc4819b1cc43850db31b26cebc406d6668351a797e501a56e19025a985a98\n";
  const Entry added = Add(*store_, s);
  Entry got;
  std::string bytes, error;
  ASSERT_EQ(store_->Get(added.id, got, error), StoreStatus::Ok) << error;
  EXPECT_EQ(got.name, s.name);
  EXPECT_EQ(got.speed, "turbo");
  EXPECT_EQ(got.score, 4200);
  // 1 + 4200 / 1000 with integer division gives 5.
  EXPECT_EQ(got.level, 5);
  EXPECT_EQ(got.rank, 1);
  // Twenty characters, the length of the "%Y-%m-%dT%H:%M:%SZ" form that the old sqlite schema
  // below uses for its creation time.
  EXPECT_EQ(got.date.size(), 20u) << got.date;
  ASSERT_EQ(store_->Recording(added.id, bytes, error), StoreStatus::Ok) << error;
  EXPECT_EQ(bytes, s.recording);
  // Still there for the next process.
  store_.reset();
  // Resetting first closes the first store, so the reopened one reads only what was persisted.
  store_ = Open();
  ASSERT_EQ(store_->Recording(added.id, bytes, error), StoreStatus::Ok) << error;
  EXPECT_EQ(bytes, s.recording);
}

// Duplicates are found by digest alone: this submission differs in score and speed and is still
// refused. The refusal fills e with the first entry's id.
TEST_P(StoreTest, RefusesASecondCopyOfARecordingAndNamesTheFirst) {
  const Entry first = Add(*store_, Sub("same", 100));
  Submission again = Sub("same", 999, "expert");
  Entry e;
  std::string error;
  EXPECT_EQ(store_->Add(again, e, error), StoreStatus::Duplicate);
  EXPECT_EQ(e.id, first.id);
  // The look before verifying finds it too, and nothing for a new digest.
  std::int64_t found = 0;
  EXPECT_EQ(store_->Find("same", found, error), StoreStatus::Ok) << error;
  EXPECT_EQ(found, first.id);
  EXPECT_EQ(store_->Find("other", found, error), StoreStatus::NotFound) << error;
  // The refused copy added nothing at expert, the speed it asked for.
  EXPECT_EQ(Board("normal").total, 1);
  EXPECT_EQ(Board("expert").total, 0);
}

TEST_P(StoreTest, RanksByScoreThenByArrivalAtEachSpeed) {
  struct Case {
    const char* digest;
    std::int64_t score;
    const char* speed;
    std::int64_t rankOnArrival;
  };
  // Rank on arrival counts only entries at the same speed. For example, d5 at 700 falls between d2
  // at 900 and d1 at 500, so it is second; d4 and d7 each start lists of their own.
  const Case cases[] = {
      {"d1", 500, "normal", 1},  {"d2", 900, "normal", 1}, {"d3", 500, "normal", 3},  // a tie: after the earlier
      {"d4", 100, "turbo", 1},   {"d5", 700, "normal", 2}, {"d6", 900, "normal", 2},  // ties the leader: second
      {"d7", 0, "expert", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(Add(*store_, Sub(c.digest, c.score, c.speed)).rank, c.rankOnArrival) << c.digest;

  const BoardPage normal = Board("normal");
  EXPECT_EQ(normal.total, 5);
  std::vector<std::string> order;
  for (const Entry& e : normal.entries) order.push_back(e.name + "#" + std::to_string(e.rank));
  // Scores descend and ties keep arrival order, so d2 comes before d6. d1, first on arrival, now
  // stands fourth.
  EXPECT_EQ(order, (std::vector<std::string>{"p-d2#1", "p-d6#2", "p-d5#3", "p-d1#4", "p-d3#5"}));
  // Ranks as read now, not as they were on arrival.
  Entry d1;
  std::string error;
  // entries[3] is p-d1. Get works out its rank again from the current list.
  ASSERT_EQ(store_->Get(Board("normal").entries[3].id, d1, error), StoreStatus::Ok);
  EXPECT_EQ(d1.rank, 4);

  // A limit of 2 at offset 2 gives the third and fourth entries, d5 and d1. total still counts the
  // whole list of 5.
  const BoardPage page = Board("normal", 2, 2);
  EXPECT_EQ(page.total, 5);
  ASSERT_EQ(page.entries.size(), 2u);
  EXPECT_EQ(page.entries[0].name, "p-d5");
  EXPECT_EQ(page.entries[0].rank, 3);
  // An offset past the end gives an empty page, not an error.
  EXPECT_TRUE(Board("normal", 10, 50).entries.empty());
  EXPECT_EQ(Board("turbo").total, 1);
  // A score of zero is still listed.
  EXPECT_EQ(Board("expert").entries.at(0).score, 0);
}

// A game played at a slower pace ranks on its pace's list, never on the
// main one (full pace), however high it scores.
TEST_P(StoreTest, PacedGamesRankOnListsOfTheirOwn) {
  // s1 at 900 and s2 at 950 both beat f1 yet are ranked 1 on their own pace lists. s3 at 400 comes
  // second behind s1 at pace 70, and f2 comes second behind f1 at pace 100.
  const struct {
    const char* digest;
    std::int64_t score, pace, rankOnArrival;
  } cases[] = {{"f1", 500, 100, 1}, {"s1", 900, 70, 1}, {"s2", 950, 50, 1}, {"s3", 400, 70, 2}, {"f2", 300, 100, 2}};
  for (const auto& c : cases) {
    Submission s = Sub(c.digest, c.score);
    s.pace = c.pace;
    const Entry e = Add(*store_, s);
    EXPECT_EQ(e.rank, c.rankOnArrival) << c.digest;
    EXPECT_EQ(e.pace, c.pace) << c.digest;
  }
  const struct {
    std::int64_t pace;
    std::vector<std::string> names;
  } lists[] = {{100, {"p-f1", "p-f2"}}, {70, {"p-s1", "p-s3"}}, {50, {"p-s2"}}, {90, {}}};
  for (const auto& l : lists) {
    const BoardPage page = Board("normal", 100, 0, l.pace);
    std::vector<std::string> names;
    for (const Entry& e : page.entries) names.push_back(e.name);
    EXPECT_EQ(names, l.names) << "at " << l.pace;
    EXPECT_EQ(page.total, static_cast<std::int64_t>(l.names.size())) << "at " << l.pace;
  }
  Entry got;
  std::string error;
  // The second entry at pace 70 is s3. Its rank from Get counts only its own pace's list.
  ASSERT_EQ(store_->Get(Board("normal", 100, 0, 70).entries.at(1).id, got, error), StoreStatus::Ok) << error;
  EXPECT_EQ(got.rank, 2);
  EXPECT_EQ(got.pace, 70);
}

// One entry is present so the table is not empty. Zero, negative, large and INT64_MAX ids must all
// give NotFound from both Get and Recording.
TEST_P(StoreTest, AnIdThatIsNotThereIsNotFound) {
  Add(*store_, Sub("x", 1));
  for (std::int64_t id : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{999999}, INT64_MAX}) {
    Entry e;
    std::string bytes, error;
    EXPECT_EQ(store_->Get(id, e, error), StoreStatus::NotFound) << id;
    EXPECT_EQ(store_->Recording(id, bytes, error), StoreStatus::NotFound) << id;
  }
}

// Two stores on one database stand for two serving processes: the same
// recording added from both at once is on the board once.
TEST_P(StoreTest, TheSameRecordingFromManyWritersAtOnceIsAddedOnce) {
  auto other = Open();
  ASSERT_TRUE(other);
  // Each round races eight threads on a new digest, "race" plus the round. Even-numbered threads
  // use store_ and odd ones use other, so both connections compete. Exactly one add may succeed
  // and seven must be refused. Any other status is counted as failed and its error is reported.
  for (int round = 0; round < 5; ++round) {
    std::atomic<int> added{0}, duplicates{0}, failed{0};
    std::vector<std::thread> writers;
    for (int t = 0; t < 8; ++t) {
      writers.emplace_back([&, t] {
        Entry e;
        std::string error;
        switch ((t % 2 ? *other : *store_).Add(Sub("race" + std::to_string(round), 10 * round), e, error)) {
          case StoreStatus::Ok: ++added; break;
          case StoreStatus::Duplicate: ++duplicates; break;
          default: ++failed; ADD_FAILURE() << error;
        }
      });
    }
    for (auto& w : writers) w.join();
    EXPECT_EQ(added, 1);
    EXPECT_EQ(duplicates, 7);
  }
  // One winner from each of the five rounds, all at normal speed.
  EXPECT_EQ(Board("normal").total, 5);
}

// Names each instance after its store, so the test names end in "sqlite" or "postgres" rather than
// an index.
std::string StoreName(const ::testing::TestParamInfo<std::string>& store) { return store.param; }
INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, ::testing::Values("sqlite", "postgres"), StoreName);

// A database locked by another process answers Unavailable after its wait
// and takes the entry once the lock is gone.
TEST(SqliteStoreTest, ALockedDatabaseIsUnavailableUntilReleased) {
  const auto folder = std::filesystem::temp_directory_path() / ("gulpo-store-lock-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "board.db").string();
  std::string error;
  auto store = OpenSqliteStore(path, error);
  ASSERT_TRUE(store) << error;
  // A second raw connection stands for another process.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  // BEGIN EXCLUSIVE holds the write lock, so the store's Add must give up after its wait and
  // report a message containing "locked".
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  Entry e;
  EXPECT_EQ(store->Add(Sub("l", 5), e, error), StoreStatus::Unavailable);
  EXPECT_NE(error.find("locked"), std::string::npos) << error;
  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  // Ok rather than Duplicate shows that the refused add left no row behind.
  EXPECT_EQ(store->Add(Sub("l", 5), e, error), StoreStatus::Ok) << error;
  store.reset();
  std::filesystem::remove_all(folder);
}

// A PostgreSQL server that goes away makes calls Unavailable, not stuck;
// when it is back the same store works again.
// A board made before paces keeps its entries, all on the main lists, and
// takes paced ones from then on.
TEST(SqliteStoreTest, ABoardFromBeforePacesIsKeptAndTakesPacedGames) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("gulpo-store-old-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "board.db").string();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // The entries table as it was before paces: there is no pace column, and one row is already
  // there.
  const char* old = R"sql(
CREATE TABLE entries (
  id INTEGER PRIMARY KEY AUTOINCREMENT, digest TEXT NOT NULL UNIQUE, name TEXT NOT NULL,
  speed TEXT NOT NULL CHECK (speed IN ('normal', 'turbo', 'expert')), score INTEGER NOT NULL,
  level INTEGER NOT NULL, ticks INTEGER NOT NULL, players INTEGER NOT NULL, version TEXT NOT NULL,
  rules TEXT NOT NULL, created TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')),
  recording BLOB NOT NULL);
CREATE INDEX entries_by_rank ON entries (speed, score DESC, id);
INSERT INTO entries (digest, name, speed, score, level, ticks, players, version, rules, recording)
  VALUES ('old', 'Old', 'normal', 700, 2, 100, 1, '1.0.0', '1', 'key 1');
)sql";
  ASSERT_EQ(sqlite3_exec(db, old, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
  for (int opening = 0; opening < 2; ++opening) {  // the second finds the column there
    std::string error;
    auto store = OpenStore("sqlite:" + path, error);
    ASSERT_TRUE(store) << error;
    BoardPage page;
    // Called directly, so the order is speed, pace 100, limit 10, offset 0. The old row must
    // appear on the main list with a pace of 100.
    ASSERT_EQ(store->Board("normal", 100, 10, 0, page, error), StoreStatus::Ok) << error;
    ASSERT_EQ(page.total, 1);
    EXPECT_EQ(page.entries[0].name, "Old");
    EXPECT_EQ(page.entries[0].pace, 100);
    Submission paced = Sub("new" + std::to_string(opening), 900);
    paced.pace = 60;
    Entry e;
    ASSERT_EQ(store->Add(paced, e, error), StoreStatus::Ok) << error;
    // The 700 on the main list does not count at pace 60. On the first opening new0 at 900 is
    // first; on the second, new1 ties new0 and comes after it as the later arrival, at rank 2.
    EXPECT_EQ(e.rank, opening + 1);
    ASSERT_EQ(store->Board("normal", 60, 10, 0, page, error), StoreStatus::Ok) << error;
    EXPECT_EQ(page.total, opening + 1);
  }
  std::filesystem::remove_all(folder);
}

TEST(PostgresStoreTest, AServerThatGoesAndComesBack) {
  ASSERT_TRUE(Postgres()->Started()) << Postgres()->Error();
  const std::string url = Postgres()->NewDatabase();
  std::string error;
  auto store = OpenStore(url, error);
  ASSERT_TRUE(store) << error;
  Entry e;
  ASSERT_EQ(store->Add(Sub("before", 1), e, error), StoreStatus::Ok) << error;
  // The store object is kept across the stop and the restart, so it must reconnect by itself.
  ASSERT_TRUE(Postgres()->Stop()) << Postgres()->Error();
  EXPECT_EQ(store->Add(Sub("while", 2), e, error), StoreStatus::Unavailable);
  EXPECT_FALSE(error.empty());
  ASSERT_TRUE(Postgres()->Start()) << Postgres()->Error();
  EXPECT_EQ(store->Add(Sub("after", 3), e, error), StoreStatus::Ok) << error;
  BoardPage page;
  ASSERT_EQ(store->Board("normal", 100, 10, 0, page, error), StoreStatus::Ok) << error;
  // Only "before" and "after" are there, so the add made while the server was down left nothing
  // behind.
  EXPECT_EQ(page.total, 2);
}

// A board made before recordings were packed keeps its recordings as they
// came, and packs the new ones beside them.
TEST(PostgresStoreTest, ABoardFromBeforePackingKeepsItsRecordings) {
  ASSERT_TRUE(Postgres()->Started()) << Postgres()->Error();
  const std::string url = Postgres()->NewDatabase();
  PGconn* db = PQconnectdb(url.c_str());
  ASSERT_EQ(PQstatus(db), CONNECTION_OK) << PQerrorMessage(db);
  // This old table already has a pace column, but its recording is stored as plain bytes,
  // converted from the text.
  PGresult* made = PQexec(db, R"sql(
CREATE TABLE entries (
  id BIGSERIAL PRIMARY KEY, digest TEXT NOT NULL UNIQUE, name TEXT NOT NULL,
  speed TEXT NOT NULL CHECK (speed IN ('normal', 'turbo', 'expert')), score BIGINT NOT NULL,
  level BIGINT NOT NULL, ticks BIGINT NOT NULL, players BIGINT NOT NULL, version TEXT NOT NULL,
  rules TEXT NOT NULL, created TIMESTAMPTZ NOT NULL DEFAULT now(), recording BYTEA NOT NULL,
  pace BIGINT NOT NULL DEFAULT 100);
INSERT INTO entries (digest, name, speed, score, level, ticks, players, version, rules, recording)
  VALUES ('old', 'Old', 'normal', 700, 2, 100, 1, '1.0.0', '1',
          convert_to(E'key 1\n# check 64 0123456789abcdef0123456789abcdef\n', 'UTF8'));
)sql");
  ASSERT_EQ(PQresultStatus(made), PGRES_COMMAND_OK) << PQerrorMessage(db);
  PQclear(made);
  PQfinish(db);
  // Must match the inserted bytes exactly, since the store has to return them unchanged.
  const std::string oldRecording = "key 1\n# check 64 0123456789abcdef0123456789abcdef\n";
  for (int opening = 0; opening < 2; ++opening) {  // the second finds the column there
    std::string error;
    auto store = OpenStore(url, error);
    ASSERT_TRUE(store) << error;
    std::string bytes;
    // The old row is the first BIGSERIAL value in a fresh database, so its id is 1.
    ASSERT_EQ(store->Recording(1, bytes, error), StoreStatus::Ok) << error;
    EXPECT_EQ(bytes, oldRecording);
    Submission s = Sub("new" + std::to_string(opening), 900);
    // Each opening adds a recording that extends the old one with its own digest line, so the two
    // are distinct. Both old and new recordings must read back byte for byte.
    s.recording = oldRecording + "# " + s.digest + "\n";
    Entry e;
    ASSERT_EQ(store->Add(s, e, error), StoreStatus::Ok) << error;
    ASSERT_EQ(store->Recording(e.id, bytes, error), StoreStatus::Ok) << error;
    EXPECT_EQ(bytes, s.recording);
  }
}

TEST(OpenStoreTest, AnUnknownUrlSaysWhatItTakes) {
  // The inputs are another scheme, the sqlite prefix with no path, a bare path and an empty
  // string. Each error must show the accepted "sqlite:PATH" form.
  for (const char* url : {"mysql://x", "sqlite:", "board.db", ""}) {
    std::string error;
    EXPECT_FALSE(OpenStore(url, error)) << url;
    EXPECT_NE(error.find("sqlite:PATH"), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace gulpo::board
