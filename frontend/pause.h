#pragma once
// Pausing a game: P and a pad's Start during a game, and the window losing
// the focus or being minimised. While paused the game's timers stand still
// (no tick, no READY! blink, no fruit clock), the play field stays as it was
// with "PAUSED" over it, and keys other than P act as ever: Esc quits, a coin
// counts. Resuming picks every timer up at the phase it had, so the game
// goes on tick for tick as if it had never stopped.

#include "frontend/program_state.h"
#include "game/cabinet.h"

namespace gulpo {

bool GamePaused(const ProgramState& p);
// Pauses a game in progress; does nothing between games or when paused.
void PauseGame(Cabinet& g, ProgramState& p);
void ResumeGame(Cabinet& g, ProgramState& p);
// P: pauses a running game, resumes a paused one; nothing between games.
void TogglePause(Cabinet& g, ProgramState& p);

}  // namespace gulpo
