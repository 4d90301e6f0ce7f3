/*
 * Checks that configuring a convert item from a loaded session points it at the session's own
 * option objects for whichever item the session last prepared. It covers a single-table session
 * and a three-table set. The checks compare addresses, so the item must hold the session's objects
 * and not copies.
 */
#include <gtest/gtest.h>

#include "engine/ConvertItem.h"
#include "session/ConvertSession.h"
#include "tests/engine/EngineTestEnv.h"

namespace qb {
namespace {

using test::TEngineTestEnv;

// The engine builds each item from the options the session chose for it.
TEST(ConvertItem, ConfigureTakesTheSessionsOptionsOfTheCurrentItem) {
  TEngineTestEnv env;
  for (const char* name : {"a", "b", "c"}) env.Database.Tables[name] = test::NumberedTable(2);
  struct Case {
    const char* file;
    std::string lines;
    int items;
  } cases[] = {
      {"a.uld", "SourceType=Table\nDestType=Csv\nSourceTable=a\nDestFile=" + env.File("a.csv") + "\n", 1},
      {"s.uls", "SourceType=TableSet\nDestType=Csv\nSelectedItems=a,b,c\nDestFile=" + env.File("s.csv") + "\n", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto session = env.LoadSession(c.file, c.lines);
    ASSERT_EQ(session->GetItemCount(), c.items);
    TConvertItem item;
    for (int i = 0; i < c.items; ++i) {
      session->PrepareItem(i);
      item.Configure(*session);
      EXPECT_EQ(item.SourceOptions(), &session->SourceSetOptions().CurrentSourceOptions());
      EXPECT_EQ(item.DestOptions(), &session->DestSetOptions().CurrentDestOptions());
      EXPECT_EQ(item.RowsSelectOptions(), &session->RowsSelectOptions());
      EXPECT_EQ(item.MiscOptions(), &session->MiscOptions());
      // MultiItems is true only for the three-item set.
      EXPECT_EQ(item.MultiItems(), c.items > 1);
      // PrepareItem(i) also selects the source item: item i is table 'a'+i, so i = 2 gives "c".
      EXPECT_EQ(session->GetSourceItemName(), std::string(1, static_cast<char>('a' + i)));
    }
  }
}

}  // namespace
}  // namespace qb
