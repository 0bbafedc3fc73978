#pragma once
// The arrow keys as the game polls them: each key has a "down" state and a
// "pressed since the last query" latch, so a tap between two game ticks still
// counts once.

#include <array>
#include <cstdint>

#include "view/services.h"

namespace gulpo {

class KeyLatch {
 public:
  void Press(int vk) {
    if (auto* k = Find(vk)) k->down = k->latched = true;
  }
  void Release(int vk) {
    if (auto* k = Find(vk)) k->down = false;
  }
  void ReleaseAll() {
    for (auto& k : keys_) k.down = false;
  }
  bool Down(int vk) const {
    const int i = vk - VK_LEFT;
    return i >= 0 && i < 4 && keys_[static_cast<std::size_t>(i)].down;
  }
  // Reading clears the latch, as the asynchronous key query does.
  std::int16_t Query(int vk) {
    auto* k = Find(vk);
    if (k == nullptr) return 0;
    const bool pressed = k->down || k->latched;
    k->latched = false;
    return pressed ? static_cast<std::int16_t>(-32767) : 0;
  }

 private:
  struct Key {
    bool down = false;
    bool latched = false;
  };
  Key* Find(int vk) {
    const int i = vk - VK_LEFT;  // VK_LEFT..VK_DOWN are 37..40
    return (i >= 0 && i < 4) ? &keys_[static_cast<std::size_t>(i)] : nullptr;
  }
  std::array<Key, 4> keys_{};
};

}  // namespace gulpo
