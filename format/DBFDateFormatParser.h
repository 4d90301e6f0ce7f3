#pragma once
#include "format/AccessDateFormatParser.h"

namespace qb {

// Dates for dBase targets: the Access rules without the formats that only
// Access converts.
class TDBFDateFormatParser : public TAccessDateFormatParser {
public:
  void InitConvertibleFormats() override;

protected:
  bool AccessOnlyFormats() const override { return false; }
};

// Makes TDBFDateFormatParser creatable under "UDBFDateFormatParser.TDBFDateFormatParser".
void RegisterDBFDateFormatParser();

}  // namespace qb
