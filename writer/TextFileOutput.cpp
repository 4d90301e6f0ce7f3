#include "writer/TextFileOutput.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "base/Log.h"
#include "platform/Codepage.h"
#include "platform/Error.h"
#include "platform/Interrupt.h"
#include "platform/StandardOutput.h"
#include "platform/Utf8.h"

namespace qb {

namespace {

constexpr std::string_view kBomUtf8 = "\xEF\xBB\xBF";
constexpr std::string_view kBomUtf16LE = "\xFF\xFE";
constexpr std::string_view kBomUtf16BE = "\xFE\xFF";

// Length of the complete part of UTF-8 text: all of it unless it ends inside
// a multi-byte sequence whose remaining bytes may still come.
std::size_t CompleteUtf8Length(std::string_view text) {
  const std::size_t size = text.size();
  for (std::size_t back = 1; back <= 4 && back <= size; ++back) {
    const auto c = static_cast<unsigned char>(text[size - back]);
    if ((c & 0xC0) == 0x80) continue;  // continuation byte: look further back
    const std::size_t need = std::max<std::size_t>(Utf8SequenceLength(c), 1);
    return need > back ? size - back : size;
  }
  return size;
}

}  // namespace

void NoticeLockWait(const std::string& message) { TLog::GetLogger("cmdline").Log(llWarn, message); }

TEncodingChoice ChooseEncoding(std::string_view name) {
  // The name without letter case, blanks, "-", "_", "+" and parentheses:
  // "UTF-8 + BOM", "utf8-bom" and "UTF-8 (BOM)" are all "utf8bom".
  std::string key;
  for (const char c : name) {
    if (c == ' ' || c == '\t' || c == '-' || c == '_' || c == '+' || c == '(' || c == ')') continue;
    key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  struct TName {
    std::string_view Key;
    TEncodingChoice Choice;
  };
  static constexpr TName kNames[] = {
      {"ansi", {TTextEncoding::Ansi, {}}},
      {"utf8", {TTextEncoding::Utf8, {}}},
      {"utf8nobom", {TTextEncoding::Utf8, {}}},
      {"utf8withoutbom", {TTextEncoding::Utf8, {}}},
      {"utf8bom", {TTextEncoding::Utf8, kBomUtf8}},
      {"utf8withbom", {TTextEncoding::Utf8, kBomUtf8}},
      {"utf8sig", {TTextEncoding::Utf8, kBomUtf8}},
      {"unicode", {TTextEncoding::Utf16LE, kBomUtf16LE}},
      {"utf16", {TTextEncoding::Utf16LE, kBomUtf16LE}},
      {"utf16le", {TTextEncoding::Utf16LE, {}}},
      {"unicodebigendian", {TTextEncoding::Utf16BE, kBomUtf16BE}},
      {"utf16be", {TTextEncoding::Utf16BE, {}}},
      // No encoding chosen at all.
      {"", {TTextEncoding::Utf16LE, {}}},
  };
  for (const TName& known : kNames)
    if (key == known.Key) return known.Choice;
  throw Exception("Unknown encoding \"" + QuotedValue(name) +
                  "\"; the encodings are ANSI, UTF-8, UTF-8 + BOM, Unicode and Unicode Big Endian.");
}

TTextFileOutput::TTextFileOutput() = default;

TTextFileOutput::~TTextFileOutput() { Abandon(); }

void TTextFileOutput::Open(const std::string& path, std::string_view encodingName) {
  if (fd_ >= 0) Abandon();
  path_ = path;
  error_.clear();
  pending_.clear();
  records_ = 0;
  savedRecords_ = 0;
  delivered_ = 0;
  partStart_ = 0;
  partOpen_ = false;
  converter_.reset();
  encoding_ = ChooseEncoding(encodingName).Encoding;
  switch (encoding_) {
    case TTextEncoding::Ansi:
      converter_ = std::make_unique<TCodeConverter>("UTF-8", AnsiCodePage());
      break;
    case TTextEncoding::Utf16LE:
      converter_ = std::make_unique<TCodeConverter>("UTF-8", "UTF-16LE");
      break;
    case TTextEncoding::Utf16BE:
      converter_ = std::make_unique<TCodeConverter>("UTF-8", "UTF-16BE");
      break;
    case TTextEncoding::Utf8:
      break;
  }
  file_.Begin(path, NoticeLockWait);
  fd_ = file_.Fd();
  compressedFd_ = fd_;
  try {
    compressor_.Start(CompressionOf(path), [this](std::string_view compressed) {
      WriteAll(compressedFd_, compressed);
      WriteBack(compressedFd_, compressed.size());
    });
  } catch (...) {
    fd_ = -1;
    file_.Abandon();
    throw;
  }
  pending_.reserve(kBufferSize + kBufferSize / 4);
  written_ = 0;
  writeBackFrom_ = 0;
  writeBackBefore_ = 0;
  // A file is written by a thread of its own while the records are made;
  // a pipe or terminal, which a signal must be able to leave, by this one.
  writeBack_ = !file_.InPlace();
  if (writeBack_) {
    const int fd = fd_;
    behind_ = std::make_unique<TWriteBehind>(
        [this, fd](std::string_view bytes) { Emit(fd, bytes); },
        kBuffersBehind);
  }
}

void TTextFileOutput::AppendLarge(std::string_view text) {
  while (!text.empty()) {
    const std::size_t room = pending_.size() < kBufferSize ? kBufferSize - pending_.size() : 0;
    const std::size_t take = std::min(room, text.size());
    pending_.append(text.substr(0, take));
    text.remove_prefix(take);
    if (pending_.size() >= kBufferSize) Flush(false);
  }
}

void TTextFileOutput::WriteRecordPart(std::string_view text) {
  if (fd_ < 0 || !error_.empty()) RaiseStoredError();
  if (!partOpen_) {
    // What comes before the record goes to the file first, so the record
    // begins at a known place in it.
    Flush(false);
    partStart_ = delivered_;
    partOpen_ = true;
  }
  // A compressed stream cannot be cut back to where the record began: the
  // part waits in the buffer until the record is complete.
  if (compressor_.Active()) {
    pending_.append(text);
    return;
  }
  Append(text);
  if (pending_.size() >= kBufferSize) Flush(false);
}

void TTextFileOutput::DropRecordPart() {
  if (!partOpen_) return;
  partOpen_ = false;
  pending_.clear();
  if (delivered_ == partStart_) return;
  if (!behind_) {
    error_ = "Cannot write file \"" + path_ + "\": a record that failed was partly written, and it cannot be taken back";
    throw EFileOutputError(error_);
  }
  try {
    behind_->Drain();
  } catch (const EFileOutputError& e) {
    error_ = e.what();
    throw;
  }
  // The writing thread waits now: the file is cut back where the record began.
  if (::ftruncate(fd_, partStart_) != 0 || ::lseek(fd_, partStart_, SEEK_SET) != partStart_) {
    const int error = errno;
    error_ = "Cannot write file \"" + path_ + "\": " + std::strerror(error);
    throw EFileOutputError(error_);
  }
  delivered_ = partStart_;
  written_ = partStart_;
  writeBackFrom_ = std::min(writeBackFrom_, partStart_);
  writeBackBefore_ = std::min(writeBackBefore_, partStart_);
}

void TTextFileOutput::WriteBytes(std::string_view bytes) {
  if (fd_ < 0 || !error_.empty()) RaiseStoredError();
  Flush(true);
  std::string copy(bytes);
  Deliver(copy, records_);
}

void TTextFileOutput::Flush(bool final) {
  if (fd_ < 0 || !error_.empty()) RaiseStoredError();
  if (pending_.empty()) return;
  // Records end in a line break or a bracket, never inside a UTF-8 sequence:
  // what is kept back below belongs to no counted record.
  const std::int64_t records = records_;
  if (!converter_) {
    Deliver(pending_, records);
    return;
  }
  const std::size_t complete = final ? pending_.size() : CompleteUtf8Length(pending_);
  converted_.clear();
  try {
    converter_->Convert(std::string_view(pending_).substr(0, complete), converted_);
  } catch (const Exception& e) {
    error_ = e.what();
    throw EFileOutputError(error_);
  }
  pending_.erase(0, complete);
  Deliver(converted_, records);
}

void TTextFileOutput::Flush() {
  Flush(true);
  if (!behind_) return;
  try {
    behind_->Drain();
  } catch (const EFileOutputError& e) {
    error_ = e.what();
    throw;
  }
}

void TTextFileOutput::Deliver(std::string& bytes, std::int64_t records) {
  delivered_ += static_cast<off_t>(bytes.size());
  try {
    if (behind_) {
      behind_->Submit(bytes, records);
      if (bytes.capacity() < kBufferSize) bytes.reserve(kBufferSize + kBufferSize / 4);
    } else {
      Emit(fd_, bytes);
      bytes.clear();
      savedRecords_ = records;
    }
  } catch (const EFileOutputError& e) {
    error_ = e.what();
    throw;
  }
}

std::int64_t TTextFileOutput::SavedRecords() const { return behind_ ? behind_->DoneTag() : savedRecords_; }

void TTextFileOutput::Emit(int fd, std::string_view bytes) {
  if (!compressor_.Active()) {
    WriteAll(fd, bytes);
    WriteBack(fd, bytes.size());
    return;
  }
  try {
    compressor_.Write(bytes);
  } catch (const EFileOutputError&) {
    throw;
  } catch (const Exception& e) {
    throw EFileOutputError(e.what());
  }
}

void TTextFileOutput::WriteAll(int fd, std::string_view bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      // A pipe or terminal written in place: a signal ends the wait.
      if (errno == EINTR) {
        CheckInterrupt();
        continue;
      }
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        WaitWritable(fd);
        continue;
      }
      Fail("Cannot write file", errno);
    }
    if (written == 0) Fail("Cannot write file", EIO);
    data += written;
    left -= static_cast<std::size_t>(written);
  }
}

// The pages written are sent to the disk as the file grows, a few megabytes
// at a time, and the step before the last is waited for: the final flush of
// a large file then waits for little, and the pages that wait for the disk
// stay few. A failure here shows again at that final flush.
void TTextFileOutput::WriteBack(int fd, std::size_t bytes) {
  // Only the staged file, written from its start: a pipe or a file of the
  // shell written in place has nothing to send.
  if (!writeBack_) return;
  written_ += bytes;
  if (written_ - writeBackFrom_ < kWriteBackStep) return;
  (void)::sync_file_range(fd, writeBackFrom_, written_ - writeBackFrom_, SYNC_FILE_RANGE_WRITE);
  if (writeBackFrom_ > writeBackBefore_)
    (void)::sync_file_range(fd, writeBackBefore_, writeBackFrom_ - writeBackBefore_,
                            SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
  writeBackBefore_ = writeBackFrom_;
  writeBackFrom_ = written_;
}

void TTextFileOutput::Close() {
  if (fd_ < 0) return;
  std::string failure;
  if (error_.empty()) {
    try {
      // A record begun but not completed is not part of the file.
      if (partOpen_) DropRecordPart();
      Flush(true);
      if (behind_) {
        behind_->Drain();
        savedRecords_ = behind_->DoneTag();
      }
      // The writing thread is idle now: the stream ends here.
      if (compressor_.Active()) compressor_.Finish();
    } catch (const Exception& e) {
      failure = e.what();
    }
  } else {
    failure = error_;
  }
  behind_.reset();
  fd_ = -1;
  pending_.clear();
  compressor_.Drop();
  if (failure.empty()) {
    try {
      file_.Commit();
    } catch (const Exception& e) {
      failure = e.what();
    }
  } else {
    file_.Abandon();
  }
  if (!failure.empty()) {
    error_ = failure;
    throw EFileOutputError(failure);
  }
}

bool TTextFileOutput::Abandon() {
  partOpen_ = false;
  if (behind_) {
    savedRecords_ = behind_->DoneTag();
    behind_.reset();
  }
  fd_ = -1;
  pending_.clear();
  compressor_.Drop();
  return file_.Abandon();
}

void TTextFileOutput::Fail(const std::string& what, int error) const {
  if (IsStandardOutputName(path_)) throw EFileOutputError("Cannot write to standard output: " + std::string(std::strerror(error)));
  throw EFileOutputError(what + " \"" + path_ + "\": " + std::strerror(error));
}

void TTextFileOutput::RaiseStoredError() const {
  if (!error_.empty()) throw EFileOutputError(error_);
  throw EFileOutputError("Cannot write file \"" + path_ + "\": the file is not open");
}

}  // namespace qb
