// Writing a file whole or not at all.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/files.h"

namespace gulpo {
namespace {

namespace fs = std::filesystem;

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
  int Entries() const { return static_cast<int>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator())); }

  fs::path dir_;
};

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
  std::vector<char> bytes;
  for (const Case& c : cases) {
    std::string why;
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
    old << "an older and much longer picture that must not show through";
  }
  std::string why;
  const std::string bytes = "BM new";
  ASSERT_TRUE(WriteWholeFile(path.string(), bytes.data(), bytes.size(), why)) << why;
  EXPECT_EQ(Read(path), bytes);
  EXPECT_EQ(Entries(), 1) << "no temporary file left beside it";
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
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
    EXPECT_EQ(Entries(), 1) << "nothing left behind";
    EXPECT_TRUE(fs::is_directory(dir_ / "a folder"));
  }
}

// While it is in force, writing past `bytes` fails with EFBIG instead of
// ending the process, as under a shell's `ulimit -f`.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    old_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limit = saved_;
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
// file that was there and no other, and gives the system's reason; a
// device in the file's place is never replaced.
TEST_F(WholeFile, AFailureMidwayLeavesTheOldFileAndSaysWhy) {
  const std::string bytes(100000, 'x');
  struct Case {
    const char* what;
    std::string path;
    const char* reason;
    bool limitSize;
  } cases[] = {
      {"a file-size limit midway", (dir_ / "shot.bmp").string(), "File too large", true},
      {"a device in the file's place", "/dev/null", "something other than a file", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(dir_ / "shot.bmp") << "the old picture";
    std::string why;
    bool written = false;
    {
      FileSizeLimit limit(c.limitSize ? 4096 : RLIM_INFINITY);
      written = WriteWholeFile(c.path, bytes.data(), bytes.size(), why);
    }
    EXPECT_FALSE(written);
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    EXPECT_EQ(Read(dir_ / "shot.bmp"), "the old picture");
    EXPECT_EQ(Entries(), 1) << "a temporary file was left";
  }
  struct stat st {};
  ASSERT_EQ(stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode)) << "/dev/null was replaced";
}

}  // namespace
}  // namespace gulpo
