/*
 * Holds a chosen schema and a list of item names, and applies one chosen name to a table source.
 * The names are saved as a single comma-separated text, where a name containing blanks, quotes or
 * commas is put in quotes with inner quotes doubled, and ParseDelimitedText reads that form back.
 * Loading tries several older keys when "SelectedItems" is empty. TSchemaChoiceOptions owns the
 * schema part and the items part and hands save, load and compare to each of them in turn.
 * ApplyItem requires the source to be a TTableSourceOptions.
 */
#include "session/SchemaChoiceOptions.h"

#include "platform/Error.h"
#include "platform/Utf8.h"
#include "session/SessionFile.h"
#include "session/TableSourceOptions.h"

namespace qb {

namespace {
constexpr char kDelimiter = ',';
constexpr char kQuote = '"';

// Every character up to the blank in code order separates names outside
// quotes, NUL included: a list is a text of known length, not a C string.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

bool NeedsQuotes(std::string_view name) {
  for (char c : name)
    if (IsBlank(c) || c == kQuote || c == kDelimiter) return true;
  return false;
}

std::string Quoted(std::string_view name) {
  std::string out(1, kQuote);
  for (char c : name) {
    out += c;
    if (c == kQuote) out += kQuote;
  }
  out += kQuote;
  return out;
}
}  // namespace

std::string DelimitedText(const std::vector<std::string>& names) {
  // A single empty name is written as two quotes so that it reads back as one empty name.
  // Otherwise an empty text reads back as no names at all.
  if (names.size() == 1 && names[0].empty()) return std::string(2, kQuote);
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) text += kDelimiter;
    // {"a b", "c"} gives "\"a b\",c", and a name containing a quote is wrapped in quotes with that
    // quote doubled.
    text += NeedsQuotes(names[i]) ? Quoted(names[i]) : names[i];
  }
  return text;
}

std::vector<std::string> ParseDelimitedText(std::string_view text) {
  std::vector<std::string> names;
  const std::size_t n = text.size();
  std::size_t p = 0;
  auto skipBlanks = [&] {
    while (p < n && IsBlank(text[p])) ++p;
  };
  skipBlanks();
  while (p < n) {
    std::string name;
    // A quoted name with no closing quote runs to the end of the text.
    if (text[p] == kQuote) {
      // A quoted name runs to the next single quote character; a doubled one
      // stands for itself.
      ++p;
      while (p < n) {
        if (text[p] == kQuote) {
          if (p + 1 < n && text[p + 1] == kQuote) {
            name += kQuote;
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        name += text[p++];
      }
    } else {
      // Unquoted names also end at a blank, so "a b" parses as the two names "a" and "b".
      const std::size_t start = p;
      while (p < n && !IsBlank(text[p]) && text[p] != kDelimiter) ++p;
      name.assign(text.substr(start, p - start));
    }
    names.push_back(std::move(name));
    skipBlanks();
    if (p < n && text[p] == kDelimiter) {
      // A delimiter as the very last character adds a trailing empty name, so "a," gives {"a",
      // ""}, which matches what DelimitedText writes for {"a", ""}.
      if (p + 1 >= n) names.emplace_back();
      ++p;
      skipBlanks();
    }
  }
  return names;
}

// -------------------------------------------------------- TSourceItemsOptions

void TSourceItemsOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TSessionFile(fileName).WriteString(section, "SelectedItems", DelimitedText(Items));
}

void TSourceItemsOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TSessionFile file(fileName);
  // Keys are tried in this order: "SelectedItems", "Tables", "Collections", "TableMaps" and
  // "SelectedTables". The first key that yields any names wins.
  Items = ParseDelimitedText(file.ReadList(section, "SelectedItems"));
  if (Items.empty()) Items = ParseDelimitedText(file.ReadList(section, "Tables"));
  if (Items.empty()) Items = ParseDelimitedText(file.ReadList(section, "Collections"));
  if (!Items.empty()) return;
  const std::string maps = file.ReadString(section, "TableMaps");
  // "TableMaps" entries are separated by '|' and split on '#'. An entry adds its second part only
  // when it has at least two parts and its first part reads as true.
  for (const std::string& entry : maps.empty() ? std::vector<std::string>() : SplitText(maps, '|')) {
    const std::vector<std::string> parts = SplitText(entry, '#');
    if (parts.size() >= 2 && StrToBool(parts[0])) Items.push_back(parts[1]);
  }
  // "SelectedTables" is the older key the tables-to-files item map reads; a
  // file that names its tables only there must be able to apply them.
  if (Items.empty()) Items = ParseDelimitedText(file.ReadList(section, "SelectedTables"));
}

bool TSourceItemsOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TSourceItemsOptions*>(&other);
  // The comparison is case-sensitive and depends on order, so the same names in a different order
  // are unequal.
  return o && Items == o->Items;
}

// ------------------------------------------------------ TSchemaChoiceOptions

TSchemaChoiceOptions::TSchemaChoiceOptions()
    : schemaOptions_(std::make_unique<TSourceSchemaOptions>()), itemsOptions_(std::make_unique<TSourceItemsOptions>()) {}

void TSchemaChoiceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  schemaOptions_->SaveToFile(fileName, section);
  itemsOptions_->SaveToFile(fileName, section);
}

void TSchemaChoiceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  schemaOptions_->LoadFromFile(fileName, section);
  itemsOptions_->LoadFromFile(fileName, section);
}

bool TSchemaChoiceOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TSchemaChoiceOptions*>(&other);
  return o && schemaOptions_->SameAs(*o->schemaOptions_) && itemsOptions_->SameAs(*o->itemsOptions_);
}

std::string TSchemaChoiceOptions::GetFirstItem() const {
  return itemsOptions_->Items.empty() ? std::string() : itemsOptions_->Items.front();
}

int TSchemaChoiceOptions::GetChoiceCount() const { return static_cast<int>(itemsOptions_->Items.size()); }

void TSchemaChoiceOptions::ApplyItem(TSourceOptions& sourceOptions, int index) {
  // Checking the index first prevents reading outside Items in the lookup below.
  if (index < 0 || index >= GetChoiceCount())
    throw Exception("TSchemaChoiceOptions.ApplyItem Error Index: " + std::to_string(index));
  auto* table = dynamic_cast<TTableSourceOptions*>(&sourceOptions);
  if (!table)
    throw Exception("Cast Error: TSourceOptions to TTableSourceOptions, Real type: " + sourceOptions.ClassName());
  // The schema is set on the table before its item name.
  table->SetSchema(schemaOptions_->Schema);
  table->SetItemName(itemsOptions_->Items[index]);
}

int TSchemaChoiceOptions::IndexOfItem(const std::string& name) const {
  const std::vector<std::string>& items = itemsOptions_->Items;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (SameText(items[i], name)) return static_cast<int>(i);
  return -1;
}

std::vector<std::string> TSchemaChoiceOptions::GetItems() const { return itemsOptions_->Items; }

std::string TSchemaChoiceOptions::GetChoiceDescription() const {
  // The description is the schema when one is set, otherwise the source database's name, and empty
  // when there is no source database.
  if (!schemaOptions_->Schema.empty()) return schemaOptions_->Schema;
  TSourceDatabase* database = SourceDatabase();
  return database ? database->DatabaseName() : std::string();
}

}  // namespace qb
