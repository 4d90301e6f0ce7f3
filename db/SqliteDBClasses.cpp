#include "db/SqliteDBClasses.h"

#include "db/SqliteDBDictionary.h"
#include "db/SqliteDBLogonOption.h"
#include "db/SqliteTableCreator.h"
#include "format/SqliteDateFormatParser.h"
#include "writer/SqliteDBHelper.h"

namespace qb {

// Each module of the kind adds its registration here, in this order: the
// connection provider, the logon form, the logon option, the table creator,
// the dialect helper, the dictionary.
void RegisterSqliteDBClasses() {
  RegisterSqliteDBLogonOption();
  RegisterSqliteTableCreator();
  RegisterSqliteDBHelper();
  RegisterSqliteDBDictionary();
  RegisterSqliteDateFormatParser();
}

}  // namespace qb
