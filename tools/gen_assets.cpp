// gulpo-assets OUTDIR: draws and synthesises every picture and sound the game
// ships with and writes them into OUTDIR.
//
// The output is committed under assets/ and a test checks that a fresh build
// of this tool reproduces it byte for byte, so nothing here may depend on the
// clock, the machine or the order of a hash table.

#include <cstdio>
#include <string>
#include <vector>

#include "tools/assets_art.h"
#include "tools/assets_image.h"
#include "tools/assets_sound.h"

namespace {

using gulpo::assets::Style;

struct Output {
  std::string file;
  std::vector<std::uint8_t> bytes;
};

std::vector<Output> MakeAll() {
  using namespace gulpo::assets;
  std::vector<Output> out;
  out.push_back({"gulpopics.bmp", EncodeBmp(DrawSpriteSheet(Style::kEnhanced))});
  out.push_back({"gulpopicsold.bmp", EncodeBmp(DrawSpriteSheet(Style::kOld))});
  out.push_back({"level1.bmp", EncodeBmp(DrawMaze(Style::kEnhanced))});
  out.push_back({"levelold.bmp", EncodeBmp(DrawMaze(Style::kOld))});
  out.push_back({"title.bmp", EncodeBmp(DrawTitle())});
  const Icon icon = DrawIcon();
  out.push_back({"icon.bmp", EncodeBmp(icon.picture)});
  out.push_back({"gulpo.png", EncodePng(icon.straight, icon.alpha)});
  for (const Sound& s : MakeSounds()) out.push_back({s.file, EncodeWav(s.samples, kSampleRate)});
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  for (const Output& o : MakeAll()) {
    const std::string path = dir + "/" + o.file;
    if (!gulpo::assets::WriteFile(path, o.bytes)) {
      std::fprintf(stderr, "gulpo-assets: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
