#include <gtest/gtest.h>

#include <QComboBox>
#include <filesystem>
#include <functional>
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

  // Fills the pages for one table into a CSV file (`file`, or the table's
  // name in the test folder) and runs the export; `beforeRun` runs after the
  // pages were filled. Returns the lines of the execution page.
  std::vector<std::string> Export(const std::string& table, const std::function<void()>& beforeRun = {},
                                  const std::string& file = {}) {
    wizard_ = NewExportWizard(factory_, "TableToSelectFile", "Csv");
    wizard_->Start();
    QWidget& source = *wizard_->CurrentPage();
    Get<QComboBox>(source, "cbbSourceTable").setCurrentText(QString::fromStdString(table));
    Click(source, "btnNext");
    QWidget& dest = *wizard_->CurrentPage();
    Get<TFileNameEdit>(dest, "edtDataFile")
        .SetFileName(QString::fromStdString(file.empty() ? dir_.File(table + ".csv") : file));
    Click(dest, "btnNext");
    QWidget& summary = *wizard_->CurrentPage();
    if (beforeRun) beforeRun();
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

// The engine reported the failure; the wizard showed it once, after the run,
// with the item's own error: what failed and, for a file, the system's reason.
TEST_F(WizardErrorReportTest, AFailingItemReachesTheErrorWindowThroughTheWindows) {
  const std::string folder = dir_.File("out");
  const struct {
    const char* name;
    const char* table;
    std::function<void()> beforeRun;
    std::string file;
    std::vector<std::string> said;  // what the window's text holds after its first line
  } cases[] = {
      {"the table is dropped", "gone",
       [this] { EXPECT_TRUE(dbFactory_->SqlExecutor().Execute("drop table gone;")); }, "", {"no such table: gone"}},
      {"a file takes the place of the folder", "t",
       [folder] {
         std::filesystem::remove_all(folder);
         test::WriteFile(folder, "a file");
       },
       folder + "/t.csv", {folder, "Not a directory"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    shown_.clear();
    const std::vector<std::string> lines = Export(c.table, c.beforeRun, c.file);
    EXPECT_EQ(ItemStatuses(), std::vector<std::string>{"Failed"});
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Convert Failed"), lines.end());
    ASSERT_EQ(shown_.size(), 1u);
    const std::string& text = shown_[0];
    const std::size_t firstLineEnd = text.find('\n');
    EXPECT_EQ(text.substr(0, firstLineEnd), "Convert Has Exception.");
    ASSERT_NE(firstLineEnd, std::string::npos) << text;
    for (const std::string& part : c.said) EXPECT_NE(text.find(part, firstLineEnd), std::string::npos) << text;
    // No time stamp or level tag of the log.
    EXPECT_EQ(text.find("[error]"), std::string::npos) << text;
    EXPECT_FALSE(TExceptionStat::HasException());
  }
}

TEST_F(WizardErrorReportTest, AGoodExportShowsNothingAndLeavesTheRecentSession) {
  Export("t");
  EXPECT_EQ(ItemStatuses(), std::vector<std::string>{"Success"});
  EXPECT_TRUE(shown_.empty());
  const std::string recent = GetUserFolder("Quillbarrow") + "recent.uld";
  ASSERT_TRUE(test::FileExists(recent));
  EXPECT_NE(test::ReadFile(recent).find("SourceTable=t"), std::string::npos);
}

}  // namespace
}  // namespace qb
