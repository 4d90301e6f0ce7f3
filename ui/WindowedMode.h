#pragma once

#include <string>

namespace qb {

class TMainForm;

// Installs the windows into the program: the runner of the windowed mode and
// the error-report window. Called by the program entry before the
// application object runs.
void InstallWindowedMode();

// Opens a session file given on the command line (SessionFileArgument) over
// the main window: logs on first when not connected (the logon dialog), then
// shows the session's wizard. A cancelled logon opens nothing.
void OpenSessionArgument(TMainForm& mainForm, const std::string& sessionFile);

}  // namespace qb
