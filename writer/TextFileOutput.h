#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Error.h"

namespace qb {

class TCodeConverter;

// A failure of the output file itself (a full disk, a lost device, a file
// that is not open): every later write fails too, so the export cannot go on.
class EFileOutputError : public Exception {
public:
  using Exception::Exception;
};

// The text encodings of output files.
enum class TTextEncoding { Ansi, Utf8, Utf16LE, Utf16BE };

struct TEncodingChoice {
  TTextEncoding Encoding;
  std::string_view ByteOrderMark;  // written at the start of the file
};

// The conversion and byte-order mark an encoding name selects. Letter case,
// blanks, "-", "_", "+" and parentheses do not matter, so each name has its
// usual spellings ("utf-8", "UTF8", "UTF-8 BOM", "utf-16"):
//   "ANSI"                                      the ANSI code page
//   "UTF-8", "UTF-8 no BOM", "UTF-8 without BOM"  UTF-8
//   "UTF-8 + BOM", "UTF-8 with BOM", "UTF-8-SIG"  UTF-8 after EF BB BF
//   "Unicode", "UTF-16"                         UTF-16 little-endian after FF FE
//   "UTF-16LE"                                  UTF-16 little-endian
//   "Unicode Big Endian"                        UTF-16 big-endian after FE FF
//   "UTF-16BE"                                  UTF-16 big-endian
//   the empty name (none chosen)                UTF-16 little-endian
// Any other name raises a message that names it and the encodings.
TEncodingChoice ChooseEncoding(std::string_view name);

// One output file written through one large reusable buffer: text arrives as
// UTF-8, is collected, and each full buffer is converted to the file's
// encoding as a whole and written. Every write is checked; the first failure
// is kept, raised, and raised again by every later write, flush and close, so
// a file that lost bytes never reports success. The file is complete only
// after Close returned.
class TTextFileOutput {
public:
  static constexpr std::size_t kBufferSize = 256 * 1024;

  TTextFileOutput();
  // Closes a file still open without raising (what was collected is written
  // when possible); callers that need to know call Close first.
  ~TTextFileOutput();
  TTextFileOutput(const TTextFileOutput&) = delete;
  TTextFileOutput& operator=(const TTextFileOutput&) = delete;

  // Creates the file anew (or opens a device or pipe for writing) in the
  // encoding the name selects. Raises with the system's message.
  void Open(const std::string& path, std::string_view encodingName);
  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }
  TTextEncoding Encoding() const { return encoding_; }

  // Bytes written as they are, after the text collected so far.
  void WriteBytes(std::string_view bytes);
  // UTF-8 text to be converted to the file's encoding.
  void WriteText(std::string_view text) {
    if (fd_ < 0 || !error_.empty()) RaiseStoredError();
    pending_.append(text);
    if (pending_.size() >= kBufferSize) Flush(false);
  }
  // Writes what was collected.
  void Flush() { Flush(true); }
  // Final flush and close; raises when either failed (the file is closed in
  // any case).
  void Close();

private:
  // A non-final flush keeps an incomplete UTF-8 sequence at the end of the
  // buffer for the next one.
  void Flush(bool final);
  void WriteAll(std::string_view bytes);
  [[noreturn]] void Fail(const std::string& what, int error);
  // The kept failure, or that the file is not open.
  [[noreturn]] void RaiseStoredError() const;

  int fd_ = -1;
  std::string path_;
  TTextEncoding encoding_ = TTextEncoding::Utf8;
  std::unique_ptr<TCodeConverter> converter_;
  std::string pending_;    // UTF-8 text not yet written
  std::string converted_;  // reused conversion output
  std::string error_;      // the first failure, kept
};

}  // namespace qb
