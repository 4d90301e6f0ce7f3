// Round trips of SQL files into real PostgreSQL and MariaDB servers, started
// by the tests on 127.0.0.1 in a temporary folder and stopped afterwards.
// Where a server cannot start here the test is skipped with the reason.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/TestEnv.h"
#include "tests/writer/SqlExportFixture.h"

namespace qb {
namespace {

namespace fs = std::filesystem;

// A port nobody listens on now.
int FreePort() {
  // Binding to port 0 makes the kernel choose an unused loopback port, and getsockname reads back
  // which one. If bind or getsockname fails, the result is 0. The socket is closed before
  // returning, which frees the port for the server.
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(s);
  return port;
}

// A folder for a server's files, removed with everything in it.
class TServerDir {
public:
  TServerDir() {
    // mkdtemp replaces the X characters in place. If it fails, path_ stays empty and the
    // destructor removes nothing.
    char name[] = "/tmp/qb-server-XXXXXX";
    if (mkdtemp(name)) path_ = name;
  }
  ~TServerDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }

private:
  std::string path_;
};

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// PostgreSQL refuses to run as root: then the server runs as "nobody".
class TPostgresServer {
public:
  ~TPostgresServer() {
    // The server is stopped only if Start succeeded. The "immediate" mode with -w stops at once
    // and waits until the server is down.
    if (started_) test::RunCommand(asUser_ + Quoted(bin_ + "/pg_ctl") + " -D " + Quoted(dir_.Path() + "/data") +
                                   " -m immediate -w stop");
  }
  bool Start(std::string& why) {
    // Each installed version folder is checked, and the last one found in directory order that has
    // bin/initdb is used. The error code member keeps a missing folder from throwing, which leaves
    // bin_ empty.
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec_))
      if (fs::exists(entry.path() / "bin/initdb")) bin_ = (entry.path() / "bin").string();
    // The comma expression stores the reason and then returns false. Start uses the same pattern
    // for every failure.
    if (bin_.empty()) return why = "PostgreSQL is not installed (/usr/lib/postgresql/*/bin/initdb)", false;
    if (geteuid() == 0) {
      // The data folder must belong to the same user and group ids that the setpriv prefix below
      // switches to. Otherwise initdb cannot write there.
      if (chown(dir_.Path().c_str(), 65534, 65534) != 0) return why = "cannot hand the folder to nobody", false;
      asUser_ = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    }
    port_ = FreePort();
    std::string out;
    const std::string data = Quoted(dir_.Path() + "/data");
    // Uses trust authentication and the superuser "postgres", so psql later connects without a
    // password. The UTF8 encoding and C locale keep the text round trip byte-exact, and --no-sync
    // skips flushing to disk.
    if (test::RunCommand(asUser_ + Quoted(bin_ + "/initdb") + " -D " + data +
                             " -A trust -U postgres -E UTF8 --locale=C --no-sync",
                         &out) != 0)
      return why = "initdb failed: " + out, false;
    if (test::RunCommand(asUser_ + Quoted(bin_ + "/pg_ctl") + " -D " + data + " -o \"-k " + dir_.Path() +
                             " -c listen_addresses=127.0.0.1 -p " + std::to_string(port_) + " -F\" -w -l " +
                             Quoted(dir_.Path() + "/log") + " start",
                         &out) != 0)
      return why = "the server did not start: " + out, false;
    // started_ is set only here, so a failed start never triggers the stop command in the
    // destructor.
    started_ = true;
    return true;
  }
  // psql on the server with the given arguments.
  int Psql(const std::string& arguments, std::string* out) {
    // -X ignores any psqlrc. ON_ERROR_STOP=1 makes psql exit non-zero at the first failing
    // statement, which the tests' ASSERT_EQ on 0 relies on.
    return test::RunCommand("psql -X -q -h 127.0.0.1 -p " + std::to_string(port_) +
                                " -U postgres -d postgres -v ON_ERROR_STOP=1 " + arguments,
                            out, true);
  }

private:
  TServerDir dir_;
  std::string bin_;
  std::string asUser_;
  std::error_code ec_;
  int port_ = 0;
  bool started_ = false;
};

// MariaDB without privilege tables, on 127.0.0.1 and a socket of its own.
class TMariaServer {
public:
  ~TMariaServer() {
    if (started_)
      test::RunCommand("mariadb-admin --no-defaults --socket=" + Quoted(dir_.Path() + "/sock") + " -u root shutdown");
  }
  bool Start(std::string& why) {
    if (test::RunCommand("command -v mariadbd") != 0 && !fs::exists("/usr/sbin/mariadbd"))
      return why = "MariaDB is not installed (mariadbd)", false;
    const std::string d = dir_.Path();
    fs::create_directories(d + "/data", ec_);
    port_ = FreePort();
    // The server runs as root when the test does; otherwise it uses $USER, or "root" if that is
    // unset.
    const std::string user = geteuid() == 0 ? "root" : std::string(getenv("USER") ? getenv("USER") : "root");
    // Started in the background with its output discarded, so this call's status says nothing
    // about success. --skip-grant-tables lets the client connect as root without a password.
    test::RunCommand("PATH=$PATH:/usr/sbin mariadbd --no-defaults --datadir=" + Quoted(d + "/data") + " --socket=" +
                     Quoted(d + "/sock") + " --port=" + std::to_string(port_) +
                     " --bind-address=127.0.0.1 --user=" + user + " --pid-file=" + Quoted(d + "/pid") +
                     " --log-error=" + Quoted(d + "/err") +
                     " --skip-grant-tables --skip-log-bin --innodb-buffer-pool-size=16M > /dev/null 2>&1 &");
    // Polls up to 150 times at 100 ms intervals, about 15 seconds, until a client query succeeds.
    for (int i = 0; i < 150; ++i) {
      if (Client("-e 'select 1'", nullptr) == 0) {
        started_ = true;
        return true;
      }
      usleep(100000);
    }
    // The server's error log gives the skip reason.
    why = "the server did not start: " + test::ReadFile(d + "/err");
    return false;
  }
  int Client(const std::string& arguments, std::string* out) {
    // utf8mb4 makes the client send the SQL file's UTF-8 text unchanged, including four-byte
    // characters.
    return test::RunCommand("mariadb --no-defaults -h 127.0.0.1 -P " + std::to_string(port_) +
                                " -u root --default-character-set=utf8mb4 " + arguments,
                            out, out == nullptr);
  }

private:
  TServerDir dir_;
  std::error_code ec_;
  int port_ = 0;
  bool started_ = false;
};

std::string Hex(const std::string& bytes) {
  // Two lower-case digits per byte, high nibble first. For example, "a", NUL, "b" gives "610062".
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Each row's fields split at "|": id, i, r, then texts and bytes in hex
// ("N" for NULL), compared with the source rows; reals compared as numbers.
void ExpectSameRows(const std::string& output, const std::vector<long long>& extraIds = {}) {
  // Each non-empty line of output becomes one row, and each field is lower-cased. This matches the
  // lower-case Hex of the source even when a server prints upper-case hex, and it turns the "N"
  // marker into "n".
  std::vector<std::vector<std::string>> got;
  std::size_t at = 0;
  while (at < output.size()) {
    std::size_t end = output.find('\n', at);
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(at, end - at);
    at = end + 1;
    if (line.empty()) continue;
    std::vector<std::string> fields;
    std::size_t from = 0;
    while (true) {
      const std::size_t bar = line.find('|', from);
      // When no bar is left, the last field runs to the end of the line. An empty field still
      // counts, so "1||" gives three fields.
      fields.push_back(Lower(line.substr(from, bar == std::string::npos ? std::string::npos : bar - from)));
      if (bar == std::string::npos) break;
      from = bar + 1;
    }
    got.push_back(fields);
  }
  const auto rows = test::SourceRows();
  // Extra rows are counted but their contents are not checked. Source rows are matched by
  // position, so the output must list ids 1 to 10 first in id order.
  ASSERT_EQ(got.size(), rows.size() + extraIds.size()) << output;
  const auto text = [](const std::optional<std::string>& v) { return v ? Hex(*v) : std::string("n"); };
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const auto& row = rows[k];
    const auto& f = got[k];
    SCOPED_TRACE("id " + std::to_string(row.Id));
    ASSERT_EQ(f.size(), 7u);
    EXPECT_EQ(f[0], std::to_string(row.Id));
    EXPECT_EQ(f[1], row.I ? std::to_string(*row.I) : "n");
    // Reals are compared as parsed numbers because servers print them in their own formats, such
    // as 1e+300. -0.0 equals 0.0 under ==, so the sign of zero is not checked.
    if (row.R)
      EXPECT_EQ(std::strtod(f[2].c_str(), nullptr), *row.R) << f[2];
    else
      EXPECT_EQ(f[2], "n");
    EXPECT_EQ(f[3], text(row.S));
    EXPECT_EQ(f[4], text(row.B));
    EXPECT_EQ(f[5], text(row.Weird));
    EXPECT_EQ(f[6], text(row.Keyword));
  }
}

class SqlWriterServer : public ::testing::Test {
protected:
  // Each test gets its own source database in its own temporary folder, through the connection it
  // keeps open.
  void SetUp() override { test::CreateSourceTable(connection_, dir_.File("source.db")); }
  std::string Export(const std::string& kind, const std::string& mode) {
    const std::string path = dir_.File(kind + "-" + mode + ".sql");
    // Ordering by id keeps the file's statements, and thus the server's rows, in source order.
    // "id" is the update key for upserts.
    test::ExportSql(connection_, "select * from t order by id", "t", kind, mode, "id", path);
    return path;
  }
  // Two more rows whose texts hold NUL characters, with quotes, backslashes,
  // line breaks, Ctrl-Z and non-ASCII letters around them.
  void AddRowsHoldingNul() {
    // Row 20's b column is a blob holding the same bytes as its s text, "a", NUL, "b". Row 21's s
    // is two NULs and its keyword text is empty.
    connection_.ExecSQL(
        "insert into t values (20, null, null, 'a'||char(0)||'b', X'610062', char(0), "
        "'it''s'||char(0)||'\\'||char(0)||char(13)||char(10)||char(26)), "
        "(21, 7, null, char(0, 0), null, 'Zo'||char(235)||char(0)||char(10003), '')");
  }
  // The rows of the source with an id of at least `fromId` as the servers'
  // row queries give them: id, i, r, then texts and bytes in hexadecimal.
  std::string SourceRowsFrom(int fromId) {
    std::string hexOf;
    // SQLite's hex() is upper-case, and NULL becomes 'N', matching the servers' row queries. The
    // caller lower-cases both sides before comparing.
    for (const char* c : {"s", "b", "\"we]ird \"\"col\"\" `x` 'y'\"", "\"select\""})
      hexOf += std::string("||'|'||iif(") + c + " is null, 'N', hex(" + c + "))";
    return test::Shell(dir_.File("source.db"), "select id||'|'||ifnull(i, 'N')||'|'||ifnull(r, 'N')" + hexOf +
                                                   " from t where id >= " + std::to_string(fromId) + " order by id;");
  }
  test::TTempDir dir_;
  TUniConnection connection_;
};

// The lines of `output` from the one that starts with `id` + "|" on.
std::string LinesFrom(const std::string& output, const std::string& id) {
  // The match needs a preceding newline, so it never matches the first line. rfind takes the last
  // line starting with that id, and everything after it is returned. The result is empty if there
  // is no such line.
  const std::size_t at = output.rfind("\n" + id + "|");
  return at == std::string::npos ? std::string() : output.substr(at + 1);
}

const char* kPostgresTable =
    "create table t (id bigint primary key, i bigint, r double precision, s text, b bytea, "
    "\"we]ird \"\"col\"\" `x` 'y'\" text, \"select\" text);";
// concat_ws skips NULL arguments, so each column is wrapped in coalesce to keep seven fields.
// convert_to(..., 'UTF8') hexes the texts as UTF-8 bytes, so they compare with the source bytes.
const char* kPostgresRows =
    "select concat_ws('|', id, coalesce(i::text, 'N'), coalesce(r::text, 'N'), "
    "coalesce(encode(convert_to(s, 'UTF8'), 'hex'), 'N'), coalesce(encode(b, 'hex'), 'N'), "
    "coalesce(encode(convert_to(\"we]ird \"\"col\"\" `x` 'y'\", 'UTF8'), 'hex'), 'N'), "
    "coalesce(encode(convert_to(\"select\", 'UTF8'), 'hex'), 'N')) from t order by id;";

TEST_F(SqlWriterServer, PostgresInsertAndUpsertGiveBackEveryRow) {
  TPostgresServer server;
  std::string why;
  // A machine without a usable server skips the test instead of failing it.
  if (!server.Start(why)) GTEST_SKIP() << "PostgreSQL server cannot start here: " << why;
  test::WriteFile(dir_.File("pg.sql"), std::string(kPostgresTable) + "\n");
  std::string out;
  ASSERT_EQ(server.Psql("-f " + Quoted(dir_.File("pg.sql")), &out), 0) << out;
  ASSERT_EQ(server.Psql("-f " + Quoted(Export("PostgreSQL", "Insert")), &out), 0) << out;
  test::WriteFile(dir_.File("rows.sql"), kPostgresRows);
  // -At prints unaligned rows without headers, one "id|...|..." line per row, which is the shape
  // ExpectSameRows parses.
  ASSERT_EQ(server.Psql("-At -f " + Quoted(dir_.File("rows.sql")), &out), 0) << out;
  ExpectSameRows(out);

  // Upsert over a table that holds some of the rows, changed, and one more.
  test::WriteFile(dir_.File("pg2.sql"),
                  "delete from t where id > 5; update t set s = 'old', i = null, b = null; "
                  "insert into t (id, s) values (100, 'kept');\n");
  // After this, rows 1 to 5 hold changed values, rows 6 to 10 are missing and row 100 is extra.
  // The upsert must restore rows 1 to 10 and leave row 100 in place.
  ASSERT_EQ(server.Psql("-f " + Quoted(dir_.File("pg2.sql")), &out), 0) << out;
  ASSERT_EQ(server.Psql("-f " + Quoted(Export("PostgreSQL", "Upsert")), &out), 0) << out;
  ASSERT_EQ(server.Psql("-At -f " + Quoted(dir_.File("rows.sql")), &out), 0) << out;
  // Eleven lines are expected: ten restored source rows and the untouched row 100.
  ExpectSameRows(out, {100});
}

// Inside backtick quotes, a backtick is doubled, so the awkward column name matches the one in the
// source.
const char* kMariaTable =
    "create database q character set utf8mb4; use q; create table t (id bigint primary key, i bigint, r double, "
    "s longtext, b longblob, `we]ird \"col\" ``x`` 'y'` longtext, `select` longtext) character set utf8mb4;";
// hex() on utf8mb4 columns gives their UTF-8 bytes, so texts compare byte for byte with the
// source.
const char* kMariaRows =
    "select concat_ws('|', id, ifnull(i, 'N'), ifnull(r, 'N'), ifnull(hex(s), 'N'), ifnull(hex(b), 'N'), "
    "ifnull(hex(`we]ird \"col\" ``x`` 'y'`), 'N'), ifnull(hex(`select`), 'N')) from t order by id;";

TEST_F(SqlWriterServer, MariaDBInsertAndUpsertGiveBackEveryRow) {
  TMariaServer server;
  std::string why;
  if (!server.Start(why)) GTEST_SKIP() << "MariaDB server cannot start here: " << why;
  test::WriteFile(dir_.File("my.sql"), kMariaTable);
  std::string out;
  ASSERT_EQ(server.Client("< " + Quoted(dir_.File("my.sql")), &out), 0) << out;
  // "q" selects the database created above. The client reads the exported statements from standard
  // input.
  ASSERT_EQ(server.Client("q < " + Quoted(Export("MySQL", "Insert")), &out), 0) << out;
  test::WriteFile(dir_.File("rows.sql"), kMariaRows);
  // -N drops the header line and -B gives plain batch output without a table frame.
  ASSERT_EQ(server.Client("-N -B q < " + Quoted(dir_.File("rows.sql")), &out), 0) << out;
  ExpectSameRows(out);

  test::WriteFile(dir_.File("my2.sql"),
                  "delete from t where id > 5; update t set s = 'old', i = null, b = null; "
                  "insert into t (id, s) values (100, 'kept');");
  ASSERT_EQ(server.Client("q < " + Quoted(dir_.File("my2.sql")), &out), 0) << out;
  ASSERT_EQ(server.Client("q < " + Quoted(Export("MySQL", "Upsert")), &out), 0) << out;
  ASSERT_EQ(server.Client("-N -B q < " + Quoted(dir_.File("rows.sql")), &out), 0) << out;
  ExpectSameRows(out, {100});
}

// A NUL is written \0 inside the quoted text: the server's default mode
// reads it back as the NUL character, as it reads \' and \\.
TEST_F(SqlWriterServer, MariaDBGivesBackTextsHoldingNul) {
  TMariaServer server;
  std::string why;
  if (!server.Start(why)) GTEST_SKIP() << "MariaDB server cannot start here: " << why;
  AddRowsHoldingNul();
  test::WriteFile(dir_.File("my.sql"), kMariaTable);
  std::string out;
  ASSERT_EQ(server.Client("< " + Quoted(dir_.File("my.sql")), &out), 0) << out;
  const std::string sql = Export("MySQL", "Insert");
  // The file itself holds no raw NUL byte, so each NUL in the texts must be written as an escape.
  EXPECT_EQ(test::ReadFile(sql).find('\0'), std::string::npos);
  ASSERT_EQ(server.Client("q < " + Quoted(sql), &out), 0) << out;
  test::WriteFile(dir_.File("rows.sql"), kMariaRows);
  ASSERT_EQ(server.Client("-N -B q < " + Quoted(dir_.File("rows.sql")), &out), 0) << out;
  // Rows 20 and 21 are only counted here. Their contents are checked against SQLite's own hex
  // output below.
  ExpectSameRows(out, {20, 21});
  const std::string expected = SourceRowsFrom(20);
  // Checks that the expected text really holds the blob of row 20, so the comparison below cannot
  // pass on empty input.
  ASSERT_NE(expected.find("|610062|"), std::string::npos) << expected;
  EXPECT_EQ(Lower(LinesFrom(out, "20")), Lower(expected));
}

// PostgreSQL text cannot hold a NUL: the program counts each such record as a
// bad record, copies it to the rejected-record file and writes the others,
// which load.
TEST_F(SqlWriterServer, PostgresRefusesTextsHoldingNulAndLoadsTheOtherRows) {
  TPostgresServer server;
  std::string why;
  if (!server.Start(why)) GTEST_SKIP() << "PostgreSQL server cannot start here: " << why;
  AddRowsHoldingNul();
  // The program runs in its own process and opens the source file itself.
  connection_.Disconnect();
  test::TFakeUser user;
  const std::string sql = dir_.File("pg-nul.sql");
  const std::string session = dir_.File("s.uld");
  test::WriteFile(session, "[Unload]\nSourceType=Table\nDestType=Sql\nSourceTable=t\nEncoding=UTF-8\nDestFile=" +
                               sql + "\nDestDBType=PostgreSQL\nDestTable=t\nDestMode=Insert\n");
  const std::string log = dir_.File("run.log");
  std::string out;
  // The exit status is not checked. The log, the console output and the files written show the
  // result.
  test::RunCommand("cd " + Quoted(dir_.Path()) + " && " + Quoted(test::ProgramPath()) + " sqlite_database=" +
                       Quoted(dir_.File("source.db")) + " session=" + Quoted(session) + " logfile=" + Quoted(log),
                   &out);
  const std::string logText = test::FileExists(log) ? test::ReadFile(log) : std::string();
  EXPECT_NE(logText.find("The text of column \"s\" holds a NUL character, which PostgreSQL text cannot hold."),
            std::string::npos)
      << out << logText;
  // Rows 20 and 21 are rejected, and the other ten records are converted. Log lines end with CR
  // LF.
  EXPECT_NE(logText.find("2 rows can not convert."), std::string::npos) << logText;
  EXPECT_NE(logText.find("Total Convert Records: 10\r\n"), std::string::npos) << logText;
  const std::string bad = user.Documents() + "/Quillbarrow/t_bad.csv";
  EXPECT_NE(out.find("Please see the Bad File: " + bad + "."), std::string::npos) << out;
  ASSERT_TRUE(test::FileExists(bad)) << out << logText;
  const std::string badText = test::ReadFile(bad);
  // The rejected-record file starts with a UTF-8 byte order mark followed by quoted row 20. Row 21
  // follows after a CR LF, and there are exactly two line breaks, one per rejected record.
  EXPECT_EQ(badText.rfind("\xEF\xBB\xBF\"20\",", 0), 0u) << badText;
  EXPECT_NE(badText.find("\r\n\"21\","), std::string::npos) << badText;
  EXPECT_EQ(std::count(badText.begin(), badText.end(), '\n'), 2) << badText;

  ASSERT_TRUE(test::FileExists(sql)) << out << logText;
  EXPECT_EQ(test::ReadFile(sql).find('\0'), std::string::npos);
  test::WriteFile(dir_.File("pg.sql"), std::string(kPostgresTable) + "\n");
  ASSERT_EQ(server.Psql("-f " + Quoted(dir_.File("pg.sql")), &out), 0) << out;
  ASSERT_EQ(server.Psql("-f " + Quoted(sql), &out), 0) << out;
  test::WriteFile(dir_.File("rows.sql"), kPostgresRows);
  ASSERT_EQ(server.Psql("-At -f " + Quoted(dir_.File("rows.sql")), &out), 0) << out;
  // With no extra ids, exactly ten rows must have loaded, so neither rejected row reached the SQL
  // file.
  ExpectSameRows(out);
}

}  // namespace
}  // namespace qb
