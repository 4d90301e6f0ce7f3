#include "db/UniSqlExecutor.h"

#include "base/Log.h"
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
  TLog::GetGlobalLogger().Debug(script);
  if (!connection_) throw Exception("TUniSqlExecutor.Execute: no connection.");
  success_ = true;
  script_->SetConnection(connection_);
  script_->SetSQL(std::string(script));
  script_->Execute();
  if (connection_->ProviderName() != "DBF") {
    connection_->Disconnect();
    connection_->Connect();
  }
  return success_;
}

}  // namespace qb
