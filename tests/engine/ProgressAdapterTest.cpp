#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ProgressAdapter.h"
#include "engine/SessionExecutor.h"
#include "tests/engine/EngineTestEnv.h"

namespace qb {
namespace {

using test::TEngineTestEnv;
using test::TLinesOutputer;

// A display that records what it is asked to draw, and when it is cleared
// relative to the lines of the run.
class TRecordingDisplay : public TProgressDisplay {
public:
  explicit TRecordingDisplay(const TLinesOutputer& lines) : lines_(lines) {}
  void Show(const TProgressSnapshot& progress) override {
    Shown.push_back(progress);
    drawn_ = true;
  }
  void Clear() override {
    drawn_ = false;
    ++Clears;
  }
  // A line reached the run's outputer while progress was still drawn.
  void CheckLine() {
    if (drawn_) LinesOverDrawing.push_back(lines_.Lines.back());
  }

  std::vector<TProgressSnapshot> Shown;
  std::vector<std::string> LinesOverDrawing;
  int Clears = 0;

private:
  const TLinesOutputer& lines_;
  bool drawn_ = false;
};

// Keeps the lines and asks the display whether it was cleared first.
class TCheckingOutputer : public TLinesOutputer {
public:
  TRecordingDisplay* Display = nullptr;
  void Output(const std::string& text) override {
    TLinesOutputer::Output(text);
    if (Display) Display->CheckLine();
  }
};

struct TRun {
  std::vector<std::string> Lines;
  std::vector<TProgressSnapshot> Shown;
  std::vector<std::string> LinesOverDrawing;
};

TRun ExportThroughTheAdapter(int rows, int intervalMs) {
  TEngineTestEnv env;
  env.Database.Tables["a"] = test::NumberedTable(rows);
  auto session = env.LoadSession("a.uld", "SourceType=Table\nDestType=Csv\nSourceTable=a\nDestFile=" +
                                              env.File("a.csv") + "\nDestDelimiter=,\nEncoding=UTF-8\n");
  TCheckingOutputer outputer;
  TRecordingDisplay display(outputer);
  outputer.Display = &display;
  TRun run;
  {
    TProgressAdapter adapter(outputer, display, intervalMs);
    auto executor = TRttiUtil::Create<TConvertSessionExecutor>(RegistryName("ConvertSessionExecutor"));
    executor->SetSession(session.get());
    executor->SetOutputer(&adapter);
    EXPECT_TRUE(executor->Execute());
  }
  run.Lines = outputer.Lines;
  run.Shown = display.Shown;
  run.LinesOverDrawing = display.LinesOverDrawing;
  return run;
}

TEST(ProgressAdapter, ForwardsEveryLineAndShowsProgressEvery1024Records) {
  const TRun run = ExportThroughTheAdapter(5000, 0);
  EXPECT_EQ(run.Lines.front(), "Start Convert");
  EXPECT_EQ(run.Lines.back(), "End Convert");
  EXPECT_NE(std::find(run.Lines.begin(), run.Lines.end(), "Total Convert Records: 5000"), run.Lines.end());
  std::vector<std::int64_t> rows;
  for (const TProgressSnapshot& shown : run.Shown) {
    rows.push_back(shown.Rows);
    EXPECT_EQ(shown.TotalRows, 5000);
    EXPECT_GE(shown.ElapsedMs, 0);
  }
  EXPECT_EQ(rows, (std::vector<std::int64_t>{1024, 2048, 3072, 4096}));
  // Every line of the run reaches the outputer on a cleared display.
  EXPECT_TRUE(run.LinesOverDrawing.empty()) << run.LinesOverDrawing.front();
}

TEST(ProgressAdapter, ShowsNothingWithinOneInterval) {
  const TRun run = ExportThroughTheAdapter(5000, 3600 * 1000);
  EXPECT_TRUE(run.Shown.empty());
  EXPECT_NE(std::find(run.Lines.begin(), run.Lines.end(), "Total Convert Records: 5000"), run.Lines.end());
}

}  // namespace
}  // namespace qb
