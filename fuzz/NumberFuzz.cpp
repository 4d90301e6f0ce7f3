// Number and yes/no texts: the number formats of values that become SQL
// numbers, and every reader of yes/no and integer texts (session files,
// "config.ini", the registry, the column map).
//
// Input: a format byte (which number format to convert with, and the decimal
// separator), then the text.

#include <cstdint>
#include <string>

#include "base/SessionFile.h"
#include "format/NumberFormatParser.h"
#include "fuzz/FuzzSupport.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "source/FilterDataReader.h"

using namespace qb;
using namespace qb::fuzz;

namespace {

constexpr TNumberFormat kFormats[] = {TNumberFormat::nfNethedland, TNumberFormat::nfBoolean,
                                      TNumberFormat::nfHex,        TNumberFormat::nfDollar,
                                      TNumberFormat::nfNumberInt,  TNumberFormat::nfNumberLong,
                                      TNumberFormat::nfNormal,     TNumberFormat::nfUndefined};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  TNumberFormatParser parser((data[0] & 0x80) ? ',' : '.');

  const TNumberFormat detected = parser.DetectNumberFormat(text);
  FuzzCheck(detected != TNumberFormat::nfUndefined, text);
  (void)NumberFormatName(detected);
  Refusable([&] { (void)parser.ConvertNumber(text, detected); });
  const TNumberFormat chosen = kFormats[data[0] % std::size(kFormats)];
  Refusable([&] { (void)parser.ConvertNumber(text, chosen, (data[0] & 0x40) ? "DB" : "SQL"); });

  // A Boolean word is one of the eight, and a true one is a Boolean word.
  const bool isBoolean = TNumberFormatParser::IsBooleanText(text);
  FuzzCheck(!TNumberFormatParser::IsTrueText(text) || isBoolean, text);

  long long integer = 0;
  if (ParseIniInteger(text, integer)) {
    // An integer read from decimal digits writes back as the same digits.
    const bool plain = !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos &&
                       (text.size() == 1 || text[0] != '0');
    FuzzCheck(!plain || std::to_string(integer) == text, text);
  }
  bool yes = false;
  const bool isIniBool = ParseIniBool(text, yes);
  Refusable([&] {
    const bool value = StrToBool(text);
    // Where both readers take the text, they agree.
    FuzzCheck(!isIniBool || value == yes, text);
  });
  (void)RegistryTextToBool(text, true);
  Refusable([&] { (void)StrToInt(text); });
  return 0;
}
