#pragma once
#include <memory>
#include <string>

#include "engine/Outputer.h"
#include "engine/SessionExecutor.h"
#include "session/SessionControllers.h"

namespace qb {

class TConvertSession;

// What the execution page offers the controller that runs the session: the
// monitors of its progress blocks, its output memo, and a way to let the
// window process its pending events while the record loop runs. The window
// layer's execution package implements it.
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
  // Lets the window handle its pending events (Stop among them).
  virtual void ProcessMessages() = 0;
};

// The controller of the execution page: runs the whole session through a
// session executor whose outputer writes into the page. It has no view and no
// model of its own. A windowed run writes the recent-session template; what
// failed is reported to the page and the log, and the windows decide what
// else the user sees.
class TConvertSessionExecuteController : public TSessionExecuteController {
public:
  // How often the record loop lets the window process its events.
  static constexpr int kProcessMessagesIntervalMs = 50;

  TConvertSessionExecuteController();
  ~TConvertSessionExecuteController() override;

  // The session it runs (not owned); handed to the executor.
  void SetSession(TConvertSession& session) override;
  // Checks the source connection (no run when it fails), points the
  // outputer at the session's log file, clears the page, writes
  // "Converting..." and runs the session; the executor's result. A run the
  // user stopped is reported on the page as stopped, with its output
  // incomplete.
  bool Execute() override;
  // Asks the running session to stop before its next record.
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
  TProgressConvertOutputer outputer_;
  std::unique_ptr<TConvertSessionExecutor> executor_;
  TExecutePageOutput* page_ = nullptr;
  bool running_ = false;
  bool stopRequested_ = false;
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
    "Stopped by the user: the output is incomplete, it holds only the rows written before the stop.";

}  // namespace qb
