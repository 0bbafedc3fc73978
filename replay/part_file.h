#pragma once
// A file written as a run goes, by the one rule of files/writer.h. For a
// file (or the file a link names) the text goes to a new PATH.part beside
// it, flushed as the writer asks; at the end it is synced to the disk and
// renamed to PATH. A run cut short (a crash, a kill) leaves PATH as it was
// and the text so far in PATH.part, which no later run writes over. A pipe
// or a device at PATH is written straight through.

#include <cstdio>
#include <string>
#include <string_view>

namespace gulpo::replay {

class PartFile {
 public:
  PartFile() = default;
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;
  // A file never committed stays as PATH.part.
  ~PartFile();

  enum class Opened { kYes, kRefused, kFailed };
  // Starts writing PATH.part (or the pipe or device at PATH). Refuses when
  // PATH.part is already there, and without `replace` when PATH is. `error`
  // says why it did not open.
  Opened Open(const std::string& path, bool replace, std::string& error);
  bool IsOpen() const { return file_ != nullptr; }
  // Where the text ends up: the file a link at PATH names.
  const std::string& path() const { return path_; }
  // Where the text goes meanwhile (PATH itself for a pipe or a device).
  std::string PartPath() const { return streaming_ ? path_ : path_ + ".part"; }
  // The stream to write to, buffered.
  std::FILE* stream() { return file_; }

  bool Write(std::string_view text);
  // Hands what was written to the system, so a kill loses none of it.
  bool Flush();
  // Someone writing to stream() saw a write fail with `why` (an errno
  // value): the file is not put in place, and the error names that reason.
  void WriteFailed(int why);
  // Syncs, closes and renames PATH.part to PATH (never over a PATH that
  // appeared meanwhile unless `replace`). On failure the text stays in PATH.part.
  bool Commit(std::string& error);

 private:
  std::string Failure(const std::string& what) const;

  std::FILE* file_ = nullptr;
  std::string path_;
  bool replace_ = false;
  bool streaming_ = false;  // a pipe or a device: nothing to sync or rename
  bool failed_ = false;
  int errno_ = 0;
};

}  // namespace gulpo::replay
