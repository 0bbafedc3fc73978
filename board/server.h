#pragma once
// The board's web server: the JSON API under /api/v1, the board's page at
// /, and (given a folder) the game's page under /play/. It answers from the
// store and the verifying places it is given, and holds nothing that several
// processes on one database would need to share but the rate limits.
//
// Every request must arrive whole within `requestSeconds` (a client that
// trickles its bytes is cut off), a body is refused before it is read when
// it claims more than kMaxRecordingBytes, and Stop() lets the requests in
// hand finish before Run() returns.

#include <cstdint>
#include <memory>
#include <string>

#include "board/store.h"
#include "board/verify_pool.h"

namespace gulpo::board {

inline constexpr std::size_t kMaxRecordingBytes = 8u << 20;

struct ServerConfig {
  std::string host = "127.0.0.1";
  int port = 8080;               // 0: any free port
  std::string webDir;            // the game's page, served under /play/; empty: none
  double submitsPerMinute = 30;  // per address; 0: no limit
  double submitBurst = 10;
  int requestSeconds = 30;       // to send one whole request
  int threads = 64;              // connections served at once
};

class BoardServer {
 public:
  BoardServer(ServerConfig config, Store& store, VerifyPool& verifier);
  ~BoardServer();
  BoardServer(const BoardServer&) = delete;
  BoardServer& operator=(const BoardServer&) = delete;

  // Starts listening; the port taken, or -1 with `error` saying why.
  int Bind(std::string& error);
  // Accepts and answers until Stop(); false if it could not serve at all.
  bool Run();
  // Safe from any thread (a signal's waiter); the requests in hand finish.
  void Stop();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace gulpo::board
