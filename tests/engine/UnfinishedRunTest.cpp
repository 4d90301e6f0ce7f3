/*
 * Drives the conversion engine inside the test process to check what an unfinished run leaves on
 * disk. A progress hook on the test outputer makes the source fail, or raises a stop request, once
 * a set number of rows is converted. A file size limit makes writes fail as a full disk would.
 * Each test then checks item statuses, the output lines and the exact names and contents of the
 * output folder: failed output is thrown away, and earlier files and their backups are kept.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <set>
#include <sys/resource.h>

#include "engine/DataConverter.h"
#include "platform/Error.h"
#include "platform/Interrupt.h"
#include "tests/engine/EngineTestEnv.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TEngineTestEnv;
using test::TLinesOutputer;
using test::WriteFile;

const char* kCsv = "DestDelimiter=,\nDestQuotedBy=\"\nEncoding=UTF-8\n";

// Returns the plain file names directly inside folder, without recursing, so a test can assert
// that no temporary or backup file was left.
std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Limits the size of the files the process writes while it lives, as a full
// disk would (the signal such a write raises is ignored: the write fails).
class TFileSizeLimit {
public:
  // SIGXFSZ is ignored before the limit is set, so a write past the limit fails with EFBIG instead
  // of ending the test process. Only the soft limit changes; the hard limit stays as it was.
  explicit TFileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Puts back both the earlier limit and the earlier handler, so the tests that follow write
  // without a limit.
  ~TFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }

private:
  rlimit previous_{};
  void (*previousHandler_)(int) = nullptr;
};

// Forgets a stop request when it ends, so no other test sees it.
struct TInterruptGuard {
  // Clearing on entry as well means a request still pending from before cannot stop this run at
  // once.
  TInterruptGuard() { ClearInterrupt(); }
  ~TInterruptGuard() { ClearInterrupt(); }
};

// A run that fails once its file was started throws the file away: the
// earlier file and its backup stay as they were.
TEST(UnfinishedRun, AFailedRunLeavesTheEarlierFileAsItWas) {
  // sourceFails picks how the item fails, and message is text that must appear in at least one
  // output line.
  struct Case {
    const char* name;
    bool sourceFails;  // else the disk fills
    std::string message;
  } cases[] = {
      {"the source fails in the middle", true, "the source failed"},
      {"the disk fills in the middle", false, std::strerror(EFBIG)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TEngineTestEnv env;
    env.Database.Tables["big"] = test::NumberedTable(40000);
    const std::string path = env.File("out/big.csv");
    fs::create_directories(env.File("out"));
    WriteFile(path, "earlier\r\n");
    WriteFile(path + ".bak", "older\r\n");
    auto session = env.LoadSession("b.uld", "SourceType=Table\nDestType=Csv\nSourceTable=big\nDestFile=" + path +
                                                "\n" + kCsv);
    TLinesOutputer outputer;
    TConvertSessionExecutor* executor = nullptr;
    // The hook reads executor, which env.Run fills through its last argument. Throwing at 30000 of
    // the 40000 rows fails the item after its file has been started.
    outputer.OnProgressHook = [&] {
      if (c.sourceFails && executor->Converter().Status().ConvertedRows == 30000) throw Exception("the source failed");
    };
    {
      std::unique_ptr<TFileSizeLimit> limit;
      // 64 KiB is far less than 40000 rows need, so the write fails part-way. The limit lives only
      // inside this block and is lifted before the files are read back.
      if (!c.sourceFails) limit = std::make_unique<TFileSizeLimit>(64 * 1024);
      // env.Run still returns true here; the failure shows only in the item status and the output
      // lines.
      ASSERT_TRUE(env.Run(*session, outputer, &executor));
    }
    EXPECT_EQ(executor->ItemStatuses(), (std::vector<std::string>{"Failed"}));
    bool named = false;
    for (const std::string& line : outputer.Lines) named = named || line.find(c.message) != std::string::npos;
    EXPECT_TRUE(named) << c.message;
    EXPECT_TRUE(outputer.Has("Output not written, the earlier file stays as it was: To File: " + path));
    EXPECT_FALSE(outputer.Has("Incomplete output, it does not hold every row: To File: " + path));
    EXPECT_TRUE(executor->Converter().OutputDiscarded());
    // The earlier file and its .bak keep their bytes, and Names below shows no temporary file
    // beside them.
    EXPECT_EQ(ReadFile(path), "earlier\r\n");
    EXPECT_EQ(ReadFile(path + ".bak"), "older\r\n");
    EXPECT_EQ(Names(env.File("out")), (std::set<std::string>{"big.csv", "big.csv.bak"}));
  }
}

// A signal stops the run before the next record and throws away the file
// under way; the items before it are complete and none starts after it.
TEST(UnfinishedRun, ASignalStopsTheItemUnderWayAndStartsNoOther) {
  TInterruptGuard guard;
  TEngineTestEnv env;
  for (const char* name : {"t1", "t2", "t3"}) env.Database.Tables[name] = test::NumberedTable(10);
  fs::create_directories(env.File("out"));
  for (const char* name : {"t1", "t2", "t3"}) WriteFile(env.File("out/") + name + ".csv", "earlier\r\n");
  auto session = env.LoadSession("s.ula", "SourceType=TableSet\nDestType=CsvSet\nSelectedItems=t1,t2,t3\n"
                                          "DestFolder=" + env.File("out") + "\n" + kCsv);
  TLinesOutputer outputer;
  TConvertSessionExecutor* executor = nullptr;
  // Counts hook calls made after the stop request. The count is taken before the request within
  // the same call, so only a later record would raise it.
  int recordsAfterSignal = 0;
  outputer.OnProgressHook = [&] {
    if (InterruptSignal() != 0) ++recordsAfterSignal;
    // The request comes at the fourth converted row of t2, the second of the three items.
    if (session->GetSourceItemName() == "t2" && executor->Converter().Status().ConvertedRows == 4)
      RequestInterrupt(SIGTERM);
  };
  ASSERT_TRUE(env.Run(*session, outputer, &executor));
  EXPECT_EQ(recordsAfterSignal, 0);
  // t3 has no status because it never started.
  EXPECT_EQ(executor->ItemStatuses(), (std::vector<std::string>{"Success", "Failed"}));
  EXPECT_FALSE(executor->AllItemsSucceeded());
  const auto stopped = std::find(outputer.Lines.begin(), outputer.Lines.end(), "Stopped");
  ASSERT_NE(stopped, outputer.Lines.end());
  // The three lines from "Stopped" on must follow in this order: the stop, its signal and the
  // discarded t2 file.
  EXPECT_EQ(std::vector<std::string>(stopped, stopped + 3),
            (std::vector<std::string>{"Stopped", "Interrupted by SIGTERM",
                                      "Output not written, the earlier file stays as it was: To File: " +
                                          env.File("out/t2.csv")}));
  EXPECT_TRUE(outputer.Has("Total Convert Records: 10"));
  EXPECT_TRUE(outputer.Has("Converted 2 tables"));
  // Only t1 was replaced, so only t1 gained a .bak, which holds its earlier text. t2 and t3 keep
  // their earlier contents and have no backup.
  EXPECT_EQ(Names(env.File("out")), (std::set<std::string>{"t1.csv", "t1.csv.bak", "t2.csv", "t3.csv"}));
  EXPECT_EQ(ReadFile(env.File("out/t1.csv.bak")), "earlier\r\n");
  EXPECT_EQ(ReadFile(env.File("out/t2.csv")), "earlier\r\n");
  EXPECT_EQ(ReadFile(env.File("out/t3.csv")), "earlier\r\n");
  // t1's new file must hold all ten rows as Python's csv reader reads them.
  EXPECT_EQ(test::CompareWithPythonCsv(env.File("out/t1.csv"), test::TextRows(env.Database.Tables["t1"])), "");
}

// Several tables into one file: a signal in the second throws the whole
// file away, the first table's rows with it.
TEST(UnfinishedRun, ASignalThrowsAwayAFileSharedBySeveralTables) {
  TInterruptGuard guard;
  TEngineTestEnv env;
  for (const char* name : {"a", "b", "c"}) env.Database.Tables[name] = test::NumberedTable(5);
  const std::string path = env.File("all.csv");
  WriteFile(path, "earlier\r\n");
  auto session = env.LoadSession("s.uls", "SourceType=TableSet\nDestType=Csv\nSelectedItems=a,b,c\nDestFile=" +
                                              path + "\n" + kCsv);
  TLinesOutputer outputer;
  TConvertSessionExecutor* executor = nullptr;
  outputer.OnProgressHook = [&] {
    // The stop comes at the second converted row of b, after a's five rows were already written to
    // the shared file.
    if (session->GetSourceItemName() == "b" && executor->Converter().Status().ConvertedRows == 2)
      RequestInterrupt(SIGINT);
  };
  ASSERT_TRUE(env.Run(*session, outputer, &executor));
  // Both started items fail, a as well, because their rows share one file and that file is thrown
  // away. c never starts.
  EXPECT_EQ(executor->ItemStatuses(), (std::vector<std::string>{"Failed", "Failed"}));
  EXPECT_TRUE(outputer.Has("Interrupted by SIGINT"));
  EXPECT_TRUE(outputer.Has("Output not written, the earlier file stays as it was: To File: " + path));
  EXPECT_FALSE(outputer.Has("Incomplete output, it does not hold every row: To File: " + path));
  // No rows count as written, not even a's five.
  EXPECT_TRUE(outputer.Has("Total Convert Records: 0"));
  EXPECT_EQ(ReadFile(path), "earlier\r\n");
  // The folder must hold only the earlier file and the session file, with no backup and no
  // temporary file.
  EXPECT_EQ(Names(env.Dir.Path()), (std::set<std::string>{"all.csv", "s.uls"}));
}

}  // namespace
}  // namespace qb
