#include "app/ErrorReport.h"

#include <cstdio>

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

}  // namespace qb
