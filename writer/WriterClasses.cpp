#include "writer/WriterClasses.h"

#include "db/RttiUtil.h"
#include "writer/JsonExportOptions.h"
#include "writer/JsonWriter.h"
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
}

}  // namespace qb
