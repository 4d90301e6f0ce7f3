#pragma once
#include "db/DBHelper.h"

namespace qb {

// The Access dialect. Names are enclosed in "[" and "]"; Access names cannot
// hold a "]" and its brackets cannot escape one, so a name holding one is
// enclosed in back quotes (back quotes inside doubled). No upsert statement.
class TAccessDBHelper : public TDBHelper {
public:
  std::string QuoteName(std::string_view name) const override;
  std::string UpsertStatement(std::string_view schema, std::string_view table,
                              const std::vector<std::string>& expressions, const std::vector<std::string>& columns,
                              std::string_view keyColumn) const override;
  std::string LimitQuery(std::string_view query, std::int64_t rowCount) const override;
  std::string BlobTypeName() const override { return "OLE Object"; }
  std::string ClobTypeName() const override { return "Memo"; }

protected:
  // Access SQL has no way to write a NUL character in a text that reads
  // back the same: such a text is refused.
  const TStringLiteralStyle& LiteralStyle() const override;
};

// Makes TAccessDBHelper creatable under "UAccessDBHelper.TAccessDBHelper".
void RegisterAccessDBHelper();

}  // namespace qb
