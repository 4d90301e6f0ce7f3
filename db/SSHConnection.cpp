#include "db/SSHConnection.h"

#include "platform/Error.h"

namespace qb {

void TSSHConnection::Open() { throw Exception("SSH tunnels are not available in this program."); }

}  // namespace qb
