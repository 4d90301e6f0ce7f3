/*
 * Runs the example session files as one workspace against a freshly built example database, then
 * checks every exported file against the database. A Python script first builds shop.db in a
 * temporary directory, and the program is then run from that directory with a workspace list of
 * sessions. A second generated Python script reads each output back and compares it with the
 * matching SQL query. Finally, the run log must record no errors.
 */
#include <gtest/gtest.h>

#include "tests/common/TestEnv.h"

namespace qb {
namespace {

using test::RunCommand;

// The hand-written example sessions, run as a workspace from the command line
// against the example database: each output file, read back with Python's csv
// module, holds exactly the rows the database gives for the same source.
TEST(ExampleSessions, WorkspaceExportsEveryKindExactly) {
  test::TTempDir dir;
  const std::string examples = test::SourceDir() + "/examples";
  // The database must exist before the program runs, so a failing build stops the test here.
  ASSERT_EQ(RunCommand("/usr/bin/python3 '" + examples + "/make_example_db.py' '" + dir.File("shop.db") + "'"), 0);
  // The workspace file lists one absolute session path per line. It covers every session kind
  // exercised here: .uld, .ulq, .uls and .ula.
  test::WriteFile(dir.File("all.txt"), examples + "/sessions/customers.uld\n" + examples +
                                           "/sessions/order_totals.ulq\n" + examples + "/sessions/all_orders.uls\n" +
                                           examples + "/sessions/every_table.ula\n" + examples +
                                           "/sessions/orders_json.uld\n" + examples + "/sessions/products_xlsx.uld\n" +
                                           examples + "/sessions/customers_sql.uld\n" + examples +
                                           "/sessions/order_totals_xml.ulq\n");
  std::string out;
  // Running from inside the temporary directory makes shop.db, all.txt, run.log and the output/
  // tree resolve there. If the run fails, the message shows the program output and the log.
  ASSERT_EQ(RunCommand("cd '" + dir.Path() + "' && '" + test::ProgramPath() +
                           "' sqlite_database=shop.db workspace=all.txt logfile=run.log",
                       &out),
            0)
      << out << test::ReadFile(dir.File("run.log"));

  // text() turns query values into what a text export holds: None becomes "", 12.0 becomes "12",
  // and 12.5 stays "12.5". Tab files are read with QUOTE_NONE. all_orders.csv is read as utf-8-sig
  // so a leading byte-order mark is dropped, and it must equal orders followed by the archive rows
  // without a second header. JSON and XLSX compare typed values, XLSX on the first four columns
  // only. customers.sql is replayed into an empty copy of the customers table.
  test::WriteFile(dir.File("check.py"), R"PY(
import csv, sqlite3, sys
con = sqlite3.connect(sys.argv[1])
def text(v):
    if v is None: return ""
    if isinstance(v, float): return repr(v).removesuffix(".0") if v == int(v) else repr(v)
    return str(v)
def expect(sql):
    cur = con.execute(sql)
    return [[d[0] for d in cur.description]] + [[text(v) for v in row] for row in cur]
def read(path, delimiter, encoding="utf-8"):
    with open(path, newline="", encoding=encoding) as f:
        if delimiter == "\t":
            return list(csv.reader(f, delimiter=delimiter, quoting=csv.QUOTE_NONE))
        return list(csv.reader(f, delimiter=delimiter))
checks = [
    ("output/customers.csv", ",", "utf-8", "select * from customers"),
    ("output/order_totals.tsv", "\t", "utf-8", "select o.id, c.first_name, c.last_name, o.order_date, t.total from orders o join customers c on c.id = o.customer_id join order_totals t on t.order_id = o.id order by o.id"),
    ("output/tables/customers.csv", ",", "utf-8", "select * from customers"),
    ("output/tables/orders.csv", ",", "utf-8", "select * from orders"),
    ("output/tables/order_lines.csv", ",", "utf-8", "select * from order_lines"),
]
bad = 0
for path, delim, enc, sql in checks:
    if read(path, delim, enc) != expect(sql):
        print("mismatch", path); bad += 1
rows = read("output/all_orders.csv", ",", "utf-8-sig")
want = expect("select * from orders")
want += expect("select * from orders_archive")[1:]
if rows != want:
    print("mismatch all_orders.csv", rows[:3], want[:3]); bad += 1
import json, xml.etree.ElementTree as ET, openpyxl
def typed(sql):
    cur = con.execute(sql)
    return [d[0] for d in cur.description], [list(r) for r in cur]
names, rows = typed("select * from orders")
if json.load(open("output/orders.json", encoding="utf-8"))["orders"] != [dict(zip(names, r)) for r in rows]:
    print("mismatch orders.json"); bad += 1
names, rows = typed("select id, name, price, category from products")
sheet = openpyxl.load_workbook("output/products.xlsx").active
got = [[c.value for c in r][:4] for r in sheet.iter_rows()]
if got != [names] + rows:
    print("mismatch products.xlsx", got[:2]); bad += 1
copy = sqlite3.connect(":memory:")
copy.execute(con.execute("select sql from sqlite_master where name='customers'").fetchone()[0])
copy.executescript(open("output/customers.sql", encoding="utf-8").read())
if copy.execute("select * from customers").fetchall() != con.execute("select * from customers").fetchall():
    print("mismatch customers.sql"); bad += 1
names, rows = typed("select * from order_totals order by order_id")
root = ET.parse("output/order_totals.xml").getroot()
got = [[e.find(n).text or "" for n in names] for e in root]
if got != [[text(v) for v in r] for r in rows]:
    print("mismatch order_totals.xml", got[:2]); bad += 1
sys.exit(bad)
)PY");
  // The checker exits with its mismatch count, so 0 means every file matched. Any printed mismatch
  // lines appear in the failure message.
  EXPECT_EQ(RunCommand("cd '" + dir.Path() + "' && /usr/bin/python3 check.py shop.db", &out), 0) << out;
  const std::string log = test::ReadFile(dir.File("run.log"));
  // A run can exit 0 yet still log failures, so the log is searched for the error tag as well.
  EXPECT_EQ(log.find("[error]"), std::string::npos) << log;
}

}  // namespace
}  // namespace qb
