#include "writer/WriterClasses.h"

#include "db/RttiUtil.h"
#include "writer/ExcelExportOptions.h"
#include "writer/ExcelFolderContainOptions.h"
#include "writer/ExcelWriter.h"
#include "writer/HtmlExportOptions.h"
#include "writer/HtmlWriter.h"
#include "writer/JsonExportOptions.h"
#include "writer/JsonWriter.h"
#include "writer/NativeExcelObject.h"
#include "writer/TxtExportOptions.h"
#include "writer/TxtWriter.h"
#include "writer/XmlExportOptions.h"
#include "writer/XmlWriter.h"

namespace qb {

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
}

}  // namespace qb
