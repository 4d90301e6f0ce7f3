#pragma once
#include <string>
#include <vector>

namespace qb {

// What a finished program gave back.
struct TProcessResult {
  // The exit status; -1 when the program could not be started or ended by a
  // signal (Error then says which).
  int ExitStatus = -1;
  std::string Output;
  std::string ErrorOutput;
  // Why the program did not run to an exit status; empty when it did.
  std::string Error;

  bool Succeeded() const { return Error.empty() && ExitStatus == 0; }
};

// Runs a program (looked up in PATH when the name has no "/") with its
// arguments, gives it `input` on its standard input and waits for it to end,
// collecting what it writes to standard output and standard error. Nothing of
// it goes through a shell, so no argument is interpreted. Never throws for the
// program's own failure: the result says what happened.
TProcessResult RunProcess(const std::vector<std::string>& arguments, const std::string& input = {});

// Keeps this process's memory out of core dumps for the rest of its life:
// the core file size limit becomes 0 (soft and hard) and the process is
// marked not dumpable (which also keeps debuggers of other processes of the
// same user from attaching). Passwords and decrypted data are in memory; a
// crash must not leave them in a file. True when both took effect.
bool DisableCoreDumps();

// Whether this process is marked not dumpable and may write no core file.
bool CoreDumpsDisabled();

}  // namespace qb
