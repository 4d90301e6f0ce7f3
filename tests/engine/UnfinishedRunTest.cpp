#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <set>
#include <sys/resource.h>

#include "engine/DataConverter.h"
#include "platform/Error.h"
#include "tests/engine/EngineTestEnv.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TEngineTestEnv;
using test::TLinesOutputer;
using test::WriteFile;

const char* kCsv = "DestDelimiter=,\nDestQuotedBy=\"\nEncoding=UTF-8\n";

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Limits the size of the files the process writes while it lives, as a full
// disk would (the signal such a write raises is ignored: the write fails).
class TFileSizeLimit {
public:
  explicit TFileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~TFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }

private:
  rlimit previous_{};
  void (*previousHandler_)(int) = nullptr;
};

// A run that fails once its file was started throws the file away: the
// earlier file and its backup stay as they were.
TEST(UnfinishedRun, AFailedRunLeavesTheEarlierFileAsItWas) {
  struct Case {
    const char* name;
    bool sourceFails;  // else the disk fills
    std::string message;
  } cases[] = {
      {"the source fails in the middle", true, "the source failed"},
      {"the disk fills in the middle", false, std::strerror(EFBIG)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TEngineTestEnv env;
    env.Database.Tables["big"] = test::NumberedTable(40000);
    const std::string path = env.File("out/big.csv");
    fs::create_directories(env.File("out"));
    WriteFile(path, "earlier\r\n");
    WriteFile(path + ".bak", "older\r\n");
    auto session = env.LoadSession("b.uld", "SourceType=Table\nDestType=Csv\nSourceTable=big\nDestFile=" + path +
                                                "\n" + kCsv);
    TLinesOutputer outputer;
    TConvertSessionExecutor* executor = nullptr;
    outputer.OnProgressHook = [&] {
      if (c.sourceFails && executor->Converter().Status().ConvertedRows == 30000) throw Exception("the source failed");
    };
    {
      std::unique_ptr<TFileSizeLimit> limit;
      if (!c.sourceFails) limit = std::make_unique<TFileSizeLimit>(64 * 1024);
      ASSERT_TRUE(env.Run(*session, outputer, &executor));
    }
    EXPECT_EQ(executor->ItemStatuses(), (std::vector<std::string>{"Failed"}));
    bool named = false;
    for (const std::string& line : outputer.Lines) named = named || line.find(c.message) != std::string::npos;
    EXPECT_TRUE(named) << c.message;
    EXPECT_TRUE(outputer.Has("Output not written, the earlier file stays as it was: To File: " + path));
    EXPECT_FALSE(outputer.Has("Incomplete output, it does not hold every row: To File: " + path));
    EXPECT_TRUE(executor->Converter().OutputDiscarded());
    EXPECT_EQ(ReadFile(path), "earlier\r\n");
    EXPECT_EQ(ReadFile(path + ".bak"), "older\r\n");
    EXPECT_EQ(Names(env.File("out")), (std::set<std::string>{"big.csv", "big.csv.bak"}));
  }
}

}  // namespace
}  // namespace qb
