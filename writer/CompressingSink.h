#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace qb {

// The compressions an output file may have, chosen by the last extension of
// its name: ".gz" gzip (zlib), ".zst" zstd (libzstd), in any letter case.
enum class TCompression { None, Gzip, Zstd };

TCompression CompressionOf(std::string_view fileName);
// The name without its compression extension: the name whose extension
// chooses the format ("orders.csv.gz" is a CSV file, "book.xlsx.zst" an
// Excel 2007 workbook).
std::string_view WithoutCompressionExtension(std::string_view fileName);

// Compresses a stream of bytes as it flows: each Write is compressed at once
// into one reusable buffer, and every full buffer is handed to the sink
// function; Finish ends the compressed stream (gzip's trailer, zstd's last
// frame block) and hands on the rest. The output reads back with "gzip -d"
// or "zstd -d" as the bytes written. Failures of the compressor raise with a
// message; the sink function's failures pass through unchanged.
class TCompressingSink {
public:
  using TSinkFunction = std::function<void(std::string_view compressed)>;
  static constexpr std::size_t kBufferSize = 256 * 1024;

  TCompressingSink();
  ~TCompressingSink();
  TCompressingSink(const TCompressingSink&) = delete;
  TCompressingSink& operator=(const TCompressingSink&) = delete;

  // Starts a new stream of the compression (None: nothing is started and
  // Active stays false). A stream under way is dropped.
  void Start(TCompression compression, TSinkFunction sink);
  bool Active() const { return compression_ != TCompression::None; }
  TCompression Compression() const { return compression_; }
  void Write(std::string_view bytes);
  // Ends the stream; the sink is not called again until the next Start.
  void Finish();
  // Drops the stream without ending it.
  void Drop();

private:
  class TState;
  TCompression compression_ = TCompression::None;
  TSinkFunction sink_;
  std::unique_ptr<TState> state_;
  std::string out_;
};

// A file without a name in any folder, for bytes on their way to an output
// (a workbook that is compressed or goes to standard output is first saved
// whole): made beside the destination (in the temporary folder for standard
// output) and removed from its folder at once, so a run that ends in any way
// leaves nothing behind. Path names it for code that opens files by name
// ("/proc/self/fd/" + its descriptor).
class TScratchFile {
public:
  TScratchFile() = default;
  ~TScratchFile() { Close(); }
  TScratchFile(const TScratchFile&) = delete;
  TScratchFile& operator=(const TScratchFile&) = delete;

  // Raises with the system's message when the file cannot be made.
  void Make(const std::string& destination);
  bool IsOpen() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  const std::string& Path() const { return path_; }
  void Close();

private:
  int fd_ = -1;
  std::string path_;
};

// Copies the bytes of the file fd (read from its start) into the sink
// function, through a compressing stream when compression is not None.
void CopyCompressed(int fd, TCompression compression, const TCompressingSink::TSinkFunction& sink);

// Reads a compressed file whole into the file descriptor to (written from
// its current position): the earlier output that an export reads before it
// changes it. Raises with a message naming path when it is not a complete
// stream of the compression.
void DecompressFile(const std::string& path, TCompression compression, int to);

}  // namespace qb
