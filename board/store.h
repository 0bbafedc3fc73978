#pragma once
// The board's store: every entry with the recording it came from, byte for
// byte. One interface, two databases (SQLite for a board on one machine,
// PostgreSQL for boards that share one database across processes).
//
// The database, not the process, decides what is on the board: a recording's
// digest is unique (a second copy is refused as a duplicate, also when two
// processes add it at once), each entry is added in one transaction that has
// committed before Add returns (adds that arrive together may share one
// transaction, and so one sync to disk), and a rank is counted from the rows
// themselves (higher score first, the earlier entry first on a tie) on the
// entry's list: its speed at its pace. Games played at full pace make the
// main lists; each slower pace has lists of its own.
//
// Every call is safe from many threads at once. A database that cannot be
// reached, is locked past its wait or has no room answers Unavailable with
// the reason in words; nothing throws, and the store stays usable for the
// next call once the database is back.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gulpo::board {

// What a verified recording puts on the board.
struct Submission {
  std::string name;       // shown as given (already checked)
  std::string speed;      // "normal", "turbo" or "expert"
  std::int64_t pace = 100;  // percent of the real pace, as the stamp claims (a claim its digest covers)
  std::int64_t score = 0;
  std::int64_t level = 0;
  std::int64_t ticks = 0;    // game ticks of the whole session
  std::int64_t players = 0;  // in the game the entry is for
  std::string version;       // of the program that recorded it
  std::string rules;         // the rules it was verified under
  std::string digest;        // of the recording's bytes, hex
  std::string recording;     // the bytes as submitted
};

struct Entry {
  std::int64_t id = 0;
  std::string name;
  std::string speed;
  std::int64_t score = 0;
  std::int64_t level = 0;
  std::int64_t ticks = 0;
  std::int64_t players = 0;
  std::string version;
  std::string rules;
  std::string date;  // when it arrived, UTC, "YYYY-MM-DDTHH:MM:SSZ"
  std::int64_t pace = 100;
  std::int64_t rank = 0;  // on its list (speed and pace), counted when it was read
};

enum class StoreStatus {
  Ok,
  Duplicate,    // Add: that digest is already on the board (`entry.id` is the one there)
  NotFound,     // Find: no such digest; Get, Recording: no such id
  Unavailable,  // the database cannot be reached, is locked, full or broken
};

struct BoardPage {
  std::int64_t total = 0;      // entries on that list
  std::vector<Entry> entries;  // from rank offset + 1 on
};

class Store {
 public:
  virtual ~Store() = default;
  // Adds the entry in one committed transaction; on Ok `entry` is it, ranked.
  virtual StoreStatus Add(const Submission& submission, Entry& entry, std::string& error) = 0;
  // The id of the entry whose recording has `digest` (Ok), if one is on the
  // board yet: a cheap look before the costly verifying (Add still settles
  // two copies that arrive together).
  virtual StoreStatus Find(const std::string& digest, std::int64_t& id, std::string& error) = 0;
  // One list: the entries at `speed` played at `pace`.
  virtual StoreStatus Board(const std::string& speed, std::int64_t pace, std::int64_t limit, std::int64_t offset,
                            BoardPage& page, std::string& error) = 0;
  virtual StoreStatus Get(std::int64_t id, Entry& entry, std::string& error) = 0;
  virtual StoreStatus Recording(std::int64_t id, std::string& bytes, std::string& error) = 0;
};

// "sqlite:PATH" or "postgresql://..." (also "postgres://..."). The schema is
// made when missing. Null, with `error` saying why, when the URL names no
// store this program knows, or the database cannot be opened at all.
std::unique_ptr<Store> OpenStore(const std::string& url, std::string& error);

std::unique_ptr<Store> OpenSqliteStore(const std::string& path, std::string& error);
std::unique_ptr<Store> OpenPostgresStore(const std::string& url, std::string& error);

}  // namespace gulpo::board
