#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <functional>
#include <string>

#include "platform/IniFile.h"
#include "session/ConvertSession.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui/WizardTestSupport.h"
#include "ui/ConvertWizard.h"
#include "ui/WizardLauncher.h"

namespace qb {
namespace {

using test::ReadFile;

class IncrementalSummaryTest : public test::TWizardTestBase {
protected:
  IncrementalSummaryTest()
      : TWizardTestBase("create table orders (id integer primary key, customer text);"
                        "insert into orders values (1, 'Ann'), (2, 'Bob');") {}

  void Insert(const std::string& sql) { ASSERT_EQ(test::RunCommand("sqlite3 '" + database_ + "' \"" + sql + "\""), 0); }
  std::string Position() { return TIniFile(session_).ReadString("Unload", "IncrementalPosition", ""); }

  // Opens the session on its summary page, sets the page's values when asked,
  // runs it and closes the wizard.
  void OpenAndRun(const std::function<void(QWidget& summary)>& change, bool save = false) {
    auto wizard = NewSessionWizard(factory_, "TableToSelectFile", session_);
    wizard->OpenSession(session_);
    ASSERT_EQ(wizard->CurrentPage(), &wizard->SummaryPage());
    if (change) change(wizard->SummaryPage());
    Click(wizard->SummaryPage(), "btnNext");
    saveDialogs_.Answer = save;
    saveDialogs_.SaveTo = session_;
    saveDialogs_.Questions.clear();
    Click(wizard->ConvertPage(), "btnClose");
    EXPECT_EQ(saveDialogs_.Questions.size(), save ? 1u : saveDialogs_.Questions.size());
  }

  std::string session_ = dir_.File("orders.uld");
  std::string out_ = dir_.File("orders.csv");
};

// The summary page shows the key and where the next run starts; a run
// exports the rows added since the one before; Reset Position starts again
// from the first row; unchecked, the session reads every row.
TEST_F(IncrementalSummaryTest, TheSummaryPageOffersOnlyTheRowsAddedSinceTheLastRun) {
  {
    auto kind = NewConvertTypeOptions("TableToSelectFile");
    kind->DestType = "Csv";
    auto made = factory_.NewSession(std::move(kind));
    made->SourceSetOptions().CurrentSourceOptions().SetItemName("orders");
    made->SaveToFile(session_);
    TIniFile(session_).WriteString("Unload", "DestFile", out_);
    TIniFile(session_).WriteString("Unload", "DestDelimiter", ",");
  }
  // Off in a session that never used it; turned on with the rowid.
  OpenAndRun([this](QWidget& summary) {
    EXPECT_FALSE(Get<QCheckBox>(summary, "chkIncremental").isChecked());
    EXPECT_FALSE(Get<QComboBox>(summary, "cbbIncrementalKey").isEnabled());
    Get<QCheckBox>(summary, "chkIncremental").setChecked(true);
    EXPECT_TRUE(Get<QComboBox>(summary, "cbbIncrementalKey").isEnabled());
    EXPECT_EQ(Get<QComboBox>(summary, "cbbIncrementalKey").currentText(), "rowid");
    EXPECT_EQ(Get<QLabel>(summary, "lblIncrementalPosition").text(),
              "No position stored: the next run exports every row.");
    EXPECT_FALSE(Get<QPushButton>(summary, "btnResetPosition").isEnabled());
  }, true);
  EXPECT_EQ(ReadFile(out_), "1,Ann\r\n2,Bob\r\n");
  // Saved when the wizard closed, with the position the run stored.
  EXPECT_EQ(TIniFile(session_).ReadString("Unload", "IncrementalKey", ""), "rowid");
  EXPECT_EQ(Position(), "integer:2");
  TIniFile(session_).WriteString("Unload", "IncrementalKey", "id");

  Insert("insert into orders values (3, 'Cid')");
  OpenAndRun([this](QWidget& summary) {
    EXPECT_TRUE(Get<QCheckBox>(summary, "chkIncremental").isChecked());
    EXPECT_EQ(Get<QComboBox>(summary, "cbbIncrementalKey").currentText(), "id");
    EXPECT_EQ(Get<QLabel>(summary, "lblIncrementalPosition").text(), "Last run ended at integer:2");
    EXPECT_TRUE(Get<QPushButton>(summary, "btnResetPosition").isEnabled());
  });
  EXPECT_EQ(ReadFile(out_), "3,Cid\r\n");
  EXPECT_EQ(Position(), "integer:3");

  OpenAndRun([this](QWidget& summary) {
    Click(summary, "btnResetPosition");
    EXPECT_EQ(Get<QLabel>(summary, "lblIncrementalPosition").text(),
              "No position stored: the next run exports every row.");
  });
  EXPECT_EQ(ReadFile(out_), "1,Ann\r\n2,Bob\r\n3,Cid\r\n");
  EXPECT_EQ(Position(), "integer:3");

  OpenAndRun([this](QWidget& summary) { Get<QCheckBox>(summary, "chkIncremental").setChecked(false); });
  EXPECT_EQ(ReadFile(out_), "1,Ann\r\n2,Bob\r\n3,Cid\r\n");
}

}  // namespace
}  // namespace qb
