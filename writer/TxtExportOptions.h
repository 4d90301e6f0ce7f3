#pragma once
#include <string>
#include <string_view>

#include "writer/FileExportOptions.h"
#include "writer/TxtWriter.h"

namespace qb {

// The options of the delimited-text formats (TXT, CSV, TSV differ only in
// their presets) as kept in the session file:
//   "DestDelimiter" (legacy "Delimiter")      text, "TAB" or "WHITESPACE";
//                                             with neither key the preset of
//                                             the kind ("FileType", else
//                                             "DestType"): TXT "|", CSV ",",
//                                             TSV "TAB"
//   "DestQuotedBy" (legacy "QuotedBy")        text, "None" for no quote
//   "DestQuotedNumber" (legacy "QuotedNumber") "-1"/"0", default true
//   "DestHeader" (legacy "Header")            "-1"/"0", default false
//   "DestTrailing" (legacy "Trailing")        "-1"/"0", default false
//   "DestReplaceCRLF" (legacy "ReplaceCRLF")  "-1"/"0", default true
//   "FileType"                                read only; else from "DestType"
// A legacy key is read only when the new key yields its default; saving
// writes only the new keys.
class TTxtExportOptions : public TFileExportOptions {
public:
  std::string Delimiter;
  std::string QuotedBy;
  bool QuotedNumber = true;
  bool Header = false;
  bool Trailing = false;
  bool ReplaceCRLF = true;
  // "txt", "csv" or "tsv" (lower case), or empty.
  std::string FileType;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  // Delimiter, QuotedBy, QuotedNumber, Header, Trailing and ReplaceCRLF equal.
  bool SameAs(const TDataConvertModel& other) const override;

  void Assign(const TFileExportOptions& other) override;
  void CreateWriter() override;
  void ConfigWriter() override;
  // FileType, or "txt" when it is empty.
  std::string FileExt() const override;

  // The writer made by CreateWriter (owned by this model), or null.
  TTxtWriter* TxtWriter() const { return txtWriter_; }

private:
  TTxtWriter* txtWriter_ = nullptr;
};

// The last delimiter and quote of the delimited-text pages, remembered in the
// current user's registry key of the program, values "Delimiter" and
// "QuotedBy". Reads give the empty text when nothing is remembered.
std::string RememberedTxtDelimiter();
std::string RememberedTxtQuotedBy();
// Stores each text that is not empty.
void RememberTxtChoices(std::string_view delimiter, std::string_view quotedBy);
// The preset delimiter of a file type: "csv" ",", "tsv" "TAB", any other
// (TXT) "|".
std::string TxtPresetDelimiter(std::string_view fileType);
// The file type a page's preset delimiter stands for: "|" "txt", "," "csv",
// "TAB" "tsv", anything else empty.
std::string TxtFileTypeOfDelimiter(std::string_view delimiter);

}  // namespace qb
