/*
 * Parses and normalises the words naming a conversion kind. A kind name is split at its first "To"
 * into source and destination words, and a destination word is re-spelled, ignoring case, against
 * the known output formats and their aliases, keeping a trailing "Set". Words count as sets when
 * they contain "Set". TConvertTypeOptions stores its four words under fixed keys of a section and
 * re-spells DestType on load. It derives the set type from which of its two words are set words.
 */
#include "session/ConvertTypeOptions.h"

#include "base/SessionFile.h"
#include "platform/Utf8.h"
#include "writer/WriterClasses.h"

namespace qb {

namespace {
// The two words of a kind name, split at its first "To".
std::pair<std::string, std::string> SplitKind(std::string_view convertType) {
  const std::size_t to = convertType.find("To");
  // Without "To" both words come back empty.
  if (to == std::string_view::npos) return {};
  // Example: "TableSetToSelectFileSet" has "To" at 8, giving "TableSet" and, from 10,
  // "SelectFileSet".
  return {std::string(convertType.substr(0, to)), std::string(convertType.substr(to + 2))};
}
}  // namespace

std::string DestWordSpelling(const std::string& word) {
  std::string_view base = word;
  // The suffix is matched ignoring case and only when something precedes it, so a bare "Set" is
  // not stripped; "SqlSET" gives base "Sql" with set true.
  const bool set = base.size() > 3 && SameTextAscii(base.substr(base.size() - 3), "Set");
  if (set) base.remove_suffix(3);
  auto spelled = [&](std::string_view known) { return std::string(known) + (set ? "Set" : ""); };
  // SelectFile is matched before the output formats.
  if (SameTextAscii(base, "SelectFile")) return spelled("SelectFile");
  for (const TOutputFormat& format : OutputFormats()) {
    // The first format whose word or alias matches wins, and the program's own spelling is
    // returned, with "Set" added back for a set word.
    if (SameTextAscii(base, format.Word)) return spelled(format.Word);
    for (std::string_view alias : format.Aliases)
      if (SameTextAscii(base, alias)) return spelled(alias);
  }
  // An unknown word is returned unchanged, including the case of its original suffix.
  return word;
}

std::string SetTypeWord(TSetType setType) {
  switch (setType) {
    case TSetType::None:
      return {};
    case TSetType::OneToOne:
      return "SetType1To1";
    case TSetType::NTo1:
      return "SetTypeNTo1";
    case TSetType::NToN:
      return "SetTypeNToN";
  }
  // Reached only for a value outside the listed enumerators.
  return {};
}

bool IsSetWord(std::string_view word) { return word.find("Set") != std::string_view::npos; }

// Example: "TableSet" has "Set" at 5 and gives "Table"; without "Set", substr to npos returns the
// whole word.
std::string BaseWord(std::string_view word) { return std::string(word.substr(0, word.find("Set"))); }

void TConvertTypeOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TSessionFile file(fileName);
  file.WriteString(section, "ConvertType", ConvertType);
  file.WriteString(section, "SourceType", SourceType);
  file.WriteString(section, "DestType", DestType);
  file.WriteString(section, "SourceStoreType", SourceStoreType);
}

void TConvertTypeOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TSessionFile file(fileName);
  ConvertType = file.ReadString(section, "ConvertType");
  SourceType = file.ReadString(section, "SourceType");
  // Only DestType is re-spelled, and only on load; SaveToFile writes the words exactly as held.
  DestType = DestWordSpelling(file.ReadString(section, "DestType"));
  SourceStoreType = file.ReadString(section, "SourceStoreType");
}

bool TConvertTypeOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TConvertTypeOptions*>(&other);
  // A model of another class is never the same.
  return o && ConvertType == o->ConvertType && SourceType == o->SourceType && DestType == o->DestType &&
         SourceStoreType == o->SourceStoreType;
}

std::string TConvertTypeOptions::GetDescription() const {
  return "ConvertType: " + ConvertType + ", SourceType: " + SourceType + ", DestType: " + DestType +
         ", SourceStoreType: " + SourceStoreType;
}

TSetType TConvertTypeOptions::GetSetType() const {
  const bool sourceSet = IsSetWord(SourceType);
  const bool destSet = IsSetWord(DestType);
  // Examples: "Table" to "Txt" gives OneToOne, "Table" to "SelectFileSet" gives None, "TableSet"
  // to "SelectFile" gives NTo1.
  if (!sourceSet) return destSet ? TSetType::None : TSetType::OneToOne;
  return destSet ? TSetType::NToN : TSetType::NTo1;
}

std::unique_ptr<TConvertTypeOptions> NewConvertTypeOptions(const std::string& convertType) {
  auto options = std::make_unique<TConvertTypeOptions>();
  options->ConvertType = convertType;
  std::tie(options->SourceType, options->DestType) = SplitKind(convertType);
  return options;
}

std::unique_ptr<TConvertTypeOptions> CopyConvertTypeOptions(const TConvertTypeOptions& options) {
  auto copy = std::make_unique<TConvertTypeOptions>(options);
  // The split of ConvertType fills only the words that are empty; words already set are kept.
  auto [sourceType, destType] = SplitKind(options.ConvertType);
  if (copy->SourceType.empty()) copy->SourceType = sourceType;
  if (copy->DestType.empty()) copy->DestType = destType;
  return copy;
}

}  // namespace qb
