// Session files as the program loads them: the kind of the session (its
// section, its words, its extension) and every option model reading its keys
// (column lists and maps, formats, encodings, yes/no values, numbers).
//
// Input: an extension byte (".uld", ".ulq", ".uls" or ".ula"), then the
// file's bytes. The source database is an empty one of the target's own,
// with the tables of the example database and tables "t", "t1" and "t2".

#include <cstdint>
#include <memory>
#include <string>

#include <sqlite3.h>

#include "app/App.h"
#include "base/Log.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "fuzz/FuzzSupport.h"
#include "session/SessionObjectFactory.h"
#include "session/TaskSession.h"

using namespace qb;
using namespace qb::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const char* const kExtensions[] = {".uld", ".ulq", ".uls", ".ula"};
  if (size < 1) return 0;
  static TDBConvertApp& app = []() -> TDBConvertApp& {
    (void)WorkDir();  // the fake user's folders first
    const std::string database = WorkFile("source.db");
    sqlite3* db = nullptr;
    if (sqlite3_open(database.c_str(), &db) != SQLITE_OK ||
        sqlite3_exec(db,
                     "create table t(a integer, b text, c real, d blob, e date);"
                     "create table t1(a integer, b text); create table t2(a integer, b text);"
                     "create table customers(id integer primary key, first_name text, last_name text, city text,"
                     " country char(2), email text);"
                     "create table products(id integer primary key, name varchar(80), price numeric(10,2),"
                     " category text, picture blob);"
                     "create table orders(id integer primary key, customer_id integer, order_date date,"
                     " shipped boolean, note text);"
                     "create table order_lines(order_id integer, line_no integer, product_id integer,"
                     " quantity integer, unit_price real, primary key (order_id, line_no));"
                     "create table orders_archive(id integer primary key, customer_id integer, order_date date,"
                     " shipped boolean, note text);"
                     "create view order_totals as select o.id as order_id, c.last_name as customer,"
                     " sum(l.quantity * l.unit_price) as total from orders o join customers c on c.id = o.customer_id"
                     " join order_lines l on l.order_id = o.id group by o.id;",
                     nullptr, nullptr, nullptr) != SQLITE_OK)
      Fail("cannot make the source database", database);
    sqlite3_close(db);
    auto& made = static_cast<TDBConvertApp&>(TQuillbarrow::Instance());
    if (!made.SourceDBObjectFactory()->Logon().LogonFromParams({"sqlite_database=" + database}))
      Fail("cannot log on", database);
    return made;
  }();
  const std::string path = WorkFile(std::string("session") + kExtensions[data[0] % 4]);
  const std::string copy = WorkFile(std::string("saved") + kExtensions[data[0] % 4]);
  WriteWorkFile(path, std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  Refusable([&] {
    std::unique_ptr<TTaskSession> session = app.SessionObjectFactory()->LoadSession(path);
    if (!session) return;
    // What was loaded saves, and the saved file loads again.
    session->SaveToFile(copy);
    (void)app.SessionObjectFactory()->LoadSession(copy);
  });
  // The process's debug log keeps what loading wrote (up to its capacity):
  // emptied, it leaves each input with the memory it started with, which is
  // how libFuzzer tells a run that leaks.
  TDebugHelper::ClearLog();
  return 0;
}
