#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <string>

#include "engine/DataConverter.h"
#include "tests/ui/WizardTestSupport.h"
#include "ui/ExecuteArea.h"

namespace qb {
namespace {

// The record monitor of the execution page on its own widgets, painting at
// every count.
class ProgressMonitorTest : public ::testing::Test {
protected:
  ProgressMonitorTest() {
    monitor_.Bind(&bar_, &message_, &percent_, &notify_);
    monitor_.SetThrottled(false);
  }

  bool Busy() const { return bar_.minimum() == 0 && bar_.maximum() == 0; }
  std::string Message() const { return message_.text().toStdString(); }
  std::string Percent() const { return percent_.text().toStdString(); }

  // The application comes before the widgets.
  struct TApplication {
    TApplication() { test::WizardApp(); }
  } application_;
  QProgressBar bar_;
  QLabel message_;
  QLabel percent_;
  QLabel notify_;
  TGUIProgressMonitor monitor_;
};

// A query's total is not known before its last row: the bar is a busy bar
// that never looks done while rows arrive, the text counts the rows (no total,
// no time left), and only the end fills the bar.
TEST_F(ProgressMonitorTest, AnUnknownTotalShowsABusyBarAndCountsRowsUntilTheEnd) {
  monitor_.SetStartTime(TickCountMs());
  monitor_.SetMax(-1);
  monitor_.SetRefreshStep(1);
  for (const std::int64_t count : {0, 1, 99, 100, 12345}) {
    SCOPED_TRACE(count);
    monitor_.Progress(count);
    EXPECT_TRUE(Busy()) << bar_.value() << "/" << bar_.maximum();
    EXPECT_EQ(Percent(), "");
    EXPECT_EQ(Message().rfind(std::to_string(count) + " records    Elapsed: ", 0), 0u) << Message();
    EXPECT_EQ(Message().find('/'), std::string::npos) << Message();
    EXPECT_EQ(Message().find("Remaining"), std::string::npos) << Message();
  }
  monitor_.ShowDone(12346);
  EXPECT_FALSE(Busy());
  EXPECT_EQ(bar_.value(), bar_.maximum());
  // The end of a run that wrote no row: the bar stops too.
  monitor_.Reset();
  monitor_.SetMax(-1);
  monitor_.Progress(0);
  EXPECT_TRUE(Busy());
  monitor_.ShowDone(0);
  EXPECT_FALSE(Busy());
  EXPECT_EQ(bar_.value(), bar_.maximum());
}

// A known total: the bar, the percentage and the time left follow the count.
TEST_F(ProgressMonitorTest, AKnownTotalShowsHowMuchIsDone) {
  monitor_.SetStartTime(TickCountMs());
  monitor_.SetMax(200);
  monitor_.SetRefreshStep(1);
  monitor_.Progress(50);
  EXPECT_FALSE(Busy());
  EXPECT_EQ(bar_.maximum(), 200);
  EXPECT_EQ(bar_.value(), 50);
  EXPECT_EQ(Percent(), "25 %");
  EXPECT_EQ(Message().rfind("50 records / 200 records    Elapsed: ", 0), 0u) << Message();
  EXPECT_NE(Message().find("Remaining: "), std::string::npos) << Message();
  monitor_.ShowDone(200);
  EXPECT_EQ(bar_.value(), 200);
  EXPECT_EQ(Percent(), "100 %");
}

}  // namespace
}  // namespace qb
