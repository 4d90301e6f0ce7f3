#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "writer/DataWriter.h"

namespace qb {

class TCodePageProbe;

// Looks at every text value on its way from the reader to a writer, as the
// writer's text needs ask: invalid UTF-8 is replaced by U+FFFD (one for each
// maximal ill-formed part, as decoders do), and characters the file's code
// page lacks are counted, since the file's conversion writes them as "?".
// Both are noted in the writer's remarks with the record and column.
// A value of ASCII text, or of valid text in a UTF file, costs one scan.
class TValueInspector {
public:
  TValueInspector();
  ~TValueInspector();

  // Settles what to look for; the code page's answers are kept while it
  // stays the same.
  void Settle(const TTextNeeds& needs);
  bool Active() const { return validUtf8_ || probe_ != nullptr; }
  // The code page whose missing characters are counted; empty when none.
  std::string CodePage() const;

  // The value the writer is to take: the same view, or one of this object's
  // buffer (valid until the next call).
  std::string_view Inspect(std::string_view value, int column, TValueRemarks& remarks);

private:
  std::string_view Sanitize(std::string_view value, int column, TValueRemarks& remarks);
  void CountUnrepresentable(std::string_view value, int column, TValueRemarks& remarks);

  bool validUtf8_ = false;
  std::unique_ptr<TCodePageProbe> probe_;
  std::string buffer_;
};

// The log's words for a run's remarks, one line per kind noted ("3
// characters that code page CP1252 lacks were written as \"?\", the first at
// record 2, column 1 [name]."), given the destination column names.
std::vector<std::string> DescribeValueRemarks(const TValueRemarks& remarks, const std::vector<std::string>& columns,
                                              const std::string& codePage);

}  // namespace qb
