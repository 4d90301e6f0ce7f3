#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "writer/ColumnForms.h"
#include "writer/FileWriter.h"

namespace qb {

// XML: a declaration, a root element and one element per record, the column
// values either as child elements ("Child Element") or as attributes of the
// record element (any other node type).
//
// The document is well-formed whatever the data holds:
//   - "&", "<", ">", "'" and the double quote become entities; CR becomes
//     "&#13;" (and in attributes TAB and LF become "&#9;" and "&#10;") so a
//     parser reads the value back exactly;
//   - values of large-object columns go into CDATA sections in child element
//     mode; a "]]>" inside is split over two sections;
//   - with the "ANSI" encoding every non-ASCII character is written as a
//     character reference, so the document is plain ASCII and reads the same
//     under the declared "ISO-8859-1";
//   - a value that XML cannot carry as text (control characters other than
//     TAB, LF and CR, U+FFFE, U+FFFF, bytes that are no UTF-8) is written in
//     base64: as <name encoding="base64">...</name> in child element mode, or
//     as the attribute's value with its name listed in an extra attribute
//     "base64" of the record in attribute mode;
//   - names that are no XML names (or hold ":") have each offending character
//     written as "_xHHHH_"; an empty name becomes "_"; attribute names are
//     made unique with "_2", "_3"...
// NULL is written as the empty value; so is a value equal to the column
// map's NullIf text of its column, and a value of a date column is written in
// the column's date format (TColumnForms).
class TXmlWriter : public TFlatFileWriter {
public:
  TXmlWriter();

  void SetFieldNodeType(std::string_view value) { fieldNodeType_ = value; }
  void SetRootName(std::string_view value) { rootName_ = value; }
  void SetRecordName(std::string_view value) { recordName_ = value; }
  const std::string& FieldNodeType() const { return fieldNodeType_; }
  const std::string& RootName() const { return rootName_; }
  const std::string& RecordName() const { return recordName_; }

  // Fills missing names, opens the file, writes the declaration and the root
  // start tag.
  void BeforeWork() override;
  void NewRecord() override;
  void SetValue(int index, std::string_view value) override;
  void SetBlobValue(int index, std::string_view bytes) override;
  void Write() override;
  // Writes the root end tag (no line end after it), closes the file and
  // clears RecordName.
  void AfterWork() override;
  // Text that XML cannot hold keeps its bytes in base64, and "ANSI" files
  // write what the code page lacks as references: values arrive as stored.
  TTextNeeds TextNeeds() const override { return {}; }

  // The record being built (for tests).
  const std::string& Line() const { return line_; }

private:
  void SettleColumns();
  bool IsLobColumn(int index);
  std::size_t Column(int index) const;
  void SetLargeValue(std::size_t column, std::string_view value);
  bool AppendLargeText(std::string_view value, bool attribute, bool cdata);
  void AppendLargeBase64(std::string_view value);

  std::string fieldNodeType_;
  std::string rootName_;
  std::string recordName_;

  // Settled in BeforeWork.
  bool childMode_ = true;
  bool ansi_ = false;
  std::string rootTag_;
  std::string recordTag_;
  std::vector<std::string> names_;
  // Per column, made once: "    <name>" and "</name>" CR LF (child
  // elements) or name + "=" + double quote (attributes).
  std::vector<std::string> openTags_;
  std::vector<std::string> closeTags_;
  std::string base64Marker_;
  // Attribute mode: the names of the current record written in base64.
  std::string base64Names_;
  // Settled from the source columns: large-object columns.
  std::vector<std::uint8_t> lob_;
  std::uint64_t columnsRevision_ = UINT64_MAX;
  TColumnForms forms_;
};

// A text made into an XML name (see TXmlWriter); nonAscii false writes every
// character above U+007F as "_xHHHH_" too.
std::string ToXmlName(std::string_view name, bool nonAscii = true);

}  // namespace qb
