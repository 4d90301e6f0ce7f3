#include "app/ErrorReport.h"

#include <cstdio>

#include "base/Log.h"

namespace qb {

namespace {
TErrorReportHandler& Handler() {
  static TErrorReportHandler handler;
  return handler;
}
}  // namespace

void SetErrorReportHandler(TErrorReportHandler handler) { Handler() = std::move(handler); }

void ShowErrorReport(const std::string& message) {
  if (Handler()) {
    Handler()(message);
    return;
  }
  std::fprintf(stderr, "%s\n", message.c_str());
}

void ReportException(const std::string& message) {
  if (!TExceptionStat::HasException()) return;
  // The errors themselves say what went wrong (a file that could not be
  // written, and the system's reason).
  std::string text = message;
  for (const std::string& error : TExceptionStat::Messages()) text += "\n" + error;
  ShowErrorReport(text);
  TExceptionStat::ClearException();
}

}  // namespace qb
