#pragma once
// BMP pictures held in memory, decoded without any library: the header
// forms Windows writes (core, info and its later versions), 1, 2, 4 and 8
// bits with a palette, 16 and 32 bits with or without bit fields, 24 bits,
// and the two run-length encodings, stored bottom-up or top-down.

#include <cstddef>
#include <string>

#include "host/host.h"

namespace gulpo {

// Decodes the BMP of `size` bytes at `data` into `out` (0x00RRGGBB), of a
// size within `fits`. On failure `error` says why and `out` is left as it
// was. Never reads past `size`; refuses, before decoding a pixel, a header
// that claims a picture larger than `fits` allows or than the file could
// hold, and pixel data that would start inside the headers or the palette.
bool DecodeBmp(const void* data, std::size_t size, const PictureSize& fits, Picture& out,
               std::string& error);

// Checks the BMP as DecodeBmp does, refusing exactly what it refuses, but
// keeps only the picture's size: `out` gets no pixels.
bool CheckBmp(const void* data, std::size_t size, const PictureSize& fits, Picture& out,
              std::string& error);

// How many leading bytes of a BMP of `fileSize` bytes CheckBmp reads,
// known from its first `have` bytes: the headers alone for a picture of 16
// bits and more stored uncompressed, whose rows need no check (a program
// that keeps no pixels need not read them); else the whole file.
std::size_t BmpBytesChecked(const void* head, std::size_t have, std::size_t fileSize);

// CheckBmp of a file of `fileSize` bytes of which only the first `have` (at
// least BmpBytesChecked's) are at `data`: the same verdict, the same words.
bool CheckBmpHead(const void* data, std::size_t have, std::size_t fileSize, const PictureSize& fits, Picture& out,
                  std::string& error);

}  // namespace gulpo
