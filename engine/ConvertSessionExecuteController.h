#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "engine/Outputer.h"
#include "engine/SessionExecutor.h"
#include "session/SessionControllers.h"

namespace qb {

class TConvertSession;

// What the execution page offers the controller that runs the session: the
// monitors of its progress blocks, its output memo, and a way to run the
// session away from the window's thread. The window layer's execution
// package implements it; the monitors and the memo may be called from the
// run's thread.
class TExecutePageOutput {
public:
  virtual ~TExecutePageOutput() = default;
  // The monitor of the record progress block.
  virtual TProgressMonitor& RecordMonitor() = 0;
  // The monitor of the item progress block, counting in the unit word
  // ("tables"); nullptr when the page has none.
  virtual TProgressMonitor* BatchMonitor(const std::string& unitWord) = 0;
  virtual void AddOutputLine(const std::string& line) = 0;
  virtual void ClearOutput() = 0;
  // Runs `work` (the whole run) off the window's thread and returns when it
  // ended, raising what it raised; the window stays responsive meanwhile.
  // `stop` stops the run as the page's Stop does.
  virtual void RunWork(const std::function<void()>& work, const std::function<void()>& interrupt,
                       const std::function<void()>& stop) = 0;
  // Asks the work to stop: `interrupt` now and again until the work ends.
  virtual void StopWork() = 0;
};

// The controller of the execution page: runs the whole session through a
// session executor whose outputer writes into the page. It has no view and no
// model of its own. A windowed run writes the recent-session template; what
// failed is reported to the page and the log, and the windows decide what
// else the user sees.
class TConvertSessionExecuteController : public TSessionExecuteController {
public:
  TConvertSessionExecuteController();
  ~TConvertSessionExecuteController() override;

  // The session it runs (not owned); handed to the executor.
  void SetSession(TConvertSession& session) override;
  // Checks the source connection (no run when it fails), points the
  // outputer at the session's log file, clears the page, writes
  // "Converting..." and runs the session (off the window's thread when the
  // page offers it); the executor's result. A run the user stopped ends as
  // a signal ends one: the item's output is thrown away, the earlier file
  // stays, and the page says so.
  bool Execute() override;
  // Asks the running session to stop before its next record, and the
  // statement it may be waiting on to end ("interrupted").
  void Stop() override;

  // Binds the outputer to the page when the package offers its output
  // (TExecutePageOutput); otherwise the run shows nothing.
  void CreateView() override;

  TConvertSessionExecutor& Executor() { return *executor_; }
  TProgressConvertOutputer& Outputer() { return outputer_; }
  // True while Execute runs.
  bool Running() const { return running_; }
  // True when the last run was stopped by Stop.
  bool StoppedByUser() const { return stoppedByUser_; }

protected:
  TExecutePageOutput* PageOutput() const { return page_; }

private:
  // Ends the statement running on the source connection.
  static void InterruptSource();

  TProgressConvertOutputer outputer_;
  std::unique_ptr<TConvertSessionExecutor> executor_;
  TExecutePageOutput* page_ = nullptr;
  std::atomic<bool> running_{false};
  std::atomic<bool> stopRequested_{false};
  bool stoppedByUser_ = false;
};

// The execution controller of several-item sessions: an item progress block
// counts the items in the unit word of the source type.
class TNItemConvertSessionExecuteController : public TConvertSessionExecuteController {
public:
  // Takes the session kind from the factory's arguments.
  void Configure(const TSessionPartArgs& args) override;
  // Binds the item progress block, then as the base.
  void CreateView() override;

  TProgressBatchOutputer& BatchOutputer() { return batchOutputer_; }

private:
  std::string unitWord_ = "files";
  TProgressBatchOutputer batchOutputer_;
};

// The notification a run stopped by the user leaves on the execution page.
inline constexpr const char* kStoppedNotification =
    "Stopped by the user: the output of the stopped item was not written, the earlier file was kept as it was.";

}  // namespace qb
