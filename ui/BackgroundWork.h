#pragma once
// Long work of the windows (opening an encrypted database, reading the
// catalogue of a large database) runs on a worker thread while the window
// keeps painting: RunInBackground returns when the work is done and raises
// what the work raised. User input waits in the queue meanwhile, so nothing
// can use the connection while the worker does; the caller shows progress
// (a busy indicator, the wait cursor) around the call.

#include <functional>

namespace qb {

void RunInBackground(const std::function<void()>& work);

// The wait cursor while it lives.
class TWaitCursor {
public:
  TWaitCursor();
  ~TWaitCursor();
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

}  // namespace qb
