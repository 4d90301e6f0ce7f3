#pragma once
#include "format/DateFormatParser.h"

namespace qb {

// Dates for SQL Server targets: names as Access; values rewritten to an order
// SQL Server reads, month names turned into numbers.
class TMsSqlDateFormatParser : public TDateFormatParser {
public:
  void InitConvertibleFormats() override;
  void ConvertValue() override;
  void FinishValue() override;
  std::string FormatName(std::string_view genericName) override;
};

// Makes TMsSqlDateFormatParser creatable under "UMsSqlDateFormatParser.TMsSqlDateFormatParser".
void RegisterMsSqlDateFormatParser();

}  // namespace qb
