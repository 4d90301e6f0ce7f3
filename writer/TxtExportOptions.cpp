/*
 * Keeps the delimited-text export settings, stores them in and reads them from a session-file
 * section, compares and copies them, and hands them to a TTxtWriter. CreateWriter must run before
 * ConfigWriter. Loading reads each setting under its Dest-prefixed key and also under the plain
 * key. It derives the file type and the preset delimiter from FileType or from the DestType word.
 * The free functions keep the last delimiter and quote choice in the registry, and map between
 * file types and preset delimiters.
 */
#include "writer/TxtExportOptions.h"

#include "app/Settings.h"
#include "platform/Error.h"
#include "platform/Registry.h"
#include "platform/Utf8.h"
#include "session/SessionFile.h"

namespace qb {

namespace {
// "txt", "csv" or "tsv" of a destination word with or without "Set".
std::string KindOfDestType(std::string_view destType) {
  // Lowercased text before "Set": "CsvSet" gives "csv"; without "Set", find returns npos and
  // substr keeps the whole word.
  const std::size_t set = destType.find("Set");
  return AsciiLower(destType.substr(0, set));
}
}  // namespace

void TTxtExportOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TSessionFile file(fileName);
  file.WriteString(section, "DestDelimiter", Delimiter);
  file.WriteString(section, "DestQuotedBy", QuotedBy);
  file.WriteOptionBool(section, "DestQuotedNumber", QuotedNumber);
  file.WriteOptionBool(section, "DestHeader", Header);
  file.WriteOptionBool(section, "DestTrailing", Trailing);
  file.WriteOptionBool(section, "DestReplaceCRLF", ReplaceCRLF);
}

void TTxtExportOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TSessionFile file(fileName);
  // FileType is kept lowercased, so a stored "CSV" gives the extension "csv".
  FileType = AsciiLower(file.ReadString(section, "FileType"));
  // An absent DestType reads as "TxtSet", whose kind "txt" gets the "|" preset.
  const std::string destType = file.ReadString(section, "DestType", "TxtSet");
  // The kind's preset applies only when neither delimiter key is there; an
  // empty value written on purpose joins the values with nothing between.
  if (file.Ini().ValueExists(section, "DestDelimiter") || file.Ini().ValueExists(section, "Delimiter"))
    Delimiter = file.ReadStringOr(section, "DestDelimiter", {"Delimiter"});
  else
    Delimiter = TxtPresetDelimiter(FileType.empty() ? KindOfDestType(destType) : FileType);
  QuotedBy = file.ReadStringOr(section, "DestQuotedBy", {"QuotedBy"});
  // A false under either key wins: the prefixed key is read first, and the plain key only while
  // the value is still true.
  QuotedNumber = file.ReadBool(section, "DestQuotedNumber", true);
  if (QuotedNumber) QuotedNumber = file.ReadBool(section, "QuotedNumber", true);
  // Header and Trailing work the other way round: a true under either key wins.
  Header = file.ReadBool(section, "DestHeader", false);
  if (!Header) Header = file.ReadBool(section, "Header", false);
  Trailing = file.ReadBool(section, "DestTrailing", false);
  if (!Trailing) Trailing = file.ReadBool(section, "Trailing", false);
  ReplaceCRLF = file.ReadBool(section, "DestReplaceCRLF", true);
  if (ReplaceCRLF) ReplaceCRLF = file.ReadBool(section, "ReplaceCRLF", true);
  // Only when no FileType was stored and DestType contains "Set"; unlike KindOfDestType, a word
  // without "Set" leaves FileType empty, so FileExt falls back to "txt".
  if (FileType.empty()) {
    const std::size_t set = destType.find("Set");
    if (set != std::string::npos) FileType = AsciiLower(std::string_view(destType).substr(0, set));
  }
}

// FileType is neither compared here nor copied by Assign; only the six writer settings are.
bool TTxtExportOptions::SameAs(const TDataConvertModel& other) const {
  const auto* txt = dynamic_cast<const TTxtExportOptions*>(&other);
  return txt && Delimiter == txt->Delimiter && QuotedBy == txt->QuotedBy && QuotedNumber == txt->QuotedNumber &&
         Header == txt->Header && Trailing == txt->Trailing && ReplaceCRLF == txt->ReplaceCRLF;
}

void TTxtExportOptions::Assign(const TFileExportOptions& other) {
  const auto* txt = dynamic_cast<const TTxtExportOptions*>(&other);
  if (!txt) throw Exception("TTxtExportOptions.Assign: cannot copy from " + other.ClassName());
  Delimiter = txt->Delimiter;
  QuotedBy = txt->QuotedBy;
  QuotedNumber = txt->QuotedNumber;
  Header = txt->Header;
  Trailing = txt->Trailing;
  ReplaceCRLF = txt->ReplaceCRLF;
}

void TTxtExportOptions::CreateWriter() {
  auto writer = std::make_unique<TTxtWriter>();
  txtWriter_ = writer.get();
  SetWriter(std::move(writer));
}

void TTxtExportOptions::ConfigWriter() {
  if (!txtWriter_ || Writer() != txtWriter_) throw Exception("TTxtExportOptions.ConfigWriter: no writer was created");
  txtWriter_->SetDelimiter(Delimiter);
  // "None" means no quote character, so the writer gets an empty quote.
  txtWriter_->SetQuote(QuotedBy == "None" ? std::string() : QuotedBy);
  txtWriter_->SetHeader(Header);
  txtWriter_->SetTrailing(Trailing);
  txtWriter_->SetQuotedNumber(QuotedNumber);
  txtWriter_->SetReplaceCRLF(ReplaceCRLF);
  txtWriter_->SetDestTableStruct(&TableStruct());
}

std::string TTxtExportOptions::FileExt() const { return FileType.empty() ? "txt" : FileType; }

// A missing registry value reads as an empty string.
std::string RememberedTxtDelimiter() { return TRegistry().ReadString(kRegistryKey, "Delimiter").value_or(""); }

std::string RememberedTxtQuotedBy() { return TRegistry().ReadString(kRegistryKey, "QuotedBy").value_or(""); }

void RememberTxtChoices(std::string_view delimiter, std::string_view quotedBy) {
  TRegistry registry;
  // An empty choice is not stored, so the registry keeps its previous value instead of being
  // cleared.
  if (!delimiter.empty()) registry.WriteString(kRegistryKey, "Delimiter", delimiter);
  if (!quotedBy.empty()) registry.WriteString(kRegistryKey, "QuotedBy", quotedBy);
}

std::string TxtPresetDelimiter(std::string_view fileType) {
  if (SameTextAscii(fileType, "csv")) return ",";
  // TSV's delimiter is the text "TAB", not a tab character; any other type, the empty one
  // included, gets "|".
  if (SameTextAscii(fileType, "tsv")) return "TAB";
  return "|";
}

// The reverse of TxtPresetDelimiter, exact and case-sensitive; any other delimiter gives an empty
// type.
std::string TxtFileTypeOfDelimiter(std::string_view delimiter) {
  if (delimiter == "|") return "txt";
  if (delimiter == ",") return "csv";
  if (delimiter == "TAB") return "tsv";
  return {};
}

}  // namespace qb
