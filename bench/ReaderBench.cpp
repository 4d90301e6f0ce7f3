// Reading floor of an export: every column of every row of a table read as
// text through the query reader (nothing written), timed against the sqlite3
// shell printing the same SELECT to /dev/null.
//
//   python3 ../shared/bench/make_db.py /tmp/bench.db 1000000
//   build/bench_ReaderBench [/tmp/bench.db [orders [runs]]]
//
// Prints the best time of each side over the runs and their ratio.

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "db/SqliteDBClasses.h"
#include "db/UniConnection.h"
#include "db/UniQuery.h"
#include "platform/Error.h"
#include "source/UniDBReader.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Wraps a name in double quotes and doubles every quote inside it: `a"b` becomes `"a""b"`.
std::string QuoteIdentifier(const std::string& name) {
  std::string quoted = "\"";
  for (char c : name) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// "SELECT a, b, ... FROM table" with every column of the table.
std::string SelectEveryColumn(qb::TUniConnection& connection, const std::string& table) {
  qb::TUniQuery query(&connection);
  query.SetSQL("SELECT name FROM pragma_table_info(?1)");
  query.SetParam(1, std::string_view(table));
  std::string columns;
  for (query.Open(); !query.Eof(); query.Next()) {
    if (!columns.empty()) columns += ", ";
    columns += QuoteIdentifier(std::string(query.AsText(0)));
  }
  // No rows means no such table, so there is no column list to select.
  if (columns.empty()) throw qb::Exception("No such table: " + table);
  return "SELECT " + columns + " FROM " + QuoteIdentifier(table);
}

// `seconds` covers the whole read, `openSeconds` covers only the span up to the end of Open, and
// `bytes` is the summed text length of all values.
struct TReadResult {
  double seconds;
  double openSeconds;
  long long rows;
  long long bytes;
  long long nulls;
};

// Reads every value as text through the reader and writes nothing. The text length of each value
// is summed, and NULLs are counted from IsNull (the bool adds 0 or 1). At the end, the row count
// the reader reports is compared with the rows actually read; a mismatch only prints a warning.
TReadResult ReadThroughReader(qb::TUniConnection& connection, const std::string& sql) {
  const Clock::time_point start = Clock::now();
  qb::TUniDBReader reader;
  reader.SetConnection(&connection);
  reader.SetSourceKind("Table");
  reader.SetSQL(sql);
  reader.Open();
  const double openSeconds = Seconds(start);
  const int columns = reader.FieldCount();
  long long rows = 0, bytes = 0, nulls = 0;
  for (; reader.HasNext(); reader.Next()) {
    for (int i = 0; i < columns; ++i) {
      bytes += static_cast<long long>(reader.FilteredValue(i).size());
      nulls += reader.IsNull(i);
    }
    ++rows;
  }
  // The reader's own count is taken before Close.
  const long long counted = reader.RecordCount();
  reader.Close();
  const double seconds = Seconds(start);
  if (counted != rows) std::fprintf(stderr, "warning: counted %lld rows, read %lld\n", counted, rows);
  return {seconds, openSeconds, rows, bytes, nulls};
}

// Runs the shell on the same SELECT with its stdout reopened onto /dev/null. The timed span covers
// the query and the shell's formatting, not any file writing.
double RunShell(const std::string& database, const std::string& sql) {
  std::fflush(stdout);
  const Clock::time_point start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (!std::freopen("/dev/null", "w", stdout)) _exit(127);
    execlp("sqlite3", "sqlite3", database.c_str(), sql.c_str(), static_cast<char*>(nullptr));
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
  try {
    qb::RegisterSqliteDBClasses();
    qb::TUniConnection connection;
    connection.SetDatabase(database);
    connection.Connect();
    const std::string sql = SelectEveryColumn(connection, table);
    std::printf("%s\n", sql.c_str());

    // Each run does the reader first and then the shell. `last` keeps only the final run's counts,
    // so the printed open time comes from that run, not from the best one.
    double bestReader = 1e300, bestShell = 1e300;
    TReadResult last{};
    for (int run = 0; run < runs; ++run) {
      last = ReadThroughReader(connection, sql);
      bestReader = std::min(bestReader, last.seconds);
      bestShell = std::min(bestShell, RunShell(database, sql));
    }
    std::printf("rows %lld, value bytes %lld, NULLs %lld\n", last.rows, last.bytes, last.nulls);
    std::printf("reader (values as text, incl. count): %.3f s (open and count %.3f s)\n", bestReader,
                last.openSeconds);
    std::printf("sqlite3 shell > /dev/null:            %.3f s\n", bestShell);
    // For example, 2.4 s for the reader against 1.2 s for the shell prints 2.00.
    std::printf("ratio reader / shell:                 %.2f\n", bestReader / bestShell);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
