/*
 * Helpers shared by the workbook files: picking the workbook kind from a file name, counting a
 * UTF-8 text's UTF-16 code units to enforce the cell text limit, finding a sheet by name, opening
 * the Excel 97 or Office Open XML workbook, and turning a column index into letters.
 * WorkbookKindOf gives the kind, and the caller turns it into OpenWorkbookFile's excel2007 flag.
 */
#include "writer/Workbook.h"

#include "platform/StandardOutput.h"
#include "platform/Utf8.h"
#include "writer/CompressingSink.h"
#include "writer/XlsWorkbook.h"
#include "writer/XlsxWorkbook.h"

namespace qb {

TWorkbookKind WorkbookKindOf(std::string_view fileName) {
  // Standard output, which has no extension, gets the current kind.
  if (IsStandardOutputName(fileName)) return TWorkbookKind::Excel2007;
  // A compressed workbook is of the kind its name names without ".gz" or ".zst".
  fileName = WithoutCompressionExtension(fileName);
  // Only the part after the last slash is examined, so a dot in a folder name is not taken as an
  // extension: "dir.v2/report" has none and is Excel 97.
  const std::size_t slash = fileName.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  // A name that only starts with a dot (".xlsx") has no extension.
  if (dot == std::string_view::npos || dot == 0) return TWorkbookKind::Excel97;
  // The last dot wins and case is folded: "Book.Backup.XLSX" gives ".xlsx", Excel 2007.
  const std::string extension = AsciiLower(name.substr(dot));
  if (extension == ".xlsx") return TWorkbookKind::Excel2007;
  if (extension == ".xlsm" || extension == ".xlsb") return TWorkbookKind::Refused;
  return TWorkbookKind::Excel97;
}

const char* const kWorkbookExtensionsReason = "the workbook extensions are .xlsx and .xls.";

std::size_t Utf16Length(std::string_view text) {
  const auto* data = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (data[i] < 0x80) {
      ++units;
      ++i;
      continue;
    }
    char32_t code = 0;
    const std::size_t length = DecodeUtf8Sequence(data + i, text.size() - i, code);
    // A 4-byte sequence lies outside the basic plane and needs a surrogate pair; 2- and 3-byte
    // sequences need one unit. A length of 0 (no valid sequence) skips one byte and counts it as
    // one unit. "é" plus a 4-byte emoji: 6 bytes, 3 units.
    units += length == 4 ? 2 : 1;
    i += length == 0 ? 1 : length;
  }
  return units;
}

void CheckCellTextLength(std::string_view text, bool excel97) {
  // No UTF-8 text has more UTF-16 code units than bytes.
  if (text.size() <= kMaxCellTextUnits) return;
  CheckCellTextUnits(Utf16Length(text), excel97);
}

void CheckCellTextUnits(std::size_t units, bool excel97) {
  if (units <= kMaxCellTextUnits) return;
  const std::string count = std::to_string(units);
  if (excel97)
    throw Exception("A cell of an Excel 97 sheet holds at most 32767 characters, this text has " + count +
                    "; try Xlsx (Excel 2007) format.");
  throw Exception("A cell of an Excel 2007 sheet holds at most 32767 characters, this text has " + count + ".");
}

// A linear scan; if two names differ only in letter case, the first one in workbook order is
// found.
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

// Bijective base 26, built from the last letter forward. Col 0: n=1 gives "A". Col 26: n=27, (26 %
// 26) is 'A', then n=1 gives 'A', so "AA". Col 701: n=702 gives 'Z', then n=26 gives 'Z', so "ZZ".
std::string ColumnLetters(int col) {
  std::string letters;
  for (int n = col + 1; n > 0; n = (n - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  return letters;
}

}  // namespace qb
