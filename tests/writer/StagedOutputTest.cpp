#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <set>
#include <sys/stat.h>

#include "db/SqliteDBClasses.h"
#include "platform/Error.h"
#include "tests/common/TestEnv.h"
#include "tests/writer/WriterTestUtil.h"
#include "writer/ExcelExportOptions.h"
#include "writer/HtmlExportOptions.h"
#include "writer/JsonExportOptions.h"
#include "writer/SqlExportOptions.h"
#include "writer/TxtExportOptions.h"
#include "writer/WriterClasses.h"
#include "writer/XmlExportOptions.h"

// A failing allocator for this test program: once armed with n, the n-th
// allocation after it fails (one allocation only, as when a large request
// finds no memory), so a test can make any allocation of a writer fail.
namespace {
std::atomic<long> gAllocationsBeforeFailure{-1};  // -1: none fails
std::atomic<bool> gAllocationFailed{false};
}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (gAllocationsBeforeFailure.load(std::memory_order_relaxed) >= 0 &&
      gAllocationsBeforeFailure.fetch_sub(1, std::memory_order_relaxed) == 0) {
    gAllocationFailed = true;
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace qb {
namespace {

namespace fs = std::filesystem;

// Arms the failing allocator while it lives.
class TFailingAllocation {
public:
  explicit TFailingAllocation(long n) {
    gAllocationFailed = false;
    gAllocationsBeforeFailure = n;
  }
  ~TFailingAllocation() { gAllocationsBeforeFailure = -1; }
  TFailingAllocation(const TFailingAllocation&) = delete;
  TFailingAllocation& operator=(const TFailingAllocation&) = delete;
};
using test::ReadFile;
using test::TTempDir;
using test::WriteFile;

struct TFormat {
  const char* name;
  const char* file;
  std::function<std::unique_ptr<TFileExportOptions>()> make;
};

void PrintTo(const TFormat& format, std::ostream* out) { *out << format.name; }

const TFormat kFormats[] = {
    {"csv", "out.csv", [] { return std::make_unique<TTxtExportOptions>(); }},
    {"json", "out.json", [] { return std::make_unique<TJsonExportOptions>(); }},
    {"xml", "out.xml", [] { return std::make_unique<TXmlExportOptions>(); }},
    {"html", "out.html", [] { return std::make_unique<THtmlExportOptions>(); }},
    {"sql", "out.sql",
     [] {
       auto options = std::make_unique<TSqlExportOptions>();
       options->SetDestDBType("Sqlite");
       options->DestTable = "t";
       return options;
     }},
    {"xlsx", "out.xlsx", [] { return std::make_unique<TExcelExportOptions>(); }},
    {"xls", "out.xls", [] { return std::make_unique<TExcelExportOptions>(); }},
};

// A writer of the format for path, prepared as the destination options do,
// for a source of two columns.
std::unique_ptr<TFileExportOptions> MakeWriter(const TFormat& format, const std::string& path) {
  RegisterSqliteDBClasses();
  RegisterWriterClasses();
  std::unique_ptr<TFileExportOptions> options = format.make();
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

void WriteSomeRows(TDataWriter& writer, int count) {
  for (int i = 1; i <= count; ++i) {
    writer.NewRecord();
    writer.SetValue(0, std::to_string(i));
    writer.SetValue(1, "row " + std::to_string(i));
    writer.Write();
  }
}

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

mode_t ModeOf(const std::string& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

class TUmaskGuard {
public:
  explicit TUmaskGuard(mode_t mask) : previous_(::umask(mask)) {}
  ~TUmaskGuard() { ::umask(previous_); }

private:
  mode_t previous_;
};

class StagedOutput : public ::testing::TestWithParam<TFormat> {};

// Every format: until the export is complete, the file under its name is the
// earlier one; an export that does not complete leaves it, and its backup,
// as they were, and nothing beside them.
TEST_P(StagedOutput, TheEarlierFileStaysUntilTheExportIsComplete) {
  const TFormat& format = GetParam();
  for (const bool complete : {true, false}) {
    SCOPED_TRACE(complete ? "completed" : "abandoned");
    TTempDir dir;
    const std::string path = dir.File(format.file);
    {  // the earlier export, of one row (a workbook is read by the next one)
      std::unique_ptr<TFileExportOptions> options = MakeWriter(format, path);
      test::WriteRows(*options->Writer(), {{"0", "earlier row"}});
    }
    const std::string earlier = ReadFile(path);
    WriteFile(path + ".bak", "older");
    std::unique_ptr<TFileExportOptions> options = MakeWriter(format, path);
    TFileWriter& writer = *options->Writer();
    writer.BeforeWork();
    WriteSomeRows(writer, 3000);
    EXPECT_EQ(ReadFile(path), earlier);
    EXPECT_EQ(ReadFile(path + ".bak"), "older");
    if (complete) {
      writer.AfterWork();
      EXPECT_NE(ReadFile(path), earlier);
      EXPECT_NE(ReadFile(path), earlier);
      EXPECT_EQ(ReadFile(path + ".bak"), earlier);
    } else {
      EXPECT_TRUE(writer.AbandonWork());
      EXPECT_EQ(ReadFile(path), earlier);
      EXPECT_EQ(ReadFile(path + ".bak"), "older");
    }
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{format.file, std::string(format.file) + ".bak"}));
  }
}

// Every format: a new file follows the umask, a file that replaces one keeps
// its mode.
TEST_P(StagedOutput, NewFilesFollowTheUmaskReplacedFilesKeepTheirMode) {
  const TFormat& format = GetParam();
  TUmaskGuard mask(077);
  TTempDir dir;
  const std::string path = dir.File(format.file);
  {
    std::unique_ptr<TFileExportOptions> options = MakeWriter(format, path);
    test::WriteRows(*options->Writer(), {{"1", "a"}});
  }
  EXPECT_EQ(ModeOf(path), 0600u);
  ::chmod(path.c_str(), 0640);
  {
    std::unique_ptr<TFileExportOptions> options = MakeWriter(format, path);
    test::WriteRows(*options->Writer(), {{"2", "b"}});
  }
  EXPECT_EQ(ModeOf(path), 0640u);
  EXPECT_EQ(ModeOf(path + ".bak"), 0640u);
}

// Every format: a symbolic link at the destination is replaced by the new
// file; the file it names is not touched.
TEST_P(StagedOutput, ALinkAtTheDestinationIsNotWrittenThrough) {
  const TFormat& format = GetParam();
  TTempDir dir;
  const std::string victim = dir.File("victim");
  WriteFile(victim, "someone else's data");
  ::chmod(victim.c_str(), 0600);
  const std::string path = dir.File(format.file);
  fs::create_symlink(victim, path);
  {
    std::unique_ptr<TFileExportOptions> options = MakeWriter(format, path);
    test::WriteRows(*options->Writer(), {{"1", "row 1"}});
  }
  EXPECT_EQ(ReadFile(victim), "someone else's data");
  EXPECT_FALSE(fs::is_symlink(path));
  EXPECT_NE(ReadFile(path).size(), 0u);
  EXPECT_TRUE(fs::is_symlink(path + ".bak"));
}

// Every format: whichever allocation of the writer fails while it writes
// rows and completes the file, the failure reaches the caller, and the
// abandoned export leaves the earlier file and its backup as they were and
// nothing beside them. Each allocation in turn is made to fail, until the
// export completes without reaching the failing one.
TEST_P(StagedOutput, AFailedAllocationNeverLeavesABrokenFile) {
  const TFormat& format = GetParam();
  bool completed = false;
  for (long n = 0; !completed && n < 100000; n = n < 300 ? n + 1 : n * 5 / 4) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    TTempDir dir;
    const std::string path = dir.File(format.file);
    {  // the earlier export, of one row (a workbook is read by the next one)
      std::unique_ptr<TFileExportOptions> options = MakeWriter(format, path);
      test::WriteRows(*options->Writer(), {{"0", "earlier row"}});
    }
    const std::string earlier = ReadFile(path);
    WriteFile(path + ".bak", "older");
    std::unique_ptr<TFileExportOptions> options = MakeWriter(format, path);
    TFileWriter& writer = *options->Writer();
    writer.BeforeWork();
    WriteSomeRows(writer, 20);
    bool failed = false;
    try {
      TFailingAllocation failing(n);
      WriteSomeRows(writer, 20);
      writer.AfterWork();
    } catch (const std::bad_alloc&) {
      failed = true;
    } catch (const Exception& error) {
      failed = true;
      EXPECT_NE(std::string(error.what()).find("memory"), std::string::npos) << error.what();
    }
    if (!failed) {
      // No allocation failed, or one failed and the writer got over it: the
      // file is then complete.
      completed = !gAllocationFailed;
      EXPECT_FALSE(gAllocationFailed) << "an allocation failed and nothing said so";
      EXPECT_EQ(ReadFile(path + ".bak"), earlier);
      EXPECT_NE(ReadFile(path), earlier);
      continue;
    }
    writer.AbandonWork();
    EXPECT_EQ(ReadFile(path), earlier);
    EXPECT_EQ(ReadFile(path + ".bak"), "older");
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{format.file, std::string(format.file) + ".bak"}));
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_TRUE(completed);
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, StagedOutput, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<TFormat>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qb
