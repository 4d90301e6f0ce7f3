/*
 * Implements the two crontab sources and the switch between them. TCrontabCommand runs the crontab
 * program through RunProcess, reading with "-l" and installing text fed on standard input with
 * "-". TCrontabFile reads the file itself and replaces it through WriteFileAtomically.
 * NewUserCrontab asks the factory held in a function-local static, which SetCrontabFactory swaps.
 * Every failure becomes a qb::Exception whose message says why.
 */
#include "platform/Crontab.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/AtomicFile.h"
#include "platform/Error.h"
#include "platform/Process.h"
#include "platform/Utf8.h"

namespace qb {

namespace {

// A function-local static, so it exists before the first call; it stays empty until
// SetCrontabFactory installs one.
TCrontabFactory& InstalledFactory() {
  static TCrontabFactory factory;
  return factory;
}

// What the command said about its failure, in one line.
std::string Reason(const TProcessResult& result) {
  // The order of preference is: the launch error, then the command's error output on one line,
  // then the exit status. For example, "bad line\n" gives "bad line", and silence with status 2
  // gives "it ended with status 2".
  if (!result.Error.empty()) return result.Error;
  std::string said(Trim(result.ErrorOutput));
  for (char& ch : said)
    if (ch == '\n' || ch == '\r') ch = ' ';
  if (said.empty()) said = "it ended with status " + std::to_string(result.ExitStatus);
  return said;
}

std::string FolderOf(const std::string& path) {
  // For example, "/etc/cron" gives "/etc", "/cron" gives "/", and "cron" gives ".".
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

// ------------------------------------------------------------ TCrontabCommand

TCrontabCommand::TCrontabCommand(std::string program) : program_(std::move(program)) {}

std::string TCrontabCommand::Read() {
  const TProcessResult result = RunProcess({program_, "-l"});
  if (result.Succeeded()) return result.Output;
  // A user without a crontab yet: "no crontab for <user>".
  if (result.Error.empty() && result.ExitStatus == 1 && result.ErrorOutput.rfind("no crontab for", 0) == 0) return {};
  // Every failure other than the missing-crontab case ends here.
  throw Exception("Cannot read the crontab (" + program_ + " -l): " + Reason(result));
}

void TCrontabCommand::Write(const std::string& text) {
  const TProcessResult result = RunProcess({program_, "-"}, text);
  if (!result.Succeeded()) throw Exception("Cannot write the crontab (" + program_ + " -): " + Reason(result));
}

// --------------------------------------------------------------- TCrontabFile

TCrontabFile::TCrontabFile(std::string path) : path_(std::move(path)) {}

std::string TCrontabFile::Read() {
  // Only a missing file counts as empty; any other access problem goes on to the read, which
  // reports it.
  if (::access(path_.c_str(), F_OK) != 0 && errno == ENOENT) return {};
  std::string text;
  if (!ReadWholeFile(path_, text))
    throw Exception("Cannot read the crontab file \"" + path_ + "\": " + std::strerror(errno));
  return text;
}

void TCrontabFile::Write(const std::string& text) {
  // Renaming a new file over one the user may not write would still work:
  // the file's own permission decides, as for the crontab command.
  struct stat st{};
  const bool exists = ::stat(path_.c_str(), &st) == 0;
  // An existing file is judged by its own write permission, a new one by its folder's. The failing
  // access call leaves the errno the message shows.
  if ((exists && ::access(path_.c_str(), W_OK) != 0) || (!exists && ::access(FolderOf(path_).c_str(), W_OK) != 0))
    throw Exception("Cannot write the crontab file \"" + path_ + "\": " + std::strerror(errno));
  try {
    // 0600 applies only when the file is made; an existing file keeps its permission bits, since
    // forceMode stays false.
    WriteFileAtomically(path_, text, 0600);
  } catch (const Exception& error) {
    throw Exception(std::string("Cannot write the crontab file: ") + error.what());
  }
}

// ------------------------------------------------------------------- factory

std::unique_ptr<TCrontab> NewUserCrontab() {
  // An empty std::function tests false, so the crontab command is the fallback.
  if (const TCrontabFactory& factory = InstalledFactory()) return factory();
  return std::make_unique<TCrontabCommand>();
}

TCrontabFactory SetCrontabFactory(TCrontabFactory factory) {
  // The replaced factory is returned, so passing it back restores the earlier source.
  TCrontabFactory previous = std::move(InstalledFactory());
  InstalledFactory() = std::move(factory);
  return previous;
}

}  // namespace qb
