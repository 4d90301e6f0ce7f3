/*
 * Tests the text-export options: loading a session section, where the Dest-prefixed keys are read
 * first and the older unprefixed keys answer only while the new value still sits at its default,
 * and saving, which writes only the new keys. It also covers comparing and copying the six
 * settings, and creating a text writer and configuring it from those settings. Finally it checks
 * creation by qualified class name and the delimiter and quote remembered for the next page. Each
 * load check writes an "[Unload]" section into a temporary file and reads it through LoadFromFile.
 */
#include <gtest/gtest.h>

#include "app/Settings.h"
#include "db/RttiUtil.h"
#include "platform/Error.h"
#include "platform/Registry.h"
#include "tests/common/TestEnv.h"
#include "writer/TxtExportOptions.h"
#include "writer/WriterClasses.h"

namespace qb {
namespace {

using test::ReadFile;
using test::TTempDir;

// One row of the load table: the section text to write and the six settings plus the file
// extension expected after loading it.
struct TLoadCase {
  const char* name;
  const char* lines;  // the section's lines
  std::string delimiter;
  std::string quotedBy;
  bool quotedNumber;
  bool header;
  bool trailing;
  bool replaceCRLF;
  std::string fileType;
};

// The cases fix the rules: a delimiter preset of the kind or file type applies only when no
// delimiter key exists at all, while a key given empty stays empty. A legacy boolean wins only
// over a new value equal to its default, so "DestHeader=0" with "Header=-1" loads true, but
// "DestReplaceCRLF=0" with "ReplaceCRLF=-1" stays false, since replace defaults to true. Words
// other than yes/no/true/false load as the default.
TEST(TxtExportOptions, LoadReadsNewKeysThenLegacyKeysOnlyOnTheirDefault) {
  const TLoadCase cases[] = {
      {"nothing stored: the TXT preset", "", "|", "", true, false, false, true, "txt"},
      {"no delimiter key: the preset of the kind", "DestType=Tsv\r\n", "TAB", "", true, false, false, true, "txt"},
      {"no delimiter key: the preset of the file type", "DestType=TxtSet\r\nFileType=csv\r\n", ",", "", true, false,
       false, true, "csv"},
      {"empty delimiter given on purpose", "DestType=CsvSet\r\nDestDelimiter=\r\n", "", "", true, false, false, true,
       "csv"},
      {"empty legacy delimiter given on purpose", "DestType=Csv\r\nDelimiter=\r\n", "", "", true, false, false, true,
       "txt"},
      {"new keys", "DestDelimiter=|\r\nDestQuotedBy='\r\nDestQuotedNumber=0\r\nDestHeader=-1\r\nDestTrailing=1\r\n"
                   "DestReplaceCRLF=0\r\n",
       "|", "'", false, true, true, false, "txt"},
      {"legacy texts when the new ones are empty", "DestDelimiter=\r\nDelimiter=;\r\nQuotedBy=None\r\n", ";", "None",
       true, false, false, true, "txt"},
      {"new text wins", "DestDelimiter=,\r\nDelimiter=;\r\n", ",", "", true, false, false, true, "txt"},
      {"header false falls back to legacy true", "DestHeader=0\r\nHeader=-1\r\n", "|", "", true, true, false, true,
       "txt"},
      {"quoted number true falls back to legacy false", "DestQuotedNumber=-1\r\nQuotedNumber=0\r\n", "|", "", false,
       false, false, true, "txt"},
      {"replace false is final", "DestReplaceCRLF=0\r\nReplaceCRLF=-1\r\n", "|", "", true, false, false, false, "txt"},
      {"trailing true is final", "DestTrailing=1\r\nTrailing=0\r\n", "|", "", true, false, true, true, "txt"},
      {"booleans as words", "DestHeader=True\r\nDestTrailing=yes\r\nDestReplaceCRLF=NO\r\nDestQuotedNumber=false\r\n",
       "|", "", false, true, true, false, "txt"},
      {"boolean that is no yes/no word reads as default", "DestHeader=sure\r\nDestReplaceCRLF=nope\r\n", "|", "",
       true, false, false, true, "txt"},
      {"file type key lower-cased", "FileType=CSV\r\nDestType=TsvSet\r\n", ",", "", true, false, false, true, "csv"},
      {"file type from the kind", "DestType=TsvSet\r\n", "TAB", "", true, false, false, true, "tsv"},
      {"kind without Set gives no file type", "DestType=Csv\r\n", ",", "", true, false, false, true, "txt"},
  };
  // Each case gets its own directory and file, so no key from an earlier case can be read.
  for (const TLoadCase& c : cases) {
    TTempDir dir;
    const std::string file = dir.File("s.uld");
    test::WriteFile(file, std::string("[Unload]\r\n") + c.lines);
    TTxtExportOptions options;
    options.LoadFromFile(file, "Unload");
    EXPECT_EQ(options.Delimiter, c.delimiter) << c.name;
    EXPECT_EQ(options.QuotedBy, c.quotedBy) << c.name;
    EXPECT_EQ(options.QuotedNumber, c.quotedNumber) << c.name;
    EXPECT_EQ(options.Header, c.header) << c.name;
    EXPECT_EQ(options.Trailing, c.trailing) << c.name;
    EXPECT_EQ(options.ReplaceCRLF, c.replaceCRLF) << c.name;
    // A kind without "Set" and no FileType key leave the extension at "txt".
    EXPECT_EQ(options.FileExt(), c.fileType) << c.name;
  }
}

TEST(TxtExportOptions, SaveWritesTheNewKeysOnlyAndReadsBack) {
  TTempDir dir;
  const std::string file = dir.File("s.uld");
  // The file already holds a legacy Header=-1 that saving leaves in place, which the reload below
  // relies on.
  test::WriteFile(file, "[Unload]\r\nDestType=CsvSet\r\nHeader=-1\r\n");
  TTxtExportOptions saved;
  saved.Delimiter = "TAB";
  saved.QuotedBy = "\"";
  saved.QuotedNumber = false;
  saved.Header = false;
  saved.Trailing = true;
  saved.ReplaceCRLF = true;
  saved.SaveToFile(file, "Unload");
  const std::string text = ReadFile(file);
  // Booleans are written as 0 and -1, and the pre-existing legacy Header line survives the save.
  for (const char* line : {"DestDelimiter=TAB\r\n", "DestQuotedBy=\"\r\n", "DestQuotedNumber=0\r\n", "DestHeader=0\r\n",
                           "DestTrailing=-1\r\n", "DestReplaceCRLF=-1\r\n", "Header=-1\r\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  // The leading "\n" keeps "Delimiter=" from matching inside "DestDelimiter=", and likewise for
  // the other legacy keys.
  for (const char* legacy : {"\nDelimiter=", "\nQuotedBy=", "\nQuotedNumber=", "\nTrailing=", "\nReplaceCRLF=",
                             "FileType="})
    EXPECT_EQ(text.find(legacy), std::string::npos) << legacy;

  TTxtExportOptions loaded;
  loaded.LoadFromFile(file, "Unload");
  EXPECT_EQ(loaded.Delimiter, "TAB");
  EXPECT_EQ(loaded.QuotedBy, "\"");
  EXPECT_FALSE(loaded.QuotedNumber);
  EXPECT_TRUE(loaded.Header);  // the legacy key left in the file still answers for a false header
  EXPECT_TRUE(loaded.Trailing);
  // The file type comes from DestType=CsvSet already in the file, not from anything saved.
  EXPECT_EQ(loaded.FileType, "csv");
  // Header is the only difference, caused by the legacy key; once it is cleared the two compare
  // equal although FileType is "csv" here and never set in saved.
  EXPECT_FALSE(loaded.SameAs(saved));
  loaded.Header = false;
  EXPECT_TRUE(loaded.SameAs(saved));
}

// Assign copies Delimiter and QuotedBy but leaves FileType empty; the loop then changes one
// setting at a time on a fresh copy, so each of the six alone must make SameAs false.
TEST(TxtExportOptions, CompareAndCopyTheSixSettingsButNotTheFileType) {
  TTxtExportOptions a;
  a.Delimiter = ",";
  a.QuotedBy = "'";
  a.FileType = "csv";
  TTxtExportOptions b;
  b.Assign(a);
  EXPECT_EQ(b.Delimiter, ",");
  EXPECT_EQ(b.QuotedBy, "'");
  EXPECT_EQ(b.FileType, "");
  EXPECT_TRUE(a.SameAs(b));
  for (int field = 0; field < 6; ++field) {
    TTxtExportOptions c;
    c.Assign(a);
    if (field == 0) c.Delimiter = "|";
    if (field == 1) c.QuotedBy = "None";
    if (field == 2) c.QuotedNumber = false;
    if (field == 3) c.Header = true;
    if (field == 4) c.Trailing = true;
    if (field == 5) c.ReplaceCRLF = false;
    EXPECT_FALSE(a.SameAs(c)) << field;
  }
}

TEST(TxtExportOptions, ConfigWriterPassesTheSettingsAndTheColumnMap) {
  TTxtExportOptions options;
  // Configuring before CreateWriter has made a writer throws.
  EXPECT_THROW(options.ConfigWriter(), Exception);
  options.Delimiter = "TAB";
  options.QuotedBy = "None";
  options.Header = true;
  options.Trailing = true;
  options.QuotedNumber = false;
  options.ReplaceCRLF = false;
  // The selected names become the writer's field names in the same order.
  options.TableStruct().SetSelectedNames({"Total", "Key"});
  options.CreateWriter();
  ASSERT_NE(options.TxtWriter(), nullptr);
  EXPECT_EQ(options.Writer(), options.TxtWriter());
  options.ConfigWriter();
  TTxtWriter& writer = *options.TxtWriter();
  // The word "TAB" arrives as a tab character and "None" as an empty quote.
  EXPECT_EQ(writer.Delimiter(), "\t");
  EXPECT_EQ(writer.Quote(), "");
  EXPECT_TRUE(writer.Header());
  EXPECT_TRUE(writer.Trailing());
  EXPECT_FALSE(writer.QuotedNumber());
  EXPECT_FALSE(writer.ReplaceCRLF());
  // The writer holds the options' own table struct, compared by address.
  EXPECT_EQ(writer.DestTableStruct(), &options.TableStruct());
  EXPECT_EQ(writer.FieldNames(), std::vector<std::string>({"Total", "Key"}));

  options.QuotedBy = "none";  // only the exact word means no quote
  // The lower-case word is passed on as a four-character quote text.
  options.ConfigWriter();
  EXPECT_EQ(writer.Quote(), "none");
}

TEST(TxtExportOptions, RegisteredByQualifiedName) {
  RegisterWriterClasses();
  RegisterWriterClasses();  // harmless twice
  // Creation goes by the unit-qualified name, while ClassName reports the short name.
  auto writer = TRttiUtil::Create<TDataWriter>("UTxtWriter.TTxtWriter");
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(writer->ClassName(), "TTxtWriter");
  auto options = TRttiUtil::Create<TFileExportOptions>("UTxtExportOptions.TTxtExportOptions");
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(options->ClassName(), "TTxtExportOptions");
  // A newly created options object has the "txt" extension.
  EXPECT_EQ(options->FileExt(), "txt");
  EXPECT_EQ(options->GetDescription(), "DataConvertModel class TTxtExportOptions");
}

TEST(TxtExportOptions, RemembersDelimiterAndQuoteForTheNextPage) {
  test::TFakeUser user;
  // Under the fake user nothing is remembered yet.
  EXPECT_EQ(RememberedTxtDelimiter(), "");
  EXPECT_EQ(RememberedTxtQuotedBy(), "");
  RememberTxtChoices(",", "\"");
  EXPECT_EQ(RememberedTxtDelimiter(), ",");
  EXPECT_EQ(RememberedTxtQuotedBy(), "\"");
  RememberTxtChoices("", "'");  // an empty text is not stored
  EXPECT_EQ(RememberedTxtDelimiter(), ",");
  EXPECT_EQ(RememberedTxtQuotedBy(), "'");
  // The pages name the key with a lower-case "larkmoor"; key names ignore case.
  EXPECT_EQ(TRegistry().ReadString("Software\\larkmoor\\Quillbarrow", "Delimiter").value_or("?"), ",");

  // Only the exact preset texts map to a file type; "#" and lower-case "tab" give none.
  const std::pair<const char*, const char*> presets[] = {{"|", "txt"}, {",", "csv"}, {"TAB", "tsv"}, {"#", ""}, {"tab", ""}};
  for (const auto& [delimiter, fileType] : presets) EXPECT_EQ(TxtFileTypeOfDelimiter(delimiter), fileType) << delimiter;
}

}  // namespace
}  // namespace qb
