/*
 * Builds the SQLite logon dialog and the form logic that drives it. TSqliteLogonDialog only lays
 * out its controls, hides the SSH tunnel fields until their tick is set, and refuses to close
 * while Busy. TSqliteLogonForm creates the dialog on the first call to Dialog, connects its
 * buttons to its own handlers, and moves values in both directions between the dialog and a
 * TSqliteDBLogonOption through ShowOption and ReadOption. It also supplies the input check, the
 * creation of a missing file for the destination connection, the connect work run through
 * RunInBackground, and the status and busy display.
 */
#include "ui/FileNameEdit.h"
#include "ui/SqliteLogonForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "app/App.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/SSHConnection.h"
#include "db/SqliteDBLogonOption.h"
#include "db/UniConnection.h"
#include "platform/Utf8.h"
#include "ui/BackgroundWork.h"
#include "ui/Help.h"
#include "ui/Prompts.h"

namespace qb {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

// Every option shown or read has to be a SQLite option; any other kind throws instead of being
// read wrongly.
TSqliteDBLogonOption& SqliteOption(TDBLogonOption& option) {
  auto* sqlite = dynamic_cast<TSqliteDBLogonOption*>(&option);
  if (!sqlite) throw Exception("TSqliteLogonForm: the logon option is no TSqliteDBLogonOption");
  return *sqlite;
}

}  // namespace

// ------------------------------------------------------------------ window

TSqliteLogonDialog::TSqliteLogonDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("SqliteLogonForm");
  setWindowTitle("Logon - Quillbarrow");
  setModal(true);

  Label1 = new QLabel("Recent &Databases", this);
  Label1->setObjectName("Label1");
  cbbRecentDatabases = new QComboBox(this);
  cbbRecentDatabases->setObjectName("cbbRecentDatabases");
  cbbRecentDatabases->setEditable(false);
  // A long path does not widen the dialog: the box keeps room for 24 characters, and its tooltip
  // shows the whole text.
  cbbRecentDatabases->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  cbbRecentDatabases->setMinimumContentsLength(24);
  SetFieldLabel(*Label1, *cbbRecentDatabases);

  lblFile = new QLabel("SQLite &File", this);
  lblFile->setObjectName("lblFile");
  edtSqliteFile = new QLineEdit(this);
  edtSqliteFile->setObjectName("edtSqliteFile");
  SetFieldLabel(*lblFile, *edtSqliteFile);
  btnBrowse = new QToolButton(this);
  btnBrowse->setObjectName("btnBrowse");
  btnBrowse->setText("...");
  btnBrowse->setToolTip("Choose the SQLite file");
  btnBrowse->setAccessibleName("Choose the SQLite file");
  // Hidden at first; InitControls shows it only for the destination connection.
  btnNew = new QPushButton("New ", this);
  btnNew->setObjectName("btnNew");
  // Not an auto-default button, so Enter in the dialog goes to Connect, the default button, and
  // not to New.
  btnNew->setAutoDefault(false);
  btnNew->setVisible(false);

  lbPassword = new QLabel("&Password", this);
  lbPassword->setObjectName("lbPassword");
  edtPassword = new QLineEdit(this);
  edtPassword->setObjectName("edtPassword");
  edtPassword->setEchoMode(QLineEdit::Password);
  SetFieldLabel(*lbPassword, *edtPassword);

  chkSavePassword = new QCheckBox("&Save Password", this);
  chkSavePassword->setObjectName("chkSavePassword");
  chkUseUnicode = new QCheckBox("Use &Unicode", this);
  chkUseUnicode->setObjectName("chkUseUnicode");
  chkUseUnicode->setChecked(true);

  chkUseSSH = new QCheckBox("Use SSH &Tunnel", this);
  chkUseSSH->setObjectName("chkUseSSH");
  lblSSHHost = new QLabel("SSH H&ost", this);
  lblSSHHost->setObjectName("lblSSHHost");
  edtSSHHost = new QLineEdit(this);
  edtSSHHost->setObjectName("edtSSHHost");
  SetFieldLabel(*lblSSHHost, *edtSSHHost);
  lblSSHPort = new QLabel("SSH Po&rt", this);
  lblSSHPort->setObjectName("lblSSHPort");
  edtSSHPort = new QSpinBox(this);
  edtSSHPort->setObjectName("edtSSHPort");
  // The port range is the range of TCP ports, and 22 is the usual SSH port.
  edtSSHPort->setRange(1, 65535);
  edtSSHPort->setValue(22);
  SetFieldLabel(*lblSSHPort, *edtSSHPort);
  lblSSHUserName = new QLabel("SSH User &Name", this);
  lblSSHUserName->setObjectName("lblSSHUserName");
  edtSSHUserName = new QLineEdit(this);
  edtSSHUserName->setObjectName("edtSSHUserName");
  SetFieldLabel(*lblSSHUserName, *edtSSHUserName);
  lblSSHPassword = new QLabel("SSH Pass&word", this);
  lblSSHPassword->setObjectName("lblSSHPassword");
  edtSSHPassword = new QLineEdit(this);
  edtSSHPassword->setObjectName("edtSSHPassword");
  edtSSHPassword->setEchoMode(QLineEdit::Password);
  edtSSHPassword->setToolTip("Empty: log on with your SSH keys");
  SetFieldLabel(*lblSSHPassword, *edtSSHPassword);
  chkSSHSavePassword = new QCheckBox("Sa&ve SSH Password", this);
  chkSSHSavePassword->setObjectName("chkSSHSavePassword");

  lblConnect = new QLabel("Not Connected", this);
  lblConnect->setObjectName("lblConnect");
  lblConnect->setAccessibleName("Connection status");
  prbConnecting = new QProgressBar(this);
  prbConnecting->setObjectName("prbConnecting");
  // A range of 0 to 0 makes the bar a busy indicator with no progress value; it is shown only
  // while SetBusy(true) is in effect.
  prbConnecting->setRange(0, 0);
  prbConnecting->setTextVisible(false);
  prbConnecting->setAccessibleName("Connecting");
  prbConnecting->setMaximumHeight(lblConnect->sizeHint().height());
  prbConnecting->setVisible(false);

  btnHelp = new QPushButton("&Help", this);
  btnHelp->setObjectName("btnHelp");
  btnHelp->setAutoDefault(false);
  btnConnect = new QPushButton("&Connect", this);
  btnConnect->setObjectName("btnConnect");
  btnConnect->setDefault(true);

  auto* fields = new QGridLayout;
  fields->addWidget(Label1, 0, 0);
  fields->addWidget(cbbRecentDatabases, 0, 1, 1, 2);
  fields->addWidget(lblFile, 1, 0);
  auto* fileRow = new QHBoxLayout;
  fileRow->setSpacing(2);
  fileRow->addWidget(edtSqliteFile, 1);
  fileRow->addWidget(btnBrowse);
  fields->addLayout(fileRow, 1, 1);
  fields->addWidget(btnNew, 1, 2);
  fields->addWidget(lbPassword, 2, 0);
  fields->addWidget(edtPassword, 2, 1);
  auto* checks = new QHBoxLayout;
  checks->addWidget(chkSavePassword);
  checks->addSpacing(16);
  checks->addWidget(chkUseUnicode);
  checks->addStretch(1);
  fields->addLayout(checks, 3, 1);
  fields->addWidget(chkUseSSH, 4, 1);
  fields->addWidget(lblSSHHost, 5, 0);
  auto* hostRow = new QHBoxLayout;
  hostRow->addWidget(edtSSHHost, 1);
  hostRow->addWidget(lblSSHPort);
  hostRow->addWidget(edtSSHPort);
  fields->addLayout(hostRow, 5, 1);
  fields->addWidget(lblSSHUserName, 6, 0);
  fields->addWidget(edtSSHUserName, 6, 1);
  fields->addWidget(lblSSHPassword, 7, 0);
  fields->addWidget(edtSSHPassword, 7, 1);
  fields->addWidget(chkSSHSavePassword, 8, 1);
  fields->setColumnStretch(1, 1);

  auto* status = new QHBoxLayout;
  status->addWidget(lblConnect);
  status->addWidget(prbConnecting, 1);
  status->addStretch(0);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnHelp);
  buttons->addStretch(1);
  buttons->addWidget(btnConnect);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addStretch(1);
  layout->addLayout(status);
  layout->addLayout(buttons);

  // The tab order runs down the fields and the SSH fields to Connect, then goes to Help, which
  // sits to the left of Connect.
  setTabOrder(cbbRecentDatabases, edtSqliteFile);
  setTabOrder(edtSqliteFile, btnBrowse);
  setTabOrder(btnBrowse, btnNew);
  setTabOrder(btnNew, edtPassword);
  setTabOrder(edtPassword, chkSavePassword);
  setTabOrder(chkSavePassword, chkUseUnicode);
  setTabOrder(chkUseUnicode, chkUseSSH);
  setTabOrder(chkUseSSH, edtSSHHost);
  setTabOrder(edtSSHHost, edtSSHPort);
  setTabOrder(edtSSHPort, edtSSHUserName);
  setTabOrder(edtSSHUserName, edtSSHPassword);
  setTabOrder(edtSSHPassword, chkSSHSavePassword);
  setTabOrder(chkSSHSavePassword, btnConnect);
  setTabOrder(btnConnect, btnHelp);

  // The tunnel's fields take room only while they are wanted.
  ShowSSHFields(false);
  // After showing or hiding the fields the layout is activated so that sizeHint counts them; the
  // height then fits the fields but never drops below the starting height, and the width stays as
  // it is.
  connect(chkUseSSH, &QCheckBox::toggled, this, [this](bool on) {
    ShowSSHFields(on);
    this->layout()->activate();
    resize(width(), std::max(kStartHeight, sizeHint().height()));
  });

  resize(kStartWidth, kStartHeight);
}

// One list of nine widgets, used both to show or hide the tunnel fields and to enable or disable
// them in SetBusy.
std::vector<QWidget*> TSqliteLogonDialog::SSHFields() const {
  return {lblSSHHost,     edtSSHHost,     lblSSHPort,     edtSSHPort,        lblSSHUserName,
          edtSSHUserName, lblSSHPassword, edtSSHPassword, chkSSHSavePassword};
}

void TSqliteLogonDialog::ShowSSHFields(bool show) {
  for (QWidget* field : SSHFields()) field->setVisible(show);
}

// Escape does nothing while a connection is being made, and closeEvent refuses a title-bar close
// in the same way.
void TSqliteLogonDialog::reject() {
  if (!Busy) QDialog::reject();
}

void TSqliteLogonDialog::closeEvent(QCloseEvent* event) {
  if (Busy)
    event->ignore();
  else
    QDialog::closeEvent(event);
}

// -------------------------------------------------------------------- form

TSqliteLogonForm::TSqliteLogonForm() = default;

TSqliteLogonForm::~TSqliteLogonForm() {
  // The window may already be gone with its owner; without an application
  // object no window may be touched.
  if (dialog_ && QApplication::instance()) delete dialog_.data();
}

TSqliteLogonDialog* TSqliteLogonForm::Dialog() {
  if (dialog_) return dialog_;
  dialog_ = new TSqliteLogonDialog(DialogOwner());
  TSqliteLogonDialog* d = dialog_;
  // Each connection uses the dialog as its context, so it ends when the dialog is destroyed.
  QObject::connect(d->btnConnect, &QPushButton::clicked, d, [this] { ConnectClicked(); });
  QObject::connect(d->btnHelp, &QPushButton::clicked, d, [this] { ShowHelp(); });
  QObject::connect(d->btnBrowse, &QToolButton::clicked, d, [this] { BrowseFile(); });
  QObject::connect(d->btnNew, &QPushButton::clicked, d, [this] { btnNewClick(); });
  // activated fires only on a user's choice, not on setCurrentIndex, which is why InitControls
  // calls RecentChosen itself.
  QObject::connect(d->cbbRecentDatabases, &QComboBox::activated, d, [this](int index) { RecentChosen(index); });
  // A long path does not fit the box: its tip shows it whole.
  QObject::connect(d->cbbRecentDatabases, &QComboBox::currentTextChanged, d->cbbRecentDatabases,
                   [box = d->cbbRecentDatabases](const QString& text) { box->setToolTip(text); });
  return d;
}

// The destination connection is the one this form's connection shares with the destination
// factory; the check is false when either of them is missing.
bool TSqliteLogonForm::IsDestConnection() const {
  const TDBObjectFactory* dest = DestDBObjectFactory();
  return dest && Connection() && dest->Connection() == Connection();
}

void TSqliteLogonForm::InitControls() {
  TSqliteLogonDialog* d = Dialog();
  d->btnNew->setVisible(IsDestConnection());
  if (!DBLogonOption()) return;
  TDBLogonOption& option = *DBLogonOption();
  const std::vector<std::string> names = option.SavedLogonNames();
  {
    // Signals are blocked while the list is cleared and filled again.
    const QSignalBlocker blocker(d->cbbRecentDatabases);
    d->cbbRecentDatabases->clear();
    for (const std::string& name : names) d->cbbRecentDatabases->addItem(Q(name));
  }
  if (names.empty()) return;
  // Selects the logon saved last for this connection role; when that name is no longer in the
  // list, the first name is taken.
  int index = d->cbbRecentDatabases->findText(Q(option.LastLogonName(ConnectionRole())), Qt::MatchExactly);
  if (index < 0) index = 0;
  {
    const QSignalBlocker blocker(d->cbbRecentDatabases);
    d->cbbRecentDatabases->setCurrentIndex(index);
  }
  RecentChosen(index);
}

void TSqliteLogonForm::RecentChosen(int index) {
  // A negative index (no item chosen) is ignored.
  if (!DBLogonOption() || index < 0) return;
  TSqliteLogonDialog* d = Dialog();
  const std::string name = S(d->cbbRecentDatabases->itemText(index));
  try {
    // The saved logon is loaded into the option and then shown; if loading throws, only a warning
    // appears and the dialog stays open.
    DBLogonOption()->LoadFromRegistry(name);
    ShowOption(*DBLogonOption());
  } catch (const std::exception& error) {
    // A damaged saved logon: the user can still type the values.
    ShowMessage(d, Q(error.what()), TMessageKind::mkWarning, d->windowTitle());
  }
}

void TSqliteLogonForm::ShowOption(TDBLogonOption& option) {
  TSqliteDBLogonOption& sqlite = SqliteOption(option);
  TSqliteLogonDialog* d = Dialog();
  const QSignalBlocker b1(d->edtSqliteFile), b2(d->chkUseUnicode), b3(d->edtPassword), b4(d->chkSavePassword);
  d->edtSqliteFile->setText(Q(sqlite.Database));
  d->chkUseUnicode->setChecked(UseUnicodeToBool(sqlite.UseUnicode));
  d->edtPassword->setText(Q(sqlite.Password));
  d->chkSavePassword->setChecked(sqlite.SavePassword);
  // The tick shows or hides the tunnel's fields: its signal stays on.
  const TSSHConnectionOption& ssh = sqlite.SSHOptions;
  d->edtSSHHost->setText(Q(ssh.SSHHost));
  // A saved port outside 1 to 65535, such as 0, is shown as 22.
  d->edtSSHPort->setValue(ssh.SSHPort > 0 && ssh.SSHPort <= 65535 ? ssh.SSHPort : 22);
  d->edtSSHUserName->setText(Q(ssh.SSHUserName));
  d->edtSSHPassword->setText(Q(ssh.SSHPassword));
  d->chkSSHSavePassword->setChecked(ssh.SSHSavePassword);
  d->chkUseSSH->setChecked(sqlite.UseSSH);
}

void TSqliteLogonForm::ReadOption(TDBLogonOption& option) {
  TSqliteDBLogonOption& sqlite = SqliteOption(option);
  TSqliteLogonDialog* d = Dialog();
  // The file and password are trimmed: " a.db " is stored as "a.db".
  sqlite.Database = std::string(Trim(S(d->edtSqliteFile->text())));
  sqlite.Password = std::string(Trim(S(d->edtPassword->text())));
  sqlite.SavePassword = d->chkSavePassword->isChecked();
  // UseUnicode is kept as the text "True" or "False"; ShowOption reads it back through
  // UseUnicodeToBool.
  sqlite.UseUnicode = d->chkUseUnicode->isChecked() ? "True" : "False";
  sqlite.UseSSH = d->chkUseSSH->isChecked();
  TSSHConnectionOption& ssh = sqlite.SSHOptions;
  ssh.SSHHost = std::string(Trim(S(d->edtSSHHost->text())));
  ssh.SSHPort = d->edtSSHPort->value();
  ssh.SSHUserName = std::string(Trim(S(d->edtSSHUserName->text())));
  // Blanks may belong to an SSH password: taken as typed.
  ssh.SSHPassword = S(d->edtSSHPassword->text());
  ssh.SSHSavePassword = d->chkSSHSavePassword->isChecked();
}

bool TSqliteLogonForm::CheckInput() {
  TSqliteLogonDialog* d = Dialog();
  // Only the file is required: an empty entry, or one of blanks only, gives a warning, moves the
  // focus there and returns false.
  if (d->edtSqliteFile->text().trimmed().isEmpty()) {
    ShowMessage(d, kSqliteNoFileMessage, TMessageKind::mkWarning, d->windowTitle());
    d->edtSqliteFile->setFocus();
    return false;
  }
  return true;
}

void TSqliteLogonForm::BeforeConnect() {
  const std::string file(Trim(S(Dialog()->edtSqliteFile->text())));
  std::error_code error;
  // The error_code overload makes a path that cannot be checked count as missing instead of
  // throwing; only the destination connection creates a missing file here.
  if (!std::filesystem::exists(file, error) && IsDestConnection()) CreateDatabaseFile(file);
}

void TSqliteLogonForm::DoConnect() {
  if (!Connection()) throw Exception(ClassName() + ": no connection to open");
  TUniConnection& connection = *Connection();
  // A tunnel is used only when there is an option and it asks for SSH.
  TSSHConnection* tunnel = DBLogonOption() && DBLogonOption()->UseSSH ? SSHConnection() : nullptr;
  // The password is read on the calling thread; the work captures it and the connection by
  // reference, and both stay valid only while DoConnect runs.
  const std::string password = S(Dialog()->edtPassword->text());
  RunInBackground([&connection, &password, tunnel] {
    // The tunnel is opened before connecting, so the connection goes through it.
    if (tunnel) OpenTunnelFor(connection, *tunnel);
    ConnectWithPassword(connection, password);
  });
}

std::string TSqliteLogonForm::ErrorSuffix() { return "  Sqlite file: " + S(Dialog()->edtSqliteFile->text()); }

// Creates the file by connecting once with ForceCreateDatabase and Direct set, then disconnecting;
// both options stay set on the connection afterwards.
void TSqliteLogonForm::CreateDatabaseFile(const std::string& fileName) {
  if (!Connection()) throw Exception(ClassName() + ": no connection to open");
  TUniConnection& connection = *Connection();
  connection.SetDatabase(fileName);
  connection.SpecificOptions().SetValue("ForceCreateDatabase", "True");
  connection.SpecificOptions().SetValue("Direct", "True");
  connection.Connect();
  connection.Disconnect();
}

void TSqliteLogonForm::btnNewClick() {
  TSqliteLogonDialog* d = Dialog();
  const QString file = ChooseSaveFile(d, "New SQLite File", d->edtSqliteFile->text(), kFileFilter, kDefaultExt);
  // An empty name means the save dialog was cancelled, and nothing is done.
  if (file.isEmpty()) return;
  d->edtSqliteFile->setText(file);
  // The file is created at once, before any Connect.
  CreateDatabaseFile(S(file));
}

void TSqliteLogonForm::BrowseFile() {
  TSqliteLogonDialog* d = Dialog();
  QFileDialog chooser(d, "SQLite File");
  chooser.setObjectName("dlgSqliteFile");
  // Only an existing file can be chosen here; New is the way to make one.
  chooser.setFileMode(QFileDialog::ExistingFile);
  chooser.setNameFilter(kFileFilter);
  chooser.setDefaultSuffix(kDefaultExt);
  const QString current = d->edtSqliteFile->text().trimmed();
  if (!current.isEmpty()) chooser.selectFile(current);
  const QString file = RunOpenFileDialog(chooser);
  if (file.isEmpty()) return;
  d->edtSqliteFile->setText(file);
  // The focus moves to the password, the next field to fill.
  d->edtPassword->setFocus();
}

void TSqliteLogonForm::ShowHelp() {
  // The help topic comes from the provider name in lower case, with "sql server" mapped to
  // "mssql"; without a connection the topic is "logon/sqlite_logon.html".
  std::string provider = Connection() ? AsciiLower(Connection()->ProviderName()) : "sqlite";
  if (provider == "sql server") provider = "mssql";
  OpenHelpTopic(Dialog(), Q("logon/" + provider + "_logon.html"));
}

void TSqliteLogonForm::ConnectClicked() {
  TSqliteLogonDialog* d = Dialog();
  // A failed connect is shown as an error, and the dialog stays open so the user can try again.
  try {
    Connect();
  } catch (const std::exception& error) {
    ShowMessage(d, Q(error.what()), TMessageKind::mkError, d->windowTitle());
  }
}

void TSqliteLogonForm::ShowModal() {
  TSqliteLogonDialog* d = Dialog();
  // The focus starts at the file when none is typed, and at the password otherwise.
  if (d->edtSqliteFile->text().trimmed().isEmpty())
    d->edtSqliteFile->setFocus();
  else
    d->edtPassword->setFocus();
  // Blocks until the dialog is accepted (CloseForm) or rejected; while Busy is set, rejecting is
  // refused.
  d->exec();
}

void TSqliteLogonForm::ApplyFormUseMode(TFormUseMode mode) {
  TSqliteLogonDialog* d = Dialog();
  const std::string formName = S(d->objectName());
  auto* status = d->findChild<QLabel*>("lblConnect");
  // Each control is looked up by its object name, and a missing one throws with a message naming
  // the control and the form.
  if (!status) throw Exception(MissingControlMessage("lblConnect", formName));
  auto* connect = d->findChild<QPushButton*>("btnConnect");
  if (!connect) throw Exception(MissingControlMessage("btnConnect", formName));
  auto* help = d->findChild<QPushButton*>("btnHelp");
  if (!help) throw Exception(MissingControlMessage("btnHelp", formName));

  const bool switchLogon = mode == fumSwitchLogon;
  // In switch-logon mode the connect button, help button and status label are hidden.
  connect->setVisible(!switchLogon);
  help->setVisible(!switchLogon);
  status->setVisible(!switchLogon);
  // The minimum width is reset on every call, so the widening for the config mode does not carry
  // over into another mode.
  connect->setMinimumWidth(0);
  switch (mode) {
    case fumConfig:
      // 16 extra pixels of room for the longer caption "Test Connection".
      connect->setMinimumWidth(connect->sizeHint().width() + 16);
      break;
    case fumSingleLogon:
      d->setWindowTitle("Logon - Quillbarrow");
      break;
    case fumMultiLogon:
    case fumSwitchLogon:
      break;
  }
  connect->setText(mode == fumConfig ? "Test &Connection" : "&Connect");
}

void TSqliteLogonForm::ShowStatus(const std::string& text, TLogonStatusColor color) {
  QLabel* status = Dialog()->lblConnect;
  status->setText(Q(text));
  // The palette is copied from the dialog, so the normal status keeps the dialog's own text
  // colour.
  QPalette palette = Dialog()->palette();
  switch (color) {
    case TLogonStatusColor::lscNormal:
      break;
    case TLogonStatusColor::lscGreen:
      palette.setColor(QPalette::WindowText, QColor(0, 128, 0));
      break;
    case TLogonStatusColor::lscRed:
      palette.setColor(QPalette::WindowText, QColor(200, 0, 0));
      break;
  }
  status->setPalette(palette);
  // repaint paints at once rather than when the event loop next runs, so the new status shows even
  // before control returns to the event loop.
  status->repaint();
}

void TSqliteLogonForm::SetBusy(bool busy) {
  TSqliteLogonDialog* d = Dialog();
  d->Busy = busy;
  // Every control is disabled while busy, New included even when it is hidden.
  for (QWidget* control : {static_cast<QWidget*>(d->cbbRecentDatabases), static_cast<QWidget*>(d->edtSqliteFile),
                           static_cast<QWidget*>(d->btnBrowse), static_cast<QWidget*>(d->btnNew),
                           static_cast<QWidget*>(d->edtPassword), static_cast<QWidget*>(d->chkSavePassword),
                           static_cast<QWidget*>(d->chkUseUnicode), static_cast<QWidget*>(d->chkUseSSH),
                           static_cast<QWidget*>(d->btnConnect), static_cast<QWidget*>(d->btnHelp)})
    control->setEnabled(!busy);
  for (QWidget* field : d->SSHFields()) field->setEnabled(!busy);
  d->prbConnecting->setVisible(busy);
  // Override cursors stack, so each SetBusy(true) has to be matched by a SetBusy(false) to bring
  // the normal cursor back.
  if (busy)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

// accept is not blocked by Busy, since only reject and closeEvent check it.
void TSqliteLogonForm::CloseForm() { Dialog()->accept(); }

}  // namespace qb
