#pragma once
// Long work of the windows (opening an encrypted database, reading the
// catalogue of a large database) runs on a worker thread while the window
// keeps painting: RunInBackground returns when the work is done and raises
// what the work raised. User input waits in the queue meanwhile, so nothing
// can use the connection while the worker does; the caller shows progress
// (a busy indicator, the wait cursor) around the call.

#include <functional>
#include <memory>

class QObject;
class QWidget;

namespace qb {

void RunInBackground(const std::function<void()>& work);

// Work on the connection that the user may stop (a query, a script, the next
// rows of a result). Runs `work` on a worker thread and returns when it is
// done, raising what it raised. Meanwhile the windows paint and user input is
// dropped, except for the widget `stopButton` (and its children) and the
// Escape key; both call `stop`, which the caller makes tell the connection to
// interrupt its statement. After a stop request `stop` is called again every
// 50 ms until the work ends, so a stop that came just before the statement
// started still reaches it.
//
// Only one such work runs at a time (the connection serves one thread):
// while one runs (or a RunInBackground), ConnectionWorkRunning() is true and
// a second call raises.
void RunStoppable(const std::function<void()>& work, const std::function<void()>& stop, QWidget* stopButton);
bool ConnectionWorkRunning();

// An export run: `work` runs on a worker thread and Run returns when it
// ended, raising what it raised, while every window stays usable (the pages
// keep the user from changing what the run uses, and connection work of
// other windows is refused meanwhile, see ConnectionWorkRunning). Stop,
// from the window's thread, calls `interrupt` while the work runs, at once
// and every 50 ms until it ends, so a statement that starts just after the
// request is still reached.
class TResponsiveRun {
public:
  // ownConnection: the work uses a connection of its own (an SQL window's),
  // so connection work of other windows goes on meanwhile.
  explicit TResponsiveRun(bool ownConnection = false);
  ~TResponsiveRun();
  TResponsiveRun(const TResponsiveRun&) = delete;
  TResponsiveRun& operator=(const TResponsiveRun&) = delete;

  // `stopRun` is what StopAll calls to stop this run as its Stop button does
  // (the owner's stop, which ends in Stop below).
  void Run(const std::function<void()>& work, const std::function<void()>& interrupt,
           const std::function<void()>& stopRun = {});
  void Stop();
  bool Running() const { return running_; }
  // True while any run goes on (an export, a statement of an SQL window).
  static bool AnyRunning();
  // Stops every export run (a signal, the program closing).
  static void StopAll();

private:
  struct TState;
  std::unique_ptr<TState> state_;
  bool ownConnection_;
  bool running_ = false;
};

// Runs `action` on the window's thread: at once when called there,
// otherwise queued to the thread of `context` (dropped when the context is
// gone by then).
void OnWindowThread(QObject* context, std::function<void()> action);

// The wait cursor while it lives.
class TWaitCursor {
public:
  TWaitCursor();
  ~TWaitCursor();
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

}  // namespace qb
