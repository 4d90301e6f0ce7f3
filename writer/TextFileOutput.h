#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "platform/Error.h"
#include "platform/StagedFile.h"
#include "platform/WriteBehind.h"
#include "writer/CompressingSink.h"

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

// Where an output that waits for another export of its file says so: the
// "cmdline" log at warning level (a command-line run also shows it on
// standard error).
void NoticeLockWait(const std::string& message);

// One output file written through one large reusable buffer: text arrives as
// UTF-8, is collected, and each full buffer is converted to the file's
// encoding as a whole and written. Every write is checked; the first failure
// is kept, raised, and raised again by every later write, flush and close, so
// a file that lost bytes never reports success. The file is written under a
// temporary name and put in place by Close (see TStagedFile): it is complete
// only after Close returned, and until then the destination is as it was.
// A name ending in ".gz" or ".zst" is written compressed (TCompressingSink)
// as the bytes flow, on the writing thread; the name "-" is standard output.
class TTextFileOutput {
public:
  static constexpr std::size_t kBufferSize = 256 * 1024;

  TTextFileOutput();
  // A file still open is abandoned (see Abandon).
  ~TTextFileOutput();
  TTextFileOutput(const TTextFileOutput&) = delete;
  TTextFileOutput& operator=(const TTextFileOutput&) = delete;

  // Starts the file (or opens a device or pipe for writing) in the encoding
  // the name selects: locks the destination, keeps the previous file for
  // ".bak" and creates the temporary file. Raises with the system's message;
  // nothing was written then.
  void Open(const std::string& path, std::string_view encodingName);
  bool IsOpen() const { return fd_ >= 0; }
  // Set before Open: the file is made readable by its owner alone (0600).
  void SetOwnerOnly(bool ownerOnly) { file_.SetOwnerOnly(ownerOnly); }
  const std::string& Path() const { return path_; }
  TTextEncoding Encoding() const { return encoding_; }

  // Bytes written as they are, after the text collected so far.
  void WriteBytes(std::string_view bytes);
  // UTF-8 text to be converted to the file's encoding. A record begun with
  // WriteRecordPart and not completed is taken back first.
  void WriteText(std::string_view text) {
    if (fd_ < 0 || !error_.empty()) RaiseStoredError();
    if (partOpen_) DropRecordPart();
    Append(text);
    if (pending_.size() >= kBufferSize) Flush(false);
  }
  // The same for text that completes one record, which is counted.
  void WriteRecord(std::string_view text) {
    if (fd_ < 0 || !error_.empty()) RaiseStoredError();
    Append(text);
    ++records_;
    partOpen_ = false;
    if (pending_.size() >= kBufferSize) Flush(false);
  }
  // The first part of a record still being made (a record too large to be
  // held whole): written like text, but until WriteRecord completes the
  // record, DropRecordPart takes every part back. In a compressed file the
  // parts wait in the buffer instead (a compressed stream cannot be cut).
  void WriteRecordPart(std::string_view text);
  // Takes back the parts of an incomplete record: the file ends again where
  // the record began. An output written in place (a pipe, a device) cannot
  // take back what reached it: that fails the output (EFileOutputError).
  void DropRecordPart();
  bool RecordPartOpen() const { return partOpen_; }
  // Records given to WriteRecord since Open, and how many of them, the
  // first ones, have reached the file (every one only after Close).
  std::int64_t Records() const { return records_; }
  std::int64_t SavedRecords() const;
  // Writes what was collected, and waits until it is in the file.
  void Flush();
  // Final flush and close, then the file is put in place; raises when any of
  // it failed (the file is closed in any case, and a file that failed is
  // not put in place).
  void Close();
  // Ends without putting the file in place: what was written is thrown away
  // and the destination stays as it was (true); a device or pipe written in
  // place keeps what reached it (false).
  bool Abandon();

private:
  // Collects text; a text larger than the buffer goes to the file in
  // buffer-sized pieces, never copied whole.
  void Append(std::string_view text) {
    if (text.size() < kBufferSize)
      pending_.append(text);
    else
      AppendLarge(text);
  }
  void AppendLarge(std::string_view text);
  // A non-final flush keeps an incomplete UTF-8 sequence at the end of the
  // buffer for the next one.
  void Flush(bool final);
  // Hands bytes (emptied) to the file: to the writing thread, or, in place,
  // straight to the file. `records` are complete once they are written.
  void Deliver(std::string& bytes, std::int64_t records);
  // Bytes of the file's content, through the compressor when there is one,
  // to fd; runs on the writing thread.
  void Emit(int fd, std::string_view bytes);
  // Writes every byte to fd or raises.
  void WriteAll(int fd, std::string_view bytes);
  void WriteBack(int fd, std::size_t bytes);
  [[noreturn]] void Fail(const std::string& what, int error) const;
  // The kept failure, or that the file is not open.
  [[noreturn]] void RaiseStoredError() const;

  int fd_ = -1;
  std::string path_;
  TStagedFile file_;
  TCompressingSink compressor_;
  int compressedFd_ = -1;  // where the compressor's bytes go
  TTextEncoding encoding_ = TTextEncoding::Utf8;
  std::unique_ptr<TCodeConverter> converter_;
  std::string pending_;    // UTF-8 text not yet written
  std::string converted_;  // reused conversion output
  std::string error_;      // the first failure, kept
  std::int64_t records_ = 0;
  std::int64_t savedRecords_ = 0;
  // Bytes handed to the file (after conversion), and, while a record part
  // is open, where that record begins in the file.
  off_t delivered_ = 0;
  off_t partStart_ = 0;
  bool partOpen_ = false;
  // Buffers that wait for the writing thread at most.
  static constexpr std::size_t kBuffersBehind = 4;
  // Bytes between two steps of sending the pages to the disk.
  static constexpr off_t kWriteBackStep = 8 * 1024 * 1024;
  std::unique_ptr<TWriteBehind> behind_;
  // Of the writing thread: bytes written, and where the write-back steps
  // begin.
  bool writeBack_ = false;
  off_t written_ = 0;
  off_t writeBackFrom_ = 0;
  off_t writeBackBefore_ = 0;
};

}  // namespace qb
