#include "db/UniSqlExecutor.h"

#include "base/Log.h"
#include "db/SqlSecrets.h"
#include "db/UniConnection.h"
#include "platform/Error.h"

namespace qb {

TUniSqlExecutor::TUniSqlExecutor() : script_(std::make_unique<TUniScript>()) {
  script_->OnError = [this](std::string_view, const std::string&) {
    success_ = false;
    return TErrorAction::eaFail;
  };
}

void TUniSqlExecutor::SetConnection(TUniConnection* connection) {
  connection_ = connection;
  script_->SetConnection(connection);
}

bool TUniSqlExecutor::Execute(std::string_view script) {
  TLogger& log = TLog::GetGlobalLogger();
  if (log.Enabled(llDebug)) log.Debug(MaskSqlSecrets(script));
  if (!connection_) throw Exception("TUniSqlExecutor.Execute: no connection.");
  success_ = true;
  std::optional<std::string> newKey;
  // The scheme of a new key, chosen right before the statement that gives
  // it (the engine acts on the pragma as it compiles it): the file's own, or
  // for a plain file the one the logon named.
  script_->BeforePrepare = [this](std::string_view statement) {
    if (MainRekeyOf(statement)) connection_->KeepSchemeForNewKey();
  };
  script_->AfterExecute = [&newKey](std::string_view statement, std::int64_t) {
    if (std::optional<std::string> key = MainRekeyOf(statement)) newKey = std::move(key);
  };
  script_->SetConnection(connection_);
  const std::string newKeyAlgorithm = connection_->NewKeyAlgorithm();
  script_->SetSQL(std::string(script));
  try {
    script_->Execute();
  } catch (const Exception& error) {
    script_->BeforePrepare = nullptr;
    script_->AfterExecute = nullptr;
    // SQLite may quote a piece of the failing statement: never a key.
    throw Exception(MaskSqlSecretsInMessage(script, error.what()));
  } catch (...) {
    script_->BeforePrepare = nullptr;
    script_->AfterExecute = nullptr;
    throw;
  }
  script_->BeforePrepare = nullptr;
  script_->AfterExecute = nullptr;
  if (connection_->ProviderName() != "DBF") Reconnect(newKey, newKeyAlgorithm);
  return success_;
}

void TUniSqlExecutor::Reconnect(const std::optional<std::string>& newKey, const std::string& newKeyAlgorithm) {
  connection_->Disconnect();
  if (newKey) {
    // The file now opens with the new key only; an engine that ignored the
    // pragma (a plain file) still opens with the old settings below.
    TSpecificOptions& options = connection_->SpecificOptions();
    const std::string oldKey = options.Value("EncryptionKey");
    const std::string oldAlgorithm = options.Value("EncryptionAlgorithm");
    options.SetValue("EncryptionKey", *newKey);
    // A plain file was encrypted in the scheme chosen for the new key.
    options.SetValue("EncryptionAlgorithm", newKeyAlgorithm);
    try {
      connection_->Connect();
      connection_->SetPassword(*newKey);
      return;
    } catch (const std::exception&) {
      options.SetValue("EncryptionKey", oldKey);
      options.SetValue("EncryptionAlgorithm", oldAlgorithm);
    }
  }
  connection_->Connect();
}

}  // namespace qb
