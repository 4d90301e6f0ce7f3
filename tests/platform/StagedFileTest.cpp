#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Error.h"
#include "platform/StagedFile.h"
#include "tests/common/TestEnv.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TTempDir;
using test::WriteFile;

void WriteAll(int fd, const std::string& text) {
  ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

// The names in a folder, links included, sorted.
std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

bool IsLink(const std::string& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// What is at the destination and beside it, for each kind of destination:
// after a completed file, and after one that was abandoned.
TEST(StagedFile, TheDestinationHoldsTheEarlierFileUntilTheNewOneIsComplete) {
  struct Case {
    const char* name;
    std::function<void(const TTempDir&)> setUp;
    std::set<std::string> namesAfter;  // in the folder, both after a commit and after an abandon
    std::string bakAfterCommit;        // content of out.csv.bak ("" for none)
  } cases[] = {
      {"no earlier file", [](const TTempDir&) {}, {}, ""},
      {"an earlier file", [](const TTempDir& d) { WriteFile(d.File("out.csv"), "earlier"); }, {"out.csv"}, "earlier"},
      {"an earlier file and an older backup",
       [](const TTempDir& d) {
         WriteFile(d.File("out.csv"), "earlier");
         WriteFile(d.File("out.csv.bak"), "older");
       },
       {"out.csv", "out.csv.bak"},
       "earlier"},
  };
  for (const Case& c : cases) {
    for (const bool commit : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (commit ? ", committed" : ", abandoned"));
      TTempDir dir;
      c.setUp(dir);
      const std::string before = test::FileExists(dir.File("out.csv")) ? ReadFile(dir.File("out.csv")) : "";
      const std::string bakBefore = test::FileExists(dir.File("out.csv.bak")) ? ReadFile(dir.File("out.csv.bak")) : "";
      TStagedFile file;
      file.Begin(dir.File("out.csv"));
      ASSERT_TRUE(file.IsOpen());
      EXPECT_FALSE(file.InPlace());
      EXPECT_EQ(file.HadRegularFile(), !before.empty());
      EXPECT_NE(file.WritePath(), dir.File("out.csv"));
      EXPECT_EQ(fs::path(file.WritePath()).parent_path(), fs::path(dir.Path()));
      WriteAll(file.Fd(), "new content");
      // Under way: the destination and its backup are untouched.
      EXPECT_EQ(test::FileExists(dir.File("out.csv")) ? ReadFile(dir.File("out.csv")) : "", before);
      EXPECT_EQ(test::FileExists(dir.File("out.csv.bak")) ? ReadFile(dir.File("out.csv.bak")) : "", bakBefore);
      if (commit) {
        file.Commit();
        std::set<std::string> expected = c.namesAfter;
        expected.insert("out.csv");
        if (!c.bakAfterCommit.empty()) expected.insert("out.csv.bak");
        EXPECT_EQ(Names(dir.Path()), expected);
        EXPECT_EQ(ReadFile(dir.File("out.csv")), "new content");
        if (!c.bakAfterCommit.empty()) { EXPECT_EQ(ReadFile(dir.File("out.csv.bak")), c.bakAfterCommit); }
      } else {
        EXPECT_TRUE(file.Abandon());
        EXPECT_EQ(Names(dir.Path()), c.namesAfter);
        if (!before.empty()) { EXPECT_EQ(ReadFile(dir.File("out.csv")), before); }
        if (!bakBefore.empty()) { EXPECT_EQ(ReadFile(dir.File("out.csv.bak")), bakBefore); }
      }
    }
  }
}

TEST(StagedFile, AFileDestroyedUnfinishedLeavesNothingBehind) {
  TTempDir dir;
  WriteFile(dir.File("out.csv"), "earlier");
  {
    TStagedFile file;
    file.Begin(dir.File("out.csv"));
    WriteAll(file.Fd(), "part of it");
  }
  EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"out.csv"});
  EXPECT_EQ(ReadFile(dir.File("out.csv")), "earlier");
}

// A pipe, a terminal or a device is written in place, as are the names of
// the process's own files (/dev/stdout, /proc/self/fd/N), even when those
// name a regular file.
TEST(StagedFile, WhatIsNoRegularFileIsWrittenInPlace) {
  TTempDir dir;
  {  // a link to /dev/null
    fs::create_symlink("/dev/null", dir.File("null.csv"));
    TStagedFile file;
    file.Begin(dir.File("null.csv"));
    EXPECT_TRUE(file.InPlace());
    EXPECT_EQ(file.WritePath(), dir.File("null.csv"));
    WriteAll(file.Fd(), "gone");
    file.Commit();
    EXPECT_TRUE(IsLink(dir.File("null.csv")));
  }
  {  // a pipe: what was written has reached it, even when the file is abandoned
    ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0600), 0);
    const int reader = ::open(dir.File("pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    TStagedFile file;
    file.Begin(dir.File("pipe"));
    EXPECT_TRUE(file.InPlace());
    WriteAll(file.Fd(), "through the pipe");
    EXPECT_FALSE(file.Abandon());
    char buffer[64] = {};
    EXPECT_EQ(::read(reader, buffer, sizeof buffer), 16);
    EXPECT_EQ(std::string(buffer), "through the pipe");
    ::close(reader);
  }
  {  // this process's descriptor of a regular file, as /dev/stdout is when redirected
    const int fd = ::open(dir.File("redirected.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::string name = "/proc/self/fd/" + std::to_string(fd);
    TStagedFile file;
    file.Begin(name);
    EXPECT_TRUE(file.InPlace());
    WriteAll(file.Fd(), "redirected");
    file.Commit();
    ::close(fd);
    EXPECT_EQ(ReadFile(dir.File("redirected.txt")), "redirected");
  }
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"null.csv", "pipe", "redirected.txt"}));
}

}  // namespace
}  // namespace qb
