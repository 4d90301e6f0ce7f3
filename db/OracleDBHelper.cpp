/*
 * Produces Oracle flavoured SQL text for the TDBHelper interface, covering double-quoted names,
 * MERGE upserts against dual, date conversion functions chosen by field type, ROWNUM limits,
 * hextoraw binaries and CHR(0) for NUL in strings. The class is registered for creation by name.
 */
#include "db/OracleDBHelper.h"

#include "platform/Utf8.h"

namespace qb {

std::string TOracleDBHelper::QuoteName(std::string_view name) const {
  if (IsEnclosed(name, '"', '"', true)) return std::string(name);
  return Enclose(name, '"', '"');
}

std::string TOracleDBHelper::UpsertStatement(std::string_view schema, std::string_view table,
                                             const std::vector<std::string>& expressions,
                                             const std::vector<std::string>& columns,
                                             std::string_view keyColumn) const {
  // The same key condition drives the MERGE ON clause. expressions.at throws when the key index is
  // past the end.
  const std::string keyAssignment = QuoteName(keyColumn) + "=" + expressions.at(KeyIndex(columns, keyColumn));
  return "MERGE INTO " + QualifiedTableName(schema, table) + " USING dual ON (" + keyAssignment +
         ")\r\nWHEN MATCHED THEN UPDATE SET " + NonKeyAssignments(expressions, columns, keyColumn) +
         "\r\nWHEN NOT MATCHED THEN INSERT (" + QuotedList(columns) + ")\r\nVALUES (" + JoinList(expressions) + ")";
}

std::string TOracleDBHelper::StringToDateFunction(TFieldType fieldType) const {
  switch (fieldType) {
    case ftDate:
    case ftTime:
    case ftDateTime:
      return "to_date";
    case ftTimeStamp:
      return "to_timestamp";
    case ftTimeStampOffset:
      return "to_timestamp_tz";
    default:
      // Non-date field types give an empty function name.
      return {};
  }
}

std::string TOracleDBHelper::LimitQuery(std::string_view query, std::int64_t rowCount) const {
  std::string limited(query);
  // The search ignores case and finds "where" anywhere in the text. Example: "select * from t"
  // with 5 gives "select * from t where ROWNUM <= 5".
  limited += AsciiLower(query).find("where") == std::string::npos ? " where" : " and";
  limited += " ROWNUM <= " + std::to_string(rowCount);
  return limited;
}

void TOracleDBHelper::BinaryLiteral(std::string_view hexDigits, std::string& out) const {
  out += "hextoraw('";
  out.append(hexDigits);
  out += "')";
}

const TStringLiteralStyle& TOracleDBHelper::LiteralStyle() const {
  static constexpr TStringLiteralStyle kStyle = CharFunctionStyle("||", "CHR", std::string_view("\0", 1));
  return kStyle;
}

void RegisterOracleDBHelper() { TRttiUtil::RegisterClass<TOracleDBHelper>(); }

}  // namespace qb
