/*
 * Reads and writes Excel 97 workbooks: a compound document, whose sectors are chained by a FAT,
 * holding a workbook stream made of BIFF records. When asked to read, the constructor loads the
 * whole stream but parses only its global records (sheet list, shared strings, number formats,
 * cell formats); a sheet's cells are walked on demand by VisitOldCells. Writing goes one sheet at
 * a time: SelectSheet opens a sheet and copies its old cells first, then SetText and SetNumber
 * append cell records in row order to one scratch file while texts go to a second scratch file of
 * shared strings. Save copies the sheets never selected, then WriteFile measures the globals,
 * shared strings and sheets, fixes each sheet's offset and writes header, stream, directory and
 * FAT in one pass. A sheet left for another cannot be selected again, so each sheet's records form
 * one contiguous range of the cell scratch file.
 */
#include "writer/XlsWorkbook.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <charconv>
#include <map>
#include <memory>
#include <vector>

#include "platform/Error.h"
#include "platform/Utf8.h"
#include "writer/TextFileOutput.h"

namespace qb {

namespace {

// ---------------------------------------------------------------- bytes

void Put16(std::string& out, unsigned value) {
  // Little-endian, low byte first: Put16 of 0x0809 gives the bytes 09 08, the order of every BIFF
  // and compound document field written here.
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& out, std::uint32_t value) {
  // The low half goes first, so 0x12345678 is written as 78 56 34 12.
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

void PutDouble(std::string& out, double value) {
  std::uint64_t bits = 0;
  // memcpy takes the IEEE bit pattern of the double without breaking aliasing rules; the low word
  // goes first, so the eight bytes come out least significant first.
  std::memcpy(&bits, &value, sizeof bits);
  Put32(out, static_cast<std::uint32_t>(bits));
  Put32(out, static_cast<std::uint32_t>(bits >> 32));
}

// One byte of a stream or a record; a workbook whose record is shorter than
// its kind needs is damaged, and says so.
unsigned Get8(const std::string& data, std::size_t at) {
  // Every Get helper checks its bounds, so a truncated record or header raises instead of reading
  // past the string.
  if (at >= data.size()) throw Exception("The workbook stream ends early");
  return static_cast<unsigned char>(data[at]);
}

unsigned Get16(const std::string& data, std::size_t at) {
  if (at + 2 > data.size()) throw Exception("The workbook stream ends early");
  return static_cast<unsigned char>(data[at]) | (static_cast<unsigned char>(data[at + 1]) << 8);
}

std::uint32_t Get32(const std::string& data, std::size_t at) {
  // Built from two Get16 calls, so the bounds check covers all four bytes.
  return Get16(data, at) | (static_cast<std::uint32_t>(Get16(data, at + 2)) << 16);
}

double GetDouble(const std::string& data, std::size_t at) {
  const std::uint64_t bits = Get32(data, at) | (static_cast<std::uint64_t>(Get32(data, at + 4)) << 32);
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void PutRecord(std::string& out, unsigned type, const std::string& body) {
  // A record is a 2-byte type, a 2-byte body length and the body; Put16 keeps only the low 16 bits
  // of the size, so a body must stay below 65536 bytes.
  Put16(out, type);
  Put16(out, static_cast<unsigned>(body.size()));
  out += body;
}

// UTF-8 to UTF-16 code units; a byte that is no UTF-8 becomes U+FFFD.
void AppendUtf16(std::u16string& out, std::string_view text) {
  const auto* data = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i < text.size();) {
    char32_t code = 0;
    // A length of 0 marks bytes that start no valid sequence; one byte is then skipped and U+FFFD
    // stands for it.
    std::size_t length = DecodeUtf8Sequence(data + i, text.size() - i, code);
    if (length == 0) {
      code = 0xFFFD;
      length = 1;
    }
    // Characters above the BMP become a surrogate pair: U+1F600 gives 0xF600 after the
    // subtraction, hence 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
    if (code >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(code);
    }
    i += length;
  }
}

std::string Utf16ToUtf8(const std::u16string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t code = text[i];
    // A high unit followed by a low unit is joined back: D83D DE00 gives 0x10000 + (0x3D << 10) +
    // 0x200 = 0x1F600, and both units are consumed.
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      // A surrogate without its partner becomes U+FFFD, so the UTF-8 produced holds no encoded
      // surrogate.
      code = 0xFFFD;
    }
    AppendUtf8(out, code);
  }
  return out;
}

// A scratch file of its own, removed when closed.
class TScratchFile {
public:
  // std::tmpfile opens a binary update file that the C library deletes when it is closed or when
  // the program ends normally.
  TScratchFile() : file_(std::tmpfile()) {
    if (!file_) throw EFileOutputError(std::string("Cannot create a temporary file: ") + std::strerror(errno));
  }
  ~TScratchFile() { std::fclose(file_); }
  TScratchFile(const TScratchFile&) = delete;
  TScratchFile& operator=(const TScratchFile&) = delete;

  void Write(std::string_view data) {
    if (!data.empty() && std::fwrite(data.data(), 1, data.size(), file_) != data.size())
      throw EFileOutputError(std::string("Cannot write a temporary file: ") + std::strerror(errno));
    // size_ counts every byte written; since ReadRange seeks back to the end, writes always append
    // and size_ is the position of the next write, which SelectSheet, FinishSheet and Save take as
    // sheet offsets.
    size_ += data.size();
  }
  std::uint64_t Size() const { return size_; }
  // Reads from the start, chunk by chunk.
  template <typename Sink>
  void ReadRange(std::uint64_t offset, std::uint64_t length, Sink&& sink) {
    // The stream was last used for output, and C requires a flush or seek before reading from it;
    // the seek then goes to the requested offset.
    if (std::fflush(file_) != 0 || fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0)
      throw Exception(std::string("Cannot read a temporary file: ") + std::strerror(errno));
    std::vector<char> buffer(256 * 1024);
    while (length > 0) {
      // At most 256 KiB per read; a read that returns nothing before length bytes have arrived
      // means the file is shorter than the range asked for, and raises.
      const std::size_t n = std::fread(buffer.data(), 1, std::min<std::uint64_t>(length, buffer.size()), file_);
      if (n == 0) throw Exception("Cannot read a temporary file");
      sink(std::string_view(buffer.data(), n));
      length -= n;
    }
    // Back to the end so the next Write appends after all data instead of overwriting the range
    // just read.
    fseeko(file_, 0, SEEK_END);
  }

private:
  std::FILE* file_;
  std::uint64_t size_ = 0;
};

// ------------------------------------------------------- compound document

constexpr std::uint32_t kFreeSect = 0xFFFFFFFF;
// Reserved FAT values: kEndOfChain ends a chain, kFatSect and kDifSect mark sectors holding the
// FAT and the DIFAT, and kFreeSect an unused sector or slot.
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFatSect = 0xFFFFFFFD;
constexpr std::uint32_t kDifSect = 0xFFFFFFFC;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
// The eight signature bytes that ReadWorkbookStream checks at the start of a file and WriteFile
// writes there.
constexpr char kSignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

// Reads the workbook stream ("Workbook", or "Book") of a compound document.
std::string ReadWorkbookStream(const std::string& path) {
  // The whole file is read into memory; every sector and table is then addressed inside data.
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) throw Exception("Cannot open \"" + path + "\": " + std::strerror(errno));
  std::string data;
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) data.append(buffer, n);
  std::fclose(file);
  if (data.size() < 512 || data.compare(0, 8, kSignature, 8) != 0)
    throw Exception("\"" + path + "\" is no Excel 97 workbook (compound document)");
  // Header fields sit at fixed offsets: 30 sector shift, 32 mini sector shift, 44 FAT sector
  // count, 48 first directory sector, 56 mini stream cutoff, 60 first mini FAT sector, 68 first
  // DIFAT sector; WriteFile fills the same offsets.
  const unsigned shift = Get16(data, 30);
  const unsigned miniShift = Get16(data, 32);
  // A shift of 9 means 512-byte sectors and 6 means 64-byte mini sectors; limiting the shift to
  // 7..16 keeps the sizes reasonable and the shifts from overflowing.
  if (shift < 7 || shift > 16 || miniShift > shift) throw Exception("Bad sector size in \"" + path + "\"");
  const std::size_t sectorSize = std::size_t(1) << shift;
  const std::size_t miniSize = std::size_t(1) << miniShift;
  const std::uint32_t fatSectors = Get32(data, 44);
  const std::uint32_t firstDir = Get32(data, 48);
  const std::uint32_t cutoff = Get32(data, 56);
  const std::uint32_t firstMiniFat = Get32(data, 60);
  std::uint32_t difat = Get32(data, 68);
  // No table of the file can name more sectors than the file holds: a count
  // or a chain beyond that is damage, and following it would only loop.
  const std::size_t fileSectors = data.size() / sectorSize;
  if (fatSectors > fileSectors) throw Exception("Bad sector count in \"" + path + "\"");
  auto sectorAt = [&](std::uint32_t sector) -> std::size_t {
    // Sector n starts at (n + 1) * sectorSize because the header fills the first slot: with
    // 512-byte sectors, sector 0 is at byte 512. A sector may start at the very end of the data;
    // readChain clips what it takes to the bytes present.
    const std::size_t at = (static_cast<std::size_t>(sector) + 1) * sectorSize;
    if (at + sectorSize > data.size() + sectorSize) throw Exception("Bad sector in \"" + path + "\"");
    return at;
  };
  std::vector<std::uint32_t> fatList;
  // The header holds the first 109 FAT sector ids from offset 76; only as many as the FAT sector
  // count are taken.
  for (int i = 0; i < 109 && fatList.size() < fatSectors; ++i) fatList.push_back(Get32(data, 76 + 4 * i));
  // Further ids come from the DIFAT chain: each DIFAT sector holds sectorSize / 4 - 1 ids (127 for
  // 512-byte sectors) and ends with the id of the next DIFAT sector. The guard stops after as many
  // steps as the file has sectors.
  for (std::size_t guard = 0; difat != kEndOfChain && difat != kFreeSect && fatList.size() < fatSectors; ++guard) {
    if (guard >= fileSectors) throw Exception("Bad sector chain in \"" + path + "\"");
    const std::size_t at = sectorAt(difat);
    for (std::size_t i = 0; i + 1 < sectorSize / 4 && fatList.size() < fatSectors; ++i)
      fatList.push_back(Get32(data, at + 4 * i));
    difat = Get32(data, at + sectorSize - 4);
  }
  std::vector<std::uint32_t> fat;
  for (std::uint32_t sector : fatList) {
    const std::size_t at = sectorAt(sector);
    // Each FAT sector adds sectorSize / 4 entries; fat[s] is the sector that follows s in its
    // chain.
    for (std::size_t i = 0; i < sectorSize / 4 && at + 4 * i + 4 <= data.size(); ++i) fat.push_back(Get32(data, at + 4 * i));
  }
  auto readChain = [&](std::uint32_t start, std::uint64_t size) {
    std::string out;
    std::size_t guard = 0;
    // A size of 0 follows the whole chain (directory, mini FAT); otherwise reading stops once size
    // bytes are gathered. s is checked against fat.size() before fat[s] is used, and a cycle
    // raises once the steps exceed the FAT's length.
    for (std::uint32_t s = start; s != kEndOfChain && s != kFreeSect && (size == 0 || out.size() < size); s = fat[s]) {
      if (s >= fat.size() || ++guard > fat.size()) throw Exception("Bad sector chain in \"" + path + "\"");
      const std::size_t at = sectorAt(s);
      out.append(data, at, std::min(sectorSize, data.size() - std::min(at, data.size())));
    }
    // The last sector is usually only partly used; its padding is cut off.
    if (size && out.size() > size) out.resize(size);
    return out;
  };
  const std::string dir = readChain(firstDir, 0);
  std::uint32_t rootStart = kEndOfChain, bookStart = kEndOfChain;
  std::uint64_t rootSize = 0, bookSize = 0;
  bool found = false;
  // Directory entries are 128 bytes: the UTF-16 name from 0, its length in bytes at 64, the type
  // at 66 (5 for the root, 2 for a stream, as compared below), the start sector at 116 and the
  // size at 120.
  for (std::size_t at = 0; at + 128 <= dir.size(); at += 128) {
    const unsigned nameBytes = Get16(dir, at + 64);
    const unsigned type = static_cast<unsigned char>(dir[at + 66]);
    std::u16string name;
    // i + 2 < nameBytes drops the terminating null counted in nameBytes, and at most 31 units are
    // taken.
    for (unsigned i = 0; i + 2 < nameBytes && i < 62; i += 2) name += static_cast<char16_t>(Get16(dir, at + i));
    const std::uint32_t start = Get32(dir, at + 116);
    // The high 32 bits of the size are read only for sectors larger than 512 bytes; with 512-byte
    // sectors that field is not used.
    const std::uint64_t size = Get32(dir, at + 120) | (shift > 9 ? static_cast<std::uint64_t>(Get32(dir, at + 124)) << 32 : 0);
    if (type == 5) {
      rootStart = start;
      rootSize = size;
    } else if (type == 2 && (name == u"Workbook" || name == u"Book") && !found) {
      bookStart = start;
      bookSize = size;
      found = true;
    }
  }
  if (!found) throw Exception("\"" + path + "\" holds no workbook stream");
  // A stream at or above the cutoff lives in regular sectors; WriteFile makes its stream at least
  // 4096 bytes and writes 4096 as the cutoff, so files written here always take this path.
  if (bookSize >= cutoff) return readChain(bookStart, bookSize);
  // A small stream lives in the mini stream of the root entry.
  const std::string miniStream = readChain(rootStart, rootSize);
  const std::string miniFatBytes = readChain(firstMiniFat, 0);
  std::vector<std::uint32_t> miniFat;
  for (std::size_t i = 0; i + 4 <= miniFatBytes.size(); i += 4) miniFat.push_back(Get32(miniFatBytes, i));
  std::string out;
  std::size_t guard = 0;
  // Mini sector s lies at s * miniSize inside the root entry's mini stream: with a mini shift of
  // 6, mini sector 3 is bytes 192 to 255. The guard and the bounds test stop loops and chains
  // running past the mini stream.
  for (std::uint32_t s = bookStart; s != kEndOfChain && out.size() < bookSize; s = miniFat[s]) {
    if (s >= miniFat.size() || ++guard > miniFat.size() || (s + 1) * miniSize > miniStream.size())
      throw Exception("Bad mini sector chain in \"" + path + "\"");
    out.append(miniStream, s * miniSize, miniSize);
  }
  // The last mini sector may hold padding past the stream's size.
  out.resize(std::min<std::size_t>(out.size(), bookSize));
  return out;
}

// ------------------------------------------------------------- BIFF reading

struct TOldSheet {
  std::string Name;
  std::size_t Offset = 0;
};

// Record iterator over a BIFF stream from an offset.
struct TRecord {
  unsigned Type = 0;
  std::string Body;
};

// Walks the records of a stream from an offset. It holds a reference to the stream, so the string
// must outlive the reader; here it is always the workbook's stream_ member or a local record body.
class TBiffReader {
public:
  TBiffReader(const std::string& stream, std::size_t at) : stream_(stream), at_(at) {}
  // False at the end of the stream; a record that runs past the end is
  // damage, and raises.
  bool Next(TRecord& record) {
    // Fewer than four bytes left count as the end of the stream, not as damage.
    if (at_ + 4 > stream_.size()) return false;
    record.Type = Get16(stream_, at_);
    const unsigned length = Get16(stream_, at_ + 2);
    if (at_ + 4 + length > stream_.size()) throw Exception("The workbook stream ends early");
    record.Body.assign(stream_, at_ + 4, length);
    at_ += 4 + length;
    return true;
  }
  // The CONTINUE records that follow, if any.
  bool NextContinue(std::string& body) {
    // Peeks at the type without moving; only a 0x003C record is consumed, so any other record
    // stays for the next Next call.
    if (at_ + 4 > stream_.size() || Get16(stream_, at_) != 0x003C) return false;
    TRecord record;
    if (!Next(record)) return false;
    body = std::move(record.Body);
    return true;
  }
  std::size_t Position() const { return at_; }
  // Goes back to a position Position() gave.
  void Rewind(std::size_t at) { at_ = at; }

private:
  const std::string& stream_;
  std::size_t at_;
};

// Reads the strings of an SST record and its CONTINUE records.
std::vector<std::string> ReadSharedStrings(const std::string& first, TBiffReader& reader) {
  // The SST body and every CONTINUE body after it are collected first, so a string or a field may
  // run across record boundaries.
  std::vector<std::string> strings;
  std::vector<std::string> parts{first};
  std::string more;
  while (reader.NextContinue(more)) parts.push_back(std::move(more));
  // Reading starts at 8, past the two 32-bit counts; the second count, at 4, is the number of
  // strings listed.
  std::size_t part = 0, at = 8;
  const std::uint32_t unique = Get32(first, 4);
  auto ensure = [&](std::size_t n) {
    // Moves to the next part only once the current one is used up; since every read goes through
    // byte(), a field split across two parts is read one byte from each.
    while (at + n > parts[part].size() && at >= parts[part].size()) {
      if (++part >= parts.size()) throw Exception("The shared strings end early");
      at = 0;
    }
  };
  auto byte = [&]() -> unsigned {
    ensure(1);
    return static_cast<unsigned char>(parts[part][at++]);
  };
  auto u16 = [&]() -> unsigned {
    const unsigned lo = byte();
    return lo | (byte() << 8);
  };
  auto u32 = [&]() -> std::uint32_t {
    const std::uint32_t lo = u16();
    return lo | (static_cast<std::uint32_t>(u16()) << 16);
  };
  auto skip = [&](std::size_t n) {
    while (n > 0) {
      ensure(1);
      const std::size_t take = std::min(n, parts[part].size() - at);
      at += take;
      n -= take;
    }
  };
  // Each string: a 16-bit character count, a flags byte whose bit 0 selects two-byte characters,
  // then a 16-bit run count when 0x08 is set and a 32-bit extension size when 0x04 is set, the
  // characters, and then the runs and extension data.
  for (std::uint32_t i = 0; i < unique; ++i) {
    const unsigned count = u16();
    unsigned flags = byte();
    unsigned runs = 0;
    std::uint32_t ext = 0;
    if (flags & 0x08) runs = u16();
    if (flags & 0x04) ext = u32();
    std::u16string text;
    for (unsigned c = 0; c < count; ++c) {
      if (at >= parts[part].size()) {
        // The characters go on in the next CONTINUE, with their own flags.
        if (++part >= parts.size()) throw Exception("The shared strings end early");
        at = 0;
        // A CONTINUE record that goes on with a string's characters starts with a flags byte of
        // its own; only its bit 0 is taken, so a string begun in one-byte characters may go on in
        // two-byte ones.
        flags = (flags & ~1u) | (byte() & 1u);
      }
      text += static_cast<char16_t>((flags & 1) ? u16() : byte());
    }
    // Formatting runs (4 bytes each) and extension data are skipped; only the text is kept.
    skip(4 * static_cast<std::size_t>(runs) + ext);
    strings.push_back(Utf16ToUtf8(text));
  }
  return strings;
}

std::string ReadUnicodeString(const std::string& body, std::size_t at, bool shortLength) {
  // shortLength selects a one-byte count (sheet names in sheet records) over a two-byte one
  // (LABEL, FORMAT and STRING bodies).
  const unsigned count = shortLength ? Get8(body, at) : Get16(body, at);
  at += shortLength ? 1 : 2;
  const unsigned flags = Get8(body, at++);
  if (flags & 0x08) at += 2;
  if (flags & 0x04) at += 4;
  std::u16string text;
  // Stops at the end of the body even when the count promises more characters, rather than
  // raising.
  for (unsigned i = 0; i < count && at < body.size(); ++i) {
    if (flags & 1) {
      text += static_cast<char16_t>(Get16(body, at));
      at += 2;
    } else {
      text += static_cast<char16_t>(static_cast<unsigned char>(body[at++]));
    }
  }
  return Utf16ToUtf8(text);
}

// Bit 1 set means a 30-bit signed integer in the upper bits, bit 0 set means a division by 100: rk
// 49383 is (12345 << 2) | 3, giving 123.45.
double RkValue(std::uint32_t rk) {
  double value;
  if (rk & 2) {
    value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
  } else {
    // Otherwise the upper 30 bits are the top bits of a double and the rest are zero: rk
    // 0x3FF00000 gives the bits 0x3FF0000000000000, which is 1.0.
    const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFC) << 32;
    std::memcpy(&value, &bits, sizeof value);
  }
  return (rk & 1) ? value / 100 : value;
}

std::string NumberText(double value) {
  char digits[32];
  // to_chars without a format writes the shortest text that reads back as the same double: 3.0
  // gives "3", 0.1 gives "0.1"; 32 bytes hold any double.
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, result.ptr);
}

// ---------------------------------------------------------------- workbook

constexpr std::size_t kMaxRecord = 8224;
// The cell format of plain cells, and the first one added after it.
constexpr int kPlainXf = 15;
// Must be kPlainXf + 1: GlobalsHead writes 15 style formats, then the plain cell format at 15,
// then the added ones in xfFormats_ order from 16 on.
constexpr int kFirstAddedXf = 16;
// Excel 97 reads at most 4050 cell formats.
constexpr std::size_t kMaxAddedXfs = 4000;
// The first number format id a workbook may define for itself.
constexpr unsigned kFirstCustomFormat = 164;

bool IsHighSurrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

// The part of a shared string that goes into one record: a number of its
// UTF-16 code units, one byte each when all are below U+0100 ("compressed"),
// else two bytes each.
struct TStringPiece {
  std::size_t Units = 0;
  bool Compressed = true;
};

// The piece of the code units (little-endian, count of them) from unit
// `from` on that fills at most room bytes; the form that takes more units
// wins. A surrogate pair is never split: a piece that would end between its
// halves ends before it.
TStringPiece FitPiece(const unsigned char* units, std::size_t count, std::size_t from, std::size_t room) {
  // narrow counts units whose high byte is zero; surrogate units never have one, so a compressed
  // piece never splits a pair. Example: room 5 and "ab€" gives narrow 2 (it stops at €) and wide
  // min(3, 2) = 2, and the tie goes to the compressed form of 2 units.
  const std::size_t left = count - from;
  const std::size_t narrowMost = std::min(left, room);
  std::size_t narrow = 0;
  while (narrow < narrowMost && units[2 * (from + narrow) + 1] == 0) ++narrow;
  std::size_t wide = std::min(left, room / 2);
  // The pair check applies only when the piece ends before the string does: a lone emoji with room
  // 2 gives wide 1, its last unit is the high half, so wide drops to 0.
  if (wide > 0 && wide < left) {
    const std::size_t last = 2 * (from + wide - 1);
    if (IsHighSurrogate(units[last] | (units[last + 1] << 8))) --wide;
  }
  if (narrow >= wide) return {narrow, true};
  return {wide, false};
}

void AppendPiece(std::string& record, const unsigned char* units, std::size_t from, TStringPiece piece) {
  // Units are little-endian, so each unit's low byte sits at an even offset; the compressed form
  // copies only those bytes.
  const char* data = reinterpret_cast<const char*>(units) + 2 * from;
  if (!piece.Compressed) {
    record.append(data, 2 * piece.Units);
    return;
  }
  for (std::size_t i = 0; i < piece.Units; ++i) record += data[2 * i];
}

// Where a bucket of the EXTSST index starts: the stream position of its
// first string, here from the start of the SST record, and that string's
// offset in the record holding it, the record's header included.
struct TStringBucket {
  // Counted from the start of the SST record; ExtSst adds the SST's stream position.
  std::uint64_t Offset = 0;
  // Includes the 4-byte record header: the first string of an SST sits after the two counts, at 4
  // + 8 = 12.
  unsigned RecordOffset = 0;
};

// Strings per EXTSST bucket: at least 8, and no more than 128 buckets.
std::uint32_t StringsPerBucket(std::uint32_t strings) { return std::max<std::uint32_t>(8, (strings + 127) / 128); }

// One sheet's state across reading and writing. Existing and OldOffset locate its old records in
// stream_, Written with CellStart and CellLength its new records in the cell scratch file; the
// First and Last bounds are -1 while it has no cell, and Scanned means LastRow and LastCol are
// known.
struct TXlsSheet {
  std::string Name;
  bool Existing = false;
  std::size_t OldOffset = 0;
  bool Written = false;        // its cells are in the scratch file
  std::uint64_t CellStart = 0, CellLength = 0;
  int FirstRow = -1, LastRow = -1, FirstCol = -1, LastCol = -1;
  bool Scanned = false;
};

// At most one sheet is open for writing (current_, -1 when none); row_, col_ and minRow_ enforce
// the writing order within it.
class TXlsWorkbook : public TSheetListWorkbook<TXlsSheet> {
public:
  TXlsWorkbook(const std::string& path, bool readExisting, const std::string& outputPath)
      : path_(path), outputPath_(outputPath) {
    // Only the global records are parsed here; a sheet's cells are read when first needed.
    if (readExisting) ReadExisting();
  }

  void DeleteSheet(int index) override {
    CheckIndex(index);
    // The open sheet's cell range in the scratch file is still growing, so it cannot be removed.
    if (index == current_) throw Exception("The sheet being written cannot be deleted");
    EraseSheet(index);
  }

  void InsertSheet(int position, const std::string& name) override {
    TXlsSheet sheet;
    // A new sheet has no old cells, so it counts as scanned with LastRow and LastCol at -1.
    sheet.Name = std::string(Utf8Left(name, 31));
    sheet.Scanned = true;
    InsertSheetAt(position, std::move(sheet));
  }

  // -1 when the sheet has no cell.
  int LastUsedRow(int index) override { return Scan(index).LastRow; }
  int LastUsedCol(int index) override { return Scan(index).LastCol; }

  void ReadCells(int index, const std::function<bool(const TWorkbookCell&)>& visit) override {
    CheckIndex(index);
    const TXlsSheet& sheet = sheets_[static_cast<std::size_t>(index)];
    // A sheet written this session had its old cells copied to the scratch file and is not read
    // back; a new sheet has no old cells.
    if (!sheet.Existing || sheet.Written) return;
    VisitOldCells(sheet, visit);
  }

  void SelectSheet(int index) override {
    CheckIndex(index);
    if (index == current_) return;
    TXlsSheet& sheet = sheets_[static_cast<std::size_t>(index)];
    // A finished sheet's range in the scratch file is closed; writing it again would split it.
    if (sheet.Written) throw Exception("A finished sheet cannot be written again");
    // The previous sheet is closed first, so its CellLength ends where this sheet's CellStart
    // begins.
    FinishSheet();
    EnsureScratch();
    sheet.CellStart = cells_->Size();
    sheet.Written = true;
    current_ = index;
    minRow_ = 0;
    if (sheet.Existing) {
      // Its cells stay; the new rows go below them.
      sheet.FirstRow = sheet.LastRow = sheet.FirstCol = sheet.LastCol = -1;
      // Copying goes straight through PutNumberCell and PutTextCell, past BeginCell's order check,
      // and Track rebuilds the bounds reset just above. minRow_ then follows the old cells: old
      // cells down to row 9 let new writes start at row 10; no old cells give -1 + 1 = 0.
      CopyOldCells(sheet);
      minRow_ = sheet.LastRow + 1;
    }
    // row_ at -1 lets the first cell go to any row from minRow_ on.
    row_ = -1;
  }

  void SetText(int row, int col, std::string_view text) override {
    CheckCellTextLength(text, true);
    PutTextCell(BeginCell(row, col), row, col, text);
  }

  void SetNumber(int row, int col, double value) override { PutNumberCell(BeginCell(row, col), row, col, value); }

  int NumberFormatStyle(std::string_view code) override {
    // The same code text reuses its format: with no format added yet, "0.00" gets id 164 and cell
    // format 16, "yyyy" then 165 and 17, and "0.00" again 16.
    for (const auto& [id, text] : formats_)
      if (text == code) return XfOfFormat(id);
    const unsigned id = nextFormatId_++;
    formats_.emplace_back(id, std::string(code));
    return XfOfFormat(id);
  }

  void SetStyledNumber(int row, int col, double value, int style) override {
    PutNumberCell(BeginCell(row, col), row, col, value, style);
  }

  void Save() override {
    // Closes the open sheet so its CellLength is set.
    FinishSheet();
    EnsureScratch();
    // Sheets not written keep their cells.
    for (std::size_t i = 0; i < sheets_.size(); ++i) {
      TXlsSheet& sheet = sheets_[i];
      if (sheet.Written) continue;
      sheet.CellStart = cells_->Size();
      sheet.Written = true;
      if (sheet.Existing) {
        sheet.FirstRow = sheet.LastRow = sheet.FirstCol = sheet.LastCol = -1;
        CopyOldCells(sheet);
      }
      sheet.CellLength = cells_->Size() - sheet.CellStart;
    }
    // Checked after the loop; only a workbook with no sheet at all raises.
    if (sheets_.empty()) throw Exception("A workbook needs at least one sheet");
    WriteFile();
  }

private:
  void EnsureScratch() {
    // Both scratch files are made together on first need; a session that only reads creates none.
    if (!cells_) {
      cells_ = std::make_unique<TScratchFile>();
      strings_ = std::make_unique<TScratchFile>();
    }
  }

  // --- reading

  void ReadExisting() {
    // The whole stream stays in memory for VisitOldCells.
    stream_ = ReadWorkbookStream(path_);
    TBiffReader reader(stream_, 0);
    TRecord record;
    // The first record must be 0x0809 with 0x0600 in its first field, the same values GlobalsHead
    // and SheetHead write.
    if (!reader.Next(record) || record.Type != 0x0809 || Get16(record.Body, 0) != 0x0600)
      throw Exception("\"" + path_ + "\" is no Excel 97 workbook");
    // The globals end at the first 0x000A record, the same record WriteFile writes after the
    // EXTSST.
    while (reader.Next(record) && record.Type != 0x000A) {
      if (record.Type == 0x0085) {
        // A sheet record gives the stream position of the sheet's 0x0809 record, a kind byte at 5
        // and the name from 6 with a one-byte count.
        const std::uint32_t offset = Get32(record.Body, 0);
        const unsigned kind = Get8(record.Body, 5);
        if (kind != 0) continue;  // charts and macro sheets are not kept
        TXlsSheet sheet;
        // A sheet's name has at most 31 characters (only a damaged file
        // holds a longer one): the name read is the name the sheet keeps.
        sheet.Name = std::string(Utf8Left(ReadUnicodeString(record.Body, 6, true), 31));
        sheet.Existing = true;
        sheet.OldOffset = offset;
        sheets_.push_back(std::move(sheet));
      } else if (record.Type == 0x00FC) {
        // ReadSharedStrings consumes the CONTINUE records that follow through the same reader.
        oldStrings_ = ReadSharedStrings(record.Body, reader);
      } else if (record.Type == 0x041E) {  // FORMAT
        oldFormats_[Get16(record.Body, 0)] = ReadUnicodeString(record.Body, 2, false);
      } else if (record.Type == 0x00E0) {  // XF
        // The number format id of each XF sits at body offset 2; pushed in file order, so the
        // vector index is the XF index that cell records carry.
        oldXfFormats_.push_back(Get16(record.Body, 2));
      }
    }
    RefreshNames();
  }

  void VisitOldCells(const TXlsSheet& sheet, const std::function<bool(const TWorkbookCell&)>& visit) {
    // The sheet's records start at its offset and must begin with a 0x0809 record.
    TBiffReader reader(stream_, sheet.OldOffset);
    TRecord record;
    if (!reader.Next(record) || record.Type != 0x0809) throw Exception("Sheet \"" + sheet.Name + "\" cannot be read");
    TWorkbookCell cell;
    // A number also carries its text: 1234.5 is handed over with Text "1234.5".
    auto number = [&](double value) {
      cell.IsNumber = true;
      cell.Number = value;
      cell.Text = NumberText(value);
      return visit(cell);
    };
    auto text = [&](std::string value) {
      cell.IsNumber = false;
      cell.Text = std::move(value);
      return visit(cell);
    };
    // Records up to the sheet's first 0x000A record; kinds not listed fall to the default case and
    // are skipped.
    while (reader.Next(record) && record.Type != 0x000A) {
      const std::string& b = record.Body;
      bool go = true;
      switch (record.Type) {
        case 0x00FD:  // LABELSST
          cell.Row = static_cast<int>(Get16(b, 0));
          cell.Col = static_cast<int>(Get16(b, 2));
          // oldXf_ is set before the visitor runs, so CopiedNumberXf can read it from inside the
          // callback.
          oldXf_ = Get16(b, 4);
          // An index beyond the old shared strings yields no cell.
          if (const std::uint32_t i = Get32(b, 6); i < oldStrings_.size()) go = text(oldStrings_[i]);
          break;
        case 0x0204:  // LABEL
          cell.Row = static_cast<int>(Get16(b, 0));
          cell.Col = static_cast<int>(Get16(b, 2));
          oldXf_ = Get16(b, 4);
          go = text(ReadUnicodeString(b, 6, false));
          break;
        case 0x0203:  // NUMBER
          cell.Row = static_cast<int>(Get16(b, 0));
          cell.Col = static_cast<int>(Get16(b, 2));
          oldXf_ = Get16(b, 4);
          go = number(GetDouble(b, 6));
          break;
        case 0x027E:  // RK
          cell.Row = static_cast<int>(Get16(b, 0));
          cell.Col = static_cast<int>(Get16(b, 2));
          oldXf_ = Get16(b, 4);
          go = number(RkValue(Get32(b, 6)));
          break;
        case 0x00BD: {  // MULRK
          cell.Row = static_cast<int>(Get16(b, 0));
          const int first = static_cast<int>(Get16(b, 2));
          // Row, first column, then 6-byte pairs of XF and RK, then 2 bytes of last column: three
          // cells give a 24-byte body and (24 - 6) / 6 = 3.
          const std::size_t count = (b.size() - 6) / 6;
          for (std::size_t k = 0; k < count && go; ++k) {
            cell.Col = first + static_cast<int>(k);
            oldXf_ = Get16(b, 4 + 6 * k);
            go = number(RkValue(Get32(b, 4 + 6 * k + 2)));
          }
          break;
        }
        case 0x0205:  // BOOLERR: the value as a number
          cell.Row = static_cast<int>(Get16(b, 0));
          cell.Col = static_cast<int>(Get16(b, 2));
          oldXf_ = Get16(b, 4);
          // Byte 6 holds the value and byte 7 the error flag; only a boolean passes, as 0 or 1,
          // and an error code yields no cell.
          if (Get8(b, 7) == 0) go = number(Get8(b, 6));
          break;
        case 0x0006: {  // FORMULA: its last result
          cell.Row = static_cast<int>(Get16(b, 0));
          cell.Col = static_cast<int>(Get16(b, 2));
          oldXf_ = Get16(b, 4);
          // The result sits in the 8 bytes at 6; 0xFFFF in their last two bytes marks a result
          // that is no number, and byte 6 then gives its kind: 0 text, 1 boolean with its value at
          // 8, any other kind yields no cell.
          if (Get16(b, 12) != 0xFFFF) {
            go = number(GetDouble(b, 6));
          } else if (Get8(b, 6) == 0) {
            // The text comes in the STRING record after the formula, past a
            // shared, array or table formula record; any other record is
            // read by this loop again.
            TRecord next;
            std::size_t before = reader.Position();
            while (reader.Next(next) && (next.Type == 0x04BC || next.Type == 0x0221 || next.Type == 0x0236))
              before = reader.Position();
            // Position() != before holds only when the last Next call really read a record this
            // round; otherwise next may hold a skipped record, and the reader is put back.
            if (next.Type == 0x0207 && reader.Position() != before)
              go = text(ReadUnicodeString(next.Body, 0, false));
            else
              reader.Rewind(before);
          } else if (Get8(b, 6) == 1) {
            go = number(Get8(b, 8));
          }
          break;
        }
        default:
          break;
      }
      // A visitor that returns false ends the walk at once.
      if (!go) return;
    }
  }

  TXlsSheet& Scan(int index) {
    CheckIndex(index);
    TXlsSheet& sheet = sheets_[static_cast<std::size_t>(index)];
    if (!sheet.Scanned) {
      // Only the largest row and column are taken; FirstRow and FirstCol stay as they were.
      VisitOldCells(sheet, [&](const TWorkbookCell& cell) {
        sheet.LastRow = std::max(sheet.LastRow, cell.Row);
        sheet.LastCol = std::max(sheet.LastCol, cell.Col);
        return true;
      });
      sheet.Scanned = true;
    }
    return sheet;
  }

  // The cell format for a number copied from the workbook read: the same
  // number format (a date keeps showing as a date), the plain one otherwise.
  int CopiedNumberXf() {
    // An XF index beyond those read, or format id 0, gives the plain cell format.
    if (oldXf_ >= oldXfFormats_.size()) return kPlainXf;
    const unsigned id = oldXfFormats_[oldXf_];
    if (id == 0) return kPlainXf;
    const auto format = oldFormats_.find(id);
    if (format != oldFormats_.end()) return NumberFormatStyle(format->second);
    // Built-in ids below 164 need no FORMAT record and are reused by id; a custom id without a
    // FORMAT record falls back to the plain format.
    return id < kFirstCustomFormat ? XfOfFormat(id) : kPlainXf;  // a built-in format
  }

  void CopyOldCells(TXlsSheet& sheet) {
    VisitOldCells(sheet, [&](const TWorkbookCell& cell) {
      // Old text becomes a new shared string with the plain cell format; a number keeps its number
      // format through CopiedNumberXf.
      if (cell.IsNumber)
        PutNumberCell(sheet, cell.Row, cell.Col, cell.Number, CopiedNumberXf());
      else
        PutTextCell(sheet, cell.Row, cell.Col, cell.Text);
      return true;
    });
    // Track has now set the bounds, so scanning again is not needed.
    sheet.Scanned = true;
  }

  // --- writing

  TXlsSheet& BeginCell(int row, int col) {
    // Requires a sheet selected by SelectSheet.
    if (current_ < 0) throw Exception("No sheet is selected for writing");
    if (row > 65535 || col > 255) throw Exception("An Excel 97 sheet holds 65536 rows and 256 columns");
    // Cells go in rows top to bottom and within a row left to right: after (5, 2), both (5, 3) and
    // (6, 0) are taken, while (5, 2) and (4, 9) raise.
    if (row < row_ || row < minRow_ || (row == row_ && col <= col_))
      throw Exception("Cells of a sheet are written upwards only");
    row_ = row;
    col_ = col;
    return sheets_[static_cast<std::size_t>(current_)];
  }

  void PutTextCell(TXlsSheet& sheet, int row, int col, std::string_view text) {
    // A LABELSST body is 10 bytes: row, column, cell format 15 (kPlainXf) and the shared string
    // index.
    const std::uint32_t index = AddString(text);
    buffer_.clear();
    Put16(buffer_, 0x00FD);
    Put16(buffer_, 10);
    Put16(buffer_, static_cast<unsigned>(row));
    Put16(buffer_, static_cast<unsigned>(col));
    Put16(buffer_, 15);
    Put32(buffer_, index);
    Track(sheet, row, col);
    cells_->Write(buffer_);
  }

  void PutNumberCell(TXlsSheet& sheet, int row, int col, double value, int xf = kPlainXf) {
    buffer_.clear();
    // A NUMBER body is 14 bytes: row, column, cell format and the double.
    Put16(buffer_, 0x0203);
    Put16(buffer_, 14);
    Put16(buffer_, static_cast<unsigned>(row));
    Put16(buffer_, static_cast<unsigned>(col));
    Put16(buffer_, static_cast<unsigned>(xf));
    PutDouble(buffer_, value);
    Track(sheet, row, col);
    cells_->Write(buffer_);
  }

  static void Track(TXlsSheet& sheet, int row, int col) {
    // A first bound of -1 means unset, so the first cell sets it whatever its value.
    if (sheet.FirstRow < 0 || row < sheet.FirstRow) sheet.FirstRow = row;
    if (row > sheet.LastRow) sheet.LastRow = row;
    if (sheet.FirstCol < 0 || col < sheet.FirstCol) sheet.FirstCol = col;
    if (col > sheet.LastCol) sheet.LastCol = col;
  }

  // Appends the string to the shared strings file: its count of UTF-16
  // code units, then the code units.
  std::uint32_t AddString(std::string_view text) {
    wide_.clear();
    AppendUtf16(wide_, text);
    // Only a text of another workbook can be longer; it loses no half of a
    // surrogate pair.
    if (wide_.size() > 65535) wide_.resize(IsHighSurrogate(wide_[65534]) ? 65534 : 65535);
    stringBytes_.clear();
    // The count field is 16 bits: 70000 units are cut to 65535, or to 65534 when unit 65534 is a
    // high surrogate.
    Put16(stringBytes_, static_cast<unsigned>(wide_.size()));
    for (char16_t c : wide_) Put16(stringBytes_, c);
    strings_->Write(stringBytes_);
    // The index is the string's place in write order; WriteSharedStrings emits in the same order,
    // so the LABELSST index matches.
    return stringCount_++;
  }

  // The cell format added for a number format (the plain one once Excel 97
  // would take no more).
  int XfOfFormat(unsigned id) {
    // Linear search; cell format 16 + i belongs to xfFormats_[i]. After 4000 added formats every
    // new number format shows as plain.
    for (std::size_t i = 0; i < xfFormats_.size(); ++i)
      if (xfFormats_[i] == id) return kFirstAddedXf + static_cast<int>(i);
    if (xfFormats_.size() >= kMaxAddedXfs) return kPlainXf;
    xfFormats_.push_back(id);
    return kFirstAddedXf + static_cast<int>(xfFormats_.size()) - 1;
  }

  void FinishSheet() {
    if (current_ < 0) return;
    TXlsSheet& sheet = sheets_[static_cast<std::size_t>(current_)];
    // The length runs from CellStart to the current end of the scratch file.
    sheet.CellLength = cells_->Size() - sheet.CellStart;
    current_ = -1;
  }

  // The SST record and its CONTINUE records, read from the strings file and
  // handed to sink record by record; returns where the EXTSST buckets start.
  // A string's header (count and flags) shares its record with the first
  // character; the characters may go on in the next records, each piece
  // starting with its own flags byte (compressed or not), and no piece ends
  // inside a code unit or between the halves of a surrogate pair.
  template <typename Sink>
  std::vector<TStringBucket> WriteSharedStrings(Sink&& sink) {
    std::vector<TStringBucket> buckets;
    // StringsPerBucket(1000) is max(8, 8) = 8, giving 125 buckets; 20000 strings give 157 per
    // bucket and 128 buckets.
    const std::uint32_t perBucket = StringsPerBucket(stringCount_);
    std::string record, out;
    record.reserve(kMaxRecord);
    std::uint64_t handed = 0;  // bytes of the records before this one
    Put32(record, stringCount_);  // every text cell has a string of its own
    Put32(record, stringCount_);
    unsigned type = 0x00FC;
    auto flush = [&]() {
      out.clear();
      PutRecord(out, type, record);
      sink(std::string_view(out));
      handed += out.size();
      record.clear();
      type = 0x003C;
    };
    std::uint32_t index = 0;
    auto emit = [&](const unsigned char* units, std::size_t count) {
      // Starting a string needs 3 bytes (count and flags) in the current record, plus room for at
      // least one character.
      const std::size_t room = kMaxRecord - record.size();
      TStringPiece piece;
      if (room >= 3) piece = FitPiece(units, count, 0, room - 3);
      // A new CONTINUE starts when the header would not fit, or when no character fits with it; an
      // empty string needs only its header.
      if (room < 3 || (count > 0 && piece.Units == 0)) {
        flush();
        piece = FitPiece(units, count, 0, kMaxRecord - 3);
      }
      if (index++ % perBucket == 0)
        buckets.push_back({handed + 4 + record.size(), static_cast<unsigned>(4 + record.size())});
      Put16(record, static_cast<unsigned>(count));
      record += piece.Compressed ? '\x00' : '\x01';
      AppendPiece(record, units, 0, piece);
      // Remaining characters fill CONTINUE records with kMaxRecord - 1 bytes of room after their
      // flags byte: a first string of 10000 one-byte characters puts 8213 in the SST and the other
      // 1787 in one CONTINUE.
      for (std::size_t at = piece.Units; at < count; at += piece.Units) {
        flush();
        piece = FitPiece(units, count, at, kMaxRecord - 1);
        record += piece.Compressed ? '\x00' : '\x01';
        AppendPiece(record, units, at, piece);
      }
    };
    std::string pending;
    // Only whole strings (count plus 2 * count bytes) are emitted; a string cut at a chunk
    // boundary waits in pending for the next chunk.
    auto consume = [&](bool final) {
      std::size_t at = 0;
      while (at + 2 <= pending.size()) {
        const std::size_t count = Get16(pending, at);
        if (at + 2 + 2 * count > pending.size()) break;
        emit(reinterpret_cast<const unsigned char*>(pending.data()) + at + 2, count);
        at += 2 + 2 * count;
      }
      pending.erase(0, at);
      if (final && !pending.empty()) throw Exception("The shared strings are damaged");
    };
    strings_->ReadRange(0, strings_->Size(), [&](std::string_view chunk) {
      pending.append(chunk);
      consume(false);
    });
    consume(true);
    // The last record is always emitted, so a workbook without text still gets an SST holding only
    // its two counts.
    flush();
    return buckets;
  }

  // The EXTSST record: the strings per bucket, then per bucket the stream
  // position of its first string (the SST record starting at sstAt) and that
  // string's offset in its record.
  std::string ExtSst(const std::vector<TStringBucket>& buckets, std::uint64_t sstAt) const {
    std::string body, out;
    // The same count as in WriteSharedStrings, since both derive it from stringCount_.
    Put16(body, StringsPerBucket(stringCount_));
    for (const TStringBucket& bucket : buckets) {
      // The bucket offset is relative to the SST record; adding sstAt makes it a stream position.
      Put32(body, static_cast<std::uint32_t>(sstAt + bucket.Offset));
      Put16(body, bucket.RecordOffset);
      Put16(body, 0);
    }
    PutRecord(out, 0x00FF, body);
    return out;
  }

  // The globals up to the shared strings.
  std::string GlobalsHead(const std::vector<std::uint32_t>& sheetOffsets) {
    // Written in this order: 0x0809 record, code page, window, fonts, number formats, cell
    // formats, style, one sheet record per sheet. The size depends only on the count of offsets,
    // not on their values.
    std::string g;
    std::string body;
    auto bof = [](unsigned kind) {
      std::string b;
      Put16(b, 0x0600);
      Put16(b, kind);
      Put16(b, 0x0DBB);
      Put16(b, 0x07CC);
      Put32(b, 0);
      Put32(b, 0x06);
      return b;
    };
    PutRecord(g, 0x0809, bof(0x0005));
    body.clear();
    Put16(body, 1200);
    PutRecord(g, 0x0042, body);  // CODEPAGE: UTF-16
    body.clear();
    for (unsigned v : {0u, 0u, 0x4000u, 0x2000u, 0x38u, 0u, 0u, 1u, 0x258u}) Put16(body, v);
    PutRecord(g, 0x003D, body);  // WINDOW1
    for (int i = 0; i < 5; ++i) {
      if (i == 4) continue;  // font index 4 does not exist
      body.clear();
      for (unsigned v : {200u, 0u, 0x7FFFu, 400u, 0u}) Put16(body, v);
      body += std::string(4, '\0');  // underline, family, charset, reserved
      body += '\x05';
      body += '\x00';
      body += "Arial";
      PutRecord(g, 0x0031, body);
    }
    for (const auto& [id, code] : formats_) {
      body.clear();
      Put16(body, id);
      std::u16string text;
      AppendUtf16(text, code);
      // A FORMAT text holds at most 255 units and is written as two-byte characters (flag 1).
      if (text.size() > 255) text.resize(255);
      Put16(body, static_cast<unsigned>(text.size()));
      body += '\x01';
      for (char16_t c : text) Put16(body, c);
      PutRecord(g, 0x041E, body);  // FORMAT
    }
    const std::string styleXf("\x00\x00\x00\x00\xF5\xFF\x20\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xC0\x20", 20);
    const std::string cellXf("\x00\x00\x00\x00\x01\x00\x20\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xC0\x20", 20);
    // Style formats take indices 0 to 14, the plain cell format 15, and the added ones follow from
    // 16, matching XfOfFormat.
    for (int i = 0; i < kPlainXf; ++i) PutRecord(g, 0x00E0, styleXf);
    PutRecord(g, 0x00E0, cellXf);
    for (unsigned id : xfFormats_) {
      // The plain cell format with its number format, marked as its own.
      std::string xf = cellXf;
      // Bytes 2 and 3 hold the number format id, the same offset ReadExisting reads an XF's format
      // from.
      xf[2] = static_cast<char>(id & 0xFF);
      xf[3] = static_cast<char>(id >> 8);
      xf[9] = '\x04';
      PutRecord(g, 0x00E0, xf);
    }
    PutRecord(g, 0x0293, std::string("\x00\x80\x00\xFF", 4));  // STYLE: Normal
    for (std::size_t i = 0; i < sheets_.size(); ++i) {
      body.clear();
      // The stream position of the sheet's 0x0809 record, as WriteFile computed it.
      Put32(body, sheetOffsets[i]);
      body += '\0';  // visible
      body += '\0';  // worksheet
      std::u16string name;
      AppendUtf16(name, sheets_[i].Name);
      // The one-byte count counts UTF-16 units, so a name is cut to 31 of them.
      if (name.size() > 31) name.resize(31);
      body += static_cast<char>(name.size());
      body += '\x01';
      for (char16_t c : name) Put16(body, c);
      PutRecord(g, 0x0085, body);
    }
    return g;
  }

  std::string SheetHead(const TXlsSheet& sheet, bool first) {
    std::string s;
    std::string body;
    Put16(body, 0x0600);
    Put16(body, 0x0010);
    Put16(body, 0x0DBB);
    Put16(body, 0x07CC);
    Put32(body, 0);
    Put32(body, 0x06);
    PutRecord(s, 0x0809, body);
    body.clear();
    const bool empty = sheet.LastRow < 0;
    // One past the last row and column: cells A1 to C10 give rows 0 to 10 and columns 0 to 3; an
    // empty sheet gives all zeros.
    Put32(body, empty ? 0 : static_cast<std::uint32_t>(sheet.FirstRow));
    Put32(body, empty ? 0 : static_cast<std::uint32_t>(sheet.LastRow + 1));
    Put16(body, empty ? 0 : static_cast<unsigned>(sheet.FirstCol));
    Put16(body, empty ? 0 : static_cast<unsigned>(sheet.LastCol + 1));
    Put16(body, 0);
    PutRecord(s, 0x0200, body);  // DIMENSIONS
    body.clear();
    Put16(body, first ? 0x06B6 : 0x00B6);
    for (unsigned v : {0u, 0u, 0x40u, 0u, 0u, 0u}) Put16(body, v);
    Put32(body, 0);
    PutRecord(s, 0x023E, body);  // WINDOW2
    return s;
  }

  // Writes the compound document: header, workbook stream, directory, FAT.
  void WriteFile() {
    const std::size_t sheetCount = sheets_.size();
    std::vector<std::string> heads;
    // Sheet heads are built first, since their sizes feed the offsets.
    for (std::size_t i = 0; i < sheetCount; ++i) heads.push_back(SheetHead(sheets_[i], i == 0));
    // The globals' size does not depend on the offsets' values.
    std::vector<std::uint32_t> offsets(sheetCount, 0);
    std::uint64_t sharedSize = 0;
    const std::vector<TStringBucket> buckets =
        WriteSharedStrings([&](std::string_view record) { sharedSize += record.size(); });
    const std::uint64_t sstAt = GlobalsHead(offsets).size();
    const std::string extSst = ExtSst(buckets, sstAt);
    // The 4 is the EOF record after the EXTSST. Example: globals of 1000 bytes, SST records of
    // 5000 and an EXTSST of 30 put the first sheet at 6034.
    std::uint64_t at = sstAt + sharedSize + extSst.size() + 4;
    for (std::size_t i = 0; i < sheetCount; ++i) {
      if (at > 0xFFFFFFFFu) throw Exception("The workbook is too large for an Excel 97 file");
      offsets[i] = static_cast<std::uint32_t>(at);
      // Each sheet takes its head, its cell records and a 4-byte EOF.
      at += heads[i].size() + sheets_[i].CellLength + 4;
    }
    const std::string globals = GlobalsHead(offsets);
    // At least 4096 bytes, the cutoff written into the header, so readers look for the stream in
    // regular sectors and no mini stream is needed.
    std::uint64_t streamSize = std::max<std::uint64_t>(at, 4096);

    // 512-byte sectors, as the shift 9 in the header states.
    const std::uint64_t streamSectors = (streamSize + 511) / 512;
    const std::uint64_t dirSectors = 1;
    std::uint64_t fatSectors = 1, difatSectors = 0;
    // FAT and DIFAT sectors need FAT entries themselves, so the counts are recomputed until
    // stable; each FAT sector covers 128 sectors and, past 109 FAT sectors, each DIFAT sector
    // lists 127 more. A 4096-byte stream takes 8 sectors, total 10, one FAT sector.
    for (;;) {
      const std::uint64_t total = streamSectors + dirSectors + fatSectors + difatSectors;
      const std::uint64_t needFat = (total + 127) / 128;
      const std::uint64_t needDifat = needFat > 109 ? (needFat - 109 + 126) / 127 : 0;
      if (needFat == fatSectors && needDifat == difatSectors) break;
      fatSectors = needFat;
      difatSectors = needDifat;
    }
    // Stream sectors come first from 0, then one directory sector, the FAT sectors and the DIFAT
    // sectors.
    const std::uint32_t dirStart = static_cast<std::uint32_t>(streamSectors);
    const std::uint32_t fatStart = dirStart + 1;
    const std::uint32_t difatStart = fatStart + static_cast<std::uint32_t>(fatSectors);

    // Checked before the file is created: a workbook opened with no output path cannot be saved.
    if (outputPath_.empty()) throw Exception("The workbook \"" + path_ + "\" was opened for reading only");
    std::FILE* file = std::fopen(outputPath_.c_str(), "wb");
    if (!file) throw EFileOutputError("Cannot create \"" + outputPath_ + "\": " + std::strerror(errno));
    // The guard closes the file if a write raises; it is released at the end so fclose's result
    // can be checked.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> guard(file, std::fclose);
    auto write = [&](std::string_view data) {
      if (!data.empty() && std::fwrite(data.data(), 1, data.size(), file) != data.size())
        throw EFileOutputError("Cannot write \"" + path_ + "\": " + std::strerror(errno));
    };

    std::string header(kSignature, 8);
    header += std::string(16, '\0');
    // The values land where ReadWorkbookStream reads them: 9 at 30 (512-byte sectors), 6 at 32
    // (64-byte mini sectors), then the FAT count at 44, the directory start at 48, the cutoff 4096
    // at 56, no mini FAT at 60, the DIFAT at 68 and 72, and 109 FAT sector ids from 76, 512 bytes
    // in all.
    for (unsigned v : {0x003Eu, 0x0003u, 0xFFFEu, 9u, 6u, 0u, 0u, 0u}) Put16(header, v);
    Put32(header, 0);  // directory sectors (version 3)
    Put32(header, static_cast<std::uint32_t>(fatSectors));
    Put32(header, dirStart);
    Put32(header, 0);
    Put32(header, 4096);
    Put32(header, kEndOfChain);
    Put32(header, 0);
    Put32(header, difatSectors ? difatStart : kEndOfChain);
    Put32(header, static_cast<std::uint32_t>(difatSectors));
    for (std::uint32_t i = 0; i < 109; ++i) Put32(header, i < fatSectors ? fatStart + i : kFreeSect);
    write(header);

    // The stream is written in the order the offsets assumed: globals, SST, EXTSST, EOF, then each
    // sheet.
    write(globals);
    WriteSharedStrings(write);
    write(extSst);
    write(std::string("\x0A\x00\x00\x00", 4));  // EOF
    for (std::size_t i = 0; i < sheetCount; ++i) {
      write(heads[i]);
      cells_->ReadRange(sheets_[i].CellStart, sheets_[i].CellLength, write);
      write(std::string("\x0A\x00\x00\x00", 4));  // EOF
    }
    // Pads the stream to a whole sector, and to 4096 bytes at least.
    write(std::string(streamSectors * 512 - at, '\0'));

    std::string dir;
    // Each entry is 128 bytes; the name length counts the terminator in bytes, so "Root Entry" (10
    // units) gives 22.
    auto entry = [&](std::u16string_view name, unsigned type, std::uint32_t child, std::uint32_t start,
                     std::uint64_t size) {
      std::string e;
      for (char16_t c : name) Put16(e, c);
      e.resize(64, '\0');
      Put16(e, name.empty() ? 0 : static_cast<unsigned>((name.size() + 1) * 2));
      e += static_cast<char>(type);
      e += '\x01';  // black
      Put32(e, kNoStream);
      Put32(e, kNoStream);
      Put32(e, child);
      e += std::string(16 + 4 + 16, '\0');
      Put32(e, start);
      Put32(e, static_cast<std::uint32_t>(size));
      Put32(e, 0);
      dir += e;
    };
    // The root's child is entry 1, the workbook stream; the root has no mini stream. Two empty
    // entries fill the directory sector to 4 * 128 = 512 bytes.
    entry(u"Root Entry", 5, 1, kEndOfChain, 0);
    entry(u"Workbook", 2, kNoStream, 0, streamSize);
    entry(u"", 0, kNoStream, 0, 0);
    entry(u"", 0, kNoStream, 0, 0);
    write(dir);

    std::vector<std::uint32_t> fat(fatSectors * 128, kFreeSect);
    // The stream's sectors are consecutive: sector s leads to s + 1 and the last ends the chain.
    for (std::uint32_t s = 0; s < streamSectors; ++s) fat[s] = s + 1 < streamSectors ? s + 1 : kEndOfChain;
    fat[dirStart] = kEndOfChain;
    for (std::uint32_t s = 0; s < fatSectors; ++s) fat[fatStart + s] = kFatSect;
    for (std::uint32_t s = 0; s < difatSectors; ++s) fat[difatStart + s] = kDifSect;
    std::string fatBytes;
    for (std::uint32_t v : fat) Put32(fatBytes, v);
    write(fatBytes);
    // Each DIFAT sector lists the 127 FAT sector ids that follow the first 109 and ends with the
    // next DIFAT sector or the end of the chain.
    for (std::uint32_t d = 0; d < difatSectors; ++d) {
      std::string sector;
      for (std::uint32_t k = 0; k < 127; ++k) {
        const std::uint64_t index = 109 + static_cast<std::uint64_t>(d) * 127 + k;
        Put32(sector, index < fatSectors ? fatStart + static_cast<std::uint32_t>(index) : kFreeSect);
      }
      Put32(sector, d + 1 < difatSectors ? difatStart + d + 1 : kEndOfChain);
      write(sector);
    }
    // Buffered write errors can surface only on flush or close, so both are checked.
    if (std::fflush(file) != 0) throw EFileOutputError("Cannot write \"" + path_ + "\": " + std::strerror(errno));
    if (std::fclose(guard.release()) != 0)
      throw EFileOutputError("Cannot write \"" + path_ + "\": " + std::strerror(errno));
  }

  std::string path_;
  std::string outputPath_;
  // The whole old workbook stream, read by VisitOldCells; oldStrings_ holds its shared strings in
  // SST order.
  std::string stream_;
  std::vector<std::string> oldStrings_;
  // Number formats of the workbook read: its FORMAT records by id, the
  // number format of each of its cell formats, and the cell format of the
  // cell VisitOldCells hands over.
  std::map<unsigned, std::string> oldFormats_;
  std::vector<unsigned> oldXfFormats_;
  unsigned oldXf_ = kPlainXf;
  // Number formats added (FORMAT records), and the number format of each
  // cell format added (cell format kFirstAddedXf + i).
  std::vector<std::pair<unsigned, std::string>> formats_;
  // Custom number format ids start at 164 and grow by one per new code text.
  unsigned nextFormatId_ = kFirstCustomFormat;
  std::vector<unsigned> xfFormats_;
  // cells_ holds the records of written sheets back to back; strings_ holds one entry (count, then
  // units) per text cell.
  std::unique_ptr<TScratchFile> cells_, strings_;
  std::uint32_t stringCount_ = 0;
  // row_ and col_ are the last cell written in the open sheet; minRow_ is the first row new cells
  // may use.
  int row_ = -1, col_ = -1, minRow_ = 0;
  std::string buffer_, stringBytes_;
  std::u16string wide_;
};

}  // namespace

// With readExisting false the workbook starts with no sheets; with an empty outputPath, Save
// raises.
std::unique_ptr<TWorkbook> OpenXlsWorkbook(const std::string& path, bool readExisting, const std::string& outputPath) {
  return std::make_unique<TXlsWorkbook>(path, readExisting, outputPath);
}

}  // namespace qb
