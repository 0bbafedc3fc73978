/*
 * Writes the window's recording and trace as a session runs. RecordingFile keeps all recorded text
 * in memory and also writes it to its part file when one is open: Begin stamps and saves the
 * header, SaveWhenDue saves at most once a second, and Finish adds the closing lines before
 * committing. TraceFile buffers its stream, attaches a writer, and on finishing writes closing
 * state lines, flushes and commits.
 */
#include "replay/session_files.h"
#include "host/printable.h"

#include <cstdio>

namespace gulpo::replay {

PartFile::Opened RecordingFile::Open(const std::string& path, bool replace, std::string& error) {
  return file_.Open(path, replace, error);
}

void RecordingFile::Begin(const RecordingHeader& header) {
  begun_ = true;
  header_ = header;
  stamp_.Claims(HeaderClaims(header));
  Write(HeaderText(header));
  Save();
}

void RecordingFile::Write(const std::string& text) {
  whole_ += text;
  if (file_.IsOpen()) file_.Write(text);
}

void RecordingFile::SaveWhenDue(std::int64_t nowMs) {
  // Before Begin nothing is saved: the lines wait in the recorder and follow the header.
  if (!begun_ || nowMs < NextSaveAt()) return;
  recorder_.WriteTimeSoFar();
  Save();
  savedAt_ = nowMs;
}

void RecordingFile::Save() {
  // The checks are comments: where they stand among the lines is no matter.
  const std::string text = recorder_.Take() + stamp_.TakeCheckLines();
  whole_ += text;
  // The in-memory text takes every save even once writing fails, and the warning shows only once.
  if (!file_.IsOpen() || (file_.Write(text) && file_.Flush())) return;
  if (!warned_) {
    std::fprintf(stderr, "gulpo: warning: cannot write the recording %s; it stops here\n",
                 Printable(file_.PartPath()).c_str());
    warned_ = true;
  }
}

bool RecordingFile::Finish(const std::vector<PlayerResult>& players, std::string& error, int pace) {
  recorder_.Finish();
  stamp_.Close();
  // Claimed before Result, so the result's digest covers the pace line.
  const std::string claim = ClaimPace(header_, stamp_, pace);
  StampResult result = stamp_.Result();
  result.players = players;
  Write(recorder_.Take() + stamp_.TakeCheckLines() + claim + ResultLine(result));
  // With no file open, the recording lives only in memory and finishing succeeds.
  return !file_.IsOpen() || file_.Commit(error);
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

bool TraceFile::Finish(const Session& session, std::string& error) {
  // A run ended by Esc gets no state line for the last dump, only the final one.
  if (!session.EndedByKey()) writer_->State(session.Now());
  return FinishScript(session, error);
}

bool TraceFile::FinishScript(const Session& session, std::string& error) {
  writer_->State(session.Now());
  writer_->Flush();
  // The writer's error is handed to the part file before Commit.
  if (writer_->error() != 0) file_.WriteFailed(writer_->error());
  return file_.Commit(error);
}

}  // namespace gulpo::replay
