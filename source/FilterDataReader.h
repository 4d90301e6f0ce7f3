#pragma once
#include <memory>
#include <string>
#include <vector>

#include "source/DataReader.h"

namespace qb {

// A reader that shows another reader (not owned) through a filter. Everything
// is forwarded except Reopen and OpenFirst, which open the whole inner source,
// and DescribeReader, which names both.
class TFilterDataReader : public TDataReader {
public:
  explicit TFilterDataReader(TDataReader* inner) : inner_(inner) {}

  TDataReader* Inner() const { return inner_; }

  std::int64_t RecNo() const override { return inner_->RecNo(); }
  std::string PositionText() const override { return inner_->PositionText(); }
  bool HasFieldNamesRow() const override { return inner_->HasFieldNamesRow(); }
  std::string DescribeReader() override;
  void Open() override { inner_->Open(); }
  void Close() override { inner_->Close(); }
  void GotoIndex(std::int64_t recNo) override { inner_->GotoIndex(recNo); }
  bool HasNext() override { return inner_->HasNext(); }
  void Next() override { inner_->Next(); }
  std::string FieldName(int index) override { return inner_->FieldName(index); }
  std::string_view Value(int index) override { return inner_->Value(index); }
  std::string_view FilteredValue(int index) override { return inner_->FilteredValue(index); }
  bool BlobBytes(int index, std::string_view& bytes) override { return inner_->BlobBytes(index, bytes); }
  std::int64_t RecordCount() override { return inner_->RecordCount(); }
  int FieldCount() override { return inner_->FieldCount(); }
  bool IsCountUnknown() const override { return inner_->IsCountUnknown(); }
  std::string GetDesc() override { return inner_->GetDesc(); }
  std::string BadFileName() override { return inner_->BadFileName(); }
  bool IsNull(int index) override { return inner_->IsNull(index); }
  TStorageClass StorageClass(int index) override { return inner_->StorageClass(index); }

private:
  TDataReader* inner_;
};

// Chooses and orders columns: output column i is the source column whose
// index is written, as decimal text, at position i of the column index list
// (not owned; it belongs to the source options). -1 stands for a column with
// no source, which reads as the empty text (not NULL). The list is read when
// the reader is made and again at every Open; an entry that is not a decimal
// integer raises the conversion error when its column is used.
class TPartColumnDataReader : public TFilterDataReader {
public:
  TPartColumnDataReader(TDataReader* inner, const std::vector<std::string>* columnIndexes);

  void Open() override;
  std::string FieldName(int index) override;
  std::string_view Value(int index) override;
  std::string_view FilteredValue(int index) override;
  bool BlobBytes(int index, std::string_view& bytes) override;
  int FieldCount() override { return static_cast<int>(sources_.size()); }
  bool IsNull(int index) override;
  TStorageClass StorageClass(int index) override;

private:
  void ParseColumns();
  // The source column of output column index; -1 for none.
  int SourceColumn(int index) const;

  const std::vector<std::string>* columnIndexes_;
  std::vector<int> sources_;  // kBadEntry where the text is no integer
};

// Holds the current column reader (owned) of the source options.
class TPartColumnDataReaderAdapter {
public:
  // Frees the column reader it holds, makes a new one over inner and the
  // list, keeps it and returns it.
  TPartColumnDataReader* Wrap(TDataReader* inner, const std::vector<std::string>* columnIndexes);
  TPartColumnDataReader* Reader() const { return reader_.get(); }

private:
  std::unique_ptr<TPartColumnDataReader> reader_;
};

// Shows a window of rows: rowsToShow rows from row firstRow (counted from 1;
// rows to skip + 1). Record numbers and the row count are those of the
// window. The record loop moves to the window's first row only when the
// window holds rows, and stops when the record number passes the row count;
// so that an empty window (rows to skip beyond the source, a count of -1)
// yields no row, HasNext is false while the cursor stands outside the window.
// Over a source whose count is unknown the window's count is the number of
// rows to show: the window is read until it is full or the source ends.
class TPartRowDataReader : public TFilterDataReader {
public:
  TPartRowDataReader(TDataReader* inner, std::int64_t rowsToShow, std::int64_t firstRow);

  std::int64_t RowsToShow() const { return rowsToShow_; }
  std::int64_t FirstRow() const { return firstRow_; }

  std::int64_t RecordCount() override;
  bool IsCountUnknown() const override { return false; }
  std::int64_t RecNo() const override;
  void GotoIndex(std::int64_t recNo) override;
  bool HasNext() override;

private:
  std::int64_t rowsToShow_;
  std::int64_t firstRow_;
};

// The decimal integer of text (leading blanks and a sign allowed); raises
// "'text' is not a valid integer value" otherwise.
int StrToInt(std::string_view text);

}  // namespace qb
