// SQL scripts and queries as the program cuts them into statements: the
// script runner (sql= on the command line, the SQL window), the statement
// helpers of queries and counts, and the hiding of keys before a text is
// logged.
//
// Input: the SQL text. It runs on a database of its own in which only
// reading statements are allowed (everything else fails to prepare, which
// the runner must step over) and every statement is stopped after a bounded
// number of steps.

#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "db/SqlSecrets.h"
#include "db/SqliteApi.h"
#include "db/UniConnection.h"
#include "db/UniScript.h"
#include "fuzz/FuzzSupport.h"

using namespace qb;
using namespace qb::fuzz;

namespace {

int OnlyReading(void*, int action, const char*, const char*, const char*, const char*) {
  switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
      return SQLITE_OK;
    default:
      return SQLITE_DENY;
  }
}

int StepBudget(void* steps) { return ++*static_cast<int*>(steps) > 200 ? 1 : 0; }

TUniConnection& Connection() {
  static TUniConnection* connection = [] {
    const std::string path = WorkFile("script.db");
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK ||
        sqlite3_exec(db, "create table if not exists t(a, b); insert into t values (1, 'x;y');", nullptr, nullptr,
                     nullptr) != SQLITE_OK)
      Fail("cannot make the database", path);
    sqlite3_close(db);
    auto* made = new TUniConnection();
    made->SetDatabase(path);
    made->Connect();
    sqlite3_set_authorizer(made->Handle(), OnlyReading, nullptr);
    return made;
  }();
  return *connection;
}

// What StatementLength must give: the first prefix ending in ";" that
// sqlite3_complete calls complete (slow, for short texts only).
std::size_t ReferenceStatementLength(std::string_view text) {
  std::string prefix;
  for (std::size_t pos = text.find(';'); pos != std::string_view::npos; pos = text.find(';', pos + 1)) {
    prefix.assign(text.data(), pos + 1);
    if (sqlite3_complete(prefix.c_str())) return pos + 1;
  }
  return text.size();
}

bool Inside(std::string_view part, std::string_view whole) {
  return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string_view view(text);

  FuzzCheck(StatementLength(view) <= size, "StatementLength");
  if (size <= 4096) FuzzCheck(StatementLength(view) == ReferenceStatementLength(view), "StatementLength");
  FuzzCheck(SkipBlankSql(view) <= size, "SkipBlankSql");
  FuzzCheck(IsBlankSql(view) == (SkipBlankSql(view) == size), "IsBlankSql");
  FuzzCheck(Inside(StatementForDisplay(view), view) || StatementForDisplay(view).empty(), "StatementForDisplay");
  (void)CountSql(view);
  (void)MaskSqlSecrets(view);
  (void)MaskSqlSecretsInMessage(view, "near \"" + text.substr(0, 16) + "\": syntax error");
  if (const auto pragma = PragmaThatMayChange(view)) FuzzCheck(Inside(*pragma, view), "PragmaThatMayChange");
  (void)MainRekeyOf(view);

  // The runner: every statement it reports is a piece of the script, and it
  // comes to the end of the text.
  TUniConnection& connection = Connection();
  int steps = 0;
  sqlite3_progress_handler(connection.Handle(), 100, StepBudget, &steps);
  TUniScript script(&connection);
  script.SetSQL(text);
  std::string_view lastStatement;
  script.BeforeExecute = [&](std::string_view statement) {
    steps = 0;
    lastStatement = statement;
  };
  script.AfterExecute = [&](std::string_view statement, std::int64_t) {
    FuzzCheck(statement == lastStatement, "AfterExecute");
  };
  script.OnError = [&](std::string_view statement, const std::string&) {
    (void)statement;
    return TErrorAction::eaContinue;
  };
  Refusable([&] { (void)script.Execute(); });

  // The statements one by one as queries take them.
  std::string_view rest = view;
  for (int guard = 0; !rest.empty(); ++guard) {
    FuzzCheck(guard <= static_cast<int>(size), "PrepareNext makes no progress");
    try {
      TPreparedPiece piece = PrepareNext(connection.Handle(), rest);
      if (!piece.Statement) break;
      FuzzCheck(Inside(piece.Rest, rest) && piece.Rest.size() < rest.size(), "PrepareNext");
      rest = piece.Rest;
    } catch (const Exception&) {
      const std::size_t length = StatementLength(rest);
      FuzzCheck(length > 0 || rest.empty(), "StatementLength is 0");
      rest.remove_prefix(length);
    }
  }
  return 0;
}
