#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/ConvertSessionExecuteController.h"
#include "platform/Interrupt.h"
#include "tests/ui/WizardTestSupport.h"
#include "ui/ConvertWizard.h"
#include "ui/FileNameEdit.h"
#include "ui/Prompts.h"
#include "ui/WizardLauncher.h"

namespace qb {
namespace {

constexpr int kRows = 300000;

class WizardStopTest : public test::TWizardTestBase {
protected:
  WizardStopTest()
      : TWizardTestBase("create table big (id integer, name text, amount real, note text);"
                        "with recursive n(i) as (select 1 union all select i + 1 from n where i < " +
                        std::to_string(kRows) +
                        ") insert into big select i, 'name ' || i, i * 1.5, 'a note that makes the row longer ' || i "
                        "from n;") {}

  static std::vector<std::string> Lines(const QWidget& page) {
    std::vector<std::string> lines;
    for (const QString& line : Get<QPlainTextEdit>(page, "memOutput").toPlainText().split('\n'))
      lines.push_back(line.toStdString());
    return lines;
  }
  static long long Count(const std::vector<std::string>& lines, const std::string& prefix) {
    long long count = 0;
    for (const std::string& line : lines)
      if (line.rfind(prefix, 0) == 0) ++count;
    return count;
  }
  // The number after "Total Convert Records: ".
  static long long TotalRecords(const std::vector<std::string>& lines) {
    const std::string prefix = "Total Convert Records: ";
    for (const std::string& line : lines)
      if (line.rfind(prefix, 0) == 0) return std::atoll(line.c_str() + prefix.size());
    return -1;
  }
  // Records of a CSV file read back by Python's csv module.
  static long long CsvRecords(const std::string& file) {
    std::string output;
    test::RunCommand("python3 -c \"import csv,sys; print(len(list(csv.reader(open(sys.argv[1], newline='', "
                     "encoding='utf-8')))))\" '" + file + "'",
                     &output, false);
    return std::atoll(output.c_str());
  }

  // The wizard of a CSV export of `sql` (a table when it has no blank)
  // into `out`, on its summary page.
  std::unique_ptr<TConvertWizardBase> WizardTo(const std::string& sql, const std::string& out) {
    const bool query = sql.find(' ') != std::string::npos;
    auto wizard = NewExportWizard(factory_, query ? "QueryToSelectFile" : "TableToSelectFile", "Csv");
    wizard->Start();
    QWidget& source = *wizard->CurrentPage();
    if (query) {
      Get<QPlainTextEdit>(source, "edtSql").setPlainText(QString::fromStdString(sql));
    } else {
      Get<QComboBox>(source, "cbbSourceTable").setCurrentText(QString::fromStdString(sql));
    }
    Click(source, "btnNext");
    QWidget& dest = *wizard->CurrentPage();
    Get<TFileNameEdit>(dest, "edtDataFile").SetFileName(QString::fromStdString(out));
    Click(dest, "btnNext");
    return wizard;
  }
  // The progress text counts the rows of the run.
  static bool RowsArrived(const QWidget& convert) {
    return Get<QLabel>(convert, "lblMessage").text().contains(" records");
  }
  // A query whose every row costs a little (a count over a small table), so
  // that a run lasts long enough for Stop to arrive among its records.
  std::string SlowRows() {
    EXPECT_EQ(test::RunCommand("sqlite3 '" + database_ + "' 'create table if not exists k (i integer); delete from k; "
                               "insert into k select id from big where id <= 200;'"),
              0);
    return "select id, name, amount, note, (select count(*) from k where k.i <= big.id % 200) as c from big";
  }
  // The names in the folder of the output.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.File("out")))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// Stop ends the run as a signal does: the earlier file stays exactly as it
// was, and the run leaves no temporary, lock or backup file behind.
TEST_F(WizardStopTest, StopKeepsTheEarlierFileAndLeavesNothingBehind) {
  std::filesystem::create_directories(dir_.File("out"));
  const std::string out = dir_.File("out/big.csv");
  test::WriteFile(out, "the earlier export\r\n");
  auto wizard = WizardTo(SlowRows(), out);
  QWidget& summary = *wizard->CurrentPage();
  QWidget& convert = wizard->ConvertPage();

  // Stop is pressed while the run goes on, once rows have arrived.
  bool pressedDuringRun = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (Get<QPushButton>(convert, "btnStop").isEnabled() && RowsArrived(convert)) {
      pressedDuringRun = !Get<QPushButton>(convert, "btnBack").isEnabled();
      Click(convert, "btnStop");
      Click(convert, "btnStop");
      poll.stop();
    }
  });
  poll.start(5);
  Click(summary, "btnNext");
  ASSERT_TRUE(pressedDuringRun);

  auto& execute = dynamic_cast<TConvertSessionExecuteController&>(wizard->Configuration().ExecuteController());
  EXPECT_TRUE(execute.StoppedByUser());
  EXPECT_EQ(execute.Executor().ItemStatusWords(), std::vector<std::string>{"Failed"});
  const auto lines = Lines(convert);
  EXPECT_EQ(Count(lines, "Stopped by the user"), 1);
  EXPECT_EQ(Count(lines, "Output not written, the earlier file stays as it was: "), 1);
  EXPECT_EQ(Get<QLabel>(convert, "lblNotify").text().toStdString(), kStoppedNotification);
  EXPECT_EQ(test::ReadFile(out), "the earlier export\r\n");
  EXPECT_EQ(Files(), std::vector<std::string>{"big.csv"});
  // The user's own Stop shows no error window.
  EXPECT_TRUE(messages_.empty()) << messages_.front();
  for (const char* name : {"btnBack", "btnClose", "btnSaveConfig", "btnView"})
    EXPECT_TRUE(Get<QPushButton>(convert, name).isEnabled()) << name;
  EXPECT_FALSE(Get<QPushButton>(convert, "btnStop").isEnabled());

  // Back and Next run the session again, to the end.
  Click(convert, "btnBack");
  ASSERT_EQ(wizard->CurrentPage(), &summary);
  Click(summary, "btnNext");
  const auto again = Lines(convert);
  EXPECT_EQ(again.front(), "Converting...");
  EXPECT_EQ(Count(again, "Stopped"), 0);
  EXPECT_EQ(TotalRecords(again), kRows);
  EXPECT_FALSE(execute.StoppedByUser());
  EXPECT_EQ(Get<QLabel>(convert, "lblNotify").text(), "");
  EXPECT_EQ(CsvRecords(out), kRows + 1);
  EXPECT_EQ(test::ReadFile(out + ".bak"), "the earlier export\r\n");
}

// A query whose first row takes very long (a sort over a correlated count)
// runs off the window's thread: the window keeps handling its events, and
// Stop ends the statement itself at once.
TEST_F(WizardStopTest, ASlowFirstRowLeavesTheWindowResponsiveAndStopInterruptsIt) {
  std::filesystem::create_directories(dir_.File("out"));
  const std::string out = dir_.File("out/slow.csv");
  // The pages read the query's first rows while its table is small; the run
  // meets the table grown, and its sort then takes minutes before a row.
  ASSERT_EQ(test::RunCommand("sqlite3 '" + database_ + "' 'create table grow (id integer); insert into grow "
                             "select id from big where id <= 10;'"),
            0);
  auto wizard = WizardTo("select a.id from grow a order by (select count(*) from grow b where b.id <= a.id) desc", out);
  ASSERT_EQ(test::RunCommand("sqlite3 '" + database_ + "' 'insert into grow select id from big where id > 10;'"), 0);
  QWidget& summary = *wizard->CurrentPage();
  QWidget& convert = wizard->ConvertPage();
  int ticks = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
  tick.start(20);
  std::chrono::steady_clock::time_point stoppedAt;
  QTimer::singleShot(500, [&] {
    stoppedAt = std::chrono::steady_clock::now();
    Click(convert, "btnStop");
  });
  Click(summary, "btnNext");
  const auto stopTook = std::chrono::steady_clock::now() - stoppedAt;
  // The window's timer kept firing while the statement ran.
  EXPECT_GE(ticks, 10);
  // The statement was interrupted, not waited for (it would take minutes).
  EXPECT_LT(stopTook, std::chrono::seconds(5));
  const auto lines = Lines(convert);
  EXPECT_EQ(Count(lines, "Stopped by the user"), 1);
  EXPECT_EQ(Files(), std::vector<std::string>{});
}

// SIGTERM (or SIGINT, SIGHUP: a logout) to the windowed program ends a run
// as Stop does: the earlier file stays and nothing is left behind.
TEST_F(WizardStopTest, ASignalEndsAWindowedRunAndKeepsTheEarlierFile) {
  std::filesystem::create_directories(dir_.File("out"));
  const std::string out = dir_.File("out/big.csv");
  test::WriteFile(out, "earlier\r\n");
  auto wizard = WizardTo(SlowRows(), out);
  QWidget& summary = *wizard->CurrentPage();
  QWidget& convert = wizard->ConvertPage();
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!Get<QPushButton>(convert, "btnStop").isEnabled() || !RowsArrived(convert)) return;
    poll.stop();
    RequestInterrupt(SIGTERM);
  });
  poll.start(5);
  Click(summary, "btnNext");
  ClearInterrupt();
  const auto lines = Lines(convert);
  EXPECT_EQ(Count(lines, "Interrupted by SIGTERM"), 1);
  EXPECT_EQ(test::ReadFile(out), "earlier\r\n");
  EXPECT_EQ(Files(), std::vector<std::string>{"big.csv"});
}

// Closing the page while the run goes on asks; yes stops the run and the
// page closes when it ended.
TEST_F(WizardStopTest, ClosingDuringTheRunAsksThenStopsAndCloses) {
  std::filesystem::create_directories(dir_.File("out"));
  const std::string out = dir_.File("out/big.csv");
  test::WriteFile(out, "earlier\r\n");
  std::vector<std::string> asked;
  TPromptHook previous = SetPromptHook([&](const TPromptRequest& request) {
    TPromptAnswer answer;
    if (request.Type != TPromptRequest::ptConfirm) return answer;
    if (request.Text.contains("Stop it and close")) asked.push_back(request.Text.toStdString());
    answer.Accepted = asked.size() > 1;  // the first question is answered no
    return answer;
  });
  auto wizard = WizardTo(SlowRows(), out);
  QWidget& summary = *wizard->CurrentPage();
  QWidget& convert = wizard->ConvertPage();
  bool stillRunningAfterNo = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!Get<QPushButton>(convert, "btnStop").isEnabled() || !RowsArrived(convert)) return;
    poll.stop();
    convert.close();  // the window's close button: answered no, the run goes on
    stillRunningAfterNo = Get<QPushButton>(convert, "btnStop").isEnabled() && convert.isVisible();
    convert.close();  // answered yes
  });
  poll.start(5);
  Click(summary, "btnNext");
  SetPromptHook(previous);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_TRUE(stillRunningAfterNo);
  EXPECT_FALSE(convert.isVisible());
  EXPECT_EQ(test::ReadFile(out), "earlier\r\n");
  EXPECT_EQ(Files(), std::vector<std::string>{"big.csv"});
}

}  // namespace
}  // namespace qb
