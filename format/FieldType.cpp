/*
 * Converts between TFieldType values and their names, with the enum value serving as the index
 * into one name table. The static_assert ties the table's length to the last enumerator.
 */
#include "format/FieldType.h"

#include <array>

namespace qb {

namespace {
constexpr std::array<std::string_view, kFieldTypeCount> kNames = {
    "ftUnknown",     "ftString",        "ftSmallint",  "ftInteger",      "ftWord",        "ftBoolean",
    "ftFloat",       "ftCurrency",      "ftBCD",       "ftDate",         "ftTime",        "ftDateTime",
    "ftBytes",       "ftVarBytes",      "ftAutoInc",   "ftBlob",         "ftMemo",        "ftGraphic",
    "ftFmtMemo",     "ftParadoxOle",    "ftDBaseOle",  "ftTypedBinary",  "ftCursor",      "ftFixedChar",
    "ftWideString",  "ftLargeint",      "ftADT",       "ftArray",        "ftReference",   "ftDataSet",
    "ftOraBlob",     "ftOraClob",       "ftVariant",   "ftInterface",    "ftIDispatch",   "ftGuid",
    "ftTimeStamp",   "ftFMTBcd",        "ftFixedWideChar", "ftWideMemo", "ftOraTimeStamp", "ftOraInterval",
    "ftLongWord",    "ftShortint",      "ftByte",      "ftExtended",     "ftConnection",  "ftParams",
    "ftStream",      "ftTimeStampOffset", "ftObject",  "ftSingle",
};
// Fails to compile if the enumeration and the table's declared size drift apart.
static_assert(ftSingle + 1 == kFieldTypeCount);
}  // namespace

std::string_view FieldTypeName(TFieldType type) {
  const auto index = static_cast<std::size_t>(type);
  // An out-of-range value yields "ftUnknown" instead of reading past the table.
  return index < kNames.size() ? kNames[index] : kNames[0];
}

std::optional<TFieldType> FieldTypeFromName(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == name) return static_cast<TFieldType>(i);
  return std::nullopt;
}

}  // namespace qb
