/*
 * Links a session executor to a progress outputer that writes into the execution page. CreateView
 * binds the outputer only when the package offers TExecutePageOutput. Execute checks the
 * connections, resets the output and runs the executor, through the page's RunWork when there is a
 * page. running_ and stopRequested_ are atomic because Stop may read them from another thread. The
 * several-item subclass binds an item progress outputer before the base view.
 */
#include "engine/ConvertSessionExecuteController.h"

#include "base/Published.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "engine/DataConverter.h"
#include "session/ConvertSession.h"
#include "session/ConvertTypeOptions.h"
#include "session/SessionObjectFactory.h"
#include "source/SourceDatabase.h"

namespace qb {

// ------------------------------------------- TConvertSessionExecuteController

TConvertSessionExecuteController::TConvertSessionExecuteController()
    : executor_(std::make_unique<TConvertSessionExecutor>()) {
  // outputer_ is declared before executor_, so it is destroyed after it and outlives the
  // executor's pointer to it.
  executor_->SetOutputer(&outputer_);
  executor_->SetDumpRecentSession(true);
}

TConvertSessionExecuteController::~TConvertSessionExecuteController() = default;

void TConvertSessionExecuteController::SetSession(TConvertSession& session) {
  TSessionExecuteController::SetSession(session);
  executor_->SetSession(&session);
}

void TConvertSessionExecuteController::CreateView() {
  // A package without the page's output runs the session without showing it.
  auto* output = dynamic_cast<TExecutePageOutput*>(Package());
  if (!output) return;
  TExecutePageOutput& page = *output;
  page_ = &page;
  outputer_.Bind(
      &page.RecordMonitor(), [&page](const std::string& line) { page.AddOutputLine(line); },
      [&page] { page.ClearOutput(); });
}

bool TConvertSessionExecuteController::Execute() {
  TConvertSession* session = Session();
  if (!session) throw Exception("TConvertSessionExecuteController has no session");
  // The destination is checked only when it has its own factory, so a shared connection is checked
  // once. A failed check returns false before the output is reset.
  if (TDBObjectFactory* source = SourceDBObjectFactory(); source && !source->Logon().CheckConnection()) return false;
  if (TDBObjectFactory* dest = DestDBObjectFactory(); dest && dest != SourceDBObjectFactory() &&
                                                       !dest->Logon().CheckConnection())
    return false;
  outputer_.SetOutputFile(session->MiscOptions().LogFile);
  outputer_.Reset();
  outputer_.Output("Converting...");
  // Both flags are reset before running_ is set, so Stop cannot see a stop request left from the
  // last run.
  stopRequested_ = false;
  stoppedByUser_ = false;
  running_ = true;
  bool result = false;
  try {
    if (page_)
      page_->RunWork([this, &result] { result = executor_->Execute(); }, [] { InterruptSource(); },
                     [this] { Stop(); });
    else
      result = executor_->Execute();
  } catch (...) {
    // A failed run clears running_, so a later Stop does nothing, and it leaves stoppedByUser_
    // false.
    running_ = false;
    throw;
  }
  running_ = false;
  // A stop is recorded, and the page told, only when the run returned rather than raised.
  if (stopRequested_) {
    stoppedByUser_ = true;
    if (page_) page_->RecordMonitor().Notify(kStoppedNotification);
  }
  return result;
}

void TConvertSessionExecuteController::Stop() {
  // One stop per run: a second press says nothing more.
  if (!running_ || stopRequested_) return;
  stopRequested_ = true;
  // The executor is told first; the page's StopWork then keeps interrupting the source until the
  // work ends.
  executor_->Stop();
  if (page_) page_->StopWork();
}

void TConvertSessionExecuteController::InterruptSource() {
  if (TSourceDatabase* source = SourceDatabase()) source->Interrupt();
}

// --------------------------------------- TNItemConvertSessionExecuteController

void TNItemConvertSessionExecuteController::Configure(const TSessionPartArgs& args) {
  // Without type options the unit word stays "files".
  if (args.ConvertTypeOptions)
    unitWord_ = TConvertSessionObjectFactory::GetSetItemsWord(args.ConvertTypeOptions->SourceType);
}

void TNItemConvertSessionExecuteController::CreateView() {
  // The executor gets the batch outputer even without a page; only binding needs the page, and the
  // base call then sets page_.
  if (auto* page = dynamic_cast<TExecutePageOutput*>(Package())) batchOutputer_.Bind(page->BatchMonitor(unitWord_));
  Executor().SetBatchOutputer(&batchOutputer_);
  TConvertSessionExecuteController::CreateView();
}

}  // namespace qb
