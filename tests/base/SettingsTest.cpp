/*
 * Tests how LoadProgramSettings reads config.ini from the user's data folder and reads the
 * registry store. It covers the read buffer, the busy and lock timeouts, the default field type,
 * the ANSI code page and the NotShowLaunch flag. Each case runs under a fresh fake user through
 * TSettingsUser, which reloads the surrounding user's settings when it ends, so that later tests
 * see those again. Section and key names match without case, and values that are out of range or
 * not numbers fall back to defaults.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "base/Settings.h"
#include "platform/Codepage.h"
#include "platform/Registry.h"
#include "tests/common/TestEnv.h"

namespace qb {
namespace {

// A fresh fake user whose settings are loaded for the test; the settings of
// the surrounding user are loaded again afterwards.
class TSettingsUser {
public:
  // Makes the Quillbarrow folder so that WriteConfig can write into it.
  TSettingsUser() : user_(std::make_unique<test::TFakeUser>()) {
    std::filesystem::create_directories(user_->DataHome() + "/Quillbarrow");
  }
  ~TSettingsUser() {
    // The fake user is dropped first, so the reload below reads the surrounding user's settings;
    // its errors are swallowed because a throw out of a destructor would end the program.
    user_.reset();
    try {
      LoadProgramSettings();
    } catch (...) {
    }
  }
  void WriteConfig(const std::string& text) {
    test::WriteFile(user_->DataHome() + "/Quillbarrow/config.ini", text);
  }

private:
  std::unique_ptr<test::TFakeUser> user_;
};

TEST(Settings, ReadBuffer) {
  struct Case {
    const char* name;
    const char* config;
    int expected;
  } cases[] = {
      {"missing file", nullptr, 50},
      {"DBRead value", "[DBRead]\r\nReadBuffer=200\r\n", 200},
      {"DBRead 50 falls back to Unload", "[DBRead]\r\nReadBuffer=50\r\n[Unload]\r\nReadBuffer=200\r\n", 200},
      {"only Unload", "[Unload]\r\nReadBuffer=300\r\n", 300},
      {"DBRead wins over Unload", "[DBRead]\r\nReadBuffer=100\r\n[Unload]\r\nReadBuffer=200\r\n", 100},
      {"zero counts as 50", "[DBRead]\r\nReadBuffer=0\r\n", 50},
      {"70000 counts as 50", "[DBRead]\r\nReadBuffer=70000\r\n", 50},
      {"65535 is allowed", "[dbread]\r\nreadbuffer=65535\r\n", 65535},
      {"not a number", "[DBRead]\r\nReadBuffer=lots\r\n", 50},
  };
  // A DBRead value of 50 counts as unset and the Unload value is taken instead; 0, 70000 and
  // non-numbers give 50, while 65535 is kept.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSettingsUser user;
    if (c.config) user.WriteConfig(c.config);
    LoadProgramSettings();
    EXPECT_EQ(ProgramSettings().ReadBuffer, c.expected);
  }
}

// BusyTimeout is read in milliseconds from [DBRead] only; 0 means no waiting, and negatives,
// values past an int and non-numbers give 5000.
TEST(Settings, BusyTimeout) {
  struct Case {
    const char* name;
    const char* config;
    int expected;
  } cases[] = {
      {"missing file", nullptr, 5000},
      {"missing key", "[DBRead]\r\nReadBuffer=200\r\n", 5000},
      {"milliseconds", "[DBRead]\r\nBusyTimeout=250\r\n", 250},
      {"zero does not wait", "[dbread]\r\nbusytimeout=0\r\n", 0},
      {"negative counts as the default", "[DBRead]\r\nBusyTimeout=-1\r\n", 5000},
      {"beyond an int counts as the default", "[DBRead]\r\nBusyTimeout=4294967296\r\n", 5000},
      {"not a number", "[DBRead]\r\nBusyTimeout=long\r\n", 5000},
      {"another section", "[Unload]\r\nBusyTimeout=10\r\n", 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSettingsUser user;
    if (c.config) user.WriteConfig(c.config);
    LoadProgramSettings();
    EXPECT_EQ(ProgramSettings().BusyTimeout, c.expected);
  }
}

TEST(Settings, LockTimeout) {
  struct TRestore {
    // Restores the global lock timeout, which LoadProgramSettings also sets, as the second check
    // in the loop shows.
    ~TRestore() { SetLockTimeout(kDefaultLockTimeout); }
  } restore;
  struct Case {
    const char* name;
    const char* config;
    int expected;
  } cases[] = {
      {"missing file", nullptr, 60},
      {"missing key", "[DBRead]\r\nBusyTimeout=200\r\n", 60},
      {"seconds", "[DBRead]\r\nLockTimeout=5\r\n", 5},
      {"zero does not wait", "[dbread]\r\nlocktimeout=0\r\n", 0},
      {"negative counts as the default", "[DBRead]\r\nLockTimeout=-1\r\n", 60},
      {"beyond the milliseconds of an int counts as the default", "[DBRead]\r\nLockTimeout=2147484\r\n", 60},
      {"not a number", "[DBRead]\r\nLockTimeout=soon\r\n", 60},
  };
  // LockTimeout is in seconds; 2147484 times 1000 is 2147484000, which exceeds the int maximum of
  // 2147483647, so that case falls back to 60.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSettingsUser user;
    if (c.config) user.WriteConfig(c.config);
    LoadProgramSettings();
    EXPECT_EQ(ProgramSettings().LockTimeout, c.expected);
    // Loading also sets the global LockTimeout(), not only the settings field.
    EXPECT_EQ(LockTimeout(), c.expected);
  }
}

TEST(Settings, DefaultFieldTypeAndCodePage) {
  TSettingsUser user;
  user.WriteConfig("[DBImport]\nDefaultFieldType=varchar(100)\n[Platform]\nAnsiCodePage=CP1251\n");
  LoadProgramSettings();
  EXPECT_EQ(ProgramSettings().DefaultFieldType, "varchar(100)");
  // The code page goes to AnsiCodePage(), not to a settings field.
  EXPECT_EQ(AnsiCodePage(), "CP1251");
  EXPECT_EQ(ProgramSettings().PasswordKeyText, "Lmoor");
}

TEST(Settings, NotShowLaunch) {
  struct Case {
    const char* name;
    const char* stored;  // nullptr: no value
    bool expected;
  } cases[] = {
      {"missing", nullptr, false}, {"empty", "", false},  {"True", "True", true},
      {"-1", "-1", true},          {"0", "0", false},     {"garbage", "maybe", false},
  };
  // NotShowLaunch is true for "True" and "-1"; empty, "0", other text and a missing value give
  // false.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSettingsUser user;
    TRegistry registry;
    if (c.stored) registry.WriteString(kRegistryKey, "NotShowLaunch", c.stored);
    LoadProgramSettings();
    EXPECT_EQ(ProgramSettings().NotShowLaunch, c.expected);
    // Reading creates the value, empty, when it does not exist.
    EXPECT_EQ(registry.ReadString(kRegistryKey, "NotShowLaunch").value_or("<none>"), c.stored ? c.stored : "");
  }
  TSettingsUser user;
  WriteNotShowLaunch(true);
  // Writing stores -1 for true and 0 for false.
  EXPECT_EQ(TRegistry().ReadString(kRegistryKey, "NotShowLaunch").value_or(""), "-1");
  WriteNotShowLaunch(false);
  EXPECT_EQ(TRegistry().ReadString(kRegistryKey, "NotShowLaunch").value_or(""), "0");
}

}  // namespace
}  // namespace qb

namespace qb {
namespace {

TEST(Settings, AStoreThatCannotBeWrittenDoesNotStopTheProgram) {
  test::TFakeUser user;
  test::WriteFile(user.Home() + "/plainfile", "x");
  test::TScopedEnv env;
  env.Set("XDG_CONFIG_HOME", user.Home() + "/plainfile/config");
  // A config home blocked by a plain file must not make loading throw; NotShowLaunch then stays
  // false.
  EXPECT_NO_THROW(LoadProgramSettings());
  EXPECT_FALSE(ProgramSettings().NotShowLaunch);
  // Looking for config.ini creates no folder.
  EXPECT_FALSE(test::FileExists(user.DataHome() + "/Quillbarrow"));
}

}  // namespace
}  // namespace qb
