#include "files/hiscore_file.h"

#include <limits>

#include "files/files.h"
#include "files/writer.h"

namespace gulpo {
namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::optional<std::int32_t> ParseHiScore(std::string_view text, std::string& why) {
  while (!text.empty() && Blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && Blank(text.back())) text.remove_suffix(1);
  if (text.empty()) {
    why = "the file is empty";
    return std::nullopt;
  }
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      why = "not a whole number";
      return std::nullopt;
    }
    value = value * 10 + (c - '0');
    if (value > std::numeric_limits<std::int32_t>::max()) {
      why = "the number is too large for a score";
      return std::nullopt;
    }
  }
  return static_cast<std::int32_t>(value);
}

HiScoreFile::HiScoreFile(std::string folder, Warn warn) : folder_(std::move(folder)), warn_(std::move(warn)) {}

std::string HiScoreFile::Path() const { return folder_ + "/hiscore"; }

void HiScoreFile::WarnOnce(bool& warned, const std::string& message) {
  if (warned) return;
  warned = true;
  if (warn_) warn_(message);
}

std::int32_t HiScoreFile::Load(std::int32_t builtIn) {
  best_ = builtIn;
  if (folder_.empty()) return builtIn;
  const std::string path = Path();
  const FileContents file = ReadFileUpTo(path, kMaxBytes);
  std::string why = file.why;
  std::optional<std::int32_t> saved;
  switch (file.status) {
    case FileContents::Status::kMissing: return builtIn;
    case FileContents::Status::kRead: saved = ParseHiScore(file.bytes, why); break;
    case FileContents::Status::kFolder:
    case FileContents::Status::kNotAFile:
      // A device holds no saved score, and takes the new ones (/dev/null
      // keeps none).
      if (IsCharacterDevice(path)) return builtIn;
      // A folder or a pipe is not ours to move: the score is just not saved.
      blocked_ = true;
      if (warn_) warn_(path + ": " + why + "; the hi score will not be saved");
      return builtIn;
    case FileContents::Status::kUnreadable:
      // The system failed to read it (too many open files, a disk error):
      // the file may well be good, so it stays where it is; a save reads it
      // again first.
      if (warn_) warn_(path + ": " + why + "; starting from " + std::to_string(builtIn) + ", the file is kept");
      warnedWrite_ = true;  // a save that meets the same failure says no more
      return builtIn;
    default: break;
  }
  if (saved) {
    if (*saved > best_) best_ = *saved;
    return best_;
  }
  std::string moveWhy;
  const std::string aside = MoveAside(path, moveWhy);
  if (!aside.empty()) {
    if (warn_) warn_(path + ": " + why + "; starting from " + std::to_string(builtIn) + ", the file is kept as " + aside);
  } else {
    blocked_ = true;
    if (warn_) {
      warn_(path + ": " + why + "; starting from " + std::to_string(builtIn) +
            " (the file cannot be moved aside: " + moveWhy + ", so the hi score will not be saved)");
    }
  }
  return builtIn;
}

bool HiScoreFile::Offer(std::int32_t score, bool last) {
  if (folder_.empty() || blocked_ || score <= best_) return false;
  // The lock was busy for this score: not again before another game beats
  // it, or the program ends.
  if (busyFor_ && score <= *busyFor_ && !last) return false;
  const std::string path = Path();
  std::string why;
  if (!MakeFolders(folder_, why)) {
    WarnOnce(warnedWrite_, "cannot save the hi score: " + why);
    return false;
  }
  // Tried once, never waited for: the game loop and the simulator go on.
  FileLock lock;
  if (!lock.Acquire(path + ".lock", /*timeoutMs=*/0, why)) {
    if (lock.HeldByAnother()) busyFor_ = score;
    if (!lock.HeldByAnother() || last) WarnOnce(warnedWrite_, "cannot save the hi score: " + why);
    return false;
  }
  busyFor_.reset();
  // Another game may have saved a higher score since this one started.
  const FileContents now = ReadFileUpTo(path, kMaxBytes);
  std::optional<std::int32_t> theirs;
  if (now.status == FileContents::Status::kRead) theirs = ParseHiScore(now.bytes, why);
  if (theirs && *theirs >= score) {
    best_ = *theirs;
    return false;
  }
  const bool device = now.status == FileContents::Status::kNotAFile && IsCharacterDevice(path);
  if (!device &&
      (now.status == FileContents::Status::kUnreadable || now.status == FileContents::Status::kNotAFile)) {
    // Not read whole, so not known to be bad: never written over.
    WarnOnce(warnedWrite_, "cannot save the hi score: " + path + ": " + now.why);
    return false;
  }
  if (!device && !theirs && now.status != FileContents::Status::kMissing) {
    // Something bad appeared there since start-up: keep it aside too.
    if (now.status != FileContents::Status::kRead) why = now.why;
    std::string moveWhy;
    const std::string aside = now.status == FileContents::Status::kFolder ? "" : MoveAside(path, moveWhy);
    if (aside.empty()) {
      WarnOnce(warnedWrite_, "cannot save the hi score: " + path + ": " + why);
      return false;
    }
    if (warn_) warn_(path + ": " + why + "; the file is kept as " + aside);
  }
  if (!WriteWholeFile(path, std::to_string(score) + "\n", why)) {
    WarnOnce(warnedWrite_, "cannot save the hi score: " + why);
    return false;
  }
  best_ = score;
  return true;
}

}  // namespace gulpo
