#pragma once
#include <string>

#include "base/DataConvertModel.h"

namespace qb {

// The error limit of the record loop and the log file of a windowed run.
class TConvertMiscOptions : public TDataConvertModel {
public:
  static constexpr long long kDefaultErrorsToAllow = 50;

  long long ErrorsToAllow = 0;  // failed records tolerated
  std::string LogFile;          // receives the run's log in windowed mode

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
};

}  // namespace qb
