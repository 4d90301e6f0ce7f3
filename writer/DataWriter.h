#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/RttiUtil.h"
#include "source/FieldType.h"
#include "source/TableStruct.h"

namespace qb {

// The row sink of a conversion item. The record loop calls, in this order:
// InitBySourceTableStruct (when asked for) and ReadSourceSample (when asked
// for), BeforeWork once, then per record NewRecord, SetStoredValue (or
// SetNullValue) for every column from 0 up and Write, and AfterWork once; or
// AbandonWork, when the run failed or was stopped by a signal after
// BeforeWork, or when AfterWork failed.
class TDataWriter : public TObject {
public:
  // The destination column names in output order.
  virtual const std::vector<std::string>& FieldNames() const = 0;
  virtual void BeforeWork() {}
  virtual void AfterWork() {}
  virtual void NewRecord() {}
  // The value of column index (0-based) as text. The view is used before the
  // call returns; writers copy what they keep.
  virtual void SetValue(int index, std::string_view value) {
    (void)index;
    (void)value;
  }
  virtual void Write() {}
  virtual std::string GetDesc() { return {}; }
  virtual bool NeedInitBySourceTableStruct() { return true; }
  virtual void InitBySourceTableStruct(const TTableStruct& source) { (void)source; }
  virtual bool NeedReadSourceSample() { return false; }
  virtual void ReadSourceSample(const TSampleRows& rows) { (void)rows; }
  // Column index holds NULL. The record loop calls this in place of SetValue
  // when the reader reports a NULL; a writer whose format has no NULL of its
  // own receives the empty text, as for any NULL.
  virtual void SetNullValue(int index) { SetValue(index, std::string_view()); }
  // The value of column index together with how the source holds it (never
  // scNull: NULL arrives through SetNullValue). A BLOB, and every value of a
  // column declared binary, arrives as upper-case hexadecimal text (see
  // TDataReader). The record loop calls this in place of SetValue; writers
  // whose output depends on the storage class override it, the others get
  // the text through SetValue. SetValue itself stands for scUnknown.
  virtual void SetStoredValue(int index, std::string_view value, TStorageClass storage) {
    (void)storage;
    SetValue(index, value);
  }
  // Records handed to the destination since BeforeWork, and how many of
  // them, the first ones, it holds for certain: after a failure of the
  // destination the rest are lost. -1 for both when the writer cannot tell.
  virtual std::int64_t HandedRecordCount() const { return -1; }
  virtual std::int64_t SavedRecordCount() const { return -1; }
  // Ends a run that did not complete without finishing its destination. True
  // when the destination is left as it was before BeforeWork; false when part
  // of the output stays (this default: a writer that cannot take back what it
  // wrote).
  virtual bool AbandonWork() { return false; }
};

// "DataWriter class " + class name + CR LF + " Desc: " + GetDesc, for the log.
std::string DescribeWriter(TDataWriter& writer);

// How the writers classify the field type of a source column.
bool IsNumericFieldType(TFieldType type);
bool IsDateFieldType(TFieldType type);
bool IsBinaryLobFieldType(TFieldType type);
bool IsTextLobFieldType(TFieldType type);
bool IsLobFieldType(TFieldType type);
// ftBytes and the binary LOB types: columns whose values read as hexadecimal.
bool IsBinaryFieldType(TFieldType type);

}  // namespace qb
