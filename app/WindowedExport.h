#pragma once

namespace qb {

class TConvertSessionExecutor;

// How the windows run an export (the execution page): the executor writes the
// recent-session template first and runs the session; when an error was
// logged during the run, the error-report window then shows "Convert Has
// Exception.". The core only reports; this is where a windowed run decides
// what the user sees. Returns the executor's Execute answer.
bool ExecuteInWindows(TConvertSessionExecutor& executor);

}  // namespace qb
