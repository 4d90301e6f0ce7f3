#pragma once
// What every fuzz target shares: a private folder to work in, with HOME and
// the XDG folders pointed into it (no target reads or writes a real user's
// files), the input cut into pieces, and the one rule for failures: a reader
// of outside input may refuse it only with the project's exception (a message
// for the user); any other exception, a crash, a hang or a broken promise
// (FuzzCheck) is a finding.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Error.h"

namespace qb::fuzz {

// The folder of this process, made on first use and left for the system's
// temporary folder cleaning (a fuzz process ends by exiting, not by return).
const std::string& WorkDir();
// Path of a name in WorkDir().
std::string WorkFile(std::string_view name);
// Writes content to the file (replacing it); aborts when it cannot.
void WriteWorkFile(const std::string& path, std::string_view content);
std::string ReadWorkFile(const std::string& path);

// Cuts the input at each separator (the pieces keep no separator; an input
// without one is one piece).
std::vector<std::string_view> Split(std::string_view data, std::string_view separator);

// Reports a broken promise and stops the run: libFuzzer keeps the input.
[[noreturn]] void Fail(const char* what, std::string_view detail = {});
#define FuzzCheck(condition, detail) \
  do {                               \
    if (!(condition)) ::qb::fuzz::Fail(#condition, (detail)); \
  } while (0)

// Runs body; a qb::Exception is the input being refused, which is fine.
template <class TBody>
void Refusable(TBody&& body) {
  try {
    body();
  } catch (const qb::Exception&) {
  }
}

}  // namespace qb::fuzz
