#pragma once
#include "format/DateFormatParser.h"

namespace qb {

// Dates for MySQL targets: names in str_to_date notation (%Y-%m-%d ...).
class TMysqlDateFormatParser : public TDateFormatParser {
public:
  void InitConvertibleFormats() override;
  void ConvertValue() override;
  void FinishValue() override;
  std::string FormatName(std::string_view genericName) override;
  std::string FunctionFormat(std::string_view format, TFieldType fieldType) override;

private:
  // The conversion already cut the zone; cutting again would take the last
  // digits of the fraction for an offset.
  bool zoneCut_ = false;
};

// Makes TMysqlDateFormatParser creatable under "UMysqlDateFormatParser.TMysqlDateFormatParser".
void RegisterMysqlDateFormatParser();

}  // namespace qb
