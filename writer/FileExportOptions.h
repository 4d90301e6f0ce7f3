#pragma once
#include <string>
#include <utility>
#include <vector>

#include "session/DataConvertModel.h"

namespace qb {

class TDataWriter;

// The per-column output settings the destination options hand to the export
// options before the writer is configured.
struct TDestColumnMap {
  std::vector<std::string> Names;                                // output order
  std::vector<std::pair<std::string, std::string>> DateFormats;  // name, date format
  std::vector<std::pair<std::string, std::string>> NullTexts;    // name, null text
  std::vector<std::string> MarkedColumns;
};

// Base of the option models of every output format (delimited text, Excel,
// XML, JSON, HTML, SQL). A model creates its format's writer, owns it, and
// configures it from its option values. The destination options create the
// model by name through the session object factory
// ("U" + F + "ExportOptions.T" + F + "ExportOptions") and prepare a writer in
// this order: SetFileName, CreateWriter, SetEncoding and SetDestColumns (the
// values ConfigWriter gives the writer), SetMultiFiles, ConfigWriter.
class TFileExportOptions : public TDataConvertModel {
public:
  // Slots after the five of every option model, in order.
  virtual void CreateWriter() = 0;
  // Passes the option values, the file name, the encoding and the column map
  // to the writer.
  virtual void ConfigWriter() = 0;
  // Derives default names from a source table name.
  virtual void SetSourceName(const std::string& name) { (void)name; }
  // Text appended to the destination description.
  virtual std::string DescExtra() const { return {}; }
  // Default file extension of the format, without the dot.
  virtual std::string FileExt() const { return {}; }

  // Copies the option values of another model of the same format.
  virtual void Assign(const TFileExportOptions& other) = 0;
  // The writer made by CreateWriter (absent before); owned by this model.
  virtual TDataWriter* DataWriter() const = 0;
  // Destroys the writer.
  virtual void FreeWriter() = 0;

  void SetFileName(std::string fileName) { fileName_ = std::move(fileName); }
  const std::string& FileName() const { return fileName_; }
  void SetEncoding(std::string encoding) { encoding_ = std::move(encoding); }
  const std::string& Encoding() const { return encoding_; }
  void SetDestColumns(TDestColumnMap columns) { destColumns_ = std::move(columns); }
  const TDestColumnMap& DestColumns() const { return destColumns_; }
  // Set when the session writes one file per table.
  void SetMultiFiles(bool value) { multiFiles_ = value; }
  bool MultiFiles() const { return multiFiles_; }

private:
  std::string fileName_;
  std::string encoding_;
  TDestColumnMap destColumns_;
  bool multiFiles_ = false;
};

}  // namespace qb
