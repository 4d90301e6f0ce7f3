// Transfer of logon values to and from the database connection and the SSH
// tunnel. These operations need the connection layer and the tunnel; until
// they are part of the program they raise instead of pretending to work.
#include "db/DBLogonOption.h"
#include "db/SqliteDBLogonOption.h"

namespace qb {

namespace {
[[noreturn]] void NotAvailable(const TObject& option, const char* operation) {
  throw Exception(option.ClassName() + "." + operation + ": the database connection layer is not available.");
}
}  // namespace

void TDBLogonOption::ReadConnectionAndTunnel(TUniConnection&, TSSHConnection&) {
  NotAvailable(*this, "ReadConnectionAndTunnel");
}

void TDBLogonOption::WriteConnectionAndTunnel(TUniConnection&, TSSHConnection&) {
  NotAvailable(*this, "WriteConnectionAndTunnel");
}

std::string TDBLogonOption::ConnectionName(TUniConnection&) const { NotAvailable(*this, "ConnectionName"); }

void TSqliteDBLogonOption::ReadConnection(TUniConnection&) { NotAvailable(*this, "ReadConnection"); }

void TSqliteDBLogonOption::WriteConnection(TUniConnection&) { NotAvailable(*this, "WriteConnection"); }

}  // namespace qb
