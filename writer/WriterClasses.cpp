/*
 * Keeps the output formats in one static table, each with its format word, alias words, a folder
 * text and a function that registers its writer and options classes with TRttiUtil.
 * OutputFormatWord maps an alias to its format word, and RegisterWriterClasses runs every format's
 * registration and then registers the SQL dialects.
 */
#include "writer/WriterClasses.h"

#include "base/RttiUtil.h"
#include "db/SqlDialects.h"
#include "writer/ExcelExportOptions.h"
#include "writer/ExcelWriter.h"
#include "writer/HtmlExportOptions.h"
#include "writer/HtmlWriter.h"
#include "writer/JsonExportOptions.h"
#include "writer/JsonWriter.h"
#include "writer/NativeExcelObject.h"
#include "writer/SqlExportOptions.h"
#include "writer/SqlWriter.h"
#include "writer/TxtExportOptions.h"
#include "writer/TxtWriter.h"
#include "writer/XmlExportOptions.h"
#include "writer/XmlWriter.h"

namespace qb {

const std::vector<TOutputFormat>& OutputFormats() {
  // Built on the first call and shared afterwards; the lambdas only run when Register is called.
  static const std::vector<TOutputFormat> formats = {
      {"Txt", {"Csv", "Tsv"}, "FolderContain",
       [] {
         TRttiUtil::RegisterClass<TTxtWriter>();
         TRttiUtil::RegisterClass<TTxtExportOptions>();
       }},
      {"Excel", {}, "ExcelFolderContain",
       [] {
         // Excel is the only format that registers a third class besides its writer and options.
         TRttiUtil::RegisterClass<TDirectExcelWriter>();
         TRttiUtil::RegisterClass<TExcelExportOptions>();
         TRttiUtil::RegisterClass<TNativeExcelObject>();
       }},
      {"Xml", {}, "FolderContain",
       [] {
         TRttiUtil::RegisterClass<TXmlWriter>();
         TRttiUtil::RegisterClass<TXmlExportOptions>();
       }},
      {"Json", {}, "FolderContain",
       [] {
         TRttiUtil::RegisterClass<TJsonWriter>();
         TRttiUtil::RegisterClass<TJsonExportOptions>();
       }},
      {"Html", {}, "FolderContain",
       [] {
         TRttiUtil::RegisterClass<THtmlWriter>();
         TRttiUtil::RegisterClass<THtmlExportOptions>();
       }},
      {"Sql", {}, "FolderContain",
       [] {
         TRttiUtil::RegisterClass<TSqlWriter>();
         TRttiUtil::RegisterClass<TSqlExportOptions>();
       }},
  };
  return formats;
}

// Only aliases are matched, exactly and case-sensitively. "Csv" gives "Txt", while "Xml", "csv" or
// an unknown word comes back unchanged.
std::string OutputFormatWord(std::string_view destWord) {
  for (const TOutputFormat& format : OutputFormats())
    for (std::string_view alias : format.Aliases)
      if (alias == destWord) return std::string(format.Word);
  return std::string(destWord);
}

void RegisterWriterClasses() {
  for (const TOutputFormat& format : OutputFormats()) format.Register();
  RegisterSqlDialects();
}

}  // namespace qb
