/*
 * Tests how a conversion handles records the destination refuses, using the refusing writer and
 * in-memory tables. Refused and unreadable records are counted, refused ones are copied to a
 * per-table bad-record file in the user's documents, and the loop stops once the count passes
 * ErrorsToAllow. Further tests cover replacing that file (the earlier one kept as ".bak" only when
 * a new one is written), links planted at its name, its permissions, and exact quoting of its
 * lines and of large values. The rest cover the logging limit for write failures and a full disk
 * or exhausted memory, which fail the item without counting records.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "engine/DataConverter.h"
#include "platform/Utf8.h"
#include "tests/engine/EngineTestEnv.h"

namespace qb {
namespace {

using test::TEngineTestEnv;
using test::TLinesOutputer;
using test::TMemoryTable;

// Appended to every session: comma delimiter, double-quote quoting, UTF-8.
const char* kCsv = "DestDelimiter=,\nDestQuotedBy=\"\nEncoding=UTF-8\n";

// Where the refused records of a table are expected, e.g. table r gives ".../r_bad.csv" under the
// user's documents.
std::string BadFile(const TEngineTestEnv& env, const std::string& table) {
  return env.User.Documents() + "/Quillbarrow/" + table + "_bad.csv";
}

// Rows 1..count with the value "v<i>", except those given, whose value is
// the one given.
TMemoryTable TableWith(int count, const std::map<int, std::string>& values) {
  TMemoryTable table{{"id", "value"}, {ftLargeint, ftWideString}, {}, {}};
  for (int i = 1; i <= count; ++i) {
    auto it = values.find(i);
    table.Rows.push_back({std::to_string(i), it == values.end() ? "v" + std::to_string(i) : it->second});
  }
  return table;
}

std::map<int, std::string> Every(int step, int count, const std::string& value) {
  std::map<int, std::string> values;
  // Every(3, 30, "bad") marks rows 3, 6, ..., 30 as "bad3" ... "bad30": ten rows.
  for (int i = step; i <= count; i += step) values[i] = value + std::to_string(i);
  return values;
}

TEST(ErrorPolicy, FailedRecordsAreCountedCopiedAndStopTheLoopPastTheLimit) {
  // The loop stops only once the count exceeds the limit: with every record refused and 50
  // allowed, 51 fail. Two refused with 2 allowed does not stop, and 0 allowed sets no limit.
  struct Case {
    const char* name;
    int rows;
    std::map<int, std::string> values;
    long long allowed;
    std::int64_t errors;
    std::int64_t converted;
    std::string stopMessage;
    std::string status;
  } cases[] = {
      {"every record refused, 50 allowed: 51 fail, then the loop stops", 100, Every(1, 100, "bad"), 50, 51, 0,
       "Maxinum error count (50) exceeded. ", "Partly"},
      {"no limit: every record is tried", 30, Every(3, 30, "bad"), 0, 10, 20, "", "Partly"},
      {"within the limit", 10, {{2, "bad2"}, {7, "bad7"}}, 5, 2, 8, "", "Partly"},
      {"exactly the limit does not stop", 6, {{1, "bad1"}, {2, "bad2"}}, 2, 2, 4, "", "Partly"},
      {"refused at Write", 5, {{1, "nowrite1"}, {2, "nowrite2"}, {4, "nowrite4"}}, 50, 3, 2, "", "Partly"},
      {"nothing refused", 5, {}, 50, 0, 5, "", "Success"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TEngineTestEnv env;
    // The refusing options are registered before the session is loaded.
    env.UseRefusingWriter();
    env.Database.Tables["r"] = TableWith(c.rows, c.values);
    // A bad-record file of an earlier run is kept as ".bak" by a run that
    // refuses records, and left as it was by one that refuses none.
    std::filesystem::create_directories(env.User.Documents() + "/Quillbarrow");
    test::WriteFile(BadFile(env, "r"), "old\r\n");
    const std::string path = env.File("r.csv");
    auto session = env.LoadSession("r.uld", "SourceType=Table\nDestType=Csv\nSourceTable=r\nDestFile=" + path +
                                                "\nErrorsToAllow=" + std::to_string(c.allowed) + "\n" + kCsv);
    TLinesOutputer outputer;
    TConvertSessionExecutor* executor = nullptr;
    // Run succeeds even when records fail; the failures show in the status.
    ASSERT_TRUE(env.Run(*session, outputer, &executor));
    const TConvertStatus& status = executor->Converter().Status();
    EXPECT_EQ(status.ErrorCount, c.errors);
    EXPECT_EQ(status.ConvertedRows, c.converted);
    EXPECT_EQ(status.StopMessage, c.stopMessage);
    // One status word per item: "Partly" when any record failed, "Success" when none did.
    EXPECT_EQ(executor->ItemStatusWords(), (std::vector<std::string>{c.status}));
    if (!c.stopMessage.empty()) {
      EXPECT_TRUE(outputer.Has(c.stopMessage));
    }

    // The destination holds exactly the records that were not refused (up to
    // the stop); the bad-record file exactly the refused ones, as read.
    std::vector<std::vector<std::string>> written, refused;
    int handled = 0;
    for (const auto& row : test::TextRows(env.Database.Tables["r"])) {
      // The walk stops once as many refused rows as counted errors are seen. With 51 errors in the
      // first case, it stops after row 51 and written stays empty.
      if (static_cast<std::int64_t>(refused.size()) == c.errors) break;
      ++handled;
      if (row[1].rfind("bad", 0) == 0 || row[1].rfind("nowrite", 0) == 0)
        refused.push_back(row);
      else
        written.push_back(row);
    }
    if (c.stopMessage.empty())
      for (int i = handled; i < c.rows; ++i) written.push_back({std::to_string(i + 1), "v" + std::to_string(i + 1)});
    EXPECT_EQ(test::CompareWithPythonCsv(path, written), "");
    const std::string bad = BadFile(env, "r");
    // A clean run leaves the seeded file alone, makes no ".bak" and does not point at a bad file.
    if (c.errors == 0) {
      EXPECT_EQ(test::ReadFile(bad), "old\r\n");
      EXPECT_FALSE(test::FileExists(bad + ".bak"));
      EXPECT_EQ(status.ErrorText.find("Please see the Bad File"), std::string::npos);
      continue;
    }
    ASSERT_TRUE(test::FileExists(bad));
    EXPECT_EQ(test::ReadFile(bad).substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(test::CompareWithPythonCsv(bad, refused), "");
    // The seeded file survives as ".bak" once a run writes a new bad-record file.
    EXPECT_EQ(test::ReadFile(bad + ".bak"), "old\r\n");
    const std::string badLine = "Please see the Bad File: " + bad + ".";
    EXPECT_NE(status.ErrorText.find(badLine), std::string::npos) << status.ErrorText;
    // The summary is checked only when the loop ran to the end; it assumes a run short enough to
    // show an elapsed time of zero.
    const std::string summary = std::to_string(c.converted) + " records    Elapsed: 00:00:00.  " +
                                std::to_string(c.errors) + " rows can not convert.";
    if (c.stopMessage.empty()) {
      EXPECT_TRUE(outputer.Has(summary)) << summary;
    }
  }
}

// Runs of one item in a row: the file of the last run that refused records
// stays until another such run replaces it (keeping it as ".bak").
TEST(ErrorPolicy, ACleanRunKeepsTheEarlierBadRecordFile) {
  TEngineTestEnv env;
  env.UseRefusingWriter();
  const std::string bad = BadFile(env, "k");
  const std::string uld = "SourceType=Table\nDestType=Csv\nSourceTable=k\nDestFile=" + env.File("k.csv") + "\n" + kCsv;
  // Each run replaces the table and reloads the session. It returns whether the error text points
  // at the bad-record file.
  auto run = [&](const std::map<int, std::string>& values) {
    env.Database.Tables["k"] = TableWith(4, values);
    auto session = env.LoadSession("k.uld", uld);
    TLinesOutputer outputer;
    TConvertSessionExecutor* executor = nullptr;
    EXPECT_TRUE(env.Run(*session, outputer, &executor));
    return executor->Converter().Status().ErrorText.find("Please see the Bad File: " + bad + ".") != std::string::npos;
  };
  EXPECT_TRUE(run({{2, "bad2"}}));
  const std::string first = test::ReadFile(bad);
  EXPECT_EQ(test::CompareWithPythonCsv(bad, {{"2", "bad2"}}), "");
  // The clean second run leaves the first run's file and makes no ".bak".
  EXPECT_FALSE(run({}));
  EXPECT_EQ(test::ReadFile(bad), first);
  EXPECT_FALSE(test::FileExists(bad + ".bak"));
  EXPECT_TRUE(run({{3, "bad3"}}));
  EXPECT_EQ(test::CompareWithPythonCsv(bad, {{"3", "bad3"}}), "");
  // The third run's file replaces it, and the first file is kept as ".bak".
  EXPECT_EQ(test::ReadFile(bad + ".bak"), first);
}

// A link planted at the rejected-record file's name is replaced, never
// written through: the file it names stays as it was, whether the run
// refuses records or not.
TEST(ErrorPolicy, ALinkAtTheBadRecordFileNameIsNotWrittenThrough) {
  for (const bool refusing : {false, true}) {
    SCOPED_TRACE(refusing ? "records refused" : "nothing refused");
    TEngineTestEnv env;
    env.UseRefusingWriter();
    env.Database.Tables["s"] = TableWith(3, refusing ? std::map<int, std::string>{{1, "bad1"}} : std::map<int, std::string>{});
    const std::string victim = env.File("victim.txt");
    test::WriteFile(victim, "precious\n");
    const std::string bad = BadFile(env, "s");
    std::filesystem::create_directories(env.User.Documents() + "/Quillbarrow");
    // The bad-record name is a symbolic link to the victim before the run starts.
    std::filesystem::create_symlink(victim, bad);
    auto session = env.LoadSession("s.uld", "SourceType=Table\nDestType=Csv\nSourceTable=s\nDestFile=" +
                                                env.File("s.csv") + "\n" + kCsv);
    TLinesOutputer outputer;
    ASSERT_TRUE(env.Run(*session, outputer));
    EXPECT_EQ(test::ReadFile(victim), "precious\n");
    if (refusing) {
      // After a refusing run the name holds a real file, and the link itself has moved to ".bak",
      // still naming the victim.
      EXPECT_FALSE(std::filesystem::is_symlink(bad));
      EXPECT_EQ(test::CompareWithPythonCsv(bad, {{"1", "bad1"}}), "");
      EXPECT_EQ(std::filesystem::read_symlink(bad + ".bak").string(), victim);
    } else {
      // A clean run leaves the link in place.
      EXPECT_EQ(std::filesystem::read_symlink(bad).string(), victim);
    }
  }
}

// Records refused by the destination are nobody else's to read: under a
// permissive umask the file is 0600 and the folders made for it 0700.
TEST(ErrorPolicy, TheBadRecordFileAndItsFoldersAreTheOwnersAlone) {
  struct TUmaskGuard {
    // With umask 022, files would be readable by others by default, so 0600 and 0700 show that the
    // engine sets these modes itself; the destructor restores the previous umask.
    mode_t previous = ::umask(022);
    ~TUmaskGuard() { ::umask(previous); }
  } umaskGuard;
  TEngineTestEnv env;
  env.UseRefusingWriter();
  // Without the documents folder the engine has to create it, so its mode is checked too.
  std::filesystem::remove(env.User.Documents());  // a new account has none
  env.Database.Tables["p"] = TableWith(3, {{2, "bad2"}});
  auto session = env.LoadSession("p.uld", "SourceType=Table\nDestType=Csv\nSourceTable=p\nDestFile=" +
                                              env.File("p.csv") + "\n" + kCsv);
  TLinesOutputer outputer;
  ASSERT_TRUE(env.Run(*session, outputer));
  auto mode = [](const std::string& path) {
    struct stat st{};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    // The mask keeps the permission and special bits and drops the file-type bits.
    return st.st_mode & 07777;
  };
  const std::string bad = BadFile(env, "p");
  ASSERT_TRUE(test::FileExists(bad));
  EXPECT_EQ(mode(bad), 0600u);
  EXPECT_EQ(mode(env.User.Documents() + "/Quillbarrow"), 0700u);
  EXPECT_EQ(mode(env.User.Documents()), 0700u);
  // 0644 is 0666 with the 022 umask bits cleared.
  EXPECT_EQ(mode(env.File("p.csv")), 0644u);  // the export itself follows the umask
}

TEST(ErrorPolicy, BadRecordFileLinesAreExact) {
  TEngineTestEnv env;
  env.UseRefusingWriter();
  TMemoryTable table{{"id", "value", "note"}, {ftLargeint, ftWideString, ftWideString}, {}, {}};
  // Row 1 holds quotes, CR LF and a comma; row 3 has a NULL note.
  table.Rows = {{"1", "bad \"q\"\r\nz", "n,1"}, {"2", "ok", "n2"}, {"3", "bad3", std::nullopt}};
  env.Database.Tables["Mixed"] = table;
  auto session = env.LoadSession("m.uld", "SourceType=Table\nDestType=Csv\nSourceTable=Mixed\nDestFile=" +
                                              env.File("m.csv") + "\n" + kCsv);
  TLinesOutputer outputer;
  ASSERT_TRUE(env.Run(*session, outputer));
  // Every field is quoted, inner quotes are doubled, CR LF in a value becomes one space, and NULL
  // becomes an empty quoted field. Table "Mixed" is looked up as "mixed".
  EXPECT_EQ(test::ReadFile(BadFile(env, "mixed")),
            "\xEF\xBB\xBF\"1\",\"bad \"\"q\"\" z\",\"n,1\"\r\n\"3\",\"bad3\",\"\"\r\n");
  // The destination holds only row 2, the one nothing refused.
  EXPECT_EQ(test::ReadFile(env.File("m.csv")), "\"2\",\"ok\",\"n2\"\r\n");
  // Rows are counted from 1 and columns from 0, so the value column is Col 1.
  EXPECT_TRUE(outputer.Has("Set Value Error, at  Row 3, Col: 1 [value], Value: bad3\r\nrefused value bad3"));
}

// A refused record whose large value was already on its way to the file
// leaves no trace there and lands whole in the bad-record file; the error
// quotes the value's first 1,000 characters and its length.
TEST(ErrorPolicy, ARefusedRecordWithALargeValueLeavesNoTraceAndIsCopiedWhole) {
  TEngineTestEnv env;
  env.UseRefusingWriter();
  std::string big;
  while (big.size() < 3000000) big += "x\"y\r\nz \xC3\xA9,";
  std::string copied;  // as the bad-record file writes it
  for (std::size_t i = 0; i < big.size(); ++i) {
    if (big[i] == '"') copied += "\"\"";
    else if (big[i] == '\r') copied += ' ', ++i;  // CR LF: one blank
    else copied += big[i];
  }
  TMemoryTable table{{"id", "big", "value"}, {ftLargeint, ftWideString, ftWideString}, {}, {}};
  // Row 2 is refused at Write after its big value was set; row 3 is refused at SetValue on column
  // 2, after its big value was set.
  table.Rows = {{"1", "a", "n1"}, {"2", big, "nowrite2"}, {"3", big, "bad3"}, {"4", "b", "n4"}};
  env.Database.Tables["Large"] = table;
  auto session = env.LoadSession("l.uld", "SourceType=Table\nDestType=Csv\nSourceTable=Large\nDestFile=" +
                                              env.File("l.csv") + "\n" + kCsv);
  TLinesOutputer outputer;
  ASSERT_TRUE(env.Run(*session, outputer));
  // No byte of row 2's or row 3's value reached the destination.
  EXPECT_EQ(test::ReadFile(env.File("l.csv")), "\"1\",\"a\",\"n1\"\r\n\"4\",\"b\",\"n4\"\r\n");
  EXPECT_TRUE(test::ReadFile(BadFile(env, "large")) == "\xEF\xBB\xBF\"2\",\"" + copied + "\",\"nowrite2\"\r\n\"3\",\"" +
                                                        copied + "\",\"bad3\"\r\n");
  // Lengths count characters, not bytes, so the value is cut with Utf8Left at 1,000 characters.
  const std::string length = std::to_string(Utf8Length(big));
  EXPECT_TRUE(outputer.Has("Write Data Error, at:  Row 2\r\nCol: 0  Value: 2  Length: 1\r\nCol: 1  Value: " +
                           std::string(Utf8Left(big, 1000)) + "... (" + length + " characters)  Length: " + length +
                           "\r\nCol: 2  Value: nowrite2  Length: 8\r\n\r\nrefused record"));
  EXPECT_TRUE(outputer.Has("Set Value Error, at  Row 3, Col: 2 [value], Value: bad3\r\nrefused value bad3"));
}

TEST(ErrorPolicy, ARecordThatCannotBeReadIsCountedButNotCopied) {
  TEngineTestEnv env;
  env.UseRefusingWriter();
  // Row 2 fails while being read and row 3 at SetValue: two errors, but only row 3 is copied.
  env.Database.Tables["u"] = TableWith(4, {{2, "unreadable"}, {3, "bad3"}});
  auto session = env.LoadSession("u.uld", "SourceType=Table\nDestType=Csv\nSourceTable=u\nDestFile=" +
                                              env.File("u.csv") + "\n" + kCsv);
  TLinesOutputer outputer;
  TConvertSessionExecutor* executor = nullptr;
  ASSERT_TRUE(env.Run(*session, outputer, &executor));
  EXPECT_EQ(executor->Converter().Status().ErrorCount, 2);
  EXPECT_EQ(executor->ItemStatusWords(), (std::vector<std::string>{"Partly"}));
  EXPECT_TRUE(outputer.Has("Read Data Error, at:  Row 2\r\ncannot read the value"));
  EXPECT_EQ(test::ReadFile(BadFile(env, "u")), "\xEF\xBB\xBF\"3\",\"bad3\"\r\n");
  EXPECT_EQ(test::CompareWithPythonCsv(env.File("u.csv"), {{"1", "v1"}, {"4", "v4"}}), "");
}

TEST(ErrorPolicy, WriteFailuresAreLoggedTwentyTimesThenCounted) {
  TEngineTestEnv env;
  env.UseRefusingWriter();
  // All 25 rows are refused at Write, and ErrorsToAllow=0 keeps the loop from stopping.
  env.Database.Tables["w"] = TableWith(25, Every(1, 25, "nowrite"));
  auto session = env.LoadSession("w.uld", "SourceType=Table\nDestType=Csv\nSourceTable=w\nDestFile=" +
                                              env.File("w.csv") + "\nErrorsToAllow=0\n" + kCsv);
  test::TLogCapture log;
  TLinesOutputer outputer;
  ASSERT_TRUE(env.Run(*session, outputer));
  // The first 20 write failures are logged with their row, then one line reports that the count
  // passed 20.
  EXPECT_EQ(log.Count("TGridDataConverter.ConvertOneRecord DataWriter.Write  Row "), 20);
  EXPECT_EQ(log.Count("TGridDataConverter.ConvertOneRecord DataWriter.Write Error Count>20"), 1);
  // The five matches equal the 25 failures less the first 20.
  EXPECT_EQ(log.Count("[error]\trefused record"), 5);
  // The outputer still gets the full message for the last row.
  EXPECT_TRUE(outputer.Has("Write Data Error, at:  Row 25\r\nCol: 0  Value: 25  Length: 2\r\n"
                           "Col: 1  Value: nowrite25  Length: 9\r\n\r\nrefused record"));
}

TEST(ErrorPolicy, AFullDiskFailsTheItemWithTheSystemMessage) {
  struct Case {
    const char* name;
    // Per the case names, few rows fail only at the last flush and many rows fail at a flush
    // during the export.
    int rows;
  } cases[] = {
      {"the last flush fails", 10},
      {"a flush in the middle of the export fails", 40000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TEngineTestEnv env;
    env.Database.Tables["big"] = test::NumberedTable(c.rows);
    // Writes to /dev/full fail with "No space left on device".
    auto session = env.LoadSession("b.uld", "SourceType=Table\nDestType=Csv\nSourceTable=big\n"
                                            "DestFile=/dev/full\nErrorsToAllow=0\n" + std::string(kCsv));
    TLinesOutputer outputer;
    TConvertSessionExecutor* executor = nullptr;
    ASSERT_TRUE(env.Run(*session, outputer, &executor));
    EXPECT_EQ(executor->ItemStatusWords(), (std::vector<std::string>{"Failed"}));
    EXPECT_TRUE(outputer.Has("Convert Failed"));
    EXPECT_TRUE(outputer.Has("Cannot write file \"/dev/full\": No space left on device"));
    EXPECT_TRUE(outputer.Has("Incomplete output, it does not hold every row: To File: /dev/full"));
    // Not a record failure: nothing was counted or copied to the bad-record file.
    EXPECT_EQ(executor->Converter().Status().ErrorCount, 0);
    EXPECT_FALSE(test::FileExists(BadFile(env, "big")));
    // No record counts as converted once the file cannot be written.
    EXPECT_TRUE(outputer.Has("Total Convert Records: 0"));
  }
}

// Memory that runs out in the writer is no fault of the record: the item
// fails at once with a message that says so, nothing goes to the bad-record
// file, and the earlier file stays as it was.
TEST(ErrorPolicy, MemoryRunningOutInTheWriterFailsTheItemAndKeepsTheEarlierFile) {
  TEngineTestEnv env;
  env.UseRefusingWriter();
  // Record 20 makes Write throw std::bad_alloc.
  env.Database.Tables["m"] = TableWith(50, {{20, "nomemory"}});
  const std::string path = env.File("m.csv");
  // Earlier content in the destination shows the failed run leaves it untouched.
  test::WriteFile(path, "earlier output");
  auto session = env.LoadSession("m.uld", "SourceType=Table\nDestType=Csv\nSourceTable=m\nDestFile=" + path +
                                              "\nErrorsToAllow=0\n" + std::string(kCsv));
  TLinesOutputer outputer;
  TConvertSessionExecutor* executor = nullptr;
  ASSERT_TRUE(env.Run(*session, outputer, &executor));
  EXPECT_EQ(executor->ItemStatusWords(), (std::vector<std::string>{"Failed"}));
  EXPECT_TRUE(outputer.Has("Out of memory at record 20: the export stopped."));
  EXPECT_TRUE(outputer.Has("Output not written, the earlier file stays as it was: To File: " + path));
  EXPECT_EQ(executor->Converter().Status().ErrorCount, 0);
  EXPECT_FALSE(test::FileExists(BadFile(env, "m")));
  EXPECT_EQ(test::ReadFile(path), "earlier output");
  // No file whose name contains "m.csv.tmp" remains in the folder after the failed run.
  for (const auto& entry : std::filesystem::directory_iterator(env.Dir.Path()))
    EXPECT_EQ(entry.path().filename().string().find("m.csv.tmp"), std::string::npos) << entry.path();
}

}  // namespace
}  // namespace qb
