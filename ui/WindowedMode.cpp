#include "ui/WindowedMode.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "app/App.h"
#include "app/ErrorReport.h"
#include "platform/Interrupt.h"
#include "platform/Utf8.h"
#include "session/SessionObjectFactory.h"
#include "ui/BackgroundWork.h"
#include "ui/BatchFileDlg.h"
#include "ui/DBObjectView.h"
#include "ui/ErrorReportForm.h"
#include "ui/Help.h"
#include "ui/MainClasses.h"
#include "ui/MainForm.h"
#include "ui/Prompts.h"
#include "ui/UIClasses.h"
#include "ui/WizardLauncher.h"

namespace qb {

namespace {

// Exceptions that reach the message loop go to the application's handler;
// the program goes on.
class TQbApplication : public QApplication {
public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
      ReportToApp(error.what());
    } catch (...) {
      ReportToApp("Unknown error");
    }
    return false;
  }

private:
  static void ReportToApp(const std::string& message) {
    if (TApp::Exists())
      TApp::Instance().HandleException(message);
    else
      ShowErrorReport(message);
  }
};

// Whether a window system is there to show the windows on: a display, or a
// platform chosen by the environment (offscreen, a VNC server, ...).
bool HaveDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

int RunWindows() {
  if (!HaveDisplay()) {
    // Qt would abort; say what to do instead.
    std::fprintf(stderr,
                 "There is no display to show the windows on (DISPLAY and WAYLAND_DISPLAY are not set). "
                 "To run a session without windows, give it as session=FILE; quillbarrow --help lists the "
                 "parameters.\n");
    return 1;
  }
  static int argc = 1;
  static char name[] = "quillbarrow";
  static char* argv[] = {name, nullptr};
  TQbApplication application(argc, argv);
  QApplication::setApplicationName("Quillbarrow");
  // No display name: the platform would append it to every window caption.
  // The desktop entry's name ties the windows to its icon and file types
  // (the application id under Wayland); the installed icon when there is one.
  QGuiApplication::setDesktopFileName("quillbarrow");
  QApplication::setWindowIcon(QIcon::fromTheme("quillbarrow", MakeDBObjectImages()[imgDatabase]));
  // F1 in a window opens the guide's page of that window.
  InstallContextHelp(application);
  // Only here can somebody answer about an unknown SSH server key.
  THostKeyQuestionInstaller hostKeyQuestion;
  TMainForm mainForm;
  const std::string sessionFile = SessionFileArgument();
  if (!sessionFile.empty()) {
    // A session file handed over by the file manager: after the logon, its
    // wizard instead of the start dialog.
    mainForm.SetLogonOnShow(false);
    QTimer::singleShot(0, &mainForm, [&mainForm, sessionFile] {
      RunGuarded([&mainForm, &sessionFile] { OpenSessionArgument(mainForm, sessionFile); });
    });
  }
  mainForm.show();
  // SIGINT, SIGTERM and SIGHUP (a logout) end a run as Stop does, its
  // temporary and lock files removed and the earlier file kept; then the
  // program ends with the signal's status.
  InstallInterruptHandlers();
  QTimer signalWatch;
  QObject::connect(&signalWatch, &QTimer::timeout, [] {
    const int signal = InterruptSignal();
    if (!signal) return;
    if (TResponsiveRun::AnyRunning())
      TResponsiveRun::StopAll();
    else
      QCoreApplication::exit(InterruptExitStatus(signal));
  });
  signalWatch.start(100);
  return application.exec();
}

}  // namespace

void OpenSessionArgument(TMainForm& mainForm, const std::string& sessionFile) {
  if (!mainForm.Facade().IsConnected()) mainForm.Logon();
  // A cancelled logon leaves the main window logged off, as at any start.
  if (!mainForm.Facade().IsConnected()) return;
  const TConvertSessionObjectFactory* factory = SessionObjectFactory();
  const std::string lower = AsciiLower(sessionFile);
  const std::string convertType =
      factory ? factory->GetConvertTypeByExt(lower.substr(lower.find_last_of('.'))) : std::string();
  RunSessionWizard(convertType, sessionFile, &mainForm);
}

void InstallWindowedMode() {
  RegisterUIClasses();
  RegisterMainWindowClasses();
  SetGuiRunner(RunWindows);
  InstallBatchFileDialog();
  SetErrorReportHandler([](const std::string& message) {
    // A command-line run never shows a window.
    if (TApp::Exists() ? TApp::Instance().IsCmdLineMode() : !CommandLineParams().empty()) {
      std::fprintf(stderr, "%s\n", message.c_str());
      return;
    }
    if (QApplication::instance()) {
      ShowErrorReportWindow(message);
      return;
    }
    // Before the message loop exists (an error while starting up).
    static int argc = 1;
    static char name[] = "quillbarrow";
    static char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    ShowErrorReportWindow(message);
  });
}

}  // namespace qb
