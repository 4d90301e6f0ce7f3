/*
 * Registers the dialect helpers of the eight database kinds, then the date format parsers, so that
 * each of them can be created by its registry name once this has run.
 */
#include "db/SqlDialects.h"

#include "db/AccessDBHelper.h"
#include "db/DB2DBHelper.h"
#include "db/DBFDBHelper.h"
#include "db/MsSqlDBHelper.h"
#include "db/MysqlDBHelper.h"
#include "db/OracleDBHelper.h"
#include "db/PostgresDBHelper.h"
#include "db/SqliteDBHelper.h"
#include "format/DateFormatDialects.h"

namespace qb {

void RegisterSqlDialects() {
  RegisterAccessDBHelper();
  RegisterDB2DBHelper();
  RegisterMsSqlDBHelper();
  RegisterMysqlDBHelper();
  RegisterOracleDBHelper();
  RegisterPostgresDBHelper();
  RegisterSqliteDBHelper();
  RegisterDBFDBHelper();
  RegisterDateFormatParsers();
}

}  // namespace qb
