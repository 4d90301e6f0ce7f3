#pragma once
#include <memory>
#include <string>

namespace qb {

class TDataReader;
class TTxtWriter;

// "<documents>/Quillbarrow/" + the table name in lower case + "_bad.csv": where
// the records the destination refused are kept.
std::string DefaultBadFileName(const std::string& tableName);

// Copies the records the destination refused, as read from the source, into
// a comma-separated file (UTF-8 with byte-order mark, every value quoted, CR
// LF line ends). The file is written like every output (see TStagedFile):
// under a temporary name from the first such record on, put in place at the
// end of the run, the earlier one kept as ".bak". A run that refused nothing
// leaves the earlier file as it was. Its own failures are logged at debug
// level and never stop the conversion.
class TBadFileCreator {
public:
  TBadFileCreator();
  ~TBadFileCreator();
  TBadFileCreator(const TBadFileCreator&) = delete;
  TBadFileCreator& operator=(const TBadFileCreator&) = delete;

  // Re-targets the creator at the reader (not owned) of the item: its bad
  // file name and its columns.
  void SetReader(TDataReader* reader);
  // Start of a run.
  void StartCreate();
  // Appends the reader's current record.
  void WriteCurrentRecord();
  // Puts the file in place when the run wrote a record into it; otherwise
  // drops it and leaves what was there.
  void FinishBadFile();

  bool HasRecords() const { return hasRecords_; }
  const std::string& Path() const { return path_; }

private:
  void OpenIfNeeded();

  std::string path_;
  bool hasRecords_ = false;
  TDataReader* reader_ = nullptr;
  bool open_ = false;
  std::unique_ptr<TTxtWriter> writer_;
  int columnCount_ = 0;
};

}  // namespace qb
