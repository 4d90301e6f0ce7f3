#pragma once
#include "db/DBHelper.h"

namespace qb {

// The PostgreSQL dialect: names in double quotes (doubled inside), an
// "update ... returning" upsert, to_timestamp for dates, binary data as
// decode('...','hex').
class TPostgresDBHelper : public TDBHelper {
public:
  std::string QuoteName(std::string_view name) const override;
  std::string UpsertStatement(std::string_view schema, std::string_view table,
                              const std::vector<std::string>& expressions, const std::vector<std::string>& columns,
                              std::string_view keyColumn) const override;
  bool NeedDateConversion() const override { return true; }
  std::string StringToDateFunction(TFieldType fieldType) const override;
  std::string CurrentTimeQuery() const override { return "select now()"; }
  std::string LimitQuery(std::string_view query, std::int64_t rowCount) const override;
  std::string BlobTypeName() const override { return "BYTEA"; }
  std::string ClobTypeName() const override { return "TEXT"; }
  void BinaryLiteral(std::string_view hexDigits, std::string& out) const override;
  std::string InfinityLiteral(bool negative) const override {
    return negative ? "'-Infinity'::float8" : "'Infinity'::float8";
  }

protected:
  // Text cannot hold a NUL character: such a text is refused.
  const TStringLiteralStyle& LiteralStyle() const override;
};

// Makes TPostgresDBHelper creatable under "UPostgresDBHelper.TPostgresDBHelper".
void RegisterPostgresDBHelper();

}  // namespace qb
