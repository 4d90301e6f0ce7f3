// Insert statements of a whole table (SQLite target, Insert mode) written by
// the program from a session file (quillbarrow session=...), and in process
// through the query reader and the SQL writer, timed against the sqlite3
// shell's ".mode insert" output of the same table, all to files in /tmp.
// The program is looked for next to this benchmark.
//
//   python3 ../shared/bench/make_db.py /tmp/bench.db 1000000
//   build/bench_SqlWriterBench [/tmp/bench.db [orders [runs [keep]]]]
//
// Prints the best time of each side over the runs and their ratio. With
// "keep" the files stay in /tmp for a look (or a run into a copy).

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "db/SqliteDBClasses.h"
#include "db/UniConnection.h"
#include "db/UniQuery.h"
#include "platform/Error.h"
#include "source/UniDBReader.h"
#include "writer/SqlExportOptions.h"
#include "writer/WriterClasses.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double WriteThroughWriter(qb::TUniConnection& connection, const std::string& table, const std::string& path,
                          long long& rows) {
  const Clock::time_point start = Clock::now();
  qb::TSqlExportOptions options;
  options.SetDestDBType("SQLite");
  options.DestTable = table;
  options.DestMode = "Insert";
  options.CreateWriter();
  qb::TSqlWriter& writer = *options.SqlWriter();
  writer.SetFileName(path);
  writer.SetEncoding("UTF-8");
  // ConfigWriter runs after the file name and encoding have been set on the writer.
  options.ConfigWriter();

  qb::TUniDBReader reader;
  reader.SetConnection(&connection);
  reader.SetSourceKind("Table");
  reader.SetSQL("select * from \"" + table + "\"");
  reader.Open();
  qb::TTableStruct source;
  std::vector<std::string> names;
  {
    qb::TUniQuery info(&connection);
    info.SetSQL("select name, type from pragma_table_info(?1)");
    info.SetParam(1, std::string_view(table));
    for (info.Open(); !info.Eof(); info.Next()) {
      names.emplace_back(info.AsText(0));
      source.FieldTypes().Set(names.back(), qb::UniFieldType(info.AsText(1), qb::TValueType::vtNull));
    }
  }
  source.SetSelectedNames(names);
  writer.InitBySourceTableStruct(source);
  writer.BeforeWork();
  const int n = reader.FieldCount();
  rows = 0;
  for (; reader.HasNext(); reader.Next()) {
    writer.NewRecord();
    for (int i = 0; i < n; ++i) {
      const qb::TStorageClass storage = reader.StorageClass(i);
      if (storage == qb::scNull)
        writer.SetNullValue(i);
      else
        writer.SetStoredValue(i, reader.FilteredValue(i), storage);
    }
    writer.Write();
    ++rows;
  }
  writer.AfterWork();
  reader.Close();
  return Seconds(start);
}

// Writes a one-section session file that names the table as both source and destination, then runs
// the program on it. Timing starts only after the session file exists. The program's stdout goes
// to /dev/null, and its output goes to `path` through DestFile.
double RunProgram(const std::string& program, const std::string& database, const std::string& table,
                  const std::string& path) {
  const std::string session = "/tmp/qb_sqlwriter_bench.uld";
  {
    std::FILE* f = std::fopen(session.c_str(), "w");
    if (!f) throw qb::Exception("cannot write " + session);
    std::fprintf(f,
                 "[Unload]\nSourceType=Table\nDestType=Sql\nSourceTable=%s\nEncoding=UTF-8\nDestFile=%s\n"
                 "DestDBType=SQLite\nDestTable=%s\nDestMode=Insert\n",
                 table.c_str(), path.c_str(), table.c_str());
    std::fclose(f);
  }
  const Clock::time_point start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (!std::freopen("/dev/null", "w", stdout)) _exit(127);
    execl(program.c_str(), program.c_str(), ("sqlite_database=" + database).c_str(), ("session=" + session).c_str(),
          "logfile=/tmp/qb_sqlwriter_bench.log", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double seconds = Seconds(start);
  // The session file is removed before the status check, so it is gone even when the program
  // failed.
  std::remove(session.c_str());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw qb::Exception("quillbarrow failed");
  return seconds;
}

// Runs the shell with `.mode insert TABLE` given through -cmd, so each row prints as an INSERT
// into that table. Stdout is reopened onto `path`.
double RunShell(const std::string& database, const std::string& table, const std::string& path) {
  const Clock::time_point start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (!std::freopen(path.c_str(), "w", stdout)) _exit(127);
    execlp("sqlite3", "sqlite3", "-cmd", (".mode insert " + table).c_str(), database.c_str(),
           ("select * from \"" + table + "\"").c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double seconds = Seconds(start);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw qb::Exception("the sqlite3 shell failed");
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string database = argc > 1 ? argv[1] : "/tmp/bench.db";
  const std::string table = argc > 2 ? argv[2] : "orders";
  const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
  const std::string ours = "/tmp/qb_sqlwriter_bench.sql";
  const std::string theirs = "/tmp/qb_sqlwriter_bench_shell.sql";
  // The program is expected beside the benchmark: `build/bench_SqlWriterBench` gives
  // `build/quillbarrow`.
  const std::string program = (std::filesystem::path(argv[0]).parent_path() / "quillbarrow").string();
  const std::string viaProgram = "/tmp/qb_sqlwriter_bench_program.sql";
  try {
    qb::RegisterSqliteDBClasses();
    qb::RegisterWriterClasses();
    qb::TUniConnection connection;
    connection.SetDatabase(database);
    connection.Connect();
    double bestWriter = 1e300, bestShell = 1e300, bestProgram = 1e300;
    long long rows = 0;
    // Each run does the in-process writer, then the shell, then the program. `rows` ends with the
    // count from the last writer run.
    for (int run = 0; run < runs; ++run) {
      bestWriter = std::min(bestWriter, WriteThroughWriter(connection, table, ours, rows));
      bestShell = std::min(bestShell, RunShell(database, table, theirs));
      bestProgram = std::min(bestProgram, RunProgram(program, database, table, viaProgram));
    }
    std::printf("rows %lld\n", rows);
    // file_size throws std::filesystem_error for a missing file, which the handler below catches
    // as a std::exception.
    std::printf("quillbarrow session=...:       %.3f s, %ju bytes\n", bestProgram,
                static_cast<std::uintmax_t>(std::filesystem::file_size(viaProgram)));
    std::printf("SQL writer in process:         %.3f s, %ju bytes\n", bestWriter,
                static_cast<std::uintmax_t>(std::filesystem::file_size(ours)));
    std::printf("sqlite3 shell, .mode insert:   %.3f s, %ju bytes\n", bestShell,
                static_cast<std::uintmax_t>(std::filesystem::file_size(theirs)));
    std::printf("ratio program / shell:         %.2f\n", bestProgram / bestShell);
    std::printf("ratio writer / shell:          %.2f\n", bestWriter / bestShell);
    // Only a fourth argument exactly equal to "keep" leaves the three output files in /tmp. If an
    // exception was thrown earlier, this removal is skipped.
    if (!(argc > 4 && std::string(argv[4]) == "keep")) {
      std::remove(ours.c_str());
      std::remove(theirs.c_str());
      std::remove(viaProgram.c_str());
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
