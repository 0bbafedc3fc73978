// The files the game keeps (the hi score and the settings) against a crash
// and against a bad file or disk: one table of faults over both, since both
// go through one writer. A row names the file, how the fault is made, and
// what the game must make of it; a new kept file adds a KeptFile and rows.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/files.h"
#include "files/hiscore_file.h"
#include "files/settings_file.h"
#include "tests/files/file_faults.h"

namespace gulpo {
namespace {

namespace fs = std::filesystem;
using testing::Names;
using testing::ReadText;
using testing::TempFolder;
using testing::Warnings;
using testing::WriteText;

constexpr std::int32_t kBuiltIn = 10000;

// One game's run with a kept file in `folder`: the same steps for both files.
class KeptRun {
 public:
  virtual ~KeptRun() = default;
  // Reads the file at start-up; what the game starts with, as text.
  virtual std::string Load() = 0;
  // Saves something newer than before; whether it was written.
  virtual bool SaveNewer() = 0;
  // Whether the file holds what the last SaveNewer saved.
  virtual bool HoldsTheLastSaved(const std::string& text) const = 0;
};

class HiScoreRun final : public KeptRun {
 public:
  HiScoreRun(const std::string& folder, Warnings& warnings) : file_(folder, warnings.Sink()) {}
  std::string Load() override {
    last_ = file_.Load(kBuiltIn);
    return std::to_string(last_);
  }
  bool SaveNewer() override { return file_.Offer(last_ += 5000); }
  bool HoldsTheLastSaved(const std::string& text) const override { return text == std::to_string(last_) + "\n"; }

 private:
  HiScoreFile file_;
  std::int32_t last_ = 0;
};

class SettingsRun final : public KeptRun {
 public:
  SettingsRun(const std::string& folder, Warnings& warnings) : file_(folder, warnings.Sink()) {}
  std::string Load() override { return FormatSettings(file_.Load()); }
  bool SaveNewer() override {
    last_.speed = last_.speed == 4 ? 2 : 4;
    return file_.Save(last_);
  }
  bool HoldsTheLastSaved(const std::string& text) const override {
    std::vector<std::string> ignored;
    return ParseSettings(text, Settings{}, ignored) == last_;
  }

 private:
  SettingsFile file_;
  Settings last_;
};

struct KeptFile {
  const char* name;                 // in the folder "gulpo"
  std::string defaults;             // what a game starts with when the file is no help
  int failedSaveMayWarn;            // warnings a failing save may add to the start-up's
  std::function<std::unique_ptr<KeptRun>(const std::string& folder, Warnings&)> run;
  // A saved file, read by `run`, that the disk faults must then leave alone.
  std::function<void(const std::string& folder, KeptRun& run)> saveFirst;
};

const KeptFile kHiScore{
    "hiscore", std::to_string(kBuiltIn), 0,
    [](const std::string& folder, Warnings& w) { return std::make_unique<HiScoreRun>(folder, w); },
    [](const std::string& folder, KeptRun& run) {
      fs::create_directories(folder);
      WriteText(folder + "/hiscore", "15000\n");
      EXPECT_EQ(run.Load(), "15000") << "the saved score was not read";
    }};

const KeptFile kSettings{
    "settings.ini", FormatSettings(Settings{}), 1,
    [](const std::string& folder, Warnings& w) { return std::make_unique<SettingsRun>(folder, w); },
    [](const std::string&, KeptRun& run) {
      run.Load();
      EXPECT_TRUE(run.SaveNewer()) << "the first save failed";
    }};

void PrintTo(const KeptFile* kept, std::ostream* os) { *os << kept->name; }

// How a fault is made: given the test's folder (the game's is its "gulpo")
// and the kept file's name.
using Make = std::function<void(const TempFolder&, const std::string& file)>;

// The file holding `text`.
Make Holding(const std::string& text) {
  return [text](const TempFolder& dir, const std::string& file) {
    fs::create_directories(dir / "gulpo");
    WriteText(dir / ("gulpo/" + file), text);
  };
}

// A file put in the kept file's place before the game starts, and what the
// game must make of it.
struct Fault {
  const KeptFile* kept;
  const char* name;
  Make make;
  std::optional<std::string> startsWith;  // what the game starts with; none: the defaults
  int warnings;                           // at start-up, each naming the file
  bool keptAside;                         // the bad file is now NAME.bad, as it was
  bool saves;                             // something newer is then saved
};

void PrintTo(const Fault& f, std::ostream* os) { *os << f.kept->name << " " << f.name; }

class KeptFileFault : public ::testing::TestWithParam<Fault> {};

TEST_P(KeptFileFault, StartsSafelyAndNeverLosesOrOverwritesSilently) {
  const Fault& f = GetParam();
  TempFolder tmp;
  const std::string folder = tmp / "gulpo";
  const std::string path = folder + "/" + f.kept->name;
  f.make(tmp, f.kept->name);
  const std::string before = fs::is_regular_file(path) ? ReadText(path) : "";
  const fs::file_type standing = fs::symlink_status(path).type();

  Warnings warnings;
  const auto run = f.kept->run(folder, warnings);
  EXPECT_EQ(run->Load(), f.startsWith.value_or(f.kept->defaults));
  EXPECT_EQ(static_cast<int>(warnings.lines.size()), f.warnings)
      << (warnings.lines.empty() ? "" : warnings.lines.front());
  for (const auto& w : warnings.lines) EXPECT_NE(w.find(path), std::string::npos) << "names the file: " << w;
  if (f.keptAside) {
    EXPECT_EQ(ReadText(path + ".bad"), before);
  }

  EXPECT_EQ(run->SaveNewer(), f.saves);
  if (f.saves) {
    EXPECT_TRUE(run->HoldsTheLastSaved(ReadText(path))) << ReadText(path);
  }
  // However it went, the second save goes the same way, a failing one is
  // told at most once, and no temporary file is left behind.
  EXPECT_EQ(run->SaveNewer(), f.saves);
  EXPECT_LE(static_cast<int>(warnings.lines.size()), f.warnings + f.kept->failedSaveMayWarn)
      << warnings.lines.back();
  if (fs::is_directory(folder)) {
    for (const auto& name : Names(folder)) EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
  }
  // A link stays a link, a pipe a pipe: only a bad file is moved.
  if (!f.keptAside && standing != fs::file_type::not_found) {
    EXPECT_EQ(fs::symlink_status(path).type(), standing) << "what stood at the path was replaced";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeptFileFault,
    ::testing::Values(
        // Faults both files meet the same way.
        Fault{&kHiScore, "MissingFolder", [](const TempFolder&, const std::string&) {}, {}, 0, false, true},
        Fault{&kSettings, "MissingFolder", [](const TempFolder&, const std::string&) {}, {}, 0, false, true},
        Fault{&kHiScore, "MissingFile", [](const TempFolder& dir, const std::string&) {
                fs::create_directories(dir / "gulpo");
              }, {}, 0, false, true},
        Fault{&kHiScore, "Binary", Holding(std::string("\0\x01\xff", 3)), {}, 1, true, true},
        Fault{&kSettings, "Binary", Holding(std::string("speed = turbo\0\x01\x02", 16)), {}, 1, true, true},
        Fault{&kHiScore, "Huge", Holding(std::string(1 << 20, '9')), {}, 1, true, true},
        Fault{&kSettings, "Huge", Holding(std::string(1 << 20, '#')), {}, 1, true, true},
        // A folder is not the game's to move: it stays, and nothing is saved
        // (told once at start-up).
        Fault{&kHiScore, "FolderInItsPlace", [](const TempFolder& dir, const std::string& file) {
                fs::create_directories(dir / ("gulpo/" + file + "/x"));
              }, {}, 1, false, false},
        Fault{&kSettings, "FolderInItsPlace", [](const TempFolder& dir, const std::string& file) {
                fs::create_directories(dir / ("gulpo/" + file));
              }, {}, 1, false, false},
        // The folder is a file: nothing can be read or saved there.
        Fault{&kHiScore, "FileInTheFoldersPlace", [](const TempFolder& dir, const std::string&) {
                WriteText(dir / "gulpo", "not a folder");
              }, {}, 1, false, false},
        Fault{&kSettings, "FileInTheFoldersPlace", [](const TempFolder& dir, const std::string&) {
                WriteText(dir / "gulpo", "x");
              }, {}, 1, false, false},
        // The hi score's own: a number, or not one.
        Fault{&kHiScore, "HigherSaved", Holding("52340\n"), "52340", 0, false, true},
        Fault{&kHiScore, "LowerSaved", Holding("400\n"), {}, 0, false, true},
        Fault{&kHiScore, "Empty", Holding(""), {}, 1, true, true},
        Fault{&kHiScore, "Garbage", Holding("twelve thousand\n"), {}, 1, true, true},
        Fault{&kHiScore, "NumberTooLarge", Holding("4294967296\n"), {}, 1, true, true},
        // A pipe is left alone: the file is read at start-up, and a pipe
        // there is never waited on or replaced; nothing is saved (one warning).
        Fault{&kHiScore, "Pipe", [](const TempFolder& dir, const std::string& file) {
                fs::create_directories(dir / "gulpo");
                mkfifo((dir / ("gulpo/" + file)).c_str(), 0600);
              }, {}, 1, false, false},
        Fault{&kSettings, "Pipe", [](const TempFolder& dir, const std::string& file) {
                fs::create_directories(dir / "gulpo");
                mkfifo((dir / ("gulpo/" + file)).c_str(), 0600);
              }, {}, 1, false, false},
        // A dotfiles user's link is followed: its file is read and rewritten.
        Fault{&kHiScore, "LinkToAFile", [](const TempFolder& dir, const std::string& file) {
                fs::create_directories(dir / "gulpo");
                WriteText(dir / "gulpo/mine", "31000\n");
                fs::create_symlink("mine", dir / ("gulpo/" + file));
              }, "31000", 0, false, true},
        Fault{&kHiScore, "DanglingLink", [](const TempFolder& dir, const std::string& file) {
                fs::create_directories(dir / "gulpo");
                fs::create_symlink(dir / "nowhere", dir / ("gulpo/" + file));
              }, {}, 0, false, true},
        // The settings' own: lines, good or bad, each bad one told.
        Fault{&kSettings, "Empty", Holding(""), {}, 0, false, true},
        Fault{&kSettings, "GarbageText", Holding("the quick brown fox\njumps = high\n"), {}, 2, false, true},
        // Thousands of bad lines: twenty warnings, then one that counts the rest.
        Fault{&kSettings, "ManyBadLines", [](const TempFolder& dir, const std::string& file) {
                std::string text;
                for (int i = 0; i < 5000; ++i) text += "junk" + std::to_string(i) + "\n";
                Holding(text)(dir, file);
              }, {}, 21, false, true},
        Fault{&kSettings, "LinkElsewhere", [](const TempFolder& dir, const std::string& file) {
                fs::create_directories(dir / "gulpo");
                WriteText(dir / "elsewhere.ini", "");
                fs::create_symlink(dir / "elsewhere.ini", dir / ("gulpo/" + file));
              }, {}, 0, false, true}),
    [](const ::testing::TestParamInfo<Fault>& named) {
      return std::string(named.param.kept == &kHiScore ? "HiScore" : "Settings") + named.param.name;
    });

// A game killed after writing its new file whole but before putting it in
// place: the next game reads the old one, without a word about the leftover.
class KeptFileKilled : public ::testing::TestWithParam<const KeptFile*> {};

TEST_P(KeptFileKilled, BeforeTheRenameLeavesTheOldFile) {
  const KeptFile& kept = *GetParam();
  TempFolder tmp;
  const std::string folder = tmp / "gulpo";
  const std::string path = folder + "/" + kept.name;
  std::string was;
  {
    Warnings warnings;
    const auto first = kept.run(folder, warnings);
    kept.saveFirst(folder, *first);
    was = kept.run(folder, warnings)->Load();
  }
  const std::string old = ReadText(path);
  ASSERT_TRUE(testing::KilledAfter([&] {
    Replacement r;
    std::string why;
    PrepareReplacement(path, "something else\n", r, why);  // written and synced, not yet renamed
  }));
  EXPECT_EQ(ReadText(path), old);
  Warnings warnings;
  const auto next = kept.run(folder, warnings);
  EXPECT_EQ(next->Load(), was);
  EXPECT_TRUE(warnings.lines.empty()) << warnings.lines.front();
  EXPECT_TRUE(next->SaveNewer());
  EXPECT_TRUE(next->HoldsTheLastSaved(ReadText(path))) << ReadText(path);
}

INSTANTIATE_TEST_SUITE_P(Table, KeptFileKilled, ::testing::Values(&kHiScore, &kSettings),
                         [](const ::testing::TestParamInfo<const KeptFile*>& named) {
                           return std::string(named.param == &kHiScore ? "HiScore" : "Settings");
                         });

// A character device in the kept file's place, or a link to one (a player
// who keeps no hi score points it at /dev/null): written straight through,
// never replaced, renamed over or set aside. Tried on a /dev of the test's
// own only, so the real one is never at risk.
class KeptFileDevice : public ::testing::TestWithParam<std::pair<const KeptFile*, bool>> {};

TEST_P(KeptFileDevice, IsWrittenThroughAndStaysADevice) {
  const KeptFile& kept = *GetParam().first;
  const bool viaLink = GetParam().second;
  const std::string result = testing::WithPrivateDev([&]() -> std::string {
    const std::string folder = "/dev/kept/gulpo";
    const std::string path = folder + "/" + kept.name;
    fs::create_directories(folder);
    if (viaLink) {
      fs::create_symlink("/dev/null", path);
    } else if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
      return "cannot make the device";
    }
    const std::vector<std::string> was = Names(folder);
    Warnings warnings;
    const auto run = kept.run(folder, warnings);
    if (run->Load() != kept.defaults) return "did not start with the defaults";
    if (!warnings.lines.empty()) return "warned: " + warnings.lines.front();
    if (!run->SaveNewer() || !run->SaveNewer()) {
      return "a save through the device failed: " + (warnings.lines.empty() ? std::string() : warnings.lines.back());
    }
    struct stat st {};
    if (stat("/dev/null", &st) != 0 || !S_ISCHR(st.st_mode)) return "/dev/null is no longer a device";
    if (lstat(path.c_str(), &st) != 0) return "what stood at the path is gone";
    if (viaLink ? !S_ISLNK(st.st_mode) : !S_ISCHR(st.st_mode)) return "what stood at the path was replaced";
    std::vector<std::string> now = Names(folder);
    std::erase(now, std::string(kept.name) + ".lock");  // the hi score's lock stays, as beside any file
    if (now != was) return "the folder changed: " + now.back();
    if (Names("/dev") != std::vector<std::string>{"kept", "null", "stdout"}) return "something was left in /dev";
    return {};
  });
  if (result.rfind("skip:", 0) == 0) GTEST_SKIP() << result;
  EXPECT_EQ(result, "");
}

INSTANTIATE_TEST_SUITE_P(Table, KeptFileDevice,
                         ::testing::Values(std::pair{&kHiScore, false}, std::pair{&kHiScore, true},
                                           std::pair{&kSettings, false}, std::pair{&kSettings, true}),
                         [](const ::testing::TestParamInfo<std::pair<const KeptFile*, bool>>& named) {
                           return std::string(named.param.first == &kHiScore ? "HiScore" : "Settings") +
                                  (named.param.second ? "LinkToADevice" : "Device");
                         });

// The file's folder on a file system of its own that turns read-only or
// fills up after start-up: one warning, the saved file untouched.
struct DiskFault {
  const KeptFile* kept;
  const char* name;
  bool (*fault)(const std::string&);
};

class KeptFileDisk : public ::testing::TestWithParam<DiskFault> {};

TEST_P(KeptFileDisk, FailsWithOneWarningAndKeepsTheOldFile) {
  const KeptFile& kept = *GetParam().kept;
  TempFolder tmp;
  const std::string mount = tmp.path().string();
  const std::string result = testing::WithOwnFileSystem(mount, 64, [&]() -> std::string {
    const std::string folder = mount + "/gulpo";
    const std::string path = folder + "/" + kept.name;
    Warnings warnings;
    const auto run = kept.run(folder, warnings);
    kept.saveFirst(folder, *run);
    if (::testing::Test::HasFailure()) return "the saved file was not set up";
    const std::string before = ReadText(path);
    if (!GetParam().fault(mount)) return "the fault could not be made";
    if (run->SaveNewer() || run->SaveNewer()) return "claimed to save";
    if (warnings.lines.size() != 1) return "expected one warning, got " + std::to_string(warnings.lines.size());
    if (ReadText(path) != before) return "the old file is gone: " + ReadText(path);
    for (const auto& name : Names(folder)) {
      if (name.find(".tmp-") != std::string::npos) return "left " + name + " behind";
    }
    return {};
  });
  if (result.rfind("skip:", 0) == 0) GTEST_SKIP() << result;
  EXPECT_EQ(result, "");
}

INSTANTIATE_TEST_SUITE_P(Table, KeptFileDisk,
                         ::testing::Values(DiskFault{&kHiScore, "ReadOnly", testing::MakeReadOnly},
                                           DiskFault{&kHiScore, "Full", testing::FillUp},
                                           DiskFault{&kSettings, "ReadOnly", testing::MakeReadOnly},
                                           DiskFault{&kSettings, "Full", testing::FillUp}),
                         [](const ::testing::TestParamInfo<DiskFault>& named) {
                           return std::string(named.param.kept == &kHiScore ? "HiScore" : "Settings") +
                                  named.param.name;
                         });

}  // namespace
}  // namespace gulpo
