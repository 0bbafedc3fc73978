// The store in PostgreSQL, for a board whose serving processes share one
// database. Each call borrows a connection from a small pool of this
// process's own; a connection that broke is dropped and the next call makes
// a new one, so the store recovers by itself when the server comes back.
// Every statement is parameterised and prepared once on each connection, so
// the server plans it once rather than at every call (and does not copy a
// recording into a plan of its own). Each Add is one autocommitted INSERT
// whose ON CONFLICT on the unique digest settles a race between processes;
// the same statement counts the new entry's rank, so an add is one round
// trip.
// Adds are not grouped here as they are for SQLite: the server already
// flushes its log once for all the commits waiting at that moment, and
// adds on the pool's connections run side by side, where one group on one
// connection would go one statement at a time (half the rate, measured).

#include <libpq-fe.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "board/recording_pack.h"
#include "board/store.h"

namespace gulpo::board {
namespace {

// Connections open at once: one a processor (at least 2, at most 8). Each
// is a server process of its own, and adds come from verifying, which runs
// one a processor; more connections than that only contend for the same
// cores inside the database server (with 8 rather than 2 on two cores it
// spent some 40% more CPU an entry, measured) and add nothing an entry needs.
std::size_t MaxConnections() {
  return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 8);
}

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS entries (
  id BIGSERIAL PRIMARY KEY,
  digest TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  speed TEXT NOT NULL CHECK (speed IN ('normal', 'turbo', 'expert')),
  score BIGINT NOT NULL,
  level BIGINT NOT NULL,
  ticks BIGINT NOT NULL,
  players BIGINT NOT NULL,
  version TEXT NOT NULL,
  rules TEXT NOT NULL,
  created TIMESTAMPTZ NOT NULL DEFAULT now(),
  recording BYTEA NOT NULL
);
-- A board made before paces: its entries were all played at full pace.
ALTER TABLE entries ADD COLUMN IF NOT EXISTS pace BIGINT NOT NULL DEFAULT 100
  CHECK (pace IN (100, 90, 80, 70, 60, 50));
DROP INDEX IF EXISTS entries_by_rank;
CREATE INDEX IF NOT EXISTS entries_by_list ON entries (speed, pace, score DESC, id);
-- A recording is kept packed (board/recording_pack.h): a third fewer bytes
-- to write, log and compress. Entries from before keep theirs as they came.
ALTER TABLE entries ADD COLUMN IF NOT EXISTS packed BYTEA;
ALTER TABLE entries ALTER COLUMN recording DROP NOT NULL;
DO $$ BEGIN
  ALTER TABLE entries ADD CONSTRAINT entries_one_recording CHECK (num_nonnulls(recording, packed) = 1);
EXCEPTION WHEN duplicate_object THEN NULL;
END $$;
-- A recording is text of a few hundred KiB: the default compression of
-- large values cost the server nearly as much time as verifying costs us;
-- lz4 takes a fraction of that. A server without lz4 (or older than 14)
-- keeps its default.
DO $$ BEGIN
  ALTER TABLE entries ALTER COLUMN recording SET COMPRESSION lz4;
  ALTER TABLE entries ALTER COLUMN packed SET COMPRESSION lz4;
EXCEPTION WHEN OTHERS THEN NULL;
END $$;
)sql";

// An entry's columns, its rank counted from the rows: `e` is the entry. The
// rank is two counts, those scoring higher and those tied but earlier,
// because each is a range of the list's index: one condition joined by OR
// is no range, and counted every entry of the list whatever the rank.
#define GULPO_ENTRY_COLUMNS(e)                                                                             \
  e ".id, " e ".name, " e ".speed, " e ".score, " e ".level, " e ".ticks, " e ".players, " e ".version, "   \
  e ".rules, to_char(" e ".created AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"'), "               \
  "(SELECT COUNT(*) FROM entries AS o WHERE o.speed = " e ".speed AND o.pace = " e ".pace AND o.score > " \
  e ".score) + (SELECT COUNT(*) FROM entries AS o WHERE o.speed = " e ".speed AND o.pace = " e ".pace "   \
  "AND o.score = " e ".score AND o.id < " e ".id) + 1, " e ".pace"

// Each statement by the name it is prepared under on every connection.
struct Statement {
  const char* name;
  const char* sql;
};

constexpr Statement kAdd{
    "add",
    "WITH added AS (INSERT INTO entries (digest, name, speed, score, level, ticks, players, version, rules, "
    "packed, pace) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11) ON CONFLICT (digest) DO NOTHING "
    "RETURNING id, name, speed, score, level, ticks, players, version, rules, created, pace) "
    "SELECT " GULPO_ENTRY_COLUMNS("added") " FROM added"};
constexpr Statement kById{"by_id", "SELECT " GULPO_ENTRY_COLUMNS("e") " FROM entries AS e WHERE id = $1"};
constexpr Statement kByDigest{"by_digest", "SELECT " GULPO_ENTRY_COLUMNS("e") " FROM entries AS e WHERE digest = $1"};
constexpr Statement kFind{"find", "SELECT id FROM entries WHERE digest = $1"};
// The total rides along with each row, so both come from one snapshot.
constexpr Statement kBoard{
    "board",
    "SELECT id, name, speed, score, level, ticks, players, version, rules, "
    "to_char(created AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"'), 0, e.pace, t.total "
    "FROM (SELECT COUNT(*) AS total FROM entries WHERE speed = $1 AND pace = $4) AS t "
    "LEFT JOIN LATERAL (SELECT * FROM entries WHERE speed = $1 AND pace = $4 "
    "ORDER BY score DESC, id ASC LIMIT $2 OFFSET $3) AS e ON true"};
constexpr Statement kRecording{"recording", "SELECT recording, packed FROM entries WHERE id = $1"};
#undef GULPO_ENTRY_COLUMNS

constexpr Statement kStatements[] = {kAdd, kById, kByDigest, kFind, kBoard, kRecording};

// A result, cleared when it goes.
struct Result {
  PGresult* r = nullptr;
  explicit Result(PGresult* p) : r(p) {}
  ~Result() { PQclear(r); }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  ExecStatusType Status() const { return PQresultStatus(r); }
  int Rows() const { return PQntuples(r); }
  std::string Text(int row, int col) const {
    return std::string(PQgetvalue(r, row, col), static_cast<std::size_t>(PQgetlength(r, row, col)));
  }
  std::int64_t Int(int row, int col) const { return std::stoll(PQgetvalue(r, row, col)); }
};

Entry ReadEntry(const Result& res, int row) {
  Entry e;
  e.id = res.Int(row, 0);
  e.name = res.Text(row, 1);
  e.speed = res.Text(row, 2);
  e.score = res.Int(row, 3);
  e.level = res.Int(row, 4);
  e.ticks = res.Int(row, 5);
  e.players = res.Int(row, 6);
  e.version = res.Text(row, 7);
  e.rules = res.Text(row, 8);
  e.date = res.Text(row, 9);
  e.rank = res.Int(row, 10);
  e.pace = res.Int(row, 11);
  return e;
}

// Parameters of one statement, each text or (for the recording) binary.
struct Params {
  std::deque<std::string> texts;  // a deque: a text's bytes stay put as more come
  std::vector<const char*> values;
  std::vector<int> lengths;
  std::vector<int> formats;
  Params& Text(std::string v) {
    texts.push_back(std::move(v));
    return Add(texts.back(), 0);
  }
  Params& Int(std::int64_t v) { return Text(std::to_string(v)); }
  // Not copied (a recording is large): the bytes must outlive the statement.
  Params& Binary(const std::string& v) { return Add(v, 1); }

 private:
  Params& Add(const std::string& v, int format) {
    values.push_back(v.data());
    lengths.push_back(static_cast<int>(v.size()));
    formats.push_back(format);
    return *this;
  }
};

PGresult* Run(PGconn* conn, const Statement& statement, const Params& p, int resultFormat = 0) {
  return PQexecPrepared(conn, statement.name, static_cast<int>(p.values.size()), p.values.data(),
                        p.lengths.data(), p.formats.data(), resultFormat);
}

// Prepares every statement on a new connection (the schema is there by then).
bool Prepare(PGconn* conn, std::string& error) {
  for (const Statement& s : kStatements) {
    PGresult* r = PQprepare(conn, s.name, s.sql, 0, nullptr);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    if (!ok) {
      error = std::string("cannot prepare the board's statements: ") + PQerrorMessage(conn);
      while (!error.empty() && error.back() == '\n') error.pop_back();
      return false;
    }
  }
  return true;
}

PGconn* Connect(const std::string& url, std::string& error) {
  // The URL's own settings win over the wait for a server that does not answer.
  // (and its schema's "already there" notices are not worth a line).
  const char* keys[] = {"connect_timeout", "options", "dbname", nullptr};
  const char* values[] = {"5", "-c client_min_messages=warning", url.c_str(), nullptr};
  PGconn* conn = PQconnectdbParams(keys, values, 1);
  if (PQstatus(conn) == CONNECTION_OK) return conn;
  error = std::string("cannot reach the database: ") + PQerrorMessage(conn);
  while (!error.empty() && error.back() == '\n') error.pop_back();
  PQfinish(conn);
  return nullptr;
}

class PostgresStore final : public Store {
 public:
  explicit PostgresStore(std::string url, PGconn* first) : url_(std::move(url)) { idle_.push_back(first); }
  ~PostgresStore() override {
    for (PGconn* c : idle_) PQfinish(c);
  }

  StoreStatus Add(const Submission& sub, Entry& entry, std::string& error) override {
    const std::string packed = PackRecording(sub.recording);  // before a connection is held
    Borrowed c(*this, error);
    if (!c.conn) return StoreStatus::Unavailable;
    Params p;
    p.Text(sub.digest).Text(sub.name).Text(sub.speed).Int(sub.score).Int(sub.level).Int(sub.ticks);
    p.Int(sub.players).Text(sub.version).Text(sub.rules).Binary(packed).Int(sub.pace);
    Result added(Run(c.conn, kAdd, p));
    if (added.Status() != PGRES_TUPLES_OK) return c.Fail(added, error);
    if (added.Rows() == 1) {
      entry = ReadEntry(added, 0);
      return StoreStatus::Ok;
    }
    Result there(Run(c.conn, kByDigest, Params().Text(sub.digest)));
    if (there.Status() != PGRES_TUPLES_OK || there.Rows() != 1) return c.Fail(there, error);
    entry = ReadEntry(there, 0);
    return StoreStatus::Duplicate;
  }

  StoreStatus Find(const std::string& digest, std::int64_t& id, std::string& error) override {
    Borrowed c(*this, error);
    if (!c.conn) return StoreStatus::Unavailable;
    Result res(Run(c.conn, kFind, Params().Text(digest)));
    if (res.Status() != PGRES_TUPLES_OK) return c.Fail(res, error);
    if (res.Rows() == 0) return StoreStatus::NotFound;
    id = res.Int(0, 0);
    return StoreStatus::Ok;
  }

  StoreStatus Board(const std::string& speed, std::int64_t pace, std::int64_t limit, std::int64_t offset,
                    BoardPage& page, std::string& error) override {
    Borrowed c(*this, error);
    if (!c.conn) return StoreStatus::Unavailable;
    Result res(Run(c.conn, kBoard, Params().Text(speed).Int(limit).Int(offset).Int(pace)));
    if (res.Status() != PGRES_TUPLES_OK || res.Rows() < 1) return c.Fail(res, error);
    page.total = res.Int(0, 12);
    page.entries.clear();
    for (int row = 0; row < res.Rows(); ++row) {
      if (PQgetisnull(res.r, row, 0)) continue;  // no entries on this page
      page.entries.push_back(ReadEntry(res, row));
      page.entries.back().rank = offset + static_cast<std::int64_t>(page.entries.size());
    }
    return StoreStatus::Ok;
  }

  StoreStatus Get(std::int64_t id, Entry& entry, std::string& error) override {
    Borrowed c(*this, error);
    if (!c.conn) return StoreStatus::Unavailable;
    Result res(Run(c.conn, kById, Params().Int(id)));
    if (res.Status() != PGRES_TUPLES_OK) return c.Fail(res, error);
    if (res.Rows() == 0) return StoreStatus::NotFound;
    entry = ReadEntry(res, 0);
    return StoreStatus::Ok;
  }

  StoreStatus Recording(std::int64_t id, std::string& bytes, std::string& error) override {
    Borrowed c(*this, error);
    if (!c.conn) return StoreStatus::Unavailable;
    Result res(Run(c.conn, kRecording, Params().Int(id), 1));
    if (res.Status() != PGRES_TUPLES_OK) return c.Fail(res, error);
    if (res.Rows() == 0) return StoreStatus::NotFound;
    if (PQgetisnull(res.r, 0, 1)) {
      bytes = res.Text(0, 0);
      return StoreStatus::Ok;
    }
    if (UnpackRecording(res.Text(0, 1), bytes, error)) return StoreStatus::Ok;
    error = "the database: entry " + std::to_string(id) + "'s recording: " + error;
    return StoreStatus::Unavailable;
  }

 private:
  // A connection of the pool for one call; a broken one is not given back.
  struct Borrowed {
    PostgresStore& store;
    PGconn* conn;
    Borrowed(PostgresStore& s, std::string& error) : store(s), conn(s.Take(error)) {}
    ~Borrowed() {
      if (conn) store.Give(conn);
    }
    StoreStatus Fail(const Result& res, std::string& error) const {
      error = std::string("the database: ") + (res.r ? PQresultErrorMessage(res.r) : PQerrorMessage(conn));
      while (!error.empty() && error.back() == '\n') error.pop_back();
      if (error == "the database: ") error += "an unexpected answer";
      return StoreStatus::Unavailable;
    }
  };

  PGconn* Take(std::string& error) {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [this] { return !idle_.empty() || open_ < maxOpen_; });
    if (!idle_.empty()) {
      PGconn* c = idle_.back();
      idle_.pop_back();
      return c;
    }
    ++open_;
    lock.unlock();
    PGconn* c = Connect(url_, error);
    if (c && !Prepare(c, error)) {
      PQfinish(c);
      c = nullptr;
    }
    if (!c) Release();
    return c;
  }

  void Give(PGconn* c) {
    if (PQstatus(c) != CONNECTION_OK) {
      PQfinish(c);
      Release();
      return;
    }
    std::lock_guard lock(mutex_);
    idle_.push_back(c);
    freed_.notify_one();
  }

  void Release() {
    std::lock_guard lock(mutex_);
    --open_;
    freed_.notify_one();
  }

  std::string url_;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<PGconn*> idle_;
  const std::size_t maxOpen_ = MaxConnections();
  std::size_t open_ = 1;
};

// Makes the schema once, even when several processes start together: an
// advisory lock turns their CREATEs into a queue.
bool MakeSchema(PGconn* conn, std::string& error) {
  const std::string sql = std::string("BEGIN; SELECT pg_advisory_xact_lock(7242011); ") + kSchema + " COMMIT;";
  PGresult* r = PQexec(conn, sql.c_str());
  const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
  if (!ok) error = std::string("cannot set up the database: ") + PQerrorMessage(conn);
  PQclear(r);
  if (!ok) PQclear(PQexec(conn, "ROLLBACK"));
  return ok;
}

}  // namespace

std::unique_ptr<Store> OpenPostgresStore(const std::string& url, std::string& error) {
  PGconn* conn = Connect(url, error);
  if (!conn) return nullptr;
  if (!MakeSchema(conn, error) || !Prepare(conn, error)) {
    PQfinish(conn);
    return nullptr;
  }
  return std::make_unique<PostgresStore>(url, conn);
}

std::unique_ptr<Store> OpenStore(const std::string& url, std::string& error) {
  if (url.rfind("sqlite:", 0) == 0 && url.size() > 7) return OpenSqliteStore(url.substr(7), error);
  if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) return OpenPostgresStore(url, error);
  error = "'" + url + "' names no database this board knows: use sqlite:PATH or postgresql://...";
  return nullptr;
}

}  // namespace gulpo::board
