// Shows one small window of the program on its own, for the screenshots of
// the user guide (scripts/screenshots.sh): windows that the main window does
// not open by itself yet.
//
//   ui_preview FileViewer <file>
//   ui_preview TabRename <current name>
//   ui_preview SelectType
//   ui_preview Page <page class word>                   (a wizard page alone, e.g. SaveExcelDlg)
//   ui_preview Wizard <database> <kind> <format word>   (an export wizard on the database)
//   ui_preview Session <database> <kind> <session file> (a saved session's wizard, on its summary)
//   ui_preview ViewData <database> <table>              (the data window of the map page)
//   ui_preview TaskList <crontab file> [<script>]       (the task list over a crontab file of its
//                                                         own, never the user's; with a script, its
//                                                         new task)

#include <QApplication>
#include <cstdio>
#include <string>

#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "source/DBConvertObjectFactory.h"
#include "source/DBSourceDatabase.h"
#include "db/SqliteDBClasses.h"
#include "engine/EngineClasses.h"
#include "session/SessionObjectFactory.h"
#include "ui/ConvertWizard.h"
#include "ui/FileViewerForm.h"
#include "ui/ItemMapArea.h"
#include "ui/SessionSaveDlg.h"
#include "ui/TabRenameDlg.h"
#include "ui/UIClasses.h"
#include "ui/WizardDlg.h"
#include "ui/WizardLauncher.h"
#include "platform/Crontab.h"
#include "ui/TaskListForm.h"
#include "writer/WriterClasses.h"

namespace {
// An export wizard of the kind and format on the database, logged on as the
// windowed program does.
int ShowWizard(const std::string& database, const std::string& kind, const std::string& format,
               const std::string& sessionFile = {}) {
  qb::RegisterSqliteDBClasses();
  qb::RegisterWriterClasses();
  qb::RegisterEngineClasses();
  qb::InstallDateFormatDetectorFactory();
  qb::RegisterUIClasses();
  qb::TDBObjectFactory dbFactory("Sqlite");
  if (!dbFactory.Logon().LogonFromParams({"sqlite_database=" + database})) return 1;
  qb::TDBConvertObjectFactory convertFactory;
  convertFactory.SetConnection(dbFactory.Connection());
  qb::TDBSourceDatabase source(dbFactory, convertFactory);
  qb::SetSourceDatabase(&source);
  qb::TDBExportSessionObjectFactory factory;
  // Save Session on the execution page shows the program's own window.
  qb::InstallSessionSaveDialogs();
  if (sessionFile.empty()) {
    auto wizard = qb::NewExportWizard(factory, kind, format);
    wizard->Show();
  } else {
    auto wizard = qb::NewSessionWizard(factory, kind, sessionFile);
    wizard->LoadSessionFile(sessionFile);
  }
  qb::SetSourceDatabase(nullptr);
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc == 2 && std::string(argv[1]) == "SelectType") {
    qb::TSelectDestFileTypeDlg dialog;
    dialog.exec();
    return 0;
  }
  if (argc == 3 && std::string(argv[1]) == "Page") {
    try {
      qb::RegisterUIClasses();
      auto page = qb::TRttiUtil::Create<qb::TWizardWindow>(qb::TConvertSessionObjectFactory::QualifiedClassName(argv[2]));
      page->setWindowTitle(QString::fromLocal8Bit(argv[2]));
      page->exec();
      return 0;
    } catch (const std::exception& error) {
      std::fprintf(stderr, "%s\n", error.what());
      return 1;
    }
  }
  if (argc == 5 && std::string(argv[1]) == "Session") {
    try {
      return ShowWizard(argv[2], argv[3], {}, argv[4]);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "%s\n", error.what());
      return 1;
    }
  }
  if (argc == 5 && std::string(argv[1]) == "Wizard") {
    try {
      return ShowWizard(argv[2], argv[3], argv[4]);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "%s\n", error.what());
      return 1;
    }
  }
  if (argc == 4 && std::string(argv[1]) == "ViewData") {
    try {
      qb::RegisterSqliteDBClasses();
      qb::TDBObjectFactory dbFactory("Sqlite");
      if (!dbFactory.Logon().LogonFromParams({std::string("sqlite_database=") + argv[2]})) return 1;
      qb::TDBConvertObjectFactory convertFactory;
      convertFactory.SetConnection(dbFactory.Connection());
      qb::TDBSourceDatabase source(dbFactory, convertFactory);
      qb::SetSourceDatabase(&source);
      {
        qb::TViewDataForm form;
        form.ShowTable(std::string(), argv[3]);
        form.exec();
      }
      qb::SetSourceDatabase(nullptr);
      return 0;
    } catch (const std::exception& error) {
      std::fprintf(stderr, "%s\n", error.what());
      return 1;
    }
  }
  if ((argc == 3 || argc == 4) && std::string(argv[1]) == "TaskList") {
    const std::string crontab = argv[2];
    qb::SetCrontabFactory([crontab] { return std::make_unique<qb::TCrontabFile>(crontab); });
    qb::ShowTaskList(nullptr, argc == 4 ? QString::fromLocal8Bit(argv[3]) : QString());
    return 0;
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s FileViewer <file> | TabRename <name> | SelectType | Wizard <db> <kind> <format>\n",
                 argv[0]);
    return 2;
  }
  const std::string window = argv[1];
  const QString argument = QString::fromLocal8Bit(argv[2]);
  try {
    if (window == "FileViewer") {
      qb::TFileViewerForm::ShowFile(argument);
      return 0;
    }
    if (window == "TabRename") {
      qb::TTabRenameDlg dialog;
      dialog.SetCurrentName(argument);
      dialog.exec();
      return 0;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  std::fprintf(stderr, "unknown window: %s\n", window.c_str());
  return 2;
}
