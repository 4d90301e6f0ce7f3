#pragma once
#include <memory>
#include <optional>

#include "session/SourceOptions.h"

namespace qb {

class TConvertSession;
class TSourceOptions;
class TDestOptions;
class TConvertRowsSelectOptions;
class TConvertMiscOptions;
class TDataReader;
class TDataWriter;
class TPartRowDataReader;
class TBadFileCreator;

// One conversion item: one source written to one destination. The executor
// points it at the session's options of the current item before each item
// (Configure); none of them is owned. Prepare lets the options build the
// reader and the writer, applies the row window and introduces the writer to
// the source.
class TConvertItem {
public:
  TConvertItem();
  ~TConvertItem();
  TConvertItem(const TConvertItem&) = delete;
  TConvertItem& operator=(const TConvertItem&) = delete;

  // Points the item at the session's options of its current item (the
  // session's PrepareItem chose it): the current source and destination
  // options, the row selection and the miscellaneous options.
  void Configure(TConvertSession& session);

  void SetMultiItems(bool value) { multiItems_ = value; }
  bool MultiItems() const { return multiItems_; }

  void SetSourceOptions(TSourceOptions* options) { sourceOptions_ = options; }
  TSourceOptions* SourceOptions() const { return sourceOptions_; }

  void SetDestOptions(TDestOptions* options) { destOptions_ = options; }
  TDestOptions* DestOptions() const { return destOptions_; }

  void SetRowsSelectOptions(TConvertRowsSelectOptions* options) { rowsSelectOptions_ = options; }
  TConvertRowsSelectOptions* RowsSelectOptions() const { return rowsSelectOptions_; }

  void SetMiscOptions(TConvertMiscOptions* options) { miscOptions_ = options; }
  TConvertMiscOptions* MiscOptions() const { return miscOptions_; }

  // Builds the reader and (unless an earlier item of a several-to-one session
  // opened it) the writer, applies the row window, gives the writer the
  // source structure and, for several items, the sample rows. Each step is
  // logged at debug level by name.
  void Prepare();
  // After the reader opened: hands it to the bad-record file and checks that
  // the writer has a column for every column read.
  void DoAfterDataReaderOpen();
  // The allowed number of failed records (0 or less: no limit).
  long long MaxErrors() const;
  // The destination can be written (always for files).
  bool NeedConvert() const;
  // True when the writer is shared with the other items of the session and
  // this item does not open it (several-to-one, not the first item).
  bool SharesWriter() const;
  // True when this item finishes a writer it shares (the last item).
  bool FinishesWriter() const;

  // Read only the rows added since the last run (nothing: every row). The
  // executor sets it for each item before Prepare.
  void SetIncrementalRead(std::optional<TIncrementalRead> read) { incremental_ = std::move(read); }
  const std::optional<TIncrementalRead>& IncrementalRead() const { return incremental_; }
  // After Prepare, when only the added rows are read: the reader that holds
  // each row's key and the key's column; nullptr otherwise.
  TDataReader* KeyReader() const { return keyReader_; }
  int KeyColumn() const { return keyColumn_; }

  TDataReader* DataReader() const { return reader_; }
  TDataWriter* DataWriter() const { return writer_; }
  TBadFileCreator& BadFileCreator() { return *badFile_; }

private:
  TSourceOptions* sourceOptions_ = nullptr;
  TDestOptions* destOptions_ = nullptr;
  TConvertRowsSelectOptions* rowsSelectOptions_ = nullptr;
  TConvertMiscOptions* miscOptions_ = nullptr;
  bool multiItems_ = false;
  TDataReader* reader_ = nullptr;
  TDataWriter* writer_ = nullptr;
  std::unique_ptr<TPartRowDataReader> rowWindow_;
  std::optional<TIncrementalRead> incremental_;
  TDataReader* keyReader_ = nullptr;
  int keyColumn_ = -1;
  std::unique_ptr<TBadFileCreator> badFile_;
};

}  // namespace qb
