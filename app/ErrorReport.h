#pragma once
#include <functional>
#include <string>

namespace qb {

// The error-report window is part of the windows; the core reaches it through
// this handler, which the windowed program installs at start. Without a
// handler the message goes to standard error.
using TErrorReportHandler = std::function<void(const std::string& message)>;

void SetErrorReportHandler(TErrorReportHandler handler);
void ShowErrorReport(const std::string& message);

// When an error was logged during the windowed run (TExceptionStat), shows the
// message in the error-report window, followed by the errors logged (one a
// line), and clears the log; otherwise does nothing. The windows call it
// after an export ("Convert Has Exception.").
void ReportException(const std::string& message);

}  // namespace qb
