/*
 * Tests the path and system helpers: the XDG base and documents folders with their fallbacks under
 * HOME, and the home folder from HOME or the password database. It covers one-level and
 * every-missing-level folder creation, and a probe of whether a file can be created without
 * leaving anything behind. It also checks the executable's name and path, the operating system
 * version text and the log stamp format. Each case sets its environment in its own TScopedEnv and
 * works in a TTempDir, so cases share no state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sys/stat.h>
#include <sys/utsname.h>

#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/System.h"
#include "tests/common/TestEnv.h"

namespace qb {
namespace {

using test::TScopedEnv;
using test::TTempDir;

// Only an absolute, non-empty value is used, and its trailing slash is dropped ("/srv/x/" gives
// "/srv/x"). Empty or relative values fall back to HOME/.local/share and HOME/.config.
TEST(Paths, XdgBaseFoldersAndTheirFallbacks) {
  TTempDir home;
  const struct {
    const char* name;
    const char* value;  // nullptr: unset
    std::string data, config;
  } cases[] = {
      {"set", "/srv/x/", "/srv/x", "/srv/x"},
      {"unset", nullptr, home.Path() + "/.local/share", home.Path() + "/.config"},
      {"empty", "", home.Path() + "/.local/share", home.Path() + "/.config"},
      {"relative is ignored", "rel/dir", home.Path() + "/.local/share", home.Path() + "/.config"},
  };
  // Both variables get the same value in each case, so the data and config folders are checked
  // under the same rule.
  for (const auto& c : cases) {
    TScopedEnv env;
    env.Set("HOME", home.Path());
    for (const char* var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
      if (c.value)
        env.Set(var, c.value);
      else
        env.Unset(var);
    }
    EXPECT_EQ(AppDataFolder(), c.data) << c.name;
    EXPECT_EQ(ConfigHomeFolder(), c.config) << c.name;
  }
}

// The precedence is: the XDG_DOCUMENTS_DIR variable, then the entry in user-dirs.dirs under
// XDG_CONFIG_HOME, then HOME/Documents. In the file, "$HOME" expands only as itself ("$HOMEX" does
// not), escaped quotes are unescaped, a trailing slash is dropped, and commented or relative
// entries are ignored.
TEST(Paths, DocumentsFolderFromVariableUserDirsOrDefault) {
  const struct {
    const char* name;
    const char* variable;   // XDG_DOCUMENTS_DIR, nullptr: unset
    const char* userDirs;   // content of user-dirs.dirs, nullptr: no file
    std::string expected;   // "~" stands for the home folder
  } cases[] = {
      {"variable wins", "/data/papers", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", "/data/papers"},
      {"home-relative entry", nullptr, "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n",
       "~/Docs"},
      {"absolute entry", nullptr, "XDG_DOCUMENTS_DIR=\"/mnt/shared docs/\"\n", "/mnt/shared docs"},
      {"escaped quote", nullptr, "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n", "~/My \"Docs\""},
      {"commented entry", nullptr, "#XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", "~/Documents"},
      {"relative entry is invalid", nullptr, "XDG_DOCUMENTS_DIR=\"Docs\"\n", "~/Documents"},
      {"$HOMEX is not $HOME", nullptr, "XDG_DOCUMENTS_DIR=\"$HOMEX/Docs\"\n", "~/Documents"},
      {"no file", nullptr, nullptr, "~/Documents"},
  };
  for (const auto& c : cases) {
    // A fresh home for each case, so a user-dirs.dirs written by one case is never read by the
    // next.
    TTempDir home;
    TScopedEnv env;
    env.Set("HOME", home.Path());
    // Pointing the config home into the temporary home keeps the real user's user-dirs.dirs out of
    // the test.
    env.Set("XDG_CONFIG_HOME", home.File("cfg"));
    if (c.variable)
      env.Set("XDG_DOCUMENTS_DIR", c.variable);
    else
      env.Unset("XDG_DOCUMENTS_DIR");
    if (c.userDirs) {
      // The cfg folder must exist before the file can be written, and it is made only for cases
      // that have a file.
      ASSERT_TRUE(CreateLastFolder(home.File("cfg")));
      test::WriteFile(home.File("cfg/user-dirs.dirs"), c.userDirs);
    }
    std::string expected = c.expected;
    // With home "/tmp/h", "~/Docs" becomes "/tmp/h/Docs"; substr(1) keeps the slash after the
    // tilde.
    if (expected[0] == '~') expected = home.Path() + expected.substr(1);
    EXPECT_EQ(DocumentsFolder(), expected) << c.name;
  }
}

// With HOME unset, the result must still be an absolute path. With HOME set, its trailing slash is
// removed.
TEST(Paths, HomeFallsBackToThePasswordDatabase) {
  TScopedEnv env;
  env.Unset("HOME");
  const std::string home = HomeFolder();
  ASSERT_FALSE(home.empty());
  EXPECT_EQ(home[0], '/');
  env.Set("HOME", "/some/where/");
  EXPECT_EQ(HomeFolder(), "/some/where");
}

// Succeeds when the folder already exists and accepts a trailing slash. It never makes parents, so
// "missing/child" fails and leaves no "missing" behind. A regular file at the name also fails.
TEST(Paths, CreateLastFolderCreatesOnlyTheLastLevel) {
  TTempDir dir;
  EXPECT_TRUE(CreateLastFolder(dir.File("new")));
  EXPECT_TRUE(CreateLastFolder(dir.File("new")));  // already there
  EXPECT_TRUE(CreateLastFolder(dir.File("new2") + "/"));
  EXPECT_FALSE(CreateLastFolder(dir.File("missing/child")));
  EXPECT_FALSE(test::FileExists(dir.File("missing")));
  test::WriteFile(dir.File("file"), "x");
  EXPECT_FALSE(CreateLastFolder(dir.File("file")));
}

// Returns the permission and special bits, or 0 when stat fails, so a missing path never matches
// an expected mode.
unsigned ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
}

TEST(Paths, MakePrivateFoldersMakesTheMissingLevelsForTheUserOnly) {
  TTempDir dir;
  ::chmod(dir.Path().c_str(), 0755);
  const std::string deep = dir.File("a/b c/Documents");
  // An empty string means success; otherwise the result is the system error text.
  EXPECT_EQ(MakePrivateFolders(deep + "/"), "");
  // Every created level, including the one with a blank in its name, gets 0700.
  for (const std::string& level : {dir.File("a"), dir.File("a/b c"), deep}) EXPECT_EQ(ModeOf(level), 0700u) << level;
  // Levels that exist stay as they are.
  EXPECT_EQ(ModeOf(dir.Path()), 0755u);
  // A second call on folders that already exist still succeeds.
  EXPECT_EQ(MakePrivateFolders(deep), "");
  test::WriteFile(dir.File("file"), "x");
  // A regular file in the path gives "Not a directory", whether it is a parent or the last level.
  EXPECT_EQ(MakePrivateFolders(dir.File("file/sub")), "Not a directory");
  EXPECT_EQ(MakePrivateFolders(dir.File("file")), "Not a directory");

  TScopedEnv env;
  // The documents folder is resolved from the variable here, and its missing parent "new" has to
  // be made for the call to succeed.
  env.Set("XDG_DOCUMENTS_DIR", dir.File("new/Documents"));
  EXPECT_EQ(MakeDocumentsFolder(), "");
  EXPECT_EQ(ModeOf(dir.File("new/Documents")), 0700u);
}

// Whether a file can be made is asked without making it: the folder holds
// the same names afterwards, and an existing file keeps its content.
TEST(Paths, CheckCanCreateFileLeavesNothingBehind) {
  TTempDir dir;
  test::WriteFile(dir.File("kept.csv"), "earlier");
  ::mkdir(dir.File("folder").c_str(), 0700);
  const struct {
    const char* name;
    std::string file;
    const char* reason;
  } cases[] = {
      {"new file", dir.File("new.csv"), ""},
      {"existing file", dir.File("kept.csv"), ""},
      {"missing folder", dir.File("missing/new.csv"), "No such file or directory"},
      {"a file as folder", dir.File("kept.csv/new.csv"), "Not a directory"},
      {"a folder of that name", dir.File("folder"), "Is a directory"},
      {"name too long", dir.File(std::string(256, 'n')), "File name too long"},
      {"no name", dir.File(""), "Is a directory"},
  };
  // Lists the folder's entries sorted, so comparing before and after each case shows nothing was
  // created or left behind.
  auto names = [&] {
    std::vector<std::string> list;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) list.push_back(entry.path().filename());
    std::sort(list.begin(), list.end());
    return list;
  };
  const std::vector<std::string> before = names();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The reason is the system error text, or empty when the file could be made. An empty name
    // resolves to the folder itself, hence "Is a directory".
    EXPECT_EQ(CheckCanCreateFile(c.file), c.reason);
    EXPECT_EQ(names(), before);
  }
  EXPECT_EQ(test::ReadFile(dir.File("kept.csv")), "earlier");
}

TEST(Paths, ExecutableNameAndPath) {
  // The last component of ExecutablePath must match the name, and the file must exist.
  EXPECT_EQ(ExecutableName(), "test_platform");
  const std::string path = ExecutablePath();
  EXPECT_EQ(path.substr(path.rfind('/') + 1), "test_platform");
  struct stat st{};
  EXPECT_EQ(stat(path.c_str(), &st), 0);
}

// The version must contain the kernel release from uname. Where /etc/os-release exists, it must be
// exactly PRETTY_NAME, then a space, then the release.
TEST(System, OperatingSystemVersionNamesDistributionAndKernel) {
  utsname u{};
  ASSERT_EQ(uname(&u), 0);
  const std::string version = OperatingSystemVersion();
  EXPECT_NE(version.find(u.release), std::string::npos) << version;
  std::string osRelease;
  if (ReadWholeFile("/etc/os-release", osRelease)) {
    std::smatch m;
    // The quotes are optional in the pattern, so both quoted and bare PRETTY_NAME values are
    // captured without them.
    ASSERT_TRUE(std::regex_search(osRelease, m, std::regex("PRETTY_NAME=\"?([^\"\\n]*)\"?")));
    EXPECT_EQ(version, m[1].str() + " " + u.release);
  }
}

// A four-digit year, date and time to the second, then a colon, not a dot, before three digits of
// milliseconds.
TEST(System, LogStampFormat) {
  EXPECT_TRUE(std::regex_match(NowLogStamp(), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3})")))
      << NowLogStamp();
}

}  // namespace
}  // namespace qb
