#include "writer/DataWriter.h"

namespace qb {

std::string DescribeWriter(TDataWriter& writer) {
  return "DataWriter class " + writer.ClassName() + "\r\n" + " Desc: " + writer.GetDesc();
}

void TDataWriter::SetBlobValue(int index, std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  blobHex_.resize(bytes.size() * 2);
  char* out = blobHex_.data();
  for (const unsigned char byte : bytes) {
    *out++ = kDigits[byte >> 4];
    *out++ = kDigits[byte & 0x0F];
  }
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

bool IsBinaryFieldType(TFieldType type) { return type == ftBytes || IsBinaryLobFieldType(type); }

}  // namespace qb
