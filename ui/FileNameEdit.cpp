/*
 * Builds path fields from a line edit and a browse button, converts the settings' pipe-separated
 * filter into the format Qt file dialogs read, and links field labels to their fields. Both field
 * classes share BuildPathEdit. A name typed in the edit or picked in a dialog goes through the
 * edit's text, so either way it raises the field's change signal. SetFieldLabel finds the inner
 * edit of either field, so the accessible name lands on the widget that takes the focus.
 */
#include "ui/FileNameEdit.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QToolButton>

namespace qb {

namespace {

// The line edit and its browse button ("...") side by side in `owner`, which
// passes the focus to the edit.
void BuildPathEdit(QWidget* owner, QLineEdit*& edit, QToolButton*& browse) {
  auto* layout = new QHBoxLayout(owner);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  edit = new QLineEdit(owner);
  browse = new QToolButton(owner);
  browse->setText("...");
  browse->setAccessibleName("Browse");
  layout->addWidget(edit, 1);
  layout->addWidget(browse);
  // The focus proxy and the copied policy let Tab and a label's access key focus the owner and
  // pass that focus on to the edit.
  owner->setFocusProxy(edit);
  owner->setFocusPolicy(edit->focusPolicy());
}

}  // namespace

TFileNameEdit::TFileNameEdit(QWidget* parent) : QWidget(parent) {
  BuildPathEdit(this, edit_, browse_);
  // Connecting signal to signal re-emits every text change, including those made by SetFileName
  // after a dialog pick.
  connect(edit_, &QLineEdit::textChanged, this, &TFileNameEdit::FileNameChanged);
  connect(browse_, &QToolButton::clicked, this, &TFileNameEdit::Browse);
}

QString TFileNameEdit::FileName() const { return edit_->text(); }

void TFileNameEdit::SetFileName(const QString& fileName) { edit_->setText(fileName); }

void TFileNameEdit::SetTypingEnabled(bool enabled) { edit_->setReadOnly(!enabled); }

QString TFileNameEdit::DialogFilter(const QString& filter) {
  const QStringList parts = filter.split('|');
  QStringList filters;
  // Entries are read in pairs, and a trailing description without patterns is dropped. For
  // example, "Text (*.txt)|*.txt;*.log" becomes "Text (*.txt *.log)".
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i].trimmed();
    // A description that shows its patterns in brackets gets them from the
    // pattern part instead, in the form the dialog reads.
    description.remove(QRegularExpression("\\s*\\([^()]*\\)\\s*$"));
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    filters << description + " (" + patterns.trimmed() + ")";
  }
  return filters.join(";;");
}

void TFileNameEdit::Browse() {
  // If the name is blank and a start folder is set, the dialog opens in the start folder;
  // otherwise it opens in the absolute folder of the current name.
  const QString folder =
      FileName().trimmed().isEmpty() && !startFolder_.isEmpty() ? startFolder_ : QFileInfo(FileName()).absolutePath();
  QFileDialog dialog(window(), QString(), folder, DialogFilter(filter_));
  // Save mode accepts a name that does not exist yet; the overwrite question is skipped because
  // the dialog only picks a name.
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setDefaultSuffix(defaultExt_);
  if (!FileName().isEmpty()) dialog.selectFile(FileName());
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
    SetFileName(dialog.selectedFiles().first());
}

// ---------------------------------------------------------------- TFolderEdit

TFolderEdit::TFolderEdit(QWidget* parent) : QWidget(parent) {
  BuildPathEdit(this, edit_, browse_);
  connect(edit_, &QLineEdit::textChanged, this, &TFolderEdit::FolderChanged);
  connect(browse_, &QToolButton::clicked, this, &TFolderEdit::Browse);
}

QString TFolderEdit::Folder() const { return edit_->text(); }

void TFolderEdit::SetFolder(const QString& folder) { edit_->setText(folder); }

void TFolderEdit::Browse() {
  const QString chosen = QFileDialog::getExistingDirectory(window(), QString(), Folder());
  // A cancelled dialog gives an empty string, which keeps the current folder.
  if (!chosen.isEmpty()) SetFolder(chosen);
}

// ------------------------------------------------------------ field labels

QString AccessibleCaption(const QString& caption) {
  QString text;
  text.reserve(caption.size());
  // For example, "&File name:" gives "File name" after the colon is chopped, and "A && B" gives "A
  // & B"; a lone "&" at the very end is kept.
  for (qsizetype i = 0; i < caption.size(); ++i) {
    // "&&" is a shown "&"; a single "&" marks the access key.
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;
    text += caption[i];
  }
  text = text.trimmed();
  if (text.endsWith(':')) text.chop(1);
  return text.trimmed();
}

void SetFieldLabel(QLabel& label, QWidget& field) {
  label.setBuddy(&field);
  QWidget* target = &field;
  // The two path fields send the name straight to their edit, and other widgets send it to their
  // focus proxy when they have one.
  if (auto* file = qobject_cast<TFileNameEdit*>(&field)) target = file->LineEdit();
  else if (auto* folder = qobject_cast<TFolderEdit*>(&field)) target = folder->LineEdit();
  else if (field.focusProxy()) target = field.focusProxy();
  // A name already on the target is never replaced, and the field's own name takes priority over
  // the label text.
  if (target->accessibleName().isEmpty())
    target->setAccessibleName(field.accessibleName().isEmpty() ? AccessibleCaption(label.text())
                                                               : field.accessibleName());
}

}  // namespace qb
