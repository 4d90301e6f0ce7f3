/*
 * Tests schedule checking, describing and next-run times, the quoting of script commands, the
 * editing of crontab text, and the scheduler over a crontab file and over a crontab command.
 * TCrontabTasks reads crontab text into tasks, each a marker comment followed by its entry line,
 * and its Add, Replace and Remove rewrite only those two lines. TTaskScheduler takes ownership of
 * a backend through a unique_ptr; the tests show each Create, Change or Delete reading the
 * backend's current text, editing it and writing it back. Refusals and failures arrive as
 * exceptions whose what() is the user's message, and kUserLines checks that foreign lines survive
 * byte for byte.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "app/TaskScheduler.h"
#include "platform/Crontab.h"
#include "tests/common/TestEnv.h"

namespace qb {
namespace {

using test::ReadFile;
using test::WriteFile;

// The user's own lines, which no change of a task may touch: comments,
// variables, jobs of other programs, a marker-looking comment without an
// entry below it, blank lines, a CR LF line.
const std::string kUserLines =
    "# m h  dom mon dow   command\n"
    "MAILTO=ann@example.org\n"
    "SHELL=/bin/bash\n"
    "*/5 * * * * /usr/bin/backup --quiet 50% >/dev/null 2>&1\n"
    "\n"
    "# Quillbarrow task: orphan\n"
    "# a comment after the orphan marker\n"
    "@reboot /usr/local/bin/start-thing\r\n";

// Builds a time from local calendar fields with mktime; tm_isdst = -1 lets mktime decide daylight
// saving, and the zeroed struct makes seconds 0. The result depends on TZ, which is why the
// next-run test sets it before calling this.
std::time_t Local(int year, int month, int day, int hour, int minute) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// Formats in local time as "YYYY-MM-DD HH:MM Dow", 20 characters, so the 32-byte buffer holds it
// with its terminator.
std::string LocalText(std::time_t time) {
  std::tm tm{};
  localtime_r(&time, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M %a", &tm);
  return text;
}

// CheckSchedule returns an empty string for a valid schedule, else one message naming the field,
// its text and the reason. The valid cases show that names ignore case ("jan,JUL", "@Reboot"),
// that 7 is taken as a day of week, and that a step may follow a single start value ("5/10").
TEST(Schedule, ChecksNameWhatIsWrong) {
  struct Case {
    const char* schedule;
    std::string error;
  } cases[] = {
      {"30 2 * * *", ""},
      {"*/15 8-18 * * mon-fri", ""},
      {"0 0 1,15 jan,JUL *", ""},
      {"5/10 * * * 7", ""},
      {"@daily", ""},
      {"@Reboot", ""},
      {"", "Please enter the schedule."},
      {"30 2 * *", "The schedule needs five fields (minute, hour, day of month, month, day of week); \"30 2 * *\" has 4."},
      {"60 2 * * *", "The minute field \"60\" of the schedule is wrong: 60 is out of range 0-59."},
      {"0 24 * * *", "The hour field \"24\" of the schedule is wrong: 24 is out of range 0-23."},
      {"0 0 0 * *", "The day of month field \"0\" of the schedule is wrong: 0 is out of range 1-31."},
      {"0 0 * 13 *", "The month field \"13\" of the schedule is wrong: 13 is out of range 1-12."},
      {"0 0 * * 8", "The day of week field \"8\" of the schedule is wrong: 8 is out of range 0-7."},
      {"0 0 * * fri-mon", "The day of week field \"fri-mon\" of the schedule is wrong: the range fri-mon runs backwards."},
      {"*/0 * * * *", "The minute field \"*/0\" of the schedule is wrong: the step \"0\" is not a number above 0."},
      {"0 0 * mon *", "The month field \"mon\" of the schedule is wrong: \"mon\" is not a month."},
      {"0 0 1,,2 * *", "The day of month field \"1,,2\" of the schedule is wrong: an empty value."},
      {"@sometimes", "The schedule \"@sometimes\" is not one of @reboot, @yearly, @annually, @monthly, @weekly, "
                     "@daily, @midnight, @hourly."},
  };
  // The schedule is streamed into the failure so a failing case can be told apart.
  for (const Case& c : cases) EXPECT_EQ(CheckSchedule(c.schedule), c.error) << c.schedule;
}

// Parse sorts a schedule into a kind, and ToSchedule writes it back in canonical form: day of week
// 7 comes back as 0 and "@daily" as "0 0 * * *". Ranges, steps, a fixed month, or day of month and
// day of week together make skCustom, whose description is the schedule text itself; "@reboot" is
// custom too but gets words of its own.
TEST(Schedule, SimpleFormsAreNamedAndComeBack) {
  struct Case {
    const char* schedule;
    TSimpleSchedule::TKind kind;
    std::string description;
    std::string written;
  } cases[] = {
      {"15 * * * *", TSimpleSchedule::skHourly, "Every hour at minute 15", "15 * * * *"},
      {"30 2 * * *", TSimpleSchedule::skDaily, "Every day at 02:30", "30 2 * * *"},
      {"0 8 * * 1", TSimpleSchedule::skWeekly, "Every Monday at 08:00", "0 8 * * 1"},
      {"0 8 * * 7", TSimpleSchedule::skWeekly, "Every Sunday at 08:00", "0 8 * * 0"},
      {"5 0 1 * *", TSimpleSchedule::skMonthly, "Every month on day 1 at 00:05", "5 0 1 * *"},
      {"@daily", TSimpleSchedule::skDaily, "Every day at 00:00", "0 0 * * *"},
      {"@reboot", TSimpleSchedule::skCustom, "When the computer starts", "@reboot"},
      {"*/15 8-18 * * mon-fri", TSimpleSchedule::skCustom, "*/15 8-18 * * mon-fri", "*/15 8-18 * * mon-fri"},
      {"0 8 1 * 1", TSimpleSchedule::skCustom, "0 8 1 * 1", "0 8 1 * 1"},
      {"0 8 * 6 *", TSimpleSchedule::skCustom, "0 8 * 6 *", "0 8 * 6 *"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.schedule);
    const TSimpleSchedule simple = TSimpleSchedule::Parse(c.schedule);
    EXPECT_EQ(simple.Kind, c.kind);
    EXPECT_EQ(DescribeSchedule(c.schedule), c.description);
    EXPECT_EQ(simple.ToSchedule(), c.written);
  }
}

// NextRunTime gives the first matching minute strictly after now: from 10:20, "25 10 * * *" gives
// 10:25 the same day but "20 10 * * *" gives the next day. With day of month and day of week both
// restricted either one matches, so "0 0 1 * fri" stops at the coming Friday rather than waiting
// for the 1st. TZ is set to UTC and tzset called so Local and LocalText agree whatever the host's
// zone.
TEST(Schedule, NextRunFollowsCronsRules) {
  test::TScopedEnv env;
  env.Set("TZ", "UTC");
  tzset();
  // Wednesday 2025-01-15 10:20.
  const std::time_t now = Local(2025, 1, 15, 10, 20);
  struct Case {
    const char* schedule;
    std::string next;
  } cases[] = {
      {"30 2 * * *", "2025-01-16 02:30 Thu"},
      {"25 10 * * *", "2025-01-15 10:25 Wed"},
      {"20 10 * * *", "2025-01-16 10:20 Thu"},
      {"*/15 * * * *", "2025-01-15 10:30 Wed"},
      {"0 8 * * 1", "2025-01-20 08:00 Mon"},
      {"0 8 * * 7", "2025-01-19 08:00 Sun"},
      // Day of month and day of week both given: either one.
      {"0 0 1 * fri", "2025-01-17 00:00 Fri"},
      // One of them "*": both must hold.
      {"0 0 * * fri", "2025-01-17 00:00 Fri"},
      {"0 0 13 * 5", "2025-01-17 00:00 Fri"},
      {"0 12 29 feb *", "2028-02-29 12:00 Tue"},
      {"@monthly", "2025-02-01 00:00 Sat"},
      {"@hourly", "2025-01-15 11:00 Wed"},
  };
  for (const Case& c : cases) {
    // The schedule is passed as text, not a parsed form, so parsing happens inside NextRunTime.
    const std::optional<std::time_t> next = NextRunTime(c.schedule, now);
    ASSERT_TRUE(next.has_value()) << c.schedule;
    EXPECT_EQ(LocalText(*next), c.next) << c.schedule;
  }
  // No time comes back for "@reboot", for a day that never exists (31 February) or for text that
  // is no schedule; the result is an empty optional in each case.
  EXPECT_FALSE(NextRunTime("@reboot", now).has_value());
  EXPECT_FALSE(NextRunTime("0 0 31 2 *", now).has_value());
  EXPECT_FALSE(NextRunTime("not a schedule", now).has_value());
  // TZ is removed and tzset called again so later tests see the host's own zone.
  env.Unset("TZ");
  tzset();
}

// CommandForScript quotes a path for the shell and Script recovers it; the paths hold spaces, a
// single quote, "%", non-ASCII text, "$", backticks, a backslash and a double quote. Each is also
// written into crontab text and parsed back to an equal task.
TEST(ScheduledTask, ScriptPathsAreQuotedAndReadBack) {
  const std::string paths[] = {"/home/ann/orders.sh", "/home/ann/my exports/orders.sh", "/home/ann/it's.sh",
                               "/home/ann/100% sure.sh", "/home/ann/naïve $x `y`.sh", "/home/ann/a\\b\"c.sh"};
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    TScheduledTask task{"t", "0 1 * * *", TScheduledTask::CommandForScript(path), true};
    EXPECT_EQ(task.Script(), path);
    // Written into a crontab and read again, the path comes back.
    TCrontabTasks tasks("");
    tasks.Add(task);
    TCrontabTasks read(tasks.Text());
    ASSERT_EQ(read.Tasks().size(), 1u);
    EXPECT_EQ(read.Tasks()[0], task);
    EXPECT_EQ(read.Tasks()[0].Script(), path);
  }
  // "%" is escaped in the crontab line: cron would make a line break of it.
  TScheduledTask percent{"t", "0 1 * * *", TScheduledTask::CommandForScript("/a/100%.sh"), true};
  // The path is wrapped in single quotes and "%" gets a backslash in the entry line.
  EXPECT_EQ(percent.EntryLine(), "0 1 * * * '/a/100\\%.sh'");
  // A command of more than one word has no script.
  TScheduledTask pipeline{"t", "0 1 * * *", "/a/b.sh > /dev/null", true};
  // Script is empty unless the command is one word, quoted or not.
  EXPECT_EQ(pipeline.Script(), "");
  EXPECT_EQ(TScheduledTask({"t", "0 1 * * *", "/usr/bin/x", true}).Script(), "/usr/bin/x");
}

// Check returns an empty string or one message. A name of only spaces counts as empty, a command
// of only a space counts as no script, and a line break in the command is refused because it would
// split the entry.
TEST(ScheduledTask, ChecksItsNameScheduleAndCommand) {
  struct Case {
    TScheduledTask task;
    std::string error;
  } cases[] = {
      {{"nightly", "30 2 * * *", "'/a.sh'", true}, ""},
      {{"  ", "30 2 * * *", "'/a.sh'", true}, "Please enter the task name."},
      {{"two\nlines", "30 2 * * *", "'/a.sh'", true}, "The task name must be one line of text."},
      {{"nightly", "30 2 * *", "'/a.sh'", true},
       "The schedule needs five fields (minute, hour, day of month, month, day of week); \"30 2 * *\" has 4."},
      {{"nightly", "30 2 * * *", " ", true}, "Please choose the script the task runs."},
      {{"nightly", "30 2 * * *", "'/a\nb.sh'", true}, "A crontab entry cannot hold a line break: '/a\nb.sh'"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.task.Check(), c.error) << c.task.Name;
}

// A task is a marker comment with its name followed by its entry; a disabled task's entry starts
// with "#". The orphan marker is followed by a plain comment, so it forms no task, and the line
// after the paused task is not part of it. Unchanged, Text returns the input exactly, CR LF
// included.
TEST(CrontabTasks, OnlyTheTasksLinesChange) {
  const std::string existing = kUserLines +
                               "# Quillbarrow task: nightly\n"
                               "30 2 * * * '/home/ann/nightly.sh'\n"
                               "# Quillbarrow task: paused\n"
                               "#0 8 * * 1 '/home/ann/weekly run.sh'\n"
                               "0 9 * * * /usr/bin/other\n";
  TCrontabTasks tasks(existing);
  ASSERT_EQ(tasks.Tasks().size(), 2u);
  EXPECT_EQ(tasks.Tasks()[0], (TScheduledTask{"nightly", "30 2 * * *", "'/home/ann/nightly.sh'", true}));
  EXPECT_EQ(tasks.Tasks()[1], (TScheduledTask{"paused", "0 8 * * 1", "'/home/ann/weekly run.sh'", false}));
  EXPECT_EQ(tasks.Text(), existing);

  // Each case starts from a fresh copy of the text, so changes do not accumulate. Add appends at
  // the end; Replace rewrites the marker and entry in place, a new name included; enabling drops
  // the "#"; Remove takes out just the two lines.
  struct Case {
    const char* name;
    std::function<void(TCrontabTasks&)> change;
    std::string text;
  } cases[] = {
      {"add",
       [](TCrontabTasks& t) { t.Add({"new one", "@weekly", "'/x/y z.sh'", true}); },
       existing + "# Quillbarrow task: new one\n@weekly '/x/y z.sh'\n"},
      {"change in place",
       [](TCrontabTasks& t) { t.Replace("nightly", {"nightly run", "45 3 * * *", "'/home/ann/nightly.sh'", true}); },
       kUserLines + "# Quillbarrow task: nightly run\n45 3 * * * '/home/ann/nightly.sh'\n"
                    "# Quillbarrow task: paused\n#0 8 * * 1 '/home/ann/weekly run.sh'\n0 9 * * * /usr/bin/other\n"},
      {"enable",
       [](TCrontabTasks& t) { t.Replace("paused", {"paused", "0 8 * * 1", "'/home/ann/weekly run.sh'", true}); },
       kUserLines + "# Quillbarrow task: nightly\n30 2 * * * '/home/ann/nightly.sh'\n"
                    "# Quillbarrow task: paused\n0 8 * * 1 '/home/ann/weekly run.sh'\n0 9 * * * /usr/bin/other\n"},
      {"remove",
       [](TCrontabTasks& t) { t.Remove("nightly"); },
       kUserLines + "# Quillbarrow task: paused\n#0 8 * * 1 '/home/ann/weekly run.sh'\n0 9 * * * /usr/bin/other\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCrontabTasks changed(existing);
    c.change(changed);
    EXPECT_EQ(changed.Text(), c.text);
  }

  // Refusals change nothing.
  TCrontabTasks refused(existing);
  // All refusals run on one object, and the final check that its text still equals the input means
  // a refusal may leave no partial change. Renaming onto another task's name is refused, and the
  // orphan marker cannot be removed because it is no task.
  const std::pair<const char*, std::function<void()>> refusals[] = {
      {"A task named nightly exists already.", [&] { refused.Add({"nightly", "@daily", "'/a.sh'", true}); }},
      {"A task named paused exists already.",
       [&] { refused.Replace("nightly", {"paused", "@daily", "'/a.sh'", true}); }},
      {"There is no task named gone in the crontab.", [&] { refused.Remove("gone"); }},
      {"There is no task named orphan in the crontab.", [&] { refused.Remove("orphan"); }},
      {"Please enter the task name.", [&] { refused.Add({"", "@daily", "'/a.sh'", true}); }},
  };
  for (const auto& [message, action] : refusals) {
    try {
      action();
      // Reached only when the action returned without throwing.
      ADD_FAILURE() << "no refusal: " << message;
    } catch (const std::exception& error) {
      EXPECT_EQ(std::string(error.what()), message);
    }
  }
  EXPECT_EQ(refused.Text(), existing);
}

// Text without a final line break gets one before the new marker, so the old last line and the
// marker stay on separate lines; empty text stays empty.
TEST(CrontabTasks, ATextWithoutFinalLineBreakGetsOneBeforeTheNewTask) {
  TCrontabTasks tasks("0 1 * * * /usr/bin/a");
  EXPECT_TRUE(tasks.Tasks().empty());
  tasks.Add({"t", "@hourly", "'/b.sh'", true});
  EXPECT_EQ(tasks.Text(), "0 1 * * * /usr/bin/a\n# Quillbarrow task: t\n@hourly '/b.sh'\n");
  EXPECT_EQ(TCrontabTasks("").Text(), "");
}

// The crontab file the tests keep instead of the user's.
class TaskSchedulerFileTest : public ::testing::Test {
protected:
  TaskSchedulerFileTest() : file_(dir_.File("crontab")) {}
  // Each call makes a new scheduler owning a new TCrontabFile on the same path, so the tests'
  // state lives in the file alone.
  TTaskScheduler Scheduler() { return TTaskScheduler(std::make_unique<TCrontabFile>(file_)); }
  test::TTempDir dir_;
  std::string file_;
};

// The file is given mode 0640 first; the check at the end shows that rewriting it keeps that mode.
// A Change with Enabled false writes the entry commented out with "#".
TEST_F(TaskSchedulerFileTest, CreateChangeDeleteOnACrontabFile) {
  WriteFile(file_, kUserLines);
  ::chmod(file_.c_str(), 0640);
  TTaskScheduler scheduler = Scheduler();
  EXPECT_TRUE(scheduler.Tasks().empty());
  scheduler.Create({"orders", "30 2 * * *", TScheduledTask::CommandForScript("/s/orders.sh"), true});
  scheduler.Create({"all", "@daily", TScheduledTask::CommandForScript("/s/all tables.sh"), true});
  EXPECT_EQ(ReadFile(file_), kUserLines + "# Quillbarrow task: orders\n30 2 * * * '/s/orders.sh'\n"
                                          "# Quillbarrow task: all\n@daily '/s/all tables.sh'\n");
  scheduler.Change("orders", {"orders", "0 3 * * 1", "'/s/orders.sh'", false});
  scheduler.Delete("all");
  EXPECT_EQ(ReadFile(file_), kUserLines + "# Quillbarrow task: orders\n#0 3 * * 1 '/s/orders.sh'\n");
  ASSERT_EQ(scheduler.Tasks().size(), 1u);
  EXPECT_FALSE(scheduler.Tasks()[0].Enabled);
  struct stat st{};
  ASSERT_EQ(::stat(file_.c_str(), &st), 0);
  // The file keeps the mode it had.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// A folder in the file's place fails on reading. A file whose folder is missing reads as no
// crontab, so the failure comes at writing, and nothing is created there. Mode 0000 fails reading,
// 0444 fails writing. After each case the mode is reset and the user's text must be unchanged.
TEST_F(TaskSchedulerFileTest, ACrontabThatCannotBeReadOrWrittenSaysSoAndStaysAsItWas) {
  WriteFile(file_, kUserLines);
  const std::string folderInPlace = dir_.File("a folder");
  ::mkdir(folderInPlace.c_str(), 0700);
  const std::string lostFolder = dir_.File("gone/crontab");
  struct Case {
    const char* name;
    std::string file;
    std::string error;
    bool asUserOnly;
  } cases[] = {
      {"a folder in its place", folderInPlace,
       "Cannot read the crontab file \"" + folderInPlace + "\": Is a directory", false},
      {"its folder is gone", lostFolder, "Cannot write the crontab file \"" + lostFolder + "\": No such file or directory",
       false},
      {"not readable", file_, "Cannot read the crontab file \"" + file_ + "\": Permission denied", true},
      {"read-only", file_, "Cannot write the crontab file \"" + file_ + "\": Permission denied", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The superuser reads and writes every file whatever its mode says.
    if (c.asUserOnly && ::geteuid() == 0) continue;
    ::chmod(file_.c_str(), std::string(c.name) == "not readable" ? 0000 : std::string(c.name) == "read-only" ? 0444 : 0644);
    TTaskScheduler scheduler(std::make_unique<TCrontabFile>(c.file));
    try {
      scheduler.Create({"t", "@daily", "'/a.sh'", true});
      ADD_FAILURE() << "no error";
    } catch (const std::exception& error) {
      EXPECT_EQ(std::string(error.what()), c.error);
    }
    ::chmod(file_.c_str(), 0644);
    EXPECT_EQ(ReadFile(file_), kUserLines);
  }
  EXPECT_FALSE(test::FileExists(lostFolder));
}

// The crontab command, played by a script that keeps its crontab in a file
// of the test: "-l" prints it (or says there is none), "-" installs the
// text on standard input; a file "refuse" makes it fail as a crontab
// command does for a user who may not use it.
class CrontabCommandTest : public ::testing::Test {
protected:
  // The script's path holds a space, so it must be run quoted. "-l" without a stored crontab fails
  // with the message crontab gives for none; Read still returns an empty text, as the test below
  // shows. Installing writes to "new" and then moves it over "store".
  CrontabCommandTest() : command_(dir_.File("fake crontab")), store_(dir_.File("store")) {
    WriteFile(command_, "#!/bin/sh\n"
                        "d=$(dirname \"$0\")\n"
                        "if [ -e \"$d/refuse\" ]; then echo \"You (ann) are not allowed to use this program\" >&2; exit 1; fi\n"
                        "case \"$1\" in\n"
                        "  -l) if [ -e \"$d/store\" ]; then cat \"$d/store\"; else echo \"no crontab for ann\" >&2; exit 1; fi ;;\n"
                        "  -) cat > \"$d/new\" && mv \"$d/new\" \"$d/store\" ;;\n"
                        "  *) exit 2 ;;\n"
                        "esac\n");
    ::chmod(command_.c_str(), 0700);
  }
  test::TTempDir dir_;
  std::string command_;
  std::string store_;
};

// User lines are added to the store behind the scheduler's back before Delete; they survive, so
// Delete works on the text as it is at the time of the call.
TEST_F(CrontabCommandTest, ReadsAndInstallsThroughTheCommand) {
  TCrontabCommand crontab(command_);
  EXPECT_EQ(crontab.Read(), "");
  TTaskScheduler scheduler(std::make_unique<TCrontabCommand>(command_));
  scheduler.Create({"orders", "30 2 * * *", "'/s/orders.sh'", true});
  EXPECT_EQ(ReadFile(store_), "# Quillbarrow task: orders\n30 2 * * * '/s/orders.sh'\n");
  WriteFile(store_, kUserLines + ReadFile(store_));
  scheduler.Delete("orders");
  EXPECT_EQ(ReadFile(store_), kUserLines);

  // A command that refuses: its own words, and nothing changed.
  WriteFile(dir_.File("refuse"), "");
  // With the "refuse" file present both Read and Write must throw, and the message must carry the
  // command's own error text.
  for (const std::function<void()>& action : std::vector<std::function<void()>>{
           [&] { crontab.Read(); }, [&] { crontab.Write("x\n"); }}) {
    try {
      action();
      ADD_FAILURE() << "no error";
    } catch (const std::exception& error) {
      EXPECT_NE(std::string(error.what()).find("You (ann) are not allowed to use this program"), std::string::npos)
          << error.what();
    }
  }
  // The failed Write left the store untouched.
  EXPECT_EQ(ReadFile(store_), kUserLines);
  TCrontabCommand missing(dir_.File("no-such-crontab"));
  try {
    missing.Read();
    ADD_FAILURE() << "no error";
  } catch (const std::exception& error) {
    // rfind from position 0 tests only that the message starts with the command line and "-l";
    // what follows is the system's error text.
    EXPECT_EQ(std::string(error.what()).rfind("Cannot read the crontab (" + dir_.File("no-such-crontab") + " -l): ", 0),
              0u)
        << error.what();
  }
}

}  // namespace
}  // namespace qb
