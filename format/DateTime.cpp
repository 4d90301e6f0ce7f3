/*
 * Gregorian calendar arithmetic built on day counts from 1970-01-01, which DaysFromCivil and
 * CivilFromDays convert to and from year, month and day. Weekdays come from these counts, and
 * spreadsheet serials are day counts taken relative to kSerialEpoch plus a fraction of the day in
 * milliseconds. The rest checks date and time ranges and writes fixed-width date and time texts.
 */
#include "format/DateTime.h"

#include <cmath>
#include <cstdint>

namespace qb {

namespace {

// Days from 1970-01-01 to a civil date (proleptic Gregorian), and back.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Counts years from March, so a leap day falls at the end of a year; a 400-year era is always
  // 146097 days, which keeps the arithmetic exact for negative years too.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(y + (month <= 2));
}

// The day count of 1899-12-30, the date of serial 0.
const std::int64_t kSerialEpoch = DaysFromCivil(1899, 12, 30);
const std::int64_t kMsPerDay = 86400000;

void AppendPadded(std::string& out, int value, int width) {
  char buf[12];
  int n = 0;
  // Digits are gathered lowest first and written in reverse, after the sign and the padding zeros.
  unsigned v = static_cast<unsigned>(value < 0 ? -value : value);
  do {
    buf[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  if (value < 0) out.push_back('-');
  for (int i = n; i < width; ++i) out.push_back('0');
  while (n > 0) out.push_back(buf[--n]);
}

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsValidDate(int year, int month, int day) {
  return year >= 1 && year <= 9999 && day >= 1 && day <= DaysInMonth(year, month);
}

bool IsValidTime(int hour, int minute, int second, int millisecond) {
  return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 &&
         millisecond >= 0 && millisecond < 1000;
}

int DayOfWeek(const TDateTime& value) {
  // 1 January 1970 was a Thursday.
  const std::int64_t days = DaysFromCivil(value.Year, static_cast<unsigned>(value.Month), static_cast<unsigned>(value.Day));
  // Adding 7 makes a negative remainder positive, and adding 4 maps day 0 (a Thursday) to 4. For
  // example, 1970-01-04 is day 3, and (3 + 7 + 4) % 7 = 0 gives Sunday.
  return static_cast<int>(((days % 7) + 7 + 4) % 7);
}

bool SerialToDateTime(double serial, TDateTime& result) {
  // 1 January 0001 is serial -693593; 1 January 10000 is 2958466.
  if (!(serial >= -693593.0 && serial < 2958466.0)) return false;
  // The absolute value is split into days and milliseconds. 1.5 gives day 1 at 12:00. -1.25 gives
  // day -1 with 06:00, that is 1899-12-29 06:00.
  const std::int64_t ms = std::llround(std::fabs(serial) * static_cast<double>(kMsPerDay));
  std::int64_t days = ms / kMsPerDay;
  std::int64_t time = ms % kMsPerDay;
  if (serial < 0) days = -days;
  // A serial just under the upper bound can round up to midnight of the next day, past 9999-12-31.
  if (days + kSerialEpoch > DaysFromCivil(9999, 12, 31)) return false;  // rounded past the end
  TDateTime r;
  CivilFromDays(kSerialEpoch + days, r.Year, r.Month, r.Day);
  r.Hour = static_cast<int>(time / 3600000);
  r.Minute = static_cast<int>(time / 60000 % 60);
  r.Second = static_cast<int>(time / 1000 % 60);
  r.Millisecond = static_cast<int>(time % 1000);
  result = r;
  return true;
}

double DateTimeToSerial(const TDateTime& value) {
  const std::int64_t days =
      DaysFromCivil(value.Year, static_cast<unsigned>(value.Month), static_cast<unsigned>(value.Day)) -
      kSerialEpoch;
  const double time =
      ((value.Hour * 60.0 + value.Minute) * 60.0 + value.Second) * 1000.0 + value.Millisecond;
  const double fraction = time / static_cast<double>(kMsPerDay);
  // Negative day counts subtract the fraction, the reverse of SerialToDateTime: 1899-12-29 06:00
  // gives -1 - 0.25 = -1.25.
  return days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
}

void AppendDateText(std::string& out, const TDateTime& value) {
  AppendPadded(out, value.Year, 4);
  out.push_back('-');
  AppendPadded(out, value.Month, 2);
  out.push_back('-');
  AppendPadded(out, value.Day, 2);
}

void AppendTimeText(std::string& out, const TDateTime& value) {
  AppendPadded(out, value.Hour, 2);
  out.push_back(':');
  AppendPadded(out, value.Minute, 2);
  out.push_back(':');
  AppendPadded(out, value.Second, 2);
}

}  // namespace qb
