#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/Error.h"
#include "platform/FileLock.h"
#include "platform/Interrupt.h"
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

std::string LinkTarget(const std::string& path) {
  std::error_code ec;
  return fs::read_symlink(path, ec).string();
}

mode_t ModeOf(const std::string& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Sets the umask while it lives.
class TUmaskGuard {
public:
  explicit TUmaskGuard(mode_t mask) : previous_(::umask(mask)) {}
  ~TUmaskGuard() { ::umask(previous_); }

private:
  mode_t previous_;
};

// Forgets a stop request when it ends, so no other test sees it.
struct TInterruptGuard {
  TInterruptGuard() { ClearInterrupt(); }
  ~TInterruptGuard() { ClearInterrupt(); }
};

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
      file.Begin(dir.File("out.csv"), {});
      ASSERT_TRUE(file.IsOpen());
      EXPECT_FALSE(file.InPlace());
      EXPECT_EQ(file.HadRegularFile(), !before.empty());
      EXPECT_NE(file.WritePath(), dir.File("out.csv"));
      EXPECT_EQ(fs::path(file.WritePath()).parent_path(), fs::path(dir.Path()));
      WriteAll(file.Fd(), "new content");
      // Under way: the destination and its backup are untouched, and the
      // destination is locked.
      EXPECT_EQ(test::FileExists(dir.File("out.csv")) ? ReadFile(dir.File("out.csv")) : "", before);
      EXPECT_EQ(test::FileExists(dir.File("out.csv.bak")) ? ReadFile(dir.File("out.csv.bak")) : "", bakBefore);
      EXPECT_TRUE(test::FileExists(dir.File("out.csv.lock")));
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

// A final step that fails (here: a folder put at a name while the file was
// written, as another user can in a shared folder) raises and leaves the
// earlier file and the earlier backup as they were, with no temporary file.
TEST(StagedFile, AFailedFinalRenameKeepsTheEarlierFileAndBackup) {
  struct Case {
    const char* name;
    const char* plantedFolder;  // made between Begin and Commit
    const char* message;
    const char* outAfter;  // content of out.csv afterwards ("" where the folder is)
    const char* bakAfter;
  } cases[] = {
      {"a folder at the destination", "out.csv", "Cannot write file", "", "older"},
      {"a folder at the backup's name", "out.csv.bak", "Cannot keep the previous file", "earlier", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTempDir dir;
    WriteFile(dir.File("out.csv"), "earlier");
    WriteFile(dir.File("out.csv.bak"), "older");
    TStagedFile file;
    file.Begin(dir.File("out.csv"), {});
    WriteAll(file.Fd(), "new content");
    const std::string planted = dir.File(c.plantedFolder);
    fs::rename(planted, dir.File("moved"));
    fs::create_directory(planted);
    WriteFile(planted + "/inside", "x");
    try {
      file.Commit();
      ADD_FAILURE() << "Commit succeeded";
    } catch (const Exception& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"out.csv", "out.csv.bak", "moved"}));
    EXPECT_EQ(ReadFile(planted + "/inside"), "x");
    if (*c.outAfter) { EXPECT_EQ(ReadFile(dir.File("out.csv")), c.outAfter); }
    if (*c.bakAfter) { EXPECT_EQ(ReadFile(dir.File("out.csv.bak")), c.bakAfter); }
  }
}

TEST(StagedFile, AFileDestroyedUnfinishedLeavesNothingBehind) {
  TTempDir dir;
  WriteFile(dir.File("out.csv"), "earlier");
  {
    TStagedFile file;
    file.Begin(dir.File("out.csv"), {});
    WriteAll(file.Fd(), "part of it");
  }
  EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"out.csv"});
  EXPECT_EQ(ReadFile(dir.File("out.csv")), "earlier");
}

// A link at the destination, which someone else may have put into a shared
// folder, is replaced: the file it names is never written, and the link
// itself is what the backup keeps.
TEST(StagedFile, ALinkAtTheDestinationIsReplacedNotWrittenThrough) {
  for (const bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "dangling link" : "link to a file");
    TTempDir dir;
    fs::create_directory(dir.File("private"));
    const std::string victim = dir.File("private/secret.txt");
    if (!dangling) {
      WriteFile(victim, "secret");
      ::chmod(victim.c_str(), 0600);
    }
    fs::create_directory(dir.File("shared"));
    const std::string path = dir.File("shared/out.csv");
    fs::create_symlink(victim, path);
    TStagedFile file;
    file.Begin(path, {});
    EXPECT_FALSE(file.InPlace());
    EXPECT_FALSE(file.HadRegularFile());
    WriteAll(file.Fd(), "export");
    file.Commit();
    EXPECT_FALSE(IsLink(path));
    EXPECT_EQ(ReadFile(path), "export");
    EXPECT_TRUE(IsLink(path + ".bak"));
    EXPECT_EQ(LinkTarget(path + ".bak"), victim);
    if (dangling) {
      EXPECT_FALSE(test::FileExists(victim));
    } else {
      EXPECT_EQ(ReadFile(victim), "secret");
      EXPECT_EQ(ModeOf(victim), 0600u);
    }
  }
}

// Nothing is written when the earlier file cannot be set aside, and nothing
// is left behind.
TEST(StagedFile, StopsBeforeWritingWhenTheEarlierFileCannotBeKept) {
  struct Case {
    const char* name;
    std::function<void(const TTempDir&)> setUp;
    std::string message;  // the start of the message; the path follows from the folder
  } cases[] = {
      {"a folder of the destination's name", [](const TTempDir& d) { fs::create_directory(d.File("out.csv")); },
       "Cannot create file \"{}/out.csv\": " + std::string(std::strerror(EISDIR))},
      {"a link to a folder", [](const TTempDir& d) {
         fs::create_directory(d.File("folder"));
         fs::create_directory_symlink(d.File("folder"), d.File("out.csv"));
       },
       "Cannot create file \"{}/out.csv\": " + std::string(std::strerror(EISDIR))},
      {"a folder of the backup's name",
       [](const TTempDir& d) {
         WriteFile(d.File("out.csv"), "earlier");
         fs::create_directory(d.File("out.csv.bak"));
       },
       "Cannot keep the previous file \"{}/out.csv\" as \"{}/out.csv.bak\": " + std::string(std::strerror(EISDIR))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTempDir dir;
    c.setUp(dir);
    const std::set<std::string> before = Names(dir.Path());
    std::string expected = c.message;
    for (std::size_t at; (at = expected.find("{}")) != std::string::npos;) expected.replace(at, 2, dir.Path());
    TStagedFile file;
    try {
      file.Begin(dir.File("out.csv"), {});
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), expected);
    }
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(Names(dir.Path()), before);
    if (test::FileExists(dir.File("out.csv")) && !fs::is_directory(dir.File("out.csv"))) {
      EXPECT_EQ(ReadFile(dir.File("out.csv")), "earlier");
    }
  }
}

// Another user's earlier file in a folder this user may write: it cannot be
// linked (protected hard links), so it is copied when it can be read, and
// the export stops when it cannot.
TEST(StagedFile, AnotherUsersFileIsCopiedAsideOrStopsTheExport) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
  const uid_t other = 65534;  // nobody
  struct Case {
    const char* name;
    mode_t mode;
    bool kept;
  } cases[] = {{"readable", 0644, true}, {"not readable", 0600, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    const std::string folder = dir.File("shared");
    fs::create_directory(folder);
    ASSERT_EQ(::chown(folder.c_str(), other, other), 0);
    const std::string path = folder + "/out.csv";
    WriteFile(path, "root's earlier file");
    ::chmod(path.c_str(), c.mode);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipeFds[0]);
      std::string result;
      if (::setgid(other) != 0 || ::setuid(other) != 0) {
        result = "cannot become nobody";
      } else {
        try {
          TStagedFile file;
          file.Begin(path, {});
          const std::string text = "nobody's export";
          if (::write(file.Fd(), text.data(), text.size()) != static_cast<ssize_t>(text.size())) result = "short write";
          file.Commit();
          result += "committed";
        } catch (const std::exception& e) {
          result += e.what();
        }
      }
      (void)!::write(pipeFds[1], result.data(), result.size());
      ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string result;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) result.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (c.kept) {
      EXPECT_EQ(result, "committed");
      EXPECT_EQ(ReadFile(path), "nobody's export");
      EXPECT_EQ(ReadFile(path + ".bak"), "root's earlier file");
      EXPECT_EQ(ModeOf(path + ".bak"), c.mode);
    } else {
      EXPECT_EQ(result, "Cannot keep the previous file \"" + path + "\" as \"" + path + ".bak\": " +
                            std::strerror(EACCES));
      EXPECT_EQ(ReadFile(path), "root's earlier file");
      EXPECT_EQ(Names(folder), std::set<std::string>{"out.csv"});
    }
  }
}

// A pipe, a terminal or a device is written in place, as are the names of
// the process's own files (/dev/stdout, /proc/self/fd/N), even when those
// name a regular file.
TEST(StagedFile, WhatIsNoRegularFileIsWrittenInPlace) {
  TTempDir dir;
  {  // a link to /dev/null
    fs::create_symlink("/dev/null", dir.File("null.csv"));
    TStagedFile file;
    file.Begin(dir.File("null.csv"), {});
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
    file.Begin(dir.File("pipe"), {});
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
    file.Begin(name, {});
    EXPECT_TRUE(file.InPlace());
    WriteAll(file.Fd(), "redirected");
    file.Commit();
    ::close(fd);
    EXPECT_EQ(ReadFile(dir.File("redirected.txt")), "redirected");
  }
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"null.csv", "pipe", "redirected.txt"}));
}

// New files follow the umask; a file that replaces one of the same owner
// keeps that file's mode; while it is written, only its owner can read it.
TEST(StagedFile, ModesFollowTheUmaskOrTheReplacedFile) {
  struct Case {
    const char* name;
    mode_t umask;
    int earlierMode;  // -1: no earlier file
    bool earlierOfAnotherUser;
    mode_t expected;
  } cases[] = {
      {"new file, umask 077", 077, -1, false, 0600},
      {"new file, umask 022", 022, -1, false, 0644},
      {"new file, umask 002", 002, -1, false, 0664},
      {"replaces a 0640 file, umask 077", 077, 0640, false, 0640},
      {"replaces a 0600 file, umask 022", 022, 0600, false, 0600},
      {"replaces a 0666 file of another user, umask 077", 077, 0666, true, 0600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.earlierOfAnotherUser && ::geteuid() != 0) continue;
    TTempDir dir;
    const std::string path = dir.File("out.csv");
    if (c.earlierMode >= 0) {
      WriteFile(path, "earlier");
      ::chmod(path.c_str(), static_cast<mode_t>(c.earlierMode));
      if (c.earlierOfAnotherUser) {
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
      }
    }
    TUmaskGuard mask(c.umask);
    TStagedFile file;
    file.Begin(path, {});
    EXPECT_EQ(ModeOf(file.WritePath()), 0600u);
    file.Commit();
    EXPECT_EQ(ModeOf(path), c.expected);
    EXPECT_EQ(test::FileExists(path + ".bak"), c.earlierMode >= 0);
  }
}

// ------------------------------------------------------------------- locks

// A killed export leaves its temporary files: the next export of the same
// file removes them once it holds the lock, and nothing else.
TEST(StagedFile, TemporaryFilesOfAKilledExportAreRemovedByTheNext) {
  TTempDir dir;
  const std::string path = dir.File("out.csv");
  WriteFile(path, "earlier");
  WriteFile(dir.File("out.csv.tmpAbC123"), "half of a killed export");
  ASSERT_EQ(::link(path.c_str(), dir.File("out.csv.bak.tmpXyZ789").c_str()), 0);
  WriteFile(dir.File("out.csv.lock"), "");
  // Not temporary files of this destination: other files' and other names.
  const std::set<std::string> others = {"out.csv.tmpAbC12", "out.csv.tmpAbC1234", "out.csv2.tmpAbC123",
                                        "out.csv.tmpAb-123", "out.csv.bak.tmpQrS456", "xout.csv.tmpAbC123"};
  for (const std::string& name : others) WriteFile(dir.File(name), name);
  TStagedFile file;
  file.Begin(path, {});
  WriteAll(file.Fd(), "new");
  file.Commit();
  std::set<std::string> expected = others;
  expected.insert({"out.csv", "out.csv.bak"});
  EXPECT_EQ(Names(dir.Path()), expected);
  EXPECT_EQ(ReadFile(path), "new");
  EXPECT_EQ(ReadFile(path + ".bak"), "earlier");
  for (const std::string& name : others) EXPECT_EQ(ReadFile(dir.File(name)), name);
}

// The temporary file of an export that still runs (holds the lock) is not
// touched by a second export of the same file, which waits and gives up.
TEST(StagedFile, TheTemporaryFileOfALiveExportIsKept) {
  struct TRestore {
    ~TRestore() { SetLockTimeout(kDefaultLockTimeout); }
  } restore;
  SetLockTimeout(1);
  TTempDir dir;
  const std::string path = dir.File("out.csv");
  TStagedFile live;
  live.Begin(path, {});
  WriteAll(live.Fd(), "live");
  const std::string livePath = live.WritePath();
  TStagedFile second;
  try {
    second.Begin(path, {});
    ADD_FAILURE() << "the second export did not wait";
  } catch (const Exception& error) {
    EXPECT_NE(std::string(error.what()).find("LockTimeout=1"), std::string::npos) << error.what();
  }
  EXPECT_EQ(ReadFile(livePath), "live");
  live.Commit();
  EXPECT_EQ(ReadFile(path), "live");
}

// Lock files, and files that hold records others should not read, are the
// owner's alone whatever the umask allows and whatever mode the file they
// replace had.
TEST(StagedFile, LockFilesAndOwnerOnlyFilesAreMode0600) {
  TUmaskGuard umaskGuard(022);
  TTempDir dir;
  WriteFile(dir.File("out.csv"), "earlier");
  ASSERT_EQ(::chmod(dir.File("out.csv").c_str(), 0644), 0);
  TStagedFile file;
  file.SetOwnerOnly(true);
  file.Begin(dir.File("out.csv"), {});
  EXPECT_EQ(ModeOf(dir.File("out.csv.lock")), 0600u);
  WriteAll(file.Fd(), "new");
  file.Commit();
  EXPECT_EQ(ModeOf(dir.File("out.csv")), 0600u);
  EXPECT_EQ(ReadFile(dir.File("out.csv.bak")), "earlier");
}

TEST(DestinationLock, ASecondHolderWaitsSaysSoAndGetsTheLockWhenTheFirstLetsGo) {
  TTempDir dir;
  const std::string target = dir.File("out.csv");
  TDestinationLock first;
  first.Acquire(target, {});
  EXPECT_TRUE(first.Held());
  EXPECT_TRUE(test::FileExists(target + ".lock"));

  std::vector<std::string> notices;
  TDestinationLock second;
  // The notice comes while the second waits; the first lets go only then.
  second.Acquire(
      target,
      [&](const std::string& message) {
        notices.push_back(message);
        first.Release();
      },
      0);
  EXPECT_TRUE(second.Held());
  EXPECT_FALSE(first.Held());
  EXPECT_EQ(notices, std::vector<std::string>{"Waiting for another export of \"" + target +
                                              "\" to finish (lock file \"" + target + ".lock\")"});
  second.Release();
  EXPECT_FALSE(test::FileExists(target + ".lock"));
}

TEST(DestinationLock, AStopRequestEndsTheWait) {
  TInterruptGuard guard;
  TTempDir dir;
  const std::string target = dir.File("out.csv");
  TDestinationLock first;
  first.Acquire(target, {});
  TDestinationLock second;
  try {
    second.Acquire(target, [](const std::string&) { RequestInterrupt(SIGTERM); }, 0);
    ADD_FAILURE() << "no stop";
  } catch (const EInterrupted& e) {
    EXPECT_EQ(e.Signal(), SIGTERM);
    EXPECT_EQ(std::string(e.what()), "Interrupted by SIGTERM");
  }
  EXPECT_FALSE(second.Held());
  EXPECT_TRUE(first.Held());
}

TEST(DestinationLock, LockFilesLeftBehindOrPutInItsPlace) {
  TTempDir dir;
  const std::string target = dir.File("out.csv");
  const std::string lockPath = target + ".lock";
  {  // an empty one left by a killed export is taken and removed
    WriteFile(lockPath, "");
    TDestinationLock lock;
    lock.Acquire(target, {});
    lock.Release();
    EXPECT_FALSE(test::FileExists(lockPath));
  }
  {  // a file with content is not ours to remove
    WriteFile(lockPath, "a user's file");
    TDestinationLock lock;
    lock.Acquire(target, {});
    lock.Release();
    EXPECT_EQ(ReadFile(lockPath), "a user's file");
    fs::remove(lockPath);
  }
  {  // a link is not followed, a pipe does not block: both refuse
    fs::create_symlink(dir.File("elsewhere"), lockPath);
    TDestinationLock lock;
    EXPECT_THROW(lock.Acquire(target, {}), Exception);
    EXPECT_FALSE(test::FileExists(dir.File("elsewhere")));
    fs::remove(lockPath);
    ASSERT_EQ(::mkfifo(lockPath.c_str(), 0600), 0);
    EXPECT_THROW(lock.Acquire(target, {}), Exception);
    EXPECT_FALSE(lock.Held());
  }
}

}  // namespace
}  // namespace qb
