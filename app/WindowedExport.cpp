/*
 * Runs an executor's session with the recent-session dump on, then reports any logged exception
 * under a fixed caption.
 */
#include "app/WindowedExport.h"

#include "app/ErrorReport.h"
#include "engine/SessionExecutor.h"

namespace qb {

bool ExecuteInWindows(TConvertSessionExecutor& executor) {
  executor.SetDumpRecentSession(true);
  const bool completed = executor.Execute();
  ReportException("Convert Has Exception.");
  return completed;
}

}  // namespace qb
