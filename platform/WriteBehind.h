#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qb {

// Writes filled buffers on a thread of its own, so that the thread that
// fills them goes on while the system copies the bytes (the second core
// does that work). At most `depth` buffers wait; Submit waits for room, so
// the memory held stays bounded.
//
// `write` is called on the writing thread with one buffer at a time, in the
// order they were submitted. The first exception it raises is kept: the
// buffers after it are dropped and the next Submit or Drain raises it
// again (as will every later one), in the submitting thread.
class TWriteBehind {
public:
  using TWrite = std::function<void(std::string_view bytes)>;

  TWriteBehind(TWrite write, std::size_t depth);
  // Drops what waits and ends the thread (see Discard).
  ~TWriteBehind();
  TWriteBehind(const TWriteBehind&) = delete;
  TWriteBehind& operator=(const TWriteBehind&) = delete;

  // Hands the bytes of `buffer` over and gives back an empty buffer (one
  // written earlier, with its capacity) in its place. `tag` is kept with the
  // buffer: DoneTag gives the tag of the last buffer written.
  void Submit(std::string& buffer, std::int64_t tag);
  // Waits until every buffer submitted is written; raises the kept failure.
  void Drain();
  // Drops the buffers not yet written and waits for the one under way.
  void Discard();
  // The tag of the last buffer written completely (0 before any).
  std::int64_t DoneTag() const { return doneTag_.load(std::memory_order_acquire); }

private:
  struct TChunk {
    std::string Bytes;
    std::int64_t Tag = 0;
  };
  void Run();
  void RaiseFailure();

  TWrite write_;
  std::size_t depth_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<TChunk> queue_;
  std::vector<std::string> spare_;
  bool busy_ = false;
  bool ending_ = false;
  std::exception_ptr failure_;
  std::atomic<std::int64_t> doneTag_{0};
  std::thread thread_;
};

}  // namespace qb
