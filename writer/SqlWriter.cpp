/*
 * Builds one SQL statement per record through a TSqlCreator and writes it with the file writer's
 * record output. SetDestTableStruct and the source setup feed the creator. BeforeWork prepares the
 * template and opens the file. Each record then runs NewRecord, the Set...Value calls and Write.
 */
#include "writer/SqlWriter.h"

#include "platform/Error.h"

namespace qb {

void TSqlWriter::SetDestTableStruct(TTableStruct* dest) {
  TFileWriter::SetDestTableStruct(dest);
  creator_.SetTableStruct(dest);
}

void TSqlWriter::InitBySourceTableStruct(const TTableStruct& source) {
  TFileWriter::InitBySourceTableStruct(source);
  creator_.SetSourceColumns(SourceFieldNames(), SourceFieldTypes());
}

void TSqlWriter::ReadSourceSample(const TSampleRows& rows) {
  if (DestTableStruct()) DestTableStruct()->ReadSourceSampleForToFile(rows);
}

void TSqlWriter::BeforeWork() {
  if (!DestTableStruct()) throw Exception("TSqlWriter.BeforeWork: no destination structure");
  creator_.SetSourceColumns(SourceFieldNames(), SourceFieldTypes());
  // Everything that can refuse the settings runs before the file is touched.
  template_ = creator_.BuildTemplate(FieldNames());
  template_ += ";\r\n";
  // Only Replace mode gets a delete statement, written once before any record.
  const std::string deleteStatement =
      SqlModeOf(DestTableStruct()->Mode()) == TSqlMode::Replace ? creator_.DeleteStatement() : std::string();
  OpenFile();
  if (!deleteStatement.empty()) WriteText(deleteStatement);
}

void TSqlWriter::NewRecord() {
  // Takes back any written but uncompleted part of the previous record before the creator starts
  // the next one.
  DropRecordPart();
  creator_.NewRecord();
}

void TSqlWriter::SetValue(int index, std::string_view value) { creator_.SetValue(index, value); }

void TSqlWriter::SetStoredValue(int index, std::string_view value, TStorageClass storage) {
  creator_.SetValue(index, value, storage);
}

void TSqlWriter::SetNullValue(int index) { creator_.SetNull(index); }

// A large BLOB is kept as its bytes until the statement is written.
void TSqlWriter::SetBlobValue(int index, std::string_view bytes) {
  // Small BLOBs, and columns with a null-if rule, take the ordinary flat-file path; only a large
  // BLOB goes to the creator as raw bytes.
  if (!LargeBlob(bytes) || creator_.HasNullIf(index)) {
    TFlatFileWriter::SetBlobValue(index, bytes);
    return;
  }
  creator_.SetBlob(index, bytes);
}

void TSqlWriter::Write() {
  // The buffer is reused for every record and read back by Line(); appendLarge_ adds large
  // literals to it in pieces.
  line_.clear();
  creator_.AppendStatement(line_, appendLarge_);
  line_ += ";\r\n";
  WriteRecord(line_);
}

}  // namespace qb
