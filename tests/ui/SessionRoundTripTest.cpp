#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <filesystem>
#include <string>
#include <vector>

#include "app/BatchFile.h"
#include "app/SessionManager.h"
#include "app/TaskScheduler.h"
#include "db/DBLogon.h"
#include "db/DBLogonOption.h"
#include "platform/Crontab.h"
#include "platform/IniFile.h"
#include "session/ConvertSession.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui/WizardTestSupport.h"
#include "ui/ColumnMapArea.h"
#include "ui/ConvertWizard.h"
#include "ui/FileNameEdit.h"
#include "ui/SessionSaveDlg.h"
#include "ui/WizardLauncher.h"

namespace qb {
namespace {

using test::ReadFile;

const char* const kOrders =
    "create table orders (id integer, customer text, placed text, total real, note text);"
    "insert into orders values (1, 'Ann', '2024-01-31', 9.5, 'a'), (2, 'Bob', '2024-02-01', null, 'b; c'),"
    " (3, 'Zoë', '2024-02-29', 12, 'd'), (4, 'Dan', '2024-03-01', 1.25, 'e');";

class SessionRoundTripTest : public test::TWizardTestBase {
protected:
  SessionRoundTripTest() : TWizardTestBase(kOrders) { std::filesystem::create_directories(dir_.File("out put")); }

  struct TPageValues {
    std::string table;
    std::string file;
    std::string encoding;
    std::string delimiter;
    std::string quote;
    bool header = false;
    bool replaceCrLf = false;
    std::vector<std::string> map;  // include|source|dest|date format|null if, per row
    std::string rows;
    int convertRows = 0;
    int skipRows = 0;
    int errors = 0;
    std::string log;
  };

  static std::vector<std::string> MapRows(const QWidget& page) {
    auto& grid = Get<QTableWidget>(page, "grdFields");
    std::vector<std::string> rows;
    for (int row = 0; row < grid.rowCount(); ++row) {
      std::string text = grid.item(row, 0)->checkState() == Qt::Checked ? "+" : "-";
      for (int column = 1; column <= 4; ++column)
        text += "|" + (grid.item(row, column) ? grid.item(row, column)->text().toStdString() : std::string());
      rows.push_back(text);
    }
    return rows;
  }

  // Every value of the three pages, read from the wizard's pages from the
  // summary back to the source page.
  static TPageValues ReadPages(TConvertWizardBase& wizard) {
    TPageValues values;
    QWidget& summary = wizard.SummaryPage();
    values.rows = Get<QComboBox>(summary, "cbbConvertRows").currentText().toStdString();
    values.convertRows = Get<QSpinBox>(summary, "edtConvertRows").value();
    values.skipRows = Get<QSpinBox>(summary, "edtSkipRows").value();
    values.errors = Get<QSpinBox>(summary, "edtErrorsToAllow").value();
    values.log = Get<TFileNameEdit>(summary, "edtLogFile").FileName().toStdString();
    QWidget& dest = wizard.DestPage();
    values.file = Get<TFileNameEdit>(dest, "edtDataFile").FileName().toStdString();
    values.encoding = Get<QComboBox>(dest, "cbbEncoding").currentText().toStdString();
    values.delimiter = Get<QComboBox>(dest, "cbbDelimiter").currentText().toStdString();
    values.quote = Get<QComboBox>(dest, "cbbQuote").currentText().toStdString();
    values.header = Get<QCheckBox>(dest, "chkHeader").isChecked();
    values.replaceCrLf = Get<QCheckBox>(dest, "chkReplaceCRLF").isChecked();
    values.map = MapRows(dest);
    values.table = Get<QComboBox>(*wizard.Pages().front(), "cbbSourceTable").currentText().toStdString();
    return values;
  }
};

// A session made in the windows is saved, listed among the recent sessions,
// and reopens on its summary page with every value of every page; its
// batch file, scheduled in a crontab, writes what the windows wrote.
TEST_F(SessionRoundTripTest, ASavedSessionReopensWithEveryValueAndItsCrontabLineWritesTheSameFile) {
  const std::string out = dir_.File("out put/orders ünï.csv");
  const std::string session = dir_.File("out put/orders's export.uld");
  auto wizard = NewExportWizard(factory_, "TableToSelectFile", "Csv");
  wizard->Start();
  Get<QComboBox>(*wizard->CurrentPage(), "cbbSourceTable").setCurrentText("orders");
  Click(*wizard->CurrentPage(), "btnNext");

  QWidget& dest = *wizard->CurrentPage();
  ASSERT_EQ(dest.objectName(), "SaveTxtDlg");
  Get<TFileNameEdit>(dest, "edtDataFile").SetFileName(QString::fromStdString(out));
  Get<QComboBox>(dest, "cbbEncoding").setCurrentText("UTF-8");
  Get<QComboBox>(dest, "cbbDelimiter").setCurrentText(";");
  Get<QComboBox>(dest, "cbbQuote").setCurrentText("\"");
  Get<QCheckBox>(dest, "chkHeader").setChecked(true);
  Get<QCheckBox>(dest, "chkReplaceCRLF").setChecked(false);
  auto& grid = Get<QTableWidget>(dest, "grdFields");
  ASSERT_EQ(grid.rowCount(), 5);
  grid.item(1, 0)->setCheckState(Qt::Unchecked);  // customer left out
  grid.item(3, 2)->setText("amount");             // total renamed
  grid.item(3, 4)->setText("-");
  grid.item(4, 2)->setText("Anmerkung");
  // A date format chosen from the list for "placed".
  const QStringList formats = dynamic_cast<TFileColumnMapController&>(wizard->Configuration().FieldMapController())
                                  .MapView()
                                  ->DateFormats();
  ASSERT_GE(formats.size(), 3);
  grid.item(2, 3)->setText(formats[2]);
  Click(dest, "btnNext");

  QWidget& summary = *wizard->CurrentPage();
  ASSERT_EQ(summary.objectName(), "SimpleSummaryDlg");
  Get<QComboBox>(summary, "cbbConvertRows").setCurrentText("Part");
  Get<QSpinBox>(summary, "edtSkipRows").setValue(1);
  Get<QSpinBox>(summary, "edtConvertRows").setValue(2);
  Get<QSpinBox>(summary, "edtErrorsToAllow").setValue(3);
  Get<TFileNameEdit>(summary, "edtLogFile").SetFileName(QString::fromStdString(dir_.File("out put/run.log")));
  const TPageValues made = ReadPages(*wizard);

  // The save command of the wizard: saved, and first among the recent ones.
  saveDialogs_.SaveTo = session;
  ASSERT_TRUE(wizard->Configuration().SaveSession());
  EXPECT_TRUE(messages_.empty()) << messages_.front();
  const std::vector<std::string> recent = TSessionManager::RecentSessions("TableToSelectFile");
  ASSERT_FALSE(recent.empty());
  EXPECT_EQ(recent.front(), session);

  // The windowed run.
  Click(summary, "btnNext");
  ASSERT_TRUE(test::FileExists(out));
  const std::string windowed = ReadFile(out);
  // "placed" in the format chosen for it (formats[2] is the first of the
  // detection formats, dd/mon/yyyy:hh24:mi:ss TZR).
  EXPECT_EQ(windowed,
            "\"id\";\"placed\";\"amount\";\"Anmerkung\"\r\n"
            "\"2\";\"01/Feb/2024:00:00:00 +00:00\";\"\";\"b; c\"\r\n"
            "\"3\";\"29/Feb/2024:00:00:00 +00:00\";\"12\";\"d\"\r\n");
  // Unchanged since it was saved: closing asks nothing.
  Click(wizard->ConvertPage(), "btnClose");
  EXPECT_TRUE(saveDialogs_.Questions.empty());

  // Reopened, it shows its summary with every value, and so do the pages
  // before it.
  auto reopened = NewSessionWizard(factory_, "TableToSelectFile", session);
  reopened->OpenSession(session);
  ASSERT_EQ(reopened->CurrentPage(), &reopened->SummaryPage());
  EXPECT_TRUE(messages_.empty()) << messages_.front();
  const TPageValues shown = ReadPages(*reopened);
  EXPECT_EQ(shown.table, made.table);
  EXPECT_EQ(shown.file, made.file);
  EXPECT_EQ(shown.encoding, made.encoding);
  EXPECT_EQ(shown.delimiter, made.delimiter);
  EXPECT_EQ(shown.quote, made.quote);
  EXPECT_EQ(shown.header, made.header);
  EXPECT_EQ(shown.replaceCrLf, made.replaceCrLf);
  // A column left out shows no destination name once loaded.
  std::vector<std::string> expectedMap = made.map;
  expectedMap[1] = "-|customer|||NULL";
  EXPECT_EQ(shown.map, expectedMap);
  EXPECT_EQ(shown.map[2], "+|placed|placed|" + formats[2].toStdString() + "|NULL");
  EXPECT_EQ(shown.rows, "Part");
  EXPECT_EQ(shown.convertRows, 2);
  EXPECT_EQ(shown.skipRows, 1);
  EXPECT_EQ(shown.errors, 3);
  EXPECT_EQ(shown.log, made.log);
  // Nothing changed: leaving asks nothing.
  Click(*reopened->CurrentPage(), "btnBack");
  EXPECT_EQ(reopened->CurrentPage()->objectName(), "SaveTxtDlg");
  Click(*reopened->CurrentPage(), "btnNext");
  Click(*reopened->CurrentPage(), "btnNext");
  Click(reopened->ConvertPage(), "btnClose");
  EXPECT_TRUE(saveDialogs_.Questions.empty());
  EXPECT_EQ(ReadFile(out), windowed);

  // The batch file of the session, scheduled in the tests' own crontab.
  TLogonBatchOptions batch;
  batch.SourceLogonOption = &dbFactory_->Logon().LogonOption();
  batch.ProgramPath = test::ProgramPath();
  batch.SessionFileName = session;
  batch.DeriveNames();
  ASSERT_TRUE(batch.Validate()) << batch.ErrorMessage;
  batch.Create();
  const std::string crontabFile = dir_.File("crontab");
  test::WriteFile(crontabFile, "MAILTO=\"\"\n");
  TTaskScheduler scheduler(std::make_unique<TCrontabFile>(crontabFile));
  scheduler.Create({"orders", "30 2 * * *", TScheduledTask::CommandForScript(batch.BatchFileName), true});

  // The crontab line, run by hand as cron runs it, writes the same file.
  std::filesystem::remove(out);
  const std::string line = ReadFile(crontabFile);
  TCrontabTasks tasks(line);
  ASSERT_EQ(tasks.Tasks().size(), 1u);
  std::string output;
  const int status = test::RunCommand("cd / && env -i HOME='" + dir_.Path() + "' /bin/sh -c " +
                                          ShellQuote(tasks.Tasks()[0].Command),
                                      &output);
  EXPECT_EQ(status, 0) << output << ReadFile(batch.LogFileName);
  ASSERT_TRUE(test::FileExists(out)) << output << ReadFile(batch.LogFileName);
  EXPECT_EQ(ReadFile(out), windowed);
}

// Closing the wizard after a change asks whether to save the session: No
// leaves the file as it was, Yes saves the change.
TEST_F(SessionRoundTripTest, AChangedSessionIsOfferedForSavingWhenTheWizardCloses) {
  const std::string session = dir_.File("out put/orders.uld");
  const std::string out = dir_.File("out put/orders.csv");
  {
    auto kind = NewConvertTypeOptions("TableToSelectFile");
    kind->DestType = "Csv";
    auto made = factory_.NewSession(std::move(kind));
    made->SourceSetOptions().CurrentSourceOptions().SetItemName("orders");
    made->SaveToFile(session);
  }
  for (bool answer : {false, true}) {
    SCOPED_TRACE(answer ? "Yes" : "No");
    auto wizard = NewSessionWizard(factory_, "TableToSelectFile", session);
    wizard->OpenSession(session);
    Click(*wizard->CurrentPage(), "btnBack");
    Get<TFileNameEdit>(wizard->DestPage(), "edtDataFile").SetFileName(QString::fromStdString(out));
    Get<QComboBox>(wizard->DestPage(), "cbbDelimiter").setCurrentText("#");
    Click(wizard->DestPage(), "btnNext");
    Click(wizard->SummaryPage(), "btnNext");
    saveDialogs_.Questions.clear();
    saveDialogs_.Answer = answer;
    saveDialogs_.SaveTo = session;
    Click(wizard->ConvertPage(), "btnClose");
    EXPECT_TRUE(wizard->Closed());
    ASSERT_EQ(saveDialogs_.Questions.size(), 1u);
    EXPECT_EQ(saveDialogs_.Questions[0].rfind("Save changed session now?\r\nFrom : ", 0), 0u) << saveDialogs_.Questions[0];
    EXPECT_EQ(TIniFile(session).ReadString("Unload", "DestDelimiter", ""), answer ? "#" : "");
  }
}

// "Save && Make Shell Script" in the save window opens the batch window for
// the file just saved.
TEST_F(SessionRoundTripTest, SaveAndMakeBatchFileOpensTheBatchWindowForTheSavedFile) {
  auto kind = NewConvertTypeOptions("TableToSelectFile");
  kind->DestType = "Csv";
  auto session = factory_.NewSession(std::move(kind));
  const std::string file = dir_.File("out put/saved.uld");
  std::vector<std::string> shown;
  TBatchFileDialogRunner previous = SetBatchFileDialogRunner([&shown](TLogonBatchOptions& options) {
    shown.push_back(options.SessionFileName + "|" + options.LogFileName + "|" + options.BatchFileName);
    return false;
  });
  auto watch = test::WhenDialogShown("SessionSaveDlg", [&file](QWidget* dialog) {
    static_cast<TSessionSaveDlg*>(dialog)->FileEdit()->SetFileName(QString::fromStdString(file));
    Click(*dialog, "btnSaveAndBatch");
  });
  TWindowSessionSaveDialogs dialogs;
  EXPECT_TRUE(dialogs.SaveInteractive(*session));
  SetBatchFileDialogRunner(std::move(previous));
  EXPECT_EQ(session->FileName(), file);
  EXPECT_EQ(shown, std::vector<std::string>{file + "|" + dir_.File("out put/saved.log") + "|" +
                                            dir_.File("out put/saved.sh")});
  // A new session file is private to its owner from the start.
  struct stat st{};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace qb
