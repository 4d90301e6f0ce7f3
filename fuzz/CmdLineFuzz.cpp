// The command line: its parameters, the logon parameters of an SQLite
// database (cipher names, password file), and the workspace file that lists
// session files.
//
// Input: the arguments, separated by NUL bytes. Every "/" becomes "_", so
// that the files a run names (log file, workspace, password file, database)
// are in the run's own folder. The input itself is there as the workspace
// file "ws" and the password file "pw", and "db" is an empty database. No
// session runs: the processor has no session factory and says so for each.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/CmdLineProcessor.h"
#include "db/SqliteDBLogonOption.h"
#include "fuzz/FuzzSupport.h"

using namespace qb;
using namespace qb::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> arguments;
  for (std::string_view piece : Split(input, std::string_view("\0", 1))) {
    std::string argument(piece);
    for (char& c : argument)
      if (c == '/') c = '_';
    arguments.push_back(std::move(argument));
  }

  // libFuzzer reads its corpus by the names it was given: the folder the
  // run started in is the one to come back to.
  static const std::string started = std::filesystem::current_path().string();
  const std::string run = WorkFile("run");
  std::filesystem::remove_all(run);
  std::filesystem::create_directory(run);
  if (::chdir(run.c_str()) != 0) Fail("chdir", run);
  WriteWorkFile(run + "/ws", input);
  WriteWorkFile(run + "/pw", input);
  WriteWorkFile(run + "/db", "");

  const TCmdLineParams params(arguments);
  for (const std::string& argument : arguments) {
    const std::size_t eq = argument.find('=');
    if (eq == std::string::npos) continue;
    (void)params.Value(argument.substr(0, eq));
    (void)params.AnyNameContains(argument.substr(0, eq));
  }

  Refusable([&] {
    TSqliteDBLogonOption option;
    option.LoadFromParams(arguments);
    (void)option.ToParams();
  });
  Refusable([&] { (void)CommandLinePassword(arguments); });

  // A log file that cannot be written is reported by the program's start-up
  // (the processor's own error handling writes to that log).
  TDBConvertCmdLineProcessor processor;
  Refusable([&] { (void)processor.Execute(arguments); });
  if (::chdir(started.c_str()) != 0) Fail("chdir", started);
  return 0;
}
