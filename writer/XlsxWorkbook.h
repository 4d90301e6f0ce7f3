#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "writer/Workbook.h"

namespace qb {

// Appends text as the content of an Office Open XML text element: "&", "<"
// and ">" as entities; the control characters XML cannot carry (and CR, which
// XML readers would turn into LF) as "_xHHHH_"; the "_" that starts a literal
// "_xHHHH_" of the data as "_x005F_", so the text reads back unchanged; a byte
// that is no UTF-8 as U+FFFD. Returns true when the text starts or ends with
// white space (the element then needs xml:space="preserve").
bool AppendOoxmlText(std::string& out, std::string_view text);

// Undoes the "_xHHHH_" escapes of a text read from a workbook.
std::string UnescapeOoxmlText(std::string_view text);

// An ".xlsx" workbook: a new package, or an existing one changed at the
// package level. Sheets are streamed straight into their compressed entries;
// the parts the export does not touch are copied without recompressing.
std::unique_ptr<TWorkbook> OpenXlsxWorkbook(const std::string& path, bool readExisting, const std::string& outputPath);

}  // namespace qb
