#include "writer/Workbook.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Error.h"
#include "platform/Utf8.h"
#include "writer/XlsWorkbook.h"
#include "writer/XlsxWorkbook.h"

namespace qb {

int TWorkbook::FindSheet(std::string_view name) const {
  const std::vector<std::string>& names = SheetNames();
  for (std::size_t i = 0; i < names.size(); ++i)
    if (SameText(names[i], name)) return static_cast<int>(i);
  return -1;
}

std::unique_ptr<TWorkbook> OpenWorkbookFile(const std::string& path, bool excel2007, bool readExisting) {
  return excel2007 ? OpenXlsxWorkbook(path, readExisting) : OpenXlsWorkbook(path, readExisting);
}

std::string ColumnLetters(int col) {
  std::string letters;
  for (int n = col + 1; n > 0; n = (n - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  return letters;
}

TSiblingTempFile::TSiblingTempFile(const std::string& target) : target_(target) {
  std::string pattern = target + ".tmpXXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) throw Exception("Cannot create a temporary file for \"" + target + "\": " + std::strerror(errno));
  // The workbook keeps the permission bits of the file it replaces.
  struct stat st {};
  if (stat(target.c_str(), &st) == 0)
    fchmod(fd, st.st_mode & 07777);
  else
    fchmod(fd, 0644);
  close(fd);
  path_ = pattern;
}

TSiblingTempFile::~TSiblingTempFile() {
  if (!committed_) std::remove(path_.c_str());
}

void TSiblingTempFile::Commit() {
  const int fd = open(path_.c_str(), O_RDONLY);
  if (fd < 0 || fsync(fd) != 0) {
    const int error = errno;
    if (fd >= 0) close(fd);
    throw Exception("Cannot write \"" + target_ + "\": " + std::strerror(error));
  }
  close(fd);
  if (std::rename(path_.c_str(), target_.c_str()) != 0)
    throw Exception("Cannot write \"" + target_ + "\": " + std::strerror(errno));
  committed_ = true;
}

}  // namespace qb
