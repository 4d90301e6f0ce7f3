/*
 * Shows a text file read-only in an unwrapped, fixed-width editor inside a dialog; ShowFileViewer
 * creates, fills and shows one that deletes itself when closed.
 */
#include "ui/FileViewForm.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb {

TFileViewForm::TFileViewForm(QWidget* parent) : QDialog(parent) {
  setObjectName("FileViewForm");
  setWindowTitle("File");
  auto* layout = new QVBoxLayout(this);
  editor_ = new QPlainTextEdit(this);
  editor_->setObjectName("memFile");
  editor_->setReadOnly(true);
  editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
  editor_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  editor_->setAccessibleName("File content");
  layout->addWidget(editor_, 1);
  auto* close = new QPushButton("Close", this);
  close->setObjectName("btnClose");
  close->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  resize(720, 520);
}

void TFileViewForm::LoadFile(const QString& fileName) {
  setWindowTitle("File - " + fileName);
  QFile file(fileName);
  // A file that cannot be opened shows the reason in the editor instead of raising an error.
  if (!file.open(QIODevice::ReadOnly)) {
    editor_->setPlainText("Can not open \"" + fileName + "\": " + file.errorString());
    return;
  }
  // At most kMaxBytes are read. A 20 MiB file shows its first 16 MiB followed by a note that gives
  // the limit as 16 MiB.
  const QByteArray bytes = file.read(kMaxBytes);
  QString text = QString::fromUtf8(bytes);
  if (file.size() > kMaxBytes)
    text += "\n\n[The file is longer than " + QString::number(kMaxBytes / (1024 * 1024)) +
            " MiB; only its beginning is shown.]";
  editor_->setPlainText(text);
}

void ShowFileViewer(const QString& fileName) {
  auto* form = new TFileViewForm(QApplication::activeWindow());
  // Nothing keeps the pointer, so closing the form is what frees it.
  form->setAttribute(Qt::WA_DeleteOnClose);
  form->LoadFile(fileName);
  form->show();
}

}  // namespace qb
