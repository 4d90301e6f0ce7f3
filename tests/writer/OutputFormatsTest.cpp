/*
 * Checks the registry of output formats. After RegisterWriterClasses, each format that
 * OutputFormats lists must have a registered "<Word>ExportOptions" class that creates a writer,
 * and each must name a folder frame. The list must hold exactly six words in a fixed order. A
 * second test checks which words OutputFormatWord maps onto a format word.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/RttiUtil.h"
#include "writer/FileExportOptions.h"
#include "writer/WriterClasses.h"

namespace qb {
namespace {

TEST(OutputFormats, EveryFormatRegistersItsExportOptions) {
  RegisterWriterClasses();
  std::vector<std::string> words;
  for (const TOutputFormat& format : OutputFormats()) {
    words.emplace_back(format.Word);
    const std::string name = RegistryName(std::string(format.Word) + "ExportOptions");
    ASSERT_TRUE(TRttiUtil::IsRegistered(name)) << name;
    // The options make the writer of their format.
    std::unique_ptr<TFileExportOptions> options = TRttiUtil::Create<TFileExportOptions>(name);
    options->CreateWriter();
    EXPECT_NE(options->Writer(), nullptr) << name;
    EXPECT_FALSE(format.FolderFrame.empty()) << format.Word;
  }
  // The comparison covers order as well as membership, so adding, dropping or reordering a format
  // fails here.
  EXPECT_EQ(words, (std::vector<std::string>{"Txt", "Excel", "Xml", "Json", "Html", "Sql"}));
}

TEST(OutputFormats, AliasesShareTheirFormatsClasses) {
  const std::pair<const char*, const char*> cases[] = {
      {"Csv", "Txt"}, {"Tsv", "Txt"}, {"Txt", "Txt"}, {"Excel", "Excel"}, {"Table", "Table"}, {"csv", "csv"}};
  // "Csv" and "Tsv" map to "Txt", while "Table" and lower-case "csv" come back unchanged, so the
  // alias lookup is case-sensitive.
  for (const auto& [word, format] : cases) EXPECT_EQ(OutputFormatWord(word), format) << word;
}

}  // namespace
}  // namespace qb
