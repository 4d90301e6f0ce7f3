#include "app/CmdLineProcessor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>

#include "Version.h"
#include "db/DBLogon.h"
#include "db/DBLogonOption.h"
#include "db/DBObjectFactory.h"
#include "db/SqlSecrets.h"
#include "db/UniSqlExecutor.h"
#include "engine/Outputer.h"
#include "engine/ProgressAdapter.h"
#include "engine/SessionExecutor.h"
#include "platform/AtomicFile.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/Interrupt.h"
#include "platform/StandardOutput.h"
#include "platform/Utf8.h"
#include "session/ConvertSession.h"
#include "session/DestSetOptions.h"
#include "session/FileDestOptions.h"
#include "session/SessionObjectFactory.h"
#include "session/TaskSession.h"

namespace qb {

namespace {

// Largest workspace and SQL files read: a file name list or a script is far
// smaller, and an endless source (a device, a pipe that never ends) must end
// in a message rather than in memory that grows without bound.
constexpr std::size_t kMaxWorkspaceBytes = std::size_t{16} << 20;
constexpr std::size_t kMaxSqlFileBytes = std::size_t{64} << 20;

std::string MiB(std::size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// Reads at most maxBytes of a file named on the command line, without a
// UTF-8 byte order mark (bomBytes: the bytes removed); raises with a message
// naming the file (what it is: "workspace file", "SQL file") when it cannot
// be read or holds more.
std::string ReadCommandFile(const std::string& fileName, std::size_t maxBytes, const std::string& what,
                            std::size_t* bomBytes = nullptr) {
  // Opened without waiting: a FIFO would otherwise block until a writer
  // comes. Only a regular file is read.
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw Exception("Cannot read " + what + " " + fileName + ": " + std::strerror(errno));
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw Exception("Cannot read " + what + " " + fileName + ": it is not a regular file.");
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::string content;
  char buf[65536];
  for (;;) {
    const std::size_t room = maxBytes + 1 - content.size();
    const ssize_t n = ::read(fd, buf, std::min(sizeof buf, room));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      throw Exception("Cannot read " + what + " " + fileName + ": " + std::strerror(err));
    }
    content.append(buf, static_cast<std::size_t>(n));
    if (content.size() > maxBytes) {
      ::close(fd);
      throw Exception("The " + what + " " + fileName + " holds more than " + MiB(maxBytes) + ": it is not read.");
    }
  }
  ::close(fd);
  const bool bom = content.rfind("\xEF\xBB\xBF", 0) == 0;
  if (bom) content.erase(0, 3);
  if (bomBytes) *bomBytes = bom ? 3 : 0;
  return content;
}

// A file name as it may be shown: a NUL byte (which no file name holds)
// written as "\0".
std::string Printable(const std::string& name) { return ReplaceAll(name, std::string_view("\0", 1), "\\0"); }

// Whether something that is not a regular file (a directory, a FIFO, a
// device, a socket) is found under the name; symbolic links are followed.
// Nothing is opened: opening a FIFO waits for its other end.
bool IsOtherThanRegularFile(const std::string& fileName) {
  struct stat st{};
  return fileName.find('\0') == std::string::npos && ::stat(fileName.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

}  // namespace

// ------------------------------------------------------------- parameters

std::string TCmdLineParams::Value(std::string_view name) const {
  for (const std::string& entry : entries_) {
    const std::size_t eq = entry.find('=');
    if (eq == std::string::npos) continue;
    if (SameTextAscii(std::string_view(entry).substr(0, eq), name))
      return std::string(Trim(std::string_view(entry).substr(eq + 1)));
  }
  return {};
}

bool TCmdLineParams::AnyNameContains(std::string_view word) const {
  for (const std::string& entry : entries_) {
    const std::size_t eq = entry.find('=');
    if (eq == std::string::npos) continue;
    if (AsciiLower(std::string_view(entry).substr(0, eq)).find(word) != std::string::npos) return true;
  }
  return false;
}

void TStdErrLogAppender::Append(std::string_view text) {
  std::string line(text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

// -------------------------------------------------------------- processor

TCmdLineProcessor::TCmdLineProcessor() = default;

TCmdLineProcessor::~TCmdLineProcessor() { Done(); }

bool TCmdLineProcessor::Init(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return false;
  params_ = TCmdLineParams(arguments);
  logFileName_ = params_.Value("logfile");
  logger_ = &TLog::GetLogger("cmdline");
  // A log file that cannot be written stops the run before it does anything:
  // whoever asked for the log expects the record of the run in it.
  std::string logFileError;
  try {
    CheckLogFile(logFileName_);
  } catch (const std::exception& error) {
    logFileError = error.what();
  }
  // The export to standard output is all that goes there.
  if (logFileError.empty() && IsStandardOutputName(params_.Value("dest_file")) && IsStandardOutputFile(logFileName_))
    logFileError = "The log file " + logFileName_ + " is standard output, which takes the export: give another logfile.";
  fileAppender_ = std::make_unique<TFileLogAppender>(logFileError.empty() ? logFileName_ : std::string());
  fileAppender_->SetThresholdInfo();
  logger_->AddAppender(fileAppender_.get());
  stdErrAppender_ = std::make_unique<TStdErrLogAppender>();
  // Errors, and warnings such as an export waiting for another one's lock.
  stdErrAppender_->SetThreshold(llWarn);
  logger_->AddAppender(stdErrAppender_.get());
  // Failed items and records are logged on the global logger: they reach
  // standard error as well, so that a run without a log file is not silent.
  TLog::GetGlobalLogger().AddAppender(stdErrAppender_.get());
  if (!logFileError.empty()) {
    LogError(logFileError + " Nothing is run.");
    return false;
  }
  return true;
}

void TCmdLineProcessor::Done() {
  if (!logger_) return;
  logger_->RemoveAppender(fileAppender_.get());
  logger_->RemoveAppender(stdErrAppender_.get());
  TLog::GetGlobalLogger().RemoveAppender(stdErrAppender_.get());
  logger_ = nullptr;
}

bool TCmdLineProcessor::Execute(const std::vector<std::string>& arguments) {
  if (!Init(arguments)) return false;
  bool result = false;
  try {
    result = Process();
  } catch (const std::exception& error) {
    // A signal may surface as the failure of the statement it stopped
    // (SQLite's "interrupted"): the log names the signal.
    if (const int signal = InterruptSignal()) {
      TLog::GetGlobalLogger().Debug(std::string("Stopped at: ") + error.what());
      LogError(EInterrupted(signal).what());
    } else {
      LogError(error.what());
    }
    result = false;
  }
  const bool succeeded = result && !failed_;
  // A signal that came when every output was already in place stopped
  // nothing: the run succeeded, and says why it did not stop.
  if (const int signal = InterruptSignal(); signal != 0 && succeeded)
    LogWarn(SignalName(signal) + " arrived after the last output was complete: nothing was stopped.");
  return succeeded;
}

void TCmdLineProcessor::LogError(const std::string& message) {
  failed_ = true;
  if (logger_) logger_->Error(message);
}

void TCmdLineProcessor::LogWarn(const std::string& message) {
  if (logger_) logger_->Warn(message);
}

void TCmdLineProcessor::LogInfo(const std::string& message) {
  if (logger_) logger_->Info(message);
}

// ---------------------------------------------------- database converter

namespace {
// The parameters this processor reads itself.
constexpr const char* kOwnParams[] = {"session", "workspace", "logfile", "sql", "source_sql", "dest_sql", "dest_file"};
}  // namespace

void TDBConvertCmdLineProcessor::ReportUnknownParams() {
  std::vector<std::string> known(std::begin(kOwnParams), std::end(kOwnParams));
  for (TDBObjectFactory* factory : {sourceFactory_, destFactory_})
    if (factory)
      for (std::string& name : factory->Logon().LogonOption().ParamNames()) known.push_back(std::move(name));
  for (const std::string& entry : Params().Entries()) {
    const std::size_t eq = entry.find('=');
    if (eq == std::string::npos) {
      LogWarn("Parameter \"" + entry + "\" is not of the form name=value and is ignored.");
      continue;
    }
    const std::string name(Trim(std::string_view(entry).substr(0, eq)));
    // Any name with "database" or "server" in it chooses the logon from the
    // command line.
    const std::string lower = AsciiLower(name);
    if (lower.find("database") != std::string::npos || lower.find("server") != std::string::npos) continue;
    if (std::any_of(known.begin(), known.end(), [&](const std::string& k) { return SameTextAscii(k, name); }))
      continue;
    std::string list;
    for (const std::string& k : known) list += (list.empty() ? "" : ", ") + k;
    LogWarn("Unknown parameter \"" + name + "\" is ignored; the parameters are " + list + ".");
  }
}

bool TDBConvertCmdLineProcessor::Process() {
  ReportUnknownParams();
  sessionFileName_ = Params().Value("session");
  if (sessionFileName_.empty() && Params().Value("workspace").empty() && Params().Value("sql").empty() &&
      Params().Value("source_sql").empty() && Params().Value("dest_sql").empty()) {
    LogError("Nothing to run: give a session, a workspace or an SQL file (session=, workspace=, sql=, source_sql= "
             "or dest_sql=).");
    return false;
  }
  // A session file that is not a regular file is refused before its logon
  // section is looked for.
  if (!sessionFileName_.empty() && IsOtherThanRegularFile(sessionFileName_)) {
    LogError("session file: " + sessionFileName_ + " is not a regular file.");
    return false;
  }
  // One output file replaces one session's own: a workspace runs several.
  if (!Params().Value("dest_file").empty() && !Params().Value("workspace").empty()) {
    LogError("dest_file names the output of one session: it is not given with workspace.");
    return false;
  }
  if (!Logon()) return false;
  workspaceFileName_ = Params().Value("workspace");
  if (!workspaceFileName_.empty()) {
    RunWorkspace();
  } else if (!sessionFileName_.empty()) {
    RunSessionFile(sessionFileName_);
  } else {
    static const std::pair<const char*, const char*> kSqlParams[] = {
        {"source_sql", "source"}, {"dest_sql", "dest"}, {"sql", "check"}};
    for (const auto& [name, target] : kSqlParams) {
      sqlFileName_ = Params().Value(name);
      if (sqlFileName_.empty()) continue;
      sqlTarget_ = target;
      RunSqlFile(sqlFileName_, sqlTarget_);
      break;
    }
  }
  return true;
}

bool TDBConvertCmdLineProcessor::LogonFactory(TDBObjectFactory& factory, const char* section, const char* failure,
                                              bool useParams) {
  if (useParams) return factory.Logon().LogonFromParams(Params().Entries());
  if (!sessionFileName_.empty() && std::filesystem::exists(sessionFileName_) &&
      TIniFile(sessionFileName_).SectionExists(section))
    return factory.Logon().LogonFromIni(sessionFileName_, section, Params().Entries());
  if (&factory == destFactory_ && destFactory_ == sourceFactory_ && !sessionFileName_.empty() &&
      std::filesystem::exists(sessionFileName_) && TIniFile(sessionFileName_).SectionExists("TargetDB"))
    return factory.Logon().LogonFromIni(sessionFileName_, "TargetDB", Params().Entries());
  LogError(failure);
  return false;
}

bool TDBConvertCmdLineProcessor::Logon() {
  if (!sourceFactory_ && !destFactory_) return true;
  const bool useParams = Params().AnyNameContains("database") || Params().AnyNameContains("server");
  try {
    if (sourceFactory_) {
      if (!LogonFactory(*sourceFactory_, "SourceDB", "Can not logon Source DB, no cmd params, no ini values.",
                        useParams))
        return false;
    }
    if (!destFactory_ || destFactory_ == sourceFactory_) return true;
    return LogonFactory(*destFactory_, "TargetDB", "Can not logon Target DB, no cmd params, no ini values.",
                        useParams);
  } catch (const std::exception& error) {
    LogError(error.what());
    return false;
  }
}

void TDBConvertCmdLineProcessor::RunWorkspace() {
  if (!std::filesystem::exists(workspaceFileName_)) {
    LogError("workspace file: " + workspaceFileName_ + " not exists.");
    return;
  }
  LogInfo(workspaceFileName_);
  const std::string text = ReadCommandFile(workspaceFileName_, kMaxWorkspaceBytes, "workspace file");
  // A line ends with LF, CR LF or a bare CR, whichever editor wrote the file;
  // the line ending is not part of the file name.
  std::size_t pos = 0;
  // A signal ends the workspace: no session starts after it.
  while (pos < text.size()) {
    if (const int signal = InterruptSignal()) {
      LogError(std::string(EInterrupted(signal).what()) +
               ": the workspace stopped before its next session, which does not run, nor do those after it.");
      return;
    }
    std::size_t eol = text.find_first_of("\r\n", pos);
    if (eol == std::string::npos) eol = text.size();
    std::string line = text.substr(pos, eol - pos);
    pos = eol + 1;
    if (eol < text.size() && text[eol] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
    RunSessionFile(line);
  }
}

void TDBConvertCmdLineProcessor::RunSessionFile(const std::string& fileName) {
  // A name with a NUL byte names no file: the system would see only the part
  // before it.
  std::error_code error;
  if (IsOtherThanRegularFile(fileName)) {
    LogError("session file: " + fileName + " is not a regular file.");
    return;
  }
  if (fileName.empty() || fileName.find('\0') != std::string::npos ||
      !std::filesystem::is_regular_file(fileName, error)) {
    LogError("session file: " + Printable(fileName) + " not exists.");
    return;
  }
  LogInfo(fileName);
  if (!SessionObjectFactory() || !SessionObjectFactory()->IsSessionFile(fileName)) {
    LogError("invalid session file: " + fileName);
    return;
  }
  TConvertSessionCmdHandler handler(SessionObjectFactory());
  handler.SetDestFile(Params().Value("dest_file"));
  if (!handler.Run(fileName, LogFileName())) MarkFailed();
}

void TDBConvertCmdLineProcessor::RunSqlFile(const std::string& fileName, const std::string& target) {
  TDBObjectFactory* factory = nullptr;
  if (target == "source")
    factory = sourceFactory_;
  else if (target == "dest")
    factory = destFactory_;
  else
    factory = sourceFactory_ ? sourceFactory_ : destFactory_;
  if (!factory) {
    LogError("can not execute sql file, check your parameter sql/source_sql/dest_sql.");
    return;
  }
  LogInfo("start execute sql.");
  try {
    TUniSqlExecutor executor;
    executor.SetConnection(factory->Connection());
    std::size_t skipped = 0;
    const std::string text = ReadCommandFile(fileName, kMaxSqlFileBytes, "SQL file", &skipped);
    // SQLite reads a script only up to a NUL byte: the statements after it
    // would be logged but silently not run.
    if (const std::size_t nul = text.find('\0'); nul != std::string::npos)
      throw Exception("The SQL file " + fileName + " holds a NUL byte at offset " + std::to_string(nul + skipped) +
                      ": it is not run.");
    // The script as it is, but for the keys of encrypted databases.
    LogInfo(MaskSqlSecrets(text));
    if (!executor.Execute(text)) MarkFailed();
  } catch (const std::exception& error) {
    // A signal ends the statement under way with SQLite's "interrupted" (or
    // the script before its next statement): the log names the signal.
    if (const int signal = InterruptSignal()) {
      TLog::GetGlobalLogger().Debug(std::string("Stopped at: ") + error.what());
      LogError(EInterrupted(signal).what());
    } else {
      LogError(std::string("exception: ") + error.what());
    }
  }
  LogInfo("end execute sql.");
}

// ---------------------------------------------------------- session runs

namespace {

// The one-line progress of a terminal (rows, rate, elapsed), redrawn in place
// on standard error.
class TTerminalProgressLine : public TProgressDisplay {
public:
  void Show(const TProgressSnapshot& progress) override {
    char line[160];
    const int n = std::snprintf(line, sizeof line, "\r%lld rows  %.0f rows/s  %s",
                                static_cast<long long>(progress.Rows), progress.RowsPerSecond,
                                FormatDuration(progress.ElapsedMs).c_str());
    if (n <= 0) return;
    std::fwrite(line, 1, static_cast<std::size_t>(n), stderr);
    std::fflush(stderr);
    drawn_ = true;
  }
  void Clear() override {
    if (!drawn_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    drawn_ = false;
  }

private:
  bool drawn_ = false;
};

}  // namespace

namespace {

// Puts destFile (when given) in place of the session's one output file, and
// refuses what standard output cannot take: several items, or a log file
// that is standard output as well. Logs why and returns false then.
bool ApplyDestFile(TTaskSession* task, const std::string& sessionFileName, const std::string& destFile,
                   const std::string& logFileName) {
  TLogger& log = TLog::GetLogger("cmdline");
  auto* session = dynamic_cast<TConvertSession*>(task);
  if (!session) return true;
  auto* single = dynamic_cast<T1ItemDestSetOptions*>(&session->DestSetOptions());
  auto* file = single ? dynamic_cast<TFileDestOptions*>(&single->CurrentDestOptions()) : nullptr;
  if (!destFile.empty()) {
    if (!file) {
      log.Error("dest_file names one output file; the session " + sessionFileName +
                " writes one file per table into a folder.");
      return false;
    }
    file->FileOptions().DestFile = destFile;
  }
  if (!file || !IsStandardOutputName(file->FileOptions().DestFile)) return true;
  if (const int items = session->GetItemCount(); items > 1) {
    log.Error("Standard output (\"-\") takes the export of one item; the session " + sessionFileName + " has " +
              std::to_string(items) + " items. Nothing is written.");
    return false;
  }
  if (IsStandardOutputFile(logFileName)) {
    log.Error("The log file " + logFileName +
              " is standard output, which takes the export: give another logfile. Nothing is written.");
    return false;
  }
  return true;
}

}  // namespace

bool TConvertSessionCmdHandler::Run(const std::string& sessionFileName, const std::string& logFileName) {
  std::unique_ptr<TTaskSession> session = factory_->LoadSession(sessionFileName);
  if (!ApplyDestFile(session.get(), sessionFileName, destFile_, logFileName)) return false;
  std::unique_ptr<TOutputer> outputer = factory_->NewOutputer(sessionFileName, logFileName);
  std::unique_ptr<TSessionExecutor> executor = factory_->NewExecutor(sessionFileName);
  executor->SetSession(session.get());
  TTerminalProgressLine line;
  std::unique_ptr<TProgressAdapter> progress;
  auto* convertOutputer = dynamic_cast<TConvertOutputer*>(outputer.get());
  if (convertOutputer && isatty(STDERR_FILENO)) {
    progress = std::make_unique<TProgressAdapter>(*convertOutputer, line);
    executor->SetOutputer(progress.get());
  } else {
    executor->SetOutputer(outputer.get());
  }
  const bool completed = executor->Execute();
  // A run that completed can still have failed items or lost records.
  const auto* convert = dynamic_cast<const TConvertSessionExecutor*>(executor.get());
  return completed && (!convert || convert->AllItemsSucceeded());
}

// ------------------------------------------------------------------ help

std::string CmdLineHelpText(const std::string& programName) {
  const std::string p = programName;
  return "Usage: " + p + " [name=value ...]\n"
         "Without parameters the windowed program starts. With parameters it runs without\n"
         "any window: it logs on to the database, then runs a workspace, a session file or\n"
         "an SQL script, and writes what happens to the log file.\n"
         "\n"
         "Parameters:\n"
         "  session=FILE          run one session file (.uld .ulq .uls .ula); its \"SourceDB\"\n"
         "                        section may hold the logon values\n"
         "                          " + p + " session=/data/orders.uld logfile=/tmp/orders.log\n"
         "  workspace=FILE        run every session file listed in FILE, one per line (at most\n"
         "                        16 MiB)\n"
         "                          " + p + " workspace=/data/nightly.txt sqlite_database=/data/shop.db\n"
         "  logfile=FILE          the run's log file (errors also go to standard error)\n"
         "                          " + p + " session=orders.uld logfile=orders.log\n"
         "  sql=FILE              run an SQL script against the database (at most 64 MiB); keys\n"
         "                        in it (PRAGMA key, rekey, ATTACH ... KEY, ?key= in a URI) are\n"
         "                        hidden in every message. PRAGMA rekey='new' changes the\n"
         "                        password, or encrypts a plain database with the scheme of\n"
         "                        sqlite_cipher (sqlcipher4 when none is named)\n"
         "                          " + p + " sqlite_database=/data/shop.db sql=/data/cleanup.sql\n"
         "                          " + p + " sqlite_database=/data/shop.db sqlite_cipher=sqlcipher4 sql=rekey.sql\n"
         "  source_sql=FILE       run an SQL script against the source database\n"
         "                          " + p + " sqlite_database=/data/shop.db source_sql=fix.sql\n"
         "  dest_sql=FILE         run an SQL script against the destination database (none here)\n"
         "                          " + p + " sqlite_database=/data/shop.db dest_sql=fix.sql\n"
         "  dest_file=FILE        write the session's output to FILE instead of its DestFile\n"
         "                        (a session that writes one file); \"-\" is standard output,\n"
         "                        for a session of one item: nothing else is written there,\n"
         "                        and a reader that closes the pipe early ends the run with\n"
         "                        \"Cannot write to standard output: Broken pipe\" (status 1).\n"
         "                        A name ending in .gz or .zst (also as DestFile) writes the\n"
         "                        format of the name before it compressed with gzip or zstd\n"
         "                          " + p + " session=orders.uld dest_file=/data/orders.csv.gz\n"
         "                          " + p + " session=orders.uld dest_file=- | gzip > orders.csv.gz\n"
         "  sqlite_database=FILE  log on to this SQLite file (also: database=FILE)\n"
         "                          " + p + " sqlite_database=/data/shop.db session=orders.uld\n"
         "  sqlite_password=TEXT  the password of an encrypted database (also: password=TEXT),\n"
         "                        used exactly as given; every user of the machine can read it\n"
         "                        in the process list: prefer the two ways below\n"
         "                          " + p + " sqlite_database=/data/secret.db sqlite_password=s3cret session=a.uld\n"
         "  sqlite_password_file=FILE  the password is the first line of FILE, which only its\n"
         "                        owner may read (chmod 600 FILE)\n"
         "                          " + p + " sqlite_database=/data/secret.db sqlite_password_file=/home/me/.shop.pw session=a.uld\n"
         "  sqlite_unicode=BOOL   use Unicode (True or False)\n"
         "                          " + p + " sqlite_database=/data/shop.db sqlite_unicode=True session=a.uld\n"
         "  sqlite_cipher=NAME    the encryption scheme of the database, so that only it is\n"
         "                        tried: sqlcipher4, sqlcipher3, sqlcipher2, sqlcipher1,\n"
         "                        aes128cbc, aes256cbc, chacha20, rc4, ascon128, aegis\n"
         "                          " + p + " sqlite_database=/data/secret.db sqlite_password=s3cret sqlite_cipher=sqlcipher4 session=a.uld\n"
         "\n"
         "  --help, -h            this text\n"
         "  --version             the program's version\n"
         "\n"
         "Unknown parameter names are reported on standard error and ignored. A run\n"
         "without session, workspace or an SQL file, and a session that selects no\n"
         "table, are errors.\n"

         "Environment:\n"
         "  QUILLBARROW_SQLITE_PASSWORD  the password when neither sqlite_password nor\n"
         "                        sqlite_password_file is given\n"
         "                          QUILLBARROW_SQLITE_PASSWORD=s3cret " + p + " sqlite_database=/data/secret.db session=a.uld\n"
         "A password from the command line, a file or the environment also serves a session\n"
         "whose \"SourceDB\" section holds none. Only a blank password means a plain database.\n"
         "\n"
         "The exit status is 0 when everything asked for ran without error, 1 otherwise;\n"
         "130, 143 or 129 when SIGINT, SIGTERM or SIGHUP (a logout) stopped the run (the\n"
         "file under way is then not written and keeps its earlier content; a statement\n"
         "under way is interrupted). A signal that arrives when the last output is\n"
         "complete stops nothing: the status is then that of the run. A second signal\n"
         "ends the program at once.\n";
}

}  // namespace qb
