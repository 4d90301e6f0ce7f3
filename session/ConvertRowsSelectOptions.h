#pragma once
#include <string>

#include "base/DataConvertModel.h"

namespace qb {

// Whether all rows are exported or only a window of them.
class TConvertRowsSelectOptions : public TDataConvertModel {
public:
  std::string LoadRowsType;  // "All" or "Part"
  long long LoadRows = 0;    // rows to export when "Part"
  long long SkipRows = 0;    // leading rows skipped when "Part"

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;

  // LoadRowsType is "Part" in any letter case.
  bool IsPart() const;
};

}  // namespace qb
