#pragma once
// The parts of a Session, for tests and benchmarks that set a game up by
// hand or run its handlers one by one. Nothing else includes this: a host
// drives a session through its verbs (tests/layers/check_layers.sh holds
// every other folder to that).

#include "frontend/session.h"

namespace gulpo {

struct SessionParts {
  static Cabinet& Game(Session& s) { return *s.game_; }
  static const Cabinet& Game(const Session& s) { return *s.game_; }
  static Driver& DriverOf(Session& s) { return s.driver_; }
  static ProgramState& Program(Session& s) { return s.program_; }
  static GameClock& Clock(Session& s) { return s.clock_; }
  static const KeyLatch& Keys(const Session& s) { return s.keys_; }
};

}  // namespace gulpo
