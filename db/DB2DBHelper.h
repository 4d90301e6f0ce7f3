#pragma once
#include "db/DBHelper.h"

namespace qb {

// The DB2 dialect: names in double quotes (doubled inside), MERGE upserts,
// TIMESTAMP_FORMAT for dates, binary data as BLOB(X'...').
class TDB2DBHelper : public TDBHelper {
public:
  std::string QuoteName(std::string_view name) const override;
  std::string UpsertStatement(std::string_view schema, std::string_view table,
                              const std::vector<std::string>& expressions, const std::vector<std::string>& columns,
                              std::string_view keyColumn) const override;
  bool NeedDateConversion() const override { return true; }
  std::string StringToDateFunction(TFieldType fieldType) const override;
  std::string CurrentTimeQuery() const override { return "select current time from (values 1) as test"; }
  std::string LimitQuery(std::string_view query, std::int64_t rowCount) const override;
  void BinaryLiteral(std::string_view hexDigits, std::string& out) const override;

protected:
  // A NUL is written CHR(0), joined by "||" ('a'||CHR(0)||'b').
  const TStringLiteralStyle& LiteralStyle() const override;
};

// Makes TDB2DBHelper creatable under "UDB2DBHelper.TDB2DBHelper".
void RegisterDB2DBHelper();

}  // namespace qb
