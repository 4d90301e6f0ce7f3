#pragma once
// The logon dialog of an SQLite database file: recent databases, the file,
// the password, "Save Password", "Use Unicode" and Connect. The logon creates
// it by name ("USqliteLogonForm.TSqliteLogonForm") and drives it through the
// slots of TDBLogonForm; the window itself is a QDialog made on first use.

#include <QDialog>
#include <QPointer>
#include <string>
#include <vector>

#include "db/DBLogonForm.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QToolButton;
class QWidget;

namespace qb {

class TSqliteLogonForm;

// The window of the SQLite logon. Closing it is refused while a connect runs.
class TSqliteLogonDialog : public QDialog {
  Q_OBJECT
public:
  explicit TSqliteLogonDialog(QWidget* parent);

  static constexpr int kStartWidth = 394;
  static constexpr int kStartHeight = 193;

  QLabel* Label1;
  QComboBox* cbbRecentDatabases;
  QLabel* lblFile;
  QLineEdit* edtSqliteFile;
  QToolButton* btnBrowse;
  QPushButton* btnNew;
  QLabel* lbPassword;
  QLineEdit* edtPassword;
  QCheckBox* chkSavePassword;
  QCheckBox* chkUseUnicode;
  // The SSH tunnel; its fields show while "Use SSH Tunnel" is ticked.
  QCheckBox* chkUseSSH;
  QLabel* lblSSHHost;
  QLineEdit* edtSSHHost;
  QLabel* lblSSHPort;
  QSpinBox* edtSSHPort;
  QLabel* lblSSHUserName;
  QLineEdit* edtSSHUserName;
  QLabel* lblSSHPassword;
  QLineEdit* edtSSHPassword;
  QCheckBox* chkSSHSavePassword;
  QPushButton* btnConnect;
  QPushButton* btnHelp;
  QLabel* lblConnect;
  QProgressBar* prbConnecting;

  bool Busy = false;

  // The tunnel's labels and fields.
  std::vector<QWidget*> SSHFields() const;
  void ShowSSHFields(bool show);

  void reject() override;

protected:
  void closeEvent(QCloseEvent* event) override;
};

class TSqliteLogonForm : public TDBLogonForm {
public:
  static constexpr const char* kFileFilter = "SQLite DB Files (*.db *.db3 *.sqlite)";
  static constexpr const char* kDefaultExt = "db";

  TSqliteLogonForm();
  ~TSqliteLogonForm() override;

  void InitControls() override;
  // ConnectWithPassword with the password as typed, on a worker thread while
  // the dialog keeps painting. With "Use SSH Tunnel" ticked the tunnel is
  // asked for first, which a database file refuses (OpenTunnelFor).
  void DoConnect() override;
  // Refuses an empty file name with "Please input Sqlite file name.".
  bool CheckInput() override;
  // Creates a missing file for a destination connection.
  void BeforeConnect() override;
  // "  Sqlite file: " + the file name.
  std::string ErrorSuffix() override;
  void ShowOption(TDBLogonOption& option) override;
  void ReadOption(TDBLogonOption& option) override;
  void ShowModal() override;

  // The window, created on first use under the dialog owner (the main
  // window), and again when its owner has gone.
  TSqliteLogonDialog* Dialog();

  // Creates an empty database file and closes it again.
  void CreateDatabaseFile(const std::string& fileName);

  // The click on the connect button: Connect, and its error in a message box.
  void ConnectClicked();

protected:
  void ApplyFormUseMode(TFormUseMode mode) override;
  void ShowStatus(const std::string& text, TLogonStatusColor color) override;
  void SetBusy(bool busy) override;
  void CloseForm() override;

private:
  void RecentChosen(int index);
  void BrowseFile();
  void btnNewClick();
  void ShowHelp();
  bool IsDestConnection() const;

  QPointer<TSqliteLogonDialog> dialog_;
};

}  // namespace qb
