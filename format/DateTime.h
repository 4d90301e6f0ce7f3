#pragma once
#include <string>

namespace qb {

// A calendar date and time of day as read from a value text. A zone offset
// written in the value is kept for information only; the time fields are the
// time as written (no conversion to UTC).
struct TDateTime {
  int Year = 1900;
  int Month = 1;
  int Day = 1;
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  int Millisecond = 0;
  bool HasZone = false;  // the value carried an offset, "Z", "GMT" or "UTC"
  int ZoneMinutes = 0;   // that offset east of UTC, in minutes

  bool operator==(const TDateTime&) const = default;
};

// Gregorian calendar, years 1 to 9999.
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);  // 0 for a month outside 1..12
bool IsValidDate(int year, int month, int day);
bool IsValidTime(int hour, int minute, int second, int millisecond);
// 0 for Sunday to 6 for Saturday.
int DayOfWeek(const TDateTime& value);

// Spreadsheet serial numbers: days since 30 December 1899, the fraction being
// the time of day. SerialToDateTime rounds to the millisecond and answers
// false outside 1 January 0001 .. 31 December 9999 (and for NaN or infinity).
// A negative serial keeps the time of day of its absolute fraction, as
// spreadsheets do.
bool SerialToDateTime(double serial, TDateTime& result);
double DateTimeToSerial(const TDateTime& value);

// "yyyy-mm-dd", "hh:nn:ss" and "yyyy-mm-dd hh:nn:ss" texts appended to out.
void AppendDateText(std::string& out, const TDateTime& value);
void AppendTimeText(std::string& out, const TDateTime& value);

}  // namespace qb
