#include "writer/WriterClasses.h"

#include "db/RttiUtil.h"
#include "format/DateFormatDialects.h"
#include "writer/AccessDBHelper.h"
#include "writer/DB2DBHelper.h"
#include "writer/DBFDBHelper.h"
#include "writer/MsSqlDBHelper.h"
#include "writer/MysqlDBHelper.h"
#include "writer/OracleDBHelper.h"
#include "writer/PostgresDBHelper.h"
#include "writer/SqlExportOptions.h"
#include "writer/SqlWriter.h"
#include "writer/SqliteDBHelper.h"
#include "writer/TxtExportOptions.h"
#include "writer/TxtWriter.h"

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

void RegisterWriterClasses() {
  TRttiUtil::RegisterType<TTxtWriter>("UTxtWriter.TTxtWriter");
  TRttiUtil::RegisterType<TTxtExportOptions>("UTxtExportOptions.TTxtExportOptions");
  TRttiUtil::RegisterType<TSqlWriter>("USqlWriter.TSqlWriter");
  TRttiUtil::RegisterType<TSqlExportOptions>("USqlExportOptions.TSqlExportOptions");
  RegisterSqlDialects();
}

}  // namespace qb
