// Session files as the program loads them: the kind of the session (its
// section, its words, its extension) and every option model reading its keys
// (column lists and maps, formats, encodings, yes/no values, numbers).
//
// Input: an extension byte (".uld", ".ulq", ".uls" or ".ula"), then the
// file's bytes. No database is open: what a session needs of one is refused
// with a message.

#include <cstdint>
#include <memory>
#include <string>

#include "app/App.h"
#include "fuzz/FuzzSupport.h"
#include "session/SessionObjectFactory.h"
#include "session/TaskSession.h"

using namespace qb;
using namespace qb::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const char* const kExtensions[] = {".uld", ".ulq", ".uls", ".ula"};
  if (size < 1) return 0;
  static TConvertApp& app = [] {
    (void)WorkDir();  // the fake user's folders first
    return static_cast<TConvertApp&>(TQuillbarrow::Instance());
  }();
  const std::string path = WorkFile(std::string("session") + kExtensions[data[0] % 4]);
  const std::string copy = WorkFile(std::string("saved") + kExtensions[data[0] % 4]);
  WriteWorkFile(path, std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  Refusable([&] {
    std::unique_ptr<TTaskSession> session = app.SessionObjectFactory()->LoadSession(path);
    if (!session) return;
    // What was loaded saves, and the saved file loads again.
    session->SaveToFile(copy);
    (void)app.SessionObjectFactory()->LoadSession(copy);
  });
  return 0;
}
