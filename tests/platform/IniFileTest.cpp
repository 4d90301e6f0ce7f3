/*
 * Tests of TIniFile: case-insensitive lookups with trimmed names, quote stripping, integer and
 * boolean parsing, character-based cuts of long values, writes that touch only the lines they must
 * while keeping the file's line endings and encoding (UTF-8 with BOM, CP1252, UTF-16 in either
 * byte order), rejection of text that would break lines, and changes made by another object or
 * process being seen. Writes go through atomic replacement, so a killed writer leaves the old or
 * the new file whole. Most tests build a file with WriteFile, open a TIniFile on it and compare
 * the bytes on disk after a call.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/AtomicFile.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "tests/common/TestEnv.h"

namespace qb {
namespace {

using test::ReadFile;
using test::TTempDir;
using test::WriteFile;

// A session-like file with the awkward spots of hand-edited and old files.
const char* const kReadFixture =
    "; written by hand\r\n"
    "Orphan=before any section\r\n"
    "[Unload]\r\n"
    "Name = Alice  \r\n"
    "Quoted=\"  padded  \"\r\n"
    "Single='x'\r\n"
    "Mismatch=\"abc'\r\n"
    "OnlyQuote=\"\r\n"
    "Inner=a \"b\" c\r\n"
    "Empty=\r\n"
    "NoEquals line\r\n"
    "; Hidden=1\r\n"
    "Dup=first\r\n"
    "dup=second\r\n"
    "Eq=a=b\r\n"
    "Num=42\r\n"
    "Neg=-7\r\n"
    "Hex=0x1F\r\n"
    "Dollar=$10\r\n"
    "QuotedNum=\"5\"\r\n"
    "NotNum=12abc\r\n"
    "Big=99999999999999999999\r\n"
    "BoolNeg=-1\r\n"
    "BoolZero=0\r\n"
    "BoolWord=True\r\n"
    "BoolYes=yes\r\n"
    "BoolNo= NO \r\n"
    "BoolFalse=false\r\n"
    "Long=M\xC3\xBCller\xE2\x82\xACxyz\r\n"
    "\r\n"
    "[ Spaced Section ]\r\n"
    "Key=spaced\n"
    "[unload]\r\n"
    "Name=second section\r\n"
    "Later=only in the second\r\n";

// Each test gets a fresh temporary folder with kReadFixture written into it before any call.
class IniRead : public ::testing::Test {
protected:
  void SetUp() override { WriteFile(path_, kReadFixture); }
  TTempDir dir_;
  // path_ is built from dir_, which works only because dir_ is declared, and so constructed,
  // first.
  std::string path_ = dir_.File("read.ini");
};

TEST_F(IniRead, Strings) {
  // maxChars counts characters, not bytes: the cuts at 6 and 7 fall after multibyte sequences,
  // never inside one, 0 gives an empty string, and a default is cut the same way ("default" at 3
  // gives "def").
  const struct {
    const char* section;
    const char* key;
    const char* defaultValue;
    std::size_t maxChars;
    std::string expected;
  } cases[] = {
      {"Unload", "Name", "d", 2047, "Alice"},
      {"UNLOAD", "name", "d", 2047, "Alice"},
      {" Unload ", " Name ", "d", 2047, "Alice"},
      {"Unload", "Quoted", "d", 2047, "  padded  "},
      {"Unload", "Single", "d", 2047, "x"},
      {"Unload", "Mismatch", "d", 2047, "\"abc'"},
      {"Unload", "OnlyQuote", "d", 2047, "\""},
      {"Unload", "Inner", "d", 2047, "a \"b\" c"},
      {"Unload", "Empty", "d", 2047, ""},
      {"Unload", "Missing", "d", 2047, "d"},
      {"Unload", "NoEquals line", "d", 2047, "d"},
      {"Unload", "; Hidden", "d", 2047, "d"},
      {"Unload", "DUP", "d", 2047, "first"},
      {"Unload", "Eq", "d", 2047, "a=b"},
      {"Unload", "Later", "d", 2047, "d"},  // only the first [Unload] counts
      {"Unload", "Orphan", "d", 2047, "d"},
      {"spaced section", "KEY", "d", 2047, "spaced"},
      {"No Section", "Name", "d", 2047, "d"},
      {"Unload", "Long", "d", 7, "M\xC3\xBCller\xE2\x82\xAC"},
      {"Unload", "Long", "d", 6, "M\xC3\xBCller"},
      {"Unload", "Long", "d", 1, "M"},
      {"Unload", "Long", "d", 0, ""},
      {"Unload", "Missing", "default", 3, "def"},
  };
  TIniFile ini(path_);
  for (const auto& c : cases)
    EXPECT_EQ(ini.ReadString(c.section, c.key, c.defaultValue, c.maxChars), c.expected)
        << "[" << c.section << "] " << c.key << " max " << c.maxChars;
  EXPECT_EQ(ini.FindString("unload", "quoted"), "  padded  ");
  // Unlike ReadString, FindString tells a missing key apart from an empty or default value.
  EXPECT_EQ(ini.FindString("unload", "missing"), std::nullopt);
}

TEST_F(IniRead, IntegersAndBooleans) {
  // "Hex" 0x1F gives 31 and "Dollar" $10 gives 16, so both prefixes read hexadecimal; quotes are
  // stripped first ("QuotedNum" gives 5); trailing letters, overflow ("Big"), empty and word
  // values give the default.
  const struct {
    const char* key;
    long long defaultValue;
    long long expected;
  } integers[] = {
      {"Num", 9, 42},    {"Neg", 9, -7},    {"Hex", 9, 31},       {"Dollar", 9, 16},     {"QuotedNum", 9, 5},
      {"NotNum", 9, 9},  {"Big", 9, 9},     {"Empty", 9, 9},      {"Missing", 9, 9},     {"Name", 9, 9},
      {"BoolWord", 9, 9}, {"BoolNeg", 9, -1},
  };
  // Any integer other than 0 is true and 0 is false; true/yes/no/false are matched without regard
  // to case or blanks; other text ("NotNum", "Name") and an empty value give the default.
  const struct {
    const char* key;
    bool defaultValue;
    bool expected;
  } booleans[] = {
      {"BoolNeg", false, true},   {"Num", false, true},       {"BoolZero", true, false},
      {"BoolWord", false, true},  {"BoolWord", true, true},   {"BoolYes", false, true},
      {"BoolNo", true, false},    {"BoolFalse", true, false}, {"NotNum", true, true},
      {"NotNum", false, false},   {"Name", true, true},       {"Missing", true, true},
      {"Missing", false, false},  {"Empty", true, true},
  };
  TIniFile ini(path_);
  for (const auto& c : integers) EXPECT_EQ(ini.ReadInteger("Unload", c.key, c.defaultValue), c.expected) << c.key;
  for (const auto& c : booleans)
    EXPECT_EQ(ini.ReadBool("Unload", c.key, c.defaultValue), c.expected) << c.key << " default " << c.defaultValue;
}

TEST_F(IniRead, ListsSectionsKeysAndValues) {
  TIniFile ini(path_);
  // Names are listed once each, trimmed, in the spelling of their first header: the second
  // [unload] adds nothing.
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Unload", "Spaced Section"}));
  const std::vector<std::string> keys = ini.ReadSection("unload");
  // Keys come in file order from the first matching section only; "Dup" and "dup" are both listed,
  // while comments and lines without '=' are not.
  EXPECT_EQ(keys, (std::vector<std::string>{"Name", "Quoted", "Single", "Mismatch", "OnlyQuote", "Inner", "Empty",
                                            "Dup", "dup", "Eq", "Num", "Neg", "Hex", "Dollar", "QuotedNum", "NotNum",
                                            "Big", "BoolNeg", "BoolZero", "BoolWord", "BoolYes", "BoolNo", "BoolFalse",
                                            "Long"}));
  const auto values = ini.ReadSectionValues("UNLOAD");
  ASSERT_EQ(values.size(), keys.size());
  // Entry 1 is "Quoted", with its surrounding quotes removed and its inner blanks kept.
  EXPECT_EQ(values[1], (std::pair<std::string, std::string>{"Quoted", "  padded  "}));
  EXPECT_TRUE(ini.SectionExists("SPACED SECTION"));
  EXPECT_FALSE(ini.SectionExists("Spaced"));
  EXPECT_TRUE(ini.ValueExists("Unload", "empty"));
  EXPECT_FALSE(ini.ValueExists("Unload", "Later"));
  EXPECT_TRUE(ini.ReadSection("missing").empty());
}

TEST(IniFile, LongValuesAreCutAtTheCallersSize) {
  TTempDir dir;
  std::string value;
  // 400000 characters alternating one and two bytes, so a cut in bytes and a cut in characters
  // differ.
  for (int i = 0; i < 400000; ++i) value += i % 2 ? "\xC3\xA4" : "x";  // two byte widths
  WriteFile(dir.File("big.ini"), "[Unload]\nSql=" + value + "\n");
  TIniFile ini(dir.File("big.ini"));
  const std::string cut = ini.ReadString("Unload", "Sql", "", 307200);
  // 307200 characters are 153600 pairs of three bytes each, 460800 bytes in all.
  EXPECT_EQ(cut.size(), 153600u * 3);
  EXPECT_EQ(cut, value.substr(0, cut.size()));
  // Without a size the limit is 2047 characters: 1023 pairs (3069 bytes) and one more "x", 3070
  // bytes.
  EXPECT_EQ(ini.ReadString("Unload", "Sql", "").size(), 1023u * 3 + 1);  // 2047 characters
}

struct TWriteCase {
  const char* name;
  // after is compared with the file's bytes exactly, so endings, blanks and encoding all count.
  std::optional<std::string> before;  // nullopt: no file yet
  std::function<void(TIniFile&)> action;
  std::string after;
};

void Write(TIniFile& ini, const char* section, const char* key, const char* value) {
  ini.WriteString(section, key, value);
}

TEST(IniFile, WritesChangeOnlyTheLinesTheyMust) {
  // Rules the cases fix: a new key goes after the section's last non-blank line, before trailing
  // blank lines; a new file uses CR LF; a file without a final newline gets one on its last line
  // only when a line is appended; a new line takes the file's first line ending; text
  // unrepresentable in a CP1252 file becomes "?".
  const TWriteCase cases[] = {
      {"replace in place, CR LF", "[A]\r\nx=1\r\ny=2\r\n[B]\r\nx=3\r\n", [](TIniFile& f) { Write(f, "a", "X", "9"); },
       "[A]\r\nx=9\r\ny=2\r\n[B]\r\nx=3\r\n"},
      {"replace keeps the file's spelling of the key", "[A]\n  KeyName = old  \nz=1\n",
       [](TIniFile& f) { Write(f, "A", "keyname", "new value"); }, "[A]\nKeyName=new value\nz=1\n"},
      {"value written as it is", "[A]\nx=1\n", [](TIniFile& f) { Write(f, "A", "x", " padded \"q\" "); },
       "[A]\nx= padded \"q\" \n"},
      {"missing key after the last non-blank line", "[A]\r\nx=1\r\n; note\r\n\r\n\r\n[B]\r\ny=2\r\n",
       [](TIniFile& f) { Write(f, "A", "z", "3"); }, "[A]\r\nx=1\r\n; note\r\nz=3\r\n\r\n\r\n[B]\r\ny=2\r\n"},
      {"missing key, LF file", "[A]\nx=1\n", [](TIniFile& f) { Write(f, "A", "z", "3"); }, "[A]\nx=1\nz=3\n"},
      {"missing key in an empty last section", "[A]\n", [](TIniFile& f) { Write(f, "A", "z", "3"); }, "[A]\nz=3\n"},
      {"missing section at the end", "[A]\r\nx=1\r\n\r\n", [](TIniFile& f) { Write(f, "B", "y", "2"); },
       "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n"},
      {"new file gets CR LF", std::nullopt, [](TIniFile& f) { Write(f, "Unload", "x", "1"); },
       "[Unload]\r\nx=1\r\n"},
      {"empty file", "", [](TIniFile& f) { Write(f, "Unload", "x", "1"); }, "[Unload]\r\nx=1\r\n"},
      {"no final newline: replace last line", "[A]\nx=1", [](TIniFile& f) { Write(f, "A", "x", "22"); },
       "[A]\nx=22"},
      {"no final newline: append key", "[A]\r\nx=1", [](TIniFile& f) { Write(f, "A", "y", "2"); },
       "[A]\r\nx=1\r\ny=2\r\n"},
      {"no final newline: append section", "[A]\nx=1", [](TIniFile& f) { Write(f, "B", "y", "2"); },
       "[A]\nx=1\n[B]\ny=2\n"},
      {"mixed endings: replaced line keeps its own", "[A]\nx=1\r\ny=2\n[B]\r\n",
       [](TIniFile& f) { Write(f, "A", "x", "5"); }, "[A]\nx=5\r\ny=2\n[B]\r\n"},
      {"mixed endings: new line takes the first ending", "[A]\nx=1\r\ny=2\n[B]\r\n",
       [](TIniFile& f) { Write(f, "A", "z", "3"); }, "[A]\nx=1\r\ny=2\nz=3\n[B]\r\n"},
      {"comments, blanks and stray text untouched", "; top\r\n\r\nstray text\r\n[A]\r\n; x=0\r\nx=1\r\n   \r\n",
       [](TIniFile& f) { Write(f, "A", "x", "2"); }, "; top\r\n\r\nstray text\r\n[A]\r\n; x=0\r\nx=2\r\n   \r\n"},
      {"first of two equal sections", "[A]\nx=1\n[a]\nx=2\n", [](TIniFile& f) { Write(f, "A", "x", "3"); },
       "[A]\nx=3\n[a]\nx=2\n"},
      {"section header with blanks", "[ A ]\nx=1\n", [](TIniFile& f) { Write(f, "A", "y", "2"); },
       "[ A ]\nx=1\ny=2\n"},
      {"keys before the first section are not in it", "x=0\n[A]\n", [](TIniFile& f) { Write(f, "A", "x", "1"); },
       "x=0\n[A]\nx=1\n"},
      {"UTF-8 BOM kept", "\xEF\xBB\xBF[A]\r\nname=M\xC3\xBCller\r\n",
       [](TIniFile& f) { Write(f, "A", "city", "K\xC3\xB6ln"); },
       "\xEF\xBB\xBF[A]\r\nname=M\xC3\xBCller\r\ncity=K\xC3\xB6ln\r\n"},
      {"CP1252 file: new line in CP1252", "[A]\r\nname=M\xFCller\r\nother=Gr\xFC\xDF\r\n",
       [](TIniFile& f) { Write(f, "A", "city", "K\xC3\xB6ln \xE2\x82\xAC \xE2\x86\x92"); },
       "[A]\r\nname=M\xFCller\r\nother=Gr\xFC\xDF\r\ncity=K\xF6ln \x80 ?\r\n"},
      {"CP1252 file: replaced line in CP1252", "[A]\r\nname=M\xFCller\r\nother=Gr\xFC\xDF\r\n",
       [](TIniFile& f) { Write(f, "A", "name", "J\xC3\xBCrgen"); }, "[A]\r\nname=J\xFCrgen\r\nother=Gr\xFC\xDF\r\n"},
      {"CR-only file: replaced and new lines end with CR", "[A]\rx=1\ry=2\r[B]\r",
       [](TIniFile& f) {
         // Two writes in one case check that both the replaced and the appended line end in CR
         // alone.
         Write(f, "A", "x", "5");
         Write(f, "A", "z", "3");
       },
       "[A]\rx=5\ry=2\rz=3\r[B]\r"},
      {"CR-only file without a last ending", "[A]\rx=1", [](TIniFile& f) { Write(f, "B", "y", "2"); },
       "[A]\rx=1\r[B]\ry=2\r"},
      {"integer", "[A]\n", [](TIniFile& f) { f.WriteInteger("A", "n", -1234567890123LL); }, "[A]\nn=-1234567890123\n"},
      {"delete first occurrence of a key", "[A]\nx=1\ny=2\nX=3\n", [](TIniFile& f) { f.DeleteKey("a", "x"); },
       "[A]\ny=2\nX=3\n"},
      {"delete missing key", "[A]\nx=1", [](TIniFile& f) { f.DeleteKey("A", "q"); }, "[A]\nx=1"},
      {"erase every section of the name", "[A]\nx=1\n; c\n[B]\ny=2\n[a]\nz=3\n",
       [](TIniFile& f) { f.EraseSection("A"); }, "[B]\ny=2\n"},
      {"create an empty section", "[A]\nx=1", [](TIniFile& f) { f.CreateSection("B"); }, "[A]\nx=1\n[B]\n"},
      {"create an existing section", "[A]\nx=1", [](TIniFile& f) { f.CreateSection("a"); }, "[A]\nx=1"},
  };
  for (const auto& c : cases) {
    // Each case gets its own folder, so no file is carried from one case to the next.
    TTempDir dir;
    const std::string path = dir.File("s.ini");
    if (c.before) WriteFile(path, *c.before);
    TIniFile ini(path);
    c.action(ini);
    EXPECT_EQ(ReadFile(path), c.after) << c.name;
    // What was written reads back through a fresh object.
    TIniFile again(path);
    // The object that wrote and a fresh object opened afterwards must give the same value for
    // every key.
    for (const std::string& section : ini.ReadSections())
      for (const auto& [key, value] : ini.ReadSectionValues(section))
        EXPECT_EQ(again.ReadString(section, key, "?"), ini.ReadString(section, key, "?")) << c.name;
  }
}

// UTF-16 text as the bytes of a file in one byte order, with its mark.
std::string Utf16Bytes(std::u16string_view text, bool littleEndian) {
  // The byte-order mark comes first; each 16-bit unit is then split into two bytes, low byte first
  // for little endian.
  std::string bytes = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
  for (const char16_t unit : text) {
    const char low = static_cast<char>(unit & 0xFF);
    const char high = static_cast<char>(unit >> 8);
    bytes += littleEndian ? low : high;
    bytes += littleEndian ? high : low;
  }
  return bytes;
}

// A session saved as UTF-16 (with its byte-order mark) reads as UTF-8, a
// character outside the Basic Multilingual Plane included; a write keeps the
// file UTF-16 in its byte order and with its line endings, so the program
// that saved it reads it still.
TEST(IniFile, Utf16FilesAreReadAndStayUtf16) {
  for (const bool littleEndian : {true, false}) {
    // Four runs: each byte order with CR LF and with CR alone.
    for (const std::u16string_view eol : {std::u16string_view(u"\r\n"), std::u16string_view(u"\r")}) {
      SCOPED_TRACE(std::string(littleEndian ? "LE" : "BE") + (eol.size() == 2 ? ", CR LF" : ", CR"));
      TTempDir dir;
      const std::string path = dir.File("unicode.uld");
      // The character outside the Basic Multilingual Plane is a surrogate pair in UTF-16 and must
      // come back as one four-byte UTF-8 sequence.
      const std::u16string before = u"[Unload]" + std::u16string(eol) + u"SourceTable=Z\u00FCrich \u20AC\U0001D11E" +
                                    std::u16string(eol) + u"DestType=Csv" + std::u16string(eol);
      WriteFile(path, Utf16Bytes(before, littleEndian));
      TIniFile ini(path);
      EXPECT_EQ(ini.ReadString("Unload", "SourceTable", ""), "Z\xC3\xBCrich \xE2\x82\xAC\xF0\x9D\x84\x9E");
      EXPECT_EQ(ini.ReadString("Unload", "DestType", ""), "Csv");
      ini.WriteString("Unload", "DestFile", "/tmp/\xC3\xA9t\xC3\xA9.csv");
      // The appended line is in the same byte order and ending, and no second byte-order mark is
      // written.
      EXPECT_EQ(ReadFile(path),
                Utf16Bytes(before + u"DestFile=/tmp/\u00E9t\u00E9.csv" + std::u16string(eol), littleEndian));
      EXPECT_EQ(TIniFile(path).ReadString("Unload", "DestFile", ""), "/tmp/\xC3\xA9t\xC3\xA9.csv");
    }
  }
}

TEST(IniFile, Cp1252FileWrittenOnWindows) {
  TTempDir dir;
  const std::string path = dir.File("windows.uld");
  // Without a BOM and with bytes that are not valid UTF-8, the file is read through the ANSI code
  // page, CP1252 by default.
  const std::string before = "[Unload]\r\nSourceTable=M\xFCller\r\nDestFile=C:\\Daten\\\xC4nderungen.csv\r\n";
  WriteFile(path, before);
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadString("Unload", "SourceTable", ""), "M\xC3\xBCller");
  EXPECT_EQ(ini.ReadString("Unload", "DestFile", ""), "C:\\Daten\\\xC3\x84nderungen.csv");
  ini.WriteString("Unload", "LogFile", "/tmp/\xC3\xA9t\xC3\xA9.log");
  // The new line is converted back to CP1252 and the old lines stay byte for byte.
  EXPECT_EQ(ReadFile(path), before + "LogFile=/tmp/\xE9t\xE9.log\r\n");
  EXPECT_EQ(TIniFile(path).ReadString("Unload", "LogFile", ""), "/tmp/\xC3\xA9t\xC3\xA9.log");
}

TEST(IniFile, RefusesTextThatWouldBreakTheLines) {
  TTempDir dir;
  const std::string path = dir.File("s.ini");
  WriteFile(path, "[A]\nx=1\n");
  TIniFile ini(path);
  // Line breaks in a value, '=' in a key, a key starting with '[', a blank key and a section name
  // that is empty or holds a line break are each refused; the last check shows no refused call
  // changed the file.
  EXPECT_THROW(ini.WriteString("A", "x", "two\nlines"), Exception);
  EXPECT_THROW(ini.WriteString("A", "x", "cr\rinside"), Exception);
  EXPECT_THROW(ini.WriteString("A", "a=b", "1"), Exception);
  EXPECT_THROW(ini.WriteString("A", "k\n[Evil]", "1"), Exception);
  EXPECT_THROW(ini.WriteString("A", "[B]", "1"), Exception);
  EXPECT_THROW(ini.WriteString("A", " ", "1"), Exception);
  EXPECT_THROW(ini.WriteString("A\r\n[B]", "k", "1"), Exception);
  EXPECT_THROW(ini.WriteString("", "k", "1"), Exception);
  EXPECT_EQ(ReadFile(path), "[A]\nx=1\n");
}

TEST(IniFile, SeesChangesMadeByOthers) {
  TTempDir dir;
  const std::string path = dir.File("s.ini");
  // Neither object creates the file on construction: the first write does, with CR LF.
  TIniFile first(path), second(path);
  EXPECT_EQ(second.ReadString("A", "x", "none"), "none");
  first.WriteString("A", "x", "1");
  EXPECT_EQ(second.ReadString("A", "x", "none"), "1");
  second.WriteString("A", "y", "2");
  EXPECT_EQ(first.ReadString("A", "y", "none"), "2");
  EXPECT_EQ(ReadFile(path), "[A]\r\nx=1\r\ny=2\r\n");

  // An edit in place of the same size: only the modification time differs.
  WriteFile(path, "[A]\r\nx=7\r\ny=2\r\n");
  // Access time is left as it is; the modification time is set to a fixed value far from now, so
  // it cannot equal the time of the write the object last saw even within one clock tick.
  const timespec times[2] = {{0, UTIME_OMIT}, {1234567890, 123456789}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  EXPECT_EQ(first.ReadString("A", "x", "none"), "7");

  std::filesystem::remove(path);
  // Once the file is gone, reads give defaults again and Exists is false.
  EXPECT_EQ(first.ReadString("A", "x", "none"), "none");
  EXPECT_FALSE(first.Exists());
}

TEST(IniFile, WritesKeepTheModeAndSkipUnchangedValues) {
  TTempDir dir;
  const std::string existing = dir.File("existing.ini");
  WriteFile(existing, "[A]\nx=1\n");
  chmod(existing.c_str(), 0640);
  TIniFile ini(existing);
  // The create mode only applies to a file that does not exist yet; the existing file keeps 0640.
  ini.SetCreateMode(0600);
  ini.WriteString("A", "x", "2");
  struct stat st{};
  ASSERT_EQ(stat(existing.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // A replacing write gives the path a new inode, so an unchanged inode shows no write took place.
  const ino_t inode = st.st_ino;
  ini.WriteString("a", "X", "2");  // same value: the file is not rewritten
  ASSERT_EQ(stat(existing.c_str(), &st), 0);
  EXPECT_EQ(st.st_ino, inode);

  TIniFile secret(dir.File("secret.ini"));
  secret.SetCreateMode(0600);
  secret.WriteString("Logon", "Password", "x");
  ASSERT_EQ(stat(dir.File("secret.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(IniFile, UpdateWritesOnceAtTheEnd) {
  TTempDir dir;
  const std::string path = dir.File("s.ini");
  WriteFile(path, "[A]\nx=1\n");
  TIniFile ini(path);
  // Updates nest: only the outer EndUpdate writes to disk, while reads in between already see the
  // pending changes.
  ini.BeginUpdate();
  ini.WriteString("A", "x", "2");
  ini.WriteString("B", "y", "3");
  ini.BeginUpdate();
  ini.DeleteKey("A", "x");
  ini.EndUpdate();
  EXPECT_EQ(ReadFile(path), "[A]\nx=1\n");  // nothing on disk yet
  EXPECT_EQ(ini.ReadString("B", "y", ""), "3");
  EXPECT_FALSE(ini.ValueExists("A", "x"));
  ini.EndUpdate();
  // Deleting the only key leaves an empty [A]; [B] is appended after it.
  EXPECT_EQ(ReadFile(path), "[A]\n[B]\ny=3\n");
}

TEST(IniFile, AFileThatCannotBeReadIsNeverOverwritten) {
  TTempDir dir;
  const std::string path = dir.File("folder.ini");
  // A folder at the path makes reads give defaults, while every write throws and leaves the folder
  // as it is.
  std::filesystem::create_directory(path);
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadString("A", "x", "default"), "default");
  EXPECT_THROW(ini.WriteString("A", "x", "1"), Exception);
  EXPECT_THROW(ini.EraseSection("A"), Exception);
  EXPECT_TRUE(std::filesystem::is_directory(path));
}

// A writer killed at any moment leaves the old or the new file, whole.
TEST(IniFile, KilledWriterNeverLeavesAHalfWrittenFile) {
  TTempDir dir;
  const std::string path = dir.File("s.ini");
  // 1 MiB values make a write long enough for a kill to land in the middle of it.
  const std::string valueA(1 << 20, 'a'), valueB(1 << 20, 'b');
  const std::string fileA = "[S]\r\nk=" + valueA + "\r\n", fileB = "[S]\r\nk=" + valueB + "\r\n";

  const auto start = std::chrono::steady_clock::now();
  WriteFileAtomically(path, fileA);
  const auto writeTime = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);
  std::mt19937 rng(20240611);
  // Kill delays range from 0 to three times the measured write time plus 2 ms, so kills land
  // before, during and after writes.
  std::uniform_int_distribution<long> delay(0, 3 * writeTime.count() + 2000);

  int sawA = 0, sawB = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1200);
  // At most 40 rounds, and none started after 1.2 s.
  for (int round = 0; round < 40 && std::chrono::steady_clock::now() < deadline; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child writes alternating values until killed; _exit skips the parent's static
    // destructors and exit handlers in the child.
    if (child == 0) {
      try {
        TIniFile ini(path);
        // i = 0 writes valueB, so the file holds fileB only after the child has finished at least
        // one whole write.
        for (unsigned i = 0;; ++i) ini.WriteString("S", "k", i % 2 ? valueA : valueB);
      } catch (...) {
      }
      _exit(1);
    }
    usleep(static_cast<useconds_t>(delay(rng)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // The child must have died of the kill, not left through an exception.
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::string content = ReadFile(path);
    // Any other content, such as a partial or empty file, is a half-written file.
    ASSERT_TRUE(content == fileA || content == fileB) << "round " << round << ": " << content.size() << " bytes";
    (content == fileA ? sawA : sawB)++;
  }
  if (sawB == 0) {
    // A loaded machine may have killed every writer before its first write
    // completed: one more writer runs until a complete write is seen.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      try {
        TIniFile ini(path);
        for (unsigned i = 0;; ++i) ini.WriteString("S", "k", i % 2 ? valueA : valueB);
      } catch (...) {
      }
      _exit(1);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string content;
    while (std::chrono::steady_clock::now() < until && (content = ReadFile(path)) != fileB) usleep(1000);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    if (content == fileB) ++sawB;
    content = ReadFile(path);
    ASSERT_TRUE(content == fileA || content == fileB) << "last round: " << content.size() << " bytes";
  }
  EXPECT_GT(sawB, 0) << "the writer never finished a write";
  // Killed writers may leave their temporary files; none takes the target's name.
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
    const std::string name = e.path().filename();
    if (name == "s.ini") continue;
    // Leftovers must be named "s.ini." followed by something ending in ".tmp", so none can be
    // taken for the file itself.
    EXPECT_EQ(name.rfind("s.ini.", 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".tmp") << name;
  }
  TIniFile ini(path);
  // The limit is raised to 2 MiB characters, since the default of 2047 would cut the 1 MiB value.
  EXPECT_EQ(ini.ReadString("S", "k", "", 2u << 20).size(), valueA.size());
}

}  // namespace
}  // namespace qb
