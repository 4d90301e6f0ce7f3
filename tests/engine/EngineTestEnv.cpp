/*
 * Builds the engine test fixtures. There is an in-memory source database that installs itself as
 * the source database while it lives, and a guard that swaps a class-registry entry and later
 * restores it. A text writer refuses chosen values, and helpers compare CSV output with what
 * Python's csv module reads. TEngineTestEnv ties these together: its constructor registers the
 * writer and engine classes, and UseRefusingWriter swaps the delimited-text options class. Run
 * keeps the executor alive after the run so a test can inspect its status.
 */
#include "tests/engine/EngineTestEnv.h"

#include <new>

#include <algorithm>

#include "engine/BadFileCreator.h"
#include "engine/EngineClasses.h"
#include "platform/Error.h"
#include "platform/Utf8.h"
#include "base/SessionFile.h"
#include "writer/WriterClasses.h"

namespace qb::test {

namespace {

// A memory reader named after its table.
class TTableReader : public TMemoryDataReader {
public:
  // For query statements NewReader passes an empty table name, so GetDesc and BadFileName then
  // have no name to use.
  TTableReader(std::string table, std::vector<std::string> names, std::vector<TRow> rows)
      : TMemoryDataReader(std::move(names), std::move(rows)), table_(std::move(table)) {}
  std::string GetDesc() override { return "From Table: " + table_; }
  // A stored value "unreadable" cannot be read.
  std::string_view FilteredValue(int index) override {
    const std::string_view value = Value(index);
    if (value == "unreadable") throw Exception("cannot read the value");
    return value;
  }
  // The tests expect table "Mixed" to give a bad-record file named with "mixed".
  std::string BadFileName() override { return DefaultBadFileName(table_); }

private:
  std::string table_;
};

// Trims, then strips one pair of double quotes only when both ends have one: "\"id\"" gives id,
// while "\"id" stays as it is; inner quotes are not unescaped.
std::string Unquote(std::string_view name) {
  name = Trim(name);
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
  return std::string(name);
}

}  // namespace

// ------------------------------------------------------ TMemorySourceDatabase

TMemorySourceDatabase::TMemorySourceDatabase() : previous_(SetSourceDatabase(this)) {}

// Puts back whichever database was installed before, so environments nested in one test unwind in
// reverse order of creation.
TMemorySourceDatabase::~TMemorySourceDatabase() { SetSourceDatabase(previous_); }

// The schema is ignored; names come in map order, which is sorted.
std::vector<std::string> TMemorySourceDatabase::GetTables(const std::string&) {
  std::vector<std::string> names;
  for (const auto& entry : Tables) names.push_back(entry.first);
  return names;
}

// A query statement is looked up by its exact SQL text, and unknown text fails with an
// SQLite-style syntax error. A table statement is projected onto the columns its SQL names.
TMemoryTable TMemorySourceDatabase::Select(const TSourceStatement& statement) const {
  if (statement.Kind != "Table") {
    auto it = Queries.find(statement.Sql);
    if (it == Queries.end()) throw Exception("near \"" + statement.Sql + "\": syntax error");
    return it->second;
  }
  const std::string name(Trim(statement.Table));
  auto it = Tables.find(name);
  if (it == Tables.end()) throw Exception("no such table: " + name);
  const TMemoryTable& table = it->second;
  const std::string& sql = statement.Sql;
  const std::size_t from = sql.find(" from ");
  // Offset 7 skips "select " (seven characters). For "select \"id\", name from t" the list is
  // "\"id\", name", which yields columns id and name.
  const std::string list(Trim(std::string_view(sql).substr(7, from - 7)));
  // "*" returns the table unchanged, ForcedCount included.
  if (list == "*") return table;
  TMemoryTable selected;
  // The projected table reports the same forced count as its source.
  selected.ForcedCount = table.ForcedCount;
  std::vector<std::size_t> columns;
  for (const std::string& piece : SplitText(list, ',')) {
    const std::string column = Unquote(piece);
    auto found = std::find(table.Columns.begin(), table.Columns.end(), column);
    if (found == table.Columns.end()) throw Exception("no such column: " + column);
    // Indices follow the list's order, so columns may be reordered or repeated relative to the
    // table.
    columns.push_back(static_cast<std::size_t>(found - table.Columns.begin()));
    selected.Columns.push_back(column);
    selected.Types.push_back(table.Types[columns.back()]);
  }
  for (const TRow& row : table.Rows) {
    TRow out;
    for (std::size_t c : columns) out.push_back(row[c]);
    selected.Rows.push_back(std::move(out));
  }
  return selected;
}

// Reads at most maxRows rows; zero or a negative maxRows gives the column names only. NULL becomes
// "", so a sample cannot tell NULL from an empty value.
TSourceSample TMemorySourceDatabase::ReadSample(const TSourceStatement& statement, int maxRows) {
  const TMemoryTable table = Select(statement);
  TSourceSample sample{table.Columns, {}};
  for (const TRow& row : table.Rows) {
    if (static_cast<int>(sample.Rows.size()) >= maxRows) break;
    std::vector<std::string> values;
    for (const auto& value : row) values.push_back(value.value_or(""));
    sample.Rows.push_back(std::move(values));
  }
  return sample;
}

std::unique_ptr<TDataReader> TMemorySourceDatabase::NewReader(const TSourceStatement& statement) {
  TMemoryTable table = Select(statement);
  const std::string name = statement.Kind == "Table" ? std::string(Trim(statement.Table)) : std::string();
  auto reader = std::make_unique<TTableReader>(name, std::move(table.Columns), std::move(table.Rows));
  // Without ForcedCount the reader reports its actual row count.
  if (table.ForcedCount) reader->ForceRecordCount(*table.ForcedCount);
  return reader;
}

void TMemorySourceDatabase::FillTableStruct(const TSourceStatement& statement, TTableStruct& structure) {
  const TMemoryTable table = Select(statement);
  // The structure gets statement.Table as written, while Select looked the table up trimmed.
  structure.SetTable(statement.Table);
  structure.FieldNames().Assign(table.Columns);
  // Column names and types are paired by position.
  for (std::size_t i = 0; i < table.Columns.size(); ++i) structure.FieldTypes().Set(table.Columns[i], table.Types[i]);
}

// --------------------------------------------------------- TRegistrationGuard

TRegistrationGuard::TRegistrationGuard(std::string qualifiedName, TRttiUtil::TCreator creator)
    : name_(std::move(qualifiedName)), previous_(TRttiUtil::UnregisterType(name_)) {
  // name_ is declared before previous_, so it is already set when the initializer unregisters the
  // old creator; registering then finds the name free.
  TRttiUtil::RegisterType(name_, std::move(creator));
}

TRegistrationGuard::~TRegistrationGuard() {
  TRttiUtil::UnregisterType(name_);
  // The earlier creator comes back only if there was one; otherwise the name stays unregistered.
  if (previous_) TRttiUtil::RegisterType(name_, std::move(previous_));
}

// ---------------------------------------------------------- refusing writer

void TRefusingTxtWriter::NewRecord() {
  // Both flags are reset per record, so a refusal covers only the record holding the triggering
  // value.
  refuseWrite_ = false;
  noMemory_ = false;
  TTxtWriter::NewRecord();
}

void TRefusingTxtWriter::SetValue(int index, std::string_view value) {
  // A "bad" value throws before it reaches the base writer. "nowrite" and "nomemory" values are
  // stored normally and fail only at Write.
  if (value.substr(0, 3) == "bad") throw Exception("refused value " + std::string(value));
  if (value.substr(0, 7) == "nowrite") refuseWrite_ = true;
  if (value.substr(0, 8) == "nomemory") noMemory_ = true;
  TTxtWriter::SetValue(index, value);
}

void TRefusingTxtWriter::Write() {
  // An allocation of the writer that fails, as when memory runs out.
  if (noMemory_) throw std::bad_alloc();
  // The memory check comes first, so a record holding both markers fails as bad_alloc.
  if (refuseWrite_) throw Exception("refused record");
  TTxtWriter::Write();
}

void TRefusingTxtExportOptions::CreateWriter() { SetWriter(std::make_unique<TRefusingTxtWriter>()); }

void TRefusingTxtExportOptions::ConfigWriter() {
  auto* writer = dynamic_cast<TRefusingTxtWriter*>(Writer());
  writer->SetDelimiter(Delimiter);
  // "None" means no quote character at all.
  writer->SetQuote(QuotedBy == "None" ? std::string() : QuotedBy);
  writer->SetHeader(Header);
  writer->SetTrailing(Trailing);
  writer->SetQuotedNumber(QuotedNumber);
  writer->SetReplaceCRLF(ReplaceCRLF);
  // The writer gets the options' own table struct by address, not a copy.
  writer->SetDestTableStruct(&TableStruct());
}

// ----------------------------------------------------------------- helpers

bool TLinesOutputer::Has(const std::string& line) const {
  // Matches a whole line exactly, not a substring.
  return std::find(Lines.begin(), Lines.end(), line) != Lines.end();
}

int TLogCapture::Count(const std::string& text) const {
  const std::string all = appender_.GetText();
  int count = 0;
  // Counts non-overlapping occurrences in the joined log text: the search resumes past each match,
  // so "aa" in "aaaa" counts 2.
  for (std::size_t pos = all.find(text); pos != std::string::npos; pos = all.find(text, pos + text.size())) ++count;
  return count;
}

TEngineTestEnv::TEngineTestEnv() {
  RegisterWriterClasses();
  RegisterEngineClasses();
}

void TEngineTestEnv::UseRefusingWriter() {
  // The guard lives as long as the environment, so every session it loads afterwards gets refusing
  // options; the earlier creator returns when the environment is destroyed.
  registrations_.push_back(std::make_unique<TRegistrationGuard>(
      "UTxtExportOptions.TTxtExportOptions", [] { return std::unique_ptr<TObject>(new TRefusingTxtExportOptions()); }));
}

std::unique_ptr<TConvertSession> TEngineTestEnv::LoadSession(const std::string& fileName, const std::string& lines) {
  const std::string path = File(fileName);
  // The file is the given lines under an [Unload] header, e.g. "[Unload]\nSourceType=Table\n...".
  WriteFile(path, "[Unload]\n" + lines);
  return Factory.LoadConvertSession(path);
}

bool TEngineTestEnv::Run(TConvertSession& session, TLinesOutputer& outputer, TConvertSessionExecutor** executor) {
  std::unique_ptr<TSessionExecutor> made = Factory.NewExecutor(session.FileName());
  // executor_ owns the executor past Run, so the pointer handed to the caller stays valid until
  // the next Run or the environment's end.
  executor_.reset(dynamic_cast<TConvertSessionExecutor*>(made.release()));
  if (!executor_) throw Exception("the factory made no conversion executor");
  if (executor) *executor = executor_.get();
  executor_->SetSession(&session);
  executor_->SetOutputer(&outputer);
  // Returns the executor's own result; record failures show in its status, not in this value.
  return executor_->Execute();
}

TMemoryTable NumberedTable(int count) {
  // NumberedTable(2) gives rows {"1","name1"} and {"2","name2"} with no forced count.
  TMemoryTable table{{"id", "name"}, {ftLargeint, ftWideString}, {}, {}};
  for (int i = 1; i <= count; ++i) table.Rows.push_back({std::to_string(i), "name" + std::to_string(i)});
  return table;
}

std::vector<std::vector<std::string>> TextRows(const TMemoryTable& table) {
  std::vector<std::vector<std::string>> rows;
  for (const TRow& row : table.Rows) {
    std::vector<std::string> values;
    // NULL becomes "", as a CSV reader reads an empty field back.
    for (const auto& value : row) values.push_back(value.value_or(""));
    rows.push_back(std::move(values));
  }
  return rows;
}

namespace {
std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}
}  // namespace

// Writes the expected rows as JSON and a Python script next to the CSV, then runs python3 with the
// CSV path, the JSON path and the delimiter. The script opens the CSV as utf-8-sig, so a leading
// byte-order mark is dropped before comparing.
std::string CompareWithPythonCsv(const std::string& path, const std::vector<std::vector<std::string>>& expected,
                                 const std::string& delimiter) {
  std::string json = "[";
  for (std::size_t r = 0; r < expected.size(); ++r) {
    // Commas go only between items, never before the first.
    if (r) json += ",";
    json += "[";
    for (std::size_t c = 0; c < expected[r].size(); ++c) {
      if (c) json += ",";
      json += JsonString(expected[r][c]);
    }
    json += "]";
  }
  json += "]";
  const std::string expectedFile = path + ".expected.json";
  WriteFile(expectedFile, json);
  const std::string script = path + ".compare.py";
  WriteFile(script,
            "import csv, json, sys\n"
            "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
            "    rows = list(csv.reader(f, delimiter=sys.argv[3]))\n"
            "expected = json.load(open(sys.argv[2], encoding='utf-8'))\n"
            "if rows != expected:\n"
            "    print('rows read:', len(rows), 'expected:', len(expected))\n"
            "    for i, (a, b) in enumerate(zip(rows, expected)):\n"
            "        if a != b:\n"
            "            print('first difference at row', i, repr(a), '!=', repr(b))\n"
            "            break\n"
            "    sys.exit(1)\n");
  std::string output;
  // Each argument is wrapped in single quotes for the shell.
  const int status = RunCommand("/usr/bin/python3 '" + script + "' '" + path + "' '" + expectedFile + "' '" +
                                    (delimiter == "\t" ? std::string("\t") : delimiter) + "'",
                                &output);
  if (status == 0) return {};
  // A failed run with no output still returns non-empty text, so the caller's empty-string check
  // fails.
  return output.empty() ? "python3 failed" : output;
}

}  // namespace qb::test
