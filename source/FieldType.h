#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace qb {

// The field type of a column as the connection layer reports it. The order and
// the names are fixed: they appear in logs and session texts.
enum TFieldType : std::uint8_t {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftWord,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftBytes,
  ftVarBytes,
  ftAutoInc,
  ftBlob,
  ftMemo,
  ftGraphic,
  ftFmtMemo,
  ftParadoxOle,
  ftDBaseOle,
  ftTypedBinary,
  ftCursor,
  ftFixedChar,
  ftWideString,
  ftLargeint,
  ftADT,
  ftArray,
  ftReference,
  ftDataSet,
  ftOraBlob,
  ftOraClob,
  ftVariant,
  ftInterface,
  ftIDispatch,
  ftGuid,
  ftTimeStamp,
  ftFMTBcd,
  ftFixedWideChar,
  ftWideMemo,
  ftOraTimeStamp,
  ftOraInterval,
  ftLongWord,
  ftShortint,
  ftByte,
  ftExtended,
  ftConnection,
  ftParams,
  ftStream,
  ftTimeStampOffset,
  ftObject,
  ftSingle,
};

inline constexpr int kFieldTypeCount = 52;

// How the source holds one value: SQLite's five storage classes, or
// scUnknown for a source that delivers texts only. Unlike the field type of
// a column it can change from row to row (SQLite stores any value in any
// column).
enum TStorageClass : std::uint8_t { scUnknown, scNull, scInteger, scReal, scText, scBlob };

// "ftFloat" for ftFloat; "ftUnknown" for a value outside the enumeration.
std::string_view FieldTypeName(TFieldType type);
// The field type of a name such as "ftFloat" (exact spelling); none for an
// unknown name.
std::optional<TFieldType> FieldTypeFromName(std::string_view name);

}  // namespace qb
