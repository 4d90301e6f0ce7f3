/*
 * Runs long work on a worker QThread while a nested QEventLoop on the calling thread keeps the
 * windows painting, then joins the thread and rethrows whatever the work raised. Three
 * process-wide values are shared: the WorkRunning flag, the ExportRuns count and the ActiveRuns
 * list, and ConnectionWorkRunning combines the first two so that RunStoppable and
 * shared-connection TResponsiveRun runs refuse to start while either is set. RunStoppable filters
 * all application input through TInputGate, while TResponsiveRun leaves input alone and is stopped
 * through Stop or StopAll. Both stop paths call the interrupt under a mutex only while the worker
 * is inside the work, and repeat it every 50 ms until the work ends.
 */
#include "ui/BackgroundWork.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <vector>
#include <memory>
#include <mutex>

#include "platform/Error.h"

namespace qb {

namespace {

// Function-local static so every caller in the process sees one flag, set by RunInBackground and
// RunStoppable.
bool& WorkRunning() {
  static bool running = false;
  return running;
}

// Counts TResponsiveRun runs that share the connection; own-connection runs are not counted.
int& ExportRuns() {
  static int runs = 0;
  return runs;
}

// Each TResponsiveRun currently inside Run, in start order; StopAll walks it.
std::vector<TResponsiveRun*>& ActiveRuns() {
  static std::vector<TResponsiveRun*> runs;
  return runs;
}

}  // namespace

void RunInBackground(const std::function<void()>& work) {
  // Queued requests of other windows (the next rows of a result) wait.
  const bool wasRunning = WorkRunning();
  WorkRunning() = true;
  struct TRunningEnd {
    bool was;
    ~TRunningEnd() { WorkRunning() = was; }
  } runningEnd{wasRunning};
  std::exception_ptr error;
  // The lambda holds references to locals; they stay valid because the thread is waited for before
  // this function returns or rethrows.
  std::unique_ptr<QThread> thread(QThread::create([&work, &error] {
    try {
      work();
    } catch (...) {
      error = std::current_exception();
    }
  }));
  QEventLoop loop;
  // The signal comes from the worker, so it is queued and reaches the loop
  // even when the work ends before the loop starts.
  QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
  thread->start();
  // ExcludeUserInputEvents keeps user input queued until the loop quits, so no input handler runs
  // while the worker holds the connection.
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  // Qt treats destroying a still-running QThread as an error, so the thread is joined before the
  // unique_ptr deletes it.
  thread->wait();
  if (error) std::rethrow_exception(error);
}

namespace {

// Drops user input while connection work runs, except for the stop button;
// Escape asks to stop.
class TInputGate : public QObject {
public:
  TInputGate(QWidget* stopButton, std::function<void()> stop) : stopButton_(stopButton), stop_(std::move(stop)) {}

  // Installed on the application, so it sees events of every object; returning true drops the
  // event.
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Shortcuts go to actions, closing from the frame to the window first;
    // other input reaches a widget after its window, and is judged there.
    if (event->type() == QEvent::Shortcut) return true;
    // Drops closes that come from the window system (the user closing a window) and lets closes
    // requested by code through.
    if (event->type() == QEvent::Close) return event->spontaneous();
    if (!watched->isWidgetType()) return false;
    switch (event->type()) {
      case QEvent::KeyPress:
        // Escape both requests the stop and, like every other key press, is dropped.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) stop_();
        return true;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
        // Mouse events pass only on the stop button or one of its children.
        return !IsStopButton(watched);
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TabletPress:
      case QEvent::InputMethod:
      case QEvent::Drop:
        return true;
      default:
        return false;
    }
  }

private:
  // Walks up the parent chain, so a click on a child of the button counts. The QPointer turns null
  // if the button is destroyed, and then nothing counts.
  bool IsStopButton(QObject* watched) const {
    if (!stopButton_) return false;
    for (QObject* o = watched; o; o = o->parent())
      if (o == stopButton_) return true;
    return false;
  }

  QPointer<QWidget> stopButton_;
  std::function<void()> stop_;
};

}  // namespace

bool ConnectionWorkRunning() { return WorkRunning() || ExportRuns() > 0; }

void RunStoppable(const std::function<void()>& work, const std::function<void()>& stop, QWidget* stopButton) {
  // Refuses while a RunInBackground, another RunStoppable or a shared-connection export runs.
  if (ConnectionWorkRunning()) throw Exception("The connection is busy with other work; please wait until it ends.");
  WorkRunning() = true;
  struct TRunningEnd {
    ~TRunningEnd() { WorkRunning() = false; }
  } runningEnd;

  // `stop` reaches the connection only while the work runs, never after it
  // ended (a late stop would hit the next statement on the connection).
  std::mutex guard;
  // True only between the worker entering and leaving `work`; every read and write holds `guard`.
  bool inside = false;
  std::exception_ptr error;
  std::unique_ptr<QThread> thread(QThread::create([&work, &error, &guard, &inside] {
    {
      const std::lock_guard<std::mutex> lock(guard);
      inside = true;
    }
    try {
      work();
    } catch (...) {
      error = std::current_exception();
    }
    const std::lock_guard<std::mutex> lock(guard);
    inside = false;
  }));
  auto guardedStop = [&stop, &guard, &inside] {
    const std::lock_guard<std::mutex> lock(guard);
    // `stop` runs with the lock held, so the worker cannot clear `inside` and go on past the work
    // while a stop is in flight.
    if (inside) stop();
  };
  QEventLoop loop;
  QTimer repeat;
  repeat.setInterval(50);
  QObject::connect(&repeat, &QTimer::timeout, [&guardedStop] { guardedStop(); });
  // The first request stops at once; the timer then retries every 50 ms until the function returns
  // and the timer is destroyed.
  auto requestStop = [&guardedStop, &repeat] {
    guardedStop();
    if (!repeat.isActive()) repeat.start();
  };
  TInputGate gate(stopButton, requestStop);
  QMetaObject::Connection stopClicked;
  // Only an QAbstractButton gets its click wired to the stop; any other widget just has its mouse
  // input let through.
  if (auto* button = qobject_cast<QAbstractButton*>(stopButton))
    stopClicked = QObject::connect(button, &QAbstractButton::clicked, [&requestStop] { requestStop(); });
  QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
  qApp->installEventFilter(&gate);
  // Declared after `gate`, so it is destroyed first: the filter is removed before the gate object
  // goes away, on normal return and on rethrow alike.
  struct TGateEnd {
    TInputGate& gate;
    QMetaObject::Connection& clicked;
    ~TGateEnd() {
      qApp->removeEventFilter(&gate);
      QObject::disconnect(clicked);
    }
  } gateEnd{gate, stopClicked};
  thread->start();
  // Unlike RunInBackground, input is delivered here and judged by the gate.
  loop.exec();
  thread->wait();
  if (error) std::rethrow_exception(error);
}

// ------------------------------------------------------------ TResponsiveRun

struct TResponsiveRun::TState {
  std::mutex guard;
  bool inside = false;
  std::function<void()> interrupt;
  std::function<void()> stopRun;
  QTimer repeat;
};

TResponsiveRun::TResponsiveRun(bool ownConnection) : state_(std::make_unique<TState>()), ownConnection_(ownConnection) {
  state_->repeat.setInterval(50);
  // The lambda holds the raw TState pointer; the timer lives in the same TState, so the connection
  // ends with it.
  QObject::connect(&state_->repeat, &QTimer::timeout, [state = state_.get()] {
    const std::lock_guard<std::mutex> lock(state->guard);
    if (state->inside && state->interrupt) state->interrupt();
  });
}

TResponsiveRun::~TResponsiveRun() = default;

bool TResponsiveRun::AnyRunning() { return !ActiveRuns().empty(); }

void TResponsiveRun::StopAll() {
  // Iterates a copy, because a stop callback may change the list.
  for (TResponsiveRun* run : std::vector<TResponsiveRun*>(ActiveRuns())) {
    if (run->state_->stopRun)
      run->state_->stopRun();
    else
      run->Stop();
  }
}

void TResponsiveRun::Run(const std::function<void()>& work, const std::function<void()>& interrupt,
                         const std::function<void()>& stopRun) {
  // Own-connection runs skip the shared busy check but still refuse a second Run on the same
  // object.
  if (running_ || (!ownConnection_ && ConnectionWorkRunning()))
    throw Exception("The connection is busy with other work; please wait until it ends.");
  running_ = true;
  if (!ownConnection_) ++ExportRuns();
  ActiveRuns().push_back(this);
  TState& state = *state_;
  state.interrupt = interrupt;
  state.stopRun = stopRun;
  // Undoes every step above on any exit, including when the work raised.
  struct TRunEnd {
    TResponsiveRun& run;
    ~TRunEnd() {
      run.state_->repeat.stop();
      run.state_->interrupt = nullptr;
      run.state_->stopRun = nullptr;
      std::vector<TResponsiveRun*>& runs = ActiveRuns();
      runs.erase(std::remove(runs.begin(), runs.end(), &run), runs.end());
      if (!run.ownConnection_) --ExportRuns();
      run.running_ = false;
    }
  } runEnd{*this};
  std::exception_ptr error;
  std::unique_ptr<QThread> thread(QThread::create([&work, &error, &state] {
    {
      const std::lock_guard<std::mutex> lock(state.guard);
      state.inside = true;
    }
    try {
      work();
    } catch (...) {
      error = std::current_exception();
    }
    const std::lock_guard<std::mutex> lock(state.guard);
    state.inside = false;
  }));
  QEventLoop loop;
  QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
  thread->start();
  // No input exclusion and no filter: the windows stay usable while the export runs.
  loop.exec();
  thread->wait();
  // What the worker queued for the windows arrives before the caller goes
  // on to report the end.
  QCoreApplication::sendPostedEvents();
  if (error) std::rethrow_exception(error);
}

void TResponsiveRun::Stop() {
  // A Stop outside a run does nothing, not even start the timer.
  if (!running_) return;
  TState& state = *state_;
  {
    const std::lock_guard<std::mutex> lock(state.guard);
    if (state.inside && state.interrupt) state.interrupt();
  }
  if (!state.repeat.isActive()) state.repeat.start();
}

void OnWindowThread(QObject* context, std::function<void()> action) {
  // A null context runs the action at once on the calling thread.
  if (!context || QThread::currentThread() == context->thread()) {
    action();
    return;
  }
  QMetaObject::invokeMethod(context, std::move(action), Qt::QueuedConnection);
}

// Qt stacks override cursors, so each object pushes one and its destructor pops one; nested
// objects restore in order.
TWaitCursor::TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
TWaitCursor::~TWaitCursor() { QApplication::restoreOverrideCursor(); }

}  // namespace qb
