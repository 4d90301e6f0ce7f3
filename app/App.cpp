/*
 * Holds the process-wide state of the program (its command-line parameters, the installed windowed
 * runner and the single application object) and the layered application classes that run either a
 * command-line conversion or the windows. A creating Instance stores the object first and then
 * runs Construct, through which each layer registers its classes, builds its session and database
 * factories and publishes them. Run picks the mode from the parameters; in the converting layer it
 * then frees the factories and destroys the object. The database layer owns the source and
 * destination factories, hands out the source one as destination when IsSameDB says so, and
 * interrupts their statements when a signal stops a command-line run.
 */
#include "app/App.h"

#include <cstdio>

#include "Version.h"
#include "app/BatchFile.h"
#include "app/CmdLineProcessor.h"
#include "app/ErrorReport.h"
#include "app/SessionManager.h"
#include "base/Settings.h"
#include "db/DBFileInfo.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/SqliteDBClasses.h"
#include "db/UniConnection.h"
#include "engine/EngineClasses.h"
#include "platform/Error.h"
#include "platform/Interrupt.h"
#include "platform/Locale.h"
#include "platform/Paths.h"
#include "platform/StandardOutput.h"
#include "platform/System.h"
#include "platform/Utf8.h"
#include "session/SessionObjectFactory.h"
#include "source/DBConvertObjectFactory.h"
#include "source/DBSourceDatabase.h"
#include "writer/WriterClasses.h"

namespace qb {

namespace {

// Function-local statics are built on their first call, so these three are ready whenever a caller
// first reaches them.
std::vector<std::string>& Params() {
  static std::vector<std::string> params;
  return params;
}

TGuiRunner& GuiRunner() {
  static TGuiRunner runner;
  return runner;
}

std::unique_ptr<TApp>& TheApp() {
  static std::unique_ptr<TApp> app;
  return app;
}

}  // namespace

void SetCommandLine(int argc, char** argv) {
  std::vector<std::string> params;
  // Index 0 is the program name and is left out, so a start without arguments gives an empty list.
  for (int i = 1; i < argc; ++i) params.emplace_back(argv[i]);
  SetCommandLine(std::move(params));
}

void SetCommandLine(std::vector<std::string> params) { Params() = std::move(params); }
const std::vector<std::string>& CommandLineParams() { return Params(); }

std::string SessionFileArgument() {
  const std::vector<std::string>& params = CommandLineParams();
  // Only a lone parameter can be a session file; none, or two and more, give an empty result.
  if (params.size() != 1) return {};
  const std::string& param = params.front();
  const std::size_t eq = param.find('=');
  // A "=" with no "/" before it marks a name=value pair. For "session=/a/b.uld" the "=" is at 7
  // and the first "/" at 8, so it is refused; "/d/a=b.uld" (first "/" at 0) goes on. With no "/"
  // at all, find returns npos, which is greater than any position.
  if (eq != std::string::npos && param.find('/') > eq) return {};
  const TConvertSessionObjectFactory* factory = SessionObjectFactory();
  // The extension check sees the lower-case name, so "ORDERS.ULD" matches, while the parameter is
  // returned in its own spelling.
  if (!factory || !factory->IsSessionFile(AsciiLower(param))) return {};
  return param;
}
void SetGuiRunner(TGuiRunner runner) { GuiRunner() = std::move(runner); }

// ---------------------------------------------------------------------- TApp

std::string AppNameOf(const std::string& executableName) {
  // Programs on Linux are installed under a lower-case name; the folders of
  // the program itself keep the product's spelling, so that every file of
  // the user lives in one folder.
  return SameTextAscii(executableName, "Quillbarrow") ? std::string("Quillbarrow") : executableName;
}

TApp::TApp() : appName_(AppNameOf(ExecutableName())) {}
TApp::~TApp() = default;

// A lone session-file parameter therefore starts the windows, not a command-line run.
bool TApp::IsCmdLineMode() const { return !CommandLineParams().empty() && SessionFileArgument().empty(); }

TApp& TApp::Instance() {
  if (!TheApp()) throw Exception("TApp not create.");
  return *TheApp();
}

bool TApp::Exists() { return TheApp() != nullptr; }

void TApp::SetInstance(std::unique_ptr<TApp> app) { TheApp() = std::move(app); }
void TApp::DestroyInstance() { TheApp().reset(); }

void TApp::Construct() {}

int TApp::Run() {
  TLog::GetGlobalLogger().Debug("Start " + appName_);
  if (IsCmdLineMode()) {
    // SIGINT, SIGTERM and SIGHUP stop the run before its next record,
    // leaving the earlier output in place; the exit status then says which
    // signal it was. The program installed the handlers when it started;
    // a run in a process of its own installs them here. A statement under
    // way in the database (an endless query, the sort before the first row)
    // is told to stop by the watcher: the handler itself cannot.
    InstallInterruptHandlers();
    // Stays 1 when RunCmdLine throws, so an exception ends the process with a failure status.
    int status = 1;
    try {
      // The watcher's callback interrupts this application's database statements; its scope ends
      // with the try block, before the signal is read below.
      TInterruptWatcher watcher([this](int) { InterruptStatements(); });
      status = RunCmdLine() ? 0 : 1;
    } catch (const std::exception& error) {
      TLog::GetGlobalLogger().Debug(error.what());
      std::fprintf(stderr, "%s\n", error.what());
    }
    // The status of a signal when it stopped the run; one that came after
    // every output was in place stopped nothing (the log says so).
    if (const int signal = InterruptSignal(); signal != 0 && status != 0) status = InterruptExitStatus(signal);
    return status;
  }
  // The check for a newer version has no service to ask on this platform.
  isGuiMode_ = true;
  SetUpWindowedLog();
  int status = 0;
  try {
    status = RunGui();
  } catch (...) {
    // The log is torn down on both exits; the exception is then rethrown unchanged.
    TearDownWindowedLog();
    throw;
  }
  TearDownWindowedLog();
  return status;
}

void TApp::SetUpWindowedLog() {
  // Both appenders pass only errors: the file one writes the per-user exception log named after
  // the application, and the memory one keeps up to TExceptionStat::kCapacity entries for
  // TExceptionStat.
  windowedFileLog_ = std::make_unique<TFileLogAppender>(GetExceptionLogFile(appName_));
  windowedFileLog_->SetThresholdError();
  windowedMemoryLog_ = std::make_unique<TMemoryLogAppender>(TExceptionStat::kCapacity);
  windowedMemoryLog_->SetThresholdError();
  TLogger& global = TLog::GetGlobalLogger();
  global.AddAppender(windowedFileLog_.get());
  global.AddAppender(windowedMemoryLog_.get());
  TExceptionStat::SetLog(windowedMemoryLog_.get());
}

void TApp::TearDownWindowedLog() {
  TLogger& global = TLog::GetGlobalLogger();
  // The reverse of SetUpWindowedLog: TExceptionStat lets go of the memory log before that log is
  // removed and freed, so it never points at a destroyed appender.
  TExceptionStat::SetLog(nullptr);
  global.RemoveAppender(windowedMemoryLog_.get());
  global.RemoveAppender(windowedFileLog_.get());
  windowedMemoryLog_.reset();
  windowedFileLog_.reset();
}

// The base layer has no command-line run, so Run ends such a run with status 1.
bool TApp::RunCmdLine() { return false; }

std::string TApp::GetSystemInfo() {
  const TLocaleInfo& locale = UserLocale();
  std::string info = OperatingSystemVersion();
  // Lines are joined with "\r\n", as in the database texts appended by the derived layer.
  info += "\r\nSystem Language: ";
  info += locale.LanguageName;
  info += "\r\nSystem Decimal Separator: ";
  info += locale.DecimalSeparator;
  return info;
}

void TApp::HandleException(const std::exception& error) { HandleException(std::string(error.what())); }

void TApp::HandleException(const std::string& message) {
  TLog::GetGlobalLogger().Error(message);
  // Only the windowed run shows a report; a command-line run just logs. The exception statistic is
  // cleared in both.
  if (isGuiMode_) ShowErrorReport(message);
  TExceptionStat::ClearException();
}

// --------------------------------------------------------------- TConvertApp

TConvertApp::TConvertApp() = default;

TConvertApp::~TConvertApp() {
  // The published pointer is cleared before the factory is freed, so nothing reads a deleted
  // factory through it.
  PublishedObjects().SessionObjectFactory = nullptr;
  sessionObjectFactory_.reset();
  // The session manager goes before the batch file creator whose pointer it was given.
  sessionManager_.reset();
  batchFileCreator_.reset();
}

void TConvertApp::Construct() {
  TApp::Construct();
  try {
    // The classes sessions are built from, and the date format detection of
    // the table structures, before the first session exists.
    RegisterWriterClasses();
    RegisterEngineClasses();
    InstallDateFormatDetectorFactory();
    sessionObjectFactory_ = CreateSessionObjectFactory();
    // The database factories come before the batch file creator, whose logon options are read from
    // them.
    CreateDBObjectFactories();
    PublishedObjects().SessionObjectFactory = sessionObjectFactory_.get();
    PublishedObjects().UseStandardDateTimeText = UseStandardDateTimeText();
    batchFileCreator_ = std::make_unique<TLogonBatchFileCreator>(GetSourceLogonOption(), GetDestLogonOption());
    sessionManager_ = std::make_unique<TSessionManager>(batchFileCreator_.get());
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& error) {
    ShowErrorReport(error.what());
    throw EAbort();
  }
}

int TConvertApp::Run() {
  int status = TApp::Run();
  // The run ends with the application object destroyed.
  FreeDBObjectFactories();
  DestroyInstance();
  return status;
}

// ------------------------------------------------------------- TDBConvertApp

TDBConvertApp::~TDBConvertApp() { FreeDBObjectFactories(); }

// The source is SQLite here; the destination type stays empty, so no destination factory is made
// unless IsSameDB.
void TDBConvertApp::GetSourceDBType() { sourceDBType_ = "Sqlite"; }
void TDBConvertApp::GetDestDBType() { destDBType_.clear(); }

void TDBConvertApp::CreateDBObjectFactories() {
  // The SQLite classes are registered before a factory of that kind is made.
  RegisterSqliteDBClasses();
  GetSourceDBType();
  GetDestDBType();
  if (!sourceDBType_.empty()) sourceFactory_ = std::make_unique<TDBObjectFactory>(sourceDBType_);
  // When IsSameDB holds, no destination factory is made and DestDBObjectFactory hands out the
  // source one.
  destIsSource_ = IsSameDB();
  if (!destIsSource_ && !destDBType_.empty()) destFactory_ = std::make_unique<TDBObjectFactory>(destDBType_);
  // Both conversion factories are always made; each gets a connection only when its database
  // factory exists, so with the defaults here (no destination type, IsSameDB false) the
  // destination one has none.
  sourceConvertFactory_ = std::make_unique<TDBConvertObjectFactory>();
  destConvertFactory_ = std::make_unique<TDBConvertObjectFactory>();
  if (sourceFactory_) sourceConvertFactory_->SetConnection(sourceFactory_->Connection());
  if (TDBObjectFactory* dest = DestDBObjectFactory()) destConvertFactory_->SetConnection(dest->Connection());

  TPublishedObjects& published = PublishedObjects();
  published.SourceDBObjectFactory = sourceFactory_.get();
  published.DestDBObjectFactory = DestDBObjectFactory();
  published.SourceConvertObjectFactory = sourceConvertFactory_.get();
  if (sourceFactory_) {
    // The source database needs both source factories and is installed as the current one.
    sourceDatabase_ = std::make_unique<TDBSourceDatabase>(*sourceFactory_, *sourceConvertFactory_);
    SetSourceDatabase(sourceDatabase_.get());
  }
  published.DestConvertObjectFactory = destConvertFactory_.get();
}

void TDBConvertApp::FreeDBObjectFactories() {
  // The installed source database is cleared only when it is this object's, leaving one installed
  // by other code in place.
  if (sourceDatabase_ && SourceDatabase() == sourceDatabase_.get()) SetSourceDatabase(nullptr);
  sourceDatabase_.reset();
  // The published pointers are cleared before the objects they point at are freed, and the resets
  // run in reverse order of creation. A second call, as from the destructor after Run, finds
  // everything empty and changes nothing.
  TPublishedObjects& published = PublishedObjects();
  published.SourceDBObjectFactory = nullptr;
  published.DestDBObjectFactory = nullptr;
  published.SourceConvertObjectFactory = nullptr;
  published.DestConvertObjectFactory = nullptr;
  destConvertFactory_.reset();
  sourceConvertFactory_.reset();
  destFactory_.reset();
  destIsSource_ = false;
  sourceFactory_.reset();
}

TDBObjectFactory* TDBConvertApp::DestDBObjectFactory() const {
  return destIsSource_ ? sourceFactory_.get() : destFactory_.get();
}

TDBLogonOption* TDBConvertApp::GetSourceLogonOption() const {
  return sourceFactory_ ? &sourceFactory_->Logon().LogonOption() : nullptr;
}
TDBLogonOption* TDBConvertApp::GetDestLogonOption() const {
  const TDBObjectFactory* dest = DestDBObjectFactory();
  return dest ? &dest->Logon().LogonOption() : nullptr;
}

namespace {
std::string DBInfo(const TDBObjectFactory* factory) {
  // No factory, or a factory that is not connected, gives an empty text.
  if (!factory || !factory->Connected()) return {};
  std::string info = "DB Type: " + factory->Kind() + "\r\nVersion: " + factory->ServerVersion();
  // What the file is and holds.
  if (TUniConnection* connection = factory->Connection(); connection && connection->Connected()) {
    // A failure reading the file's figures is written into the text rather than thrown, so the
    // type and version still reach the caller.
    try {
      info += "\r\n" + DBFileInfoText(ReadDBFileInfo(*connection));
    } catch (const std::exception& error) {
      info += std::string("\r\nDetails not read: ") + error.what();
    }
  }
  return info;
}
}  // namespace

std::string TDBConvertApp::GetSourceDBInfo() const { return DBInfo(sourceFactory_.get()); }
std::string TDBConvertApp::GetDestDBInfo() const { return DBInfo(DestDBObjectFactory()); }

void TDBConvertApp::InterruptStatements() {
  const TDBObjectFactory* dest = DestDBObjectFactory();
  if (sourceFactory_ && sourceFactory_->Connection()) sourceFactory_->Connection()->Interrupt();
  // A destination that is the source factory itself is not interrupted a second time.
  if (dest && dest != sourceFactory_.get() && dest->Connection()) dest->Connection()->Interrupt();
}

std::string TDBConvertApp::GetSystemInfo() {
  std::string info = TConvertApp::GetSystemInfo();
  if (sourceFactory_ && sourceFactory_->Connected()) info += "\r\nSource DB Version: " + sourceFactory_->ServerVersion();
  const TDBObjectFactory* dest = DestDBObjectFactory();
  if (dest && dest->Connected()) info += "\r\nDest DB Version: " + dest->ServerVersion();
  return info;
}

bool TDBConvertApp::RunCmdLine() {
  const std::vector<std::string>& params = CommandLineParams();
  // "--help", "-h" and "--version" are looked for among all parameters before anything else runs;
  // any of them ends the run with success and no conversion.
  for (const std::string& param : params) {
    if (param == "--help" || param == "-h") {
      std::fputs(CmdLineHelpText(AppName()).c_str(), stdout);
      return true;
    }
    if (param == "--version") {
      std::printf("%s %s\n", ExecutableName().c_str(), kVersion);
      return true;
    }
  }
  // The processor gets the same factories the application published; the destination one may be
  // null.
  TDBConvertCmdLineProcessor processor;
  processor.SetSourceDBObjectFactory(sourceFactory_.get());
  processor.SetDestDBObjectFactory(DestDBObjectFactory());
  processor.SetSourceConvertObjectFactory(sourceConvertFactory_.get());
  processor.SetDestConvertObjectFactory(destConvertFactory_.get());
  processor.SetSessionObjectFactory(SessionObjectFactory());
  // An output into a pipe whose reader went away fails with a message (EPIPE)
  // rather than ending the program silently.
  TSigPipeIgnored sigPipeIgnored;
  return processor.Execute(params);
}

// -------------------------------------------------------------- TDBExportApp

int TDBExportApp::RunGui() {
  // Without an installed runner the windowed mode fails with an exception.
  if (!GuiRunner()) throw Exception("The windows are not available in this program.");
  return GuiRunner()();
}

std::unique_ptr<TConvertSessionObjectFactory> TDBExportApp::CreateSessionObjectFactory() {
  return std::make_unique<TDBExportSessionObjectFactory>();
}

void TDBExportApp::GetDestDBType() { destDBType_.clear(); }

// -------------------------------------------------------------- TQuillbarrow

TApp& TQuillbarrow::Instance() {
  // The object is stored before Construct runs, so code in Construct that reaches Instance,
  // ConvertApp or DBConvertApp finds it; a failing Construct destroys it again and the exception
  // goes on.
  if (!Exists()) {
    std::unique_ptr<TQuillbarrow> app(new TQuillbarrow());
    TQuillbarrow* raw = app.get();
    SetInstance(std::move(app));
    try {
      raw->Construct();
    } catch (...) {
      DestroyInstance();
      throw;
    }
  }
  return TApp::Instance();
}

// ------------------------------------------------------------------ accessors

TConvertApp& ConvertApp() {
  // dynamic_cast gives null when the object is not of this layer, which gets the same exception as
  // no object at all.
  auto* app = TApp::Exists() ? dynamic_cast<TConvertApp*>(&TApp::Instance()) : nullptr;
  if (!app) throw Exception("TConvertApp not create.");
  return *app;
}

TDBConvertApp& DBConvertApp() {
  auto* app = TApp::Exists() ? dynamic_cast<TDBConvertApp*>(&TApp::Instance()) : nullptr;
  if (!app) throw Exception("TDBConvertApp not create.");
  return *app;
}


}  // namespace qb
