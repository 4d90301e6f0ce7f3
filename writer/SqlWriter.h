#pragma once
#include <string>
#include <string_view>

#include "writer/FileWriter.h"
#include "writer/SqlCreator.h"

namespace qb {

// SQL statements, one per record, for a target database kind (the
// destination structure's DBType), in its mode: Insert, Replace (one
// "delete from" first, then inserts), Update by the update key, or Upsert.
// Every statement ends with ";" and CR LF.
class TSqlWriter : public TFlatFileWriter {
public:
  // Takes the structure's column names and hands the structure to the
  // statement builder.
  void SetDestTableStruct(TTableStruct* dest) override;
  // As every file writer, then the builder learns the source column types.
  void InitBySourceTableStruct(const TTableStruct& source) override;
  bool NeedReadSourceSample() override { return true; }
  // The destination structure detects date formats and numeric columns.
  void ReadSourceSample(const TSampleRows& rows) override;
  // Opens the file, writes the "delete from" statement in Replace mode and
  // prepares the statement template.
  void BeforeWork() override;
  void NewRecord() override;
  void SetValue(int index, std::string_view value) override;
  void SetStoredValue(int index, std::string_view value, TStorageClass storage) override;
  void SetNullValue(int index) override;
  void SetBlobValue(int index, std::string_view bytes) override;
  // Writes the statement of the record.
  void Write() override;

  // The statement template with its placeholders, ";" and CR LF (after
  // BeforeWork).
  const std::string& Template() const { return template_; }
  // The statement of the last record written.
  const std::string& Line() const { return line_; }
  TSqlCreator& Creator() { return creator_; }

private:
  std::string template_;
  TSqlCreator creator_;
  // Writes a large literal into the statement a piece at a time.
  const TSqlCreator::TAppendLarge appendLarge_ = [this](std::string_view text, bool hexOfBytes) {
    if (hexOfBytes)
      AppendHexInPieces(text);
    else
      AppendInPieces(text, [this](std::string_view piece) { line_.append(piece); });
    SpillLine();
  };
};

}  // namespace qb
