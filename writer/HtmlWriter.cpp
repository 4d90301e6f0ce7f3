/*
 * Writes a record set as one HTML page. BeforeWork opens the file and writes the head and a header
 * row. Each record is built in line_, from NewRecord through the SetValue calls to Write.
 * AfterWork closes the table and the file. Every name and value passes through AppendText, which
 * escapes markup and, for an ANSI file, uses ansi_ and the code page probe; BeforeWork sets both
 * up, so it must run before any text is appended.
 */
#include "writer/HtmlWriter.h"

#include <array>

#include "platform/Codepage.h"
#include "platform/Utf8.h"
#include "writer/TextFileOutput.h"
#include "writer/ValueText.h"

namespace qb {

void AppendHtmlEscaped(std::string& out, std::string_view text) { AppendMarkupEscaped(out, text); }

std::string HtmlCharsetOf(std::string_view encodingName) {
  const TEncodingChoice choice = ChooseEncoding(encodingName);
  switch (choice.Encoding) {
    case TTextEncoding::Utf8:
      return "UTF-8";
    case TTextEncoding::Utf16LE:
      return "UTF-16LE";
    case TTextEncoding::Utf16BE:
      return "UTF-16BE";
    case TTextEncoding::Ansi: {
      // A code page name of six characters starting "CP12" becomes "windows-" plus its digits,
      // e.g. "CP1252" gives "windows-1252". Any other name is returned as AnsiCodePage gives it,
      // not upper-cased.
      const std::string name = AsciiUpper(AnsiCodePage());
      // Windows code pages are known to browsers as "windows-125x".
      if (name.size() == 6 && name.compare(0, 4, "CP12") == 0) return "windows-" + name.substr(2);
      return AnsiCodePage();
    }
  }
  return "UTF-8";
}

// Escapes text; with "ANSI" the characters the code page lacks become
// character references, the others are left to the file's conversion.
void THtmlWriter::AppendText(std::string_view text) {
  if (!ansi_) {
    AppendHtmlEscaped(line_, text);
    return;
  }
  const auto* data = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t run = 0;
  // run marks the start of the text not yet appended. ASCII bytes, undecodable bytes and
  // characters the code page has all stay in that run and are escaped in one call. When a
  // character the probe lacks starts at byte 3, bytes 0 to 2 are flushed first, then "&#x", its
  // code point in hex and ";" are appended.
  for (std::size_t i = 0; i < text.size();) {
    if (data[i] < 0x80) {
      ++i;
      continue;
    }
    char32_t c = 0;
    const std::size_t length = DecodeUtf8Sequence(data + i, text.size() - i, c);
    if (length == 0) {
      ++i;
      continue;
    }
    if (ansiProbe_->Has(c)) {
      i += length;
      continue;
    }
    AppendHtmlEscaped(line_, text.substr(run, i - run));
    line_ += "&#x";
    AppendUpperHex(line_, c, 1);
    line_ += ';';
    i += length;
    run = i;
  }
  AppendHtmlEscaped(line_, text.substr(run));
}

void THtmlWriter::BeforeWork() {
  ansi_ = ChooseEncoding(Encoding()).Encoding == TTextEncoding::Ansi;
  ansiProbe_.reset();
  if (ansi_) ansiProbe_ = std::make_unique<TCodePageProbe>(AnsiCodePage());
  // The column forms are settled before any record, since SetValue asks them for every value.
  forms_.Settle(DestTableStruct(), FieldNames(), false);
  OpenFile();
  line_.clear();
  line_ += "<html>\r\n";
  line_ += "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=";
  line_ += HtmlCharsetOf(Encoding());
  line_ += "\">\r\n";
  line_ +=
      "<style type=\"text/css\">\r\n"
      "body { padding:0px; margin: 0px auto; text-align: center; background-color: #DEE3E7;}\r\n"
      "body,td { font-size: 12px; line-height:22px; color: #000000;}\r\n"
      "table { width: 90%; border-collapse: collapse; }\r\n"
      "td { border: 1px outset #D1D7DC;}\r\n"
      "</style>\r\n"
      "<body>\r\n"
      "<br />\r\n"
      "<table>\r\n"
      "<tr>\r\n";
  for (const std::string& name : FieldNames()) {
    line_ += "<td>";
    AppendText(name);
    line_ += "</td>\r\n";
  }
  line_ += "</tr>\r\n";
  WriteText(line_);
  line_.clear();
}

void THtmlWriter::NewRecord() {
  // Any part of an unfinished record is dropped, and assign replaces what line_ held.
  DropRecordPart();
  line_.assign("<tr>\r\n");
}

void THtmlWriter::SetValue(int index, std::string_view value) {
  // A value that the column forms do not render, such as one equal to the NullIf text, is written
  // as the NULL cell.
  if (!forms_.Render(index, value)) {
    SetNullValue(index);
    return;
  }
  line_ += "<td>";
  if (value.size() <= kValuePiece)
    AppendText(value);
  else
    AppendInPieces(value, [this](std::string_view piece) { AppendText(piece); });
  line_ += "</td>\r\n";
}

void THtmlWriter::SetBlobValue(int index, std::string_view bytes) {
  // Only a large BLOB of a plain column is written here, as hex in pieces; every other BLOB goes
  // through the base class.
  if (!LargeBlob(bytes) || !forms_.Plain(index)) {
    TFlatFileWriter::SetBlobValue(index, bytes);
    return;
  }
  line_ += "<td>";
  AppendHexInPieces(bytes);
  line_ += "</td>\r\n";
}

void THtmlWriter::Write() {
  line_ += "</tr>\r\n";
  WriteRecord(line_);
}

void THtmlWriter::AfterWork() {
  // The closing tags are written only if a file was opened, but CloseFile runs either way.
  if (FileOpen()) WriteText("</table>\r\n</body>\r\n</html>");
  CloseFile();
}

}  // namespace qb
