#include "writer/WriterClasses.h"

#include "db/RttiUtil.h"
#include "writer/TxtExportOptions.h"
#include "writer/TxtWriter.h"

namespace qb {

void RegisterWriterClasses() {
  TRttiUtil::RegisterType<TTxtWriter>("UTxtWriter.TTxtWriter");
  TRttiUtil::RegisterType<TTxtExportOptions>("UTxtExportOptions.TTxtExportOptions");
}

}  // namespace qb
