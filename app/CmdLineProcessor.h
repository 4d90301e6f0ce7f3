#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Log.h"

namespace qb {

class TConvertSessionObjectFactory;
class TDBObjectFactory;
class TDBConvertObjectFactory;
class TTaskSession;

// The parameters of a command-line run: "name=value" entries in argument
// order. A name matches ignoring case, the first entry wins, the value is the
// text after the first "=" without surrounding blanks; an entry without "="
// never matches.
class TCmdLineParams {
public:
  TCmdLineParams() = default;
  explicit TCmdLineParams(std::vector<std::string> entries) : entries_(std::move(entries)) {}
  const std::vector<std::string>& Entries() const { return entries_; }
  bool Empty() const { return entries_.empty(); }
  std::string Value(std::string_view name) const;
  // Whether any parameter name, lower-cased, contains one of the words.
  bool AnyNameContains(std::string_view word) const;

private:
  std::vector<std::string> entries_;
};

// Writes warning and error lines to standard error, so that a failed run is
// never silent.
class TStdErrLogAppender : public TLogAppender {
public:
  void Append(std::string_view text) override;
};

// Runs the program without windows from its parameters.
class TCmdLineProcessor {
public:
  TCmdLineProcessor();
  virtual ~TCmdLineProcessor();

  // Init, then Process inside an exception guard: true when everything asked
  // for ran without error.
  bool Execute(const std::vector<std::string>& arguments);
  virtual bool Process() { return false; }

  void SetSessionObjectFactory(TConvertSessionObjectFactory* factory) { sessionObjectFactory_ = factory; }
  const TCmdLineParams& Params() const { return params_; }
  const std::string& LogFileName() const { return logFileName_; }

protected:
  // Logs at error level on "cmdline" and marks the run as failed.
  void LogError(const std::string& message);
  void LogWarn(const std::string& message);
  void LogInfo(const std::string& message);
  void MarkFailed() { failed_ = true; }
  TConvertSessionObjectFactory* SessionObjectFactory() const { return sessionObjectFactory_; }

private:
  bool Init(const std::vector<std::string>& arguments);
  void Done();

  TCmdLineParams params_;
  std::string logFileName_;
  TConvertSessionObjectFactory* sessionObjectFactory_ = nullptr;
  TLogger* logger_ = nullptr;
  std::unique_ptr<TFileLogAppender> fileAppender_;
  std::unique_ptr<TStdErrLogAppender> stdErrAppender_;
  bool failed_ = false;
};

// The command line of a database converter: logon, then a workspace, a
// session file or an SQL script.
class TDBConvertCmdLineProcessor : public TCmdLineProcessor {
public:
  bool Process() override;

  void SetSourceDBObjectFactory(TDBObjectFactory* factory) { sourceFactory_ = factory; }
  void SetDestDBObjectFactory(TDBObjectFactory* factory) { destFactory_ = factory; }
  void SetSourceConvertObjectFactory(TDBConvertObjectFactory* factory) { sourceConvertFactory_ = factory; }
  void SetDestConvertObjectFactory(TDBConvertObjectFactory* factory) { destConvertFactory_ = factory; }

private:
  // Warns of every parameter that is not "name=value" or whose name the
  // program does not read.
  void ReportUnknownParams();
  bool Logon();
  bool LogonFactory(TDBObjectFactory& factory, const char* section, const char* failure, bool useParams);
  void RunWorkspace();
  void RunSessionFile(const std::string& fileName);
  void RunSqlFile(const std::string& fileName, const std::string& target);

  std::string workspaceFileName_;
  std::string sessionFileName_;
  std::string sqlFileName_;
  std::string sqlTarget_;
  TDBObjectFactory* sourceFactory_ = nullptr;
  TDBObjectFactory* destFactory_ = nullptr;
  TDBConvertObjectFactory* sourceConvertFactory_ = nullptr;
  TDBConvertObjectFactory* destConvertFactory_ = nullptr;
};

// Runs one session file with a log outputer on the run's log file.
class TConvertSessionCmdHandler {
public:
  explicit TConvertSessionCmdHandler(TConvertSessionObjectFactory* factory) : factory_(factory) {}
  // True when every item of the session succeeded.
  bool Run(const std::string& sessionFileName, const std::string& logFileName);
  // Set before Run: the output file that replaces the session's DestFile
  // ("dest_file="; "-" is standard output). Only a session that writes one
  // file takes it.
  void SetDestFile(const std::string& destFile) { destFile_ = destFile; }

private:
  TConvertSessionObjectFactory* factory_;
  std::string destFile_;
};

// The text of "--help".
std::string CmdLineHelpText(const std::string& programName);

}  // namespace qb
