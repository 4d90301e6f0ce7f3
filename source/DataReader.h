#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "base/RttiUtil.h"
#include "format/FieldType.h"
#include "source/KeyValue.h"

namespace qb {

// The row source of a conversion item: a forward cursor over rows whose values
// are delivered as text, column by column. Column indexes are 0-based; the
// record number counts from 1 (0 before the first Open).
//
// Value texts are views: a view stays valid until the next Value,
// FilteredValue or IsNull call on the same reader, or until the cursor moves
// or the reader closes. Readers keep one reusable buffer for texts they have
// to build, so reading a value allocates nothing in the common case. A NULL
// reads as the empty text; IsNull tells it apart from an empty value.
//
// As text, bytes never arrive raw: a BLOB reads as its bytes in upper-case
// hexadecimal, two digits per byte, and so does every value of a column
// declared binary (BLOB, BINARY, VARBINARY), whatever its storage class, so
// such a column reads the same way in every row. StorageClass tells how the
// source holds the value. BlobBytes gives a BLOB's bytes themselves, so a
// large one need not be held as hexadecimal text.
class TDataReader : public TObject {
public:
  virtual std::int64_t RecNo() const { return recNo_; }
  // " Row " and the record number.
  virtual std::string PositionText() const;
  virtual bool HasFieldNamesRow() const { return hasFieldNamesRow_; }
  virtual std::string DescribeReader();
  // Positions on the first row; the record number becomes 1.
  virtual void Open() = 0;
  // Releases the rows, the field names and the row count.
  virtual void Close() = 0;
  virtual void Reopen() { Open(); }
  // Opens for a sample of rowCount rows; plain readers open everything.
  virtual void OpenFirst(int rowCount) {
    (void)rowCount;
    Open();
  }
  // Moves forward with Next until the record number is recNo; never back.
  virtual void GotoIndex(std::int64_t recNo) = 0;
  // True while the cursor stands on a row.
  virtual bool HasNext() = 0;
  // Moves to the following row; the record number grows also past the end.
  virtual void Next() = 0;
  virtual std::string FieldName(int index) = 0;
  // The column's text for samples and the bad-record file.
  virtual std::string_view Value(int index) = 0;
  // The text written to the destination (a reader may put a reference to a
  // large value in its place).
  virtual std::string_view FilteredValue(int index) { return Value(index); }
  // A BLOB as its bytes, where the reader holds them: true, and bytes is a
  // view (valid as the texts above) of the bytes whose hexadecimal both
  // Value and FilteredValue would give. False where the value is no BLOB or
  // the reader has only its text.
  virtual bool BlobBytes(int index, std::string_view& bytes) {
    (void)index;
    (void)bytes;
    return false;
  }
  // Total rows the reader will deliver, -1 when unknown.
  virtual std::int64_t RecordCount() = 0;
  virtual int FieldCount() = 0;
  virtual bool IsCountUnknown() const { return false; }
  // The source description for logs ("From Table: ..." for a table).
  virtual std::string GetDesc() = 0;
  // Full path of the file that receives the rows that failed.
  virtual std::string BadFileName() = 0;
  // True when the value of column index in the current row is NULL (its text
  // is then empty). Readers without NULLs answer false.
  virtual bool IsNull(int index) {
    (void)index;
    return false;
  }
  // How the source holds the value of column index in the current row;
  // scNull exactly when IsNull. Readers that know only texts answer
  // scUnknown for every other value.
  virtual TStorageClass StorageClass(int index) { return IsNull(index) ? scNull : scUnknown; }
  // The value of column index in the current row in its own storage class
  // (a key of the rows read); reuses the value's buffer. By default taken
  // from StorageClass and Value: an integer or real text read back as a
  // number, any other value as text.
  virtual void ReadKey(int index, TKeyValue& value);

protected:
  void SetRecNo(std::int64_t recNo) { recNo_ = recNo; }
  void SetHasFieldNamesRow(bool value) { hasFieldNamesRow_ = value; }

private:
  bool hasFieldNamesRow_ = false;
  std::int64_t recNo_ = 0;
};

}  // namespace qb
