#include <cstdio>
#include <exception>

#include "app/App.h"
#include "base/Settings.h"
#include "platform/Error.h"
#include "platform/Interrupt.h"
#include "platform/Process.h"
#include "ui/WindowedMode.h"

int main(int argc, char** argv) {
  // Before anything is read: a password or a key may come from the command
  // line, a file, the environment, a session or a window, and decrypted data
  // follows it into memory. No core dump keeps a copy.
  qb::DisableCoreDumps();
  // Then a signal during the start-up (settings, the logon) is taken as a
  // request to stop, not as the end of a half-started program.
  qb::InstallInterruptHandlers();
  qb::SetCommandLine(argc, argv);
  qb::InstallWindowedMode();
  try {
    qb::LoadProgramSettings();
    return qb::TQuillbarrow::Instance().Run();
  } catch (const qb::EAbort&) {
    return 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
