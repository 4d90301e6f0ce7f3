#include <gtest/gtest.h>

#include <QComboBox>
#include <QPlainTextEdit>
#include <string>
#include <vector>

#include "app/ErrorReport.h"
#include "base/Log.h"
#include "db/UniSqlExecutor.h"
#include "engine/ConvertSessionExecuteController.h"
#include "tests/ui/WizardTestSupport.h"
#include "ui/ConvertWizard.h"
#include "ui/FileNameEdit.h"
#include "ui/WizardLauncher.h"

namespace qb {
namespace {

// An export run from the wizard as the windowed program runs it: the
// windowed-mode error log is attached and the error-report window is
// replaced by a list of the messages it would show.
class WizardErrorReportTest : public test::TWizardTestBase {
protected:
  WizardErrorReportTest()
      : TWizardTestBase("create table t (a integer); insert into t values (1); insert into t values (2);"
                        "create table gone (a integer); insert into gone values (1);") {
    errorLog_.SetThresholdError();
    TLog::GetGlobalLogger().AddAppender(&errorLog_);
    TExceptionStat::SetLog(&errorLog_);
    SetErrorReportHandler([this](const std::string& message) { shown_.push_back(message); });
  }
  ~WizardErrorReportTest() override {
    SetErrorReportHandler({});
    TExceptionStat::SetLog(nullptr);
    TLog::GetGlobalLogger().RemoveAppender(&errorLog_);
  }

  // Fills the pages for one table into a CSV file and runs the export; the
  // table is dropped after the pages were filled when dropFirst. Returns the
  // lines of the execution page.
  std::vector<std::string> Export(const std::string& table, bool dropFirst) {
    wizard_ = NewExportWizard(factory_, "TableToSelectFile", "Csv");
    wizard_->Start();
    QWidget& source = *wizard_->CurrentPage();
    Get<QComboBox>(source, "cbbSourceTable").setCurrentText(QString::fromStdString(table));
    Click(source, "btnNext");
    QWidget& dest = *wizard_->CurrentPage();
    Get<TFileNameEdit>(dest, "edtDataFile").SetFileName(QString::fromStdString(dir_.File(table + ".csv")));
    Click(dest, "btnNext");
    QWidget& summary = *wizard_->CurrentPage();
    if (dropFirst) {
      EXPECT_TRUE(dbFactory_->SqlExecutor().Execute("drop table " + table + ";"));
    }
    Click(summary, "btnNext");
    std::vector<std::string> lines;
    const QString text = Get<QPlainTextEdit>(wizard_->ConvertPage(), "memOutput").toPlainText();
    for (const QString& line : text.split('\n')) lines.push_back(line.toStdString());
    return lines;
  }

  std::vector<std::string> ItemStatuses() {
    auto& execute = dynamic_cast<TConvertSessionExecuteController&>(wizard_->Configuration().ExecuteController());
    return execute.Executor().ItemStatusWords();
  }

  TMemoryLogAppender errorLog_{TExceptionStat::kCapacity};
  std::vector<std::string> shown_;
  std::unique_ptr<TConvertWizardBase> wizard_;
};

TEST_F(WizardErrorReportTest, AFailingItemReachesTheErrorWindowThroughTheWindows) {
  const std::vector<std::string> lines = Export("gone", true);
  EXPECT_EQ(ItemStatuses(), std::vector<std::string>{"Failed"});
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Convert Failed"), lines.end());
  // The engine reported the failure; the wizard showed it once, after the run.
  EXPECT_EQ(shown_, std::vector<std::string>{"Convert Has Exception."});
  EXPECT_FALSE(TExceptionStat::HasException());
}

TEST_F(WizardErrorReportTest, AGoodExportShowsNothingAndLeavesTheRecentSession) {
  Export("t", false);
  EXPECT_EQ(ItemStatuses(), std::vector<std::string>{"Success"});
  EXPECT_TRUE(shown_.empty());
  const std::string recent = GetUserFolder("Quillbarrow") + "recent.uld";
  ASSERT_TRUE(test::FileExists(recent));
  EXPECT_NE(test::ReadFile(recent).find("SourceTable=t"), std::string::npos);
}

}  // namespace
}  // namespace qb
