/*
 * Registers the SQLite logon form with the type registry under its qualified logon-form role name.
 */
#include "ui/MainClasses.h"

#include "db/DBObjectFactory.h"
#include "db/RttiUtil.h"
#include "ui/SqliteLogonForm.h"

namespace qb {

void RegisterMainWindowClasses() {
  TRttiUtil::RegisterType<TSqliteLogonForm>(QualifiedClassName("Sqlite", kRoleLogonForm));
}

}  // namespace qb
