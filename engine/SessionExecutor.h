#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db/RttiUtil.h"

namespace qb {

class TTaskSession;
class TConvertSession;
class TOutputer;
class TConvertOutputer;
class TBatchOutputer;
class TGridDataConverter;

// Runs a whole session, item by item.
class TSessionExecutor : public TObject {
public:
  // Slot 0: the session to run (not owned).
  virtual void SetSession(TTaskSession* session) = 0;
  // Slot 1: true when the run completed.
  virtual bool Execute() = 0;
  // Slot 2: ends the run after the current record.
  virtual void Stop() = 0;

  // The line outputer (not owned), set before Execute.
  virtual void SetOutputer(TOutputer* outputer) { outputer_ = outputer; }
  TOutputer* Outputer() const { return outputer_; }

protected:
  TTaskSession* session_ = nullptr;
  TOutputer* outputer_ = nullptr;
};

// Runs the items of a conversion session through one converter: configures
// each item, runs the record loop, decides the item's status ("Success",
// "Partly", "Failed"), and writes the progress lines and the summary. A
// failed item is reported and the run goes on with the next.
class TConvertSessionExecutor : public TSessionExecutor {
public:
  TConvertSessionExecutor();
  ~TConvertSessionExecutor() override;

  void SetSession(TTaskSession* session) override;
  // Never raises; false only when an error escaped the item loop itself.
  bool Execute() override;
  // Stops after the current record; writes "Stopped"; no further item starts.
  void Stop() override;
  // Slot 3.
  virtual void ConvertItems();

  void SetOutputer(TOutputer* outputer) override;
  void SetBatchOutputer(TBatchOutputer* outputer) { batchOutputer_ = outputer; }

  TGridDataConverter& Converter() { return *converter_; }
  // Records converted by the last run.
  std::int64_t TotalConverted() const { return total_; }
  // The status word of every item of the last run, in the order they ran.
  const std::vector<std::string>& ItemStatuses() const { return itemStatuses_; }
  // True when the last run completed and every item of it ended "Success"
  // (no item failed, none lost records, none was stopped).
  bool AllItemsSucceeded() const;

private:
  // "tables", "collections" or "files": what the items of the session are.
  std::string ItemUnit() const;
  void DumpRecentSession();
  void ItemFailed(const std::string& message, const std::string& where);
  // An item ended by SIGINT or SIGTERM: "Stopped" and the signal; what
  // became of its output follows once a file shared with earlier items is
  // settled. No further item starts.
  void ItemStopped(int signal);
  // Whether the failed item's output was thrown away or holds only part.
  void ReportOutputLeft();
  void OutputLine(const std::string& text);
  void ReportItemStatus(const std::string& word);

  int itemCount_ = 0;
  TConvertSession* convertSession_ = nullptr;
  std::unique_ptr<TGridDataConverter> converter_;
  TConvertOutputer* convertOutputer_ = nullptr;
  TBatchOutputer* batchOutputer_ = nullptr;
  std::int64_t total_ = 0;
  bool stopped_ = false;
  bool completed_ = false;
  std::vector<std::string> itemStatuses_;
};

}  // namespace qb
