// The store in one SQLite file, in WAL mode with synchronous=FULL, so an
// entry whose Add returned is in the file even if the process is killed the
// next instant (and after a power cut too). Adds are written in groups: the
// adds waiting while one group is written go in the next, in one
// transaction, so they share one sync to disk (each Add still returns only
// after its group has committed). Reads have a connection of their own, so
// they never wait for a writer's sync. Another process holding the file
// locked is waited for up to kBusyMs, then the call answers Unavailable.

#include <sqlite3.h>

#include <memory>
#include <mutex>
#include <vector>

#include "board/group_commit.h"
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
// counted by the same query so it is consistent with the row. It is two
// counts, those scoring higher and those tied but earlier, each a range of
// the list's index: one condition joined by OR had SQLite gather both
// ranges' rows and drop the doubles, some three times the work (halfway
// down a list of 300,000, 20 ms against 7).
constexpr const char* kEntryColumns =
    "id, name, speed, score, level, ticks, players, version, rules, created, "
    "(SELECT COUNT(*) FROM entries AS o WHERE o.speed = e.speed AND o.pace = e.pace AND o.score > e.score) + "
    "(SELECT COUNT(*) FROM entries AS o WHERE o.speed = e.speed AND o.pace = e.pace AND o.score = e.score "
    "AND o.id < e.id) + 1, pace";

// One statement, prepared once and used again and again; each use is a
// Use, which leaves the statement reset (so no read stays open and holds
// back the log's checkpoint) and its bindings cleared.
class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql) { rc_ = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool Prepared() const { return rc_ == SQLITE_OK; }

  class Use {
   public:
    explicit Use(Statement& s) : s_(s) {}
    ~Use() {
      sqlite3_reset(s_.stmt_);
      sqlite3_clear_bindings(s_.stmt_);
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

    void Bind(int i, std::int64_t v) { sqlite3_bind_int64(s_.stmt_, i, v); }
    void Bind(int i, const std::string& v) {
      sqlite3_bind_text(s_.stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    // The bytes must outlive the Use: they are not copied.
    void BindBlob(int i, const std::string& v) {
      sqlite3_bind_blob(s_.stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
    }
    int Step() { return code_ = sqlite3_step(s_.stmt_); }
    int Code() const { return code_; }
    std::int64_t Int(int i) const { return sqlite3_column_int64(s_.stmt_, i); }
    std::string Text(int i) const {
      const void* p = sqlite3_column_blob(s_.stmt_, i);
      return p ? std::string(static_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(s_.stmt_, i)))
               : std::string();
    }

   private:
    Statement& s_;
    int code_ = SQLITE_OK;
  };

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int rc_ = SQLITE_ERROR;
};

Entry ReadEntry(const Statement::Use& s) {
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

const std::string kById = std::string("SELECT ") + kEntryColumns + " FROM entries AS e WHERE id = ?1";
const std::string kByDigest = std::string("SELECT ") + kEntryColumns + " FROM entries AS e WHERE digest = ?1";

std::string ErrorOf(sqlite3* db) { return std::string("the database: ") + sqlite3_errmsg(db); }

// One connection and the statements it uses, behind its own mutex.
struct Connection {
  explicit Connection(sqlite3* d) : db(d) {}
  ~Connection() {
    statements.clear();  // each finalized before the connection closes
    sqlite3_close_v2(db);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // A statement of this connection; null, with `error`, when it cannot be prepared.
  Statement* Prepare(const std::string& sql, std::string& error) {
    statements.push_back(std::make_unique<Statement>(db, sql));
    if (statements.back()->Prepared()) return statements.back().get();
    error = "cannot prepare a statement: " + std::string(sqlite3_errmsg(db));
    return nullptr;
  }

  bool Exec(const char* sql, std::string& error) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    error = ErrorOf(db);
    return false;
  }

  std::mutex mutex;
  sqlite3* db;
  std::vector<std::unique_ptr<Statement>> statements;
};

// An entry by id or digest through `s`: Ok, NotFound or Unavailable.
StoreStatus ReadOne(sqlite3* db, Statement& s, std::int64_t id, const std::string* digest, Entry& entry,
                    std::string& error) {
  Statement::Use use(s);
  if (digest) use.Bind(1, *digest);
  else use.Bind(1, id);
  if (use.Step() == SQLITE_ROW) {
    entry = ReadEntry(use);
    return StoreStatus::Ok;
  }
  if (use.Code() == SQLITE_DONE) return StoreStatus::NotFound;
  error = ErrorOf(db);
  return StoreStatus::Unavailable;
}



// One Add waiting to be written with others, its caller's answer filled in
// by whoever writes its group.
struct PendingAdd {
  const Submission& submission;
  Entry& entry;
  std::string& error;
  StoreStatus status = StoreStatus::Unavailable;  // until it is written
};

// The most adds one transaction takes: more than verifying lets through
// in a burst, few enough that one group's commit stays short.
constexpr std::size_t kMaxGroup = 64;

void FailAll(std::vector<PendingAdd*>& group, const std::string& error) {
  for (PendingAdd* add : group) {
    add->status = StoreStatus::Unavailable;
    add->error = error;
  }
}

class SqliteStore final : public Store {
 public:
  SqliteStore(std::unique_ptr<Connection> writer, std::unique_ptr<Connection> reader)
      : writer_(std::move(writer)), reader_(std::move(reader)), group_(kMaxGroup) {}

  // The statements each connection uses; false, with `error`, if one cannot be made.
  bool Prepare(std::string& error) {
    insert_ = writer_->Prepare(
        "INSERT INTO entries (digest, name, speed, score, level, ticks, players, version, rules, recording, "
        "pace) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)",
        error);
    writtenById_ = writer_->Prepare(kById, error);
    writtenByDigest_ = writer_->Prepare(kByDigest, error);
    byId_ = reader_->Prepare(kById, error);
    idOfDigest_ = reader_->Prepare("SELECT id FROM entries WHERE digest = ?1", error);
    recording_ = reader_->Prepare("SELECT recording FROM entries WHERE id = ?1", error);
    count_ = reader_->Prepare("SELECT COUNT(*) FROM entries WHERE speed = ?1 AND pace = ?2", error);
    page_ = reader_->Prepare(
        "SELECT id, name, speed, score, level, ticks, players, version, rules, created, 0, pace "
        "FROM entries WHERE speed = ?1 AND pace = ?2 ORDER BY score DESC, id ASC LIMIT ?3 OFFSET ?4",
        error);
    return insert_ && writtenById_ && writtenByDigest_ && byId_ && idOfDigest_ && recording_ && count_ && page_;
  }

  StoreStatus Add(const Submission& sub, Entry& entry, std::string& error) override {
    PendingAdd add{sub, entry, error};
    group_.Run(add, [this](std::vector<PendingAdd*>& group) { WriteGroup(group); });
    return add.status;
  }

  StoreStatus Find(const std::string& digest, std::int64_t& id, std::string& error) override {
    std::lock_guard lock(reader_->mutex);
    Statement::Use use(*idOfDigest_);
    use.Bind(1, digest);
    if (use.Step() == SQLITE_ROW) {
      id = use.Int(0);
      return StoreStatus::Ok;
    }
    if (use.Code() == SQLITE_DONE) return StoreStatus::NotFound;
    error = ErrorOf(reader_->db);
    return StoreStatus::Unavailable;
  }

  StoreStatus Board(const std::string& speed, std::int64_t pace, std::int64_t limit, std::int64_t offset,
                    BoardPage& page, std::string& error) override {
    std::lock_guard lock(reader_->mutex);
    // One read transaction, so the total and the rows agree.
    if (!reader_->Exec("BEGIN", error)) return StoreStatus::Unavailable;
    const StoreStatus status = ReadBoard(speed, pace, limit, offset, page, error);
    sqlite3_exec(reader_->db, "COMMIT", nullptr, nullptr, nullptr);
    return status;
  }

  StoreStatus Get(std::int64_t id, Entry& entry, std::string& error) override {
    std::lock_guard lock(reader_->mutex);
    return ReadOne(reader_->db, *byId_, id, nullptr, entry, error);
  }

  StoreStatus Recording(std::int64_t id, std::string& bytes, std::string& error) override {
    std::lock_guard lock(reader_->mutex);
    Statement::Use use(*recording_);
    use.Bind(1, id);
    if (use.Step() == SQLITE_ROW) {
      bytes = use.Text(0);
      return StoreStatus::Ok;
    }
    if (use.Code() == SQLITE_DONE) return StoreStatus::NotFound;
    error = ErrorOf(reader_->db);
    return StoreStatus::Unavailable;
  }

 private:
  // The group in one transaction. An add that fails on its own (its digest
  // is there already) leaves the others be; when the transaction fails
  // (locked, full, broken) none of the group is on the board, and each
  // says so.
  void WriteGroup(std::vector<PendingAdd*>& group) {
    std::lock_guard lock(writer_->mutex);
    std::string error;
    if (!writer_->Exec("BEGIN IMMEDIATE", error)) return FailAll(group, error);
    for (PendingAdd* add : group) {
      add->status = Insert(*add);
      // Some faults (a full disk, a broken file) end the transaction at once.
      if (sqlite3_get_autocommit(writer_->db)) return FailAll(group, add->error);
    }
    if (!writer_->Exec("COMMIT", error)) {
      sqlite3_exec(writer_->db, "ROLLBACK", nullptr, nullptr, nullptr);
      return FailAll(group, error);
    }
  }


  StoreStatus Insert(PendingAdd& add) {
    const Submission& sub = add.submission;
    std::int64_t id = 0;
    {
      Statement::Use use(*insert_);
      use.Bind(1, sub.digest);
      use.Bind(2, sub.name);
      use.Bind(3, sub.speed);
      use.Bind(4, sub.score);
      use.Bind(5, sub.level);
      use.Bind(6, sub.ticks);
      use.Bind(7, sub.players);
      use.Bind(8, sub.version);
      use.Bind(9, sub.rules);
      use.BindBlob(10, sub.recording);
      use.Bind(11, sub.pace);
      if (use.Step() != SQLITE_DONE) {
        if (sqlite3_extended_errcode(writer_->db) != SQLITE_CONSTRAINT_UNIQUE) {
          add.error = ErrorOf(writer_->db);
          return StoreStatus::Unavailable;
        }
        // Already there, or earlier in this very group: it names that one.
        const StoreStatus found = ReadOne(writer_->db, *writtenByDigest_, 0, &sub.digest, add.entry, add.error);
        return found == StoreStatus::Ok ? StoreStatus::Duplicate : StoreStatus::Unavailable;
      }
      id = sqlite3_last_insert_rowid(writer_->db);
    }
    const StoreStatus read = ReadOne(writer_->db, *writtenById_, id, nullptr, add.entry, add.error);
    return read == StoreStatus::Ok ? StoreStatus::Ok : StoreStatus::Unavailable;
  }

  StoreStatus ReadBoard(const std::string& speed, std::int64_t pace, std::int64_t limit, std::int64_t offset,
                        BoardPage& page, std::string& error) {
    {
      Statement::Use count(*count_);
      count.Bind(1, speed);
      count.Bind(2, pace);
      if (count.Step() != SQLITE_ROW) {
        error = ErrorOf(reader_->db);
        return StoreStatus::Unavailable;
      }
      page.total = count.Int(0);
    }
    page.entries.clear();
    Statement::Use rows(*page_);
    rows.Bind(1, speed);
    rows.Bind(2, pace);
    rows.Bind(3, limit);
    rows.Bind(4, offset);
    while (rows.Step() == SQLITE_ROW) {
      page.entries.push_back(ReadEntry(rows));
      page.entries.back().rank = offset + static_cast<std::int64_t>(page.entries.size());
    }
    if (rows.Code() == SQLITE_DONE) return StoreStatus::Ok;
    error = ErrorOf(reader_->db);
    return StoreStatus::Unavailable;
  }

  std::unique_ptr<Connection> writer_, reader_;
  GroupCommit<PendingAdd> group_;
  Statement* insert_ = nullptr;
  Statement* writtenById_ = nullptr;
  Statement* writtenByDigest_ = nullptr;
  Statement* byId_ = nullptr;
  Statement* idOfDigest_ = nullptr;
  Statement* recording_ = nullptr;
  Statement* count_ = nullptr;
  Statement* page_ = nullptr;
};

// A connection to the file, made when missing; null, with `error`, when it
// cannot be opened.
std::unique_ptr<Connection> Open(const std::string& path, std::string& error) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
  if (rc != SQLITE_OK) {
    error = "cannot open the database " + path + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_close_v2(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, kBusyMs);
  sqlite3_extended_result_codes(db, 1);
  return std::make_unique<Connection>(db);
}

// The log, its syncing and the schema (made or brought up to date).
bool SetUp(sqlite3* db, const std::string& path, std::string& error) {
  const std::string setup = std::string("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;") + kSchema;
  char* message = nullptr;
  bool ok = sqlite3_exec(db, setup.c_str(), nullptr, nullptr, &message) == SQLITE_OK;
  if (ok && sqlite3_exec(db, kAddPace, nullptr, nullptr, nullptr) != SQLITE_OK) {
    ok = std::string(sqlite3_errmsg(db)).find("duplicate column") != std::string::npos;
  }
  ok = ok && sqlite3_exec(db, kIndexes, nullptr, nullptr, &message) == SQLITE_OK;
  if (!ok) error = "cannot set up the database " + path + ": " + (message ? message : sqlite3_errmsg(db));
  sqlite3_free(message);
  return ok;
}

}  // namespace

std::unique_ptr<Store> OpenSqliteStore(const std::string& path, std::string& error) {
  auto writer = Open(path, error);
  if (!writer || !SetUp(writer->db, path, error)) return nullptr;
  auto reader = Open(path, error);
  if (!reader) return nullptr;
  // synchronous is a setting of each connection, not of the file.
  if (!reader->Exec("PRAGMA synchronous = FULL", error)) return nullptr;
  auto store = std::make_unique<SqliteStore>(std::move(writer), std::move(reader));
  if (!store->Prepare(error)) {
    error = "cannot set up the database " + path + ": " + error;
    return nullptr;
  }
  return store;
}

}  // namespace gulpo::board
