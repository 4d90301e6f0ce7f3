// JSON and XML export of a table, timed against the sqlite3 shell's own JSON
// output and against our CSV export of the same table.
//
//   python3 ../shared/bench/make_db.py /tmp/bench.db 1000000
//   build/bench_MarkupBench [/tmp/bench.db [orders [runs [out folder]]]]
//
// Every export runs the record loop's value path: the query reader over
// "SELECT * FROM table", NULLs through SetNullValue, every other value through
// SetValue, into a file. Prints the best time of each over the runs, the
// ratios the targets speak of, and the peak resident memory after each
// export (flat memory shows as an unchanged peak).

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string>
#include <vector>

#include "db/SqliteDBClasses.h"
#include "db/UniConnection.h"
#include "platform/Error.h"
#include "source/TableStruct.h"
#include "source/UniDBReader.h"
#include "writer/JsonWriter.h"
#include "writer/TxtWriter.h"
#include "writer/XmlWriter.h"

namespace {

using Clock = std::chrono::steady_clock;

// Wall-clock seconds since `start`, read from the steady clock so a change of system time during
// an export cannot shift the figure.
double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Peak resident set of this process as reported by getrusage (kilobytes on Linux). It is a
// high-water mark, so it never drops between calls. The shell export runs in a child process, so
// its memory is not counted here.
long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Size of the file in bytes, found by seeking to its end; -1 when the file cannot be opened.
long long FileBytes(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return -1;
  std::fseek(f, 0, SEEK_END);
  const long long size = std::ftell(f);
  std::fclose(f);
  return size;
}

// Times one complete export: opening the reader, describing the source to the writer, the record
// loop, and the writer's AfterWork, which finishes the file. Each column's type comes from the
// open query's column `i`, so the writer sees the result set's types, not declared ones.
double Export(qb::TUniConnection& connection, const std::string& table, qb::TFileWriter& writer) {
  const Clock::time_point start = Clock::now();
  qb::TUniDBReader reader;
  reader.SetConnection(&connection);
  reader.SetSourceKind("Table");
  reader.SetSQL("SELECT * FROM \"" + table + "\"");
  reader.Open();
  qb::TTableStruct source;
  source.SetTable(table);
  std::vector<std::string> names;
  for (int i = 0; i < reader.FieldCount(); ++i) {
    names.push_back(reader.FieldName(i));
    source.FieldTypes().Set(names.back(), qb::UniFieldType(reader.Query(), i));
  }
  // The names are selected in reader column order, so index `i` in SetNullValue and SetStoredValue
  // refers to the same column on both sides.
  source.SetSelectedNames(names);
  writer.InitBySourceTableStruct(source);
  writer.BeforeWork();
  const int columns = reader.FieldCount();
  for (; reader.HasNext(); reader.Next()) {
    writer.NewRecord();
    for (int i = 0; i < columns; ++i) {
      // The storage class of each value picks the path: NULL goes to SetNullValue, and any other
      // class passes its filtered text together with the class.
      const qb::TStorageClass storage = reader.StorageClass(i);
      if (storage == qb::scNull)
        writer.SetNullValue(i);
      else
        writer.SetStoredValue(i, reader.FilteredValue(i), storage);
    }
    writer.Write();
  }
  reader.Close();
  // AfterWork runs inside the timed span, so writing the tail and closing the file count toward
  // the export.
  writer.AfterWork();
  return Seconds(start);
}

// Runs `sqlite3 -json` with stdout pointed at `out`. The time includes process start-up. A child
// that cannot open the file, redirect or exec exits with 127, and that status becomes an exception
// here.
double RunShellJson(const std::string& database, const std::string& table, const std::string& out) {
  // Flushing first keeps buffered output from being copied into the child and printed twice.
  std::fflush(stdout);
  const std::string sql = "SELECT * FROM \"" + table + "\"";
  const Clock::time_point start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // `_exit` leaves without flushing the stdio buffers the child inherited and without running
    // destructors.
    if (fd < 0 || dup2(fd, 1) < 0) _exit(127);
    execlp("sqlite3", "sqlite3", "-json", database.c_str(), sql.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double seconds = Seconds(start);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw qb::Exception("the sqlite3 shell failed");
  return seconds;
}

// `best` starts at 1e300 so the first run always replaces it. `peak` is overwritten after every
// run, so it ends with the value read after that export's last run.
struct TResult {
  const char* name;
  std::string path;
  double best = 1e300;
  long peak = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string database = argc > 1 ? argv[1] : "/tmp/bench.db";
  const std::string table = argc > 2 ? argv[2] : "orders";
  const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
  const std::string folder = argc > 4 ? argv[4] : "/tmp";
  try {
    qb::RegisterSqliteDBClasses();
    qb::TUniConnection connection;
    connection.SetDatabase(database);
    connection.Connect();

    TResult shell{"sqlite3 -json", folder + "/bench_shell.json"};
    TResult jsonLines{"ours JSON Lines", folder + "/bench_lines.json"};
    TResult jsonNamed{"ours JSON Array With Name", folder + "/bench_named.json"};
    TResult xmlChild{"ours XML Child Element", folder + "/bench_child.xml"};
    TResult xmlAttr{"ours XML Attribute", folder + "/bench_attr.xml"};
    TResult csv{"ours CSV", folder + "/bench.csv"};

    const auto json = [&](TResult& result, const char* layout) {
      qb::TJsonWriter writer;
      writer.SetFileName(result.path);
      writer.SetEncoding("UTF-8");
      writer.SetJsonFormat(layout);
      return Export(connection, table, writer);
    };
    const auto xml = [&](TResult& result, const char* nodeType) {
      qb::TXmlWriter writer;
      writer.SetFileName(result.path);
      writer.SetEncoding("UTF-8");
      writer.SetFieldNodeType(nodeType);
      return Export(connection, table, writer);
    };
    // Keeps the shortest time over all runs and records the process peak right after each export.
    const auto run = [](TResult& result, const std::function<double()>& export_) {
      result.best = std::min(result.best, export_());
      result.peak = PeakKilobytes();
    };
    // Each round runs every export in this order. The peak is cumulative, so an export's figure
    // also reflects every export that ran before it in this process.
    for (int r = 0; r < runs; ++r) {
      run(shell, [&] { return RunShellJson(database, table, shell.path); });
      run(jsonLines, [&] { return json(jsonLines, "JSON Lines"); });
      run(jsonNamed, [&] { return json(jsonNamed, "Array With Name"); });
      run(csv, [&] {
        qb::TTxtWriter writer;
        writer.SetFileName(csv.path);
        writer.SetEncoding("UTF-8");
        writer.SetDelimiter(",");
        writer.SetQuote("\"");
        writer.SetHeader(true);
        return Export(connection, table, writer);
      });
      run(xmlChild, [&] { return xml(xmlChild, "Child Element"); });
      run(xmlAttr, [&] { return xml(xmlAttr, "Attribute"); });
    }
    // File sizes are read after all rounds, from the files the final round left behind.
    for (const TResult* result : {&shell, &jsonLines, &jsonNamed, &csv, &xmlChild, &xmlAttr})
      std::printf("%-28s %7.3f s  %6.1f MB  peak RSS after it %ld kB\n", result->name, result->best,
                  static_cast<double>(FileBytes(result->path)) / 1e6, result->peak);
    // Ratio of best times: for example, 1.2 s for JSON Lines against 1.0 s for the shell prints
    // 1.20.
    std::printf("JSON Lines / sqlite3 -json:           %.2f (target <= 1.2)\n", jsonLines.best / shell.best);
    std::printf("JSON Array With Name / sqlite3 -json: %.2f\n", jsonNamed.best / shell.best);
    std::printf("XML Child Element / our CSV:          %.2f (target <= 1.5)\n", xmlChild.best / csv.best);
    std::printf("XML Attribute / our CSV:              %.2f (target <= 1.5)\n", xmlAttr.best / csv.best);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
