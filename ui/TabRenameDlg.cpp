/*
 * A modal dialog that shows a tab's current name next to an edit for the new name. SetCurrentName
 * fills both fields; after the dialog closes, NewName gives the typed name and Accepted tells
 * whether OK was pressed.
 */
#include "ui/FileNameEdit.h"
#include "ui/TabRenameDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb {

TTabRenameDlg::TTabRenameDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("TabRenameDlg");
  setWindowTitle("Rename Tab");
  setModal(true);

  auto* currentCaption = new QLabel("Current tab name:", this);
  currentCaption->setObjectName("lblCurrent");
  lblCurrentName_ = new QLabel(this);
  lblCurrentName_->setObjectName("lblCurrentName");
  // As plain text, a name containing markup is shown literally; it can be selected with the mouse
  // but not edited.
  lblCurrentName_->setTextFormat(Qt::PlainText);
  lblCurrentName_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lblCurrentName_->setAccessibleName("Current Tab name");

  auto* newCaption = new QLabel("&New tab name:", this);
  newCaption->setObjectName("lblNew");
  edtNewName_ = new QLineEdit(this);
  edtNewName_->setObjectName("edtNewName");
  edtNewName_->setMinimumWidth(240);
  SetFieldLabel(*newCaption, *edtNewName_);

  auto* form = new QFormLayout;
  form->addRow(currentCaption, lblCurrentName_);
  form->addRow(newCaption, edtNewName_);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
  ok->setObjectName("btnOK");
  // OK is the default button, so Enter in the edit accepts the dialog.
  ok->setDefault(true);
  QPushButton* cancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
  cancel->setObjectName("btnCancel");
  connect(buttons, &QDialogButtonBox::accepted, this, &TTabRenameDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &TTabRenameDlg::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addStretch(1);
  layout->addWidget(buttons);
  layout->setSizeConstraint(QLayout::SetMinimumSize);
  // The layout keeps the dialog at least at its minimum size; it starts 40 pixels wider than its
  // size hint.
  resize(sizeHint().width() + 40, sizeHint().height());
}

void TTabRenameDlg::SetCurrentName(const QString& name) {
  lblCurrentName_->setText(name);
  edtNewName_->setText(name);
  // The whole proposed name is selected, so typing replaces it.
  edtNewName_->selectAll();
  edtNewName_->setFocus();
}

QString TTabRenameDlg::NewName() const { return edtNewName_->text(); }

void TTabRenameDlg::accept() {
  // The flag is set before QDialog::accept, so handlers of the accepted and finished signals
  // already see the outcome.
  accepted_ = true;
  QDialog::accept();
}

void TTabRenameDlg::reject() {
  accepted_ = false;
  QDialog::reject();
}

}  // namespace qb
