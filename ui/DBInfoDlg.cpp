/*
 * The "Database Information" dialog: one tab holding a read-only, non-wrapping text box, and a
 * toolbar with Close and Copy. Every showing calls ShowInfo(), which, under a wait cursor, reads
 * the source and destination descriptions from the application object through RunInBackground. It
 * then lays each non-empty one out as a titled block. Copy fills a hidden second text box and
 * copies all of that box's text, whatever is selected in the visible one. Execute builds the
 * dialog on the stack and runs it modally.
 */
#include "ui/DBInfoDlg.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/App.h"
#include "ui/BackgroundWork.h"

namespace qb {

TDBInfoDlg::TDBInfoDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("DBInfoDlg");
  setWindowTitle("Database Information");
  setModal(true);
  resize(520, 420);

  auto* pages = new QTabWidget(this);
  pages->setObjectName("pgcInfo");
  auto* page = new QWidget(pages);
  page->setObjectName("tsInfo");
  memInfo_ = new QPlainTextEdit(page);
  memInfo_->setObjectName("memInfo");
  memInfo_->setReadOnly(true);
  memInfo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memInfo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memInfo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memInfo_->setAccessibleName("Database information");
  memInfo_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
  memHide_ = new QPlainTextEdit(page);
  memHide_->setObjectName("memHide");
  memHide_->setVisible(false);
  auto* pageLayout = new QVBoxLayout(page);
  pageLayout->setContentsMargins(4, 4, 4, 4);
  pageLayout->addWidget(memInfo_);
  pages->addTab(page, " Info");

  auto* tools = new QToolBar(this);
  tools->setObjectName("tlbInfo");
  tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  QAction* close = tools->addAction(style()->standardIcon(QStyle::SP_DialogCloseButton), "Close");
  close->setObjectName("actClose");
  close->setToolTip("Close");
  QAction* copy = tools->addAction(style()->standardIcon(QStyle::SP_FileDialogDetailedView), "Copy");
  copy->setObjectName("actCopy");
  copy->setToolTip("Copy");
  tools->widgetForAction(close)->setObjectName("btnClose");
  tools->widgetForAction(copy)->setObjectName("btnCopy");
  // StrongFocus lets Tab and a click give focus to both buttons, so the tab order set below (info
  // box, Close, Copy) can reach them.
  for (QAction* action : {close, copy}) tools->widgetForAction(action)->setFocusPolicy(Qt::StrongFocus);
  connect(close, &QAction::triggered, this, &QDialog::accept);
  connect(copy, &QAction::triggered, this, &TDBInfoDlg::CopyInfo);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 0);
  layout->addWidget(pages, 1);
  layout->addWidget(tools);
  setTabOrder(memInfo_, tools->widgetForAction(close));
  setTabOrder(tools->widgetForAction(close), tools->widgetForAction(copy));
}

// Filling here rather than in the constructor reads the figures afresh each time the window is
// shown, before the base class shows it.
void TDBInfoDlg::showEvent(QShowEvent* event) {
  ShowInfo();
  QDialog::showEvent(event);
}

void TDBInfoDlg::ShowInfo() {
  // Without an application object both texts are empty, so the box ends up empty.
  if (!TApp::Exists()) {
    ShowInfo(QString(), QString());
    return;
  }
  TDBConvertApp& app = DBConvertApp();
  // The figures are read on the connection, which an export or another
  // window may be using.
  if (ConnectionWorkRunning()) {
    memInfo_->setPlainText("The connection is busy with other work; please wait until it ends.");
    return;
  }
  std::string source;
  std::string dest;
  // An exception from either read leaves only its message in the box; a source text already read
  // is dropped with it.
  try {
    // The wait cursor lasts only while the texts are read and ends before they are shown.
    TWaitCursor wait;
    RunInBackground([&app, &source, &dest] {
      source = app.GetSourceDBInfo();
      dest = app.GetDestDBInfo();
    });
  } catch (const std::exception& error) {
    memInfo_->setPlainText(QString::fromStdString(error.what()));
    return;
  }
  ShowInfo(QString::fromStdString(source), QString::fromStdString(dest));
}

// Example: source "A\r\nB" and an empty destination give the lines "[Source DB]", "A", "B" and an
// empty line, with no "[Target DB]" block.
void TDBInfoDlg::ShowInfo(const QString& sourceInfo, const QString& destInfo) {
  memInfo_->clear();
  QStringList lines;
  auto addBlock = [&lines](const QString& title, const QString& info) {
    if (info.isEmpty()) return;
    lines << title;
    // Turning CRLF into LF first keeps split() from leaving a trailing carriage return on each
    // line.
    lines << QString(info).replace("\r\n", "\n").split('\n');
    lines << QString();
  };
  addBlock("[Source DB]", sourceInfo);
  addBlock("[Target DB]", destInfo);
  for (const QString& line : lines) memInfo_->appendPlainText(line);
}

void TDBInfoDlg::CopyInfo() {
  memHide_->clear();
  memHide_->appendPlainText(memInfo_->toPlainText());
  memHide_->selectAll();
  memHide_->copy();
}

void TDBInfoDlg::Execute(QWidget* parent) {
  TDBInfoDlg dialog(parent);
  dialog.exec();
}

}  // namespace qb
