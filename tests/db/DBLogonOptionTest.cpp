/*
 * Tests saving and loading SQLite logon options in three places: the registry store, session ini
 * sections, and command-line parameters with a password file and an environment variable. It also
 * checks the masked parameter text and the check of the database file. The fixture holds a logon
 * user and a temporary folder for the whole test. FullOption moves every field off its default, so
 * a round trip cannot pass by chance. The helpers read one raw registry value, list a section's
 * keys in file order from the raw text, and read a file's permission bits, so tests can check
 * stored order, encryption and file privacy directly.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "db/PasswordCipher.h"
#include "db/SqliteDBLogonOption.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "tests/db/LogonTestUser.h"

namespace qb {
namespace {

// Each saved logon is a subkey under this key, named by its encoded logon name; LastServer is a
// value directly under it.
constexpr const char* kListKey = "Software\\Larkmoor\\SqliteList";
constexpr const char* kPassword = "s3cret!pw";
constexpr const char* kSSHPassword = "tunnel#Pw1";

class LogonOption : public ::testing::Test {
protected:
  // Every value set, none at its default.
  static TSqliteDBLogonOption FullOption() {
    TSqliteDBLogonOption option;
    option.Database = "/data/my data.db";
    option.Password = kPassword;
    option.SavePassword = true;
    option.UseUnicode = "True";
    option.UseSSH = true;
    option.SSHOptions.SSHHost = "gate.local";
    option.SSHOptions.SSHPort = 2222;
    option.SSHOptions.SSHUserName = "alice";
    option.SSHOptions.SSHSavePassword = true;
    option.SSHOptions.SSHPassword = kSSHPassword;
    return option;
  }

  // EncryptionAlgorithm and the PasswordEncrypted flags are not compared here; tests check them on
  // their own where they matter.
  static void ExpectSameValues(const TSqliteDBLogonOption& actual, const TSqliteDBLogonOption& expected) {
    EXPECT_EQ(actual.Database, expected.Database);
    EXPECT_EQ(actual.Password, expected.Password);
    EXPECT_EQ(actual.SavePassword, expected.SavePassword);
    EXPECT_EQ(actual.UseUnicode, expected.UseUnicode);
    EXPECT_EQ(actual.UseSSH, expected.UseSSH);
    EXPECT_EQ(actual.SSHOptions.SSHHost, expected.SSHOptions.SSHHost);
    EXPECT_EQ(actual.SSHOptions.SSHPort, expected.SSHOptions.SSHPort);
    EXPECT_EQ(actual.SSHOptions.SSHUserName, expected.SSHOptions.SSHUserName);
    EXPECT_EQ(actual.SSHOptions.SSHSavePassword, expected.SSHOptions.SSHSavePassword);
    EXPECT_EQ(actual.SSHOptions.SSHPassword, expected.SSHOptions.SSHPassword);
  }

  static std::string RegistryValue(const std::string& logonName, const char* valueName) {
    TRegistry registry;
    // "<absent>" tells a missing value apart from one stored empty.
    return registry.ReadString(std::string(kListKey) + "\\" + TLogonOption::EncodeKeyName(logonName), valueName)
        .value_or("<absent>");
  }

  // Key names of a section in file order, read from the raw file.
  static std::vector<std::string> RawSectionKeys(const std::string& text, const std::string& section) {
    std::vector<std::string> keys;
    bool inSection = false;
    std::size_t pos = 0;
    // A line starting with '[' switches the section and is compared exactly, case included, and
    // the trailing CR of CRLF lines is dropped. Example: "[A]\r\nx=1\r\n[B]\r\ny=2" with section
    // "B" gives {"y"}.
    while (pos < text.size()) {
      std::size_t end = text.find('\n', pos);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(pos, end - pos);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty() && line.front() == '[') {
        inSection = line == "[" + section + "]";
      } else if (inSection && line.find('=') != std::string::npos) {
        keys.push_back(line.substr(0, line.find('=')));
      }
      pos = end + 1;
    }
    return keys;
  }

  static unsigned Mode(const std::string& path) {
    struct stat info {};
    // Only the permission bits are kept; a failed stat gives 0, which matches no expected mode.
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
  }

  test::TLogonUser user_;
  test::TTempDir dir_;
};

TEST_F(LogonOption, KeyNameEncoding) {
  // A backslash becomes "//" and forward slashes stay, so a key name never holds the registry's
  // own separator.
  const std::pair<const char*, const char*> encodings[] = {
      {"C:\\data\\a.db", "C://data//a.db"}, {"/home/u/a.db", "/home/u/a.db"}, {"\\\\srv\\a.db", "////srv//a.db"}};
  for (const auto& [name, key] : encodings) {
    EXPECT_EQ(TLogonOption::EncodeKeyName(name), key);
    EXPECT_EQ(TLogonOption::DecodeKeyName(key), name);
  }
  // Decoding also accepts the "_$slash$_" form, which EncodeKeyName never produces in the cases
  // above.
  EXPECT_EQ(TLogonOption::DecodeKeyName("C:_$slash$_a.db"), "C:\\a.db");
}

TEST_F(LogonOption, SavedLogonsAreListedDecodedWithoutLastTime) {
  TSqliteDBLogonOption option = FullOption();
  option.Database = "C:\\data\\a.db";
  option.SaveToRegistry("C:\\data\\a.db");
  TRegistry registry;
  EXPECT_TRUE(registry.KeyExists(std::string(kListKey) + "\\C://data//a.db"));
  // LastTime is not a logon and must be skipped; the "_$slash$_" key is listed decoded.
  registry.CreateKey(std::string(kListKey) + "\\LastTime");
  registry.CreateKey(std::string(kListKey) + "\\C:_$slash$_a.db");
  EXPECT_EQ(option.SavedLogonNames(), (std::vector<std::string>{"C:\\data\\a.db", "C:\\a.db"}));

  TSqliteDBLogonOption loaded;
  loaded.LoadFromRegistry(option.SavedLogonNames().front());
  EXPECT_EQ(loaded.Database, "C:\\data\\a.db");
}

TEST_F(LogonOption, LastLogonNamePerRole) {
  TSqliteDBLogonOption option;
  EXPECT_EQ(option.LastLogonName(""), "");
  option.SetLastLogonName("/d/b.db", "");
  option.SetLastLogonName("/d/src.db", "Source");
  TRegistry registry;
  // The empty role is stored as LastServer directly under the list key; a named role is read back
  // separately.
  EXPECT_EQ(registry.ReadString(kListKey, "LastServer").value_or(""), "/d/b.db");
  EXPECT_EQ(option.LastLogonName(""), "/d/b.db");
  EXPECT_EQ(option.LastLogonName("Source"), "/d/src.db");
}

TEST_F(LogonOption, RegistryRoundTripKeepsPasswordsEnciphered) {
  const TSqliteDBLogonOption saved = FullOption();
  // Saving works on a copy, so anything saving changes in the object cannot touch the expected
  // values.
  TSqliteDBLogonOption(saved).SaveToRegistry(saved.Database);

  TSqliteDBLogonOption loaded;
  loaded.LoadFromRegistry(saved.Database);
  ExpectSameValues(loaded, saved);
  EXPECT_TRUE(loaded.PasswordEncrypted);
  EXPECT_TRUE(loaded.SSHOptions.SSHPasswordEncrypted);

  TRegistry registry;
  const std::string key = loaded.SavedLogonKey(saved.Database);
  // The value names come in the order they are written, with Database last; the registry spells
  // "Save Password" with a blank.
  EXPECT_EQ(registry.GetValueNames(key),
            (std::vector<std::string>{"Save Password", "PasswordEncrypted", "Password", "UseUnicode", "UseSSH", "SSHHost",
                                      "SSHPort", "SSHUserName", "SSHSavePassword", "SSHPasswordEncrypted", "SSHPassword",
                                      "Database"}));
  EXPECT_EQ(RegistryValue(saved.Database, "Save Password"), "1");
  EXPECT_EQ(RegistryValue(saved.Database, "PasswordEncrypted"), "1");
  EXPECT_EQ(RegistryValue(saved.Database, "UseUnicode"), "1");
  EXPECT_EQ(RegistryValue(saved.Database, "SSHPort"), "2222");
  // The stored passwords are EncryptPassword's text. The plain passwords appear nowhere in the
  // store file, and the file is readable by its owner only.
  EXPECT_EQ(RegistryValue(saved.Database, "Password"), EncryptPassword(kPassword));
  EXPECT_EQ(RegistryValue(saved.Database, "SSHPassword"), EncryptPassword(kSSHPassword));

  const std::string store = test::ReadFile(TRegistry::DefaultStoreFile());
  EXPECT_EQ(store.find(kPassword), std::string::npos);
  EXPECT_EQ(store.find(kSSHPassword), std::string::npos);
  EXPECT_EQ(Mode(TRegistry::DefaultStoreFile()), 0600u);
}

TEST_F(LogonOption, SessionSectionRoundTripKeepsPasswordsEnciphered) {
  const std::string file = dir_.File("a.uld");
  // The file exists at mode 0644 and holds another section, which saving must keep.
  test::WriteFile(file, "[Unload]\r\nConvertType=TableToSelectFile\r\n");
  ::chmod(file.c_str(), 0644);
  const TSqliteDBLogonOption saved = FullOption();
  TSqliteDBLogonOption(saved).SaveToIni(file, "SourceDB");

  const std::string text = test::ReadFile(file);
  // The session section adds DBType between UseSSH and SSHHost and writes SavePassword without a
  // blank.
  EXPECT_EQ(RawSectionKeys(text, "SourceDB"),
            (std::vector<std::string>{"SavePassword", "PasswordEncrypted", "Password", "UseUnicode", "UseSSH", "DBType",
                                      "SSHHost", "SSHPort", "SSHUserName", "SSHSavePassword", "SSHPasswordEncrypted",
                                      "SSHPassword", "Database"}));
  EXPECT_NE(text.find("ConvertType=TableToSelectFile"), std::string::npos);
  EXPECT_NE(text.find("DBType=Sqlite"), std::string::npos);
  EXPECT_NE(text.find("Password=" + EncryptPassword(kPassword)), std::string::npos);
  EXPECT_EQ(text.find(kPassword), std::string::npos);
  EXPECT_EQ(text.find(kSSHPassword), std::string::npos);
  EXPECT_EQ(Mode(file), 0600u) << "a session file holding a password is private";

  TSqliteDBLogonOption loaded;
  // The section is found under a lower-case name, so section lookup ignores case.
  loaded.LoadFromIni(file, "sourcedb");
  ExpectSameValues(loaded, saved);
}

TEST_F(LogonOption, SessionFileMode) {
  TSqliteDBLogonOption option;
  option.Database = "/d/a.db";
  // A new file is created private; an existing one without a password keeps its mode.
  const std::string created = dir_.File("new.uld");
  option.SaveToIni(created, "SourceDB");
  EXPECT_EQ(Mode(created), 0600u);
  const std::string existing = dir_.File("old.uld");
  test::WriteFile(existing, "[Unload]\r\n");
  ::chmod(existing.c_str(), 0644);
  option.SaveToIni(existing, "SourceDB");
  EXPECT_EQ(Mode(existing), 0644u);
}

TEST_F(LogonOption, SavePasswordOffKeepsPasswordOutOfRegistryAndTunnelPasswordOutOfBoth) {
  TSqliteDBLogonOption option = FullOption();
  option.SavePassword = false;
  option.SSHOptions.SSHSavePassword = false;
  // A password saved earlier must not stay behind.
  FullOption().SaveToRegistry(option.Database);
  option.SaveToRegistry(option.Database);
  const std::string file = dir_.File("a.uld");
  FullOption().SaveToIni(file, "SourceDB");
  option.SaveToIni(file, "SourceDB");

  // The values are present and empty rather than removed (a removed value would read "<absent>").
  EXPECT_EQ(RegistryValue(option.Database, "Password"), "");
  EXPECT_EQ(RegistryValue(option.Database, "SSHPassword"), "");
  TIniFile ini(file);
  // The database password goes into a session whatever the flag says (a
  // session run from the command line needs it); the tunnel password only
  // when the user saves it.
  EXPECT_EQ(ini.ReadString("SourceDB", "Password", ""), EncryptPassword(kPassword));
  EXPECT_EQ(ini.ReadString("SourceDB", "SSHPassword", "<absent>"), "");
  EXPECT_EQ(test::ReadFile(file).find(EncryptPassword(kSSHPassword)), std::string::npos);

  TSqliteDBLogonOption fromRegistry;
  fromRegistry.LoadFromRegistry(option.Database);
  EXPECT_EQ(fromRegistry.Password, "");
  EXPECT_FALSE(fromRegistry.SavePassword);
  EXPECT_EQ(fromRegistry.SSHOptions.SSHPassword, "");
  TSqliteDBLogonOption fromIni;
  fromIni.LoadFromIni(file, "SourceDB");
  EXPECT_EQ(fromIni.Password, kPassword);
  EXPECT_EQ(fromIni.SSHOptions.SSHPassword, "");
  EXPECT_FALSE(fromIni.SSHOptions.SSHSavePassword);
}

TEST_F(LogonOption, EmptyPasswordIsStoredEmpty) {
  TSqliteDBLogonOption option;
  option.Database = "/d/a.db";
  option.SavePassword = true;
  option.SaveToRegistry("/d/a.db");
  const std::string file = dir_.File("a.uld");
  option.SaveToIni(file, "SourceDB");
  // An empty password is still flagged as encrypted, and its stored text is empty.
  EXPECT_EQ(RegistryValue("/d/a.db", "Password"), "");
  EXPECT_EQ(TIniFile(file).ReadString("SourceDB", "Password", "<absent>"), "");
  EXPECT_EQ(TIniFile(file).ReadString("SourceDB", "PasswordEncrypted", ""), "1");
}

TEST_F(LogonOption, StoredValuesAsFound) {
  const std::string key = std::string(kListKey) + "\\/d/a.db";
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> values;
    const char* password;
    const char* useUnicode;
    bool useSSH;
  } cases[] = {
      {"no PasswordEncrypted: text used unchanged", {{"Password", "plainpw"}}, "plainpw", "0", false},
      {"PasswordEncrypted 0", {{"PasswordEncrypted", "0"}, {"Password", "ABCD"}}, "ABCD", "0", false},
      {"older -1 booleans", {{"PasswordEncrypted", "-1"}, {"Password", "C14A003255D7720002FDC579A333F508"},
                             {"UseUnicode", "-1"}, {"UseSSH", "0"}}, "secret123", "True", false},
      {"UseUnicode 0", {{"UseUnicode", "0"}}, "", "False", false},
  };
  // Each case starts from FullOption, so a field that comes back at its default was reset by the
  // load rather than never set.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRegistry registry;
    // Deleting the key clears what the previous case wrote.
    registry.DeleteKey(key);
    for (const auto& [name, value] : c.values) registry.WriteString(key, name, value);
    TSqliteDBLogonOption option = FullOption();
    option.LoadFromRegistry("/d/a.db");
    EXPECT_EQ(option.Password, c.password);
    // A missing UseUnicode gives "0", a stored "0" gives "False" and "-1" gives "True".
    EXPECT_EQ(option.UseUnicode, c.useUnicode);
    EXPECT_EQ(option.UseSSH, c.useSSH);
    // None of these keys stores Database, so loading resets it to empty.
    EXPECT_EQ(option.Database, "");
  }
}

// The defaults differ by source: the registry gives UseUnicode "0", a session section gives
// "False".
TEST_F(LogonOption, UnknownSavedLogonGivesDefaults) {
  TSqliteDBLogonOption option = FullOption();
  option.LoadFromRegistry("/nowhere.db");
  EXPECT_EQ(option.Password, "");
  EXPECT_FALSE(option.SavePassword);
  EXPECT_EQ(option.UseUnicode, "0");
  EXPECT_FALSE(option.UseSSH);
  EXPECT_EQ(option.Database, "");

  const std::string file = dir_.File("empty.uld");
  test::WriteFile(file, "[SourceDB]\r\n");
  option = FullOption();
  option.LoadFromIni(file, "SourceDB");
  EXPECT_EQ(option.Password, "");
  EXPECT_EQ(option.UseUnicode, "False");
  EXPECT_FALSE(option.UseSSH);
  EXPECT_EQ(option.Database, "");
}

TEST_F(LogonOption, NonHexStoredPasswordRaises) {
  TRegistry registry;
  registry.WriteString(std::string(kListKey) + "\\bad", "PasswordEncrypted", "1");
  registry.WriteString(std::string(kListKey) + "\\bad", "Password", "not-hex");
  const std::string file = dir_.File("bad.uld");
  test::WriteFile(file, "[SourceDB]\r\nPasswordEncrypted=1\r\nPassword=zz\r\n");

  TSqliteDBLogonOption option;
  // Unary + turns each captureless lambda into a function pointer, so both share one type and fit
  // into one initializer list.
  for (auto load : {+[](TSqliteDBLogonOption& o, const std::string&) { o.LoadFromRegistry("bad"); },
                    +[](TSqliteDBLogonOption& o, const std::string& f) { o.LoadFromIni(f, "SourceDB"); }}) {
    try {
      load(option, file);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      // Both loaders raise the same message for a stored password that is not hex.
      EXPECT_STREQ(e.what(), "Error: not a Hex String");
    }
  }
}

TEST_F(LogonOption, LoadFromParams) {
  struct Case {
    const char* name;
    std::vector<std::string> params;
    const char* database;
    const char* password;
    const char* useUnicode;
  } cases[] = {
      {"kind's own names", {"sqlite_database=a.db", "sqlite_password=pw", "sqlite_unicode=TRUE"}, "a.db", "pw", "true"},
      {"aliases", {"database=x.db", "password=p2"}, "x.db", "p2", "False"},
      {"own name wins over alias", {"database=x.db", "SQLITE_DATABASE=a.db"}, "a.db", "", "False"},
      {"empty own value falls back", {"sqlite_database=", "database=x.db"}, "x.db", "", "False"},
      {"first entry wins, names ignore case", {"Sqlite_Database=first.db", "sqlite_database=second.db"}, "first.db", "",
       "False"},
      {"values trimmed, text after first =", {"sqlite_database=  /d/a b.db ", "sqlite_password=p=w"}, "/d/a b.db", "p=w",
       "False"},
      // A password is used exactly as given; only a blank one means none.
      {"password keeps its blanks", {"sqlite_password= p w\t"}, "", " p w\t", "False"},
      {"blank password falls back", {"sqlite_password=  ", "password= pw "}, "", " pw ", "False"},
      {"blank passwords mean none", {"sqlite_password= ", "password=\t"}, "", "", "False"},
      {"entry without = never matches", {"sqlite_database", "database=x.db", "sqlite_unicode=False"}, "x.db", "",
       "false"},
  };
  test::TScopedEnv env;
  // With the variable unset, the environment cannot supply a password in these cases.
  env.Unset(kSqlitePasswordVariable);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSqliteDBLogonOption option;
    // A given unicode value comes back lower case ("TRUE" gives "true"); with none it is "False".
    option.LoadFromParams(c.params);
    EXPECT_EQ(option.Database, c.database);
    EXPECT_EQ(option.Password, c.password);
    EXPECT_EQ(option.UseUnicode, c.useUnicode);
  }
}

// The password of a command-line run comes from the first source that is not
// blank: the parameters, a private password file, the environment.
TEST_F(LogonOption, CommandLinePasswordFromParametersFileOrEnvironment) {
  // Writes the file and sets its mode, so each case below meets one kind of file.
  auto privateFile = [&](const std::string& name, const std::string& content, mode_t mode) {
    const std::string path = dir_.File(name);
    test::WriteFile(path, content);
    ::chmod(path.c_str(), mode);
    return path;
  };
  const std::string pw = privateFile("pw", " line one \r\nline two\n", 0600);
  const std::string bare = privateFile("bare", "no line break", 0400);
  const std::string blank = privateFile("blank", "  \n", 0600);
  // 0640 lets the group read the file and 0604 lets everyone read it; both are refused with a
  // message.
  const std::string shared = privateFile("shared", "pw\n", 0640);
  const std::string world = privateFile("world", "pw\n", 0604);
  struct Case {
    const char* name;
    std::vector<std::string> params;
    const char* variable;  // nullptr: not set
    const char* password;  // nullptr: a message
    std::string message;
  } cases[] = {
      {"parameter wins", {"sqlite_password=p1", "sqlite_password_file=" + world}, "env", "p1", ""},
      {"alias wins over the file", {"password= p2", "sqlite_password_file=" + pw}, "env", " p2", ""},
      {"file: first line as given, line ending removed", {"sqlite_password= ", "sqlite_password_file=" + pw}, "env",
       " line one ", ""},
      {"file without a line break", {"sqlite_password_file= " + bare + " "}, nullptr, "no line break", ""},
      {"blank first line: no password", {"sqlite_password_file=" + blank}, "env", "", ""},
      {"environment", {"sqlite_password=", "sqlite_database=a.db"}, " e n v ", " e n v ", ""},
      {"blank environment", {}, "  ", "", ""},
      {"nothing", {}, nullptr, "", ""},
      {"file the group can read", {"sqlite_password_file=" + shared}, "env", nullptr,
       "The password file " + shared +
           " can be read by other users (mode 0640): it is not used. Let only its owner read it, for example with "
           "chmod 600."},
      {"file everyone can read", {"sqlite_password_file=" + world}, nullptr, nullptr,
       "The password file " + world +
           " can be read by other users (mode 0604): it is not used. Let only its owner read it, for example with "
           "chmod 600."},
      {"missing file", {"sqlite_password_file=" + dir_.File("none")}, nullptr, nullptr,
       "Cannot read the password file " + dir_.File("none") + ": No such file or directory"},
      {"folder", {"sqlite_password_file=" + dir_.Path()}, nullptr, nullptr,
       "The password file " + dir_.Path() + " is not a regular file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own TScopedEnv, so the variable is restored at the end of every
    // iteration.
    test::TScopedEnv env;
    if (c.variable)
      env.Set(kSqlitePasswordVariable, c.variable);
    else
      env.Unset(kSqlitePasswordVariable);
    TSqliteDBLogonOption option;
    try {
      option.LoadFromParams(c.params);
      if (c.password)
        EXPECT_EQ(option.Password, c.password);
      else
        ADD_FAILURE() << "no message";
    } catch (const Exception& error) {
      // A case that expects a message must raise and a case that expects a password must not; the
      // test fails either way otherwise.
      EXPECT_EQ(c.password, nullptr) << error.what();
      EXPECT_EQ(error.what(), c.message);
    }
  }
  // A section's own password stays; a blank one takes the run's.
  test::TScopedEnv env;
  env.Set(kSqlitePasswordVariable, "from env");
  TSqliteDBLogonOption option;
  option.Password = "own";
  // TakeCommandLinePassword keeps a password that is not blank; a blank one is replaced by the
  // run's password, here from the environment.
  option.TakeCommandLinePassword({});
  EXPECT_EQ(option.Password, "own");
  option.Password = " ";
  option.TakeCommandLinePassword({});
  EXPECT_EQ(option.Password, "from env");
}

TEST_F(LogonOption, ParamsAndDescriptionsMaskThePassword) {
  TSqliteDBLogonOption option = FullOption();
  // ToParams quotes each value; MaskedParams shows a non-empty password as six asterisks and an
  // empty one as empty.
  EXPECT_EQ(option.ToParams(),
            " sqlite_database=\"/data/my data.db\" sqlite_password=\"s3cret!pw\" sqlite_unicode=\"True\"");
  EXPECT_EQ(option.MaskedParams(),
            " sqlite_database=\"/data/my data.db\" sqlite_password=\"******\" sqlite_unicode=\"True\"");
  // Describe writes UseSSH as -1 or 0 and UseUnicode as stored.
  EXPECT_EQ(option.Describe(), "DBType: Sqlite, UseSSH: -1, UseUnicode: True");

  option.Password = "a\" b";  // a quote inside the password does not leak its tail
  EXPECT_EQ(option.MaskedParams(), " sqlite_database=\"/data/my data.db\" sqlite_password=\"******\" sqlite_unicode=\"True\"");
  option.Password.clear();
  option.UseSSH = false;
  EXPECT_EQ(option.MaskedParams(), " sqlite_database=\"/data/my data.db\" sqlite_password=\"\" sqlite_unicode=\"True\"");
  EXPECT_EQ(option.Describe(), "DBType: Sqlite, UseSSH: 0, UseUnicode: True");
}

// The scheme a session or the command line names: written after "Database"
// only when set (or to clear a value the section holds), read back, taken
// from "sqlite_cipher", passed on in the parameters; a saved logon names none.
TEST_F(LogonOption, EncryptionAlgorithmInSessionsAndParameters) {
  const std::string file = dir_.File("c.uld");
  TSqliteDBLogonOption option = FullOption();
  option.EncryptionAlgorithm = "sqlcipher3";
  option.SaveToIni(file, "SourceDB");
  std::vector<std::string> keys = RawSectionKeys(test::ReadFile(file), "SourceDB");
  ASSERT_GE(keys.size(), 2u);
  // The two last keys show EncryptionAlgorithm written directly after Database.
  EXPECT_EQ((std::vector<std::string>{keys[keys.size() - 2], keys.back()}),
            (std::vector<std::string>{"Database", "EncryptionAlgorithm"}));
  TSqliteDBLogonOption loaded;
  loaded.LoadFromIni(file, "SourceDB");
  EXPECT_EQ(loaded.EncryptionAlgorithm, "sqlcipher3");
  ExpectSameValues(loaded, option);

  option.EncryptionAlgorithm.clear();
  // Saving with an empty algorithm into the same file clears the value the section held.
  option.SaveToIni(file, "SourceDB");
  loaded.LoadFromIni(file, "SourceDB");
  EXPECT_EQ(loaded.EncryptionAlgorithm, "");

  loaded.EncryptionAlgorithm = "rc4";
  option.SaveToRegistry(option.Database);
  loaded.LoadFromRegistry(option.Database);
  // The registry never stores the algorithm, so loading resets even a preset "rc4" to empty.
  EXPECT_EQ(loaded.EncryptionAlgorithm, "");

  // The parameter name ignores case and the value is trimmed; ToParams appends sqlite_cipher last,
  // and only when it is set.
  option.LoadFromParams({"sqlite_database=a.db", "sqlite_password=p\"w", "SQLITE_CIPHER= leAES256 "});
  EXPECT_EQ(option.EncryptionAlgorithm, "leAES256");
  EXPECT_EQ(option.ToParams(),
            " sqlite_database=\"a.db\" sqlite_password=\"p\"w\" sqlite_unicode=\"False\" sqlite_cipher=\"leAES256\"");
  EXPECT_EQ(option.MaskedParams(),
            " sqlite_database=\"a.db\" sqlite_password=\"******\" sqlite_unicode=\"False\" sqlite_cipher=\"leAES256\"");
  option.LoadFromParams({"sqlite_database=a.db"});
  // Parameters without a cipher clear the algorithm from the previous load.
  EXPECT_EQ(option.EncryptionAlgorithm, "");
}

TEST_F(LogonOption, Check) {
  const std::string existing = dir_.File("a.db");
  test::WriteFile(existing, "");
  struct Case {
    std::string database;
    bool ok;
    std::string message;
  } cases[] = {
      {"", false, "Please choose Sqlite file."},
      {dir_.File("missing.db"), false, "File " + dir_.File("missing.db") + " not exists."},
      {dir_.Path(), false, "File " + dir_.Path() + " not exists."},
      {existing, true, ""},
  };
  TSqliteDBLogonOption option;
  // One option object serves every case, so a passing check must also reset ErrorMessage to empty;
  // a folder is reported like a missing file.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.database);
    option.Database = c.database;
    EXPECT_EQ(option.Check(), c.ok);
    EXPECT_EQ(option.ErrorMessage, c.message);
  }
}

}  // namespace
}  // namespace qb
