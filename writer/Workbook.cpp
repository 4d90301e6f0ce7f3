#include "writer/Workbook.h"

#include "platform/Utf8.h"
#include "writer/XlsWorkbook.h"
#include "writer/XlsxWorkbook.h"

namespace qb {

int TWorkbook::FindSheet(std::string_view name) const {
  const std::vector<std::string>& names = SheetNames();
  for (std::size_t i = 0; i < names.size(); ++i)
    if (SameText(names[i], name)) return static_cast<int>(i);
  return -1;
}

std::unique_ptr<TWorkbook> OpenWorkbookFile(const std::string& path, bool excel2007, bool readExisting,
                                            const std::string& outputPath) {
  return excel2007 ? OpenXlsxWorkbook(path, readExisting, outputPath)
                   : OpenXlsWorkbook(path, readExisting, outputPath);
}

std::string ColumnLetters(int col) {
  std::string letters;
  for (int n = col + 1; n > 0; n = (n - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  return letters;
}

}  // namespace qb
