#include "platform/Locale.h"

#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>

#include "platform/Codepage.h"
#include "platform/Error.h"

namespace qb {

namespace {

const TLocaleInfo* g_override = nullptr;

// The locale name the environment gives a category: LC_ALL, then the
// category's own variable, then LANG; "C" when none is set.
std::string EnvLocaleName(const char* category) {
  for (const char* var : {"LC_ALL", category, "LANG"}) {
    if (!var) continue;
    const char* v = std::getenv(var);
    if (v && *v) return v;
  }
  return "C";
}

// A locale object for some categories of a named locale, with LC_CTYPE so that
// the character set of its texts is known. Null when the locale is missing.
class TLocaleHandle {
public:
  TLocaleHandle(int mask, const std::string& name)
      : loc_(newlocale(mask | LC_CTYPE_MASK, name.c_str(), static_cast<locale_t>(0))) {
    if (!loc_) return;
    const char* codeset = nl_langinfo_l(CODESET, loc_);
    if (codeset && std::strcmp(codeset, "UTF-8") != 0 && std::strcmp(codeset, "ANSI_X3.4-1968") != 0) {
      try {
        converter_ = std::make_unique<TCodeConverter>(codeset, "UTF-8");
      } catch (const Exception&) {
      }
    }
  }
  ~TLocaleHandle() {
    if (loc_) freelocale(loc_);
  }
  TLocaleHandle(const TLocaleHandle&) = delete;
  TLocaleHandle& operator=(const TLocaleHandle&) = delete;

  explicit operator bool() const { return loc_ != static_cast<locale_t>(0); }

  // An item as UTF-8.
  std::string Item(nl_item item) const {
    const char* raw = nl_langinfo_l(item, loc_);
    std::string text = raw ? raw : "";
    if (!converter_) return text;
    std::string out;
    converter_->Convert(text, out);
    return out;
  }

private:
  locale_t loc_;
  std::unique_ptr<TCodeConverter> converter_;
};

// A separator as one character: a single byte as it is, a multi-byte blank
// (no-break or narrow no-break space) as a blank, else the fallback.
char SeparatorChar(const std::string& text, char fallback) {
  if (text.size() == 1) return text[0];
  if (text == "\u00A0" || text == "\u202F" || text == "\u2009") return ' ';
  return fallback;
}

TLocaleInfo MakeClassic() {
  TLocaleInfo info;
  static const char* const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  static const char* const kLongMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                            "July",    "August",   "September", "October", "November", "December"};
  static const char* const kShortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kLongDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  for (int i = 0; i < 12; ++i) {
    info.ShortMonthNames[i] = kShortMonths[i];
    info.LongMonthNames[i] = kLongMonths[i];
  }
  for (int i = 0; i < 7; ++i) {
    info.ShortDayNames[i] = kShortDays[i];
    info.LongDayNames[i] = kLongDays[i];
  }
  info.LanguageName = "C";
  return info;
}

}  // namespace

const TLocaleInfo& ClassicLocale() {
  static const TLocaleInfo classic = MakeClassic();
  return classic;
}

TLocaleInfo QueryEnvironmentLocale() {
  TLocaleInfo info = ClassicLocale();

  if (TLocaleHandle numeric(LC_NUMERIC_MASK, EnvLocaleName("LC_NUMERIC")); numeric) {
    info.DecimalSeparator = SeparatorChar(numeric.Item(RADIXCHAR), '.');
    info.ThousandSeparator =
        SeparatorChar(numeric.Item(THOUSEP), info.DecimalSeparator == ',' ? '.' : ',');
    if (info.ThousandSeparator == info.DecimalSeparator)
      info.ThousandSeparator = info.DecimalSeparator == ',' ? '.' : ',';
  }

  if (TLocaleHandle time(LC_TIME_MASK, EnvLocaleName("LC_TIME")); time) {
    info.TimeAMString = time.Item(AM_STR);
    info.TimePMString = time.Item(PM_STR);
    // Month names in the form that stands alone (nominative), as a date
    // format's month name is read and written.
    for (int i = 0; i < 12; ++i) {
#ifdef ALTMON_1
      info.ShortMonthNames[i] = time.Item(static_cast<nl_item>(_NL_ABALTMON_1 + i));
      info.LongMonthNames[i] = time.Item(static_cast<nl_item>(ALTMON_1 + i));
#else
      info.ShortMonthNames[i] = time.Item(static_cast<nl_item>(ABMON_1 + i));
      info.LongMonthNames[i] = time.Item(static_cast<nl_item>(MON_1 + i));
#endif
    }
    for (int i = 0; i < 7; ++i) {
      info.ShortDayNames[i] = time.Item(static_cast<nl_item>(ABDAY_1 + i));
      info.LongDayNames[i] = time.Item(static_cast<nl_item>(DAY_1 + i));
    }
  }

  const std::string name = EnvLocaleName(nullptr);
  info.LanguageName = name;
  if (TLocaleHandle address(LC_ADDRESS_MASK, name); address) {
    const std::string language = address.Item(_NL_ADDRESS_LANG_NAME);
    const std::string country = address.Item(_NL_ADDRESS_COUNTRY_NAME);
    if (!language.empty()) info.LanguageName = country.empty() ? language : language + " (" + country + ")";
  }
  return info;
}

const TLocaleInfo& UserLocale() {
  if (g_override) return *g_override;
  static const TLocaleInfo user = QueryEnvironmentLocale();
  return user;
}

TLocaleOverride::TLocaleOverride(TLocaleInfo info) : previous_(g_override), info_(std::move(info)) {
  g_override = &info_;
}

TLocaleOverride::~TLocaleOverride() { g_override = previous_; }

}  // namespace qb
