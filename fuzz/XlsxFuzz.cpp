// A user's existing ".xlsx" workbook, read and extended by the Excel writer.
//
// Input: either a whole zip package (it starts with "PK"), or the package's
// parts as text separated by lines "--part--" in the order of kParts below,
// which the target packs into a zip first (so that the fuzzer works on the
// XML, not on checksums and compressed bytes).

#include <minizip/zip.h>

#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "fuzz/WorkbookFuzz.h"

using namespace qb;
using namespace qb::fuzz;

namespace {

constexpr const char* kParts[] = {"[Content_Types].xml",        "_rels/.rels",
                                  "xl/workbook.xml",            "xl/_rels/workbook.xml.rels",
                                  "xl/sharedStrings.xml",       "xl/worksheets/sheet1.xml",
                                  "xl/worksheets/sheet2.xml",   "xl/worksheets/_rels/sheet1.xml.rels",
                                  "xl/styles.xml"};

void Pack(const std::string& path, std::string_view input) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (!zip) Fail("zipOpen64", path);
  const std::vector<std::string_view> parts = Split(input, "\n--part--\n");
  for (std::size_t i = 0; i < parts.size() && i < std::size(kParts); ++i) {
    if (zipOpenNewFileInZip64(zip, kParts[i], nullptr, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0) != ZIP_OK ||
        zipWriteInFileInZip(zip, parts[i].data(), static_cast<unsigned>(parts[i].size())) != ZIP_OK ||
        zipCloseFileInZip(zip) != ZIP_OK)
      Fail("zip write", kParts[i]);
  }
  if (zipClose(zip, nullptr) != ZIP_OK) Fail("zipClose", path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string path = WorkFile("book.xlsx");
  if (input.substr(0, 2) == "PK")
    WriteWorkFile(path, input);
  else
    Pack(path, input);
  ExerciseWorkbook(path, true);
  return 0;
}
