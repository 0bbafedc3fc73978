#pragma once
// The arrow keys as the game polls them: each key has a "down" state and a
// "pressed since the last query" latch, so a tap between two game ticks still
// counts once. The session owns one and feeds it from the host's arrows.

#include <array>
#include <cstddef>
#include <cstdint>

#include "host/host.h"

namespace gulpo {

class KeyLatch final : public ArrowSink {
 public:
  void Press(int vk) override {
    if (auto* k = Find(vk)) k->down = k->latched = true;
  }
  void Release(int vk) override {
    if (auto* k = Find(vk)) k->down = false;
  }
  void ReleaseAll() {
    for (auto& k : keys_) k.down = false;
  }
  bool Down(int vk) const {
    return IsArrowKey(vk) && keys_[static_cast<std::size_t>(vk - VK_LEFT)].down;
  }
  // Reading clears the latch, as the asynchronous key query does.
  std::int16_t Query(int vk) {
    auto* k = Find(vk);
    if (k == nullptr) return 0;
    const bool pressed = k->down || k->latched;
    k->latched = false;
    return pressed ? static_cast<std::int16_t>(-32767) : 0;
  }
  // The four arrows queried in the order up, down, left, right: bit 0 to 3.
  unsigned QueryArrows() {
    return (Query(VK_UP) != 0 ? 1u : 0u) | (Query(VK_DOWN) != 0 ? 2u : 0u) | (Query(VK_LEFT) != 0 ? 4u : 0u) |
           (Query(VK_RIGHT) != 0 ? 8u : 0u);
  }

 private:
  struct Key {
    bool down = false;
    bool latched = false;
  };
  Key* Find(int vk) { return IsArrowKey(vk) ? &keys_[static_cast<std::size_t>(vk - VK_LEFT)] : nullptr; }
  std::array<Key, 4> keys_{};
};

}  // namespace gulpo
