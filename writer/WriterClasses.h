#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace qb {

// One output format: everything the rest of the program needs to know to
// offer it. Adding a format means its writer and export options classes and
// one entry of OutputFormats (the windows add its pages).
struct TOutputFormat {
  // The destination word of the session kinds ("Txt", "Excel", ...); the
  // export options class is registered as RegistryName(Word + "ExportOptions").
  std::string_view Word;
  // Destination words that use this format's classes ("Csv" and "Tsv" are
  // delimited text).
  std::vector<std::string_view> Aliases;
  // The class word of the frame of one-file-per-table sessions
  // (RegistryName(FolderFrame + "Options")).
  std::string_view FolderFrame;
  // Makes the format's writer and export options creatable by name.
  void (*Register)();
};

// The output formats, in the order the session kinds list them: Txt, Excel,
// Xml, Json, Html, Sql.
const std::vector<TOutputFormat>& OutputFormats();

// The format word of a destination word: an alias gives its format ("Csv"
// and "Tsv" give "Txt"); any other word is returned unchanged.
std::string OutputFormatWord(std::string_view destWord);

// Makes the writers and export option models of every output format
// creatable by their registry names ("UTxtWriter.TTxtWriter",
// "UTxtExportOptions.TTxtExportOptions", ...), with the SQL dialects and date
// format parsers of every target kind (RegisterSqlDialects, db/SqlDialects.h).
// Called once at start-up, before a session is built; calling it again is
// harmless.
void RegisterWriterClasses();

}  // namespace qb
