#pragma once

namespace qb {

// Registers the window classes that the core creates by name (the SQLite
// logon dialog). Run once when the windowed program starts; registering twice
// is harmless.
void RegisterMainWindowClasses();

}  // namespace qb
