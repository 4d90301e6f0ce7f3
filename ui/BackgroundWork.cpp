#include "ui/BackgroundWork.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <exception>
#include <memory>

namespace qb {

void RunInBackground(const std::function<void()>& work) {
  std::exception_ptr error;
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
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  thread->wait();
  if (error) std::rethrow_exception(error);
}

TWaitCursor::TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
TWaitCursor::~TWaitCursor() { QApplication::restoreOverrideCursor(); }

}  // namespace qb
