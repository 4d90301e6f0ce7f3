/*
 * Scoped helpers for the session tests swap global state in when they are built and put the
 * earlier state back when they are destroyed. TRegistration swaps a creator in the class registry.
 * TFakeSourceDatabase installs itself as the source database, serves samples from in-memory
 * tables, views and queries, and records each statement it is asked for. TFakeExportOptions stands
 * in for a format's export options and logs the writer calls into Calls. TSessionTestEnv registers
 * the fake options for six formats when it is constructed. Its members are destroyed in reverse
 * order, so the registrations are undone before the database is uninstalled.
 */
#include "tests/session/SessionTestEnv.h"

#include "platform/Error.h"
#include "platform/Utf8.h"
#include "session/FileDestOptions.h"
#include "base/SessionFile.h"

namespace qb::test {

// UnregisterType runs in the member initializer, so previous_ holds whatever creator the name had
// before, possibly an empty one. This relies on name_ being declared before previous_, so that it
// is already set.
TRegistration::TRegistration(std::string qualifiedName, TRttiUtil::TCreator creator)
    : name_(std::move(qualifiedName)), previous_(TRttiUtil::UnregisterType(name_)) {
  TRttiUtil::RegisterType(name_, std::move(creator));
}

TRegistration::~TRegistration() {
  // The name is always unregistered first, and the earlier creator is registered again only if
  // there was one, so a name that was free before is left free.
  TRttiUtil::UnregisterType(name_);
  if (previous_) TRttiUtil::RegisterType(name_, std::move(previous_));
}

// TRegistration can be neither copied nor moved, so each one is held through a unique_ptr and is
// undone when the list is destroyed.
void TRegistrations::Add(const std::string& qualifiedName, TRttiUtil::TCreator creator) {
  items_.push_back(std::make_unique<TRegistration>(qualifiedName, std::move(creator)));
}

// ------------------------------------------------------- TFakeSourceDatabase

namespace {
// Each cell is the column name followed by the 1-based row number. For example, columns
// {"id","name"} with 2 rows give the rows {"id1","name1"} and {"id2","name2"}.
TFakeTable MakeTable(std::vector<std::string> columns, int rows) {
  TFakeTable table{std::move(columns), {}};
  for (int r = 1; r <= rows; ++r) {
    std::vector<std::string> row;
    for (const std::string& column : table.Columns) row.push_back(column + std::to_string(r));
    table.Rows.push_back(std::move(row));
  }
  return table;
}
}  // namespace

// previous_ keeps the source database that was installed before this one, and the destructor puts
// it back.
TFakeSourceDatabase::TFakeSourceDatabase() : previous_(SetSourceDatabase(this)) {
  // The orders table has 12 rows, more than the 10-row sample that the source options read, so it
  // exercises the maxRows cut.
  Tables["orders"] = MakeTable({"id", "customer", "total", "placed"}, 12);
  Tables["customers"] = MakeTable({"id", "name"}, 3);
  Tables["items"] = MakeTable({"a", "b", "c", "d", "e"}, 2);
  Tables["single"] = MakeTable({"only"}, 1);
  Views["big_orders"] = MakeTable({"id", "total"}, 2);
}

TFakeSourceDatabase::~TFakeSourceDatabase() { SetSourceDatabase(previous_); }

// The schema argument is ignored: every schema lists the same names, in the map's sorted key
// order.
std::vector<std::string> TFakeSourceDatabase::GetTables(const std::string&) {
  std::vector<std::string> names;
  for (const auto& entry : Tables) names.push_back(entry.first);
  return names;
}

std::vector<std::string> TFakeSourceDatabase::GetViews(const std::string&) {
  std::vector<std::string> names;
  for (const auto& entry : Views) names.push_back(entry.first);
  return names;
}

TSourceSample TFakeSourceDatabase::ReadSample(const TSourceStatement& statement, int maxRows) {
  // The statement is recorded before the lookup, so Samples also holds reads that then throw.
  Samples.push_back(statement);
  const TFakeTable* table = nullptr;
  // A "Table" statement is looked up by its trimmed table name, first among tables and then among
  // views. Any other kind is looked up by its exact SQL text in Queries.
  if (statement.Kind == "Table") {
    const std::string name(Trim(statement.Table));
    auto found = Tables.find(name);
    if (found == Tables.end()) {
      found = Views.find(name);
      if (found == Views.end()) throw Exception("no such table: " + name);
    }
    table = &found->second;
  } else {
    auto it = Queries.find(statement.Sql);
    if (it == Queries.end()) throw Exception("near \"" + statement.Sql + "\": syntax error");
    table = &it->second;
  }
  TSourceSample sample{table->Columns, table->Rows};
  // The rows are only ever cut, never padded. For example, orders' 12 rows with maxRows 10 leave
  // id1 to id10. A negative maxRows converts to a huge size_t, so nothing is cut.
  if (sample.Rows.size() > static_cast<std::size_t>(maxRows)) sample.Rows.resize(maxRows);
  return sample;
}

// -------------------------------------------------------- TFakeExportOptions

void TFakeExportOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  // Only the single key "ExportOption" is written or read by these options.
  TSessionFile(fileName).WriteString(section, "ExportOption", Option);
}

void TFakeExportOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  Option = TSessionFile(fileName).ReadString(section, "ExportOption");
  // FileNameAtLoad records the destination file as it stands at load time, so tests can check what
  // had been set before loading.
  FileNameAtLoad = DestFile();
}

// format_ is not compared, so fakes of two formats with the same Option count as the same.
bool TFakeExportOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TFakeExportOptions*>(&other);
  return o && Option == o->Option;
}

void TFakeExportOptions::CreateWriter() {
  // The call is logged with the destination file, and a plain TFileWriter is installed, which
  // ConfigWriter then reaches through Writer().
  Calls.push_back("CreateWriter " + DestFile());
  SetWriter(std::make_unique<TFileWriter>());
}

void TFakeExportOptions::ConfigWriter() {
  // This must follow CreateWriter, because Writer() is dereferenced. The whole table structure is
  // flattened into one Calls entry: file name, encoding, the joined field names, each date format
  // and null-if as name=value, the numeric columns, then "several" or "single".
  const TTableStruct& columns = TableStruct();
  std::string text = "ConfigWriter " + Writer()->FileName() + " " + Writer()->Encoding() +
                     " columns=" + JoinText(columns.FieldNames().Items(), ",");
  for (std::size_t i = 0; i < columns.DateFormats().Count(); ++i)
    text += " date:" + columns.DateFormats().Name(i) + "=" + columns.DateFormats().Value(i);
  for (std::size_t i = 0; i < columns.NullIfs().Count(); ++i)
    text += " null:" + columns.NullIfs().Name(i) + "=" + columns.NullIfs().Value(i);
  text += " numeric=" + JoinText(columns.NumericColumns().Items(), ",");
  text += SeveralFiles() ? " several" : " single";
  Calls.push_back(text);
  // The writer is given the address of the options' table structure, not a copy.
  Writer()->SetDestTableStruct(&TableStruct());
}

// For example, the format "Json" gives the extension "json".
std::string TFakeExportOptions::FileExt() const { return AsciiLower(format_); }

void TFakeExportOptions::Assign(const TFileExportOptions& other) {
  // Only Option is copied, and only from another fake; any other options type leaves this one
  // unchanged.
  if (const auto* o = dynamic_cast<const TFakeExportOptions*>(&other)) Option = o->Option;
}

// ----------------------------------------------------------- TSessionTestEnv

TSessionTestEnv::TSessionTestEnv() {
  // Each format gets the qualified class name of "<format>ExportOptions", for example
  // "TxtExportOptions". The lambda captures f by value, so each creator builds fake options for
  // its own format.
  for (const char* format : {"Txt", "Excel", "Xml", "Json", "Html", "Sql"}) {
    const std::string f = format;
    Registrations.Add(TConvertSessionObjectFactory::QualifiedClassName(f + "ExportOptions"),
                      [f] { return std::unique_ptr<TObject>(new TFakeExportOptions(f)); });
  }
}

std::unique_ptr<TConvertSession> TSessionTestEnv::NewSession(const std::string& convertType,
                                                             const std::string& destType) {
  auto kind = NewConvertTypeOptions(convertType);
  // The destination word is set on the convert-type options before the factory builds the session
  // from them.
  kind->DestType = destType;
  return Factory.NewSession(std::move(kind));
}

// The logger holds the appender's address for the object's lifetime, which is why copying is
// deleted.
TLogCapture::TLogCapture() { TLog::GetGlobalLogger().AddAppender(&appender_); }
TLogCapture::~TLogCapture() { TLog::GetGlobalLogger().RemoveAppender(&appender_); }

// The text is split on '\n' and one trailing '\r' is dropped per line, so "a\r\nb\r\n" gives
// {"a","b"}. A final newline adds no empty last line, an empty file gives no lines, and a blank
// line in the middle stays as "".
std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::string text = ReadFile(path);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

TFakeExportOptions& FakeExportOptions(TDestOptions& destOptions) {
  // Both casts are on references, so a destination that is not file options, or export options
  // that are not the fake, throws std::bad_cast instead of giving null.
  return dynamic_cast<TFakeExportOptions&>(dynamic_cast<TFileDestOptions&>(destOptions).ExportOptions());
}

}  // namespace qb::test
