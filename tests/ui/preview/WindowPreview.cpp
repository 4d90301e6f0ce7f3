// Shows one small window of the program on its own, for the screenshots of
// the user guide (scripts/screenshots.sh): windows that the main window does
// not open by itself yet.
//
//   ui_preview FileViewer <file>
//   ui_preview TabRename <current name>

#include <QApplication>
#include <cstdio>
#include <string>

#include "ui/FileViewerForm.h"
#include "ui/TabRenameDlg.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s FileViewer <file> | TabRename <name>\n", argv[0]);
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
