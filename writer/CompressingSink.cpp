/*
 * Chooses a compression from a file name's last extension and compresses a byte stream on the fly
 * through zlib or libzstd into a sink function. It also handles whole files: an unnamed scratch
 * file beside the destination, copying such a file out through the compressing stream, and
 * decompressing an earlier compressed output into a descriptor. TCompressingSink owns a TState
 * that holds the compressor context, plus one reusable output buffer. Start makes the state, Write
 * feeds it, Finish ends the stream and Drop frees it. After Finish, Drop or a None Start, Write
 * raises until the next real Start.
 */
#include "writer/CompressingSink.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>
#include <zstd.h>

#include "platform/Error.h"
#include "platform/StandardOutput.h"
#include "platform/Utf8.h"

namespace qb {

namespace {

// The extension ending a name (after its folder), lower case; empty when none.
std::string_view LastExtension(std::string_view fileName) {
  // Only '/' separates folders, so a dot inside a folder name is never taken for an extension.
  const std::size_t slash = fileName.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  // A name that only starts with a dot (".gz") has no extension.
  if (dot == std::string_view::npos || dot == 0) return {};
  // The extension keeps its dot: "orders.csv.gz" gives ".gz".
  return name.substr(dot);
}

std::string ZstdReason(std::size_t code) { return ZSTD_getErrorName(code); }

}  // namespace

TCompression CompressionOf(std::string_view fileName) {
  // The extension is lowered here, so ".GZ" and ".Zst" match too.
  const std::string extension = AsciiLower(LastExtension(fileName));
  if (extension == ".gz") return TCompression::Gzip;
  if (extension == ".zst") return TCompression::Zstd;
  return TCompression::None;
}

std::string_view WithoutCompressionExtension(std::string_view fileName) {
  if (CompressionOf(fileName) == TCompression::None) return fileName;
  // Removes exactly the extension's length: "book.xlsx.zst" has 13 characters, and removing ".zst"
  // (4) leaves "book.xlsx".
  return fileName.substr(0, fileName.size() - LastExtension(fileName).size());
}

// ---------------------------------------------------------------- the stream

class TCompressingSink::TState {
public:
  explicit TState(TCompression compression) : compression_(compression) {
    switch (compression_) {
      case TCompression::Gzip:
        // 15 + 16: a gzip header and trailer around the deflate stream.
        if (deflateInit2(&zip_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
          throw Exception("Cannot start the gzip compression: out of memory");
        // The flag is set only after a successful init, so the destructor calls deflateEnd only on
        // an initialised stream.
        zipStarted_ = true;
        break;
      case TCompression::Zstd:
        zstd_ = ZSTD_createCCtx();
        if (!zstd_) throw Exception("Cannot start the zstd compression: out of memory");
        // The frame carries a checksum of its content, which "zstd -d" checks.
        ZSTD_CCtx_setParameter(zstd_, ZSTD_c_compressionLevel, ZSTD_CLEVEL_DEFAULT);
        ZSTD_CCtx_setParameter(zstd_, ZSTD_c_checksumFlag, 1);
        break;
      case TCompression::None:
        break;
    }
  }
  ~TState() {
    if (zipStarted_) deflateEnd(&zip_);
    if (zstd_) ZSTD_freeCCtx(zstd_);
  }
  TState(const TState&) = delete;
  TState& operator=(const TState&) = delete;

  // Compresses bytes (all of them) into out, handing every full out to sink;
  // with last, the stream is ended and what is left handed on too.
  void Compress(std::string_view bytes, bool last, std::string& out, const TSinkFunction& sink) {
    // The buffer is sized on every call because Drop releases it between streams.
    out.resize(kBufferSize);
    switch (compression_) {
      case TCompression::Gzip: {
        // zlib's input pointer is non-const, but deflate only reads through it.
        zip_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        zip_.avail_in = static_cast<uInt>(bytes.size());
        for (;;) {
          zip_.next_out = reinterpret_cast<Bytef*>(out.data());
          zip_.avail_out = static_cast<uInt>(out.size());
          const int result = deflate(&zip_, last ? Z_FINISH : Z_NO_FLUSH);
          if (result == Z_STREAM_ERROR) throw Exception("The gzip compression failed");
          const std::size_t produced = out.size() - zip_.avail_out;
          if (produced > 0) sink(std::string_view(out.data(), produced));
          // Without last, the loop stops once all input is taken and deflate left room in the
          // buffer; a full buffer may mean more output is waiting. With last, it loops until
          // Z_STREAM_END shows the trailer is written.
          if (last ? result == Z_STREAM_END : (zip_.avail_in == 0 && zip_.avail_out != 0)) break;
        }
        break;
      }
      case TCompression::Zstd: {
        ZSTD_inBuffer in{bytes.data(), bytes.size(), 0};
        for (;;) {
          ZSTD_outBuffer target{out.data(), out.size(), 0};
          // left counts the bytes still to flush; with ZSTD_e_end, 0 means the frame is complete.
          const std::size_t left = ZSTD_compressStream2(zstd_, &target, &in, last ? ZSTD_e_end : ZSTD_e_continue);
          if (ZSTD_isError(left)) throw Exception("The zstd compression failed: " + ZstdReason(left));
          if (target.pos > 0) sink(std::string_view(out.data(), target.pos));
          // Without last, the loop stops once all input is consumed. Data zstd still holds back
          // comes out in a later call or in Finish.
          if (last ? left == 0 : in.pos == in.size) break;
        }
        break;
      }
      case TCompression::None:
        if (!bytes.empty()) sink(bytes);
        break;
    }
  }

private:
  TCompression compression_;
  z_stream zip_{};
  bool zipStarted_ = false;
  ZSTD_CCtx* zstd_ = nullptr;
};

TCompressingSink::TCompressingSink() = default;
TCompressingSink::~TCompressingSink() = default;

void TCompressingSink::Start(TCompression compression, TSinkFunction sink) {
  // Drop runs first, so a stream under way is discarded without its trailer and the old sink is
  // released.
  Drop();
  // For None the sink is not kept and Active stays false. Callers then write to their own sink
  // directly, as CopyCompressed does.
  if (compression == TCompression::None) return;
  state_ = std::make_unique<TState>(compression);
  sink_ = std::move(sink);
  compression_ = compression;
}

void TCompressingSink::Write(std::string_view bytes) {
  if (!state_) throw Exception("The compressed stream is not started");
  // Empty writes are skipped rather than passed to the compressor.
  if (!bytes.empty()) state_->Compress(bytes, false, out_, sink_);
}

void TCompressingSink::Finish() {
  if (!state_) return;
  // Empty input with last set ends the stream and hands on what remains.
  state_->Compress({}, true, out_, sink_);
  Drop();
}

void TCompressingSink::Drop() {
  state_.reset();
  sink_ = nullptr;
  compression_ = TCompression::None;
  out_.clear();
  // shrink_to_fit asks to release the 256 KiB buffer between streams.
  out_.shrink_to_fit();
}

// -------------------------------------------------------------- whole files

namespace {

// Reads fd in blocks until its end, handing each block to use.
template <typename Use>
void ReadBlocks(int fd, const std::string& what, Use&& use) {
  std::vector<char> buffer(TCompressingSink::kBufferSize);
  for (;;) {
    // A short read is passed on as it is; only 0 ends the file.
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n == 0) return;
    if (n < 0) {
      // A read interrupted by a signal is retried.
      if (errno == EINTR) continue;
      throw Exception("Cannot read " + what + ": " + std::strerror(errno));
    }
    use(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
  }
}

void WriteBlock(int fd, std::string_view bytes, const std::string& what) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Exception("Cannot write " + what + ": " + std::strerror(errno));
    }
    // write may take fewer bytes than asked, so the loop writes the rest.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

void TScratchFile::Make(const std::string& destination) {
  Close();
  std::string pattern;
  if (IsStandardOutputName(destination)) {
    const char* folder = std::getenv("TMPDIR");
    // mkostemp replaces the trailing XXXXXX. TMPDIR is used only when it is set and not empty.
    pattern = std::string(folder && *folder ? folder : "/tmp") + "/quillbarrow.tmpXXXXXX";
  } else {
    // The name the next export of the destination removes, should this one
    // end between making and unlinking it.
    pattern = destination + ".tmpXXXXXX";
  }
  // mkostemp creates and opens a new file; O_CLOEXEC keeps the descriptor out of child processes.
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) throw Exception("Cannot create a temporary file beside " + DestinationLabel(destination) + ": " +
                              std::strerror(errno));
  ::unlink(pattern.c_str());
  fd_ = fd;
  // The path reaches the unlinked file only while fd_ stays open; Close clears both.
  path_ = "/proc/self/fd/" + std::to_string(fd);
}

void TScratchFile::Close() {
  // Close with no file open does nothing, so the destructor may run after an explicit Close.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  path_.clear();
}

void CopyCompressed(int fd, TCompression compression, const TCompressingSink::TSinkFunction& sink) {
  // The file was just written and its offset is at the end, so reading restarts at byte 0.
  if (::lseek(fd, 0, SEEK_SET) < 0) throw Exception(std::string("Cannot read the workbook: ") + std::strerror(errno));
  TCompressingSink stream;
  stream.Start(compression, sink);
  ReadBlocks(fd, "the workbook", [&](std::string_view block) {
    // For None the stream is inactive: each block goes to the sink unchanged, and Finish then does
    // nothing.
    if (stream.Active())
      stream.Write(block);
    else
      sink(block);
  });
  stream.Finish();
}

void DecompressFile(const std::string& path, TCompression compression, int to) {
  // With O_NOFOLLOW, a symbolic link as the last name component fails to open instead of being
  // followed.
  const int from = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (from < 0) throw Exception("Cannot read \"" + path + "\": " + std::strerror(errno));
  // Closes from on every exit, including the exceptions below.
  struct TClose {
    int fd;
    ~TClose() { ::close(fd); }
  } closeFrom{from};
  const std::string what = "\"" + path + "\"";
  const std::string broken = "\"" + path + "\" is not a complete " +
                             (compression == TCompression::Gzip ? "gzip" : "zstd") + " file";
  std::vector<char> out(TCompressingSink::kBufferSize);
  switch (compression) {
    case TCompression::Gzip: {
      z_stream zip{};
      // 15 + 16: gzip only; members one after the other are read in turn.
      if (inflateInit2(&zip, 15 + 16) != Z_OK) throw Exception("Cannot read " + what + ": out of memory");
      struct TEnd {
        z_stream* zip;
        ~TEnd() { inflateEnd(zip); }
      } end{&zip};
      // Kept across blocks so that a member starting in a later block first resets the inflater.
      bool ended = false;
      ReadBlocks(from, what, [&](std::string_view block) {
        zip.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
        zip.avail_in = static_cast<uInt>(block.size());
        // Until the block is used up and inflate has no output left for
        // a full buffer.
        bool full = false;
        // The loop also continues after a call that filled the buffer, since inflate may still
        // hold output for input it has already taken.
        while (zip.avail_in > 0 || (full && !ended)) {
          if (ended) {
            // For gzip members one after another, inflateReset starts the next member with the
            // remaining input.
            inflateReset(&zip);
            ended = false;
          }
          zip.next_out = reinterpret_cast<Bytef*>(out.data());
          zip.avail_out = static_cast<uInt>(out.size());
          const int result = inflate(&zip, Z_NO_FLUSH);
          // Z_BUF_ERROR means only that no progress was possible, not that the data is corrupt.
          if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) throw Exception(broken);
          WriteBlock(to, std::string_view(out.data(), out.size() - zip.avail_out), "the workbook");
          full = zip.avail_out == 0;
          if (result == Z_STREAM_END) ended = true;
          else if (result == Z_BUF_ERROR && !full) break;
        }
      });
      // The last member must have ended (inflate keeps no output back once
      // its input is used up and there was room).
      if (!ended) throw Exception(broken);
      break;
    }
    case TCompression::Zstd: {
      ZSTD_DCtx* zstd = ZSTD_createDCtx();
      if (!zstd) throw Exception("Cannot read " + what + ": out of memory");
      struct TFree {
        ZSTD_DCtx* zstd;
        ~TFree() { ZSTD_freeDCtx(zstd); }
      } freeZstd{zstd};
      // Kept from the last call: nonzero means the frame is incomplete or output is still held.
      std::size_t left = 0;
      ReadBlocks(from, what, [&](std::string_view block) {
        ZSTD_inBuffer in{block.data(), block.size(), 0};
        // Each call takes some input or fills the buffer, so the loop ends once the block is
        // consumed.
        while (in.pos < in.size) {
          ZSTD_outBuffer target{out.data(), out.size(), 0};
          left = ZSTD_decompressStream(zstd, &target, &in);
          if (ZSTD_isError(left)) throw Exception(broken + ": " + ZstdReason(left));
          WriteBlock(to, std::string_view(out.data(), target.pos), "the workbook");
        }
      });
      // Output the decoder still holds comes out with more calls; 0 says
      // the last frame is complete and all of it is out.
      while (left != 0) {
        ZSTD_inBuffer in{nullptr, 0, 0};
        ZSTD_outBuffer target{out.data(), out.size(), 0};
        left = ZSTD_decompressStream(zstd, &target, &in);
        if (ZSTD_isError(left)) throw Exception(broken + ": " + ZstdReason(left));
        // No output with a nonzero left means the input ended mid-frame, and the check after the
        // loop raises.
        if (target.pos == 0) break;
        WriteBlock(to, std::string_view(out.data(), target.pos), "the workbook");
      }
      if (left != 0) throw Exception(broken);
      break;
    }
    case TCompression::None:
      // An uncompressed earlier output is copied byte for byte.
      ReadBlocks(from, what, [&](std::string_view block) { WriteBlock(to, block, "the workbook"); });
      break;
  }
}

}  // namespace qb
