#pragma once
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Log.h"
#include "base/Published.h"

namespace qb {

class TConvertSessionObjectFactory;
class TDBObjectFactory;
class TDBConvertObjectFactory;
class TDBLogonOption;
class TLogonBatchFileCreator;
class TSessionManager;
class TSourceDatabase;

// The command line of the process (without the program name), set by the
// program entry.
void SetCommandLine(int argc, char** argv);
void SetCommandLine(std::vector<std::string> params);
const std::vector<std::string>& CommandLineParams();

// The session file a file manager (or a user) hands the program, as in
// "quillbarrow /data/orders.uld": the only parameter, when it is a file name
// rather than a name=value pair (no "=", or a "/" before the first "=": no
// parameter name holds one) and ends in an extension of the session object
// factory's (".uld", ".ulq", ".uls", ".ula"; letter case ignored). The
// program then runs windowed and opens the session in its wizard. Empty
// otherwise, and while no session object factory is published.
std::string SessionFileArgument();

// The windows are linked into the program but not into the core: the windowed
// program installs the runner that shows the main window and runs the message
// loop until it closes, returning the loop's exit status.
using TGuiRunner = std::function<int()>;
void SetGuiRunner(TGuiRunner runner);

// The application object: a chain of layers, TApp -> TConvertApp ->
// TDBConvertApp -> TDBExportApp -> TQuillbarrow. Exactly one exists.
// The application name of an executable: its own name, except that the
// installed lower-case "quillbarrow" gives the product's "Quillbarrow".
std::string AppNameOf(const std::string& executableName);

class TApp {
public:
  virtual ~TApp();
  TApp(const TApp&) = delete;
  TApp& operator=(const TApp&) = delete;

  // True when the process has at least one command-line parameter,
  // unless that is a session file to open in the windows
  // (SessionFileArgument).
  virtual bool IsCmdLineMode() const;
  // The single application object ("TApp not create." when none).
  static TApp& Instance();
  // The whole run; returns the process exit status: 0 when everything
  // asked for ran without error; 128 + the signal number (130, 143) when
  // SIGINT or SIGTERM stopped a command-line run.
  virtual int Run();
  // The command-line run; true when it succeeded.
  virtual bool RunCmdLine();
  // Tells the statements running on the program's database connections to
  // stop. Called from another thread than the run's, every 50 milliseconds
  // once a signal asked a command-line run to stop.
  virtual void InterruptStatements() {}
  // The windowed run; returns the message loop's exit status.
  virtual int RunGui() = 0;
  // System information for error reports.
  virtual std::string GetSystemInfo();

  // Handler for exceptions that reach the window message loop.
  void HandleException(const std::exception& error);
  void HandleException(const std::string& message);

  bool IsGuiMode() const { return isGuiMode_; }
  // The name of the executable ("Other" for a copy named so), the product's
  // own "Quillbarrow" for the installed "quillbarrow": it names the per-user
  // folder of the windowed-mode log and the error report's picture.
  const std::string& AppName() const { return appName_; }

  // Whether an application object exists.
  static bool Exists();

protected:
  TApp();
  // Second phase of construction, run by the creating Instance once the
  // object is complete, so that the slots of the derived layers are called.
  virtual void Construct();
  // Releases the single application object (deletes it).
  static void DestroyInstance();
  static void SetInstance(std::unique_ptr<TApp> app);

private:
  void SetUpWindowedLog();
  void TearDownWindowedLog();

  bool isGuiMode_ = false;
  std::unique_ptr<TFileLogAppender> windowedFileLog_;
  std::unique_ptr<TMemoryLogAppender> windowedMemoryLog_;
  std::string appName_;
};

class TConvertApp : public TApp {
public:
  ~TConvertApp() override;
  int Run() override;

  virtual void CreateDBObjectFactories() = 0;
  virtual void FreeDBObjectFactories() = 0;
  virtual std::unique_ptr<TConvertSessionObjectFactory> CreateSessionObjectFactory() = 0;
  virtual bool UseStandardDateTimeText() const { return false; }
  virtual TDBLogonOption* GetSourceLogonOption() const = 0;
  virtual TDBLogonOption* GetDestLogonOption() const { return nullptr; }

  TConvertSessionObjectFactory* SessionObjectFactory() const { return sessionObjectFactory_.get(); }
  // Reached by the session saving of the windows; absent until constructed.
  TSessionManager* SessionManager() const { return sessionManager_.get(); }
  TLogonBatchFileCreator* BatchFileCreator() const { return batchFileCreator_.get(); }

protected:
  TConvertApp();
  void Construct() override;

private:
  std::unique_ptr<TConvertSessionObjectFactory> sessionObjectFactory_;
  std::unique_ptr<TLogonBatchFileCreator> batchFileCreator_;
  std::unique_ptr<TSessionManager> sessionManager_;
};

class TDBConvertApp : public TConvertApp {
public:
  ~TDBConvertApp() override;

  bool RunCmdLine() override;
  // The source connection's statement, and the destination's when that is
  // another connection.
  void InterruptStatements() override;
  std::string GetSystemInfo() override;
  void CreateDBObjectFactories() override;
  void FreeDBObjectFactories() override;
  TDBLogonOption* GetSourceLogonOption() const override;
  TDBLogonOption* GetDestLogonOption() const override;

  virtual void GetSourceDBType();
  virtual void GetDestDBType();
  virtual bool IsSameDB() const { return false; }

  // "DB Type: " + kind + "\r\n" + "Version: " + server version, then the
  // lines of the database file's figures (DBFileInfoText); empty when the
  // factory is absent or its connection is not open. Runs statements on the
  // connection: called by the thread that may use it.
  std::string GetSourceDBInfo() const;
  std::string GetDestDBInfo() const;

  const std::string& SourceDBType() const { return sourceDBType_; }
  const std::string& DestDBType() const { return destDBType_; }
  TDBObjectFactory* SourceDBObjectFactory() const { return sourceFactory_.get(); }
  TDBObjectFactory* DestDBObjectFactory() const;

protected:
  TDBConvertApp() = default;
  std::string sourceDBType_;
  std::string destDBType_;

private:
  std::unique_ptr<TDBObjectFactory> sourceFactory_;
  std::unique_ptr<TDBObjectFactory> destFactory_;  // absent when it is the source factory
  bool destIsSource_ = false;
  std::unique_ptr<TDBConvertObjectFactory> sourceConvertFactory_;
  std::unique_ptr<TDBConvertObjectFactory> destConvertFactory_;
  // What the source options read of the source database (installed while
  // the source factory exists).
  std::unique_ptr<TSourceDatabase> sourceDatabase_;
};

class TDBExportApp : public TDBConvertApp {
public:
  int RunGui() override;
  std::unique_ptr<TConvertSessionObjectFactory> CreateSessionObjectFactory() override;
  void GetDestDBType() override;

protected:
  TDBExportApp() = default;
};

class TQuillbarrow : public TDBExportApp {
public:
  // Creates the application object on the first call.
  static TApp& Instance();

private:
  TQuillbarrow() = default;
};

// Typed views of the application object.
TConvertApp& ConvertApp();      // "TConvertApp not create."
TDBConvertApp& DBConvertApp();  // "TDBConvertApp not create."

// The application publishes its factories through base/Published.h.

}  // namespace qb
