#pragma once
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Crontab.h"

namespace qb {

// The scheduled tasks of the program are entries of the user's crontab, each
// tagged by the comment line just above it:
//
//   # Quillbarrow task: nightly orders
//   30 2 * * * '/home/ann/Documents/Quillbarrow/orders.sh'
//
// A disabled task keeps its entry behind a "#". Every other line of the
// crontab belongs to the user and is left exactly as it is.
inline constexpr const char* kTaskMarker = "# Quillbarrow task: ";

// The schedule of a crontab entry: five fields (minute, hour, day of month,
// month, day of week) or one of "@reboot", "@yearly", "@annually",
// "@monthly", "@weekly", "@daily", "@midnight", "@hourly".
//
// Empty when the schedule is one cron reads; otherwise what is wrong with it.
std::string CheckSchedule(const std::string& schedule);
// "Every day at 02:30", "Every Monday at 08:00", "Every month on day 1 at
// 00:00", "Every hour at minute 15", "When the computer starts"; anything
// else is given as it is written.
std::string DescribeSchedule(const std::string& schedule);
// The first time after `after` (local time, whole minutes) that the schedule
// runs, within the next eight years; none for "@reboot" and for a schedule
// that never runs (31 February).
std::optional<std::time_t> NextRunTime(const std::string& schedule, std::time_t after);

// The schedules the task window offers by name, and every other as written.
struct TSimpleSchedule {
  enum TKind { skHourly, skDaily, skWeekly, skMonthly, skCustom };
  TKind Kind = skDaily;
  int Minute = 0;
  int Hour = 0;
  // 0 Sunday ... 6 Saturday.
  int WeekDay = 1;
  int MonthDay = 1;
  // The whole schedule, for skCustom.
  std::string Custom;

  // The simple form a schedule has, or skCustom holding it.
  static TSimpleSchedule Parse(const std::string& schedule);
  // The crontab schedule.
  std::string ToSchedule() const;
};

// One task: its name, its schedule, the command cron gives to /bin/sh, and
// whether it runs.
struct TScheduledTask {
  std::string Name;
  std::string Schedule;
  // As /bin/sh receives it (a "%" of the crontab line already unescaped).
  std::string Command;
  bool Enabled = true;

  // The command that runs a script: its path quoted for /bin/sh, so that
  // blanks, quotes and any other character stay part of the one path.
  static std::string CommandForScript(const std::string& scriptPath);
  // The script when the command is one path (as CommandForScript makes it);
  // empty for any other command.
  std::string Script() const;
  // The crontab entry: the schedule, a blank and the command with "%"
  // escaped (cron would turn it into a line break); "#" before it when
  // disabled.
  std::string EntryLine() const;
  // Empty when the task can be written; otherwise why not (the name, the
  // schedule, the command).
  std::string Check() const;

  bool operator==(const TScheduledTask&) const = default;
};

// The tasks of one crontab text, and changes to them that leave every other
// line as it was.
class TCrontabTasks {
public:
  explicit TCrontabTasks(const std::string& text);

  const std::vector<TScheduledTask>& Tasks() const { return tasks_; }
  const TScheduledTask* Find(const std::string& name) const;
  // The crontab text: the lines as they were read, changed only where a task
  // was added, changed or removed; it ends with a line break.
  std::string Text() const;

  // Appends the task at the end. Throws the task's Check message, or "A task
  // named X exists already.".
  void Add(const TScheduledTask& task);
  // Replaces the two lines of the task `name` in place. Throws "There is no
  // task named X in the crontab." and the messages of Add.
  void Replace(const std::string& name, const TScheduledTask& task);
  // Removes the task's two lines.
  void Remove(const std::string& name);

private:
  struct TLine {
    std::string Text;
    // The task whose marker or entry this line is, -1 for the user's lines.
    int Task = -1;
  };
  int IndexOf(const std::string& name) const;
  void Reindex();

  std::vector<TLine> lines_;
  std::vector<TScheduledTask> tasks_;
};

// The tasks of the user's crontab. Every change reads the crontab afresh,
// changes the task it names and writes the whole text back; when the crontab
// cannot be read or written the message says so and nothing changes.
class TTaskScheduler {
public:
  // The user's crontab (NewUserCrontab) unless another is given.
  explicit TTaskScheduler(std::unique_ptr<TCrontab> crontab = nullptr);

  std::vector<TScheduledTask> Tasks();
  void Create(const TScheduledTask& task);
  void Change(const std::string& name, const TScheduledTask& task);
  void Delete(const std::string& name);

private:
  std::unique_ptr<TCrontab> crontab_;
};

// Quotes a word for /bin/sh: in single quotes, an inner single quote written
// as '\'', so that blanks, quotes, "$", "%" and any other byte stay part of
// the one word.
std::string ShellQuote(const std::string& word);

}  // namespace qb
