#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/ConvertSessionExecuteController.h"
#include "tests/ui/WizardTestSupport.h"
#include "ui/ConvertWizard.h"
#include "ui/FileNameEdit.h"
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
};

TEST_F(WizardStopTest, StopEndsTheRunBeforeTheNextRecordAndTheOutputIsReportedIncomplete) {
  auto wizard = NewExportWizard(factory_, "TableToSelectFile", "Csv");
  wizard->Start();
  QWidget& source = *wizard->CurrentPage();
  Get<QComboBox>(source, "cbbSourceTable").setCurrentText("big");
  Click(source, "btnNext");
  QWidget& dest = *wizard->CurrentPage();
  const std::string out = dir_.File("big.csv");
  Get<TFileNameEdit>(dest, "edtDataFile").SetFileName(QString::fromStdString(out));
  Get<QComboBox>(dest, "cbbEncoding").setCurrentText("UTF-8");
  Get<QComboBox>(dest, "cbbQuote").setCurrentText("\"");
  Click(dest, "btnNext");
  QWidget& summary = *wizard->CurrentPage();
  QWidget& convert = wizard->ConvertPage();

  // The run processes the window's events while it goes: Stop is pressed
  // from there, as a user would.
  bool pressedDuringRun = false;
  QTimer::singleShot(0, [&] {
    pressedDuringRun = !Get<QPushButton>(convert, "btnBack").isEnabled() &&
                       !Get<QPushButton>(convert, "btnClose").isEnabled() &&
                       Get<QPushButton>(convert, "btnStop").isEnabled();
    Click(convert, "btnStop");
    Click(convert, "btnStop");
    // Close is offered at once; the rest waits for the end of the run.
    EXPECT_TRUE(Get<QPushButton>(convert, "btnClose").isEnabled());
    EXPECT_FALSE(Get<QPushButton>(convert, "btnBack").isEnabled());
    EXPECT_FALSE(Get<QPushButton>(convert, "btnView").isEnabled());
  });
  Click(summary, "btnNext");
  ASSERT_TRUE(pressedDuringRun);

  auto& execute = dynamic_cast<TConvertSessionExecuteController&>(wizard->Configuration().ExecuteController());
  EXPECT_TRUE(execute.StoppedByUser());
  EXPECT_EQ(execute.Executor().ItemStatusWords(), std::vector<std::string>{"Partly"});
  const auto lines = Lines(convert);
  EXPECT_EQ(Count(lines, "Stopped"), 1);
  EXPECT_EQ(Count(lines, "Incomplete output, the run was stopped: "), 1);
  EXPECT_EQ(Get<QLabel>(convert, "lblNotify").text().toStdString(), kStoppedNotification);
  const long long written = TotalRecords(lines);
  EXPECT_GT(written, 0);
  EXPECT_LT(written, kRows);
  // The file was closed properly: a header and exactly the records reported.
  EXPECT_EQ(CsvRecords(out), written + 1);
  for (const char* name : {"btnBack", "btnClose", "btnSaveConfig", "btnView"})
    EXPECT_TRUE(Get<QPushButton>(convert, name).isEnabled()) << name;
  EXPECT_FALSE(Get<QPushButton>(convert, "btnStop").isEnabled());

  // Back and Next run the session again, from an empty output, to the end.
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
}

}  // namespace
}  // namespace qb
