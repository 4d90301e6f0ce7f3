#pragma once
#include <string>
#include <string_view>
#include <memory>
#include <vector>

#include "source/KeyValue.h"

namespace qb {

class TDataReader;
class TDBLogon;
class TTableStruct;

// What a reader is told to read: the kind ("Table" or "Query"), the schema
// and table of a table source, and the statement.
struct TSourceStatement {
  std::string Kind;
  std::string Schema;
  std::string Table;
  std::string Sql;
  // Values bound to the statement's parameters ("?"), in order; a reader of
  // a statement with parameters runs it as one statement.
  std::vector<TKeyValue> Params;

  bool operator==(const TSourceStatement&) const = default;
};

// The first rows of a source: its field names, in order, and up to the asked
// number of rows, each a list of the field values as text.
struct TSourceSample {
  std::vector<std::string> FieldNames;
  std::vector<std::vector<std::string>> Rows;
};

// What the source options ask of the logged-on source database: the
// dictionary's schemas and tables, the dialect's name quoting, and a sample of
// a statement's rows. The database layer installs one implementation for the
// logged-on connection (SetSourceDatabase); the source options use it when
// they are created, loaded and refreshed.
class TSourceDatabase {
public:
  virtual ~TSourceDatabase() = default;

  // The connection's database (for SQLite the file path).
  virtual std::string DatabaseName() = 0;
  // The logon of the connection (not owned), which a saved session keeps so
  // that it runs by itself; nullptr when the source has none.
  virtual TDBLogon* Logon() { return nullptr; }
  // The dictionary's current schema (set by the object view), may be empty.
  virtual std::string CurrentSchema() = 0;
  // The dictionary's default schema (empty for SQLite).
  virtual std::string DefaultSchema() = 0;
  // Whether the database has schemas to choose from (false for file
  // databases such as SQLite), and their names.
  virtual bool SupportsSchemas() { return false; }
  virtual std::vector<std::string> GetSchemas() { return {}; }
  virtual std::vector<std::string> GetTables(const std::string& schema) = 0;
  virtual std::vector<std::string> GetViews(const std::string& schema) = 0;
  // A name quoted by the dialect of the source kind.
  virtual std::string QuoteName(std::string_view name) = 0;
  // Opens the statement for a sample of maxRows rows (a table statement is
  // limited to its first rows by the dialect, a query runs whole), reads the
  // field names and at most maxRows rows, and closes it. Reader errors (an
  // unknown table, a bad query, a lost connection) are raised.
  virtual TSourceSample ReadSample(const TSourceStatement& statement, int maxRows) = 0;
  // A reader of the statement, not yet opened (the record loop opens it).
  // Raises when the database makes no readers.
  virtual std::unique_ptr<TDataReader> NewReader(const TSourceStatement& statement);
  // Fills the structure's field names, field types and declared types with
  // the result columns of the statement. By default the names of a one-row
  // sample, each of type ftUnknown.
  virtual void FillTableStruct(const TSourceStatement& statement, TTableStruct& structure);
  // Asks the statement running on the database's connection to end
  // ("interrupted"); may come from another thread than the run's. Nothing
  // by default.
  virtual void Interrupt() {}
};

// The installed source database (not owned), or nullptr when none is logged on.
TSourceDatabase* SourceDatabase();
// Installs the source database; nullptr removes it. Returns the one it replaces.
TSourceDatabase* SetSourceDatabase(TSourceDatabase* database);
// The installed source database; raises "No source database is logged on."
// when there is none.
TSourceDatabase& RequireSourceDatabase();

}  // namespace qb
