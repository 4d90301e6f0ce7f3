/*
 * Deflates zip-entry data on one worker thread fed by a bounded queue. Put swaps the caller's
 * filled buffer for one from free_. Run takes items from queue_, compresses them with ISA-L
 * through out_ into the sink, and returns each cleared buffer to free_. The queue, pool and status
 * fields are guarded by mutex_ and signalled through changed_. A compression or sink failure is
 * stored and rethrown on the caller's side. Begin waits for the queue to drain before it resets
 * the shared stream.
 */
#include "writer/EntryCompressor.h"

#include <algorithm>
#include <csignal>
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <pthread.h>

#include "platform/Error.h"

namespace qb {

namespace {

// Compressed bytes are handed to the sink in pieces of this size at most.
constexpr std::size_t kOutSize = 128 * 1024;

// Blocks every signal while it lives, in the calling thread: a thread started
// meanwhile keeps them blocked, so the signals that stop a run reach the
// thread that runs it (and interrupt its waits) rather than the compressor.
class TSignalsBlocked {
public:
  TSignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    // The previous mask is saved so the destructor can restore it; a thread created while the full
    // mask is set inherits it.
    pthread_sigmask(SIG_BLOCK, &all, &previous_);
  }
  ~TSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  TSignalsBlocked(const TSignalsBlocked&) = delete;
  TSignalsBlocked& operator=(const TSignalsBlocked&) = delete;

private:
  sigset_t previous_;
};

}  // namespace

struct TEntryCompressor::TStream {
  isal_zstream Z;
  // ISA-L needs a level buffer supplied by the caller; this one has the default size for level 1,
  // which the static_assert below ties to kLevel.
  std::vector<std::uint8_t> LevelBuffer = std::vector<std::uint8_t>(ISAL_DEF_LVL1_DEFAULT);

  void Reset() {
    isal_deflate_init(&Z);
    Z.level = kLevel;
    Z.level_buf = LevelBuffer.data();
    Z.level_buf_size = static_cast<std::uint32_t>(LevelBuffer.size());
    Z.flush = NO_FLUSH;
    Z.gzip_flag = IGZIP_DEFLATE;  // the raw stream a zip entry holds
  }
};
static_assert(TEntryCompressor::kLevel == 1, "the level buffer is sized for level 1");

TEntryCompressor::TEntryCompressor(std::size_t bufferSize)
    : stream_(std::make_unique<TStream>()), out_(kOutSize) {
  // The pool holds kQueued buffers, each reserved to bufferSize, so the buffer Put hands back
  // already has that capacity.
  for (int i = 0; i < kQueued; ++i) {
    free_.emplace_back();
    free_.back().reserve(bufferSize);
  }
}

TEntryCompressor::~TEntryCompressor() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
    // Queued buffers are dropped so the thread sees ending_ rather than working through leftover
    // data; an item already being compressed still completes before the join.
    queue_.clear();
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void TEntryCompressor::Begin(TSink sink) {
  // The thread is started on the first Begin, inside the signal-blocking scope, and is then kept
  // for later entries.
  if (!thread_.joinable()) {
    TSignalsBlocked blocked;
    thread_ = std::thread([this] { Run(); });
  }
  std::unique_lock<std::mutex> lock(mutex_);
  // An entry that failed may still have buffers on their way to be dropped.
  changed_.wait(lock, [this] { return queue_.empty() && !busy_; });
  sink_ = std::move(sink);
  result_ = {};
  finished_ = false;
  failure_ = nullptr;
  stream_->Reset();
}

void TEntryCompressor::Put(std::string& data) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Failure also ends the wait, so the caller learns of a failed entry without waiting for a free
  // buffer.
  changed_.wait(lock, [this] { return !free_.empty() || failure_; });
  if (failure_) {
    data.clear();
    RaiseFailure();
  }
  std::string empty = std::move(free_.back());
  free_.pop_back();
  queue_.push_back({std::move(data), false});
  data = std::move(empty);
  data.clear();
  lock.unlock();
  changed_.notify_all();
}

TEntryCompressor::TResult TEntryCompressor::Finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (failure_) RaiseFailure();
  // An empty item with Last set ends the deflate stream after all data queued before it; Finish
  // then sleeps until the thread sets finished_.
  queue_.push_back({std::string(), true});
  changed_.notify_all();
  changed_.wait(lock, [this] { return finished_; });
  if (failure_) RaiseFailure();
  return result_;
}

void TEntryCompressor::RaiseFailure() { std::rethrow_exception(failure_); }

void TEntryCompressor::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return ending_ || !queue_.empty(); });
    if (ending_) return;
    TItem item = std::move(queue_.front());
    queue_.pop_front();
    // Once a failure is stored, later items are still dequeued but not compressed, and their
    // buffers still return to free_, so Begin's wait for an empty queue can end.
    const bool failed = failure_ != nullptr;
    busy_ = true;
    // The lock is released during compression so that Put can queue the next buffer meanwhile.
    lock.unlock();
    std::exception_ptr error;
    if (!failed) {
      try {
        Compress(item.Data, item.Last);
      } catch (...) {
        error = std::current_exception();
      }
    }
    lock.lock();
    busy_ = false;
    if (error) failure_ = error;
    // The Last item sets finished_ even when its compression failed or was skipped, so Finish
    // wakes up and then raises the stored failure.
    if (item.Last) {
      finished_ = true;
    } else {
      item.Data.clear();
      free_.push_back(std::move(item.Data));
    }
    changed_.notify_all();
  }
}

void TEntryCompressor::Compress(const std::string& data, bool last) {
  isal_zstream& z = stream_->Z;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  // Size and CRC cover the uncompressed bytes, continuing from the values Begin reset to zero.
  result_.Size += data.size();
  result_.Crc = crc32_gzip_refl(result_.Crc, bytes, data.size());
  std::size_t offset = 0;
  do {
    // The stream takes at most 4 GB at a call.
    const std::size_t piece = std::min<std::size_t>(data.size() - offset, 1u << 30);
    z.next_in = const_cast<std::uint8_t*>(bytes + offset);
    z.avail_in = static_cast<std::uint32_t>(piece);
    offset += piece;
    // For an empty Last item the loops still run once with no input, which writes the end of the
    // stream.
    z.end_of_stream = last && offset == data.size() ? 1 : 0;
    do {
      z.next_out = out_.data();
      z.avail_out = static_cast<std::uint32_t>(out_.size());
      if (const int rc = isal_deflate(&z); rc != COMP_OK)
        throw Exception("Cannot compress: deflate failed with code " + std::to_string(rc));
      const std::size_t produced = out_.size() - z.avail_out;
      if (produced > 0) sink_(std::string_view(reinterpret_cast<const char*>(out_.data()), produced));
    } while (z.avail_in > 0 || z.avail_out == 0 || (z.end_of_stream && z.internal_state.state != ZSTATE_END));
  } while (offset < data.size());
}

}  // namespace qb
