#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ValueInspector.h"
#include "platform/Error.h"
#include "source/KeyValue.h"

namespace qb {

class TConvertItem;
class TDataReader;
class TDataWriter;
class TBadFileCreator;

// Where the record loop is: the step a failure interrupted.
enum class TConvertStep { None, HasNext, ConvertOneRecord, DoAfterConvertOneRecord, Next };

// The step's name in the log ("HasNext", "ConvertOneRecord",
// "DoAfterConvertOneRecord", "Next"); empty outside the loop.
std::string_view ConvertStepName(TConvertStep step);

// The user's Stop ended the run: like a signal, the item's output is thrown
// away and the earlier file stays as it was.
class EStopped : public Exception {
public:
  EStopped() : Exception("Stopped by the user") {}
};

// Milliseconds of a steady clock.
std::int64_t TickCountMs();

// The state of one run of the record loop, read by the outputers.
class TConvertStatus {
public:
  using TEvent = std::function<void()>;

  TEvent OnStart;
  TEvent OnEnd;
  TEvent OnError;
  TEvent OnMessage;
  TEvent OnProgress;

  std::int64_t TotalRows = -1;  // -1: unknown
  std::int64_t ConvertedRows = 0;
  std::int64_t ErrorCount = 0;  // failed records
  std::int64_t StartTime = 0;
  std::int64_t EndTime = 0;
  std::string StopMessage;
  std::string ErrorText;  // the last reported error
  // What the run did to values that a user should hear of (characters
  // replaced, values that cannot be read back), one line each.
  std::vector<std::string> Remarks;
  std::string SourceDesc;
  std::string DestDesc;

  // Counts and texts emptied, start time now, OnStart.
  void Start();
  // End time now, OnEnd.
  void Finish();
  std::int64_t ElapsedMs() const;
  // A run without failed records converted the true total.
  void AdjustTotal();

  static void Fire(const TEvent& event) {
    if (event) event();
  }
};

// The loop skeleton: Init, StartConvert, the records, EndConvert, and
// Cleanup always last.
class TIterativeConverter {
public:
  TIterativeConverter();
  virtual ~TIterativeConverter();

  // One run of the whole loop; raises when the run fails.
  void Execute();
  // Asks the run to end before its next record, as a signal does: Execute
  // then raises EStopped and the output is thrown away. May come from
  // another thread; the request stays until ClearStop.
  void Stop() { stopped_ = true; }
  bool IsStopped() const { return stopped_; }
  void ClearStop() { stopped_ = false; }
  TConvertStatus& Status() { return *status_; }
  const TConvertStatus& Status() const { return *status_; }
  // The step of the loop a failure interrupted; None outside the loop.
  TConvertStep CurrentStep() const { return step_; }
  std::int64_t RecordsHandled() const { return recordsHandled_; }

protected:
  virtual void Init() {}
  virtual void StartConvert() = 0;
  virtual void EndConvert() = 0;
  virtual void Cleanup() {}
  virtual bool HasNext() = 0;
  virtual void Next() = 0;
  virtual void ConvertOneRecord() = 0;
  virtual bool IsTotalUnknown() { return status_->TotalRows == -1; }
  virtual void CalcTotalRows() = 0;
  virtual std::int64_t CurrentIndex() = 0;

  bool NeedStop();
  void DoAfterConvertOneRecord();

  std::atomic<bool> stopped_{false};
  long long maxErrors_ = 0;
  std::unique_ptr<TConvertStatus> status_;
  int recordErrorsLogged_ = 0;
  bool needDebugOnRecordLevel_ = false;
  std::int64_t recordsHandled_ = 0;
  TConvertStep step_ = TConvertStep::None;

private:
  // Cleanup after a failed run; its own failure is only logged.
  void CleanupAfterFailure();
};

// Copies every record of the item's reader into its writer, column by column.
class TGridDataConverter : public TIterativeConverter {
public:
  void SetConvertItem(TConvertItem* item) { item_ = item; }
  TConvertItem* ConvertItem() const { return item_; }

  // True after a run that failed once the destination was opened and whose
  // output holds only part of the rows (a device or pipe written in place, or
  // a file shared with later items).
  bool LeftIncomplete() const { return leftIncomplete_; }
  // True after a run that failed once the destination was opened and whose
  // output was thrown away: the destination is as it was before.
  bool OutputDiscarded() const { return outputDiscarded_; }
  // The destination's description ("To File: ...") of the last run.
  const std::string& DestDesc() const { return Status().DestDesc; }
  // Finishes a writer shared by several items that the last item did not
  // finish (it failed or the run stopped before it). Raises when finishing
  // failed.
  void FinishSharedWriter();
  // The records of the last run that reached the destination: after a run
  // that failed, those written before the failure (records a failing file
  // lost are not counted); records given to a file still open for the items
  // to come count as written.
  std::int64_t WrittenRows() const;
  // Throws away the output of such a writer (a run stopped by a signal);
  // false when there was none.
  bool AbandonSharedWriter();
  // A writer shared by several items is open, waiting for the items to come.
  bool SharedWriterOpen() const { return sharedOpenWriter_ != nullptr; }
  // When the item reads only the rows added since the last run: the key of
  // the last record the run handled (written, or refused and kept in the
  // bad-record file), nullptr when it handled none.
  const TKeyValue* LastKey() const { return haveKey_ ? &lastKey_ : nullptr; }

protected:
  void Init() override;
  void StartConvert() override;
  void EndConvert() override;
  void Cleanup() override;
  bool HasNext() override;
  void Next() override;
  void ConvertOneRecord() override;
  bool IsTotalUnknown() override;
  void CalcTotalRows() override;
  std::int64_t CurrentIndex() override;

private:
  // The values of the current record into the writer.
  void ConvertValues();
  void ReadDataError(const std::exception& error);
  void SetValueError(int index, const std::string& value, const std::exception& error);
  void WriteDataError(const std::exception& error);
  void ReportRecordError(const std::string& text, const std::exception& error);
  void ReportError(const std::string& message);
  // Logs the run's value remarks and keeps them in the status.
  void ReportRemarks();
  // Logs a debug line only when someone stores it.
  static void Debug(const std::string& text);

  TConvertItem* item_ = nullptr;
  int columnCount_ = 0;
  TDataReader* reader_ = nullptr;
  TDataWriter* writer_ = nullptr;
  TBadFileCreator* badFile_ = nullptr;
  bool runOk_ = false;
  bool leftIncomplete_ = false;
  bool outputDiscarded_ = false;
  // The writer this run opened (or one shared with earlier items) is open.
  bool writerOpen_ = false;
  // A writer shared by several items that is open and not yet finished.
  TDataWriter* sharedOpenWriter_ = nullptr;
  // Records the writer had been handed when this run's records began; -1
  // before that point or when the writer does not count.
  std::int64_t handedAtStart_ = -1;
  // Text values pass the inspector when the writer's needs ask for it.
  TValueInspector inspector_;
  bool inspect_ = false;
  // The reader and column of the rows' key, when only the added rows are read.
  TDataReader* keyReader_ = nullptr;
  int keyColumn_ = -1;
  TKeyValue lastKey_;
  bool haveKey_ = false;
};

}  // namespace qb
