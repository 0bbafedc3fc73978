#pragma once
// The program's files on a desktop: where they are, reading one whole, and
// the pictures among them. Shared by every host that has a file system; no
// SDL here.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace gulpo {

// The folder the game reads its files from: PREFIX/share/gulpo for a game
// installed as PREFIX/bin/gulpo, else the executable's own folder (a build).
std::string ProgramFolder();

// Reads a whole file of at most kMaxFileBytes, without exceptions. On
// failure, `why` says what is wrong (a folder, missing, too large, a read
// error).
inline constexpr std::size_t kMaxFileBytes = 64u * 1024 * 1024;
bool ReadWholeFile(const std::string& path, std::vector<char>& bytes, std::string& why);

// Writes `bytes` as the whole of the file at `path`, or leaves whatever was
// there untouched: the bytes go to a temporary file beside it, reach the
// disk, and only then take its name. On failure `why` says what went wrong.
bool WriteWholeFile(const std::string& path, const void* bytes, std::size_t size, std::string& why);

// Finds a file in `folder` whose name matches `name` without regard to the
// case of its ASCII letters. Returns the full path, or an empty string.
std::string FindFileNoCase(const std::string& folder, const std::string& name);

// The pictures of one folder, read as BMP files. Errors start with the
// file's path.
class FolderPictures final : public PictureLoader {
 public:
  explicit FolderPictures(std::string folder) : folder_(std::move(folder)) {}
  bool LoadPicture(std::string_view file, int minW, int minH, Picture& out,
                   std::string& error) override;

 private:
  std::string folder_;
};

}  // namespace gulpo
