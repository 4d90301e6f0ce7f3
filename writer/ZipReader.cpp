/*
 * Reads a zip package through one minizip handle whose current-entry position every method moves,
 * so calls must not interleave. EntryNames walks all entries, Read gathers Stream's chunks into
 * one string, and CopyRaw moves an entry's compressed bytes into a zip being written without
 * recompressing.
 */
#include "writer/ZipReader.h"

namespace qb {

std::vector<std::string> TZipReader::EntryNames() {
  std::vector<std::string> names;
  for (int rc = unzGoToFirstFile(zip_); rc == UNZ_OK; rc = unzGoToNextFile(zip_)) {
    char name[1024];
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip_, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
      throw Exception("Cannot read the entries of \"" + path_ + "\"");
    names.emplace_back(name);
  }
  return names;
}

std::string TZipReader::Read(const std::string& name) {
  std::string content;
  // The sink never stops early; the final empty chunk ends the loop.
  Stream(name, [&](std::string_view chunk, bool) {
    content.append(chunk);
    return true;
  });
  return content;
}

void TZipReader::CopyRaw(const std::string& name, zipFile out) {
  char stored[1024];
  unz_file_info64 info{};
  int method = 0, level = 0;
  // This lookup is case-sensitive (1), unlike Has and Stream (2); the raw open also returns the
  // entry's method and level.
  if (unzLocateFile(zip_, name.c_str(), 1) != UNZ_OK ||
      unzGetCurrentFileInfo64(zip_, &info, stored, sizeof stored, nullptr, 0, nullptr, 0) != UNZ_OK ||
      unzOpenCurrentFile2(zip_, &method, &level, 1) != UNZ_OK)
    throw Exception("Cannot read part " + name + " of \"" + path_ + "\"");
  zip_fileinfo zi{};
  zi.dosDate = info.dosDate;
  zi.internal_fa = info.internal_fa;
  zi.external_fa = info.external_fa;
  // Zip64 is needed once either size reaches the 32-bit limit 0xFFFFFFFF.
  const int zip64 = info.uncompressed_size >= 0xFFFFFFFFu || info.compressed_size >= 0xFFFFFFFFu;
  if (zipOpenNewFileInZip2_64(out, stored, &zi, nullptr, 0, nullptr, 0, nullptr, method, level, 1, zip64) != ZIP_OK) {
    // The source entry is closed before each throw so the handle can open another entry.
    unzCloseCurrentFile(zip_);
    throw Exception("Cannot write part " + name);
  }
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    const int n = unzReadCurrentFile(zip_, buffer.data(), static_cast<unsigned>(buffer.size()));
    if (n < 0) {
      unzCloseCurrentFile(zip_);
      throw Exception("Cannot read part " + name + " of \"" + path_ + "\"");
    }
    if (n == 0) break;
    if (zipWriteInFileInZip(out, buffer.data(), static_cast<unsigned>(n)) != ZIP_OK) {
      unzCloseCurrentFile(zip_);
      throw Exception("Cannot write part " + name);
    }
  }
  unzCloseCurrentFile(zip_);
  // A raw close needs the source's uncompressed size and CRC, which cannot be computed from
  // compressed data.
  if (zipCloseFileInZipRaw64(out, info.uncompressed_size, info.crc) != ZIP_OK)
    throw Exception("Cannot write part " + name);
}

}  // namespace qb
