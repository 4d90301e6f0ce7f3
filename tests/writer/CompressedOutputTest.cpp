/*
 * Checks that every export format can be written through gzip or zstd compression, chosen by the
 * destination's last extension. MakeWriter builds and configures a writer for a two-column source.
 * Export then runs BeforeWork, the rows and AfterWork, and the result is read back with the system
 * gzip and zstd tools against a plain export of the same rows. Further tests cover the ".bak"
 * backup and abandoned runs, broken earlier workbooks, the extension helpers, and TCompressingSink
 * fed in pieces of many sizes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>

#include "db/SqliteDBClasses.h"
#include "platform/Error.h"
#include "tests/common/TestEnv.h"
#include "tests/writer/ExcelTestUtil.h"
#include "tests/writer/WriterTestUtil.h"
#include "writer/CompressingSink.h"
#include "writer/ExcelExportOptions.h"
#include "writer/HtmlExportOptions.h"
#include "writer/JsonExportOptions.h"
#include "writer/SqlExportOptions.h"
#include "writer/TxtExportOptions.h"
#include "writer/Workbook.h"
#include "writer/WriterClasses.h"
#include "writer/XmlExportOptions.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::RunCommand;
using test::TTempDir;
using test::WriteFile;

// A workbook entry is compared cell by cell with its reader, and the other entries byte for byte;
// make returns fresh options for each export.
struct TFormat {
  const char* name;
  const char* file;
  bool workbook;
  std::function<std::unique_ptr<TFileExportOptions>()> make;
};

// Lets googletest print a parameter by its name instead of its bytes.
void PrintTo(const TFormat& format, std::ostream* out) { *out << format.name; }

const TFormat kFormats[] = {
    {"csv", "out.csv", false, [] { return std::make_unique<TTxtExportOptions>(); }},
    {"json", "out.json", false, [] { return std::make_unique<TJsonExportOptions>(); }},
    {"xml", "out.xml", false, [] { return std::make_unique<TXmlExportOptions>(); }},
    {"html", "out.html", false, [] { return std::make_unique<THtmlExportOptions>(); }},
    {"sql", "out.sql", false,
     [] {
       // The SQL format is given a destination database type and table name before the writer is
       // created.
       auto options = std::make_unique<TSqlExportOptions>();
       options->SetDestDBType("Sqlite");
       options->DestTable = "t";
       return options;
     }},
    {"xlsx", "out.xlsx", true, [] { return std::make_unique<TExcelExportOptions>(); }},
    {"xls", "out.xls", true, [] { return std::make_unique<TExcelExportOptions>(); }},
};

struct TCompressionCase {
  const char* extension;
  const char* decompress;  // a command that writes the content to standard output
  std::string_view magic;  // the first bytes of the compressed file
};

const TCompressionCase kCompressions[] = {
    {".gz", "gzip -dc", std::string_view("\x1f\x8b", 2)},
    {".zst", "zstd -dcq", std::string_view("\x28\xb5\x2f\xfd", 4)},
};

// Steps run in a fixed order: register classes, create the writer, set file name and encoding,
// ConfigWriter, then InitBySourceTableStruct with an integer "id" and a string "name". BeforeWork
// is left to the caller, so a run can be completed or abandoned.
std::unique_ptr<TFileExportOptions> MakeWriter(const TFormat& format, const std::string& path) {
  RegisterSqliteDBClasses();
  RegisterWriterClasses();
  std::unique_ptr<TFileExportOptions> options = format.make();
  // The sheet name "data" is what CheckWorkbookRows expects to find.
  if (auto* excel = dynamic_cast<TExcelExportOptions*>(options.get())) excel->SheetName = "data";
  options->SetDestFile(path);
  options->CreateWriter();
  options->Writer()->SetFileName(path);
  options->Writer()->SetEncoding("UTF-8");
  options->ConfigWriter();
  TTableStruct source;
  source.SetTable("t");
  source.SetSelectedNames({"id", "name"});
  source.FieldTypes().Set("id", ftInteger);
  source.FieldTypes().Set("name", ftString);
  options->Writer()->InitBySourceTableStruct(source);
  return options;
}

// Rows first .. first + count - 1, long enough that the text formats pass
// through many full buffers.
void WriteSomeRows(TDataWriter& writer, int first, int count) {
  for (int i = first; i < first + count; ++i) {
    writer.NewRecord();
    writer.SetValue(0, std::to_string(i));
    // The text mixes a non-ASCII letter, markup characters, double quotes and a comma, so each
    // format's escaping is exercised on every row.
    writer.SetValue(1, "row " + std::to_string(i) + " \xc3\xa4 <&> \"quoted\", with some more text to compress");
    writer.Write();
  }
}

// One complete run; the options, and with them the writer, are destroyed on return.
void Export(const TFormat& format, const std::string& path, int first, int count) {
  std::unique_ptr<TFileExportOptions> options = MakeWriter(format, path);
  options->Writer()->BeforeWork();
  WriteSomeRows(*options->Writer(), first, count);
  options->Writer()->AfterWork();
}

// The content of a compressed file, by the standard tool.
std::string Decompressed(const TCompressionCase& compression, const std::string& path, const std::string& to) {
  // The paths are placed in single quotes for the shell. A nonzero status is reported, but the
  // output file is still read and returned.
  const int status = RunCommand(std::string(compression.decompress) + " '" + path + "' > '" + to + "'");
  EXPECT_EQ(status, 0) << compression.decompress << " " << path;
  return ReadFile(to);
}

// File names only, one level deep, for comparing what a folder holds.
std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Every cell of a workbook written with the header and then the rows of
// each range (first, last) in turn, read with the workbook's standard reader.
std::string CheckWorkbookRows(const std::string& dir, const std::string& path,
                              const std::vector<std::pair<int, int>>& ranges) {
  // Row 0 is the header; the id cells are marked true and the name cells false in TExpectedCell.
  std::vector<test::TExpectedCell> cells{{"data", 0, 0, false, "id"}, {"data", 0, 1, false, "name"}};
  // The sheet row keeps counting across ranges: {{1, 10}, {100, 104}} puts ids 1..10 on rows 1..10
  // and ids 100..104 on rows 11..15.
  int row = 1;
  for (const auto& [first, last] : ranges)
    for (int i = first; i <= last; ++i, ++row) {
      cells.push_back({"data", row, 0, true, std::to_string(i)});
      cells.push_back({"data", row, 1, false,
                       "row " + std::to_string(i) + " \xc3\xa4 <&> \"quoted\", with some more text to compress"});
    }
  // An empty string means every expected cell matched.
  return test::CompareWorkbook(dir, path, {"data"}, cells);
}

class CompressedOutput : public ::testing::TestWithParam<TFormat> {};

// Every format, both compressions: the file is compressed, and the standard
// tool reads it back as the uncompressed export (a workbook: as the same
// workbook, read with its standard reader).
TEST_P(CompressedOutput, ReadsBackAsThePlainExport) {
  const TFormat& format = GetParam();
  TTempDir dir;
  // Workbooks get fewer rows; 20000 text rows pass through many full compression buffers.
  const int rows = format.workbook ? 2000 : 20000;
  const std::string plain = dir.File(format.file);
  // The uncompressed export is the reference each compressed one is compared with.
  Export(format, plain, 1, rows);
  for (const TCompressionCase& compression : kCompressions) {
    SCOPED_TRACE(compression.extension);
    const std::string path = plain + compression.extension;
    Export(format, path, 1, rows);
    const std::string packed = ReadFile(path);
    ASSERT_GE(packed.size(), compression.magic.size());
    // The file must start with the chosen compression's bytes, proving it was compressed and not
    // written plain.
    EXPECT_EQ(packed.substr(0, compression.magic.size()), compression.magic);
    const std::string unpackedPath =
        dir.File(std::string("unpacked") + compression.extension + fs::path(format.file).extension().string());
    const std::string unpacked = Decompressed(compression, path, unpackedPath);
    if (format.workbook) {
      EXPECT_EQ(CheckWorkbookRows(dir.Path(), unpackedPath, {{1, rows}}), "");
    } else {
      EXPECT_EQ(unpacked, ReadFile(plain));
      // The repetitive rows must shrink to under a quarter, which a plain copy with a compressed
      // header could not reach.
      EXPECT_LT(packed.size(), unpacked.size() / 4);
    }
  }
  // Nothing is left beside the outputs.
  for (const std::string& name : Names(dir.Path()))
    if (name.find(".tmp") != std::string::npos) ADD_FAILURE() << "left behind: " << name;
}

// A stopped run leaves the earlier compressed file and its ".bak" as they
// were; a complete one keeps the earlier file as ".bak", byte for byte.
TEST_P(CompressedOutput, BackupAndStoppedRunAsForAnyOutput) {
  const TFormat& format = GetParam();
  for (const TCompressionCase& compression : kCompressions) {
    SCOPED_TRACE(compression.extension);
    // A fresh folder per compression, so the name sets below see only this case's files.
    TTempDir dir;
    const std::string name = std::string(format.file) + compression.extension;
    const std::string path = dir.File(name);
    Export(format, path, 1, 10);
    const std::string earlier = ReadFile(path);
    // The backup is given distinct content so an overwrite of it would show.
    WriteFile(path + ".bak", "older");
    {
      std::unique_ptr<TFileExportOptions> options = MakeWriter(format, path);
      TFileWriter& writer = *options->Writer();
      writer.BeforeWork();
      WriteSomeRows(writer, 100, 3000);
      // The writer is abandoned after BeforeWork and 3000 rows, and AbandonWork must report
      // success.
      EXPECT_TRUE(writer.AbandonWork());
    }
    // After the stopped run the destination, its backup and the folder listing are exactly as
    // before.
    EXPECT_EQ(ReadFile(path), earlier);
    EXPECT_EQ(ReadFile(path + ".bak"), "older");
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{name, name + ".bak"}));

    // A complete run moves the earlier file to ".bak" byte for byte, replacing "older".
    Export(format, path, 100, 5);
    EXPECT_EQ(ReadFile(path + ".bak"), earlier);
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{name, name + ".bak"}));
    const std::string unpackedPath = dir.File(std::string("unpacked") + fs::path(format.file).extension().string());
    const std::string unpacked = Decompressed(compression, path, unpackedPath);
    if (format.workbook) {
      // The earlier workbook is read (decompressed) and continued: its rows
      // stay above the new ones.
      EXPECT_EQ(CheckWorkbookRows(dir.Path(), unpackedPath, {{1, 10}, {100, 104}}), "");
    } else {
      // Text formats are replaced, not continued; "row 10 " with its trailing space cannot match
      // "row 100 ", so it only finds a row left from the first export.
      EXPECT_NE(unpacked.find("row 104 "), std::string::npos);
      EXPECT_EQ(unpacked.find("row 10 "), std::string::npos);
    }
  }
}

// Test names take the format name, for example
// "Formats/CompressedOutput.ReadsBackAsThePlainExport/xlsx".
INSTANTIATE_TEST_SUITE_P(Formats, CompressedOutput, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

// An earlier compressed workbook that is not a complete compressed file is
// not continued: the export fails before anything changed.
TEST(CompressedWorkbook, BrokenEarlierFileFailsAndStaysAsItWas) {
  // Index 5 is the xlsx entry of kFormats, so this depends on the array's order.
  const TFormat& xlsx = kFormats[5];
  for (const TCompressionCase& compression : kCompressions) {
    SCOPED_TRACE(compression.extension);
    TTempDir dir;
    const std::string path = dir.File(std::string("book.xlsx") + compression.extension);
    Export(xlsx, path, 1, 10);
    const std::string whole = ReadFile(path);
    // Half the bytes make a stream that stops part-way.
    const std::string cut = whole.substr(0, whole.size() / 2);
    WriteFile(path, cut);
    std::unique_ptr<TFileExportOptions> options = MakeWriter(xlsx, path);
    try {
      // BeforeWork reads the earlier workbook to continue it, so the broken file must make it
      // throw.
      options->Writer()->BeforeWork();
      ADD_FAILURE() << "a cut compressed workbook was read";
    } catch (const Exception& e) {
      EXPECT_NE(std::string(e.what()).find("is not a complete"), std::string::npos) << e.what();
    }
    // The failure came before any change: the cut file is untouched and no backup or scratch file
    // exists.
    EXPECT_EQ(ReadFile(path), cut);
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{fs::path(path).filename().string()}));
  }
}

// A complete compressed file that holds no workbook: the message names the
// destination (not the scratch file the workbook was read from).
TEST(CompressedWorkbook, MessagesNameTheDestination) {
  // Indexes 5 and 6 are the xlsx and xls entries.
  for (const TFormat* format : {&kFormats[5], &kFormats[6]}) {
    SCOPED_TRACE(format->name);
    TTempDir dir;
    const std::string path = dir.File(std::string(format->file) + ".gz");
    WriteFile(dir.File("plain"), "no workbook at all\n");
    // A valid gzip stream whose content is not a workbook, so decompression succeeds and reading
    // the workbook fails.
    ASSERT_EQ(RunCommand("gzip -c '" + dir.File("plain") + "' > '" + path + "'"), 0);
    const std::string earlier = ReadFile(path);
    std::unique_ptr<TFileExportOptions> options = MakeWriter(*format, path);
    try {
      options->Writer()->BeforeWork();
      ADD_FAILURE() << "a file without a workbook was read";
    } catch (const Exception& e) {
      const std::string message = e.what();
      // The message may not name a /proc/self/fd/ path and must contain the destination path.
      EXPECT_EQ(message.find("/proc/self/fd/"), std::string::npos) << message;
      EXPECT_NE(message.find(path), std::string::npos) << message;
    }
    EXPECT_EQ(ReadFile(path), earlier);
  }
}

// From the cases: only the last extension, in any letter case, picks the compression, while
// "out.gzip", a bare ".gz" and "dir.gz/out" get none. The extension before it picks the workbook:
// xlsx gives Excel2007 and xlsm is Refused. A plain "-" gives Excel2007, while "dir/-" and the
// non-workbook names give Excel97.
TEST(Compression, ChosenByTheLastExtensionFormatByTheOneBefore) {
  struct Case {
    const char* name;
    TCompression compression;
    const char* without;
    TWorkbookKind workbook;
  } cases[] = {
      {"out.csv", TCompression::None, "out.csv", TWorkbookKind::Excel97},
      {"out.csv.gz", TCompression::Gzip, "out.csv", TWorkbookKind::Excel97},
      {"/a.b/out.JSON.GZ", TCompression::Gzip, "/a.b/out.JSON", TWorkbookKind::Excel97},
      {"out.json.zst", TCompression::Zstd, "out.json", TWorkbookKind::Excel97},
      {"book.xlsx.gz", TCompression::Gzip, "book.xlsx", TWorkbookKind::Excel2007},
      {"book.XLSX.Zst", TCompression::Zstd, "book.XLSX", TWorkbookKind::Excel2007},
      {"book.xlsm.gz", TCompression::Gzip, "book.xlsm", TWorkbookKind::Refused},
      {"dir.gz/out", TCompression::None, "dir.gz/out", TWorkbookKind::Excel97},
      {".gz", TCompression::None, ".gz", TWorkbookKind::Excel97},
      {"out.gzip", TCompression::None, "out.gzip", TWorkbookKind::Excel97},
      {"-", TCompression::None, "-", TWorkbookKind::Excel2007},
      {"dir/-", TCompression::None, "dir/-", TWorkbookKind::Excel97},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CompressionOf(c.name), c.compression);
    EXPECT_EQ(WithoutCompressionExtension(c.name), c.without);
    EXPECT_EQ(WorkbookKindOf(c.name), c.workbook);
  }
}

// The stream in pieces of every size, empty ones included, reads back whole.
TEST(Compression, StreamInPiecesReadsBackWhole) {
  TTempDir dir;
  std::string content;
  // The values are i * 7919 % 100003, with a CR LF after every fifth and commas between, until
  // three sink buffers are filled.
  for (int i = 0; content.size() < 3 * TCompressingSink::kBufferSize; ++i)
    content += std::to_string(i * 7919 % 100003) + (i % 5 ? "," : "\r\n");
  for (const TCompressionCase& compression : kCompressions) {
    SCOPED_TRACE(compression.extension);
    std::string packed;
    TCompressingSink sink;
    // Each compressed chunk the sink produces is appended to packed by the callback.
    sink.Start(CompressionOf(std::string("s") + compression.extension),
               [&](std::string_view bytes) { packed.append(bytes); });
    ASSERT_TRUE(sink.Active());
    std::size_t at = 0;
    // Piece sizes follow piece * 3 + 1 modulo 100000: 0, 1, 4, 13, 40, 121, and so on. The first
    // write is empty, later sizes cross buffer edges, and n is cut to what is left.
    for (std::size_t piece = 0; at < content.size(); piece = (piece * 3 + 1) % 100000) {
      const std::size_t n = std::min(piece, content.size() - at);
      sink.Write(std::string_view(content).substr(at, n));
      at += n;
    }
    // Finish must flush the last bytes and make the sink inactive; before it the stream is
    // incomplete.
    sink.Finish();
    EXPECT_FALSE(sink.Active());
    const std::string path = dir.File(std::string("s") + compression.extension);
    WriteFile(path, packed);
    EXPECT_EQ(Decompressed(compression, path, dir.File("s.out")), content);
  }
}

}  // namespace
}  // namespace qb
