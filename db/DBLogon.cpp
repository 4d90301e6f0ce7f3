/*
 * Drives one database logon by three paths: a session file section, command-line parameters or the
 * dialog. Each path loads the logon option, writes its values into the connection and tunnel,
 * opens the connection and then calls the option's AfterConnect. TDBLogon owns the connection,
 * tunnel, option and dialog, and the dialog holds raw pointers to the other three.
 */
#include "db/DBLogon.h"

#include "base/Log.h"
#include "db/DBLogonForm.h"
#include "db/DBLogonOption.h"
#include "db/DBObjectFactory.h"
#include "db/UniQuery.h"
#include "platform/Error.h"
#include "db/DBHelper.h"

namespace qb {

// Example: user "sa", server "db", port 5432 and database "shop" give "sa@db:5432:shop". Without
// the database the result is "sa@db:5432:", which loses its trailing colon below. Port 0 and no
// database give "sa@db".
std::string ConnectionDisplayName(const TUniConnection& connection) {
  std::string name;
  if (!connection.Username().empty()) name += connection.Username() + "@";
  if (!connection.Server().empty()) name += connection.Server() + ":";
  if (connection.Port() > 0) name += std::to_string(connection.Port()) + ":";
  if (!connection.Database().empty()) name += connection.Database();
  if (!name.empty() && name.back() == ':') name.pop_back();
  return name;
}

void OpenTunnelFor(TUniConnection& connection, TSSHConnection& tunnel) {
  // Nothing of a database file can pass a forwarded port: say so rather than
  // open the tunnel and read the file on this computer as if it came
  // through it.
  if (connection.Port() <= 0) throw Exception(kTunnelNeedsServerMessage);
  // The destination port is set before Open. The connection is pointed at the local end only after
  // Open returns, so a failing Open leaves its server and port as they were.
  tunnel.SetDestPort(connection.Port());
  tunnel.Open();
  connection.SetServer("127.0.0.1");
  connection.SetPort(tunnel.LocalPort());
}

TDBLogon::TDBLogon(std::string kind) : kind_(std::move(kind)) {
  // The provider name comes from the normalized kind. InitConnection runs after it so the option
  // can adjust a connection that already has its provider.
  connection_.SetProviderName(ProviderNameOf(NormalizeDBKind(kind_)));
  option_ = TDBObjectFactory::NewDBLogonOption(kind_);
  option_->InitConnection(connection_);
}

// The dialog and the option go first, then the tunnel is closed; the
// connection closes last.
TDBLogon::~TDBLogon() {
  // The dialog holds pointers to the option, tunnel and connection, so it is destroyed while they
  // still exist.
  form_.reset();
  option_.reset();
  tunnel_.Close();
  connection_.Disconnect();
}

void TDBLogon::ConnectDatabase() {
  // The logon option put the scheme a session or the command line names (if
  // any) into the connection.
  if (NormalizeDBKind(kind_) == "Sqlite")
    ConnectWithPassword(connection_, connection_.Password(),
                        connection_.SpecificOptions().Value("EncryptionAlgorithm"));
  else
    connection_.Connect();
}

bool TDBLogon::LogonFromIni(const std::string& fileName, const std::string& section) {
  // A null parameter list marks a run that is not from the command line: it skips
  // TakeCommandLinePassword and the missing-password hint.
  return LogonFromIni(fileName, section, nullptr);
}

bool TDBLogon::LogonFromIni(const std::string& fileName, const std::string& section,
                            const std::vector<std::string>& params) {
  return LogonFromIni(fileName, section, &params);
}

bool TDBLogon::LogonFromIni(const std::string& fileName, const std::string& section,
                            const std::vector<std::string>* params) {
  option_->LoadFromIni(fileName, section);
  if (params) option_->TakeCommandLinePassword(*params);
  // The values are written before the tunnel opens, because OpenTunnelFor needs the connection's
  // port and the tunnel's SSH values.
  option_->WriteConnectionAndTunnel(connection_, tunnel_);
  if (option_->UseSSH) {
    try {
      OpenTunnelFor(connection_, tunnel_);
    } catch (const std::exception& error) {
      throw Exception("Can not via ini login database " + connection_.Database() + ". At SSH connect: " + error.what());
    }
  }
  try {
    ConnectDatabase();
  } catch (const std::exception& error) {
    // The hint is added only for a command-line run, the only case that could have taken a
    // password from the run.
    const std::string hint = params ? option_->MissingPasswordHint() : std::string();
    throw Exception("Can not via ini login database " + connection_.Database() + ". " + error.what() +
                    (hint.empty() ? "" : " " + hint));
  }
  // Connected is read before AfterConnect, so the result reflects the connect itself.
  const bool connected = connection_.Connected();
  option_->AfterConnect(connection_);
  return connected;
}

bool TDBLogon::LogonFromParams(const std::vector<std::string>& params) {
  // No tunnel is opened on this path; the values go straight from the parameters into the
  // connection.
  option_->LoadFromParams(params);
  option_->WriteConnectionAndTunnel(connection_, tunnel_);
  try {
    ConnectDatabase();
  } catch (const std::exception& error) {
    throw Exception("Can not via cmd login database " + connection_.Database() + ". " + error.what());
  }
  const bool connected = connection_.Connected();
  option_->AfterConnect(connection_);
  return connected;
}

bool TDBLogon::LogonByDialog() {
  // The dialog is created once and reused. The tunnel and option pointers stay valid for the
  // logon's life, while the connection and mode are set again on each call; SetConnection also
  // re-runs InitControls.
  if (!form_) {
    form_ = TDBObjectFactory::NewLogonForm(kind_);
    form_->SetSSHConnection(&tunnel_);
    form_->SetDBLogonOption(option_.get());
  }
  form_->SetConnection(&connection_);
  form_->SetFormUseMode(fumSingleLogon);
  // ShowModal returns when the dialog closes, so the connection's state afterwards is the outcome
  // of whatever the user did in it.
  form_->ShowModal();
  const bool connected = connection_.Connected();
  option_->AfterConnect(connection_);
  return connected;
}

void TDBLogon::Logoff() {
  // The connection is closed before the tunnel it may be running through.
  connection_.Disconnect();
  tunnel_.Close();
}

bool TDBLogon::CheckConnection() {
  // An empty test SQL means the provider has none, and the Connected flag is all that is checked.
  const std::string testSql = TDBObjectFactory::NewDBHelper(connection_.ProviderName())->ConnectionTestSql();
  bool alive;
  if (!testSql.empty()) {
    try {
      // Any exception from the query counts as a dead connection.
      TUniQuery query(&connection_);
      query.SetSQL(testSql);
      query.Open();
      alive = true;
    } catch (const std::exception&) {
      alive = false;
    }
  } else {
    alive = connection_.Connected();
  }
  if (alive) return true;
  try {
    // The reconnect uses the values already in the connection. Its error is reported through
    // ShowMessage instead of being thrown, and the Connected state is the result.
    connection_.Connect();
  } catch (const std::exception& error) {
    ShowMessage(error.what());
  }
  return connection_.Connected();
}

std::string TDBLogon::ConnectionName() { return option_->ConnectionName(connection_); }

void TDBLogon::ShowMessage(const std::string& message) {
  if (messageHandler_)
    messageHandler_(message);
  else
    TLog::GetGlobalLogger().Error(message);
}

}  // namespace qb
