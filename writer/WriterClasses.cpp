#include "writer/WriterClasses.h"

#include "base/RttiUtil.h"
#include "format/DateFormatDialects.h"
#include "db/AccessDBHelper.h"
#include "db/DB2DBHelper.h"
#include "db/DBFDBHelper.h"
#include "writer/ExcelExportOptions.h"
#include "session/ExcelFolderContainOptions.h"
#include "writer/ExcelWriter.h"
#include "writer/HtmlExportOptions.h"
#include "writer/HtmlWriter.h"
#include "writer/JsonExportOptions.h"
#include "writer/JsonWriter.h"
#include "db/MsSqlDBHelper.h"
#include "db/MysqlDBHelper.h"
#include "writer/NativeExcelObject.h"
#include "db/OracleDBHelper.h"
#include "db/PostgresDBHelper.h"
#include "writer/SqlExportOptions.h"
#include "writer/SqlWriter.h"
#include "db/SqliteDBHelper.h"
#include "writer/TxtExportOptions.h"
#include "writer/TxtWriter.h"
#include "writer/XmlExportOptions.h"
#include "writer/XmlWriter.h"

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
  TRttiUtil::RegisterType<TXmlWriter>("UXmlWriter.TXmlWriter");
  TRttiUtil::RegisterType<TXmlExportOptions>("UXmlExportOptions.TXmlExportOptions");
  TRttiUtil::RegisterType<TJsonWriter>("UJsonWriter.TJsonWriter");
  TRttiUtil::RegisterType<TJsonExportOptions>("UJsonExportOptions.TJsonExportOptions");
  TRttiUtil::RegisterType<THtmlWriter>("UHtmlWriter.THtmlWriter");
  TRttiUtil::RegisterType<THtmlExportOptions>("UHtmlExportOptions.THtmlExportOptions");
  TRttiUtil::RegisterType<TDirectExcelWriter>("UDirectExcelWriter.TDirectExcelWriter");
  TRttiUtil::RegisterType<TExcelExportOptions>("UExcelExportOptions.TExcelExportOptions");
  TRttiUtil::RegisterType<TExcelFolderContainOptions>("UExcelFolderContainOptions.TExcelFolderContainOptions");
  TRttiUtil::RegisterType<TNativeExcelObject>("UNativeExcelObject.TNativeExcelObject");
  TRttiUtil::RegisterType<TSqlWriter>("USqlWriter.TSqlWriter");
  TRttiUtil::RegisterType<TSqlExportOptions>("USqlExportOptions.TSqlExportOptions");
  RegisterSqlDialects();
}

}  // namespace qb
