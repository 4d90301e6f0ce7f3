#pragma once
// A source table with every SQLite storage class, NULLs and awkward texts and
// names, exported to an SQL file the way the record loop drives a writer.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/SqliteDBClasses.h"
#include "db/UniConnection.h"
#include "db/UniQuery.h"
#include "source/UniDBReader.h"
#include "tests/common/TestEnv.h"
#include "writer/SqlExportOptions.h"
#include "writer/WriterClasses.h"

namespace qb::test {

struct TSourceRow {
  long long Id;
  std::optional<long long> I;
  std::optional<double> R;
  std::optional<std::string> S;
  std::optional<std::string> B;  // bytes
  std::optional<std::string> Weird;
  std::optional<std::string> Keyword;
};

// Column names that need quoting in every dialect.
inline const std::vector<std::string>& AwkwardColumns() {
  static const std::vector<std::string> names = {"we]ird \"col\" `x` 'y'", "select"};
  return names;
}

inline std::vector<TSourceRow> SourceRows() {
  using std::nullopt;
  const std::string bytes("\x00\xFF\x10\x27\x5C\x0D\x0A", 7);
  return {
      {1, 42, 0.1, "plain", bytes, "w1", "k1"},
      {2, nullopt, nullopt, nullopt, nullopt, nullopt, nullopt},
      {3, -9223372036854775807LL - 1, 1e300, "O'Brien said \"hi\"", std::string(), "it's", "a'b"},
      {4, 9223372036854775807LL, -2.5e-300, "back\\slash \\' \\\\ end\\", std::string("\x01", 1), "\\", "\\'"},
      {5, 0, 1.0, "line\r\nbreak\nand\rcr\ttab\x01\x1f end", nullopt, "", ""},
      {6, -7, -0.0, "Zoë Müller 张伟 Großmann ✓", nullopt, "Ünïcode", "日本"},
      {7, 1, 123456789.125, "", nullopt, "null", "NULL"},
      {8, 2, 3.0, "null", nullopt, "-", "--"},
      {9, 3, 4.5, "(1,234)", nullopt, ":p_s_0", "x :p_i_0 y"},
      {10, 4, 5.5, "'); drop table t; --", nullopt, "'&x", "&y"},
  };
}

// The source table "t" (id, i, r, s, b and the awkward columns) in a new
// SQLite file, filled through bound parameters.
inline void CreateSourceTable(TUniConnection& connection, const std::string& path) {
  RegisterSqliteDBClasses();
  RegisterWriterClasses();
  connection.SetDatabase(path);
  connection.SpecificOptions().SetValue("ForceCreateDatabase", "True");
  connection.Connect();
  connection.ExecSQL(
      "create table t (id INTEGER PRIMARY KEY, i INTEGER, r REAL, s TEXT, b BLOB, "
      "\"we]ird \"\"col\"\" `x` 'y'\" TEXT, \"select\" TEXT)");
  for (const TSourceRow& row : SourceRows()) {
    TUniQuery q(&connection);
    q.SetSQL("insert into t values (?, ?, ?, ?, ?, ?, ?)");
    q.SetParam(1, static_cast<std::int64_t>(row.Id));
    if (row.I) q.SetParam(2, static_cast<std::int64_t>(*row.I)); else q.SetParam(2, nullptr);
    if (row.R) q.SetParam(3, *row.R); else q.SetParam(3, nullptr);
    if (row.S) q.SetParam(4, std::string_view(*row.S)); else q.SetParam(4, nullptr);
    if (row.B) q.SetParamBlob(5, *row.B); else q.SetParam(5, nullptr);
    if (row.Weird) q.SetParam(6, std::string_view(*row.Weird)); else q.SetParam(6, nullptr);
    if (row.Keyword) q.SetParam(7, std::string_view(*row.Keyword)); else q.SetParam(7, nullptr);
    q.ExecSQL();
  }
}

// Exports `sql` of the connection to `path` for the kind and mode, through
// the export options, the query reader and the writer, as the record loop
// does (NULLs through SetNullValue). Returns the options' writer template.
inline std::string ExportSql(TUniConnection& connection, const std::string& sql, const std::string& table,
                             const std::string& kind, const std::string& mode, const std::string& key,
                             const std::string& path) {
  TSqlExportOptions options;
  options.SetDestDBType(kind);
  options.DestTable = table;
  options.DestMode = mode;
  options.DestUpdateKey = key;
  options.CreateWriter();
  TSqlWriter& writer = *options.SqlWriter();
  writer.SetFileName(path);
  writer.SetEncoding("UTF-8");
  options.ConfigWriter();

  TUniDBReader reader;
  reader.SetConnection(&connection);
  reader.SetSourceKind("Table");
  reader.SetSQL(sql);
  reader.Open();
  TTableStruct source;
  source.SetTable(table);
  std::vector<std::string> names;
  for (int i = 0; i < reader.FieldCount(); ++i) {
    names.push_back(reader.FieldName(i));
    TUniQuery info(&connection);
    info.SetSQL("select type from pragma_table_info('t') where name = ?1");
    info.SetParam(1, std::string_view(names.back()));
    info.Open();
    source.FieldTypes().Set(names.back(), UniFieldType(info.Eof() ? "" : std::string(info.AsText(0)), TValueType::vtNull));
  }
  source.SetSelectedNames(names);
  writer.InitBySourceTableStruct(source);
  writer.BeforeWork();
  const int n = reader.FieldCount();
  while (reader.HasNext()) {
    writer.NewRecord();
    for (int i = 0; i < n; ++i) {
      const TStorageClass storage = reader.StorageClass(i);
      if (storage == scNull)
        writer.SetNullValue(i);
      else
        writer.SetStoredValue(i, reader.Value(i), storage);
    }
    writer.Write();
    reader.Next();
  }
  writer.AfterWork();
  reader.Close();
  return writer.Template();
}

inline const char* kColumns[] = {"id", "i", "r", "s", "b", "\"we]ird \"\"col\"\" `x` 'y'\"", "\"select\""};

// Runs SQL text with the sqlite3 shell on a database; its output.
inline std::string Shell(const std::string& db, const std::string& sql) {
  const std::string script = db + ".script.sql";
  WriteFile(script, sql);
  std::string out;
  const int status = RunCommand("sqlite3 -bail '" + db + "' < '" + script + "'", &out);
  EXPECT_EQ(status, 0) << out;
  return out;
}

// Rows of the source whose every column is the same value of the same
// storage class in the copy (IS compares exactly, NULLs included).
inline std::string SameRows(const std::string& copy, const std::string& source, const std::string& idFilter) {
  std::string on = "a.id = b.id";
  for (const char* c : kColumns)
    on += std::string(" and a.") + c + " is b." + c + " and typeof(a." + c + ") = typeof(b." + c + ")";
  const std::string sql = "attach '" + source + "' as s; select (select count(*) from s.t a join main.t b on " + on +
                          idFilter + ") || '/' || (select count(*) from s.t a where 1" + idFilter + ");";
  return Shell(copy, sql);
}

// The copy's table "t" with the same structure as the source, in a new
// database of the text encoding given ("UTF-8", "UTF-16le", ...).
inline void CreateCopyTable(const std::string& path, const std::string& encoding = "UTF-8") {
  Shell(path, "pragma encoding = '" + encoding +
                  "'; create table t (id INTEGER PRIMARY KEY, i INTEGER, r REAL, s TEXT, b BLOB, "
                  "\"we]ird \"\"col\"\" `x` 'y'\" TEXT, \"select\" TEXT);");
}

}  // namespace qb::test
