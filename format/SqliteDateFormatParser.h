#pragma once
#include "format/DateFormatParser.h"

namespace qb {

// Dates for SQLite targets: a value of any detectable format is rewritten as
// year-month-day hour:minute:second.fraction from its matched parts (each
// written as matched); format names are the generic ones.
class TSqliteDateFormatParser : public TDateFormatParser {
public:
  void InitConvertibleFormats() override;
  void ConvertValue() override;
  void FinishValue() override;
  std::string FormatName(std::string_view genericName) override;
};

// Makes TSqliteDateFormatParser creatable under "USqliteDateFormatParser.TSqliteDateFormatParser".
void RegisterSqliteDateFormatParser();

}  // namespace qb
