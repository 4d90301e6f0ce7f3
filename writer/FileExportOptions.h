#pragma once
#include <memory>
#include <string>

#include "base/DataConvertModel.h"
#include "source/TableStruct.h"
#include "writer/FileWriter.h"

namespace qb {

// Base of the option models of the file formats. A model creates the writer
// of its format (and owns it), passes its settings to it, and keeps a table
// structure that holds the destination column map.
//
// The destination options prepare a writer in this order: SetDestFile;
// CreateWriter; the writer's SetFileName and SetEncoding; the column map
// copied into TableStruct(); ConfigWriter.
class TFileExportOptions : public TDataConvertModel {
public:
  TFileExportOptions();
  ~TFileExportOptions() override;

  // Copies the persisted settings of a model of the same class (used when the
  // settings of a folder destination are applied to each of its files).
  virtual void Assign(const TFileExportOptions& other) = 0;
  // Creates the writer of the format and keeps it.
  virtual void CreateWriter() = 0;
  // Passes the settings to the writer, then the model's table structure.
  virtual void ConfigWriter() = 0;
  // Derives default names from a source table name.
  virtual void SetSourceName(const std::string& name) { (void)name; }
  // Text appended to the destination description.
  virtual std::string DescExtra() const { return {}; }
  // Default extension of the format, without the dot.
  virtual std::string FileExt() const { return {}; }

  const std::string& DestFile() const { return destFile_; }
  void SetDestFile(std::string fileName) { destFile_ = std::move(fileName); }
  // Set when every table of the session goes to a file of its own.
  bool SeveralFiles() const { return severalFiles_; }
  void SetSeveralFiles(bool value) { severalFiles_ = value; }

  TFileWriter* Writer() const { return writer_.get(); }
  void FreeWriter() { writer_.reset(); }
  TTableStruct& TableStruct() { return *tableStruct_; }
  const TTableStruct& TableStruct() const { return *tableStruct_; }

protected:
  void SetWriter(std::unique_ptr<TFileWriter> writer) { writer_ = std::move(writer); }

private:
  std::string destFile_;
  // The structure outlives the writer that points at it.
  std::unique_ptr<TTableStruct> tableStruct_;
  std::unique_ptr<TFileWriter> writer_;
  bool severalFiles_ = false;
};

}  // namespace qb
