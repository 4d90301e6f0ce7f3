#include <cstdio>
#include <exception>

#include "app/App.h"
#include "base/Settings.h"
#include "platform/Error.h"
#include "ui/WindowedMode.h"

int main(int argc, char** argv) {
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
