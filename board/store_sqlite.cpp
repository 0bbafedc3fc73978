// The store in one SQLite file: one connection behind a mutex, in WAL mode
// with synchronous=FULL, so an entry whose Add returned is in the file even
// if the process is killed the next instant (and after a power cut too).
// Another process holding the file locked is waited for up to kBusyMs, then
// the call answers Unavailable.

#include <sqlite3.h>

#include <mutex>

#include "board/store.h"

namespace gulpo::board {
namespace {

constexpr int kBusyMs = 2000;

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS entries (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  digest TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  speed TEXT NOT NULL CHECK (speed IN ('normal', 'turbo', 'expert')),
  score INTEGER NOT NULL,
  level INTEGER NOT NULL,
  ticks INTEGER NOT NULL,
  players INTEGER NOT NULL,
  version TEXT NOT NULL,
  rules TEXT NOT NULL,
  created TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')),
  recording BLOB NOT NULL,
  pace INTEGER NOT NULL DEFAULT 100 CHECK (pace IN (100, 90, 80, 70, 60, 50))
);
)sql";

// A board made before paces has no pace column: its entries were all played
// at full pace. SQLite has no ADD COLUMN IF NOT EXISTS: "duplicate column"
// is the answer on a board that has it.
constexpr const char* kAddPace =
    "ALTER TABLE entries ADD COLUMN pace INTEGER NOT NULL DEFAULT 100 CHECK (pace IN (100, 90, 80, 70, 60, 50))";
constexpr const char* kIndexes = R"sql(
DROP INDEX IF EXISTS entries_by_rank;
CREATE INDEX IF NOT EXISTS entries_by_list ON entries (speed, pace, score DESC, id);
)sql";

// The columns every read of an entry takes, in Entry's order; the rank is
// counted by the same query so it is consistent with the row.
constexpr const char* kEntryColumns =
    "id, name, speed, score, level, ticks, players, version, rules, created, "
    "(SELECT COUNT(*) + 1 FROM entries AS o WHERE o.speed = e.speed AND o.pace = e.pace AND "
    "(o.score > e.score OR (o.score = e.score AND o.id < e.id))), pace";

// One prepared statement, finalized when it goes.
class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql) { rc_ = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool Prepared() const { return rc_ == SQLITE_OK; }
  void Bind(int i, std::int64_t v) { sqlite3_bind_int64(stmt_, i, v); }
  void Bind(int i, const std::string& v) {
    sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  }
  void BindBlob(int i, const std::string& v) {
    sqlite3_bind_blob(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
  }
  int Step() { return rc_ = sqlite3_step(stmt_); }
  int Code() const { return rc_; }
  std::int64_t Int(int i) const { return sqlite3_column_int64(stmt_, i); }
  std::string Text(int i) const {
    const void* p = sqlite3_column_blob(stmt_, i);
    return p ? std::string(static_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i)))
             : std::string();
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int rc_ = SQLITE_ERROR;
};

Entry ReadEntry(const Statement& s) {
  Entry e;
  e.id = s.Int(0);
  e.name = s.Text(1);
  e.speed = s.Text(2);
  e.score = s.Int(3);
  e.level = s.Int(4);
  e.ticks = s.Int(5);
  e.players = s.Int(6);
  e.version = s.Text(7);
  e.rules = s.Text(8);
  e.date = s.Text(9);
  e.rank = s.Int(10);
  e.pace = s.Int(11);
  return e;
}

class SqliteStore final : public Store {
 public:
  explicit SqliteStore(sqlite3* db) : db_(db) {}
  ~SqliteStore() override { sqlite3_close_v2(db_); }

  StoreStatus Add(const Submission& sub, Entry& entry, std::string& error) override {
    std::lock_guard lock(mutex_);
    if (!Exec("BEGIN IMMEDIATE", error)) return StoreStatus::Unavailable;
    const StoreStatus status = Insert(sub, entry, error);
    if (status != StoreStatus::Ok) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      return status == StoreStatus::Duplicate ? FindDigest(sub.digest, entry, error) : status;
    }
    if (!Exec("COMMIT", error)) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      return StoreStatus::Unavailable;
    }
    return StoreStatus::Ok;
  }

  StoreStatus Board(const std::string& speed, std::int64_t pace, std::int64_t limit, std::int64_t offset,
                    BoardPage& page, std::string& error) override {
    std::lock_guard lock(mutex_);
    // One read transaction, so the total and the rows agree.
    if (!Exec("BEGIN", error)) return StoreStatus::Unavailable;
    const StoreStatus status = ReadBoard(speed, pace, limit, offset, page, error);
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    return status;
  }

  StoreStatus Get(std::int64_t id, Entry& entry, std::string& error) override {
    std::lock_guard lock(mutex_);
    Statement s(db_, std::string("SELECT ") + kEntryColumns + " FROM entries AS e WHERE id = ?1");
    if (!s.Prepared()) return Fail(error);
    s.Bind(1, id);
    if (s.Step() == SQLITE_ROW) {
      entry = ReadEntry(s);
      return StoreStatus::Ok;
    }
    return s.Code() == SQLITE_DONE ? StoreStatus::NotFound : Fail(error);
  }

  StoreStatus Recording(std::int64_t id, std::string& bytes, std::string& error) override {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT recording FROM entries WHERE id = ?1");
    if (!s.Prepared()) return Fail(error);
    s.Bind(1, id);
    if (s.Step() == SQLITE_ROW) {
      bytes = s.Text(0);
      return StoreStatus::Ok;
    }
    return s.Code() == SQLITE_DONE ? StoreStatus::NotFound : Fail(error);
  }

 private:
  StoreStatus Fail(std::string& error) {
    error = std::string("the database: ") + sqlite3_errmsg(db_);
    return StoreStatus::Unavailable;
  }

  bool Exec(const char* sql, std::string& error) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    Fail(error);
    return false;
  }

  StoreStatus Insert(const Submission& sub, Entry& entry, std::string& error) {
    Statement s(db_,
                "INSERT INTO entries (digest, name, speed, score, level, ticks, players, version, rules, recording, "
                "pace) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
    if (!s.Prepared()) return Fail(error);
    s.Bind(1, sub.digest);
    s.Bind(2, sub.name);
    s.Bind(3, sub.speed);
    s.Bind(4, sub.score);
    s.Bind(5, sub.level);
    s.Bind(6, sub.ticks);
    s.Bind(7, sub.players);
    s.Bind(8, sub.version);
    s.Bind(9, sub.rules);
    s.BindBlob(10, sub.recording);
    s.Bind(11, sub.pace);
    if (s.Step() != SQLITE_DONE) {
      if (sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_UNIQUE) return StoreStatus::Duplicate;
      return Fail(error);
    }
    const std::int64_t id = sqlite3_last_insert_rowid(db_);
    Statement r(db_, std::string("SELECT ") + kEntryColumns + " FROM entries AS e WHERE id = ?1");
    if (!r.Prepared()) return Fail(error);
    r.Bind(1, id);
    if (r.Step() != SQLITE_ROW) return Fail(error);
    entry = ReadEntry(r);
    return StoreStatus::Ok;
  }

  StoreStatus FindDigest(const std::string& digest, Entry& entry, std::string& error) {
    Statement s(db_, std::string("SELECT ") + kEntryColumns + " FROM entries AS e WHERE digest = ?1");
    if (!s.Prepared()) return Fail(error);
    s.Bind(1, digest);
    if (s.Step() != SQLITE_ROW) return Fail(error);
    entry = ReadEntry(s);
    return StoreStatus::Duplicate;
  }

  StoreStatus ReadBoard(const std::string& speed, std::int64_t pace, std::int64_t limit, std::int64_t offset,
                        BoardPage& page, std::string& error) {
    Statement count(db_, "SELECT COUNT(*) FROM entries WHERE speed = ?1 AND pace = ?4");
    if (!count.Prepared()) return Fail(error);
    count.Bind(1, speed);
    count.Bind(4, pace);
    if (count.Step() != SQLITE_ROW) return Fail(error);
    page.total = count.Int(0);
    page.entries.clear();
    Statement s(db_,
                "SELECT id, name, speed, score, level, ticks, players, version, rules, created, 0, pace "
                "FROM entries WHERE speed = ?1 AND pace = ?4 ORDER BY score DESC, id ASC LIMIT ?2 OFFSET ?3");
    if (!s.Prepared()) return Fail(error);
    s.Bind(1, speed);
    s.Bind(2, limit);
    s.Bind(3, offset);
    s.Bind(4, pace);
    while (s.Step() == SQLITE_ROW) {
      page.entries.push_back(ReadEntry(s));
      page.entries.back().rank = offset + static_cast<std::int64_t>(page.entries.size());
    }
    return s.Code() == SQLITE_DONE ? StoreStatus::Ok : Fail(error);
  }

  std::mutex mutex_;
  sqlite3* db_;
};

}  // namespace

std::unique_ptr<Store> OpenSqliteStore(const std::string& path, std::string& error) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                 nullptr);
  if (rc != SQLITE_OK) {
    error = "cannot open the database " + path + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_close_v2(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, kBusyMs);
  sqlite3_extended_result_codes(db, 1);
  const std::string setup = std::string("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;") + kSchema;
  char* message = nullptr;
  bool ok = sqlite3_exec(db, setup.c_str(), nullptr, nullptr, &message) == SQLITE_OK;
  if (ok && sqlite3_exec(db, kAddPace, nullptr, nullptr, nullptr) != SQLITE_OK) {
    ok = std::string(sqlite3_errmsg(db)).find("duplicate column") != std::string::npos;
  }
  ok = ok && sqlite3_exec(db, kIndexes, nullptr, nullptr, &message) == SQLITE_OK;
  if (!ok) {
    error = "cannot set up the database " + path + ": " + (message ? message : sqlite3_errmsg(db));
    sqlite3_free(message);
    sqlite3_close_v2(db);
    return nullptr;
  }
  return std::make_unique<SqliteStore>(db);
}

}  // namespace gulpo::board
