#pragma once
// gulpo-sim's trace of a script, run in the test's own process: the text
// it would write to standard output. The script must parse and run to its
// end (a failure is the test's, reported where it happens).

#include <string>

#include "game/assets.h"

namespace gulpo::testing {

std::string SimTrace(const std::string& script, const Assets& assets);

}  // namespace gulpo::testing
