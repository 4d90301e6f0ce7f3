#include "session/ConvertRowsSelectOptions.h"

#include "platform/Utf8.h"
#include "base/SessionFile.h"

namespace qb {

void TConvertRowsSelectOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TSessionFile file(fileName);
  file.WriteString(section, "LoadRowsType", LoadRowsType);
  file.WriteInteger(section, "LoadRows", LoadRows);
  file.WriteInteger(section, "SkipRows", SkipRows);
}

void TConvertRowsSelectOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TSessionFile file(fileName);
  LoadRowsType = file.ReadString(section, "LoadRowsType");
  LoadRows = file.ReadInteger(section, "LoadRows", 0);
  SkipRows = file.ReadInteger(section, "SkipRows", 0);
}

bool TConvertRowsSelectOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TConvertRowsSelectOptions*>(&other);
  return o && LoadRowsType == o->LoadRowsType && LoadRows == o->LoadRows && SkipRows == o->SkipRows;
}

bool TConvertRowsSelectOptions::IsPart() const { return AsciiLower(LoadRowsType) == "part"; }

}  // namespace qb
