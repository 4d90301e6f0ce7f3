#pragma once
#include <string>

#include "base/RttiUtil.h"

namespace qb {

// Base of every option model of a conversion session. A model saves itself
// into one section of a session file and loads itself from it.
class TDataConvertModel : public TObject {
public:
  // Writes this model's keys into the section.
  virtual void SaveToFile(const std::string& fileName, const std::string& section) = 0;
  // Reads this model's keys from the section.
  virtual void LoadFromFile(const std::string& fileName, const std::string& section) = 0;
  // True when every persisted value equals that of other (a model of
  // the same class).
  virtual bool SameAs(const TDataConvertModel& other) const = 0;
  // Brings derived state up to date after loading or a change.
  virtual void Refresh() {}
  // Text for the log.
  virtual std::string GetDescription() const { return "DataConvertModel class " + ClassName(); }
};

}  // namespace qb
