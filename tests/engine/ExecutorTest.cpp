/*
 * Tests the session executor and the progress outputers against the in-memory database and the
 * line-collecting outputer from the test environment. Each executor test loads a session from
 * key=value text and may change the database afterwards. It then runs the session and checks the
 * per-item status words, the printed lines and the written files, reading delimited output back
 * through the Python CSV comparison. Stop tests call the executor's Stop from the outputer's
 * progress hook, so the stop lands between records of a chosen item. The outputer tests drive a
 * recording monitor directly to pin down message text, refresh steps and batch-bar counting.
 */
#include <gtest/gtest.h>

#include "engine/DataConverter.h"
#include "engine/EngineClasses.h"
#include "format/DateFormatDialects.h"
#include "source/TableStruct.h"
#include "engine/Outputer.h"
#include "tests/engine/EngineTestEnv.h"

namespace qb {
namespace {

using test::TEngineTestEnv;
using test::TLinesOutputer;

// Appended to every session here: comma delimiter, double-quote quoting and UTF-8, so the Python
// CSV reader can read each file back.
const char* kCsv = "DestDelimiter=,\nDestQuotedBy=\"\nEncoding=UTF-8\n";

// The lines from the first that begins with `first` to the end.
std::vector<std::string> LinesFrom(const std::vector<std::string>& lines, const std::string& first) {
  // std::find compares whole lines, so `first` must equal a line exactly. When nothing matches,
  // the iterator is end() and the result is empty.
  auto it = std::find(lines.begin(), lines.end(), first);
  return {it, lines.end()};
}

TEST(Executor, AnItemThatCannotBeConfiguredFailsAndTheOthersRun) {
  TEngineTestEnv env;
  env.Database.Tables["a"] = test::NumberedTable(2);
  env.Database.Tables["c"] = test::NumberedTable(3);
  env.Database.Tables["b"] = test::NumberedTable(1);
  // Status words follow the selection order a,b,c, not the order the tables were inserted, so b's
  // status is the second word.
  auto session = env.LoadSession("s.ula", "SourceType=TableSet\nDestType=CsvSet\nSelectedItems=a,b,c\nDestFolder=" +
                                              env.File("out") + "\n" + kCsv);
  // The session still lists b, so configuring that item fails. ConfigOne(1) in the expected
  // message is the second selected item, b, and a and c still run.
  env.Database.Tables.erase("b");  // dropped after the session was made
  TLinesOutputer outputer;
  TConvertSessionExecutor* executor = nullptr;
  ASSERT_TRUE(env.Run(*session, outputer, &executor));
  EXPECT_EQ(executor->ItemStatusWords(), (std::vector<std::string>{"Success", "Failed", "Success"}));
  EXPECT_TRUE(outputer.Has("ConvertSessionExecutor.Convert ConvertSession.ConfigOne(1) Exception"));
  EXPECT_TRUE(outputer.Has("no such table: b"));
  // 5 records = a's 2 rows + c's 3 rows, and the failed b adds none. The trailer still counts b
  // among the 3 converted tables and names it with its database path.
  EXPECT_EQ(LinesFrom(outputer.Lines, "Total Convert Records: 5"),
            (std::vector<std::string>{"Total Convert Records: 5", "End Convert", "Total 3 tables", "Converted 3 tables",
                                      "Succeeded 2 tables", "Failed (partly) 1 tables", "Failed (partly) tables:",
                                      "DB: /data/memory.db, Table: b"}));
  // An empty string from the comparison means the file and the rows match.
  EXPECT_EQ(test::CompareWithPythonCsv(env.File("out/c.csv"), test::TextRows(env.Database.Tables["c"])), "");
  EXPECT_EQ(outputer.Lines.front(), "Start Convert");
}

TEST(Executor, AOneItemRunPrintsNoCountLines) {
  TEngineTestEnv env;
  env.Database.Tables["a"] = test::NumberedTable(2);
  auto session = env.LoadSession("a.uld", "SourceType=Table\nDestType=Csv\nSourceTable=a\nDestFile=" +
                                              env.File("a.csv") + "\n" + kCsv);
  TLinesOutputer outputer;
  ASSERT_TRUE(env.Run(*session, outputer));
  // The whole line list is compared, so a one-item run must print no "Total N tables" lines.
  // "Elapsed: 00:00:00" holds because the run takes under the 500 ms that FormatDuration rounds up
  // to a second.
  EXPECT_EQ(outputer.Lines, (std::vector<std::string>{"Start Convert", "From Table: a", "To File: " + env.File("a.csv"),
                                                      "2 records    Elapsed: 00:00:00", "Total Convert Records: 2",
                                                      "End Convert"}));
}

// A stop ends the item under way as a signal does: its output is thrown
// away, the items before it are complete, and no other starts.
TEST(Executor, AStopEndsTheCurrentItemAndStartsNoOther) {
  TEngineTestEnv env;
  // Five tables of 10 rows each.
  for (const char* name : {"t1", "t2", "t3", "t4", "t5"}) env.Database.Tables[name] = test::NumberedTable(10);
  auto session = env.LoadSession("s.ula", "SourceType=TableSet\nDestType=CsvSet\nSelectedItems=t1,t2,t3,t4,t5\n"
                                          "DestFolder=" + env.File("out") + "\n" + kCsv);
  TLinesOutputer outputer;
  TConvertSessionExecutor* executor = nullptr;
  outputer.OnProgressHook = [&] {
    // The hook runs on each progress report, so the stop comes when t2 has converted 4 rows and t1
    // is already complete.
    if (session->GetSourceItemName() == "t2" && executor->Converter().Status().ConvertedRows == 4) executor->Stop();
  };
  ASSERT_TRUE(env.Run(*session, outputer, &executor));
  // Only two status words: t1 succeeded, t2 failed on the stop, and t3 to t5 never start, so they
  // get no status.
  EXPECT_EQ(executor->ItemStatusWords(), (std::vector<std::string>{"Success", "Failed"}));
  EXPECT_TRUE(outputer.Has("Stopped"));
  EXPECT_TRUE(outputer.Has("Stopped by the user"));
  EXPECT_TRUE(outputer.Has("Converted 2 tables"));
  // 10 is t1's rows alone, so the 4 rows t2 had converted are not counted.
  EXPECT_TRUE(outputer.Has("Total Convert Records: 10"));
  EXPECT_EQ(test::CompareWithPythonCsv(env.File("out/t1.csv"), test::TextRows(env.Database.Tables["t1"])), "");
  // t2's partial output is removed, and t3 never got a file.
  EXPECT_FALSE(test::FileExists(env.File("out/t2.csv")));
  EXPECT_FALSE(test::FileExists(env.File("out/t3.csv")));
  // The stop applied to that run only.
  TLinesOutputer again;
  // The same session runs again with a fresh outputer, and all five items get a status.
  ASSERT_TRUE(env.Run(*session, again, &executor));
  EXPECT_EQ(executor->ItemStatusWords().size(), 5u);
}

TEST(Executor, SeveralTablesIntoOneFileSurviveAFailedFirstItemAndAStop) {
  struct Case {
    const char* name;
    const char* items;
    bool dropFirst;
    int stopAfter;  // records of the second item, 0 for no stop
    std::vector<std::string> statuses;
    std::vector<std::string> ids;
  } cases[] = {
      {"first table gone: the others still reach the file", "x,b,c", true, 0, {"Failed", "Success", "Success"},
       {"1", "2", "1", "2", "3"}},
      {"a stop in the middle throws the shared file away", "a,b,c", false, 1, {"Failed", "Failed"}, {}},
  };
  // Each case builds a fresh environment, so dropping x in one case leaves the others untouched.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TEngineTestEnv env;
    env.Database.Tables["x"] = test::NumberedTable(1);
    env.Database.Tables["a"] = test::NumberedTable(1);
    env.Database.Tables["b"] = test::NumberedTable(2);
    env.Database.Tables["c"] = test::NumberedTable(3);
    const std::string path = env.File("all.csv");
    auto session = env.LoadSession("s.uls", std::string("SourceType=TableSet\nDestType=Csv\nSelectedItems=") +
                                                c.items + "\nDestFile=" + path + "\n" + kCsv);
    if (c.dropFirst) env.Database.Tables.erase("x");
    TLinesOutputer outputer;
    TConvertSessionExecutor* executor = nullptr;
    outputer.OnProgressHook = [&] {
      // stopAfter 0 turns the stop off, because the condition short-circuits.
      if (c.stopAfter && session->GetSourceItemName() == "b" &&
          executor->Converter().Status().ConvertedRows == c.stopAfter)
        executor->Stop();
    };
    ASSERT_TRUE(env.Run(*session, outputer, &executor));
    // First case: x fails, while b (2 rows) and c (3 rows) both write to the shared file, giving
    // ids 1,2,1,2,3. Second case: a stop after b's first record fails both a, which had finished,
    // and b, and c never starts.
    EXPECT_EQ(executor->ItemStatusWords(), c.statuses);
    std::vector<std::vector<std::string>> rows;
    // NumberedTable rows are compared as the id and "name" followed by the id.
    for (const std::string& id : c.ids) rows.push_back({id, "name" + id});
    // Read while the session and its writer still exist: the file is whole.
    if (c.ids.empty())
      EXPECT_FALSE(test::FileExists(path));
    else
      EXPECT_EQ(test::CompareWithPythonCsv(path, rows), "");
  }
}

TEST(Executor, WritesTheRecentSessionOnlyWhenAsked) {
  const std::string lines = "SourceType=Table\nDestType=Csv\nSourceTable=a\nDestFile=";
  for (const bool asked : {false, true}) {
    SCOPED_TRACE(asked ? "asked" : "not asked");
    TEngineTestEnv env;
    env.Database.Tables["a"] = test::NumberedTable(2);
    auto session = env.LoadSession("a.uld", lines + env.File("a.csv") + "\n" + kCsv);
    // The executor is built from the registry name instead of env.Run, so SetDumpRecentSession can
    // be set before Execute.
    auto executor = TRttiUtil::Create<TConvertSessionExecutor>(RegistryName("ConvertSessionExecutor"));
    TLinesOutputer outputer;
    executor->SetSession(session.get());
    executor->SetOutputer(&outputer);
    executor->SetDumpRecentSession(asked);
    // The log is captured to check below that the session text is also logged.
    test::TLogCapture log;
    EXPECT_TRUE(executor->Execute());
    const std::string file = GetUserFolder("Quillbarrow") + "recent.uld";
    // ASSERT ends the iteration on a mismatch, so the file is read only when it exists.
    ASSERT_EQ(test::FileExists(file), asked);
    if (!asked) continue;
    const std::string recent = test::ReadFile(file);
    EXPECT_NE(recent.find("SourceTable=a"), std::string::npos) << recent;
    EXPECT_NE(recent.find("DestType=Csv"), std::string::npos) << recent;
    // The session's own file name and recent list stay as they were.
    EXPECT_EQ(session->FileName(), env.File("a.uld"));
    EXPECT_NE(log.Text().find("SourceTable=a"), std::string::npos);
  }
}

// A monitor that records what it was told.
class TRecordingMonitor : public TProgressMonitor {
public:
  std::int64_t Max = 0;
  std::vector<std::int64_t> Progressed;
  // -1 shows that ShowDone was never called.
  std::int64_t Done = -1;
  std::string Message;
  std::string Notification;
  // 0 until SetRefreshStep is called, and then every count is recorded.
  int Step = 0;

  void SetMax(std::int64_t total) override { Max = total; }
  void Progress(std::int64_t count) override {
    // Step 0 is treated as 1 to avoid a modulo by zero. With step 3, only the counts 3, 6, 9 and
    // so on are kept.
    if (count % (Step ? Step : 1) == 0) Progressed.push_back(count);
  }
  void ShowDone(std::int64_t count) override { Done = count; }
  // The comma operator clears both strings in one statement.
  void Reset() override { Message.clear(), Notification.clear(); }
  void Notify(const std::string& text) override { Notification = text; }
  void SetMessage(const std::string& text) override { Message = text; }
  void SetRefreshStep(int step) override { Step = step; }
  void SetStartTime(std::int64_t) override {}
  // Pieces are joined four spaces apart, matching the message text expected below.
  void AppendMessage(const std::string& text) override { Message += "    " + text; }
};

TEST(Outputers, DurationAndRefreshStep) {
  const std::pair<std::int64_t, const char*> durations[] = {
      {0, "00:00:00"}, {499, "00:00:00"}, {500, "00:00:01"}, {3725400, "01:02:05"}, {360000000, "100:00:00"}};
  // Durations round to the nearest second, so 499 ms gives 0 and 500 ms gives 1. 3725400 ms =
  // 3725.4 s = 1 h 2 min 5 s. 360000000 ms is 100 hours, so the hours field neither wraps at 24
  // nor stops at two digits.
  for (const auto& [ms, text] : durations) EXPECT_EQ(FormatDuration(ms), text) << ms;
  // Negative totals and totals up to 100 step by 1, and 250 steps by 3. Both 10000 and 20000 give
  // 100, so the step stops growing at 100.
  const std::pair<std::int64_t, int> steps[] = {{-1, 1}, {0, 1}, {99, 1}, {100, 1}, {250, 3}, {10000, 100}, {20000, 100}};
  for (const auto& [total, step] : steps) EXPECT_EQ(ProgressStep(total), step) << total;
}

TEST(Outputers, TheWindowOutputerReportsFailuresAndTheStop) {
  TConvertStatus status;
  TRecordingMonitor monitor;
  std::vector<std::string> memo;
  TProgressConvertOutputer outputer;
  // Bind takes the monitor, a callback that appends a memo line and one that clears the memo.
  outputer.Bind(&monitor, [&](const std::string& line) { memo.push_back(line); }, [&] { memo.clear(); });
  outputer.SetStatus(&status);
  outputer.Attach();
  status.TotalRows = 250;
  status.Start();
  // Start passes the step derived from TotalRows to the monitor: 250 gives 3, as in the table
  // above.
  EXPECT_EQ(monitor.Step, 3);
  status.ConvertedRows = 7;
  TConvertStatus::Fire(status.OnProgress);
  status.ErrorCount = 3;
  status.ErrorText = "Set Value Error";
  status.StopMessage = "Maxinum error count (2) exceeded. ";
  status.SourceDesc = "From Table: t";
  status.DestDesc = "To File: /x.csv";
  status.Finish();
  EXPECT_EQ(monitor.Done, 7);
  // The finished message lists records, elapsed time, source and destination, then the error
  // count. The memo receives the same text.
  EXPECT_EQ(monitor.Message, "7 records,    Elapsed: 00:00:00.    From Table: t,    To File: /x.csv.    3 rows can not convert.");
  EXPECT_EQ(memo.back(), monitor.Message);
  // The notification pairs a fixed prefix with StopMessage as given.
  EXPECT_EQ(monitor.Notification, "Error, please see log.    Maxinum error count (2) exceeded. ");
}

TEST(Outputers, AFailedItemDoesNotAdvanceTheBatchBar) {
  TRecordingMonitor monitor;
  TProgressBatchOutputer batch;
  batch.Bind(&monitor);
  batch.StartBatch();
  batch.SetItemCount(3);
  // Three items in turn: Success, Failed and Partly, each given a source, a status and a
  // destination.
  for (const TItemStatus status : {TItemStatus::Success, TItemStatus::Failed, TItemStatus::Partly}) {
    batch.SetItemSource("t");
    batch.SetItemStatus(status);
    batch.SetItemDest("t.csv");
  }
  EXPECT_EQ(monitor.Max, 3);
  // Success and Partly each advance the bar and Failed does not, so 2 of 3 are counted.
  EXPECT_EQ(batch.ItemsCounted(), 2);
  EXPECT_EQ(monitor.Progressed.back(), 2);
  batch.SetTotalRecords(12);
  EXPECT_NE(monitor.Message.find("Total Records: 12"), std::string::npos);
}

TEST(Outputers, TableStructuresDetectDateFormatsOnceInstalled) {
  struct TFactoryGuard {
    // Swapping in an empty factory saves the current one, and the destructor puts it back, so
    // later tests see the factory they had before.
    TDateFormatDetectorFactory previous = SetDateFormatDetectorFactory({});
    ~TFactoryGuard() { SetDateFormatDetectorFactory(std::move(previous)); }
  } guard;
  InstallDateFormatDetectorFactory();
  RegisterDateFormatParsers();
  // The empty kind, Sqlite, MySQL and an unknown kind all detect the ISO date format, so an
  // unknown kind still gets a working parser.
  for (const char* kind : {"", "Sqlite", "MySQL", "Nowhere"}) {
    SCOPED_TRACE(kind);
    TTableStruct table;
    table.SetDBType(kind);
    const TSampleRows rows = {{"2024-01-31"}, {"2024-02-29"}};
    EXPECT_EQ(table.DateFormatParser().DetectColumnFormat(rows, 0), "yyyy-mm-dd");
  }
  // Each table structure reaches the parser of its own kind.
  TTableStruct mysql;
  mysql.SetDBType("MySQL");
  // The MySQL parser turns the format name into a strftime-style pattern.
  EXPECT_EQ(mysql.DateFormatParser().FormatName("yyyy-mm-dd"), "%Y-%m-%d");
}

TEST(Outputers, RegisteredUnderTheFactoryNames) {
  TEngineTestEnv env;
  // The factory chooses the executor from the session file name.
  EXPECT_NE(dynamic_cast<TConvertSessionExecutor*>(env.Factory.NewExecutor("x.uld").get()), nullptr);
  auto outputer = env.Factory.NewOutputer("x.uld", env.File("run.log"));
  ASSERT_NE(dynamic_cast<TLogConvertOutputer*>(outputer.get()), nullptr);
  outputer->Output("line one");
  // Log lines get a bracketed prefix and end with CRLF.
  EXPECT_NE(test::ReadFile(env.File("run.log")).find("] line one\r\n"), std::string::npos);
}

}  // namespace
}  // namespace qb
