/*
 * Runs one writer thread that takes filled buffers from a bounded queue in order and hands them to
 * the write callback. Submit swaps the caller's buffer for an emptied one from the spare pool so
 * capacity is reused; busy_ marks a buffer being written outside the lock, which Drain and Discard
 * wait for. One mutex and one condition variable guard all shared state except doneTag_.
 */
#include "platform/WriteBehind.h"

namespace qb {

TWriteBehind::TWriteBehind(TWrite write, std::size_t depth)
    : write_(std::move(write)), depth_(depth < 1 ? 1 : depth) {
  // The writing thread allocates nothing: the room for the buffers it gives
  // back is there from the start.
  spare_.reserve(depth_);
  thread_ = std::thread([this] { Run(); });
}

TWriteBehind::~TWriteBehind() {
  Discard();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void TWriteBehind::Submit(std::string& buffer, std::int64_t tag) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Waits for a free slot or a kept failure, which is raised before anything is queued, so a
  // failed writer never leaves the caller blocked.
  changed_.wait(lock, [this] { return failure_ || queue_.size() < depth_; });
  RaiseFailure();
  std::string empty;
  if (!spare_.empty()) {
    empty = std::move(spare_.back());
    spare_.pop_back();
  }
  queue_.push_back({std::move(buffer), tag});
  buffer = std::move(empty);
  buffer.clear();
  lock.unlock();
  changed_.notify_all();
}

void TWriteBehind::Drain() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return failure_ || (queue_.empty() && !busy_); });
  RaiseFailure();
}

void TWriteBehind::Discard() {
  std::unique_lock<std::mutex> lock(mutex_);
  queue_.clear();
  changed_.wait(lock, [this] { return !busy_; });
}

void TWriteBehind::RaiseFailure() {
  if (failure_) std::rethrow_exception(failure_);
}

void TWriteBehind::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return ending_ || !queue_.empty(); });
    // Returns only when ending_ is set and the queue is empty; the destructor has emptied it with
    // Discard first.
    if (queue_.empty()) return;  // ending, nothing left
    TChunk chunk = std::move(queue_.front());
    queue_.pop_front();
    busy_ = true;
    lock.unlock();
    std::exception_ptr failure;
    try {
      if (!chunk.Bytes.empty()) write_(chunk.Bytes);
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    busy_ = false;
    if (failure) {
      // Only the first failure is kept; the queue is emptied so no later buffer is written, and
      // doneTag_ keeps the tag of the last buffer written before it.
      if (!failure_) failure_ = failure;
      queue_.clear();
    } else if (!failure_) {
      doneTag_.store(chunk.Tag, std::memory_order_release);
    }
    chunk.Bytes.clear();
    if (spare_.size() < depth_) spare_.push_back(std::move(chunk.Bytes));
    changed_.notify_all();
  }
}

}  // namespace qb
