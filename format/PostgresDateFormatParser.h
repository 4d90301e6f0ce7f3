#pragma once
#include "format/DateFormatParser.h"

namespace qb {

// Dates for PostgreSQL targets: names in to_timestamp notation (MS, US, "T").
class TPostgresDateFormatParser : public TDateFormatParser {
public:
  void FinishValue() override;
  std::string FormatName(std::string_view genericName) override;
  std::string FunctionFormat(std::string_view format, TFieldType fieldType) override;
};

// Makes TPostgresDateFormatParser creatable under "UPostgresDateFormatParser.TPostgresDateFormatParser".
void RegisterPostgresDateFormatParser();

}  // namespace qb
