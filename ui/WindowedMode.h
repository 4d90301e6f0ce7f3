#pragma once

namespace qb {

// Installs the windows into the program: the runner of the windowed mode and
// the error-report window. Called by the program entry before the
// application object runs.
void InstallWindowedMode();

}  // namespace qb
