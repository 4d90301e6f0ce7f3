#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "db/UniConnection.h"
#include "platform/FileLock.h"
#include "tests/common/TestEnv.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::RunCommand;
using test::TTempDir;
using test::WriteFile;

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// The program started as a child process in a folder, its standard output
// and error going to a file there.
class TChild {
public:
  TChild(const std::string& dir, const std::vector<std::string>& args, const std::string& outputFile) {
    std::vector<std::string> argv = {test::ProgramPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = ::fork();
    if (pid_ != 0) return;
    // A child of its own: the default action of every signal, none blocked.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    const int out = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0) ::_exit(127);
    ::dup2(out, 1);
    ::dup2(out, 2);
    std::vector<char*> pointers;
    for (std::string& arg : argv) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    ::execv(pointers[0], pointers.data());
    ::_exit(127);
  }
  ~TChild() {
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
  }
  TChild(const TChild&) = delete;
  TChild& operator=(const TChild&) = delete;

  pid_t Pid() const { return pid_; }
  bool Running() {
    if (waited_) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return true;
    waited_ = true;
    status_ = status;
    return false;
  }
  // The exit status, or -signal when a signal ended the child.
  int Wait() {
    if (!waited_) {
      ::waitpid(pid_, &status_, 0);
      waited_ = true;
    }
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -WTERMSIG(status_);
  }

private:
  pid_t pid_ = -1;
  bool waited_ = false;
  int status_ = 0;
};

// Waits, a millisecond at a time, until the condition holds or the child
// ended; false when the child ended first (or after a minute, so a broken
// program does not hang the tests).
template <typename Condition>
bool AwaitWhileRunning(TChild& child, Condition&& condition) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < limit) {
    if (condition()) return true;
    if (!child.Running()) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// The temporary file of an output under way ("out.csv.tmpXXXXXX") with
// something written in it, or "".
std::string TemporaryFileWithData(const std::string& folder, const std::string& name) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string file = entry.path().filename().string();
    if (file.rfind(name + ".tmp", 0) == 0 && fs::file_size(entry.path(), ec) > 0 && !ec) return entry.path().string();
  }
  return {};
}

// Whether a process has the file open.
bool HasOpen(pid_t pid, const std::string& path) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    const fs::path target = fs::read_symlink(entry.path(), ec);
    if (!ec && target == path) return true;
  }
  return false;
}

// One database with a table large enough that an export of it is still
// running when the test has seen its first bytes, made once.
class SafeRun : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    shared_ = new TTempDir();
    const std::string db = shared_->File("big.db");
    std::string output;
    ASSERT_EQ(RunCommand("sqlite3 '" + db +
                             "' \"create table big(id integer primary key, name text, amount real);"
                             " with recursive c(x) as (select 1 union all select x + 1 from c limit 300000)"
                             " insert into big select x, 'name ' || x || ' ' || hex(randomblob(12)), x * 1.25 from c;\"",
                         &output),
              0)
        << output;
  }
  static void TearDownTestSuite() {
    delete shared_;
    shared_ = nullptr;
  }
  static std::string Database() { return shared_->File("big.db"); }

  TTempDir dir_;

private:
  static TTempDir* shared_;
};

TTempDir* SafeRun::shared_ = nullptr;

struct TInterruptCase {
  const char* name;
  const char* file;
  std::string lines;  // the session's lines after DestFile
  int signal;
  int status;
  const char* signalName;
};

// SIGTERM or SIGINT in the middle of a real export of a large table: the
// program stops before the next record, says so in its log, removes its
// temporary file, leaves the earlier output and its backup as they were, and
// ends with the status a shell expects.
TEST_F(SafeRun, ASignalStopsTheExportAndLeavesTheEarlierOutput) {
  const TInterruptCase cases[] = {
      {"csv, SIGTERM", "big.csv", "DestType=Csv\nDestDelimiter=,\nDestQuotedBy=\"\nEncoding=UTF-8\n", SIGTERM, 143,
       "SIGTERM"},
      {"json, SIGINT", "big.json", "DestType=Json\nEncoding=UTF-8\nJsonFormat=Array With Name\nArrayName=big\n", SIGINT,
       130, "SIGINT"},
      {"xlsx, SIGTERM", "big.xlsx", "DestType=Excel\nSheetName=big\nRecordLimit=0\nReplaceExistFile=-1\n", SIGTERM, 143,
       "SIGTERM"},
      {"sql, SIGINT", "big.sql", "DestType=Sql\nEncoding=UTF-8\nDestDBType=Sqlite\nDestTable=big\nDestMode=Insert\n",
       SIGINT, 130, "SIGINT"},
      {"tsv, SIGHUP (a logout)", "big.tsv", "DestType=Tsv\nDestDelimiter=TAB\nDestQuotedBy=\"\nEncoding=UTF-8\n", SIGHUP,
       129, "SIGHUP"},
  };
  for (const TInterruptCase& c : cases) {
    SCOPED_TRACE(c.name);
    TTempDir dir;
    const std::string out = dir.File("out");
    fs::create_directory(out);
    const std::string path = out + "/" + c.file;
    WriteFile(path, "earlier output");
    WriteFile(path + ".bak", "older output");
    WriteFile(dir.File("s.uld"), "[Unload]\nSourceType=Table\nSourceTable=big\nErrorsToAllow=0\nDestFile=" + path +
                                     "\n" + c.lines);
    TChild child(dir.Path(), {"sqlite_database=" + Database(), "session=s.uld", "logfile=run.log"},
                 dir.File("stderr.txt"));
    // Records are flowing into the temporary file: the program is stopped
    // there for a moment, so the signal certainly arrives in the middle.
    std::string temporary;
    ASSERT_TRUE(AwaitWhileRunning(child, [&] { return !(temporary = TemporaryFileWithData(out, c.file)).empty(); }))
        << "no output appeared:\n" << ReadFile(dir.File("run.log")) << ReadFile(dir.File("stderr.txt"));
    ASSERT_EQ(::kill(child.Pid(), SIGSTOP), 0);
    ASSERT_TRUE(child.Running());
    ASSERT_TRUE(test::FileExists(temporary)) << "the export ended before it could be stopped";
    ASSERT_EQ(::kill(child.Pid(), c.signal), 0);
    ASSERT_EQ(::kill(child.Pid(), SIGCONT), 0);
    EXPECT_EQ(child.Wait(), c.status);

    EXPECT_EQ(Names(out), (std::set<std::string>{c.file, std::string(c.file) + ".bak"}));
    EXPECT_EQ(ReadFile(path), "earlier output");
    EXPECT_EQ(ReadFile(path + ".bak"), "older output");
    const std::string log = ReadFile(dir.File("run.log"));
    for (const std::string& line :
         {std::string("] Stopped\r\n"), std::string("] Interrupted by ") + c.signalName + "\r\n",
          "] Output not written, the earlier file stays as it was: To File: " + path + "\r\n",
          std::string("] End Convert\r\n")})
      EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_NE(ReadFile(dir.File("stderr.txt")).find(std::string("Interrupted by ") + c.signalName),
              std::string::npos);
  }
}

// A signal during the first session of a workspace: no later session runs.
TEST_F(SafeRun, ASignalEndsAWorkspace) {
  const std::string first = dir_.File("first.csv");
  const std::string second = dir_.File("second.csv");
  WriteFile(dir_.File("first.uld"), "[Unload]\nSourceType=Table\nSourceTable=big\nDestType=Csv\nDestDelimiter=,\n"
                                    "Encoding=UTF-8\nDestFile=" + first + "\n");
  WriteFile(dir_.File("second.uld"), "[Unload]\nSourceType=Query\nSql=select 1\nDestType=Csv\nDestDelimiter=,\n"
                                     "Encoding=UTF-8\nDestFile=" + second + "\n");
  WriteFile(dir_.File("nightly.txt"), "first.uld\nsecond.uld\n");
  TChild child(dir_.Path(), {"sqlite_database=" + Database(), "workspace=nightly.txt", "logfile=run.log"},
               dir_.File("stderr.txt"));
  ASSERT_TRUE(AwaitWhileRunning(child, [&] { return !TemporaryFileWithData(dir_.Path(), "first.csv").empty(); }))
      << ReadFile(dir_.File("run.log"));
  ASSERT_EQ(::kill(child.Pid(), SIGSTOP), 0);
  ASSERT_FALSE(TemporaryFileWithData(dir_.Path(), "first.csv").empty()) << "the export ended before it could be stopped";
  ASSERT_EQ(::kill(child.Pid(), SIGTERM), 0);
  ASSERT_EQ(::kill(child.Pid(), SIGCONT), 0);
  EXPECT_EQ(child.Wait(), 143);
  EXPECT_FALSE(test::FileExists(first));
  EXPECT_FALSE(test::FileExists(second));
  const std::string log = ReadFile(dir_.File("run.log"));
  EXPECT_NE(log.find("] Interrupted by SIGTERM\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("second.uld"), std::string::npos) << log;
  EXPECT_TRUE(TemporaryFileWithData(dir_.Path(), "first.csv").empty());
}

// Two exports of one file at once: the second waits for the first (and says
// so after a few seconds), so each file is complete and the earlier one is
// the backup of the later one.
TEST_F(SafeRun, TwoExportsOfOneFileRunOneAfterTheOther) {
  const std::string db = dir_.File("two.db");
  std::string output;
  ASSERT_EQ(RunCommand("sqlite3 '" + db + "' \"create table a(id integer primary key, name text);"
                       " create table b(id integer primary key, name text);"
                       " with recursive c(x) as (select 1 union all select x + 1 from c limit 2000)"
                       " insert into a select x, 'a' || x from c;"
                       " with recursive c(x) as (select 1 union all select x + 1 from c limit 3000)"
                       " insert into b select x, 'b' || x from c;\"",
                       &output),
            0)
      << output;
  const std::string path = dir_.File("shared.csv");
  std::string expected[2];
  for (int t = 0; t < 2; ++t) {
    const std::string table = t == 0 ? "a" : "b";
    WriteFile(dir_.File(table + ".uld"), "[Unload]\nSourceType=Table\nSourceTable=" + table +
                                             "\nDestType=Csv\nDestDelimiter=,\nDestQuotedBy=None\nDestHeader=0\n"
                                             "Encoding=UTF-8\nDestFile=" + path + "\n");
    for (int i = 1; i <= (t == 0 ? 2000 : 3000); ++i)
      expected[t] += std::to_string(i) + "," + table + std::to_string(i) + "\r\n";
  }
  // The test holds the lock until both exports wait for it.
  TDestinationLock held;
  held.Acquire(path, {});
  TChild a(dir_.Path(), {"sqlite_database=" + db, "session=a.uld", "logfile=a.log"}, dir_.File("a.err"));
  TChild b(dir_.Path(), {"sqlite_database=" + db, "session=b.uld", "logfile=b.log"}, dir_.File("b.err"));
  const std::string waiting =
      "Waiting for another export of \"" + path + "\" to finish (lock file \"" + path + ".lock\")";
  for (TChild* child : {&a, &b})
    ASSERT_TRUE(AwaitWhileRunning(*child, [&] { return HasOpen(child->Pid(), path + ".lock"); }));
  for (const char* name : {"a", "b"})
    ASSERT_TRUE(AwaitWhileRunning(a, [&] {
      return ReadFile(dir_.File(std::string(name) + ".log")).find("[warn]\t" + waiting) != std::string::npos;
    })) << ReadFile(dir_.File(std::string(name) + ".log"));
  EXPECT_FALSE(test::FileExists(path));
  held.Release();
  EXPECT_EQ(a.Wait(), 0) << ReadFile(dir_.File("a.log"));
  EXPECT_EQ(b.Wait(), 0) << ReadFile(dir_.File("b.log"));
  for (const char* name : {"a.err", "b.err"}) EXPECT_NE(ReadFile(dir_.File(name)).find(waiting), std::string::npos);
  const std::string last = ReadFile(path);
  const std::string backup = ReadFile(path + ".bak");
  EXPECT_TRUE((last == expected[0] && backup == expected[1]) || (last == expected[1] && backup == expected[0]))
      << last.size() << " and " << backup.size() << " bytes";
  EXPECT_FALSE(test::FileExists(path + ".lock"));
}

// Two exports adding different sheets to one workbook at once: the workbook
// ends with both sheets.
TEST_F(SafeRun, TwoExportsIntoOneWorkbookKeepBothSheets) {
  const std::string db = dir_.File("two.db");
  std::string output;
  ASSERT_EQ(RunCommand("sqlite3 '" + db + "' \"create table a(id integer primary key, name text);"
                       " create table b(id integer primary key, name text);"
                       " with recursive c(x) as (select 1 union all select x + 1 from c limit 500)"
                       " insert into a select x, 'a' || x from c; insert into b select id, 'b' || id from a;\"",
                       &output),
            0)
      << output;
  const std::string path = dir_.File("book.xlsx");
  for (const char* table : {"a", "b"})
    WriteFile(dir_.File(std::string(table) + ".uld"),
              std::string("[Unload]\nSourceType=Table\nSourceTable=") + table + "\nDestType=Excel\nSheetName=" +
                  table + "\nSaveType=Replace\nReplaceExistFile=0\nDestFile=" + path + "\n");
  TDestinationLock held;
  held.Acquire(path, {});
  TChild a(dir_.Path(), {"sqlite_database=" + db, "session=a.uld", "logfile=a.log"}, dir_.File("a.err"));
  TChild b(dir_.Path(), {"sqlite_database=" + db, "session=b.uld", "logfile=b.log"}, dir_.File("b.err"));
  for (TChild* child : {&a, &b})
    ASSERT_TRUE(AwaitWhileRunning(*child, [&] { return HasOpen(child->Pid(), path + ".lock"); }));
  held.Release();
  EXPECT_EQ(a.Wait(), 0) << ReadFile(dir_.File("a.log"));
  EXPECT_EQ(b.Wait(), 0) << ReadFile(dir_.File("b.log"));
  WriteFile(dir_.File("check.py"), "import openpyxl, sys\n"
                                   "wb = openpyxl.load_workbook(sys.argv[1], read_only=True)\n"
                                   "for ws in wb.worksheets:\n"
                                   "    rows = list(ws.iter_rows(values_only=True))\n"
                                   "    print(ws.title, len(rows), rows[-1])\n");
  ASSERT_EQ(RunCommand("/usr/bin/python3 '" + dir_.File("check.py") + "' '" + path + "'", &output), 0) << output;
  // Sheets go last in the order the exports ran; both are there, whole.
  EXPECT_TRUE(output == "a 501 (500, 'a500')\nb 501 (500, 'b500')\n" ||
              output == "b 501 (500, 'b500')\na 501 (500, 'a500')\n")
      << output;
}

// ------------------------------------------------------------ faults

// Every output format, as a session's lines after DestFile.
struct TFormatCase {
  const char* name;
  const char* file;
  const char* lines;
};

const TFormatCase kEveryFormat[] = {
    {"txt", "out.txt", "DestType=Txt\nEncoding=UTF-8\n"},
    {"csv", "out.csv", "DestType=Csv\nDestDelimiter=,\nDestQuotedBy=\"\nEncoding=UTF-8\n"},
    {"tsv", "out.tsv", "DestType=Tsv\nEncoding=UTF-8\n"},
    {"json", "out.json", "DestType=Json\nEncoding=UTF-8\nJsonFormat=Array With Name\nArrayName=big\n"},
    {"xml", "out.xml", "DestType=Xml\nEncoding=UTF-8\n"},
    {"html", "out.html", "DestType=Html\nEncoding=UTF-8\n"},
    {"sql", "out.sql", "DestType=Sql\nEncoding=UTF-8\nDestDBType=Sqlite\nDestTable=big\nDestMode=Insert\n"},
    {"xlsx", "out.xlsx", "DestType=Excel\nSheetName=big\nRecordLimit=0\nReplaceExistFile=-1\n"},
    {"xls", "out.xls", "DestType=Excel\nSheetName=big\nRecordLimit=0\nReplaceExistFile=-1\n"},
};

// A small file system in memory mounted on a folder while it lives: a disk
// that fills up, or one that cannot be written. Mounting needs root.
class TSmallDisk {
public:
  TSmallDisk(const std::string& folder, const std::string& size) : folder_(folder) {
    fs::create_directories(folder);
    if (::geteuid() != 0) {
      why_ = "mounting a small file system needs root";
      return;
    }
    if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, ("size=" + size + ",mode=0755").c_str()) != 0) {
      why_ = std::string("cannot mount a small file system: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~TSmallDisk() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  TSmallDisk(const TSmallDisk&) = delete;
  TSmallDisk& operator=(const TSmallDisk&) = delete;

  // Why there is none ("" when mounted).
  const std::string& WhyNot() const { return why_; }
  bool MakeReadOnly() {
    return ::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
  }

private:
  std::string folder_;
  bool mounted_ = false;
  std::string why_;
};

// The earlier output and its backup, in folder `out`, before a run.
void WriteEarlierOutput(const std::string& path) {
  WriteFile(path, "earlier output");
  WriteFile(path + ".bak", "older output");
}

// After a failed run: the earlier output and its backup as they were, and
// nothing else of the output's name (no temporary file, no lock file).
void ExpectEarlierOutputKept(const std::string& out, const std::string& file) {
  std::set<std::string> names;
  for (const std::string& name : Names(out))
    if (name == file || name.rfind(file + ".", 0) == 0) names.insert(name);
  EXPECT_EQ(names, (std::set<std::string>{file, file + ".bak"}));
  EXPECT_EQ(ReadFile(out + "/" + file), "earlier output");
  EXPECT_EQ(ReadFile(out + "/" + file + ".bak"), "older output");
}

// A disk that fills up in the middle of an export, in every format: the run
// ends with the system's message and a non-zero status, and the earlier
// output stays as it was.
TEST_F(SafeRun, AFullDiskEndsEveryFormatWithTheSystemMessageAndKeepsTheEarlierOutput) {
  const std::string out = dir_.File("out");
  TSmallDisk disk(out, "256k");
  if (!disk.WhyNot().empty()) GTEST_SKIP() << disk.WhyNot();
  for (const TFormatCase& c : kEveryFormat) {
    SCOPED_TRACE(c.name);
    const std::string path = out + "/" + c.file;
    WriteEarlierOutput(path);
    // Megabytes of rows, in every format far more than the disk holds.
    WriteFile(dir_.File("s.ulq"), "[Unload]\nSourceType=Query\nSql=select * from big limit 60000\nErrorsToAllow=0\n"
                                  "DestFile=" + path + "\n" + c.lines);
    TChild child(dir_.Path(), {"sqlite_database=" + Database(), "session=s.ulq", "logfile=run.log"},
                 dir_.File("stderr.txt"));
    EXPECT_EQ(child.Wait(), 1);
    const std::string log = ReadFile(dir_.File("run.log"));
    EXPECT_NE(log.find(std::strerror(ENOSPC)), std::string::npos) << log;
    // The disk's failure is not the records': none is counted as bad.
    EXPECT_EQ(log.find("Data Error"), std::string::npos) << log;
    EXPECT_NE(log.find("] Output not written, the earlier file stays as it was: To File: " + path + "\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(ReadFile(dir_.File("stderr.txt")).find(std::strerror(ENOSPC)), std::string::npos)
        << ReadFile(dir_.File("stderr.txt"));
    ExpectEarlierOutputKept(out, c.file);
  }
}

// A folder that cannot be written, in every format: the run fails with the
// system's message before it writes anything, and the earlier output stays.
// As root, which may write into any folder, the folder is on a read-only
// file system; otherwise it has no write permission.
TEST_F(SafeRun, AnUnwritableFolderEndsEveryFormatWithTheSystemMessage) {
  const std::string out = dir_.File("out");
  std::unique_ptr<TSmallDisk> disk;
  if (::geteuid() == 0) {
    disk = std::make_unique<TSmallDisk>(out, "1m");
    if (!disk->WhyNot().empty()) GTEST_SKIP() << disk->WhyNot();
  } else {
    fs::create_directories(out);
  }
  for (const TFormatCase& c : kEveryFormat) WriteEarlierOutput(out + "/" + c.file);
  const std::string message = std::strerror(disk ? EROFS : EACCES);
  if (disk)
    ASSERT_TRUE(disk->MakeReadOnly()) << std::strerror(errno);
  else
    ASSERT_EQ(::chmod(out.c_str(), 0555), 0);
  for (const TFormatCase& c : kEveryFormat) {
    SCOPED_TRACE(c.name);
    const std::string path = out + "/" + c.file;
    WriteFile(dir_.File("s.ulq"), "[Unload]\nSourceType=Query\nSql=select * from big limit 10\nErrorsToAllow=0\n"
                                  "DestFile=" + path + "\n" + c.lines);
    TChild child(dir_.Path(), {"sqlite_database=" + Database(), "session=s.ulq", "logfile=run.log"},
                 dir_.File("stderr.txt"));
    EXPECT_EQ(child.Wait(), 1);
    const std::string log = ReadFile(dir_.File("run.log"));
    EXPECT_NE(log.find(message), std::string::npos) << log;
    EXPECT_NE(ReadFile(dir_.File("stderr.txt")).find(message), std::string::npos);
    ExpectEarlierOutputKept(out, c.file);
  }
  if (!disk) ::chmod(out.c_str(), 0755);
}

// Waits for the child to end, for at most `limit`; a child that is still
// running then is killed and -1 returned.
int WaitAtMost(TChild& child, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (child.Running() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (child.Running()) {
    ::kill(child.Pid(), SIGKILL);
    child.Wait();
    return -1;
  }
  return child.Wait();
}

struct TEndlessStatementCase {
  const char* name;
  bool script;  // an sql= script, else a session's query
  int signal;
  int status;
  const char* signalName;
};

// A statement that never ends by itself, in an SQL script or as the query of
// an export (before its first row): the first signal stops the statement
// itself, and the program ends soon with the signal's status, the log naming
// the signal, and no file left behind but the earlier output.
TEST_F(SafeRun, ASignalStopsAnEndlessStatement) {
  const std::string endless =
      "with recursive c(x) as (select 1 union all select x + 1 from c) select count(*) from c";
  const TEndlessStatementCase cases[] = {
      {"script, SIGINT", true, SIGINT, 130, "SIGINT"},
      {"script, SIGHUP", true, SIGHUP, 129, "SIGHUP"},
      {"export query, SIGTERM", false, SIGTERM, 143, "SIGTERM"},
      {"export query, SIGINT", false, SIGINT, 130, "SIGINT"},
  };
  for (const TEndlessStatementCase& c : cases) {
    SCOPED_TRACE(c.name);
    TTempDir dir;
    const std::string db = dir.File("small.db");
    std::string output;
    ASSERT_EQ(RunCommand("sqlite3 '" + db + "' 'create table t(a); insert into t values (1);'", &output), 0) << output;
    const std::string out = dir.File("out");
    fs::create_directory(out);
    WriteEarlierOutput(out + "/c.csv");
    std::vector<std::string> args = {"sqlite_database=" + db, "logfile=run.log"};
    if (c.script) {
      WriteFile(dir.File("endless.sql"), "create table before_it(a);\n" + endless + ";\ncreate table after_it(a);\n");
      args.push_back("sql=endless.sql");
    } else {
      WriteFile(dir.File("s.ulq"), "[Unload]\nSourceType=Query\nSql=" + endless +
                                       "\nDestType=Csv\nDestDelimiter=,\nEncoding=UTF-8\nDestFile=" + out +
                                       "/c.csv\n");
      args.push_back("session=s.ulq");
    }
    const std::set<std::string> before = Names(dir.Path());
    TChild child(dir.Path(), args, dir.File("stderr.txt"));
    const std::string started = c.script ? "[info]\tstart execute sql." : "[info]\ts.ulq";
    ASSERT_TRUE(AwaitWhileRunning(child, [&] { return ReadFile(dir.File("run.log")).find(started) != std::string::npos; }))
        << ReadFile(dir.File("run.log")) << ReadFile(dir.File("stderr.txt"));
    // The statement is under way.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(child.Running()) << ReadFile(dir.File("run.log"));
    ASSERT_EQ(::kill(child.Pid(), c.signal), 0);
    // Far longer than the stop takes; a statement that was not stopped
    // would run on for ever.
    EXPECT_EQ(WaitAtMost(child, std::chrono::seconds(20)), c.status) << ReadFile(dir.File("run.log"));

    const std::string log = ReadFile(dir.File("run.log"));
    EXPECT_NE(log.find(std::string("Interrupted by ") + c.signalName + "\r\n"), std::string::npos) << log;
    EXPECT_NE(ReadFile(dir.File("stderr.txt")).find(std::string("Interrupted by ") + c.signalName), std::string::npos);
    // Nothing new but the log and the child's output: no temporary file, no
    // journal, no lock file.
    std::set<std::string> expected = before;
    expected.insert({"run.log", "stderr.txt"});
    EXPECT_EQ(Names(dir.Path()), expected);
    ExpectEarlierOutputKept(out, "c.csv");
    if (c.script) {
      // The statement before the endless one stays applied; none after it ran.
      ASSERT_EQ(RunCommand("sqlite3 '" + db + "' \"select group_concat(name) from sqlite_master where type = 'table'\"",
                           &output, false),
                0);
      EXPECT_EQ(output, "t,before_it\n");
    }
  }
}

// Another connection holds the database locked for longer than "config.ini"
// [DBRead] BusyTimeout allows: the run fails with SQLite's message and a
// non-zero status, and the earlier output stays.
TEST_F(SafeRun, ADatabaseLockedLongerThanTheBusyTimeoutEndsTheRunWithAMessage) {
  const std::string db = dir_.File("locked.db");
  std::string output;
  ASSERT_EQ(RunCommand("sqlite3 '" + db + "' 'create table t(a); insert into t values (1);'", &output), 0) << output;
  test::TScopedEnv env;
  env.Set("XDG_DATA_HOME", dir_.File("data"));
  fs::create_directories(dir_.File("data/Quillbarrow"));
  WriteFile(dir_.File("data/Quillbarrow/config.ini"), "[DBRead]\nBusyTimeout=200\n");
  const std::string out = dir_.File("out");
  fs::create_directories(out);
  WriteEarlierOutput(out + "/t.csv");
  WriteFile(dir_.File("t.uld"), "[Unload]\nSourceType=Table\nSourceTable=t\nDestType=Csv\nDestFile=" + out +
                                    "/t.csv\n");
  TUniConnection holder;
  holder.SetDatabase(db);
  holder.Connect();
  holder.ExecSQL("BEGIN EXCLUSIVE; insert into t values (2);");
  TChild child(dir_.Path(), {"sqlite_database=" + db, "session=t.uld", "logfile=run.log"}, dir_.File("stderr.txt"));
  EXPECT_EQ(child.Wait(), 1);
  holder.ExecSQL("ROLLBACK");
  const std::string log = ReadFile(dir_.File("run.log"));
  EXPECT_NE(log.find("database is locked"), std::string::npos) << log;
  EXPECT_NE(ReadFile(dir_.File("stderr.txt")).find("database is locked"), std::string::npos);
  ExpectEarlierOutputKept(out, "t.csv");
}

// Another export holds the output's lock longer than "config.ini" [DBRead]
// LockTimeout allows: the wait ends, the run fails with a message that names
// the lock file and the setting, and the earlier output stays.
TEST_F(SafeRun, ALockHeldLongerThanTheLockTimeoutEndsTheRunWithAMessage) {
  const std::string db = dir_.File("held.db");
  std::string output;
  ASSERT_EQ(RunCommand("sqlite3 '" + db + "' 'create table t(a); insert into t values (1);'", &output), 0) << output;
  test::TScopedEnv env;
  env.Set("XDG_DATA_HOME", dir_.File("data"));
  fs::create_directories(dir_.File("data/Quillbarrow"));
  WriteFile(dir_.File("data/Quillbarrow/config.ini"), "[DBRead]\nLockTimeout=1\n");
  const std::string out = dir_.File("out");
  fs::create_directories(out);
  WriteEarlierOutput(out + "/t.csv");
  WriteFile(dir_.File("t.uld"), "[Unload]\nSourceType=Table\nSourceTable=t\nDestType=Csv\nDestFile=" + out +
                                    "/t.csv\n");
  {
    TDestinationLock held;
    held.Acquire(out + "/t.csv", {});
    TChild child(dir_.Path(), {"sqlite_database=" + db, "session=t.uld", "logfile=run.log"}, dir_.File("stderr.txt"));
    EXPECT_EQ(child.Wait(), 1);
  }
  const std::string message = "Another export of \"" + out + "/t.csv\" still holds the lock file \"" + out +
                              "/t.csv.lock\" ([DBRead] LockTimeout=1 in config.ini)";
  EXPECT_NE(ReadFile(dir_.File("run.log")).find(message), std::string::npos) << ReadFile(dir_.File("run.log"));
  EXPECT_NE(ReadFile(dir_.File("stderr.txt")).find(message), std::string::npos) << ReadFile(dir_.File("stderr.txt"));
  ExpectEarlierOutputKept(out, "t.csv");
}

// The database file changes under an export that is under way: cut short,
// the export fails with SQLite's message and keeps the earlier output;
// removed, it goes on to the end with every row (the open file stays
// readable until it is closed), as an undisturbed export does.
TEST_F(SafeRun, ADatabaseFileCutShortOrRemovedDuringAnExport) {
  const std::string out = dir_.File("out");
  fs::create_directories(out);
  const std::string session = "[Unload]\nSourceType=Table\nSourceTable=big\nErrorsToAllow=0\nDestType=Csv\n"
                              "DestDelimiter=,\nEncoding=UTF-8\nDestFile=";
  // The undisturbed export, to compare with.
  WriteFile(dir_.File("ref.uld"), session + dir_.File("ref.csv") + "\n");
  TChild reference(dir_.Path(), {"sqlite_database=" + Database(), "session=ref.uld", "logfile=ref.log"},
                   dir_.File("ref.err"));
  ASSERT_EQ(reference.Wait(), 0) << ReadFile(dir_.File("ref.log"));

  for (const bool truncate : {true, false}) {
    SCOPED_TRACE(truncate ? "cut short" : "removed");
    const std::string db = dir_.File("copy.db");
    fs::copy_file(Database(), db, fs::copy_options::overwrite_existing);
    const std::string path = out + "/big.csv";
    WriteEarlierOutput(path);
    WriteFile(dir_.File("s.uld"), session + path + "\n");
    TChild child(dir_.Path(), {"sqlite_database=" + db, "session=s.uld", "logfile=run.log"},
                 dir_.File("stderr.txt"));
    ASSERT_TRUE(AwaitWhileRunning(child, [&] { return !TemporaryFileWithData(out, "big.csv").empty(); }))
        << ReadFile(dir_.File("run.log"));
    ASSERT_EQ(::kill(child.Pid(), SIGSTOP), 0);
    ASSERT_TRUE(child.Running());
    ASSERT_FALSE(TemporaryFileWithData(out, "big.csv").empty()) << "the export ended before the file changed";
    if (truncate)
      ASSERT_EQ(::truncate(db.c_str(), 64 * 1024), 0);
    else
      ASSERT_EQ(::unlink(db.c_str()), 0);
    ASSERT_EQ(::kill(child.Pid(), SIGCONT), 0);
    const int status = child.Wait();
    const std::string log = ReadFile(dir_.File("run.log"));
    if (truncate) {
      EXPECT_EQ(status, 1) << log;
      EXPECT_NE(log.find("database disk image is malformed"), std::string::npos) << log;
      EXPECT_NE(ReadFile(dir_.File("stderr.txt")).find("database disk image is malformed"), std::string::npos);
      ExpectEarlierOutputKept(out, "big.csv");
    } else {
      EXPECT_EQ(status, 0) << log;
      EXPECT_TRUE(ReadFile(path) == ReadFile(dir_.File("ref.csv")));
      EXPECT_EQ(ReadFile(path + ".bak"), "earlier output");
    }
    fs::remove(path);
    fs::remove(path + ".bak");
    fs::remove(dir_.File("run.log"));
  }
}

// An output that is a pipe waits for its reader, and for room while the
// reader is slow; a signal ends either wait, with the signal's status.
TEST_F(SafeRun, ASignalEndsTheWaitForAPipe) {
  for (const bool withReader : {false, true}) {
    SCOPED_TRACE(withReader ? "a reader that reads nothing" : "no reader yet");
    TTempDir dir;
    const std::string pipe = dir.File("out.csv");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const int reader = withReader ? ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    WriteFile(dir.File("s.uld"), "[Unload]\nSourceType=Table\nSourceTable=big\nDestType=Csv\nDestDelimiter=,\n"
                                 "Encoding=UTF-8\nDestFile=" + pipe + "\n");
    TChild child(dir.Path(), {"sqlite_database=" + Database(), "session=s.uld", "logfile=run.log"},
                 dir.File("stderr.txt"));
    // Waiting: for the reader, or with the pipe full (its 64 KiB long
    // written while the table holds many megabytes).
    ASSERT_TRUE(AwaitWhileRunning(child, [&] {
      return ReadFile(dir.File("run.log")).find("Start Convert") != std::string::npos;
    })) << ReadFile(dir.File("stderr.txt"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(child.Running());
    ASSERT_EQ(::kill(child.Pid(), SIGTERM), 0);
    EXPECT_FALSE(AwaitWhileRunning(child, [] { return false; }));
    EXPECT_EQ(child.Wait(), 143) << ReadFile(dir.File("run.log"));
    EXPECT_NE(ReadFile(dir.File("run.log")).find("] Interrupted by SIGTERM\r\n"), std::string::npos)
        << ReadFile(dir.File("run.log"));
    if (reader >= 0) {
      char buffer[16] = {};
      EXPECT_GT(::read(reader, buffer, sizeof buffer), 0) << "the rows written before the signal reached the pipe";
      ::close(reader);
    }
  }
}

}  // namespace
}  // namespace qb
