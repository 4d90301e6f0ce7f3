#pragma once
#include "format/DateFormatParser.h"

namespace qb {

// Dates for Access targets: names with "hh" for the 24-hour clock and "n" for
// fraction digits; values rewritten to year-month-day where the format has
// another order, zones, fractions and day names cut.
class TAccessDateFormatParser : public TDateFormatParser {
public:
  void InitConvertibleFormats() override;
  void ConvertValue() override;
  void FinishValue() override;
  std::string FormatName(std::string_view genericName) override;

protected:
  // Whether the formats marked for Access alone are converted.
  virtual bool AccessOnlyFormats() const { return true; }

private:
  // The conversion already dropped the fraction; cutting again would take
  // the seconds for a fraction.
  bool fractionCut_ = false;
};

// Makes TAccessDateFormatParser creatable under "UAccessDateFormatParser.TAccessDateFormatParser".
void RegisterAccessDateFormatParser();

}  // namespace qb
