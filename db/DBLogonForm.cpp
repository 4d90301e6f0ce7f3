/*
 * Holds the part of the logon dialog that is not window code. Setters bind a connection, tunnel
 * and option owned elsewhere, and Connect runs the connect procedure through virtual slots the
 * window supplies, reporting progress through ShowStatus.
 */
#include "db/DBLogonForm.h"

#include "base/Log.h"
#include "base/Published.h"
#include "db/DBLogon.h"
#include "db/DBLogonOption.h"
#include "db/DBObjectFactory.h"
#include "db/UniConnection.h"
#include "platform/Error.h"

namespace qb {

void TDBLogonForm::SetFormUseMode(TFormUseMode mode) {
  formUseMode_ = mode;
  ApplyFormUseMode(mode);
  ShowStatus(mode == fumConfig ? "" : "Not Connected.", TLogonStatusColor::lscNormal);
}

void TDBLogonForm::SetConnection(TUniConnection* connection) {
  connection_ = connection;
  InitControls();
}

void TDBLogonForm::DoConnect() {
  if (!connection_) throw Exception(ClassName() + ": no connection to open");
  // The tunnel is opened only when the option asks for it and a tunnel is bound. OpenTunnelFor
  // redirects the connection to the tunnel's local end before Connect runs.
  if (option_ && option_->UseSSH && sshConnection_) OpenTunnelFor(*connection_, *sshConnection_);
  connection_->Connect();
}

void TDBLogonForm::Connect() {
  if (!CheckInput()) return;
  ShowStatus("Connecting ...", TLogonStatusColor::lscNormal);
  {
    SetBusy(true);
    // The guard's destructor clears the busy state both on normal exit and when an exception
    // leaves the block.
    struct TBusyEnd {
      TDBLogonForm* form;
      ~TBusyEnd() { form->SetBusy(false); }
    } busyEnd{this};
    BeforeConnect();
    try {
      if (!connection_ || !option_ || !sshConnection_) throw Exception(ClassName() + ": the logon is not set up");
      ReadOption(*option_);
      option_->WriteConnectionAndTunnel(*connection_, *sshConnection_);
      DoConnect();
      // The logon is saved and remembered only when the connection is really open.
      if (connection_->Connected()) {
        const std::string name = option_->ConnectionName(*connection_);
        option_->SaveToRegistry(name);
        option_->SetLastLogonName(name, ConnectionRole());
        TLog::GetGlobalLogger().Debug(option_->Describe());
      }
      ShowStatus(formUseMode_ == fumConfig ? "Successful!" : "Connected.", TLogonStatusColor::lscGreen);
    } catch (const std::exception& error) {
      ShowStatus("Cannot Connect.", TLogonStatusColor::lscRed);
      // The status is already red when the error is raised again with the kind's suffix; the guard
      // clears busy while the exception unwinds.
      throw Exception(error.what() + ErrorSuffix());
    }
  }
  // This is outside the block, so busy is cleared before the form closes.
  if (formUseMode_ == fumSingleLogon && connection_->Connected()) CloseForm();
}

std::string TDBLogonForm::ConnectionRole() const {
  const TDBObjectFactory* source = SourceDBObjectFactory();
  const TDBObjectFactory* dest = DestDBObjectFactory();
  // Example: distinct source and destination factories, with this dialog's connection belonging to
  // the source, give "Source". Any other connection, including one of neither factory, gives
  // "Dest".
  if (!source || !dest || source == dest) return {};
  return source->Connection() == connection_ ? "Source" : "Dest";
}

std::string TDBLogonForm::MissingControlMessage(const std::string& control, const std::string& form) {
  return "Can not find '" + control + "' in '" + form + "'";
}

}  // namespace qb
