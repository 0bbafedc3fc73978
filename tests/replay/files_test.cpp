// The files a run writes as it goes: put in place only when whole, never
// over a file that was there unless told, and a recording cut short loses
// at most its last second.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "frontend/session.h"
#include "replay/part_file.h"
#include "replay/recorder.h"
#include "replay/script.h"
#include "replay/session_files.h"
#include "tests/files/file_faults.h"
#include "tests/support/fixture.h"

namespace gulpo::replay {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;

void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

struct Files : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("gulpo-files-" + std::to_string(getpid()));
  fs::path file = dir / "game.script";
  fs::path part = dir / "game.script.part";
  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
};

TEST_F(Files, OpensOnlyWhereNothingWouldBeLostUnlessToldToReplace) {
  struct Case {
    const char* what;
    bool fileThere, partThere, replace;
    PartFile::Opened opened;
  };
  const Case cases[] = {
      {"nothing there", false, false, false, PartFile::Opened::kYes},
      {"the file there", true, false, false, PartFile::Opened::kRefused},
      {"a recording cut short there", false, true, false, PartFile::Opened::kRefused},
      {"the file there, replace", true, false, true, PartFile::Opened::kYes},
      // A run cut short is never written over, even when told to replace.
      {"both there, replace", true, true, true, PartFile::Opened::kRefused},
  };
  for (const Case& c : cases) {
    SetUp();
    if (c.fileThere) Write(file, "old\n");
    if (c.partThere) Write(part, "cut short\n");
    PartFile out;
    std::string error;
    EXPECT_EQ(out.Open(file.string(), c.replace, error), c.opened) << c.what;
    if (c.opened == PartFile::Opened::kRefused) {
      EXPECT_NE(error.find("already there"), std::string::npos) << c.what << ": " << error;
      if (c.fileThere) {
        EXPECT_EQ(ReadText(file), "old\n") << c.what;
      }
      if (c.partThere) {
        EXPECT_EQ(ReadText(part), "cut short\n") << c.what;
      }
    }
  }
  PartFile out;
  std::string error;
  EXPECT_EQ(out.Open((dir / "no-such-folder" / "x.script").string(), false, error), PartFile::Opened::kFailed);
  EXPECT_NE(error.find("no-such-folder"), std::string::npos) << error;
}

TEST_F(Files, AppearWholeAtTheEndAndCutShortStayInThePart) {
  {
    PartFile out;
    std::string error;
    ASSERT_EQ(out.Open(file.string(), false, error), PartFile::Opened::kYes) << error;
    out.Write("wait 10\n");
    ASSERT_TRUE(out.Flush());
    EXPECT_FALSE(fs::exists(file)) << "nothing in place before the end";
    EXPECT_EQ(ReadText(part), "wait 10\n") << "flushed lines survive a kill";
    out.Write("dump\n");
    ASSERT_TRUE(out.Commit(error)) << error;
  }
  EXPECT_EQ(ReadText(file), "wait 10\ndump\n");
  EXPECT_FALSE(fs::exists(part));
  {
    PartFile out;  // never committed: as if the game had crashed
    std::string error;
    ASSERT_EQ(out.Open(file.string(), true, error), PartFile::Opened::kYes) << error;
    out.Write("key I\n");
    out.Flush();
  }
  EXPECT_EQ(ReadText(file), "wait 10\ndump\n") << "the old file stays as it was";
  EXPECT_EQ(ReadText(part), "key I\n");
}

TEST_F(Files, AFileThatAppearedMeanwhileIsNotReplaced) {
  PartFile out;
  std::string error;
  ASSERT_EQ(out.Open(file.string(), false, error), PartFile::Opened::kYes) << error;
  out.Write("dump\n");
  Write(file, "someone else's\n");
  EXPECT_FALSE(out.Commit(error));
  EXPECT_NE(error.find(part.string()), std::string::npos) << "says where the text is: " << error;
  EXPECT_EQ(ReadText(file), "someone else's\n");
  EXPECT_EQ(ReadText(part), "dump\n");
}

// A write that fails says the system's reason, whichever way the text went
// (a recording through the part file, a trace through its own blocks), and
// nothing is put in place.
TEST_F(Files, AFailedWriteIsNamedAndNothingIsPutInPlace) {
  // Writes to files past 100 bytes fail as the system's file-size limit
  // makes them fail; /dev/full fails every write as a full disk does.
  const auto limitFiles = [](bool on) {
    static rlimit old{};
    if (on) {
      std::signal(SIGXFSZ, SIG_IGN);
      getrlimit(RLIMIT_FSIZE, &old);
      rlimit small = old;
      small.rlim_cur = 100;
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    } else {
      setrlimit(RLIMIT_FSIZE, &old);
      std::signal(SIGXFSZ, SIG_DFL);
    }
  };
  const Assets assets = testing::MakeTestAssets();
  struct Case {
    const char* what;
    bool full;  // /dev/full, else a file over the size limit
    bool trace;  // a trace written as a session runs, else a recording
    const char* reason;
  } cases[] = {
      {"a recording over the size limit", false, false, "File too large"},
      {"a trace over the size limit", false, true, "File too large"},
      {"a recording on a full disk", true, false, "No space left on device"},
      {"a trace on a full disk", true, true, "No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    const std::string path = c.full ? "/dev/full" : file.string();
    if (c.full && access(path.c_str(), W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
    std::string error;
    bool committed = false;
    if (c.trace) {
      SilentSpeaker quiet;
      Session session(assets, quiet);
      TraceFile trace;
      ASSERT_EQ(trace.Open(path, /*replace=*/true, error), PartFile::Opened::kYes) << error;
      session.Watch(trace.Attach(session.State()));
      if (!c.full) limitFiles(true);
      session.Key('I');
      session.Key('1');
      session.Advance(8000);  // a game's first seconds: some 300 lines
      committed = trace.FinishScript(session, error);
      if (!c.full) limitFiles(false);
    } else {
      PartFile out;
      ASSERT_EQ(out.Open(path, /*replace=*/true, error), PartFile::Opened::kYes) << error;
      if (!c.full) limitFiles(true);
      out.Write(std::string(300, '#') + "\n");
      committed = out.Commit(error);
      if (!c.full) limitFiles(false);
    }
    EXPECT_FALSE(committed);
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(file));
  }
}

// Whatever stands at FILE.part is never opened, followed or replaced; what
// stands at FILE is written by the one rule (a link's file, a pipe or a
// device straight through, a folder refused).
TEST_F(Files, WhatStandsAtTheFileOrItsPartDecidesHowItIsWritten) {
  const fs::path victim = dir / "victim";
  // A reader on a pipe planted at the part: a writer that wrongly opened it
  // would not hang the test, and what it wrote shows up here.
  int pipeReader = -1;
  struct Case {
    const char* what;
    std::function<void()> plant;
    PartFile::Opened opened;
    fs::path lands;  // where the text ends up when it opens
  } cases[] = {
      {"a link at the part", [&] { Write(victim, "keep me\n"); fs::create_symlink(victim, part); },
       PartFile::Opened::kRefused, {}},
      {"a dangling link at the part", [&] { fs::create_symlink(dir / "made", part); }, PartFile::Opened::kRefused, {}},
      {"a pipe at the part", [&] {
         mkfifo(part.c_str(), 0600);
         pipeReader = open(part.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
       }, PartFile::Opened::kRefused, {}},
      {"a folder at the file", [&] { fs::create_directory(file); }, PartFile::Opened::kRefused, {}},
      {"a link at the file", [&] { Write(victim, "old\n"); fs::create_symlink("victim", file); },
       PartFile::Opened::kYes, victim},
  };
  const auto named = [](PartFile::Opened o) {
    return o == PartFile::Opened::kYes ? "opened" : o == PartFile::Opened::kRefused ? "refused" : "failed";
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    c.plant();
    const auto typeAt = [](const fs::path& p) { return fs::symlink_status(p).type(); };
    const fs::file_type fileWas = typeAt(file), partWas = typeAt(part);
    PartFile out;
    std::string error;
    const PartFile::Opened opened = out.Open(file.string(), /*replace=*/true, error);
    EXPECT_STREQ(named(opened), named(c.opened)) << error;
    if (opened == PartFile::Opened::kYes) {
      // Written through even when it should not have opened, so that the
      // harm it does is seen below.
      out.Write("dump\n");
      EXPECT_TRUE(out.Commit(error)) << error;
    }
    if (c.opened == PartFile::Opened::kYes) {
      EXPECT_EQ(ReadText(c.lands), "dump\n");
    } else {
      EXPECT_FALSE(error.empty());
      if (fs::exists(victim)) {
        EXPECT_EQ(ReadText(victim), "keep me\n") << "the link's target was written";
      }
      EXPECT_FALSE(fs::exists(dir / "made")) << "a dangling link's target was made";
      if (pipeReader >= 0) {
        char byte = 0;
        EXPECT_LE(read(pipeReader, &byte, 1), 0) << "the pipe at the part was written";
        close(pipeReader);
        pipeReader = -1;
      }
    }
    EXPECT_EQ(typeAt(file), fileWas);
    EXPECT_EQ(typeAt(part), partWas);
  }
}

TEST_F(Files, APipeOrADeviceIsWrittenStraightThrough) {
  ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
  std::string got;
  std::thread reader([&] { got = ReadText(file); });
  {
    PartFile out;
    std::string error;
    EXPECT_EQ(out.Open(file.string(), /*replace=*/false, error), PartFile::Opened::kYes) << error;
    out.Write("dump\n");
    EXPECT_TRUE(out.Commit(error)) << error;
  }
  reader.join();
  EXPECT_EQ(got, "dump\n");
  EXPECT_TRUE(fs::is_fifo(file));
  EXPECT_FALSE(fs::exists(part));
  // A pipe nobody reads is refused after a short while, naming it.
  PartFile unread;
  std::string error;
  EXPECT_EQ(unread.Open(file.string(), false, error), PartFile::Opened::kRefused);
  EXPECT_NE(error.find("nobody reads"), std::string::npos) << error;

  // gulpo --trace /dev/null or --record /dev/null --force, as root, once put
  // a plain file in the device's place. Tried on a private /dev only.
  const std::string result = testing::WithPrivateDev([]() -> std::string {
    PartFile out;
    std::string why;
    if (out.Open("/dev/null", true, why) != PartFile::Opened::kYes) return "refused: " + why;
    out.Write("dump\n");
    if (!out.Commit(why)) return "not written: " + why;
    struct stat st {};
    if (lstat("/dev/null", &st) != 0 || !S_ISCHR(st.st_mode)) return "/dev/null is no longer a device";
    if (testing::Names("/dev") != std::vector<std::string>{"null", "stdout"}) return "something was left in /dev";
    return {};
  });
  if (result.rfind("skip:", 0) == 0) GTEST_SKIP() << result;
  EXPECT_EQ(result, "");
}

// The script's clock at the end of the waits in `text`.
std::int64_t TimeCovered(const std::string& text) {
  const ParsedScript parsed = ParseScript(text);
  EXPECT_TRUE(parsed.Ok()) << parsed.error;
  std::int64_t t = 0;
  for (const Step& s : parsed.steps) {
    if (s.command == Command::Wait || s.command == Command::CatchUp) t += s.value;
  }
  return t;
}

TEST_F(Files, ARecordingCutShortLosesAtMostItsLastSecond) {
  RecordingFile recording;
  std::string error;
  ASSERT_EQ(recording.Open(file.string(), false, error), PartFile::Opened::kYes) << error;
  recording.Begin({"1.0.0", "original", "turbo", "today"});
  for (std::int64_t t = 0; t < 5000; t += 10) {
    recording.OnPass(t, t + 10, t == 2000 ? 3 : 0);  // a catch-up at 2 s
    if (t % 2300 == 0) recording.OnKey(t + 10, 73);
    recording.SaveWhenDue(t + 10);
    const std::int64_t saved = TimeCovered(ReadText(part));
    ASSERT_GE(saved, t + 10 - RecordingFile::kSaveEveryMs) << "at " << t + 10;
  }
  const std::string cutShort = ReadText(part);
  EXPECT_NE(cutShort.find("# graphics: original\n# speed: turbo\n"), std::string::npos) << cutShort;
  ASSERT_TRUE(recording.Finish({}, error)) << error;
  const std::string whole = ReadText(file);
  EXPECT_EQ(TimeCovered(whole), 5000);
  EXPECT_NE(whole.find("\ndump\n# result: "), std::string::npos) << "the result follows the last line";
}

TEST(Recorder, AQuietStretchPastTheLongestWaitIsStillReadable) {
  ScriptRecorder recorder;
  recorder.OnPass(0, 3000000000, 0);
  recorder.OnKey(3000000000, 27);
  recorder.Finish();
  const std::string text = recorder.Take();
  EXPECT_EQ(TimeCovered(text), 3000000000) << text;
}

}  // namespace
}  // namespace gulpo::replay
