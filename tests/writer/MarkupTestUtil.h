#pragma once
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/SqliteDBClasses.h"
#include "db/UniConnection.h"
#include "source/TableStruct.h"
#include "source/UniDBReader.h"
#include "tests/common/TestEnv.h"
#include "writer/FileWriter.h"

namespace qb::test {

// The Python helper next to these tests.
inline std::string MarkupCheckScript() { return SourceDir() + "/tests/writer/markup_check.py"; }

// Runs the helper; returns its exit status and output.
inline int RunMarkupCheck(const std::string& arguments, std::string& output) {
  return RunCommand("/usr/bin/python3 '" + MarkupCheckScript() + "' " + arguments, &output, true);
}

// A database file with the table "awkward": every SQLite storage class, NULLs
// and the characters markup formats must protect.
inline void MakeAwkwardDatabase(const std::string& path) {
  std::string output;
  ASSERT_EQ(RunMarkupCheck("make '" + path + "'", output), 0) << output;
}

// Feeds every row of a table to a writer the way the record loop does: the
// source structure first (names and field types of the connection layer),
// then BeforeWork, per row NewRecord, SetStoredValue or SetNullValue, Write, and
// AfterWork. Several tables may share one BeforeWork/AfterWork when
// `open` and `close` say so.
inline void ExportTable(TFileWriter& writer, const std::string& database, const std::string& table,
                        bool open = true, bool close = true) {
  RegisterSqliteDBClasses();
  TUniConnection connection;
  connection.SetDatabase(database);
  connection.Connect();
  TUniDBReader reader;
  reader.SetConnection(&connection);
  reader.SetSourceKind("Table");
  reader.SetSQL("SELECT * FROM \"" + table + "\"");
  reader.Open();
  TTableStruct source;
  source.SetTable(table);
  std::vector<std::string> names;
  for (int i = 0; i < reader.FieldCount(); ++i) {
    names.push_back(reader.FieldName(i));
    source.FieldTypes().Set(names.back(), UniFieldType(reader.Query(), i));
  }
  source.SetSelectedNames(names);
  writer.InitBySourceTableStruct(source);
  if (open) writer.BeforeWork();
  for (; reader.HasNext(); reader.Next()) {
    writer.NewRecord();
    for (int i = 0; i < reader.FieldCount(); ++i) {
      const TStorageClass storage = reader.StorageClass(i);
      if (storage == scNull)
        writer.SetNullValue(i);
      else
        writer.SetStoredValue(i, reader.FilteredValue(i), storage);
    }
    writer.Write();
  }
  reader.Close();
  if (close) writer.AfterWork();
}

}  // namespace qb::test
