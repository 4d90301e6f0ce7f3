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
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>

#include "app/App.h"
#include "db/DBObjectFactory.h"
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
  cbbRecentDatabases->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  cbbRecentDatabases->setMinimumContentsLength(24);
  Label1->setBuddy(cbbRecentDatabases);

  lblFile = new QLabel("Sqlite &File", this);
  lblFile->setObjectName("lblFile");
  edtSqliteFile = new QLineEdit(this);
  edtSqliteFile->setObjectName("edtSqliteFile");
  lblFile->setBuddy(edtSqliteFile);
  btnBrowse = new QToolButton(this);
  btnBrowse->setObjectName("btnBrowse");
  btnBrowse->setText("...");
  btnBrowse->setToolTip("Choose the Sqlite file");
  btnBrowse->setAccessibleName("Choose the Sqlite file");
  btnNew = new QPushButton("New ", this);
  btnNew->setObjectName("btnNew");
  btnNew->setAutoDefault(false);
  btnNew->setVisible(false);

  lbPassword = new QLabel("&Password", this);
  lbPassword->setObjectName("lbPassword");
  edtPassword = new QLineEdit(this);
  edtPassword->setObjectName("edtPassword");
  edtPassword->setEchoMode(QLineEdit::Password);
  lbPassword->setBuddy(edtPassword);

  chkSavePassword = new QCheckBox("&Save Password", this);
  chkSavePassword->setObjectName("chkSavePassword");
  chkUseUnicode = new QCheckBox("Use &Unicode", this);
  chkUseUnicode->setObjectName("chkUseUnicode");
  chkUseUnicode->setChecked(true);

  lblConnect = new QLabel("Not Connected", this);
  lblConnect->setObjectName("lblConnect");
  lblConnect->setAccessibleName("Connection status");
  prbConnecting = new QProgressBar(this);
  prbConnecting->setObjectName("prbConnecting");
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

  setTabOrder(cbbRecentDatabases, edtSqliteFile);
  setTabOrder(edtSqliteFile, btnBrowse);
  setTabOrder(btnBrowse, btnNew);
  setTabOrder(btnNew, edtPassword);
  setTabOrder(edtPassword, chkSavePassword);
  setTabOrder(chkSavePassword, chkUseUnicode);
  setTabOrder(chkUseUnicode, btnConnect);
  setTabOrder(btnConnect, btnHelp);

  resize(394, 193);
}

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
  QObject::connect(d->btnConnect, &QPushButton::clicked, d, [this] { ConnectClicked(); });
  QObject::connect(d->btnHelp, &QPushButton::clicked, d, [this] { ShowHelp(); });
  QObject::connect(d->btnBrowse, &QToolButton::clicked, d, [this] { BrowseFile(); });
  QObject::connect(d->btnNew, &QPushButton::clicked, d, [this] { btnNewClick(); });
  QObject::connect(d->cbbRecentDatabases, &QComboBox::activated, d, [this](int index) { RecentChosen(index); });
  // A long path does not fit the box: its tip shows it whole.
  QObject::connect(d->cbbRecentDatabases, &QComboBox::currentTextChanged, d->cbbRecentDatabases,
                   [box = d->cbbRecentDatabases](const QString& text) { box->setToolTip(text); });
  return d;
}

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
    const QSignalBlocker blocker(d->cbbRecentDatabases);
    d->cbbRecentDatabases->clear();
    for (const std::string& name : names) d->cbbRecentDatabases->addItem(Q(name));
  }
  if (names.empty()) return;
  int index = d->cbbRecentDatabases->findText(Q(option.LastLogonName(ConnectionRole())), Qt::MatchExactly);
  if (index < 0) index = 0;
  {
    const QSignalBlocker blocker(d->cbbRecentDatabases);
    d->cbbRecentDatabases->setCurrentIndex(index);
  }
  RecentChosen(index);
}

void TSqliteLogonForm::RecentChosen(int index) {
  if (!DBLogonOption() || index < 0) return;
  TSqliteLogonDialog* d = Dialog();
  const std::string name = S(d->cbbRecentDatabases->itemText(index));
  try {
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
}

void TSqliteLogonForm::ReadOption(TDBLogonOption& option) {
  TSqliteDBLogonOption& sqlite = SqliteOption(option);
  TSqliteLogonDialog* d = Dialog();
  sqlite.Database = std::string(Trim(S(d->edtSqliteFile->text())));
  sqlite.Password = std::string(Trim(S(d->edtPassword->text())));
  sqlite.SavePassword = d->chkSavePassword->isChecked();
  sqlite.UseUnicode = d->chkUseUnicode->isChecked() ? "True" : "False";
}

bool TSqliteLogonForm::CheckInput() {
  TSqliteLogonDialog* d = Dialog();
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
  if (!std::filesystem::exists(file, error) && IsDestConnection()) CreateDatabaseFile(file);
}

void TSqliteLogonForm::DoConnect() {
  if (!Connection()) throw Exception(ClassName() + ": no connection to open");
  TUniConnection& connection = *Connection();
  const std::string password = S(Dialog()->edtPassword->text());
  RunInBackground([&connection, &password] { ConnectWithPassword(connection, password); });
}

std::string TSqliteLogonForm::ErrorSuffix() { return "  Sqlite file: " + S(Dialog()->edtSqliteFile->text()); }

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
  if (file.isEmpty()) return;
  d->edtSqliteFile->setText(file);
  CreateDatabaseFile(S(file));
}

void TSqliteLogonForm::BrowseFile() {
  TSqliteLogonDialog* d = Dialog();
  QFileDialog chooser(d, "Sqlite File");
  chooser.setObjectName("dlgSqliteFile");
  chooser.setFileMode(QFileDialog::ExistingFile);
  chooser.setNameFilter(kFileFilter);
  chooser.setDefaultSuffix(kDefaultExt);
  const QString current = d->edtSqliteFile->text().trimmed();
  if (!current.isEmpty()) chooser.selectFile(current);
  const QString file = RunOpenFileDialog(chooser);
  if (file.isEmpty()) return;
  d->edtSqliteFile->setText(file);
  d->edtPassword->setFocus();
}

void TSqliteLogonForm::ShowHelp() {
  std::string provider = Connection() ? AsciiLower(Connection()->ProviderName()) : "sqlite";
  if (provider == "sql server") provider = "mssql";
  OpenHelpTopic(Dialog(), Q("logon/" + provider + "_logon.html"));
}

void TSqliteLogonForm::ConnectClicked() {
  TSqliteLogonDialog* d = Dialog();
  try {
    Connect();
  } catch (const std::exception& error) {
    ShowMessage(d, Q(error.what()), TMessageKind::mkError, d->windowTitle());
  }
}

void TSqliteLogonForm::ShowModal() {
  TSqliteLogonDialog* d = Dialog();
  if (d->edtSqliteFile->text().trimmed().isEmpty())
    d->edtSqliteFile->setFocus();
  else
    d->edtPassword->setFocus();
  d->exec();
}

void TSqliteLogonForm::ApplyFormUseMode(TFormUseMode mode) {
  TSqliteLogonDialog* d = Dialog();
  const std::string formName = S(d->objectName());
  auto* status = d->findChild<QLabel*>("lblConnect");
  if (!status) throw Exception(MissingControlMessage("lblConnect", formName));
  auto* connect = d->findChild<QPushButton*>("btnConnect");
  if (!connect) throw Exception(MissingControlMessage("btnConnect", formName));
  auto* help = d->findChild<QPushButton*>("btnHelp");
  if (!help) throw Exception(MissingControlMessage("btnHelp", formName));

  const bool switchLogon = mode == fumSwitchLogon;
  connect->setVisible(!switchLogon);
  help->setVisible(!switchLogon);
  status->setVisible(!switchLogon);
  connect->setMinimumWidth(0);
  switch (mode) {
    case fumConfig:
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
  status->repaint();
}

void TSqliteLogonForm::SetBusy(bool busy) {
  TSqliteLogonDialog* d = Dialog();
  d->Busy = busy;
  for (QWidget* control : {static_cast<QWidget*>(d->cbbRecentDatabases), static_cast<QWidget*>(d->edtSqliteFile),
                           static_cast<QWidget*>(d->btnBrowse), static_cast<QWidget*>(d->btnNew),
                           static_cast<QWidget*>(d->edtPassword), static_cast<QWidget*>(d->chkSavePassword),
                           static_cast<QWidget*>(d->chkUseUnicode), static_cast<QWidget*>(d->btnConnect),
                           static_cast<QWidget*>(d->btnHelp)})
    control->setEnabled(!busy);
  d->prbConnecting->setVisible(busy);
  if (busy)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

void TSqliteLogonForm::CloseForm() { Dialog()->accept(); }

}  // namespace qb
