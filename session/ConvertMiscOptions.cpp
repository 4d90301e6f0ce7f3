/*
 * Saves, loads and compares the error limit and log file name of a session section; when no
 * ErrorsToAllow value is stored, kDefaultErrorsToAllow (50) is read, and SameAs is false for an
 * object of another type.
 */
#include "session/ConvertMiscOptions.h"

#include "base/SessionFile.h"

namespace qb {

void TConvertMiscOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TSessionFile file(fileName);
  file.WriteInteger(section, "ErrorsToAllow", ErrorsToAllow);
  file.WriteString(section, "LogFile", LogFile);
}

void TConvertMiscOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TSessionFile file(fileName);
  ErrorsToAllow = file.ReadInteger(section, "ErrorsToAllow", kDefaultErrorsToAllow);
  LogFile = file.ReadString(section, "LogFile");
}

bool TConvertMiscOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TConvertMiscOptions*>(&other);
  return o && ErrorsToAllow == o->ErrorsToAllow && LogFile == o->LogFile;
}

}  // namespace qb
