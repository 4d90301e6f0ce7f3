#pragma once
#include <csignal>
#include <string>
#include <string_view>

namespace qb {

// The destination name "-" is the program's standard output: written in
// place, without lock, backup or temporary file.
inline constexpr std::string_view kStandardOutputName = "-";
inline bool IsStandardOutputName(std::string_view name) { return name == kStandardOutputName; }
// The file name names what standard output is: "-", or a name of the same
// file, pipe or terminal (/dev/stdout, /proc/self/fd/1, the file it was
// redirected to). False for an empty name and when standard output is closed.
bool IsStandardOutputFile(const std::string& name);
// How messages name a destination: "standard output" for "-", else the name
// in double quotes.
std::string DestinationLabel(const std::string& name);

// A descriptor of its own (close-on-exec) on standard output. A pipe, FIFO or
// terminal is opened anew through /proc/self/fd/1, without blocking (so a
// signal ends every wait, see WaitWritable) and without changing the
// description the program shares with its parent; a regular file (or
// anything that cannot be opened anew, a socket) is duplicated and written
// blocking at its own position, so "> file" and ">> file" work as for any
// program. Raises with the system's message when standard output is closed.
int OpenStandardOutput();

// While it lives, SIGPIPE is ignored: a write into a pipe whose reader is
// gone fails with EPIPE, which the writer reports, instead of ending the
// program without a word. The earlier disposition comes back at its end.
// Programs the process starts get SIGPIPE's default action back (RunProcess).
class TSigPipeIgnored {
public:
  TSigPipeIgnored();
  ~TSigPipeIgnored();
  TSigPipeIgnored(const TSigPipeIgnored&) = delete;
  TSigPipeIgnored& operator=(const TSigPipeIgnored&) = delete;

private:
  struct sigaction previous_{};
  bool changed_ = false;
};

}  // namespace qb
