/*
 * Registers the dBase date parser, whose convertible set comes from the Access rules.
 */
#include "format/DBFDateFormatParser.h"

namespace qb {

void TDBFDateFormatParser::InitConvertibleFormats() { TAccessDateFormatParser::InitConvertibleFormats(); }

void RegisterDBFDateFormatParser() { TRttiUtil::RegisterClass<TDBFDateFormatParser>(); }

}  // namespace qb
