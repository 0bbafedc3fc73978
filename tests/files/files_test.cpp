// Writing a file whole or not at all.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <iterator>
#include <string>
#include <vector>

#include "files/files.h"
#include "tests/files/file_faults.h"

namespace gulpo {
namespace {

namespace fs = std::filesystem;

// Gives each test a fresh mkdtemp folder, removed in TearDown, with helpers to read a file and to
// list or count the folder's entries.
class WholeFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "gulpo-files-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::vector<std::string> Names() const { return testing::Names(dir_.string()); }
  // Every entry counts, so a stray temporary file beside the target shows up as an extra one.
  int Entries() const { return static_cast<int>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator())); }

  fs::path dir_;
};

// `bytes` handed over `size` at a time.
FilePieces InPieces(const std::string& bytes, std::size_t size) {
  // The lambda holds bytes by reference, so bytes must outlive every call. min clamps the start,
  // so past the end it yields empty views. For example, 10 bytes in pieces of 3 give 3, 3, 3, 1,
  // then empty pieces.
  return [&bytes, size, at = std::size_t{0}]() mutable {
    const std::string_view piece = std::string_view(bytes).substr(std::min(at, bytes.size()), size);
    at += size;
    return piece;
  };
}

TEST_F(WholeFile, ReadsEachFileWholeIntoOneReusedBlock) {
  const std::string big(300000, 'b'), small = "small";
  std::ofstream(dir_ / "big", std::ios::binary) << big;
  std::ofstream(dir_ / "small", std::ios::binary) << small;
  std::ofstream(dir_ / "empty", std::ios::binary).flush();
  fs::create_directory(dir_ / "folder");
  struct Case {
    const char* name;
    bool ok;
    std::string bytes, why;
  } cases[] = {
      {"big", true, big, ""},
      {"small", true, small, ""},  // after the big one: nothing of it left
      {"empty", true, "", ""},
      {"folder", false, "", "a folder, not a file"},
      {"missing", false, "", "missing or unreadable"},
  };
  // One vector is reused across the cases. Reading "small" after "big" checks that it is resized,
  // not just overwritten at the front.
  std::vector<char> bytes;
  for (const Case& c : cases) {
    std::string why;
    // why must stay empty on success and hold an exact phrase on each refusal.
    EXPECT_EQ(ReadWholeFile((dir_ / c.name).string(), bytes, why), c.ok) << c.name;
    EXPECT_EQ(why, c.why) << c.name;
    if (c.ok) {
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes) << c.name;
    }
  }
}

TEST_F(WholeFile, ReplacesAFileWholeAndLeavesNothingElseBehind) {
  const fs::path path = dir_ / "shot.bmp";
  {
    std::ofstream old(path);
    // The old content is longer than the new, so any leftover tail would show if the file were
    // overwritten without truncation.
    old << "an older and much longer picture that must not show through";
  }
  std::string why;
  const std::string bytes = "BM new";
  ASSERT_TRUE(WriteWholeFile(path.string(), bytes.data(), bytes.size(), why)) << why;
  EXPECT_EQ(Read(path), bytes);
  EXPECT_EQ(Entries(), 1) << "no temporary file left beside it";
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // A file put in place from a temporary made with a narrower mode would fail this check.
  EXPECT_NE(st.st_mode & S_IROTH, 0u) << "readable like any new file (umask permitting)";
}

TEST_F(WholeFile, AFailedWriteSaysWhyAndChangesNothing) {
  struct Case {
    const char* name;
    fs::path path;
  };
  fs::create_directory(dir_ / "a folder");
  const Case cases[] = {
      {"a missing folder", dir_ / "nowhere" / "shot.bmp"},
      {"a folder in the file's place", dir_ / "a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    EXPECT_FALSE(WriteWholeFile(c.path.string(), "BM", 2, why));
    EXPECT_FALSE(why.empty());
    // The one entry is "a folder"; the missing-folder case must not have created "nowhere".
    EXPECT_EQ(Entries(), 1) << "nothing left behind";
    EXPECT_TRUE(fs::is_directory(dir_ / "a folder"));
  }
}

// While it is in force, writing past `bytes` fails with EFBIG instead of
// ending the process, as under a shell's `ulimit -f`.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG instead of killing the test
    // process. The old handler is kept for the destructor.
    old_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limit = saved_;
    // Only the soft limit changes and the hard limit stays, so the destructor can raise it back
    // without privilege.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, old_);
  }

 private:
  rlimit saved_{};
  void (*old_)(int) = nullptr;
};

// A write that fails midway (a full disk, a file-size limit) leaves the
// file that was there and no other, and gives the system's reason.
TEST_F(WholeFile, AFailureMidwayLeavesTheOldFileAndSaysWhy) {
  // 100000 bytes, far over the 4096-byte limit. In pieces of 3000 the first piece fits, and the
  // second crosses the limit at 6000 bytes.
  const std::string bytes(100000, 'x');
  struct Case {
    const char* what;
    std::string path;
    const char* reason;
    bool limitSize;
    bool inPieces;
  } cases[] = {
      {"a file-size limit midway", (dir_ / "shot.bmp").string(), "File too large", true, false},
      {"a file-size limit at a later piece", (dir_ / "shot.bmp").string(), "File too large", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(dir_ / "shot.bmp") << "the old picture";
    std::string why;
    bool written = false;
    {
      // The limit covers only the write, so Read and Entries below run without it.
      FileSizeLimit limit(c.limitSize ? 4096 : RLIM_INFINITY);
      written = c.inPieces ? WriteWholeFileInPieces(c.path, InPieces(bytes, 3000), why)
                           : WriteWholeFile(c.path, bytes.data(), bytes.size(), why);
    }
    EXPECT_FALSE(written);
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    EXPECT_EQ(Read(dir_ / "shot.bmp"), "the old picture");
    EXPECT_EQ(Entries(), 1) << "a temporary file was left";
  }
}

// A file made piece by piece holds every piece in order, whether it
// replaces a file or goes through a pipe.
TEST_F(WholeFile, PiecesAreWrittenInOrderToAFileAndThroughAPipe) {
  std::string bytes;
  // Comma-separated counting makes any dropped, repeated or reordered piece change the content.
  // 7001-byte pieces never line up with the numbers.
  for (int i = 0; bytes.size() < 200000; ++i) bytes += std::to_string(i) + ",";
  const std::string file = (dir_ / "shot.bmp").string(), fifo = (dir_ / "fifo").string();
  std::ofstream(file) << "an older picture";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {file, fifo}) {
    SCOPED_TRACE(path);
    std::string got, why;
    std::thread reader;
    // Opening a pipe for writing blocks until someone opens it for reading, so the reader thread
    // starts before the write.
    if (path == fifo) reader = std::thread([&] { got = Read(fifo); });
    EXPECT_TRUE(WriteWholeFileInPieces(path, InPieces(bytes, 7001), why)) << why;
    if (reader.joinable()) reader.join();
    if (path == file) got = Read(path);
    EXPECT_TRUE(got == bytes) << got.size() << " bytes of " << bytes.size() << ", or not in their order";
  }
  // The two entries are the file and the pipe.
  EXPECT_EQ(Entries(), 2) << "no temporary file left beside them";
}

// What stands at the path decides how it is written: a file whole, through
// any links (which stay), a pipe straight through, anything else refused.
TEST_F(WholeFile, WritesWhatStandsAtThePathByOneRule) {
  const std::string d = dir_.string();
  struct Case {
    const char* what;
    std::function<void()> plant;  // what stands there before
    std::string path;             // written
    bool written;
    std::string lands;            // where the bytes end up ("": nowhere)
    std::string refusal;          // in the reason when refused
  } cases[] = {
      {"nothing", [] {}, d + "/new", true, d + "/new", ""},
      {"a link to a file", [&] { std::ofstream(d + "/real") << "old"; fs::create_symlink("real", d + "/link"); },
       d + "/link", true, d + "/real", ""},
      {"a dangling link into another folder",
       [&] { fs::create_directory(d + "/sub"); fs::create_symlink("sub/target", d + "/dangling"); },
       d + "/dangling", true, d + "/sub/target", ""},
      {"a chain of links", [&] { std::ofstream(d + "/end") << "old"; fs::create_symlink("end", d + "/b");
                                 fs::create_symlink("b", d + "/a"); },
       d + "/a", true, d + "/end", ""},
      {"a loop of links", [&] { fs::create_symlink("y", d + "/x"); fs::create_symlink("x", d + "/y"); },
       d + "/x", false, "", "loop"},
      {"a folder", [&] { fs::create_directory(d + "/folder"); }, d + "/folder", false, "", "a folder"},
      {"a link to a folder", [&] { fs::create_directory(d + "/f2"); fs::create_symlink("f2", d + "/lf"); },
       d + "/lf", false, "", "a folder"},
      {"a pipe nobody reads", [&] { mkfifo((d + "/fifo").c_str(), 0600); }, d + "/fifo", false, "",
       "a pipe nobody reads"},
      {"an empty name", [] {}, "", false, "", "empty"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The folder is emptied before each case so that one case's plants cannot meet the next.
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
    c.plant();
    // Snapshot of the names, so a refusal can be checked for anything added or removed.
    const auto before = Names();
    std::string why;
    EXPECT_EQ(WriteWholeFile(c.path, "BM new", 6, why), c.written) << why;
    if (c.written) {
      EXPECT_EQ(Read(c.lands), "BM new");
      // When the bytes land elsewhere, the path must still be a link, showing the writer wrote
      // through it rather than renaming over it.
      if (c.lands != c.path) {
        EXPECT_TRUE(fs::is_symlink(c.path)) << "the link was replaced";
      }
    } else {
      EXPECT_NE(why.find(c.refusal), std::string::npos) << why;
      EXPECT_EQ(Names(), before) << "something was left behind or replaced";
    }
  }
}

TEST_F(WholeFile, APipeSomeoneReadsIsWrittenThroughAndStaysAPipe) {
  const std::string fifo = (dir_ / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string got;
  std::thread reader([&] { got = Read(fifo); });
  std::string why;
  EXPECT_TRUE(WriteWholeFile(fifo, "BM piped", 8, why)) << why;
  reader.join();
  EXPECT_EQ(got, "BM piped");
  struct stat st {};
  ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe was replaced";
  EXPECT_EQ(Entries(), 1);
}

// As root, a shot of /dev/stdout or /dev/null once put a plain file in the
// device's or the link's place. Tried on a private /dev only.
TEST(WholeFileDevices, ADeviceOrTheStdoutLinkIsWrittenThroughNeverReplaced) {
  const std::string result = testing::WithPrivateDev([]() -> std::string {
    int fds[2];
    // fd 1 is now the pipe's write end, so bytes written to /dev/stdout can be read back from
    // fds[0].
    if (pipe(fds) != 0 || dup2(fds[1], 1) < 0) return "cannot make stdout a pipe";
    close(fds[1]);
    std::string why;
    if (!WriteWholeFile("/dev/null", "BM null", 7, why)) return "/dev/null refused: " + why;
    if (!WriteWholeFile("/dev/stdout", "BM out", 6, why)) return "/dev/stdout refused: " + why;
    // What stands in /dev first: that is the harm a wrong writer does.
    struct stat st {};
    if (lstat("/dev/null", &st) != 0 || !S_ISCHR(st.st_mode)) return "/dev/null is no longer a device";
    if (lstat("/dev/stdout", &st) != 0 || !S_ISLNK(st.st_mode)) return "/dev/stdout is no longer a link";
    // With fd 1 and fds[1] both closed, the pipe has no writer left, so read returns instead of
    // blocking when nothing arrived.
    close(1);
    char got[16] = {};
    // Exactly the 6 bytes written through /dev/stdout must come out of the pipe.
    if (read(fds[0], got, sizeof got) != 6 || std::string(got) != "BM out") return "stdout did not get the bytes";
    if (testing::Names("/dev") != std::vector<std::string>{"null", "stdout"}) return "something was left in /dev";
    return {};
  });
  // rfind at position 0 tests for the "skip:" prefix only.
  if (result.rfind("skip:", 0) == 0) GTEST_SKIP() << result;
  EXPECT_EQ(result, "");
}

TEST_F(WholeFile, TemporariesOfAWriterThatIsGoneAreCleanedUp) {
  // A crash between writing and renaming left one; a live writer's stays.
  const std::string dead = (dir_ / "hiscore.tmp-999999999-abcdef").string();
  // This test's own pid is alive, so its temporary must stay.
  const std::string alive = (dir_ / ("hiscore.tmp-" + std::to_string(getpid()) + "-abcdef")).string();
  std::ofstream(dead) << "1";
  std::ofstream(alive) << "2";
  std::string why;
  ASSERT_TRUE(WriteWholeFile((dir_ / "hiscore").string(), "5\n", 2, why)) << why;
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(alive));
}

}  // namespace
}  // namespace gulpo
