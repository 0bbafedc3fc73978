#pragma once
// The game's sound effects and start tunes, synthesised sample by sample.

#include <string>
#include <vector>

namespace gulpo::assets {

inline constexpr int kSampleRate = 22050;

struct Sound {
  std::string file;
  std::vector<double> samples;  // -1..1
};

std::vector<Sound> MakeSounds();

}  // namespace gulpo::assets
