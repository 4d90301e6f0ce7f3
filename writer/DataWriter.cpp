/*
 * Provides the default delivery of BLOBs as hexadecimal text, the log description of a writer, and
 * the field-type classes the writers use to choose numeric, date, binary and text large-object
 * handling.
 */
#include "writer/DataWriter.h"

#include "platform/Hex.h"

namespace qb {

std::string DescribeWriter(TDataWriter& writer) {
  return "DataWriter class " + writer.ClassName() + "\r\n" + " Desc: " + writer.GetDesc();
}

void TDataWriter::SetBlobValue(int index, std::string_view bytes) {
  // blobHex_ is reused from one BLOB to the next and cleared first. The view passed on points into
  // it, so that view lasts only until the next SetBlobValue.
  blobHex_.clear();
  AppendHex(blobHex_, bytes);
  SetStoredValue(index, blobHex_, scBlob);
}

bool IsNumericFieldType(TFieldType type) {
  switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftAutoInc:
    case ftLargeint:
    case ftShortint:
      return true;
    default:
      return false;
  }
}

bool IsDateFieldType(TFieldType type) {
  switch (type) {
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
    case ftTimeStampOffset:
      return true;
    default:
      return false;
  }
}

bool IsBinaryLobFieldType(TFieldType type) {
  switch (type) {
    case ftVarBytes:
    case ftBlob:
    case ftGraphic:
    case ftOraBlob:
      return true;
    default:
      return false;
  }
}

bool IsTextLobFieldType(TFieldType type) {
  switch (type) {
    case ftMemo:
    case ftFmtMemo:
    case ftOraClob:
    case ftWideMemo:
      return true;
    default:
      return false;
  }
}

bool IsLobFieldType(TFieldType type) { return IsBinaryLobFieldType(type) || IsTextLobFieldType(type); }

// ftBytes counts as binary but not as a LOB, so IsLobFieldType stays false for it.
bool IsBinaryFieldType(TFieldType type) { return type == ftBytes || IsBinaryLobFieldType(type); }

}  // namespace qb
