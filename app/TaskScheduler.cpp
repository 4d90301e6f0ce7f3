/*
 * Parses and checks cron schedules, describes them, finds their next run and keeps the program's
 * tasks inside a crontab text. TCrontabTasks splits the text into lines, and Reindex pairs each
 * kTaskMarker line with a valid entry right after it into a TScheduledTask, tagging both lines
 * with the task's index. Replace and Remove find their lines through those tags, and every change
 * re-runs Reindex. TTaskScheduler reads the crontab, makes one such change and writes the whole
 * text back, so a change that throws is never written.
 */
#include "app/TaskScheduler.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdio>

#include "platform/Error.h"
#include "platform/Utf8.h"

namespace qb {

namespace {

// ------------------------------------------------------------ cron fields

struct TFieldRule {
  const char* Name;
  // Low and High bound a value inclusively; Low is also the value of Names[0].
  int Low;
  int High;
  // Three-letter names of the values from Low on (month, day of week).
  const char* const* Names;
};

// Null-terminated so ParseValue can stop without a count; "jan" at index 0 becomes month 1 through
// the rule's Low.
constexpr const char* kMonthNames[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                       "jul", "aug", "sep", "oct", "nov", "dec", nullptr};
constexpr const char* kDayNames[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat", nullptr};
constexpr const char* kDayCaptions[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Day of week allows 7 for Sunday, as cron does.
const TFieldRule kRules[5] = {{"minute", 0, 59, nullptr},
                              {"hour", 0, 23, nullptr},
                              {"day of month", 1, 31, nullptr},
                              {"month", 1, 12, kMonthNames},
                              {"day of week", 0, 7, kDayNames}};

struct TMacro {
  const char* Name;
  const char* Fields;
};
// Each macro's expansion is split by ScheduleFields and parsed like typed fields; @reboot is
// handled apart since it has no fields.
constexpr TMacro kMacros[] = {{"@yearly", "0 0 1 1 *"},  {"@annually", "0 0 1 1 *"}, {"@monthly", "0 0 1 * *"},
                              {"@weekly", "0 0 * * 0"},  {"@daily", "0 0 * * *"},    {"@midnight", "0 0 * * *"},
                              {"@hourly", "0 * * * *"}};

bool IsBlank(char ch) { return ch == ' ' || ch == '\t'; }

std::vector<std::string> SplitBlanks(const std::string& text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !IsBlank(text[i])) ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// One value of a field: digits, or a name of the field's value list.
bool ParseValue(const TFieldRule& rule, const std::string& text, int& value, std::string& error) {
  if (text.empty()) {
    error = "an empty value";
    return false;
  }
  if (std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
    // More than four digits is refused before std::stoi, which could overflow on a long string;
    // any shorter number is then judged by the range check.
    if (text.size() > 4) {
      error = text + " is out of range";
      return false;
    }
    value = std::stoi(text);
  } else {
    const std::string lower = AsciiLower(text);
    value = -1;
    // Names compare case-insensitively through AsciiLower; a field without Names, such as minute,
    // rejects every non-digit text.
    for (int i = 0; rule.Names && rule.Names[i]; ++i)
      if (lower == rule.Names[i]) value = rule.Low + i;
    if (value < 0) {
      error = "\"" + text + "\" is not a " + rule.Name;
      return false;
    }
  }
  if (value < rule.Low || value > rule.High) {
    error = text + " is out of range " + std::to_string(rule.Low) + "-" + std::to_string(rule.High);
    return false;
  }
  return true;
}

// The values one field matches (index = value), or an error.
bool ParseField(const TFieldRule& rule, const std::string& field, std::bitset<64>& values, std::string& error) {
  values.reset();
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = field.find(',', start);
    // With no comma left, npos takes the rest of the field as the last item; an empty item, as in
    // "1,,2", fails in ParseValue.
    const std::string item = field.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    std::string range = item;
    int step = 1;
    if (const std::size_t slash = item.find('/'); slash != std::string::npos) {
      range = item.substr(0, slash);
      const std::string stepText = item.substr(slash + 1);
      if (stepText.empty() || stepText.size() > 4 ||
          !std::all_of(stepText.begin(), stepText.end(), [](char ch) { return ch >= '0' && ch <= '9'; }) ||
          std::stoi(stepText) == 0) {
        error = "the step \"" + stepText + "\" is not a number above 0";
        return false;
      }
      step = std::stoi(stepText);
    }
    int low = rule.Low, high = rule.High;
    if (range != "*") {
      const std::size_t dash = range.find('-');
      if (!ParseValue(rule, range.substr(0, dash), low, error)) return false;
      high = low;
      if (dash != std::string::npos) {
        if (!ParseValue(rule, range.substr(dash + 1), high, error)) return false;
        if (high < low) {
          error = "the range " + range + " runs backwards";
          return false;
        }
      } else if (item.find('/') != std::string::npos) {
        // "5/10" means from 5 to the end in steps of 10.
        high = rule.High;
      }
    }
    // low and high were both range-checked, so every bit set lies within the rule's range and
    // below 64; "10-20/5" sets 10, 15 and 20.
    for (int v = low; v <= high; v += step) values.set(static_cast<std::size_t>(v));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return true;
}

// The parsed form of a schedule; the star flags record whether the day fields were written
// starting with '*', which NextRunTime needs to choose cron's day rule.
struct TParsedSchedule {
  std::array<std::bitset<64>, 5> Values;
  bool DayOfMonthStar = false;
  bool DayOfWeekStar = false;
  bool Reboot = false;
};

// The fields of a schedule (a macro replaced by its fields).
std::vector<std::string> ScheduleFields(const std::string& schedule) {
  // Macro names compare case-insensitively, so "@DAILY" expands to "0 0 * * *"; any other text is
  // split as typed.
  const std::string trimmed(Trim(schedule));
  for (const TMacro& macro : kMacros)
    if (AsciiLower(trimmed) == macro.Name) return SplitBlanks(macro.Fields);
  return SplitBlanks(trimmed);
}

bool ParseSchedule(const std::string& schedule, TParsedSchedule& parsed, std::string& error) {
  const std::string trimmed(Trim(schedule));
  if (trimmed.empty()) {
    error = "Please enter the schedule.";
    return false;
  }
  if (AsciiLower(trimmed) == "@reboot") {
    parsed.Reboot = true;
    return true;
  }
  // Only known macros may reach ScheduleFields as one word; any other '@' text is refused here
  // rather than as a field-count error.
  if (trimmed[0] == '@' && std::none_of(std::begin(kMacros), std::end(kMacros),
                                        [&](const TMacro& m) { return AsciiLower(trimmed) == m.Name; })) {
    error = "The schedule \"" + trimmed + "\" is not one of @reboot, @yearly, @annually, @monthly, @weekly, @daily, "
            "@midnight, @hourly.";
    return false;
  }
  const std::vector<std::string> fields = ScheduleFields(trimmed);
  if (fields.size() != 5) {
    error = "The schedule needs five fields (minute, hour, day of month, month, day of week); \"" + trimmed +
            "\" has " + std::to_string(fields.size()) + ".";
    return false;
  }
  for (int i = 0; i < 5; ++i) {
    std::string why;
    if (!ParseField(kRules[i], fields[i], parsed.Values[i], why)) {
      error = std::string("The ") + kRules[i].Name + " field \"" + fields[i] + "\" of the schedule is wrong: " + why +
              ".";
      return false;
    }
  }
  // Sunday is 0 and 7.
  if (parsed.Values[4].test(7)) parsed.Values[4].set(0);
  parsed.DayOfMonthStar = fields[2][0] == '*';
  parsed.DayOfWeekStar = fields[4][0] == '*';
  return true;
}

bool IsNumber(const std::string& text, int low, int high, int& value) {
  // At most two digits, so "007" and "+5" are not numbers here and such schedules fall to
  // skCustom.
  if (text.empty() || text.size() > 2 || !std::all_of(text.begin(), text.end(), [](char ch) {
        return ch >= '0' && ch <= '9';
      }))
    return false;
  value = std::stoi(text);
  return value >= low && value <= high;
}

std::string TwoDigits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

// ------------------------------------------------------------ shell words

bool IsSafeShellChar(char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '/' ||
         ch == '.' || ch == '_' || ch == '-' || ch == '+' || ch == ',' || ch == ':' || ch == '@' ||
         static_cast<unsigned char>(ch) >= 0x80;
}

// The one word a command is, as /bin/sh reads it; false when it is more (a
// second word, an operator, an expansion).
bool SingleShellWord(const std::string& command, std::string& word) {
  word.clear();
  std::size_t i = 0;
  const std::string text(Trim(command));
  if (text.empty()) return false;
  while (i < text.size()) {
    const char ch = text[i];
    // Single quotes take everything up to the next quote literally; with no closing quote the
    // command is not one word.
    if (ch == '\'') {
      const std::size_t end = text.find('\'', i + 1);
      if (end == std::string::npos) return false;
      word.append(text, i + 1, end - i - 1);
      i = end + 1;
    } else if (ch == '"') {
      ++i;
      while (i < text.size() && text[i] != '"') {
        // Inside double quotes an unescaped '$' or '`' would expand, so the command is refused.
        if (text[i] == '$' || text[i] == '`') return false;
        // A backslash escapes only a backslash, '"', '$' and '`'; before any other character it
        // stays in the word, as /bin/sh keeps it.
        if (text[i] == '\\' && i + 1 < text.size() && std::string_view("\\\"$`").find(text[i + 1]) != std::string::npos)
          ++i;
        word += text[i++];
      }
      if (i >= text.size()) return false;
      ++i;
    } else if (ch == '\\' && i + 1 < text.size()) {
      word += text[i + 1];
      i += 2;
    } else if (IsSafeShellChar(ch) || ch == '=' || ch == '%') {
      word += ch;
      ++i;
    } else {
      return false;
    }
  }
  return !word.empty();
}

// The command of a crontab entry as /bin/sh gets it: "\%" gives "%".
std::string UnescapePercent(const std::string& text) { return ReplaceAll(text, "\\%", "%"); }
std::string EscapePercent(const std::string& text) { return ReplaceAll(text, "%", "\\%"); }

// A crontab entry: the schedule and the command; false for any other line.
bool ParseEntry(const std::string& line, std::string& schedule, std::string& command) {
  // Leading blanks are dropped; a '#' line is a comment, and a disabled task arrives here with its
  // '#' already removed by Reindex.
  const std::string text(TrimLeft(line));
  if (text.empty() || text[0] == '#') return false;
  std::size_t i = 0;
  auto skipWord = [&] {
    while (i < text.size() && !IsBlank(text[i])) ++i;
    while (i < text.size() && IsBlank(text[i])) ++i;
  };
  // An '@' schedule is one word and a field schedule five, so i ends at the command's first
  // character: "30 2 * * * /a.sh" splits into "30 2 * * *" and "/a.sh".
  const int fields = text[0] == '@' ? 1 : 5;
  for (int f = 0; f < fields; ++f) skipWord();
  schedule = std::string(TrimRight(std::string_view(text).substr(0, i)));
  command = std::string(TrimRight(std::string_view(text).substr(i)));
  // A line whose schedule fails CheckSchedule, or with nothing after the schedule, is not taken as
  // an entry.
  if (command.empty() || !CheckSchedule(schedule).empty()) return false;
  command = UnescapePercent(command);
  return true;
}

std::string TaskName(const std::string& line) {
  const std::string marker = std::string(kTaskMarker);
  if (line.rfind(marker, 0) != 0) return {};
  return std::string(Trim(std::string_view(line).substr(marker.size())));
}

}  // namespace

// ------------------------------------------------------------------ schedules

std::string CheckSchedule(const std::string& schedule) {
  TParsedSchedule parsed;
  std::string error;
  return ParseSchedule(schedule, parsed, error) ? std::string() : error;
}

std::string DescribeSchedule(const std::string& schedule) {
  const std::string trimmed(Trim(schedule));
  if (AsciiLower(trimmed) == "@reboot") return "When the computer starts";
  if (!CheckSchedule(trimmed).empty()) return trimmed;
  const TSimpleSchedule simple = TSimpleSchedule::Parse(trimmed);
  const std::string time = TwoDigits(simple.Hour) + ":" + TwoDigits(simple.Minute);
  switch (simple.Kind) {
    case TSimpleSchedule::skHourly:
      return "Every hour at minute " + std::to_string(simple.Minute);
    case TSimpleSchedule::skDaily:
      return "Every day at " + time;
    case TSimpleSchedule::skWeekly:
      // Parse stores WeekDay as value % 7, so 7 maps to 0 and the index stays within kDayCaptions.
      return std::string("Every ") + kDayCaptions[simple.WeekDay] + " at " + time;
    case TSimpleSchedule::skMonthly:
      return "Every month on day " + std::to_string(simple.MonthDay) + " at " + time;
    case TSimpleSchedule::skCustom:
      return trimmed;
  }
  return trimmed;
}

std::optional<std::time_t> NextRunTime(const std::string& schedule, std::time_t after) {
  TParsedSchedule parsed;
  std::string error;
  if (!ParseSchedule(schedule, parsed, error) || parsed.Reboot) return std::nullopt;
  std::tm start{};
  localtime_r(&after, &start);
  // From the next whole minute on.
  start.tm_sec = 0;
  // Adding a minute after zeroing the seconds gives the next whole minute; mktime normalizes the
  // overflow, so 10:59:30 becomes 11:00:00.
  start.tm_min += 1;
  // A tm_isdst of -1 lets mktime decide whether daylight saving applies at the new time.
  start.tm_isdst = -1;
  std::time_t first = std::mktime(&start);
  localtime_r(&first, &start);
  std::tm day = start;
  // 2930 days are probed, eight years of 366 days plus two, each from its local midnight, found by
  // letting mktime normalize tm_mday.
  for (int d = 0; d < 366 * 8 + 2; ++d) {
    std::tm probe = day;
    probe.tm_mday += d;
    probe.tm_hour = 0;
    probe.tm_min = 0;
    probe.tm_sec = 0;
    probe.tm_isdst = -1;
    std::time_t midnight = std::mktime(&probe);
    localtime_r(&midnight, &probe);
    const bool month = parsed.Values[3].test(static_cast<std::size_t>(probe.tm_mon + 1));
    const bool dom = parsed.Values[2].test(static_cast<std::size_t>(probe.tm_mday));
    const bool dow = parsed.Values[4].test(static_cast<std::size_t>(probe.tm_wday));
    // Cron's day rule: when either day field was starred, both must match, the starred one
    // matching every day; with both restricted either one suffices, so "0 0 13 * 5" runs on every
    // 13th and on every Friday.
    const bool dayMatches = (parsed.DayOfMonthStar || parsed.DayOfWeekStar) ? (dom && dow) : (dom || dow);
    if (!month || !dayMatches) continue;
    const bool today = d == 0;
    // Only on the first day does the search start at the current hour and minute; every later day
    // starts at 00:00.
    for (int h = today ? start.tm_hour : 0; h < 24; ++h) {
      if (!parsed.Values[1].test(static_cast<std::size_t>(h))) continue;
      for (int m = (today && h == start.tm_hour) ? start.tm_min : 0; m < 60; ++m) {
        if (!parsed.Values[0].test(static_cast<std::size_t>(m))) continue;
        std::tm run = probe;
        run.tm_hour = h;
        run.tm_min = m;
        run.tm_sec = 0;
        run.tm_isdst = -1;
        return std::mktime(&run);
      }
    }
  }
  // Reached when no probed day matches, as for "0 0 31 2 *".
  return std::nullopt;
}

TSimpleSchedule TSimpleSchedule::Parse(const std::string& schedule) {
  TSimpleSchedule simple;
  simple.Kind = skCustom;
  simple.Custom = std::string(Trim(schedule));
  if (!CheckSchedule(simple.Custom).empty() || AsciiLower(simple.Custom) == "@reboot") return simple;
  // Macros expand first, so "@daily" gives skDaily at 00:00 and "@hourly" gives skHourly at minute
  // 0.
  const std::vector<std::string> f = ScheduleFields(simple.Custom);
  int minute = 0, hour = 0, value = 0;
  if (!IsNumber(f[0], 0, 59, minute)) return simple;
  if (f[1] == "*" && f[2] == "*" && f[3] == "*" && f[4] == "*") {
    simple.Kind = skHourly;
    simple.Minute = minute;
    return simple;
  }
  // A fixed hour and a starred month are needed for daily, weekly or monthly.
  if (!IsNumber(f[1], 0, 23, hour) || f[3] != "*") return simple;
  simple.Minute = minute;
  simple.Hour = hour;
  // When both day fields are set, as in "0 8 1 * 1", no branch matches and the kind stays
  // skCustom, though Minute and Hour are filled.
  if (f[2] == "*" && f[4] == "*") {
    simple.Kind = skDaily;
  } else if (f[2] == "*" && IsNumber(f[4], 0, 7, value)) {
    simple.Kind = skWeekly;
    simple.WeekDay = value % 7;
  } else if (f[4] == "*" && IsNumber(f[2], 1, 31, value)) {
    simple.Kind = skMonthly;
    simple.MonthDay = value;
  }
  return simple;
}

std::string TSimpleSchedule::ToSchedule() const {
  const std::string m = std::to_string(Minute), h = std::to_string(Hour);
  switch (Kind) {
    case skHourly:
      return m + " * * * *";
    case skDaily:
      return m + " " + h + " * * *";
    case skWeekly:
      return m + " " + h + " * * " + std::to_string(WeekDay);
    case skMonthly:
      return m + " " + h + " " + std::to_string(MonthDay) + " * *";
    case skCustom:
      return std::string(Trim(Custom));
  }
  return std::string(Trim(Custom));
}

// -------------------------------------------------------------- TScheduledTask

std::string ShellQuote(const std::string& word) { return "'" + ReplaceAll(word, "'", "'\\''") + "'"; }

// Script reads the result back through SingleShellWord: /x/it's.sh is written as '/x/it'\''s.sh'
// and read back as /x/it's.sh.
std::string TScheduledTask::CommandForScript(const std::string& scriptPath) { return ShellQuote(scriptPath); }

std::string TScheduledTask::Script() const {
  std::string word;
  return SingleShellWord(Command, word) ? word : std::string();
}

std::string TScheduledTask::EntryLine() const {
  // The disabled "#" goes right before the schedule with no blank, which is the form Reindex
  // strips.
  return std::string(Enabled ? "" : "#") + std::string(Trim(Schedule)) + " " + EscapePercent(Command);
}

std::string TScheduledTask::Check() const {
  const std::string name(Trim(Name));
  if (name.empty()) return "Please enter the task name.";
  for (unsigned char ch : Name)
    if (ch < ' ' || ch == 0x7f) return "The task name must be one line of text.";
  if (std::string error = CheckSchedule(Schedule); !error.empty()) return error;
  if (Trim(Command).empty()) return "Please choose the script the task runs.";
  for (unsigned char ch : Command)
    if (ch == '\n' || ch == '\r' || ch == 0) return "A crontab entry cannot hold a line break: " + Command;
  return {};
}

// --------------------------------------------------------------- TCrontabTasks

TCrontabTasks::TCrontabTasks(const std::string& text) {
  // Splits on '\n' only; a final line break adds no empty line, so Text gives "a\nb\n" back for
  // "a\nb\n" and adds one for "a\nb".
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    lines_.push_back({text.substr(pos, end - pos), -1});
    pos = end + 1;
  }
  Reindex();
}

// Finds the tasks: a marker line directly followed by an entry (or a
// disabled entry behind "#").
void TCrontabTasks::Reindex() {
  tasks_.clear();
  // Tags are rebuilt from scratch, so a marker whose next line no longer parses leaves both lines
  // untagged.
  for (TLine& line : lines_) line.Task = -1;
  for (std::size_t i = 0; i + 1 < lines_.size(); ++i) {
    const std::string name = TaskName(lines_[i].Text);
    if (name.empty()) continue;
    std::string entry = lines_[i + 1].Text;
    bool enabled = true;
    if (!entry.empty() && entry[0] == '#') {
      enabled = false;
      entry.erase(0, 1);
    }
    TScheduledTask task;
    // A marker not followed by a valid entry is skipped, and the next line is tried as a marker.
    if (!ParseEntry(entry, task.Schedule, task.Command)) continue;
    task.Name = name;
    task.Enabled = enabled;
    lines_[i].Task = lines_[i + 1].Task = static_cast<int>(tasks_.size());
    tasks_.push_back(std::move(task));
    // The entry line is skipped so it cannot be read as the marker of another task.
    ++i;
  }
}

int TCrontabTasks::IndexOf(const std::string& name) const {
  for (std::size_t i = 0; i < tasks_.size(); ++i)
    if (tasks_[i].Name == Trim(name)) return static_cast<int>(i);
  return -1;
}

const TScheduledTask* TCrontabTasks::Find(const std::string& name) const {
  const int index = IndexOf(name);
  return index < 0 ? nullptr : &tasks_[index];
}

std::string TCrontabTasks::Text() const {
  std::string text;
  for (const TLine& line : lines_) {
    text += line.Text;
    text += '\n';
  }
  return text;
}

void TCrontabTasks::Add(const TScheduledTask& task) {
  // Check and the name test come before any line is touched, so a throw leaves lines_ unchanged.
  if (std::string error = task.Check(); !error.empty()) throw Exception(error);
  if (IndexOf(task.Name) >= 0) throw Exception("A task named " + std::string(Trim(task.Name)) + " exists already.");
  lines_.push_back({kTaskMarker + std::string(Trim(task.Name)), -1});
  lines_.push_back({task.EntryLine(), -1});
  Reindex();
}

void TCrontabTasks::Replace(const std::string& name, const TScheduledTask& task) {
  const int index = IndexOf(name);
  if (index < 0) throw Exception("There is no task named " + name + " in the crontab.");
  if (std::string error = task.Check(); !error.empty()) throw Exception(error);
  const int other = IndexOf(task.Name);
  if (other >= 0 && other != index)
    throw Exception("A task named " + std::string(Trim(task.Name)) + " exists already.");
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    // The first tagged line is the marker, since Reindex tags a marker and the entry after it, so
    // i + 1 is the entry.
    if (lines_[i].Task != index) continue;
    lines_[i].Text = kTaskMarker + std::string(Trim(task.Name));
    lines_[i + 1].Text = task.EntryLine();
    break;
  }
  Reindex();
}

void TCrontabTasks::Remove(const std::string& name) {
  const int index = IndexOf(name);
  if (index < 0) throw Exception("There is no task named " + name + " in the crontab.");
  // Both lines tagged with the task go, and Reindex then renumbers the tasks after it.
  lines_.erase(std::remove_if(lines_.begin(), lines_.end(), [index](const TLine& line) { return line.Task == index; }),
               lines_.end());
  Reindex();
}

// -------------------------------------------------------------- TTaskScheduler

TTaskScheduler::TTaskScheduler(std::unique_ptr<TCrontab> crontab)
    : crontab_(crontab ? std::move(crontab) : NewUserCrontab()) {}

std::vector<TScheduledTask> TTaskScheduler::Tasks() { return TCrontabTasks(crontab_->Read()).Tasks(); }

void TTaskScheduler::Create(const TScheduledTask& task) {
  // Read, change and write run in order; if Add throws, Write is not reached.
  TCrontabTasks tasks(crontab_->Read());
  tasks.Add(task);
  crontab_->Write(tasks.Text());
}

void TTaskScheduler::Change(const std::string& name, const TScheduledTask& task) {
  TCrontabTasks tasks(crontab_->Read());
  tasks.Replace(name, task);
  crontab_->Write(tasks.Text());
}

void TTaskScheduler::Delete(const std::string& name) {
  TCrontabTasks tasks(crontab_->Read());
  tasks.Remove(name);
  crontab_->Write(tasks.Text());
}

}  // namespace qb
