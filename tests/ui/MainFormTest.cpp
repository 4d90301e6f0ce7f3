#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QMenuBar>
#include <QPlainTextEdit>

#include "base/Log.h"
#include "ui/ErrorReportForm.h"
#include "ui/MainForm.h"

namespace qb {
namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "test_ui";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

TEST(MainForm, TitleAndMenus) {
  App();
  TMainForm form;
  EXPECT_EQ(form.windowTitle(), "Quillbarrow");
  EXPECT_NE(form.findChild<QMenu*>("mnuFile"), nullptr);
  EXPECT_NE(form.findChild<QMenu*>("mnuHelp"), nullptr);
}

TEST(ErrorReportForm, ReportHoldsMessageAndOptionallyTheDebugLog) {
  App();
  TLog::GetGlobalLogger().Debug("a debug line for the report");
  TErrorReportForm form("Something failed", "/tmp/screenshot.jpg");
  EXPECT_TRUE(form.isModal());
  auto* memo = form.findChild<QPlainTextEdit*>("memMessage");
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->toPlainText(), "Something failed");
  QString report = form.ReportText();
  EXPECT_TRUE(report.startsWith("Something failed"));
  EXPECT_TRUE(report.contains("Screenshot: /tmp/screenshot.jpg"));
  EXPECT_TRUE(report.contains("a debug line for the report"));
  form.findChild<QCheckBox*>("chkIncludeLog")->setChecked(false);
  EXPECT_FALSE(form.ReportText().contains("a debug line for the report"));
}

}  // namespace
}  // namespace qb
