/*
 * Tests of WriteFileAtomically and ReadWholeFile: whole contents read back byte for byte, a new
 * file's mode follows the umask while an existing file's mode is kept unless forcing is asked for,
 * a symbolic link stays a link, errors name the path and the system reason, and a failed write
 * leaves the old file and no other entry. TFileSizeLimit and TUmask change settings of the whole
 * process and give them back when they go out of scope, so each must end inside the test that made
 * it.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/AtomicFile.h"
#include "platform/Error.h"
#include "tests/common/TestEnv.h"

namespace qb {
namespace {

using test::ReadFile;
using test::TTempDir;

mode_t ModeOf(const std::string& path) {
  struct stat st{};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  // Only the permission bits are kept, not the file-type bits; if stat fails, a test failure is
  // recorded and the zeroed struct gives 0.
  return st.st_mode & 07777;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
  // directory_iterator yields entries in no set order, so the names are sorted before being
  // compared to a list.
  std::sort(names.begin(), names.end());
  return names;
}

// Limits the size of files this process may write while it lives.
class TFileSizeLimit {
public:
  explicit TFileSizeLimit(rlim_t bytes) {
    // The old limits are kept for the destructor; only the soft limit is lowered, the hard limit
    // stays.
    getrlimit(RLIMIT_FSIZE, &saved_);
    // Writing past RLIMIT_FSIZE sends SIGXFSZ, which ends the process by default; with it ignored,
    // the write fails with EFBIG instead, which the last test expects as "File too large".
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, oldHandler_);
  }

private:
  rlimit saved_{};
  void (*oldHandler_)(int);
};

// The process umask, set while it lives.
class TUmask {
public:
  // umask returns the previous mask, which the destructor puts back.
  explicit TUmask(mode_t mask) : saved_(umask(mask)) {}
  ~TUmask() { umask(saved_); }

private:
  mode_t saved_;
};

TEST(AtomicFile, WritesAndReadsWholeFiles) {
  TTempDir dir;
  const std::string path = dir.File("a.txt");
  // 3 MiB plus 7 bytes, filled with i*131%251, so every position differs from its neighbours and
  // zero bytes occur, starting at i = 0.
  std::string big(3 * 1024 * 1024 + 7, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131 % 251);
  WriteFileAtomically(path, big);
  std::string back;
  ASSERT_TRUE(ReadWholeFile(path, back));
  EXPECT_EQ(back, big);
  // The shorter second write would leave the tail of the 3 MiB content behind if the file were
  // overwritten in place instead of replaced.
  WriteFileAtomically(path, "short");
  ASSERT_TRUE(ReadWholeFile(path, back));
  EXPECT_EQ(back, "short");
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"a.txt"});
  EXPECT_FALSE(ReadWholeFile(dir.File("missing"), back));
  // back held "short" before, so an empty result shows a failed read clears the output.
  EXPECT_EQ(back, "");
}

TEST(AtomicFile, ModesOfNewAndExistingFiles) {
  TTempDir dir;
  TUmask mask(022);
  WriteFileAtomically(dir.File("default"), "x");
  // With umask 022 the default and 0666 both end as 0644 (0666 & ~022); 0600 has no bits the mask
  // removes.
  EXPECT_EQ(ModeOf(dir.File("default")), 0644u);
  WriteFileAtomically(dir.File("secret"), "x", 0600);
  EXPECT_EQ(ModeOf(dir.File("secret")), 0600u);
  WriteFileAtomically(dir.File("masked"), "x", 0666);
  EXPECT_EQ(ModeOf(dir.File("masked")), 0644u);

  test::WriteFile(dir.File("existing"), "old");
  chmod(dir.File("existing").c_str(), 0640);
  WriteFileAtomically(dir.File("existing"), "new", 0600);
  // An existing file keeps its own mode over the one passed, unless the fourth argument is true.
  EXPECT_EQ(ModeOf(dir.File("existing")), 0640u);  // kept
  WriteFileAtomically(dir.File("existing"), "newer", 0600, true);
  EXPECT_EQ(ModeOf(dir.File("existing")), 0600u);  // forced
  EXPECT_EQ(ReadFile(dir.File("existing")), "newer");
}

TEST(AtomicFile, SymbolicLinkStaysALink) {
  TTempDir dir;
  test::WriteFile(dir.File("real.ini"), "old");
  ASSERT_EQ(symlink("real.ini", dir.File("link.ini").c_str()), 0);
  WriteFileAtomically(dir.File("link.ini"), "new");
  struct stat st{};
  ASSERT_EQ(lstat(dir.File("link.ini").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadFile(dir.File("real.ini")), "new");
}

TEST(AtomicFile, FailuresNameTheFileAndTheSystemReason) {
  TTempDir dir;
  try {
    WriteFileAtomically(dir.File("no/such/folder.txt"), "x");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find(dir.File("no/such/folder.txt")), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos) << e.what();
  }
  ASSERT_TRUE(std::filesystem::create_directory(dir.File("sub")));
  EXPECT_THROW(WriteFileAtomically(dir.File("sub"), "x"), Exception);  // a folder is not replaced
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("sub")));
}

TEST(AtomicFile, AFailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
  TTempDir dir;
  const std::string path = dir.File("data.bin");
  test::WriteFile(path, "old content");
  try {
    // The limit is a member of the try block, so it is lifted before the catch runs; 1 MiB against
    // 64 KiB fails part way through.
    TFileSizeLimit limit(64 * 1024);
    WriteFileAtomically(path, std::string(1024 * 1024, 'n'));
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("File too large"), std::string::npos) << e.what();
  }
  EXPECT_EQ(ReadFile(path), "old content");
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"data.bin"});
}

}  // namespace
}  // namespace qb
