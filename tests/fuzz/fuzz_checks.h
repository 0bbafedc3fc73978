#pragma once
// What the fuzz targets run on each input, kept apart from libFuzzer's entry
// points so that the committed seeds and every crash ever found replay in an
// ordinary test. Each returns the first property the input broke, or an
// empty string; a crash or a sanitizer report is a failure too.

#include <cstddef>
#include <cstdint>
#include <string>

namespace gulpo::fuzz {

// The simulator's script reader on arbitrary bytes: a good script's steps
// are in range and in line order; a bad one names its line in a short,
// printable message and keeps no steps.
std::string CheckScript(const std::uint8_t* data, std::size_t size);

// The picture decoder on arbitrary bytes, with the sprite sheet's least
// size; a picture it accepts is then drawn the way the game draws, and no
// transfer may reach outside a surface.
std::string CheckPicture(const std::uint8_t* data, std::size_t size);

}  // namespace gulpo::fuzz
