#pragma once
#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/Error.h"

namespace qb {

// Reads the entries of a zip package (an Office Open XML workbook) with
// minizip: entry names, streamed or whole content, and raw copies into
// another package.
class TZipReader {
public:
  explicit TZipReader(const std::string& path) : path_(path), zip_(unzOpen64(path.c_str())) {
    if (!zip_) throw Exception("\"" + path + "\" is no Office Open XML package (zip)");
  }
  ~TZipReader() { unzClose(zip_); }
  TZipReader(const TZipReader&) = delete;
  TZipReader& operator=(const TZipReader&) = delete;

  // The names of the entries, in package order.
  std::vector<std::string> EntryNames();
  // The uncompressed content of an entry.
  std::string Read(const std::string& name);
  // Copies the entry into out as it is stored, without recompressing.
  void CopyRaw(const std::string& name, zipFile out);

  // Whether the package holds the entry (names compared ignoring case).
  bool Has(const std::string& name) { return unzLocateFile(zip_, name.c_str(), 2) == UNZ_OK; }

  // Streams the uncompressed entry to sink in chunks; sink returns false to stop.
  template <typename Sink>
  void Stream(const std::string& name, Sink&& sink) {
    if (unzLocateFile(zip_, name.c_str(), 2) != UNZ_OK || unzOpenCurrentFile(zip_) != UNZ_OK)
      throw Exception("Cannot read part " + name + " of \"" + path_ + "\"");
    std::vector<char> buffer(64 * 1024);
    for (;;) {
      const int n = unzReadCurrentFile(zip_, buffer.data(), static_cast<unsigned>(buffer.size()));
      if (n < 0) {
        unzCloseCurrentFile(zip_);
        throw Exception("Cannot read part " + name + " of \"" + path_ + "\"");
      }
      if (!sink(std::string_view(buffer.data(), static_cast<std::size_t>(n)), n == 0) || n == 0) break;
    }
    unzCloseCurrentFile(zip_);
  }

private:
  std::string path_;
  unzFile zip_;
};

}  // namespace qb
