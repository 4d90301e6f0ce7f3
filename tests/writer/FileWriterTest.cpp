/*
 * Tests the flat text writer, its buffered file output and the shared writer base. The tests cover
 * encodings and byte-order marks, moving an earlier file aside to ".bak", creating folders, system
 * error messages, date macros in file names, column naming, and field type classes. Most tests set
 * up a TTxtWriter with test::SetUpTxtWriter and then run either WriteRows or the sequence
 * BeforeWork, NewRecord, SetValue, Write, AfterWork, in that order. They then read the file back
 * and compare its bytes as hex. The TTextFileOutput tests call Open, WriteText or WriteRecord, and
 * Close directly, and check how the record counters follow each buffer to the file.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

#include "platform/Error.h"
#include "tests/common/TestEnv.h"
#include "tests/writer/WriterTestUtil.h"
#include "writer/FileWriter.h"
#include "writer/TextFileOutput.h"
#include "writer/TxtWriter.h"

namespace qb {
namespace {

using test::Hex;
using test::ReadFile;
using test::TTempDir;
using test::TValueRow;
using test::WriteRows;

// One record with one unquoted value, written in an encoding.
std::string WriteOneValue(const std::string& encoding, const std::string& value) {
  // Each call gets its own TTempDir, so no case sees the file or the ".bak" left by an earlier
  // case.
  TTempDir dir;
  TTxtWriter writer;
  test::SetUpTxtWriter(writer, dir.File("out.txt"), encoding, {"v"});
  // One row with one value, so the file holds the encoded value followed by an encoded CR LF, as
  // each expected hex string shows.
  WriteRows(writer, {{value}});
  return ReadFile(dir.File("out.txt"));
}

// One named case: the encoding name given to the writer, the UTF-8 input, and the expected file
// bytes as space-separated hex.
struct TEncodingCase {
  const char* name;
  const char* encoding;
  std::string value;
  std::string expectedHex;
};

TEST(FlatFileWriter, EncodingsWriteTheirByteOrderMarkAndCode) {
  // Pins the ANSI code page for this test so the ANSI cases give the same bytes wherever the test
  // runs.
  test::TAnsiCodePageGuard codePage("CP1252");
  const std::string text = "a\xC3\xA9\xE2\x82\xAC";  // a, e acute, euro sign
  // The cases show several rules. Name matching ignores case and accepts spellings with or without
  // hyphens, spaces and BOM words. "Unicode", "UTF-16" and "utf16" write a little-endian mark, but
  // "UTF-16LE" and "UTF-16BE" write none. An empty name gives little-endian UTF-16 with no mark. A
  // character missing from the code page becomes "?". Input that is not valid UTF-8 passes through
  // unchanged to UTF-8 output.
  const TEncodingCase cases[] = {
      {"ANSI", "ANSI", text, "61 E9 80 0D 0A"},
      {"ANSI without the character", "ANSI", "\xE4\xB8\xAD", "3F 0D 0A"},
      {"UTF-8", "UTF-8", text, "61 C3 A9 E2 82 AC 0D 0A"},
      {"UTF-8 + BOM", "UTF-8 + BOM", text, "EF BB BF 61 C3 A9 E2 82 AC 0D 0A"},
      {"Unicode", "Unicode", text, "FF FE 61 00 E9 00 AC 20 0D 00 0A 00"},
      {"Unicode Big Endian", "Unicode Big Endian", text, "FE FF 00 61 00 E9 20 AC 00 0D 00 0A"},
      {"Unicode outside the BMP", "Unicode", "\xF0\x9F\x98\x80", "FF FE 3D D8 00 DE 0D 00 0A 00"},
      {"empty name is UTF-16 LE without mark", "", text, "61 00 E9 00 AC 20 0D 00 0A 00"},
      {"utf-8", "utf-8", "a", "61 0D 0A"},
      {"UTF8", "UTF8", "a", "61 0D 0A"},
      {"utf_8", "utf_8", "a", "61 0D 0A"},
      {"UTF-8 without BOM", "UTF-8 without BOM", "a", "61 0D 0A"},
      {"UTF-8 no BOM", "utf-8 no bom", "a", "61 0D 0A"},
      {"utf-8 + bom", "utf-8 + bom", "a", "EF BB BF 61 0D 0A"},
      {"UTF-8+BOM", "UTF-8+BOM", "a", "EF BB BF 61 0D 0A"},
      {"UTF-8 BOM", "UTF-8 BOM", "a", "EF BB BF 61 0D 0A"},
      {"utf8bom", "utf8bom", "a", "EF BB BF 61 0D 0A"},
      {"UTF-8 with BOM", "UTF-8 with BOM", "a", "EF BB BF 61 0D 0A"},
      {"UTF-8 (BOM)", "UTF-8 (BOM)", "a", "EF BB BF 61 0D 0A"},
      {"utf-8-sig", "utf-8-sig", "a", "EF BB BF 61 0D 0A"},
      {"ansi", "ansi", text, "61 E9 80 0D 0A"},
      {"unicode", "unicode", "a", "FF FE 61 00 0D 00 0A 00"},
      {"UTF-16", "UTF-16", "a", "FF FE 61 00 0D 00 0A 00"},
      {"utf16", "utf16", "a", "FF FE 61 00 0D 00 0A 00"},
      {"UTF-16LE", "UTF-16LE", "a", "61 00 0D 00 0A 00"},
      {"unicode big endian", "unicode big endian", "a", "FE FF 00 61 00 0D 00 0A"},
      {"UTF-16BE", "UTF-16BE", "a", "00 61 00 0D 00 0A"},
      {"invalid UTF-8 passes through to UTF-8", "UTF-8", "\xFF\xFE", "FF FE 0D 0A"},
  };
  // The case name is streamed into the failure message because one loop runs every case.
  for (const TEncodingCase& c : cases) EXPECT_EQ(Hex(WriteOneValue(c.encoding, c.value)), c.expectedHex) << c.name;
}

// A name that is no encoding fails before the file is touched: an earlier
// file of the name stays where it is, and no ".bak" copy is made.
TEST(FlatFileWriter, UnknownEncodingFailsNamingItAndTheEncodings) {
  // Each name is close to an accepted spelling but still rejected; "UTF-8 BOM please", for
  // example, fails while "UTF-8 BOM" is accepted.
  for (const char* name : {"latin1", "UTF-7", "UTF-8 BOM please", "Unicode2"}) {
    SCOPED_TRACE(name);
    TTempDir dir;
    // The old content lets the test prove the file was neither replaced nor moved.
    test::WriteFile(dir.File("out.txt"), "old");
    TTxtWriter writer;
    test::SetUpTxtWriter(writer, dir.File("out.txt"), name, {"v"});
    try {
      // BeforeWork is the call that rejects the encoding; it is also where folder and file
      // creation fail in the tests below.
      writer.BeforeWork();
      // Reached only if BeforeWork returned without throwing.
      ADD_FAILURE() << "no error";
    } catch (const Exception& error) {
      EXPECT_EQ(std::string(error.what()),
                std::string("Unknown encoding \"") + name +
                    "\"; the encodings are ANSI, UTF-8, UTF-8 + BOM, Unicode and Unicode Big Endian.");
    }
    EXPECT_EQ(ReadFile(dir.File("out.txt")), "old");
    EXPECT_FALSE(test::FileExists(dir.File("out.txt.bak")));
  }
}

TEST(FlatFileWriter, AnsiFollowsTheCodePageSetting) {
  // The same "ANSI" name follows whatever code page is set; under CP1251 this two-byte UTF-8
  // letter becomes the single byte C6.
  test::TAnsiCodePageGuard codePage("CP1251");
  EXPECT_EQ(Hex(WriteOneValue("ANSI", "\xD0\x96")), "C6 0D 0A");  // Cyrillic Zhe
}

TEST(FlatFileWriter, EmptyTableGivesOnlyTheByteOrderMark) {
  // With no rows the file is still created, but the header names "a" and "b" are not written. Only
  // the encodings with a mark put any bytes in it, so UTF-8 and ANSI give an empty file.
  for (const auto& [encoding, expected] : std::vector<std::pair<std::string, std::string>>{
           {"UTF-8 + BOM", "EF BB BF"}, {"Unicode", "FF FE"}, {"UTF-8", ""}, {"ANSI", ""}}) {
    TTempDir dir;
    TTxtWriter writer;
    test::SetUpTxtWriter(writer, dir.File("empty.csv"), encoding, {"a", "b"});
    WriteRows(writer, {});
    EXPECT_TRUE(test::FileExists(dir.File("empty.csv"))) << encoding;
    EXPECT_EQ(Hex(ReadFile(dir.File("empty.csv"))), expected) << encoding;
  }
}

// The filler leaves one byte of room in the buffer, so the first UTF-8 byte of the euro sign fills
// it and the other two bytes arrive in the next call. The output must carry the partial sequence
// across the buffer boundary rather than convert a broken character.
TEST(TextFileOutput, BufferBoundaryInsideACharacterLosesNothing) {
  TTempDir dir;
  TTextFileOutput output;
  output.Open(dir.File("big.txt"), "Unicode Big Endian");
  const std::string filler(TTextFileOutput::kBufferSize - 1, 'x');
  output.WriteText(filler);
  output.WriteText("\xE2");  // the buffer is full inside the euro sign
  output.WriteText("\x82\xAC");
  output.Close();
  const std::string bytes = ReadFile(dir.File("big.txt"));
  ASSERT_EQ(bytes.size(), filler.size() * 2 + 2);
  // The last four bytes are the final 'x' and the euro sign, both in big-endian order.
  EXPECT_EQ(Hex(bytes.substr(bytes.size() - 4)), "00 78 20 AC");
}

// Records count as saved once their bytes were written: never while they
// wait in the buffer, never when the write of their buffer failed.
TEST(TextFileOutput, RecordsCountAsSavedOnceWritten) {
  // Fixed 1000-byte records make the record that overflows the buffer fall at a known count.
  const std::string record(1000, 'r');
  for (const char* encoding : {"UTF-8", "Unicode"}) {
    SCOPED_TRACE(encoding);
    TTempDir dir;
    TTextFileOutput output;
    output.Open(dir.File("out.txt"), encoding);
    output.WriteText("header\r\n");
    // The records of the first full buffer: it goes to the file (on the
    // writing thread) with every one of them, and only then they count.
    const int written = static_cast<int>(TTextFileOutput::kBufferSize / record.size()) + 1;
    for (int i = 0; i < written; ++i) {
      output.WriteRecord(record);
      // Until the last of these records, everything still sits in the buffer, so none counts as
      // saved.
      if (i + 1 < written) EXPECT_EQ(output.SavedRecords(), 0);
    }
    // The buffer is written on another thread, so the test polls for up to about ten seconds
    // instead of expecting the count at once.
    for (int wait = 0; wait < 10000 && output.SavedRecords() == 0; ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(output.SavedRecords(), written);
    // This record starts a new buffer: Records counts it, but SavedRecords does not until that
    // buffer is written.
    output.WriteRecord(record);
    EXPECT_EQ(output.Records(), written + 1);
    EXPECT_EQ(output.SavedRecords(), written);
    output.Close();
    // Close writes the last buffer, and only then does the final record count.
    EXPECT_EQ(output.SavedRecords(), written + 1);
  }
  TTextFileOutput full;
  // On Linux, /dev/full opens normally but every write fails for lack of space. The record is
  // counted but never saved, and Close reports the failure as EFileOutputError.
  full.Open("/dev/full", "UTF-8");
  full.WriteRecord(record);
  EXPECT_THROW(full.Close(), EFileOutputError);
  EXPECT_EQ(full.Records(), 1);
  EXPECT_EQ(full.SavedRecords(), 0);
}

TEST(TextFileOutput, LargeOutputInEveryEncodingArrivesWhole) {
  test::TAnsiCodePageGuard codePage("CP1252");
  std::string line;
  // Each line mixes one-, two- and three-byte UTF-8 characters, so a character split at any buffer
  // boundary would show up as a byte difference.
  for (int i = 0; i < 40; ++i) line += "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC ";
  line += "\r\n";
  for (const char* encoding : {"UTF-8", "ANSI", "Unicode"}) {
    TTempDir dir;
    TTextFileOutput output;
    output.Open(dir.File("big.txt"), encoding);
    std::string expected;
    for (int i = 0; i < 3000; ++i) {
      output.WriteText(line);
      expected += line;
    }
    output.Close();
    std::string converted;
    if (std::string(encoding) == "UTF-8") converted = expected;
    if (std::string(encoding) == "ANSI") TCodeConverter("UTF-8", "CP1252").Convert(expected, converted);
    // The expected bytes are made by converting the same UTF-8 text, and for "Unicode" they carry
    // no byte-order mark.
    if (std::string(encoding) == "Unicode") TCodeConverter("UTF-8", "UTF-16LE").Convert(expected, converted);
    const std::string bytes = ReadFile(dir.File("big.txt"));
    EXPECT_EQ(bytes.size(), converted.size()) << encoding;
    // A plain comparison is used so that a failure does not print both large strings.
    EXPECT_TRUE(bytes == converted) << encoding;
  }
}

// Three runs write to one path. Each run moves the current file to ".bak" and replaces the
// previous ".bak", so ".bak" ends up holding the second run's file and no ".bak.bak" appears.
TEST(FlatFileWriter, ExistingFileMovesToBakAndAnOlderBakIsLost) {
  TTempDir dir;
  const std::string path = dir.File("orders.csv");
  for (const char* value : {"first", "second", "third"}) {
    TTxtWriter writer;
    test::SetUpTxtWriter(writer, path, "UTF-8", {"v"});
    WriteRows(writer, {{value}});
  }
  EXPECT_EQ(ReadFile(path), "third\r\n");
  EXPECT_EQ(ReadFile(path + ".bak"), "second\r\n");
  EXPECT_FALSE(test::FileExists(path + ".bak.bak"));
}

TEST(FlatFileWriter, MissingFoldersAreCreated) {
  TTempDir dir;
  // Three folder levels below the temporary folder do not exist yet.
  const std::string path = dir.File("a/b/c/out.csv");
  TTxtWriter writer;
  test::SetUpTxtWriter(writer, path, "UTF-8", {"v"});
  WriteRows(writer, {{"x"}});
  EXPECT_EQ(ReadFile(path), "x\r\n");
}

TEST(FlatFileWriter, FolderThatCannotBeMadeRaisesWithTheSystemMessage) {
  TTempDir dir;
  // A plain file stands where a folder is needed, so creating "plain/sub" fails with ENOTDIR.
  test::WriteFile(dir.File("plain"), "a file, not a folder");
  TTxtWriter writer;
  test::SetUpTxtWriter(writer, dir.File("plain/sub/out.csv"), "UTF-8", {"v"});
  try {
    writer.BeforeWork();
    FAIL();
  } catch (const Exception& e) {
    const std::string message = e.what();
    // Only the prefix with the folder path and the system text are fixed, so the test searches for
    // each instead of comparing the whole message.
    EXPECT_NE(message.find("Cannot create folder \"" + dir.File("plain/sub") + "\": "), std::string::npos) << message;
    EXPECT_NE(message.find(std::strerror(ENOTDIR)), std::string::npos) << message;
  }
}

TEST(FlatFileWriter, FileThatCannotBeCreatedRaisesWithTheSystemMessage) {
  TTempDir dir;
  // A folder already occupies the output path, so creating the file fails with EISDIR.
  std::filesystem::create_directory(dir.File("taken"));
  TTxtWriter writer;
  test::SetUpTxtWriter(writer, dir.File("taken"), "UTF-8", {"v"});
  try {
    writer.BeforeWork();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + dir.File("taken") + "\": " + std::strerror(EISDIR));
  }
}

// True only when stat succeeds and the path is a character device, so the full-disk test is
// skipped where /dev/full is absent or is not a device.
bool IsCharacterDevice(const char* path) {
  struct stat info {};
  return ::stat(path, &info) == 0 && S_ISCHR(info.st_mode);
}

TEST(FlatFileWriter, FullDiskFailsWithTheSystemMessageAndNeverReportsSuccess) {
  if (!IsCharacterDevice("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // Every failing step below must give exactly this message.
  const std::string full = std::string("Cannot write file \"/dev/full\": ") + std::strerror(ENOSPC);

  {  // a small file fails when it is closed
    TTxtWriter writer;
    test::SetUpTxtWriter(writer, "/dev/full", "UTF-8", {"v"});
    // UTF-8 writes no mark, so BeforeWork has nothing to write yet and succeeds.
    writer.BeforeWork();
    writer.NewRecord();
    writer.SetValue(0, "x");
    writer.Write();
    try {
      // The single record still sits in the buffer, so the failure first appears when AfterWork
      // writes it out.
      writer.AfterWork();
      FAIL();
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), full);
    }
    // The file counts as closed even though closing it failed.
    EXPECT_FALSE(writer.FileOpen());
  }
  {  // a byte-order mark fails at once
    TTxtWriter writer;
    test::SetUpTxtWriter(writer, "/dev/full", "UTF-8 + BOM", {"v"});
    // The UTF-8 mark is written during BeforeWork, so BeforeWork already fails.
    EXPECT_THROW(writer.BeforeWork(), Exception);
  }
  {  // a large file fails while records are written, and every later step fails too
    TTxtWriter writer;
    // The big-endian mark is also written in BeforeWork, which fails with the same system message.
    test::SetUpTxtWriter(writer, "/dev/full", "Unicode Big Endian", {"v"});
    try {
      writer.BeforeWork();
      FAIL();
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), full);
    }
  }
  {
    TTxtWriter writer;
    test::SetUpTxtWriter(writer, "/dev/full", "ANSI", {"v"});
    writer.BeforeWork();
    // ANSI writes no mark, so BeforeWork succeeds. Then 1000 records of 1000 bytes each are
    // written; the first ones are buffered without error until the first buffer is written.
    const std::string value(1000, 'v');
    int failures = 0;
    for (int i = 0; i < 1000; ++i) {
      writer.NewRecord();
      writer.SetValue(0, value);
      try {
        writer.Write();
      } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), full);
        ++failures;
      }
    }
    EXPECT_GT(failures, 700);  // from the first full buffer on, every record fails
    // Closing also fails, because the file's last buffer cannot be written either.
    EXPECT_THROW(writer.AfterWork(), Exception);
  }
  // The device was written in place, never moved aside.
  EXPECT_TRUE(IsCharacterDevice("/dev/full"));
  EXPECT_FALSE(test::FileExists("/dev/full.bak"));
}

TEST(FlatFileWriter, WritingAfterTheFileIsClosedFails) {
  TTempDir dir;
  TTxtWriter writer;
  test::SetUpTxtWriter(writer, dir.File("out.csv"), "UTF-8", {"v"});
  // WriteRows finishes the file. After that, Write fails instead of reopening or appending, and
  // the file keeps only its single row.
  WriteRows(writer, {{"x"}});
  writer.NewRecord();
  writer.SetValue(0, "late");
  EXPECT_THROW(writer.Write(), Exception);
  EXPECT_EQ(ReadFile(dir.File("out.csv")), "x\r\n");
}

TEST(FileWriter, DateMacrosInTheFileName) {
  // The fixed time is 2024-01-31 07:05:09; tm_year counts from 1900 and tm_mon counts from 0.
  std::tm when{};
  when.tm_year = 2024 - 1900;
  when.tm_mon = 0;
  when.tm_mday = 31;
  when.tm_hour = 7;
  when.tm_min = 5;
  when.tm_sec = 9;
  // Macros match regardless of case (#YYYY#, #Hh#, #mI#, #SS#), and every occurrence is replaced.
  // Unknown forms such as #min#, #yy# and #x# stay as written, and macros in folder parts of the
  // path are resolved too.
  const std::pair<const char*, const char*> cases[] = {
      {"orders_#yyyy##mm##dd#.csv", "orders_20240131.csv"},
      {"orders_#YYYY#.csv", "orders_2024.csv"},
      {"#Hh#-#mI#-#SS#", "07-05-09"},
      {"a#yyyy#b#yyyy#", "a2024b2024"},
      {"keep_#min#_#yy#_#x#.csv", "keep_#min#_#yy#_#x#.csv"},
      {"no macros.csv", "no macros.csv"},
      {"/data/#yyyy#/out.csv", "/data/2024/out.csv"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(ResolveFileNameMacros(name, when), expected) << name;

  TTxtWriter writer;
  // FileName keeps the macro, while ResolvedFileName fills it in from the current time. That is
  // why the next checks look only at the length and the absence of '#', not at a year.
  writer.SetFileName("out_#yyyy#.csv");
  EXPECT_EQ(writer.FileName(), "out_#yyyy#.csv");
  EXPECT_EQ(writer.ResolvedFileName().size(), std::string("out_2024.csv").size());
  EXPECT_EQ(writer.ResolvedFileName().find('#'), std::string::npos);
  // Both descriptions show the resolved name rather than the pattern.
  EXPECT_EQ(writer.GetDesc(), "To File: " + writer.ResolvedFileName());
  EXPECT_EQ(DescribeWriter(writer), "DataWriter class TTxtWriter\r\n Desc: To File: " + writer.ResolvedFileName());
}

TEST(FileWriter, DestinationColumnMapWinsOverSourceNames) {
  TTableStruct source;
  source.SetTable("orders");
  source.FieldNames().Assign({"id", "amount", "note"});
  // The selected names, not the order of FieldNames, choose the written columns and their order.
  source.SetSelectedNames({"amount", "id"});
  source.FieldTypes().Set("id", ftInteger);
  source.FieldTypes().Set("amount", ftFloat);

  TTxtWriter plain;
  plain.InitBySourceTableStruct(source);
  EXPECT_EQ(plain.FieldNames(), std::vector<std::string>({"amount", "id"}));
  EXPECT_EQ(plain.SourceFieldNames(), std::vector<std::string>({"amount", "id"}));
  EXPECT_EQ(plain.SourceTableName(), "orders");
  // Type lookup ignores case: "AMOUNT" finds the type set for "amount".
  EXPECT_EQ(plain.SourceFieldTypes().Get("AMOUNT"), ftFloat);

  TTableStruct dest;
  dest.SetSelectedNames({"Total", "Key"});
  TTxtWriter mapped;
  // The destination's selected names become the written names by position ("amount" becomes
  // "Total", "id" becomes "Key"), while the source names are kept separately.
  mapped.SetDestTableStruct(&dest);
  EXPECT_EQ(mapped.DestTableStruct(), &dest);
  mapped.InitBySourceTableStruct(source);
  EXPECT_EQ(mapped.FieldNames(), std::vector<std::string>({"Total", "Key"}));
  EXPECT_EQ(mapped.SourceFieldNames(), std::vector<std::string>({"amount", "id"}));

  // A second table into the same file keeps the first table's names.
  TTableStruct second;
  second.SetSelectedNames({"x", "y"});
  // A second InitBySourceTableStruct keeps the written names but takes the new source names and
  // types; this table sets no types, so the type list is empty.
  plain.InitBySourceTableStruct(second);
  EXPECT_EQ(plain.FieldNames(), std::vector<std::string>({"amount", "id"}));
  EXPECT_EQ(plain.SourceFieldNames(), std::vector<std::string>({"x", "y"}));
  EXPECT_TRUE(plain.SourceFieldTypes().Empty());
}

// A minimal writer that records each SetValue call, so the test can see what the base class routes
// there; names_ stays empty.
class TRecordingWriter : public TDataWriter {
public:
  const std::vector<std::string>& FieldNames() const override { return names_; }
  void SetValue(int index, std::string_view value) override { calls.emplace_back(index, std::string(value)); }
  std::vector<std::pair<int, std::string>> calls;

private:
  std::vector<std::string> names_;
};

TEST(DataWriter, NullReachesAWriterWithoutNullsAsTheEmptyText) {
  TRecordingWriter writer;
  writer.SetValue(0, "a");
  // The base SetNullValue reaches this writer as SetValue with an empty string.
  writer.SetNullValue(1);
  EXPECT_EQ(writer.calls, (std::vector<std::pair<int, std::string>>{{0, "a"}, {1, ""}}));
  // These are the base class defaults: it asks for the source structure but not for a sample, and
  // its description is empty.
  EXPECT_TRUE(writer.NeedInitBySourceTableStruct());
  EXPECT_FALSE(writer.NeedReadSourceSample());
  EXPECT_EQ(writer.GetDesc(), "");
}

TEST(DataWriter, FieldTypeClassification) {
  // Each list is the full set its predicate must accept; every other type must be rejected.
  const std::vector<TFieldType> numeric = {ftSmallint, ftInteger, ftWord,    ftFloat,   ftCurrency,
                                           ftBCD,      ftAutoInc, ftLargeint, ftShortint};
  const std::vector<TFieldType> dates = {ftDate, ftTime, ftDateTime, ftTimeStamp, ftTimeStampOffset};
  const std::vector<TFieldType> binary = {ftVarBytes, ftBlob, ftGraphic, ftOraBlob};
  const std::vector<TFieldType> text = {ftMemo, ftFmtMemo, ftOraClob, ftWideMemo};
  const auto in = [](const std::vector<TFieldType>& set, TFieldType t) {
    return std::find(set.begin(), set.end(), t) != set.end();
  };
  // The loop visits every type value from 0 to kFieldTypeCount - 1, so a type missing from all the
  // lists must be rejected by every predicate.
  for (int i = 0; i < kFieldTypeCount; ++i) {
    const auto t = static_cast<TFieldType>(i);
    EXPECT_EQ(IsNumericFieldType(t), in(numeric, t)) << FieldTypeName(t);
    EXPECT_EQ(IsDateFieldType(t), in(dates, t)) << FieldTypeName(t);
    EXPECT_EQ(IsBinaryLobFieldType(t), in(binary, t)) << FieldTypeName(t);
    EXPECT_EQ(IsTextLobFieldType(t), in(text, t)) << FieldTypeName(t);
    // A LOB is exactly a binary LOB or a text LOB.
    EXPECT_EQ(IsLobFieldType(t), in(binary, t) || in(text, t)) << FieldTypeName(t);
  }
}

}  // namespace
}  // namespace qb
