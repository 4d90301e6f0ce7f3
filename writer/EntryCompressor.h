#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qb {

// Compresses the data of a zip entry on a thread of its own, as one raw
// deflate stream, and computes its CRC-32, while the caller goes on filling
// the next buffer. The caller hands filled buffers over with Put, which gives
// an empty buffer back; at most kQueued buffers wait or are compressed at a
// time (Put waits for one of them), so the memory stays the same however
// large the entry. The compressed bytes go to the entry's sink, called on the
// compressor's thread: while an entry is under way, nothing else may touch
// what the sink writes to.
//
// A sink that throws fails the entry: the rest of its data is dropped, and
// the next Put or Finish raises that exception on the caller's thread.
// Destroying the compressor abandons the entry under way: buffers not begun
// are dropped, and the destructor waits until the thread ended.
class TEntryCompressor {
public:
  using TSink = std::function<void(std::string_view compressed)>;
  struct TResult {
    std::uint64_t Size = 0;  // uncompressed bytes
    std::uint32_t Crc = 0;
  };
  static constexpr int kQueued = 2;

  // bufferSize: the capacity the buffers handed back are given.
  explicit TEntryCompressor(std::size_t bufferSize);
  ~TEntryCompressor();
  TEntryCompressor(const TEntryCompressor&) = delete;
  TEntryCompressor& operator=(const TEntryCompressor&) = delete;

  // Starts an entry (the one before must be finished or failed).
  void Begin(TSink sink);
  // Hands data over (it may be empty) and leaves an empty buffer in its place.
  void Put(std::string& data);
  // Ends the stream and waits until every byte of it went to the sink.
  TResult Finish();

  // The deflate level of ISA-L the entries are written with.
  static constexpr int kLevel = 1;

private:
  struct TStream;
  struct TItem {
    std::string Data;
    bool Last = false;
  };

  void Run();
  void Compress(const std::string& data, bool last);
  void RaiseFailure();

  std::unique_ptr<TStream> stream_;  // used by the thread only while an entry is under way
  std::vector<unsigned char> out_;
  TSink sink_;
  TResult result_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<TItem> queue_;
  std::vector<std::string> free_;
  bool busy_ = false;      // the thread works on an item
  bool finished_ = false;  // the last item of the entry went to the sink
  bool ending_ = false;
  std::exception_ptr failure_;
  std::thread thread_;
};

}  // namespace qb
