#include "writer/WriterClasses.h"

#include "base/RttiUtil.h"
#include "db/SqlDialects.h"
#include "writer/ExcelExportOptions.h"
#include "writer/ExcelWriter.h"
#include "writer/HtmlExportOptions.h"
#include "writer/HtmlWriter.h"
#include "writer/JsonExportOptions.h"
#include "writer/JsonWriter.h"
#include "writer/NativeExcelObject.h"
#include "writer/SqlExportOptions.h"
#include "writer/SqlWriter.h"
#include "writer/TxtExportOptions.h"
#include "writer/TxtWriter.h"
#include "writer/XmlExportOptions.h"
#include "writer/XmlWriter.h"

namespace qb {

void RegisterWriterClasses() {
  TRttiUtil::RegisterClass<TTxtWriter>();
  TRttiUtil::RegisterClass<TTxtExportOptions>();
  TRttiUtil::RegisterClass<TXmlWriter>();
  TRttiUtil::RegisterClass<TXmlExportOptions>();
  TRttiUtil::RegisterClass<TJsonWriter>();
  TRttiUtil::RegisterClass<TJsonExportOptions>();
  TRttiUtil::RegisterClass<THtmlWriter>();
  TRttiUtil::RegisterClass<THtmlExportOptions>();
  TRttiUtil::RegisterClass<TDirectExcelWriter>();
  TRttiUtil::RegisterClass<TExcelExportOptions>();
  TRttiUtil::RegisterClass<TNativeExcelObject>();
  TRttiUtil::RegisterClass<TSqlWriter>();
  TRttiUtil::RegisterClass<TSqlExportOptions>();
  RegisterSqlDialects();
}

}  // namespace qb
