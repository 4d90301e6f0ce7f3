/*
 * Passes each output text to AppendLogLine with the outputer's file; with no file set, the text is
 * dropped.
 */
#include "session/SessionRun.h"

#include "base/Log.h"

namespace qb {

void TOutputer::Output(const std::string& text) {
  if (!outputFile_.empty()) AppendLogLine(outputFile_, text);
}

}  // namespace qb
