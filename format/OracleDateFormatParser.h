#pragma once
#include "format/DateFormatParser.h"

namespace qb {

// Dates for Oracle targets: names in Oracle notation (YYYY-MM-DD HH24:MI:SS.FF3,
// TZH:TZM, "T" quoted); fractions go through TO_TIMESTAMP expressions.
class TOracleDateFormatParser : public TDateFormatParser {
public:
  void InitConvertibleFormats() override;
  void ConvertValue() override;
  void FinishValue() override;
  std::string FormatName(std::string_view genericName) override;
  std::string FunctionFormat(std::string_view format, TFieldType fieldType) override;
};

// Makes TOracleDateFormatParser creatable under "UOracleDateFormatParser.TOracleDateFormatParser".
void RegisterOracleDateFormatParser();

}  // namespace qb
