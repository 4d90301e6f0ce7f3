#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <pthread.h>
#include <sys/resource.h>
#include <zlib.h>

#include "tests/common/TestEnv.h"
#include "tests/writer/ExcelTestUtil.h"
#include "tests/writer/WriterTestUtil.h"
#include "writer/EntryCompressor.h"
#include "writer/ExcelWriter.h"
#include "writer/TextFileOutput.h"

namespace qb {
namespace {

using test::CompareWorkbook;
using test::ReadFile;
using test::TExpectedCell;
using test::TTempDir;
using test::TValueRow;

namespace fs = std::filesystem;

// Letters that compress poorly, the same for the same seed.
std::string Scrambled(std::uint32_t seed, std::size_t length) {
  std::string text;
  std::uint32_t x = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < length; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    text += static_cast<char>('a' + x % 26);
  }
  return text;
}

// The raw deflate stream inflated again, or a description of what is wrong with it.
std::string Inflate(const std::string& compressed, bool& ok) {
  z_stream z{};
  inflateInit2(&z, -MAX_WBITS);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  z.avail_in = static_cast<uInt>(compressed.size());
  std::string out;
  char chunk[65536];
  int rc = Z_OK;
  do {
    z.next_out = reinterpret_cast<Bytef*>(chunk);
    z.avail_out = sizeof chunk;
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(chunk, sizeof chunk - z.avail_out);
  } while (rc == Z_OK);
  // The stream ends where its data ends: nothing follows its last block.
  ok = rc == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  return out;
}

std::uint32_t Crc(const std::string& data) {
  const auto* bytes = reinterpret_cast<const Bytef*>(data.data());
  return static_cast<std::uint32_t>(crc32(0, bytes, static_cast<uInt>(data.size())));
}

// Every entry comes out as one deflate stream holding exactly the bytes
// handed over, with their size and CRC, however they were cut; one
// compressor serves entry after entry.
TEST(EntryCompressor, EachEntryIsOneStreamOfExactlyItsBytes) {
  struct Case {
    const char* name;
    std::vector<std::string> buffers;
  };
  std::vector<std::string> markup, scrambled, withEmpty;
  for (int i = 0; i < 40; ++i) {
    std::string rows;
    for (int r = 0; r < 2000; ++r)
      rows += "<row r=\"" + std::to_string(i * 2000 + r) + "\"><c><v>" + std::to_string(r * 7) + "</v></c></row>";
    markup.push_back(rows);
  }
  for (int i = 0; i < 12; ++i) scrambled.push_back(Scrambled(static_cast<std::uint32_t>(i), 300000));
  withEmpty = {"", "a", "", std::string(1 << 20, 'b'), "", "c"};
  const Case cases[] = {
      {"no data at all", {}},
      {"one small buffer", {"<sheetData/>"}},
      {"many buffers of markup", markup},
      {"buffers that hardly compress", scrambled},
      {"empty buffers among full ones", withEmpty},
  };
  TEntryCompressor compressor(256 * 1024);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string compressed, expected;
    compressor.Begin([&](std::string_view bytes) { compressed.append(bytes); });
    std::string buffer;
    for (const std::string& data : c.buffers) {
      buffer = data;
      expected += data;
      compressor.Put(buffer);
      EXPECT_TRUE(buffer.empty());
    }
    const TEntryCompressor::TResult result = compressor.Finish();
    bool ok = false;
    EXPECT_EQ(Inflate(compressed, ok), expected);
    EXPECT_TRUE(ok);
    EXPECT_EQ(result.Size, expected.size());
    EXPECT_EQ(result.Crc, Crc(expected));
  }
}

// A sink that fails (a full disk) fails the entry: the caller hears of it at
// its next hand-over or at the end, and the next entry starts afresh.
TEST(EntryCompressor, AFailingSinkReachesTheCaller) {
  TEntryCompressor compressor(64 * 1024);
  std::size_t written = 0;
  compressor.Begin([&](std::string_view bytes) {
    if (written + bytes.size() > 100000) throw EFileOutputError("Cannot write part: no space");
    written += bytes.size();
  });
  int raised = 0;
  std::string buffer;
  for (int i = 0; i < 40; ++i) {
    buffer = Scrambled(static_cast<std::uint32_t>(i), 64 * 1024);
    try {
      compressor.Put(buffer);
    } catch (const EFileOutputError& e) {
      ++raised;
      EXPECT_STREQ(e.what(), "Cannot write part: no space");
    }
  }
  EXPECT_GT(raised, 0);
  EXPECT_THROW(compressor.Finish(), EFileOutputError);

  std::string compressed;
  compressor.Begin([&](std::string_view bytes) { compressed.append(bytes); });
  buffer = "after the failure";
  compressor.Put(buffer);
  EXPECT_EQ(compressor.Finish().Size, 17u);
  bool ok = false;
  EXPECT_EQ(Inflate(compressed, ok), "after the failure");
  EXPECT_TRUE(ok);
}

// Destroying the compressor with work under way ends its thread before the
// destructor returns: no byte reaches the sink afterwards.
TEST(EntryCompressor, DestroyingItAbandonsTheEntryAndEndsTheThread) {
  std::atomic<bool> destroyed{false};
  std::atomic<int> lateCalls{0};
  std::atomic<std::size_t> bytesSeen{0};
  {
    TEntryCompressor compressor(256 * 1024);
    compressor.Begin([&](std::string_view bytes) {
      if (destroyed) ++lateCalls;
      bytesSeen += bytes.size();
    });
    std::string buffer;
    for (int i = 0; i < 8; ++i) {
      buffer = Scrambled(static_cast<std::uint32_t>(i), 256 * 1024);
      compressor.Put(buffer);
    }
  }
  destroyed = true;
  EXPECT_EQ(lateCalls.load(), 0);
}

// The signals that stop a run are blocked in the compressor's thread, so they
// reach the thread that runs the export.
TEST(EntryCompressor, StopSignalsGoToTheExportsThread) {
  TEntryCompressor compressor(1024);
  std::vector<int> unblocked;
  compressor.Begin([&](std::string_view) {
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
      if (!sigismember(&mask, signal)) unblocked.push_back(signal);
  });
  std::string buffer = "data";
  compressor.Put(buffer);
  compressor.Finish();
  EXPECT_TRUE(unblocked.empty());
  // The caller's own mask is as it was.
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  EXPECT_FALSE(sigismember(&mask, SIGINT));
}

// ------------------------------------------------------------ whole workbooks

struct TSource {
  TTableStruct Struct;
  TSource() {
    Struct.SetSelectedNames({"id", "amount", "note"});
    Struct.FieldTypes().Set("id", ftInteger);
    Struct.FieldTypes().Set("amount", ftFloat);
    Struct.FieldTypes().Set("note", ftString);
  }
};

void SetUpWriter(TDirectExcelWriter& writer, TTableStruct& source, const std::string& path, int limit,
                 const std::string& saveType) {
  writer.SetFileName(path);
  writer.SetSheetName("rows");
  writer.SetRecordLimit(limit);
  writer.SetSaveType(saveType);
  writer.InitBySourceTableStruct(source);
}

// A note that needs escaping, has characters beyond ASCII and varies in length.
std::string Note(int i) {
  std::string note = i % 5 == 0 ? "  leading spaces " : "";
  note += "row " + std::to_string(i) + " <&> \"\xC3\xBC\xE2\x80\x94\" ";
  note += Scrambled(static_cast<std::uint32_t>(i), static_cast<std::size_t>(i % 97));
  return note;
}

// Makes a workbook with openpyxl: a sheet "rows" holding a header and one
// value, and a sheet "other" after it.
void MakeWorkbook(const std::string& dir, const std::string& path) {
  std::string output;
  ASSERT_EQ(test::RunPython(dir, "import openpyxl\nwb = openpyxl.Workbook()\nws = wb.active\nws.title = 'rows'\n"
                                 "ws['A1'] = 'old header'\nws['A2'] = 'old value'\n"
                                 "wb.create_sheet('other')['B2'] = 'kept'\nwb.save('" +
                                     path + "')\n",
                            &output),
            0)
      << output;
}

// Many megabytes of sheet markup, handed over buffer by buffer, come back
// exactly: into new sheets (the compressor goes from entry to entry) and
// below the rows of a sheet that was there (its old markup goes through the
// compressor as well). The package's CRCs are checked too.
TEST(XlsxCompression, ALargeSheetOverManyBuffersReadsBackExactly) {
  struct Case {
    const char* name;
    bool existing;
    const char* saveType;
    std::vector<std::string> sheets;
  };
  const Case cases[] = {
      {"a new workbook over two sheets", false, "Replace", {"rows", "rows_2"}},
      {"rows appended to a sheet of a workbook", true, "Append", {"rows", "other", "rows_2"}},
  };
  constexpr int kRows = 24000;
  constexpr int kLimit = 16000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTempDir dir;
    const std::string path = dir.File("big.xlsx");
    if (c.existing) MakeWorkbook(dir.Path(), path);
    TSource source;
    TDirectExcelWriter writer;
    SetUpWriter(writer, source.Struct, path, kLimit, c.saveType);
    std::vector<TValueRow> rows;
    std::vector<TExpectedCell> expected;
    const int firstRow = c.existing ? 2 : 1;  // below the old value, or below the header
    int sheet = 0, row = firstRow;
    if (c.existing) expected.push_back({"rows", 1, 0, false, "old value"});
    for (const char* name : {"rows", "rows_2"})
      if (!(c.existing && std::string(name) == "rows"))
        for (int col = 0; col < 3; ++col)
          expected.push_back({name, 0, col, false, std::vector<std::string>{"id", "amount", "note"}[col]});
    if (c.existing) expected.push_back({"rows", 0, 0, false, "old header"});
    for (int i = 0; i < kRows; ++i) {
      if (row == kLimit) {
        ++sheet;
        row = 1;
      }
      const std::string amount = std::to_string(i) + ".25";
      rows.push_back({std::to_string(i * 1000003LL), i % 7 == 0 ? std::nullopt : std::optional(amount), Note(i)});
      const std::string name = sheet == 0 ? "rows" : "rows_2";
      expected.push_back({name, row, 0, true, std::to_string(i * 1000003LL)});
      if (i % 7 != 0) expected.push_back({name, row, 1, true, amount});
      expected.push_back({name, row, 2, false, Note(i)});
      ++row;
    }
    test::WriteRows(writer, rows);
    EXPECT_EQ(CompareWorkbook(dir.Path(), path, c.sheets, expected), "");
    // The sheet took many buffers.
    std::string output;
    EXPECT_EQ(test::RunPython(dir.Path(),
                              "import sys, zipfile\nz = zipfile.ZipFile('" + path +
                                  "')\nbad = z.testzip()\n"
                                  "big = max(i.file_size for i in z.infolist())\n"
                                  "print(bad or '', big)\nsys.exit(1 if bad or big < 8 * 256 * 1024 else 0)\n",
                              &output),
              0)
        << output;
  }
}

// Numbers keep their value, whole ones (written as integers) as well as the
// others, at the edges of what a cell's number holds exactly.
TEST(XlsxCompression, NumbersReadBackWithTheirValue) {
  const std::vector<std::string> numbers = {"0",     "-0",    "7",      "-42",  "1000000", "1e20",
                                            "9007199254740992", "-9007199254740992", "0.1", "-2.5", "1e300",
                                            "1.7976931348623157e308", "5e-324", "123456.789"};
  TTempDir dir;
  const std::string path = dir.File("numbers.xlsx");
  TSource source;
  TDirectExcelWriter writer;
  SetUpWriter(writer, source.Struct, path, 65536, "Replace");
  std::vector<TValueRow> rows;
  std::vector<TExpectedCell> expected;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    rows.push_back({numbers[i], numbers[i], std::nullopt});
    expected.push_back({"rows", static_cast<int>(i) + 1, 0, true, numbers[i]});
    expected.push_back({"rows", static_cast<int>(i) + 1, 1, true, numbers[i]});
  }
  for (int col = 0; col < 3; ++col)
    expected.push_back({"rows", 0, col, false, std::vector<std::string>{"id", "amount", "note"}[col]});
  test::WriteRows(writer, rows);
  EXPECT_EQ(CompareWorkbook(dir.Path(), path, {"rows"}, expected), "");
}

// Limits the size of the files the process writes while it lives, as a full
// disk would (the signal such a write raises is ignored: the write fails).
class TFileSizeLimit {
public:
  explicit TFileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~TFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
  rlimit previous_{};
  void (*previousHandler_)(int) = nullptr;
};

// The disk fills while the compressor's thread writes a sheet, or the export
// stops with sheets under way: the export fails with the system's reason
// (or simply ends), and the workbook that was there stays as it was.
TEST(XlsxCompression, AFailedOrStoppedExportLeavesTheEarlierWorkbook) {
  struct Case {
    const char* name;
    bool diskFills;
  };
  const Case cases[] = {{"the disk fills under the compressor", true}, {"the export stops midway", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTempDir dir;
    const std::string path = dir.File("book.xlsx");
    MakeWorkbook(dir.Path(), path);
    const std::string before = ReadFile(path);
    TSource source;
    std::string message;
    {
      auto writer = std::make_unique<TDirectExcelWriter>();
      SetUpWriter(*writer, source.Struct, path, 65536, "Replace");
      std::optional<TFileSizeLimit> limit;
      if (c.diskFills) limit.emplace(256 * 1024);
      try {
        writer->BeforeWork();
        for (int i = 0; i < 6000; ++i) {
          writer->NewRecord();
          writer->SetValue(0, std::to_string(i));
          writer->SetValue(2, Scrambled(static_cast<std::uint32_t>(i), 300));
          writer->Write();
        }
        if (c.diskFills) writer->AfterWork();
      } catch (const EFileOutputError& e) {
        message = e.what();
      }
      // Stopped or failed, the writer is dropped without saving.
    }
    if (c.diskFills) {
      EXPECT_NE(message.find("Cannot write part xl/worksheets/"), std::string::npos) << message;
      EXPECT_NE(message.find(std::strerror(EFBIG)), std::string::npos) << message;
    } else {
      EXPECT_EQ(message, "");
    }
    EXPECT_EQ(ReadFile(path), before);
    for (const auto& entry : fs::directory_iterator(dir.Path()))
      EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
  }
}

}  // namespace
}  // namespace qb
