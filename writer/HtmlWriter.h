#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "platform/Codepage.h"
#include "writer/ColumnForms.h"
#include "writer/FileWriter.h"

namespace qb {

// One HTML table in a complete page with a fixed style sheet: a header row of
// the column names, then one row per record. Every value and name is written
// with "&", "<", ">", '"' and "'" escaped as character references, and the
// head declares the character set of the file's encoding. NULL and the empty
// text both give an empty cell, and so does a value equal to the column map's
// NullIf text of its column; a value of a date column is written in the
// column's date format (TColumnForms). With "ANSI" a character that the code page
// lacks is written as a numeric character reference instead of "?".
class THtmlWriter : public TFlatFileWriter {
public:
  // Opens the file, writes the page head and the header row.
  void BeforeWork() override;
  void NewRecord() override;
  void SetValue(int index, std::string_view value) override;
  void SetBlobValue(int index, std::string_view bytes) override;
  void Write() override;
  // Writes the closing tags and closes the file.
  void AfterWork() override;
  // Valid text; "ANSI" files write what the code page lacks as references.
  TTextNeeds TextNeeds() const override { return {true, {}}; }

  const std::string& Line() const { return line_; }

private:
  void AppendText(std::string_view text);

  bool ansi_ = false;
  std::unique_ptr<TCodePageProbe> ansiProbe_;
  TColumnForms forms_;
};

// Appends text to out with the five HTML special characters escaped.
void AppendHtmlEscaped(std::string& out, std::string_view text);

// The charset name of the head for an encoding name ("UTF-8", "UTF-16LE",
// "UTF-16BE" or the ANSI code page's name).
std::string HtmlCharsetOf(std::string_view encodingName);

}  // namespace qb
