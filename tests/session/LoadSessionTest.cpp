/*
 * Checks how the factory reads a session file from disk. It tests which convert kind the factory
 * settles on, using the section names, the stored ConvertType, SourceType and DestType words, the
 * file extension and the older DestType and FileType keys. It also tests which section the source
 * and destination models then read. Each case builds a fresh TSessionTestEnv, writes the file with
 * test::WriteFile and loads it through LoadConvertSession, so nothing passes from one case to the
 * next. Failures are checked by the exact text of the thrown Exception.
 */
#include <gtest/gtest.h>

#include "session/FileDestOptions.h"
#include "session/TableSourceOptions.h"
#include "tests/session/SessionTestEnv.h"

namespace qb {
namespace {

// The cases show the order of lookup. A stored ConvertType wins over the extension. Without
// SourceType the extension gives the kind, then DestType gives the format or, when DestType is
// SelectFile, FileType does. For example a.uld with FileType=csv gives TableToSelectFile, Table
// and Txt, while a.ula with FileType=CSV gives the set word TxtSet. Letter case is ignored both in
// section names and in the words.
TEST(LoadSession, FindsTheKindBySectionExtensionAndOlderKeys) {
  struct Case {
    const char* name;
    const char* fileName;
    const char* content;
    const char* convertType;
    const char* sourceType;
    const char* destType;
  } cases[] = {
      {"stored words without ConvertType", "a.uld", "[Unload]\nSourceTable=orders\nSourceType=Table\nDestType=Xml\n",
       "TableToSelectFile", "Table", "Xml"},
      {"SourceType missing: extension, then the older DestType", "a.uld",
       "[Unload]\nSourceTable=orders\nDestType=Json\n", "TableToSelectFile", "Table", "Json"},
      {"SourceType missing: extension, then FileType", "a.uld",
       "[Unload]\nSourceTable=orders\nDestType=SelectFile\nFileType=Excel\n", "TableToSelectFile", "Table", "Excel"},
      {"FileType csv is a Txt session", "a.uld", "[Unload]\nSourceTable=orders\nFileType=csv\n", "TableToSelectFile",
       "Table", "Txt"},
      {"FileType CSV of a tables-to-files session", "a.ula", "[Unload]\nSelectedItems=orders\nFileType=CSV\n",
       "TableSetToSelectFileSet", "TableSet", "TxtSet"},
      {"FileType of a tables-to-files session", "a.ula", "[Unload]\nTables=orders\nFileType=Xml\n",
       "TableSetToSelectFileSet", "TableSet", "XmlSet"},
      {"stored kind wins over the extension", "a.ula",
       "[Unload]\nConvertType=TableToSelectFile\nSourceType=Table\nDestType=Html\nSourceTable=orders\n",
       "TableToSelectFile", "Table", "Html"},
      {"section names ignore case", "a.uls", "[UNLOAD]\nSourceType=TableSet\nDestType=Sql\nSelectedItems=orders\n",
       "TableSetToSelectFile", "TableSet", "Sql"},
      {"[load] is looked for before [convert]", "a.uld",
       "[Convert]\nSourceType=Query\nDestType=Json\n[Load]\nSourceType=Table\nDestType=Tsv\n"
       "[Unload]\nSourceTable=orders\n",
       "TableToSelectFile", "Table", "Tsv"},
      {"[export] section", "a.ulq", "[Export]\nConvertType=QueryToSelectFile\nSourceType=Query\nDestType=Sql\n",
       "QueryToSelectFile", "Query", "Sql"},
      {"destination words written by hand in any letter case", "a.uld",
       "[Unload]\nSourceType=Table\nDestType=TSV\nSourceTable=orders\n", "TableToSelectFile", "Table", "Tsv"},
      {"a set word in any letter case", "a.ula", "[Unload]\nSourceType=TableSet\nDestType=jsonSET\nTables=orders\n",
       "TableSetToSelectFileSet", "TableSet", "JsonSet"},
      {"an older file's format in any letter case", "a.uld",
       "[Unload]\nSourceTable=orders\nDestType=selectfile\nFileType=excel\n", "TableToSelectFile", "Table",
       "Excel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TSessionTestEnv env;
    // Gives the fake database a result under the empty query key, with one column x and no rows,
    // before the file is loaded.
    env.Database.Queries[""] = {{"x"}, {}};
    const std::string file = env.File(c.fileName);
    test::WriteFile(file, c.content);
    // The returned session owns its option models; the kind the load settled on is read back
    // through ConvertTypeOptions.
    auto session = env.Factory.LoadConvertSession(file);
    const TConvertTypeOptions& kind = session->ConvertTypeOptions();
    EXPECT_EQ(kind.ConvertType, c.convertType);
    EXPECT_EQ(kind.SourceType, c.sourceType);
    EXPECT_EQ(kind.DestType, c.destType);
    // Even the cases whose words sit in [Export], [Convert] or [Load] end with the section Unload,
    // the one the extension's kind names.
    EXPECT_EQ(session->SectionName(), "Unload");
    // The session is loaded through the base interface as well.
    EXPECT_NE(env.Factory.LoadSession(file), nullptr);
  }
}

// Compares a file with a known extension to one no kind claims. The first reads the kind's
// section, the second the section its words were found in. In both, the source and destination
// models read their item names from that section.
TEST(LoadSession, ModelsReadTheSectionOfTheKind) {
  test::TSessionTestEnv env;
  // Without a kind name the extension's kind gives the section "Unload".
  const std::string uld = env.File("orders.uld");
  test::WriteFile(uld, "[Unload]\nSourceType=Table\nDestType=Xml\nSourceTable=orders\nDestFile=/x/orders.xml\n");
  auto session = env.Factory.LoadConvertSession(uld);
  EXPECT_EQ(session->SectionName(), "Unload");
  EXPECT_EQ(session->SourceSetOptions().CurrentSourceOptions().GetItemName(), "orders");
  // The destination's item name is the file part of DestFile, so /x/orders.xml reads back as
  // orders.xml.
  EXPECT_EQ(session->DestSetOptions().CurrentDestOptions().GetItemName(), "orders.xml");

  // A file no kind knows reads the section its words were found in.
  const std::string other = env.File("orders.session");
  test::WriteFile(other, "[Export]\nSourceType=Table\nDestType=Json\nSourceTable=customers\nDestFile=/x/c.json\n");
  session = env.Factory.LoadConvertSession(other);
  // The .session extension names no kind, so the section comes from where SourceType and DestType
  // were found.
  EXPECT_EQ(session->SectionName(), "Export");
  EXPECT_EQ(session->SourceSetOptions().CurrentSourceOptions().GetItemName(), "customers");
  EXPECT_EQ(session->DestSetOptions().CurrentDestOptions().GetItemName(), "c.json");
}

// A file without the section of a session says which file and what it lacks.
TEST(LoadSession, FileWithoutKindFailsNamingTheFileAndWhatIsMissing) {
  test::TSessionTestEnv env;
  const std::string file = env.File("orders.txt");
  test::WriteFile(file, "[Something]\nKey=1\n");
  try {
    env.Factory.LoadConvertSession(file);
    FAIL();
  } catch (const Exception& error) {
    const std::string message = error.what();
    // rfind from position 0 succeeds only when the message starts with this text, so anything may
    // follow it.
    EXPECT_EQ(message.rfind("The session file \"" + file + "\" cannot be read: it has no [Unload] section with a "
                            "DestType", 0),
              0u)
        << message;
    // The factory's own lookup message must not be the reason shown to the user.
    EXPECT_EQ(message.find("Result Empty Error"), std::string::npos);
  }
}

// A model's parse or lookup error reaches the caller unchanged as the whole message, and no
// session is returned.
TEST(LoadSession, ModelErrorsStopTheLoad) {
  struct Case {
    const char* name;
    const char* content;
    const char* message;
  } cases[] = {
      {"Fields entry of two parts", "[Unload]\nSourceType=Table\nDestType=Txt\nSourceTable=orders\nFields=a##x#|b#c\n",
       "TFileDestOptions.LoadFromFile, Parse Fields Error."},
      {"UseUnicode that is not a boolean",
       "[Unload]\nSourceType=Table\nDestType=Txt\nSourceTable=orders\nUseUnicode=maybe\n",
       "'maybe' is not a valid boolean value"},
      {"Columns that are not numbers", "[Unload]\nSourceType=Table\nDestType=Txt\nSourceTable=orders\nColumns=1|x\n",
       "TSourceOptions.LoadFromFile, Parse Columns Error: 'x' is not a valid integer value."},
      {"unknown table", "[Unload]\nSourceType=Table\nDestType=Txt\nSourceTable=gone\n", "no such table: gone"},
      {"table map flag that is not a boolean",
       "[Unload]\nSourceType=TableSet\nDestType=Txt\nTableMaps=True#orders|maybe#customers\n",
       "'maybe' is not a valid boolean value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TSessionTestEnv env;
    const std::string file = env.File("bad.uld");
    test::WriteFile(file, c.content);
    try {
      env.Factory.LoadConvertSession(file);
      // Reaching this line means the load accepted the bad value.
      ADD_FAILURE() << "loaded";
    } catch (const Exception& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

// A NUL byte in a table list once made the list reader loop for ever while
// its memory grew. A value with a NUL byte is refused with a message that
// names the key, whichever key it is: the list keys of every several-tables
// kind, the query, the output file. (Blanks and control characters at either
// end of a value, NUL included, are trimmed as in every INI value.)
TEST(LoadSession, ANulByteInAValueEndsInAMessage) {
  using namespace std::string_literals;
  struct Case {
    const char* file;
    std::string kind;
    const char* key;
    std::string value;
  } cases[] = {
      {"a.uls", "SourceType=TableSet\nDestType=Txt\n", "SelectedItems", "orders,\0customers"s},
      {"a.ula", "SourceType=TableSet\nDestType=TxtSet\n", "SelectedItems", "x\0y"s},
      {"a.uls", "SourceType=TableSet\nDestType=Txt\n", "Tables", "orders\0x"s},
      {"a.ula", "SourceType=TableSet\nDestType=TxtSet\n", "Tables", "\"orders\0\""s},
      {"a.ula", "SourceType=TableSet\nDestType=TxtSet\n", "SelectedTables", "a\0\0\0b"s},
      {"a.uls", "SourceType=TableSet\nDestType=Txt\n", "Collections", "a,\0,b"s},
      {"a.uls", "SourceType=TableSet\nDestType=Txt\n", "TableMaps", "1#orders\0|1#customers"s},
      {"a.ulq", "SourceType=Query\nDestType=Txt\n", "Sql", "select 1\0; drop table orders"s},
      {"a.uld", "SourceType=Table\nDestType=Txt\nSourceTable=orders\n", "DestFile", "out.txt\0.exe"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.key);
    test::TSessionTestEnv env;
    const std::string file = env.File(c.file);
    // The kind lines come before the key so the factory settles on a kind before the model reads
    // the value holding the NUL. The s literals keep the NUL bytes inside the std::string instead
    // of ending the value there.
    test::WriteFile(file, "[Unload]\n" + c.kind + c.key + "=" + c.value + "\n");
    try {
      env.Factory.LoadConvertSession(file);
      ADD_FAILURE() << "loaded";
    } catch (const Exception& error) {
      // The expected message names the key, the section and the full file path, the same for list
      // keys, the query and the output file.
      EXPECT_EQ(std::string(error.what()),
                "The value of \"" + std::string(c.key) + "\" in section \"Unload\" of " + file + " holds a NUL byte.");
    }
  }
}

// A session made by NewOfSameKind starts with no file name but keeps the kind's default extension.
// Loading the same file into it must give a session SameAs the first.
TEST(LoadSession, NewOfSameKindLoadsTheSameFileEqual) {
  test::TSessionTestEnv env;
  const std::string file = env.File("orders.uld");
  // No SourceType or DestType is stored, so the kind comes from the .uld extension and
  // FileType=csv gives the destination Txt.
  test::WriteFile(file, "[Unload]\nSourceTable=orders\nFileType=csv\nDataFile=/x/orders.csv\n");
  auto session = env.Factory.LoadConvertSession(file);
  auto again = session->NewOfSameKind();
  EXPECT_TRUE(again->FileName().empty());
  EXPECT_EQ(again->DefaultExt(), "uld");
  again->LoadFromFile(file);
  EXPECT_TRUE(again->SameAs(*session));
  // The kind the file does not hold stays the one the session was built for.
  EXPECT_EQ(session->ConvertTypeOptions().DestType, "Txt");
}

}  // namespace
}  // namespace qb
