// A user's existing ".xls" workbook (Excel 97: a compound document holding a
// BIFF8 stream), read and extended by the Excel writer.
//
// Input: either a whole compound document (it starts with the compound
// document signature), or the workbook stream alone, which the target wraps
// in a compound document first (so that the fuzzer works on the BIFF records
// rather than on the sector tables).

#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "fuzz/WorkbookFuzz.h"

using namespace qb;
using namespace qb::fuzz;

namespace {

constexpr std::string_view kSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFreeSect = 0xFFFFFFFF;
constexpr std::uint32_t kFatSect = 0xFFFFFFFD;

void Put16(std::string& out, std::size_t at, unsigned value) {
  out[at] = static_cast<char>(value & 0xFF);
  out[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}
void Put32(std::string& out, std::size_t at, std::uint32_t value) {
  Put16(out, at, value & 0xFFFF);
  Put16(out, at + 2, value >> 16);
}

// Sector 0 the allocation table, sector 1 the directory, the stream from
// sector 2 on; 512-byte sectors, no mini stream (the cutoff is 0).
std::string Wrap(std::string_view stream) {
  constexpr std::size_t kSector = 512;
  const std::size_t maxSectors = kSector / 4 - 2;
  if (stream.size() > maxSectors * kSector) stream = stream.substr(0, maxSectors * kSector);
  const std::size_t streamSectors = (stream.size() + kSector - 1) / kSector;
  std::string file(kSector * (3 + streamSectors), '\0');
  file.replace(0, 8, kSignature);
  Put16(file, 24, 0x3E);
  Put16(file, 26, 3);
  Put16(file, 28, 0xFFFE);
  Put16(file, 30, 9);  // 512-byte sectors
  Put16(file, 32, 6);  // 64-byte mini sectors
  Put32(file, 44, 1);  // one allocation table sector
  Put32(file, 48, 1);  // the directory
  Put32(file, 56, 0);  // every stream in the big sectors
  Put32(file, 60, kEndOfChain);
  Put32(file, 68, kEndOfChain);
  for (int i = 0; i < 109; ++i) Put32(file, 76 + 4 * i, i == 0 ? 0 : kFreeSect);
  const std::size_t fat = kSector;
  for (std::size_t i = 0; i < kSector / 4; ++i) Put32(file, fat + 4 * i, kFreeSect);
  Put32(file, fat, kFatSect);
  Put32(file, fat + 4, kEndOfChain);
  for (std::size_t i = 0; i < streamSectors; ++i)
    Put32(file, fat + 4 * (2 + i), i + 1 == streamSectors ? kEndOfChain : static_cast<std::uint32_t>(3 + i));
  const std::size_t dir = 2 * kSector;
  auto entry = [&](std::size_t at, std::u16string_view name, unsigned type, std::uint32_t start, std::uint32_t size) {
    for (std::size_t i = 0; i < name.size(); ++i) Put16(file, at + 2 * i, name[i]);
    Put16(file, at + 64, static_cast<unsigned>(2 * (name.size() + 1)));
    file[at + 66] = static_cast<char>(type);
    Put32(file, at + 68, kFreeSect);
    Put32(file, at + 72, kFreeSect);
    Put32(file, at + 76, kFreeSect);
    Put32(file, at + 116, start);
    Put32(file, at + 120, size);
  };
  entry(dir, u"Root Entry", 5, kEndOfChain, 0);
  entry(dir + 128, u"Workbook", 2, streamSectors ? 2 : kEndOfChain, static_cast<std::uint32_t>(stream.size()));
  Put32(file, dir + 76, 1);  // the root's child
  file.replace(3 * kSector, stream.size(), stream);
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string path = WorkFile("book.xls");
  WriteWorkFile(path, input.substr(0, 8) == kSignature ? std::string(input) : Wrap(input));
  ExerciseWorkbook(path, false);
  return 0;
}
