#pragma once
// The sound switch (M) and the short notice that tells the player what it
// did: a caption in the middle of the score line for a second.

#include <string>

#include "game/cabinet.h"

namespace gulpo {

inline constexpr const char* kSoundOffNotice = "SOUND OFF";
inline constexpr const char* kSoundOnNotice = "SOUND ON";

// Turns every sound off or back on, and says so.
void ToggleMute(Cabinet& g);
// Shows `text` for a second (tmrNotice takes it away again).
void ShowNotice(Cabinet& g, const std::string& text);
void NoticeTick(Cabinet& g);  // tmrNotice

}  // namespace gulpo
