#pragma once
#include "db/DBHelper.h"

namespace qb {

// The dialect of dBase files: quoting as Access, no upsert statement, no
// row limit.
class TDBFDBHelper : public TDBHelper {
public:
  std::string QuoteName(std::string_view name) const override;
  std::string UpsertStatement(std::string_view schema, std::string_view table,
                              const std::vector<std::string>& expressions, const std::vector<std::string>& columns,
                              std::string_view keyColumn) const override;
  std::string BlobTypeName() const override { return "General"; }
  std::string ClobTypeName() const override { return "Memo"; }

protected:
  // SQL for DBF tables has no way to write a NUL character in a text that
  // reads back the same: such a text is refused.
  const TStringLiteralStyle& LiteralStyle() const override;
};

// Makes TDBFDBHelper creatable under "UDBFDBHelper.TDBFDBHelper".
void RegisterDBFDBHelper();

}  // namespace qb
