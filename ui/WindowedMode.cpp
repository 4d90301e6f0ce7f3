#include "ui/WindowedMode.h"

#include <QApplication>
#include <cstdio>
#include <exception>

#include "app/App.h"
#include "app/ErrorReport.h"
#include "ui/BatchFileDlg.h"
#include "ui/DBObjectView.h"
#include "ui/ErrorReportForm.h"
#include "ui/MainClasses.h"
#include "ui/MainForm.h"
#include "ui/Prompts.h"
#include "ui/UIClasses.h"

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

int RunWindows() {
  static int argc = 1;
  static char name[] = "quillbarrow";
  static char* argv[] = {name, nullptr};
  TQbApplication application(argc, argv);
  QApplication::setApplicationName("Quillbarrow");
  // No display name: the platform would append it to every window caption.
  QApplication::setWindowIcon(MakeDBObjectImages()[imgDatabase]);
  // Only here can somebody answer about an unknown SSH server key.
  THostKeyQuestionInstaller hostKeyQuestion;
  TMainForm mainForm;
  mainForm.show();
  return application.exec();
}

}  // namespace

void InstallWindowedMode() {
  RegisterUIClasses();
  RegisterMainWindowClasses();
  SetGuiRunner(RunWindows);
  InstallBatchFileDialog();
  SetErrorReportHandler([](const std::string& message) {
    // A command-line run never shows a window.
    if (!CommandLineParams().empty()) {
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
