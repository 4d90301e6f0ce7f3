#pragma once
// The logon dialog of a database kind, as the logon procedure sees it. The
// dialog itself is a window: the windowed program derives the kind's dialog
// (TSqliteLogonForm for SQLite) from this class and registers it under
// QualifiedClassName(kind, "LogonForm"); the logon creates it by that name
// the first time it logs on interactively. Without the windows the name is
// not registered and interactive logon fails with
// "Can not find class type: USqliteLogonForm.TSqliteLogonForm".
//
// What the window supplies:
//  - the slots InitControls, CheckInput, ShowOption, ReadOption and, where
//    the kind differs from the base, DoConnect, BeforeConnect, ErrorSuffix;
//  - the window hooks: ShowModal, ApplyFormUseMode (bind the controls
//    "lblConnect", "btnConnect", "btnHelp", raising MissingControlMessage
//    for one that is absent; caption and button changes of the mode),
//    ShowStatus, SetBusy and CloseForm;
//  - a click on the connect button runs Connect and shows its error.
//
// The SQLite dialog: DoConnect is ConnectWithPassword (db/UniConnection.h)
// with the password field as typed, after OpenTunnelFor when the tunnel is
// asked for (which a database file refuses); CheckInput refuses an empty file name with
// kSqliteNoFileMessage; ErrorSuffix is "  Sqlite file: " + the file name.

#include <string>

#include "base/RttiUtil.h"

namespace qb {

class TUniConnection;
class TSSHConnection;
class TDBLogonOption;

enum TFormUseMode { fumConfig, fumSingleLogon, fumMultiLogon, fumSwitchLogon };

// Colour of the status label.
enum class TLogonStatusColor { lscNormal, lscGreen, lscRed };

inline constexpr const char* kSqliteNoFileMessage = "Please input Sqlite file name.";

class TDBLogonForm : public TObject {
public:
  TFormUseMode FormUseMode() const { return formUseMode_; }
  // Applies the mode to the window, then shows "Not Connected." (nothing in
  // fumConfig) in the normal colour.
  void SetFormUseMode(TFormUseMode mode);
  TUniConnection* Connection() const { return connection_; }
  // Sets the connection to open and runs InitControls.
  void SetConnection(TUniConnection* connection);
  TSSHConnection* SSHConnection() const { return sshConnection_; }
  void SetSSHConnection(TSSHConnection* tunnel) { sshConnection_ = tunnel; }
  TDBLogonOption* DBLogonOption() const { return option_; }
  void SetDBLogonOption(TDBLogonOption* option) { option_ = option; }

  // Fills the controls (recent logons) for the connection.
  virtual void InitControls() = 0;
  // Opens the connection; the base opens the tunnel first when the
  // option asks for one.
  virtual void DoConnect();
  // Whether the input allows a connect (shows its own message).
  virtual bool CheckInput() = 0;
  // Runs before the connect; nothing in the base.
  virtual void BeforeConnect() {}
  // Appended to the message of a failed connect; empty in the base.
  virtual std::string ErrorSuffix() { return {}; }
  // Option values into the controls.
  virtual void ShowOption(TDBLogonOption& option) = 0;
  // Control values into the option.
  virtual void ReadOption(TDBLogonOption& option) = 0;

  // The window: shows the dialog modally until it closes.
  virtual void ShowModal() = 0;

  // The connect procedure: CheckInput; "Connecting ..."; BeforeConnect;
  // ReadOption, WriteConnectionAndTunnel, DoConnect; once open the logon is
  // saved under its connection name and remembered as the last one of the
  // role; "Connected." in green ("Successful!" in fumConfig). A failure shows
  // "Cannot Connect." in red and raises the error's message + ErrorSuffix.
  // In fumSingleLogon an open connection closes the dialog.
  void Connect();

  // "Source" or "Dest" when a source and a different destination factory
  // exist (by whose connection this is), otherwise empty.
  std::string ConnectionRole() const;

  // "Can not find '" + control + "' in '" + form + "'".
  static std::string MissingControlMessage(const std::string& control, const std::string& form);

protected:
  virtual void ApplyFormUseMode(TFormUseMode mode) = 0;
  virtual void ShowStatus(const std::string& text, TLogonStatusColor color) = 0;
  virtual void SetBusy(bool busy) = 0;
  virtual void CloseForm() = 0;

private:
  TFormUseMode formUseMode_ = fumSingleLogon;
  TUniConnection* connection_ = nullptr;
  TSSHConnection* sshConnection_ = nullptr;
  TDBLogonOption* option_ = nullptr;
};

}  // namespace qb
