#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "tests/common/TestEnv.h"
#include "tests/writer/WriterTestUtil.h"
#include "writer/HtmlWriter.h"
#include "writer/JsonWriter.h"
#include "writer/SqlExportOptions.h"
#include "writer/SqlWriter.h"
#include "writer/TextFileOutput.h"
#include "writer/TxtWriter.h"
#include "writer/WriterClasses.h"
#include "writer/XmlWriter.h"

namespace qb {
namespace {

using test::ReadFile;
using test::TTempDir;

// A writer of one format set up for a file, with the objects it needs.
struct TMadeWriter {
  std::unique_ptr<TSqlExportOptions> Options;
  std::unique_ptr<TFileWriter> Own;
  TFileWriter* Writer = nullptr;
};

// The size of the pieces a large value is written in.
struct TFlatFileWriterPieces : TFlatFileWriter {
  using TFlatFileWriter::kValuePiece;
};

using TMake = std::function<TMadeWriter(const std::string& path)>;

// Gives the writer columns "v" (the large value, of type vType) and "w" (a
// short text).
void SetSource(TFileWriter& writer, TFieldType vType) {
  TTableStruct source;
  source.SetTable("t");
  source.SetSelectedNames({"v", "w"});
  source.FieldTypes().Set("v", vType);
  source.FieldTypes().Set("w", ftWideString);
  writer.InitBySourceTableStruct(source);
}

template <class TWriter>
TMadeWriter Made(std::unique_ptr<TWriter> writer, const std::string& path, const std::string& encoding,
                 TFieldType vType = ftWideString) {
  writer->SetFileName(path);
  writer->SetEncoding(encoding);
  SetSource(*writer, vType);
  TMadeWriter made;
  made.Writer = writer.get();
  made.Own = std::move(writer);
  return made;
}

TMake Txt(const std::string& quote, bool replaceCRLF, const std::string& encoding) {
  return [=](const std::string& path) {
    auto writer = std::make_unique<TTxtWriter>();
    writer->SetRawDelimiter(";");
    writer->SetQuote(quote);
    writer->SetReplaceCRLF(replaceCRLF);
    return Made(std::move(writer), path, encoding);
  };
}

TMake Xml(const std::string& nodeType, TFieldType vType, const std::string& encoding) {
  return [=](const std::string& path) {
    auto writer = std::make_unique<TXmlWriter>();
    writer->SetFieldNodeType(nodeType);
    return Made(std::move(writer), path, encoding, vType);
  };
}

template <class TWriter>
TMake Plain(const std::string& encoding) {
  return [=](const std::string& path) { return Made(std::make_unique<TWriter>(), path, encoding); };
}

TMake Sql(const std::string& kind) {
  return [=](const std::string& path) {
    RegisterWriterClasses();
    TMadeWriter made;
    made.Options = std::make_unique<TSqlExportOptions>();
    made.Options->SetDestDBType(kind);
    made.Options->DestTable = "t";
    made.Options->DestMode = "Insert";
    made.Options->CreateWriter();
    TSqlWriter& writer = *made.Options->SqlWriter();
    writer.SetFileName(path);
    writer.SetEncoding("UTF-8");
    made.Options->ConfigWriter();
    SetSource(writer, ftWideString);
    made.Writer = &writer;
    return made;
  };
}

struct TFormatCase {
  const char* name;
  TMake make;
};

std::vector<TFormatCase> Formats() {
  return {
      {"csv", Txt("\"", true, "UTF-8")},
      {"txt with a two-character quote", Txt("<>", true, "UTF-8")},
      {"txt with single quote keeping line breaks", Txt("'", false, "UTF-8")},
      {"txt without quote", Txt("", true, "UTF-8")},
      {"csv in UTF-16", Txt("\"", true, "Unicode")},
      {"csv in ANSI", Txt("\"", true, "ANSI")},
      {"xml child element", Xml("Child Element", ftWideString, "UTF-8")},
      {"xml child element CDATA", Xml("Child Element", ftWideMemo, "UTF-8")},
      {"xml CDATA in ANSI", Xml("Child Element", ftWideMemo, "ANSI")},
      {"xml attribute", Xml("Attribute", ftWideString, "UTF-8")},
      {"json", Plain<TJsonWriter>("UTF-8")},
      {"json in ANSI", Plain<TJsonWriter>("ANSI")},
      {"html", Plain<THtmlWriter>("UTF-8")},
      {"html in ANSI", Plain<THtmlWriter>("ANSI")},
      {"sql for SQLite", Sql("SQLite")},
      {"sql for MySQL", Sql("MySQL")},
  };
}

// Writes records, each given by `feed` (which sets the values), and returns
// the file.
std::string WriteFile(const TMake& make, int records, const std::function<void(TFileWriter&, int)>& feed) {
  TTempDir dir;
  const std::string path = dir.File("out");
  TMadeWriter made = make(path);
  TFileWriter& writer = *made.Writer;
  writer.BeforeWork();
  for (int r = 0; r < records; ++r) {
    writer.NewRecord();
    feed(writer, r);
    writer.Write();
  }
  writer.AfterWork();
  return ReadFile(path);
}

// The record [value, "end"], between two small records.
std::string WriteValue(const TMake& make, const std::string& value) {
  return WriteFile(make, 3, [&](TFileWriter& writer, int r) {
    writer.SetValue(0, r == 1 ? value : "a");
    writer.SetValue(1, "end");
  });
}

std::string Repeat(const std::string& unit, std::size_t times) {
  std::string text;
  text.reserve(unit.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += unit;
  return text;
}

// The length of the common start of two texts.
std::size_t CommonStart(const std::string& a, const std::string& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

// What a value made of `pad` (letters Q) followed by `unit` repeated
// `times` gives, found from the output of the short value unit (the path
// every short value takes): each unit is written the same way wherever it
// stands.
std::string ExpectedFile(const TMake& make, const std::string& unit, std::size_t times,
                         const std::string& pad = {}) {
  const std::string once = WriteValue(make, unit);
  // Where the value begins: where two one-letter values first differ; and
  // what the unit becomes.
  const std::string letter = WriteValue(make, "Q");
  const std::size_t at = CommonStart(letter, WriteValue(make, "R"));
  const std::size_t letterBytes = WriteValue(make, "QQ").size() - letter.size();
  const std::size_t unitBytes = once.size() - (letter.size() - letterBytes);
  std::string padText;
  for (std::size_t i = 0; i < pad.size(); ++i) padText += letter.substr(at, letterBytes);
  return once.substr(0, at) + padText + Repeat(once.substr(at, unitBytes), times) + once.substr(at + unitBytes);
}

// The same for a value written in another form than a letter (base64): from
// the output of unit and unit twice, for units whose form starts with a
// character that never follows a value.
std::string ExpectedFromTwice(const TMake& make, const std::string& unit, std::size_t times) {
  const std::string once = WriteValue(make, unit);
  const std::string twice = WriteValue(make, unit + unit);
  const std::size_t unitBytes = twice.size() - once.size();
  const std::size_t at = CommonStart(once, twice);
  return twice.substr(0, at) + Repeat(twice.substr(at, unitBytes), times - 1) + twice.substr(at + unitBytes);
}

// Every character that some format escapes, line breaks of every kind and
// UTF-8 sequences of two, three and four bytes; 46 bytes, so the pieces of a
// large value are cut at ever other places of it.
const std::string kUnit =
    "x\"q'<>&<a]]>b\r\nc\rd\ne\tf\\g/\xC3\xA9h\xE2\x82\xACi\xF0\x9F\x98\x80j<>k''''";

// The pairs a cut must not part, in 17 bytes.
const std::string kShortUnit = "x<>]]>\r\n\xC3\xA9\xE2\x82\xAC\"'\r&";

TEST(LargeValue, TextIsWrittenAsAShortOneIsInEveryFormat) {
  test::TAnsiCodePageGuard codePage("CP1252");
  struct TSize {
    const std::string* unit;
    std::size_t times;
  };
  // Just below and above the size where values are cut into pieces, and
  // several megabytes, so the record is written in parts while it is made.
  const TSize sizes[] = {{&kUnit, 5698}, {&kUnit, 5699}, {&kUnit, 70000}};
  for (const TFormatCase& format : Formats()) {
    SCOPED_TRACE(format.name);
    for (const TSize& size : sizes) {
      SCOPED_TRACE(size.unit->size() * size.times);
      const std::string expected = ExpectedFile(format.make, *size.unit, size.times);
      const std::string file = WriteValue(format.make, Repeat(*size.unit, size.times));
      ASSERT_EQ(file.size(), expected.size());
      EXPECT_TRUE(file == expected) << "first difference at byte " << CommonStart(file, expected);
    }
    // After 0 to 16 letters, so the first cut falls at every place of the
    // short unit.
    for (std::size_t letters = 0; letters < kShortUnit.size(); ++letters) {
      SCOPED_TRACE(letters);
      const std::string pad(letters, 'Q');
      const std::size_t times = TFlatFileWriterPieces::kValuePiece / kShortUnit.size() + 2;
      const std::string expected = ExpectedFile(format.make, kShortUnit, times, pad);
      EXPECT_TRUE(WriteValue(format.make, pad + Repeat(kShortUnit, times)) == expected);
    }
  }
}

// Values that XML and JSON cannot carry as text are written in base64; a
// large one the same way, in pieces.
TEST(LargeValue, BytesThatNeedBase64AreWrittenAsAShortValueIs) {
  const std::string controlUnit = "x\x01y";  // a control character: base64 in XML
  const std::string invalidUnit = "x\xFFz";  // no UTF-8: base64 in JSON and XML
  const TFormatCase formats[] = {
      {"xml child element", Xml("Child Element", ftWideString, "UTF-8")},
      {"xml CDATA", Xml("Child Element", ftWideMemo, "UTF-8")},
      {"xml attribute", Xml("Attribute", ftWideString, "UTF-8")},
      {"json", Plain<TJsonWriter>("UTF-8")},
  };
  for (const TFormatCase& format : formats) {
    SCOPED_TRACE(format.name);
    for (const std::string& unit : {controlUnit, invalidUnit}) {
      if (std::string(format.name) == "json" && unit == controlUnit) continue;  // JSON escapes controls
      const std::size_t times = 1000000;
      const std::string expected = ExpectedFromTwice(format.make, unit, times);
      EXPECT_TRUE(WriteValue(format.make, Repeat(unit, times)) == expected);
    }
  }
}

// A large value that is JSON itself is embedded as it is; in an "ANSI" file
// with its non-ASCII characters as \u escapes.
TEST(LargeValue, JsonValuesAreEmbeddedWhole) {
  const std::size_t times = 200000;
  const std::string value = "[" + Repeat("\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\",", times) + "0]";
  const std::pair<const char*, std::string> cases[] = {
      {"UTF-8", value},
      {"ANSI", "[" + Repeat("\"\\u00e9\\u20ac\\ud83d\\ude00\",", times) + "0]"},
  };
  for (const auto& [encoding, embedded] : cases) {
    SCOPED_TRACE(encoding);
    const std::string file = WriteValue(Plain<TJsonWriter>(encoding), value);
    EXPECT_NE(file.find("\"v\":" + embedded + ","), std::string::npos);
  }
}

// A BLOB given as bytes gives the file its hexadecimal text gives.
TEST(LargeValue, BlobBytesAreWrittenAsTheirHexadecimalText) {
  std::string bytes;
  for (std::size_t i = 0; i < 1500000; ++i) bytes += static_cast<char>((i * 7919) >> 3);
  for (const std::size_t size : {std::size_t{16}, std::size_t{131072}, std::size_t{131073}, bytes.size()}) {
    SCOPED_TRACE(size);
    const std::string_view blob = std::string_view(bytes).substr(0, size);
    std::string hex;
    for (const unsigned char c : blob) {
      hex += "0123456789ABCDEF"[c >> 4];
      hex += "0123456789ABCDEF"[c & 15];
    }
    for (const TFormatCase& format : Formats()) {
      SCOPED_TRACE(format.name);
      const auto feed = [&](bool asBytes) {
        return [&, asBytes](TFileWriter& writer, int r) {
          if (r != 1)
            writer.SetValue(0, "a");
          else if (asBytes)
            writer.SetBlobValue(0, blob);
          else
            writer.SetStoredValue(0, hex, scBlob);
          writer.SetValue(1, "end");
        };
      };
      const std::string expected = WriteFile(format.make, 3, feed(false));
      EXPECT_TRUE(WriteFile(format.make, 3, feed(true)) == expected);
    }
  }
}

// A record that never completes (a later value failed) leaves nothing in the
// file, also when most of it was written while it was made; so does one
// left unfinished at the end.
TEST(LargeValue, AnUnfinishedRecordLeavesNoTrace) {
  test::TAnsiCodePageGuard codePage("CP1252");
  const std::string big = Repeat(kUnit, 70000);
  for (const TFormatCase& format : Formats()) {
    SCOPED_TRACE(format.name);
    const std::string expected = WriteFile(format.make, 2, [](TFileWriter& writer, int r) {
      writer.SetValue(0, r == 0 ? "a" : "b");
      writer.SetValue(1, "end");
    });
    TTempDir dir;
    const std::string path = dir.File("out");
    TMadeWriter made = format.make(path);
    TFileWriter& writer = *made.Writer;
    writer.BeforeWork();
    writer.NewRecord();
    writer.SetValue(0, "a");
    writer.SetValue(1, "end");
    writer.Write();
    writer.NewRecord();
    writer.SetValue(0, big);  // the record ends here, unwritten
    writer.NewRecord();
    writer.SetValue(0, "b");
    writer.SetValue(1, "end");
    writer.Write();
    writer.NewRecord();
    writer.SetBlobValue(0, big);  // left unfinished at the end
    writer.AfterWork();
    EXPECT_TRUE(ReadFile(path) == expected);
    EXPECT_EQ(writer.HandedRecordCount(), 2);
  }
}

TEST(TextFileOutput, RecordPartsAreTakenBackWhereTheRecordBegan) {
  const std::string part(700000, 'p');
  // A compressed file cannot be cut back: there the part waits whole.
  for (const auto& [encoding, name] : {std::pair<const char*, std::string>{"UTF-8", "out.txt"},
                                       {"Unicode", "out.txt"}, {"UTF-8", "out.txt.gz"}, {"UTF-8", "out.txt.zst"}}) {
    SCOPED_TRACE(std::string(encoding) + " " + name);
    TTempDir dir;
    TTextFileOutput output;
    output.Open(dir.File(name), encoding);
    output.WriteRecord("first\r\n");
    output.WriteRecordPart(part);
    output.WriteRecordPart(part);
    EXPECT_TRUE(output.RecordPartOpen());
    output.DropRecordPart();
    output.WriteRecordPart("sec");
    output.WriteRecord("ond\r\n");
    output.WriteRecordPart(part);  // never completed: not in the file
    output.Close();
    EXPECT_EQ(output.Records(), 2);
    EXPECT_EQ(output.SavedRecords(), 2);
    TTextFileOutput expected;
    expected.Open(dir.File("expected.txt"), encoding);
    expected.WriteRecord("first\r\nsecond\r\n");
    expected.Close();
    std::string written = ReadFile(dir.File(name));
    if (name != "out.txt") {
      std::string output;
      ASSERT_EQ(test::RunCommand(std::string(name.size() > 7 && name.substr(name.size() - 3) == ".gz" ? "gzip" : "zstd") +
                                     " -dc '" + dir.File(name) + "'",
                                 &output, false),
                0);
      written = output;
    }
    EXPECT_EQ(written, ReadFile(dir.File("expected.txt")));
  }
}

// Written in place (a device, a pipe), what reached the output cannot be
// taken back: the output fails, and says why; a part still in the buffer is
// simply dropped.
TEST(TextFileOutput, APartThatReachedAnOutputWrittenInPlaceFailsIt) {
  TTextFileOutput output;
  output.Open("/dev/null", "UTF-8");
  output.WriteRecordPart("small");
  output.DropRecordPart();
  output.WriteRecord("a\r\n");
  output.WriteRecordPart(std::string(TTextFileOutput::kBufferSize * 2, 'p'));
  try {
    output.DropRecordPart();
    ADD_FAILURE() << "no error";
  } catch (const EFileOutputError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot write file \"/dev/null\": a record that failed was partly written, and it cannot be taken back");
  }
  EXPECT_THROW(output.WriteRecord("b\r\n"), EFileOutputError);
  EXPECT_THROW(output.Close(), EFileOutputError);
}

}  // namespace
}  // namespace qb
