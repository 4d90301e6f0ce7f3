#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Outputer.h"
#include "session/SessionRun.h"

namespace qb {

class TTaskSession;
class TConvertSession;
class TOutputer;
class TConvertOutputer;
class TBatchOutputer;
class TGridDataConverter;
class TConvertItem;

// Runs the items of a conversion session through one converter: builds the
// convert item of each item from the session's options, runs the record
// loop, decides the item's status ("Success", "Partly", "Failed"), and writes
// the progress lines and the summary. A failed item is reported and the run
// goes on with the next. Nothing is shown: errors reach the caller through
// the outputers, the log, the item statuses and Execute's answer.
class TConvertSessionExecutor : public TSessionExecutor {
public:
  TConvertSessionExecutor();
  ~TConvertSessionExecutor() override;

  void SetSession(TTaskSession* session) override;
  // Never raises; false only when an error escaped the item loop itself.
  bool Execute() override;
  // Ends the run before the next record as a signal does: the item under way
  // is "Stopped" and its output thrown away (the earlier file stays), no
  // further item starts. May come from another thread than the run's.
  void Stop() override;
  virtual void ConvertItems();

  void SetOutputer(TOutputer* outputer) override;
  void SetBatchOutputer(TBatchOutputer* outputer) { batchOutputer_ = outputer; }
  // Before the run, writes the session's models to "recent." + the kind's
  // default extension in the per-user folder and logs them at debug level
  // (the windows ask for it; off by default).
  void SetDumpRecentSession(bool value) { dumpRecentSession_ = value; }

  TGridDataConverter& Converter() { return *converter_; }
  // The item the converter runs, built from the session's options.
  TConvertItem& ConvertItem() { return *item_; }
  // Records converted by the last run.
  std::int64_t TotalConverted() const { return total_; }
  // The status word of every item of the last run, in the order they ran.
  const std::vector<TItemStatus>& ItemStatuses() const { return itemStatuses_; }
  // The same as the words users see ("Success", "Partly", "Failed").
  std::vector<std::string> ItemStatusWords() const;
  // True when the last run completed and every item of it ended "Success"
  // (no item failed, none lost records, none was stopped).
  bool AllItemsSucceeded() const;

private:
  // "tables", "collections" or "files": what the items of the session are.
  std::string ItemUnit() const;
  void DumpRecentSession();
  void ItemFailed(const std::string& message, const std::string& where);
  // An item ended by SIGINT, SIGTERM or the user's Stop: "Stopped" and the
  // reason; what became of its output follows once a file shared with
  // earlier items is settled. No further item starts.
  void ItemStopped(const std::string& reason, bool byUser);
  // Whether the failed item's output was thrown away or holds only part.
  void ReportOutputLeft();
  void OutputLine(const std::string& text);
  // Tells the convert item whether the prepared item reads only the rows
  // added since the last run, and from which position. Raises when it
  // cannot (no session file to keep the position in, a damaged position).
  void PrepareIncrementalRead();
  // The key of the last row the item handled, kept for storing once the
  // item's output is in place.
  void KeepPosition();
  // Stores the kept positions in the session file; a failure is reported
  // and fails the run.
  void StorePositions();
  void ReportItemStatus(TItemStatus status);

  int itemCount_ = 0;
  TConvertSession* convertSession_ = nullptr;
  std::unique_ptr<TGridDataConverter> converter_;
  std::unique_ptr<TConvertItem> item_;
  TConvertOutputer* convertOutputer_ = nullptr;
  TBatchOutputer* batchOutputer_ = nullptr;
  std::int64_t total_ = 0;
  std::atomic<bool> stopped_{false};
  bool completed_ = false;
  bool dumpRecentSession_ = false;
  std::vector<TItemStatus> itemStatuses_;
  // Item names and the positions to store once their output is in place.
  std::vector<std::pair<std::string, std::string>> pendingPositions_;
  // A position could not be stored: the next run repeats those rows.
  bool positionLost_ = false;
};

}  // namespace qb
