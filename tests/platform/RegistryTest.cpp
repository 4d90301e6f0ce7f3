/*
 * Tests TRegistry, which stores registry-style keys and values in an INI file: each key path is a
 * bracketed section, and each value is a "name=value" line ending in CRLF. Key paths and value
 * names match without regard to case, and leading and trailing backslashes in paths are ignored.
 * Values must read back exactly even with quotes, backslashes and line breaks, and a fresh object
 * must read what another one wrote. The key tree is derived from section names, so a key exists
 * when any section at or below it does. The default store is a private file under the config home,
 * created only on the first write.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

#include "platform/Error.h"
#include "platform/Registry.h"
#include "tests/common/TestEnv.h"

namespace qb {
namespace {

using test::ReadFile;
using test::TTempDir;

// The key path used by most tests; backslashes separate the levels.
const char* const kKey = "Software\\Larkmoor\\Quillbarrow";

// Each value is written as "ValueN" and read back as "valueN", so value names are also matched
// without case.
TEST(Registry, AwkwardValuesReadBackExactly) {
  const std::string values[] = {
      "",
      "plain",
      " leading blank",
      "trailing blank ",
      "  ",
      "\"double quoted\"",
      "'single quoted'",
      "\"",
      "'",
      "x\"",
      "'x",
      "\"mixed'",
      "a=b=c",
      "line1\r\nline2",
      "\n",
      "\r",
      "\r\n\r\n",
      "back\\slash",
      "\\r is not a line break",
      "\\",
      "ends with \\",
      "C:\\new\\report.csv",
      "\ttab",
      "tab\t",
      ";semicolon",
      "[bracket]",
      "M\xC3\xBCller \xE2\x82\xAC \xF0\x9F\x98\x80",
  };
  TTempDir dir;
  const std::string store = dir.File("registry.ini");
  {
    TRegistry reg(store);
    // The writer goes out of scope before the reader is made, so the reader sees only what reached
    // the file.
    for (std::size_t i = 0; i < std::size(values); ++i) reg.WriteString(kKey, "Value" + std::to_string(i), values[i]);
  }
  TRegistry reg(store);  // a fresh object reads the file
  for (std::size_t i = 0; i < std::size(values); ++i)
    EXPECT_EQ(reg.ReadString(kKey, "value" + std::to_string(i)), values[i]) << "value " << i;
  // One header and one line per value: no value broke a line.
  const std::string text = ReadFile(store);
  // The header line plus one line per value, so 27 values give 28 newlines; a raw CR or LF stored
  // in any value would add more.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(std::size(values)) + 1);
  // CR and LF inside a value are written as the two-character escapes, while the line itself still
  // ends in a real CRLF.
  EXPECT_NE(text.find("Value13=line1\\r\\nline2\r\n"), std::string::npos);
  // A value with a leading blank is written inside double quotes so the blank survives reading;
  // the name keeps the spelling it was written with.
  EXPECT_NE(text.find("Value2=\" leading blank\"\r\n"), std::string::npos);
}

// A missing value reads as std::nullopt, which is distinct from the empty string stored below for
// NotShowLaunch.
TEST(Registry, ValuesByName) {
  TTempDir dir;
  TRegistry reg(dir.File("r.ini"));
  EXPECT_EQ(reg.ReadString(kKey, "Delimiter"), std::nullopt);
  EXPECT_FALSE(reg.ValueExists(kKey, "Delimiter"));
  reg.WriteString(kKey, "Delimiter", "|");
  reg.WriteString(kKey, "QuotedBy", "'");
  reg.WriteString(kKey, "NotShowLaunch", "");
  // Once backslashes are trimmed and case is ignored this is the same key and value name, so it
  // overwrites Delimiter instead of adding an entry.
  reg.WriteString("\\software\\larkmoor\\QUILLBARROW\\", "delimiter", ";");  // same key and value
  EXPECT_EQ(reg.ReadString(kKey, "Delimiter"), ";");
  EXPECT_EQ(reg.ReadString(kKey, "NotShowLaunch"), "");
  EXPECT_TRUE(reg.ValueExists(kKey, "notshowlaunch"));
  // Names come back in the order first written and with their first spelling, "Delimiter" rather
  // than the "delimiter" used in the overwrite.
  EXPECT_EQ(reg.GetValueNames(kKey), (std::vector<std::string>{"Delimiter", "QuotedBy", "NotShowLaunch"}));
  reg.DeleteValue(kKey, "QUOTEDBY");
  EXPECT_EQ(reg.GetValueNames(kKey), (std::vector<std::string>{"Delimiter", "NotShowLaunch"}));
  // A value name containing '=' and a key path that is empty once its backslashes are trimmed both
  // throw Exception.
  EXPECT_THROW(reg.WriteString(kKey, "a=b", "x"), Exception);
  EXPECT_THROW(reg.WriteString("\\", "name", "x"), Exception);
}

class RegistryKeys : public ::testing::Test {
protected:
  // Builds a tree in which some keys exist only as prefixes of deeper sections, one key is created
  // without values, and a sibling's name starts with another key's name. The last of these shows
  // that levels match as whole names.
  void SetUp() override {
    reg_.WriteString("Software\\Larkmoor\\Quillbarrow", "Delimiter", ",");
    reg_.WriteString("Software\\Larkmoor\\Quillbarrow\\TableSessions", "File0", "/a.uld");
    reg_.WriteString("Software\\Larkmoor\\Quillbarrow\\QuerySessions", "File0", "/b.ulq");
    reg_.WriteString("Software\\Larkmoor\\Quillbarrow\\TableSessions\\Deeper", "x", "1");
    reg_.WriteString("Software\\Larkmoor\\SqliteList\\My DB", "Database", "/data/my.db");  // parent has no section
    reg_.WriteString("Software\\LarkmoorX\\Other", "x", "1");
    reg_.CreateKey("Software\\Larkmoor\\Quillbarrow\\SqlFileList");
  }
  TTempDir dir_;
  // Declared after dir_, and members are initialised in declaration order, so the folder exists
  // before the registry is built on a file inside it.
  TRegistry reg_{dir_.File("registry.ini")};
};

// Lists direct children only, in first-written order. An empty path lists the top level, and a
// name cut off inside a level ("Software\\Lark") matches nothing.
TEST_F(RegistryKeys, SubKeysOneLevelDown) {
  const struct {
    const char* path;
    std::vector<std::string> expected;
  } cases[] = {
      {"", {"Software"}},
      {"Software", {"Larkmoor", "LarkmoorX"}},
      {"\\software\\larkmoor\\", {"Quillbarrow", "SqliteList"}},
      {"Software\\Larkmoor\\Quillbarrow", {"TableSessions", "QuerySessions", "SqlFileList"}},
      {"Software\\Larkmoor\\Quillbarrow\\TableSessions", {"Deeper"}},
      {"Software\\Larkmoor\\SqliteList", {"My DB"}},
      {"Software\\Larkmoor\\SqliteList\\My DB", {}},
      {"Software\\Lark", {}},
      {"Nothing", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(reg_.GetKeyNames(c.path), c.expected) << c.path;
}

// A prefix that stops inside a level name, like "Table" for "TableSessions", is not a key.
TEST_F(RegistryKeys, KeysExistWithTheirSectionOrBelowIt) {
  EXPECT_TRUE(reg_.KeyExists("Software\\Larkmoor\\Quillbarrow"));
  EXPECT_TRUE(reg_.KeyExists("software\\larkmoor\\sqlitelist"));  // only a deeper key exists
  EXPECT_TRUE(reg_.KeyExists("Software\\Larkmoor\\Quillbarrow\\SqlFileList"));  // created empty
  EXPECT_FALSE(reg_.KeyExists("Software\\Lark"));
  EXPECT_FALSE(reg_.KeyExists("Software\\Larkmoor\\Quillbarrow\\Table"));
  EXPECT_TRUE(reg_.GetValueNames("Software\\Larkmoor\\Quillbarrow\\SqlFileList").empty());
}

// The path matches without case. The key's own section and every section below it go, while the
// sibling branch and the similarly named neighbour stay. The file then holds exactly the two
// remaining sections, with CRLF line ends.
TEST_F(RegistryKeys, DeleteKeyRemovesItsSubKeysOnly) {
  reg_.DeleteKey("software\\larkmoor\\quillbarrow");
  EXPECT_FALSE(reg_.KeyExists("Software\\Larkmoor\\Quillbarrow"));
  EXPECT_FALSE(reg_.KeyExists("Software\\Larkmoor\\Quillbarrow\\TableSessions\\Deeper"));
  EXPECT_EQ(reg_.GetKeyNames("Software\\Larkmoor"), std::vector<std::string>{"SqliteList"});
  EXPECT_EQ(reg_.ReadString("Software\\Larkmoor\\SqliteList\\My DB", "Database"), "/data/my.db");
  EXPECT_TRUE(reg_.KeyExists("Software\\LarkmoorX\\Other"));
  EXPECT_EQ(ReadFile(reg_.StoreFile()),
            "[Software\\Larkmoor\\SqliteList\\My DB]\r\nDatabase=/data/my.db\r\n"
            "[Software\\LarkmoorX\\Other]\r\nx=1\r\n");
}

TEST(Registry, StoreFileIsPrivateAndCreatedWithItsFolder) {
  test::TFakeUser user;
  const std::string expected = user.ConfigHome() + "/Larkmoor/registry.ini";
  EXPECT_EQ(TRegistry::DefaultStoreFile(), expected);
  TRegistry reg;
  EXPECT_EQ(reg.StoreFile(), expected);
  // Reading a store that does not exist finds nothing and creates neither the file nor its folder.
  EXPECT_FALSE(reg.KeyExists(kKey));
  EXPECT_FALSE(test::FileExists(user.ConfigHome() + "/Larkmoor"));  // reading creates nothing
  // True is stored as "-1", as the file content below shows.
  reg.WriteString(kKey, "NotShowLaunch", RegistryBoolToText(true));
  struct stat st{};
  ASSERT_EQ(stat(expected.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  ASSERT_EQ(stat((user.ConfigHome() + "/Larkmoor").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(ReadFile(expected), "[Software\\Larkmoor\\Quillbarrow]\r\nNotShowLaunch=-1\r\n");

  // Each write sets the file back to 0600, so a mode widened by hand does not last.
  chmod(expected.c_str(), 0644);  // a store opened up by hand is made private again
  reg.WriteString(kKey, "Delimiter", "|");
  ASSERT_EQ(stat(expected.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// Integers, decimal or with 0x, are true unless they are zero, and surrounding blanks are allowed.
// "true"/"false" and "yes"/"no" match without case. Empty text and text such as "maybe" give the
// default.
TEST(Registry, BooleanText) {
  const struct {
    const char* text;
    bool defaultValue;
    bool expected;
  } cases[] = {
      {"-1", false, true},    {"1", false, true},      {"7", false, true},     {"0", true, false},
      {"true", false, true},  {"TRUE", false, true},   {"True", false, true},  {"false", true, false},
      {"False", true, false}, {"", true, true},        {"", false, false},     {"yes", true, true},
      {"yes", false, true},   {"No", true, false},     {"maybe", true, true},  {"maybe", false, false},
      {" -1 ", false, true},  {"0x10", false, true},   {"1.5", false, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RegistryTextToBool(c.text, c.defaultValue), c.expected) << "'" << c.text << "' " << c.defaultValue;
  EXPECT_EQ(RegistryBoolToText(true), "-1");
  EXPECT_EQ(RegistryBoolToText(false), "0");
}

}  // namespace
}  // namespace qb
