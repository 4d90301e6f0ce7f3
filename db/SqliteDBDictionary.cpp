#include "db/SqliteDBDictionary.h"

#include "app/Log.h"
#include "db/UniConnection.h"
#include "db/UniQuery.h"
#include "platform/Utf8.h"

namespace qb {

void TSqliteDBDictionary::OpenTableInfo(TUniQuery& query, const std::string& table) {
  TUniConnection& connection = RequireConnection();
  query.SetConnection(&connection);
  query.SetSQL("SELECT * FROM pragma_table_info(?1)");
  query.SetParam(1, std::string_view(table));
  query.Open();
}

std::vector<std::string> TSqliteDBDictionary::GetUniqueIndexFields(const std::string& schema,
                                                                   const std::string& table) {
  TLog::GetGlobalLogger().Info("TSqliteDBDictionary.GetUniqueIndexFields: " + schema + "." + table);
  TUniQuery query;
  OpenTableInfo(query, table);
  const int name = query.FieldIndex("name");
  const int pk = query.FieldIndex("pk");
  std::vector<std::string> fields;
  // pk holds the column's 1-based place in the primary key, and 0 for every other column.
  for (; !query.Eof(); query.Next())
    if (query.AsInt64(pk) != 0) fields.emplace_back(query.AsText(name));
  return fields;
}

void TSqliteDBDictionary::GetConstraints(const std::string& schema, const std::string& table, TTableInfo& info) {
  TLogger& log = TLog::GetGlobalLogger();
  log.Info("TSqliteDBDictionary.GetConstraints: " + schema + "." + table);
  TUniQuery query;
  OpenTableInfo(query, table);
  const int name = query.FieldIndex("name");
  const int pk = query.FieldIndex("pk");
  std::string lastKey;
  bool hasKey = false;
  for (; !query.Eof(); query.Next()) {
    const std::int64_t position = query.AsInt64(pk);
    if (position == 0) continue;
    // lastKey ends as the last key column in table order, not the one with the highest pk
    // position: for a(pk=2), b(pk=1) it is b.
    lastKey.assign(query.AsText(name));
    info.PrimaryKey.Set(lastKey, std::to_string(position));
    hasKey = true;
  }
  // Closing the query and clearing its parameters first lets the same query object run the second
  // statement.
  query.Close();
  if (!hasKey) return;
  try {
    query.ClearParams();
    query.SetSQL("SELECT COUNT(1) c FROM sqlite_sequence WHERE name=?1");
    query.SetParam(1, std::string_view(table));
    query.Open();
    if (!query.Eof() && query.AsInt64(query.FieldIndex("c")) > 0) info.AutoIncrement.Set(lastKey, "-1");
  } catch (const std::exception& error) {
    log.Info(std::string("TSqliteDBDictionary.GetConstraints: ") + error.what());
  }
}

std::vector<std::string> TSqliteDBDictionary::GetTables(const std::string& schema) {
  std::vector<std::string> tables = TUniDBDictionary::GetTables(schema);
  for (auto it = tables.begin(); it != tables.end(); ++it) {
    if (SameTextAscii(*it, "sqlite_sequence")) {
      // Erasing invalidates the iterator, so the loop stops at the first match, which is compared
      // without regard to case.
      tables.erase(it);
      break;
    }
  }
  return tables;
}

void RegisterSqliteDBDictionary() { TRttiUtil::RegisterClass<TSqliteDBDictionary>(); }

}  // namespace qb
