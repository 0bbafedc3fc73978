#pragma once
// What the game asks of the machine beneath it: sounds, the arrow keys and
// the time. The real platform and the headless one each provide these.

#include <cstdint>
#include <string_view>

namespace gulpo {

// Arguments of PlaySound's second parameter.
inline constexpr int SND_SYNC = 0;   // return when the sound has finished
inline constexpr int SND_ASYNC = 1;  // start it and return at once

// Virtual-key codes the game uses.
inline constexpr int VK_ESCAPE = 27;
inline constexpr int VK_LEFT = 37;
inline constexpr int VK_UP = 38;
inline constexpr int VK_RIGHT = 39;
inline constexpr int VK_DOWN = 40;

class Services {
 public:
  virtual ~Services() = default;
  // Plays "<name>.wav" from the program's folder; names ignore letter case.
  virtual void PlaySound(std::string_view name, int flag) = 0;
  // Non-zero when the key is down now or was pressed since the last query.
  virtual std::int16_t GetAsyncKeyState(int vk) = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::int64_t NowMs() const = 0;
};

}  // namespace gulpo
