#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/RttiUtil.h"
#include "format/FieldType.h"
#include "source/TableStruct.h"

namespace qb {

// What a run did to values on their way into the file that a user should
// hear of: characters the file's code page lacks, written as "?"; invalid
// UTF-8 in a text, written as U+FFFD; values written bare (no quote) that
// hold the delimiter, a quote or a line break, which no reader takes back.
enum class TValueRemark { Unrepresentable, InvalidUtf8, Unprotected };
constexpr std::size_t kValueRemarkCount = 3;

// The remarks of one run of an item: per kind how often, and the record
// (1-based, of the item's records) and column where it happened first.
class TValueRemarks {
public:
  struct TEntry {
    std::int64_t Count = 0;
    std::int64_t FirstRecord = 0;
    int FirstColumn = -1;
  };

  void Clear() {
    entries_ = {};
    record_ = 0;
  }
  // The record the next notes belong to.
  void SetRecord(std::int64_t record) { record_ = record; }
  void Note(TValueRemark kind, int column, std::int64_t count = 1) {
    TEntry& entry = entries_[static_cast<std::size_t>(kind)];
    if (entry.Count == 0) {
      entry.FirstRecord = record_;
      entry.FirstColumn = column;
    }
    entry.Count += count;
  }
  const TEntry& Entry(TValueRemark kind) const { return entries_[static_cast<std::size_t>(kind)]; }
  bool Any() const {
    for (const TEntry& entry : entries_)
      if (entry.Count > 0) return true;
    return false;
  }

private:
  std::array<TEntry, kValueRemarkCount> entries_{};
  std::int64_t record_ = 0;
};

// What the record loop must do to text values before a writer takes them.
struct TTextNeeds {
  // Invalid UTF-8 becomes U+FFFD (a writer with a lossless form of its own
  // for such bytes takes them as they are).
  bool ValidUtf8 = false;
  // The code page the file is written in, when the writer lets its
  // conversion turn characters the code page lacks into "?"; empty otherwise.
  std::string LossyCodePage;
};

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
  // A BLOB of column index as its bytes, in place of SetStoredValue with its
  // hexadecimal text: the record loop gives a reader's BLOBs this way, so a
  // writer can write a large one without holding its text whole. The bytes
  // stay valid until Write of the record returns. By default the upper-case
  // hexadecimal goes to SetStoredValue (scBlob).
  virtual void SetBlobValue(int index, std::string_view bytes);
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
  // What text values need before they reach this writer; asked after
  // BeforeWork.
  virtual TTextNeeds TextNeeds() const { return {}; }

  // The remarks of the current run, kept by the record loop and the writer.
  TValueRemarks& Remarks() { return remarks_; }

private:
  TValueRemarks remarks_;
  std::string blobHex_;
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
