#include "ui/UIClasses.h"

#include "base/RttiUtil.h"
#include "ui/DestFileArea.h"
#include "ui/SourceTableArea.h"

namespace qb {

void RegisterUIClasses() {
  TRttiUtil::RegisterClass<TSourceTableUIPackage>();
  TRttiUtil::RegisterClass<TSourceTableController>();
  TRttiUtil::RegisterClass<TDestFileUIPackage>();
  TRttiUtil::RegisterClass<TDestFileController>();
}

}  // namespace qb
