#include "ui/MainForm.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>

#include "Version.h"

namespace qb {

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
  setObjectName("MainForm");
  setWindowTitle("Quillbarrow");
  resize(900, 600);

  QMenu* fileMenu = menuBar()->addMenu("&File");
  fileMenu->setObjectName("mnuFile");
  QAction* exitAction = fileMenu->addAction("E&xit");
  exitAction->setObjectName("actExit");
  connect(exitAction, &QAction::triggered, this, &QWidget::close);

  QMenu* helpMenu = menuBar()->addMenu("&Help");
  helpMenu->setObjectName("mnuHelp");
  QAction* aboutAction = helpMenu->addAction("&About");
  aboutAction->setObjectName("actAbout");
  connect(aboutAction, &QAction::triggered, this, &TMainForm::ShowAbout);

  statusBar()->showMessage("Not Connected");
}

void TMainForm::ShowAbout() {
  QMessageBox::about(this, "About Quillbarrow",
                     QString("Quillbarrow %1\nExports SQLite databases to files.").arg(kVersion));
}

}  // namespace qb
