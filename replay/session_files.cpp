#include "replay/session_files.h"
#include "host/printable.h"

#include <cstdio>

namespace gulpo::replay {

PartFile::Opened RecordingFile::Open(const std::string& path, bool replace, std::string& error) {
  return file_.Open(path, replace, error);
}

void RecordingFile::Begin(const RecordingHeader& header) {
  begun_ = true;
  file_.Write(HeaderText(header));
  Save();
}

void RecordingFile::SaveWhenDue(std::int64_t nowMs) {
  if (!begun_ || nowMs < NextSaveAt()) return;
  recorder_.WriteTimeSoFar();
  Save();
  savedAt_ = nowMs;
}

void RecordingFile::Save() {
  if (file_.Write(recorder_.Take()) && file_.Flush()) return;
  if (!warned_) {
    std::fprintf(stderr, "gulpo: warning: cannot write the recording %s; it stops here\n",
                 Printable(file_.PartPath()).c_str());
    warned_ = true;
  }
}

bool RecordingFile::Finish(std::string& error) {
  recorder_.Finish();
  file_.Write(recorder_.Take());
  return file_.Commit(error);
}

PartFile::Opened TraceFile::Open(const std::string& path, bool replace, std::string& error) {
  const PartFile::Opened opened = file_.Open(path, replace, error);
  if (opened == PartFile::Opened::kYes) std::setvbuf(file_.stream(), nullptr, _IOFBF, 1 << 16);
  return opened;
}

TraceWriter& TraceFile::Attach(const Cabinet& game) {
  writer_ = std::make_unique<TraceWriter>(game, file_.stream());
  return *writer_;
}

bool TraceFile::Finish(const Driver& driver, std::string& error) {
  if (!driver.EndedByKey()) writer_->State(driver.Now());
  return FinishScript(driver, error);
}

bool TraceFile::FinishScript(const Driver& driver, std::string& error) {
  writer_->State(driver.Now());
  writer_->Flush();
  return file_.Commit(error);
}

}  // namespace gulpo::replay
