/*
 * Checks the SQL writer's output text without running it against a database. ExportRecords builds
 * TSqlExportOptions for a target kind, mode and key, then drives the writer through BeforeWork,
 * NewRecord, value setting and Write for each row, and AfterWork. It returns the written file and,
 * on request, the statement template. ExportWith, Export and ExportStored narrow how a row's
 * values are given, and ValuesOf cuts each insert's values part out of the file so that cases can
 * compare one literal list per row. The tests cover literals per column kind and storage class,
 * NUL texts per target, parameter names, whole statements of other targets, date expressions,
 * rejected setups, and saving and loading the options.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/Locale.h"
#include "tests/common/TestEnv.h"
#include "tests/writer/WriterTestUtil.h"
#include "writer/SqlExportOptions.h"
#include "writer/TextFileOutput.h"
#include "writer/WriterClasses.h"

namespace qb {
namespace {

using test::TValueRow;

// Describes one export; the defaults make a SQLite insert into t of a large-integer id and a
// wide-string name.
struct TSetup {
  std::string Kind = "SQLite";
  std::string Mode = "Insert";
  // Name of the update or upsert key column; empty for insert and replace.
  std::string Key;
  std::string Schema;
  // Gives the column order, and with it the index each SetValue call uses; Types is only looked up
  // by name.
  std::vector<std::string> Columns = {"id", "name"};
  std::map<std::string, TFieldType> Types = {{"id", ftLargeint}, {"name", ftWideString}};
  // Per column date formats, NullIf words and numeric flags, set on the options' table struct.
  std::map<std::string, std::string> DateFormats;
  std::map<std::string, std::string> NullIfs;
  // Numeric by the column map.
  std::vector<std::string> NumericColumns;
};

// A value with the storage class the source holds it in.
struct TStored {
  std::string Text;
  TStorageClass Storage;
};

// The statements written for the rows, without the first line break pair of
// each statement's template (the file as it is).
// Writes rowCount rows through the writer; each row's values are given to it
// by `feed`, and the row is written when it answers true (as the record loop
// leaves a record it could not set unwritten).
std::string ExportRecords(const TSetup& setup, std::size_t rowCount,
                          const std::function<bool(TSqlWriter&, std::size_t)>& feed,
                          std::string* templateText = nullptr) {
  RegisterWriterClasses();
  test::TTempDir dir;
  TSqlExportOptions options;
  options.SetDestDBType(setup.Kind);
  options.DestSchema = setup.Schema;
  options.DestTable = "t";
  options.DestMode = setup.Mode;
  options.DestUpdateKey = setup.Key;
  // The writer must be created before SqlWriter() can be dereferenced and given a file name.
  options.CreateWriter();
  TSqlWriter& writer = *options.SqlWriter();
  writer.SetFileName(dir.File("out.sql"));
  writer.SetEncoding("UTF-8");
  // The column settings go into the options before ConfigWriter runs.
  for (const auto& [name, format] : setup.DateFormats) options.TableStruct().DateFormats().Set(name, format);
  for (const auto& [name, text] : setup.NullIfs) options.TableStruct().NullIfs().Set(name, text);
  for (const std::string& name : setup.NumericColumns) options.TableStruct().NumericColumns().Add(name);
  options.ConfigWriter();
  TTableStruct source;
  for (const auto& [name, type] : setup.Types) source.FieldTypes().Set(name, type);
  source.SetSelectedNames(setup.Columns);
  // Initialised from a source struct holding the column types and the selected names in
  // setup.Columns order.
  writer.InitBySourceTableStruct(source);
  writer.BeforeWork();
  for (std::size_t r = 0; r < rowCount; ++r) {
    writer.NewRecord();
    // A feed answering false leaves the record unwritten; the next NewRecord starts the following
    // row.
    if (feed(writer, r)) writer.Write();
  }
  writer.AfterWork();
  // The template is read after AfterWork, once the file is complete.
  if (templateText) *templateText = writer.Template();
  // The file is read before dir, a local, goes out of scope.
  return test::ReadFile(dir.File("out.sql"));
}

std::string ExportWith(const TSetup& setup, std::size_t rowCount,
                       const std::function<void(TSqlWriter&, std::size_t)>& feed, std::string* templateText = nullptr) {
  return ExportRecords(
      setup, rowCount,
      [&](TSqlWriter& writer, std::size_t r) {
        feed(writer, r);
        // ExportWith writes every row.
        return true;
      },
      templateText);
}

std::string Export(const TSetup& setup, const std::vector<TValueRow>& rows, std::string* templateText = nullptr) {
  return ExportWith(
      setup, rows.size(),
      [&](TSqlWriter& writer, std::size_t r) {
        for (std::size_t i = 0; i < rows[r].size(); ++i) {
          // An empty optional becomes SQL null through SetNullValue; any text, the empty one
          // included, goes through SetValue.
          if (rows[r][i])
            writer.SetValue(static_cast<int>(i), *rows[r][i]);
          else
            writer.SetNullValue(static_cast<int>(i));
        }
      },
      templateText);
}

// One column, one value per row, each with its storage class.
std::string ExportStored(const TSetup& setup, const std::vector<TStored>& values) {
  return ExportWith(setup, values.size(), [&](TSqlWriter& writer, std::size_t r) {
    // Every value goes to column 0, so these setups have one column.
    writer.SetStoredValue(0, values[r].Text, values[r].Storage);
  });
}

// The values part of each insert statement ("(...)"), one per row.
std::vector<std::string> ValuesOf(const std::string& file) {
  std::vector<std::string> values;
  std::size_t at = 0;
  while ((at = file.find("  values (", at)) != std::string::npos) {
    // "  values " is 9 characters, so at lands on the opening '('.
    at += 9;
    const std::size_t end = file.find(") ;\r\n", at);
    // end points at ") ;\r\n", so end + 1 keeps the closing ')'; "  values (1,'') ;\r\n" gives
    // "(1,'')".
    values.push_back(file.substr(at, end + 1 - at));
  }
  return values;
}

// One literal case: the values parts expected for the rows, in order.
struct TLiteralCase {
  const char* Name;
  TSetup Setup;
  std::vector<TValueRow> Rows;
  std::vector<std::string> Values;
};

TEST(SqlWriterStatements, LiteralsOfEveryColumnKind) {
  TSetup numbers;
  numbers.Columns = {"n"};
  numbers.Types = {{"n", ftFloat}};
  // A separate setup with the same column, used where the first value sets the column's number
  // format.
  TSetup nethedland = numbers;
  TSetup blobs;
  blobs.Columns = {"b", "v"};
  blobs.Types = {{"b", ftBlob}, {"v", ftVarBytes}};
  // NullIf word for the default name column.
  TSetup nullIf;
  nullIf.NullIfs = {{"name", "N/A"}};
  TSetup mysql;
  mysql.Kind = "MySQL";
  // "a b" and "a_b" give the same parameter base, p_a_b_0.
  TSetup twins;
  twins.Columns = {"a b", "a_b"};
  twins.Types = {{"a b", ftWideString}, {"a_b", ftWideString}};
  // For a float column, a number is bare, and the empty text and words such as n/a, '-' and NaN
  // become null. Other texts are quoted, so '12abc' and an injected statement stay strings.
  // "(1,234)" is a negative in accounting form, giving -1234. In the nethedland case, "1,5" makes
  // the comma the decimal mark, so "1.234" then reads as 1234 and "123-" as -123.
  const TLiteralCase cases[] = {
      {"NULL is null in every column kind, empty text is ''",
       {},
       {{std::nullopt, std::nullopt}, {"1", ""}},
       {"(null,null)", "(1,'')"}},
      {"the text null stays text, NULL in capitals too",
       {},
       {{"1", "null"}, {"2", "NULL"}},
       {"(1,'null')", "(2,'NULL')"}},
      {"quotes doubled, line breaks kept, & kept",
       {},
       {{"1", "O'Brien\nline 'x'&y '&z"}},
       {"(1,'O''Brien\nline ''x''&y ''&z')"}},
      {"a value holding a later placeholder stays as it is",
       {},
       {{"1", ":p_name_0 :p_id_0"}},
       {"(1,':p_name_0 :p_id_0')"}},
      {"a statement inside a text cannot escape",
       {},
       {{"1", "'); drop table t; --"}},
       {"(1,'''); drop table t; --')"}},
      {"numbers bare, empty and null words null, others quoted",
       numbers,
       {{"1.5"}, {""}, {"n/a"}, {"-"}, {"NaN"}, {"1e300"}, {"12abc"}, {"1); drop table t; --"}},
       {"(1.5)", "(null)", "(null)", "(null)", "(null)", "(1e300)", "('12abc')", "('1); drop table t; --')"}},
      {"an accounting negative keeps its sign",
       numbers,
       {{"(1,234)"}, {"1,234,567"}, {"-3"}},
       {"(-1234)", "(1234567)", "(-3)"}},
      {"the first value decides the number format of the column",
       nethedland,
       {{"1,5"}, {"1.234"}, {"123-"}},
       {"(1.5)", "(1234)", "(-123)"}},
      {"binary columns as binary literals",
       blobs,
       {{std::string("\x00\xff'", 3), "01AB"}, {"", "xyz"}, {std::nullopt, std::nullopt}},
       {"(X'00FF27',X'01AB')", "(X'','xyz')", "(null,null)"}},
      {"NullIf ignores letter case", nullIf, {{"1", "n/a"}, {"2", "N/A "}}, {"(1,null)", "(2,'N/A ')"}},
      {"MySQL escapes backslashes and quotes",
       mysql,
       {{"1", "a\\b'c\r\n"}},
       {"(1,'a\\\\b\\'c\\r\\n')"}},
      {"names that differ in replaced characters keep their own values",
       twins,
       {{"x", "y"}},
       {"('x','y')"}},
  };
  for (const TLiteralCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string statement;
    const std::string file = Export(c.Setup, c.Rows, &statement);
    // Each row's values part is compared; the file is printed on a mismatch.
    EXPECT_EQ(ValuesOf(file), c.Values) << file;
  }
  std::string statement;
  // An export of no rows still gives the template; the second twin's placeholder gets the suffix
  // _001 so that it keeps its own value.
  Export(twins, {}, &statement);
  EXPECT_EQ(statement, "insert into [t] ([a b],[a_b]) \r\n  values (:p_a_b_0,:p_a_b_0_001) ;\r\n");
}

// A value whose storage class the source tells is written in the form of its
// own class, whatever the column; a date format and the column map's numeric
// flag still convert what they are asked to.
TEST(SqlWriterStatements, StoredValuesTakeTheFormOfTheirOwnClass) {
  // Builds a one-column setup of column c with the given field type.
  const auto setupOf = [](TFieldType type) {
    TSetup setup;
    setup.Columns = {"c"};
    setup.Types = {{"c", type}};
    return setup;
  };
  // A wide-string column that the column map marks as numeric.
  TSetup mapNumeric = setupOf(ftWideString);
  mapNumeric.NumericColumns = {"c"};
  TSetup date = setupOf(ftWideString);
  date.DateFormats = {{"c", "dd/mm/yyyy"}};
  // In the blob column, a text, an integer or a real arrives as hexadecimal and is decoded into
  // its own class: 74657874 gives 'text', 302E35 gives 0.5, and 4F27 gives O' with its quote
  // doubled. A real "inf" is written as 1e999.
  struct TCase {
    const char* Name;
    TSetup Setup;
    std::vector<TStored> Values;
    std::vector<std::string> Expected;
  } cases[] = {
      {"a column without a declared type holds every class",
       setupOf(ftWideString),
       {{"5", scInteger}, {"-2.5", scReal}, {"1e+20", scReal}, {"inf", scReal}, {"5", scText}, {"00FF", scBlob},
        {"", scBlob}, {"", scText}},
       {"(5)", "(-2.5)", "(1e+20)", "(1e999)", "('5')", "(X'00FF')", "(X'')", "('')"}},
      {"a text in a numeric column stays a text",
       setupOf(ftLargeint),
       {{"1,234", scText}, {"", scText}, {"n/a", scText}, {"7", scInteger}, {"3132", scBlob}},
       {"('1,234')", "('')", "('n/a')", "(7)", "(X'3132')"}},
      {"the column map's numeric flag converts texts",
       mapNumeric,
       {{"1,234", scText}, {"n/a", scText}, {"5", scInteger}, {"0A", scBlob}},
       {"(1234)", "(null)", "(5)", "(X'0A')"}},
      {"a binary column gives its texts and numbers in hexadecimal",
       setupOf(ftBlob),
       {{"74657874", scText}, {"35", scInteger}, {"302E35", scReal}, {"00FF", scBlob}, {"4F27", scText}},
       {"('text')", "(5)", "(0.5)", "(X'00FF')", "('O''')"}},
      {"a date column converts its texts, a BLOB stays binary",
       date,
       {{"31/01/2024", scText}, {"00", scBlob}},
       {"('2024-01-31')", "(X'00')"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // ExportStored hands each value over with its storage class through SetStoredValue.
    const std::string file = ExportStored(c.Setup, c.Values);
    EXPECT_EQ(ValuesOf(file), c.Expected) << file;
  }
}

// A text holding a NUL is written in the form the target reads back as the
// same text; where the target cannot hold it, SetValue refuses the record
// with a message naming the column, and the next records go on. The NUL form
// is that of a string literal: a value written as null or as a number is not
// one.
TEST(SqlWriterStatements, TextsHoldingNul) {
  // Three bytes: 'a', NUL, 'b'.
  const std::string a0b("a\0b", 3);
  struct TKindCase {
    const char* Kind;
    // The expected literal for a0b on each target; a null pointer means the target refuses the
    // value.
    const char* Literal;  // of a0b; nullptr: refused
  } kinds[] = {
      {"SQLite", "'a'||char(0)||'b'"}, {"MySQL", "'a\\0b'"},           {"SQL Server", "'a'+CHAR(0)+'b'"},
      {"Oracle", "'a'||CHR(0)||'b'"},  {"DB2", "'a'||CHR(0)||'b'"},    {"PostgreSQL", nullptr},
      {"Access", nullptr},             {"DBF", nullptr},
  };
  for (const TKindCase& k : kinds) {
    SCOPED_TRACE(k.Kind);
    TSetup setup;
    setup.Kind = k.Kind;
    setup.Columns = {"id", "note"};
    setup.Types = {{"id", ftLargeint}, {"note", ftWideString}};
    std::vector<std::string> refusals;
    // Three rows with ids 1 to 3; only row index 1, id 2, carries the NUL text.
    const std::string file = ExportRecords(setup, 3, [&](TSqlWriter& writer, std::size_t r) {
      writer.SetValue(0, std::to_string(r + 1));
      try {
        writer.SetStoredValue(1, r == 1 ? a0b : "ok", scText);
      } catch (const EFileOutputError&) {
        throw;
      } catch (const Exception& error) {
        refusals.push_back(error.what());
        // A refused record is left unwritten, and the loop goes on with the next one.
        return false;
      }
      return true;
    });
    if (k.Literal) {
      EXPECT_EQ(ValuesOf(file),
                (std::vector<std::string>{"(1,'ok')", "(2," + std::string(k.Literal) + ")", "(3,'ok')"}));
      EXPECT_TRUE(refusals.empty());
    } else {
      // On the refusing targets the row with id 2 is missing, while rows 1 and 3 are written.
      EXPECT_EQ(ValuesOf(file), (std::vector<std::string>{"(1,'ok')", "(3,'ok')"}));
      ASSERT_EQ(refusals.size(), 1u);
      // A prefix test: the message names the column, and its rest depends on the target.
      EXPECT_EQ(refusals[0].rfind("The text of column \"note\" holds a NUL character, which ", 0), 0u) << refusals[0];
    }
    // No target's file holds a raw NUL byte.
    EXPECT_EQ(file.find('\0'), std::string::npos);
  }

  // Every column kind of SQLite: the NUL form wherever the value is a string
  // literal, none where it is null, a number or binary data.
  TSetup text;
  text.Columns = {"c"};
  text.Types = {{"c", ftWideString}};
  // NullIf word n/a is shared by the setups copied from text below.
  text.NullIfs = {{"c", "n/a"}};
  TSetup number = text;
  number.Types = {{"c", ftLargeint}};
  TSetup mapNumeric = text;
  mapNumeric.NumericColumns = {"c"};
  TSetup date = text;
  date.DateFormats = {{"c", "dd/mm/yyyy"}};
  TSetup binary = text;
  binary.Types = {{"c", ftBlob}};
  // Each NUL splits the text into quoted pieces joined by ||char(0)||. A NUL at either end leaves
  // an empty '' piece, so two NULs give ''||char(0)||''||char(0)||''. A value written as null, a
  // number or X'..' has no such form.
  struct TCase {
    const char* Name;
    TSetup Setup;
    std::vector<TStored> Values;
    std::vector<std::string> Expected;
  } cases[] = {
      {"text, NullIf ignores texts that only hold its word",
       text,
       {{"n/a", scText}, {std::string("n/a\0", 4), scText}, {std::string("\0\0", 2), scText}, {"", scText}},
       {"(null)", "('n/a'||char(0)||'')", "(''||char(0)||''||char(0)||'')", "('')"}},
      {"a text in a numeric column stays a text",
       number,
       {{std::string("12\0", 3), scText}, {"12", scInteger}},
       {"('12'||char(0)||'')", "(12)"}},
      {"a numeric column of the column map converts numbers, not NULs",
       mapNumeric,
       {{std::string("12\0", 3), scText}, {std::string("\0", 1), scText}},
       {"('12'||char(0)||'')", "(''||char(0)||'')"}},
      {"a date column converts dates, keeps the rest as text",
       date,
       {{"31/01/2024", scText}, {std::string("31/01/2024\0", 11), scText}, {std::string("-\0", 2), scText}},
       {"('2024-01-31')", "('31/01/2024'||char(0)||'')", "('-'||char(0)||'')"}},
      {"binary data is hexadecimal",
       binary,
       {{std::string("61006200", 8), scText}, {"6100", scBlob}},
       {"('a'||char(0)||'b'||char(0)||'')", "(X'6100')"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = ExportStored(c.Setup, c.Values);
    EXPECT_EQ(ValuesOf(file), c.Expected) << file;
  }

  // Inside the date function of a converting target, as any text that is no
  // date; refused where the target cannot hold it.
  date.Kind = "MySQL";
  date.DateFormats = {{"c", "%d/%m/%Y"}};
  EXPECT_EQ(ValuesOf(ExportStored(date, {{std::string("31/01/2024\0", 11), scText}})),
            (std::vector<std::string>{"(str_to_date('31/01/2024\\0','%d/%m/%Y'))"}));
  date.Kind = "PostgreSQL";
  date.DateFormats = {{"c", "YYYY-MM-DD"}};
  std::string refusal;
  // Row 0 carries a NUL after the date and row 1 is the plain date.
  const std::string file = ExportRecords(date, 2, [&](TSqlWriter& writer, std::size_t r) {
    try {
      writer.SetStoredValue(0, r == 0 ? std::string("2024-01-31\0", 11) : std::string("2024-01-31"), scText);
    } catch (const Exception& error) {
      refusal = error.what();
      return false;
    }
    return true;
  });
  // Only row 1 is written: PostgreSQL refuses the text with NUL even inside its date function.
  EXPECT_EQ(ValuesOf(file), (std::vector<std::string>{"(to_timestamp('2024-01-31','YYYY-MM-DD'))"}));
  EXPECT_EQ(refusal, "The text of column \"c\" holds a NUL character, which PostgreSQL text cannot hold.");
}

TEST(SqlWriterStatements, ParameterNames) {
  // A repeated name gets _001 appended to the name before it, so the third id becomes
  // p_id_0_001_001.
  EXPECT_EQ(MakeSqlParamNames({"id", "id", "id"}), (std::vector<std::string>{"p_id_0", "p_id_0_001", "p_id_0_001_001"}));
  // Every punctuation character becomes '_'. The name is then cut so that, with the p_ prefix and
  // _0 suffix, it is 30 characters long.
  EXPECT_EQ(MakeSqlParamNames({"a.b-c:d\"e\\f?g|h`i~j!k@l#m$n%o^p&q*r(s)t[u]v<w>x'y z"}),
            (std::vector<std::string>{"p_a_b_c_d_e_f_g_h_i_j_k_l_m__0"}));
  // The text from '/' on is dropped, and CR and LF are removed rather than replaced.
  EXPECT_EQ(MakeSqlParamNames({"kg/m", "a\r\nb"}), (std::vector<std::string>{"p_kg_0", "p_ab_0"}));
  // A 30-character name is cut to 26 letters before _0. Its repeats lose two more letters to make
  // room for _001 and _002, staying at 30 characters.
  EXPECT_EQ(MakeSqlParamNames({"abcdefghijklmnopqrstuvwxyz0123", "abcdefghijklmnopqrstuvwxyz0123",
                               "abcdefghijklmnopqrstuvwxyz0123"}),
            (std::vector<std::string>{"p_abcdefghijklmnopqrstuvwxyz_0", "p_abcdefghijklmnopqrstuvwx_001",
                                      "p_abcdefghijklmnopqrstuvwx_002"}));
  // Letters outside ASCII are kept.
  EXPECT_EQ(MakeSqlParamNames({"Äpfel"}), (std::vector<std::string>{"p_Äpfel_0"}));
}

struct TStatementCase {
  const char* Name;
  TSetup Setup;
  std::string File;
};

// Whole files of the other targets: templates by mode, date expressions.
TEST(SqlWriterStatements, StatementTextsOfTheOtherTargets) {
  // The name value holds a quote, so every target's quote escaping shows in the file.
  const TValueRow row = {"7", "it's"};
  TSetup access;
  access.Kind = "Access";
  TSetup dbfReplace;
  // DBF with no mode is the replace mode; schema s qualifies the table as [s].[t] in the delete
  // and the insert alike.
  dbfReplace.Kind = "DBF";
  dbfReplace.Mode = "";
  dbfReplace.Schema = "s";
  TSetup msUpdate;
  msUpdate.Kind = "SQL Server";
  // The mode and the key are matched regardless of letter case. The update sets only the non-key
  // columns and selects rows by the key.
  msUpdate.Mode = "UPDATE";
  msUpdate.Key = "ID";
  TSetup msUpsert;
  msUpsert.Kind = "SQL Server";
  // The SQL Server upsert inserts when no row has the key; otherwise its update sets every column,
  // the key included.
  msUpsert.Mode = "Upsert";
  msUpsert.Key = "id";
  TSetup oracle;
  oracle.Kind = "Oracle";
  // The Oracle upsert is a MERGE over dual with double-quoted names; the matched branch sets only
  // the non-key columns.
  oracle.Mode = "upsert";
  oracle.Key = "id";
  TSetup db2;
  db2.Kind = "DB2";
  db2.Columns = {"id", "d"};
  db2.Types = {{"id", ftInteger}, {"d", ftWideString}};
  db2.DateFormats = {{"d", "YYYY-MM-DDTHH24:MI:SS.FF3Z"}};
  const TStatementCase cases[] = {
      {"Access insert", access, "insert into [t] ([id],[name]) \r\n  values (7,'it''s') ;\r\n"},
      {"DBF without a mode empties the table first", dbfReplace,
       "delete from [s].[t];\r\ninsert into [s].[t] ([id],[name]) \r\n  values (7,'it''s') ;\r\n"},
      {"SQL Server update by a key in any letter case", msUpdate,
       "update [t] set [name]='it''s'\r\nwhere [id]=7 ;\r\n"},
      {"SQL Server upsert", msUpsert,
       "if not exists (select 1 from [t] where [id]=7)\r\n\tinsert into [t] ([id],[name]) values (7,'it''s')\r\n"
       "else\r\n\tupdate [t] set [id]=7,[name]='it''s' where [id]=7;\r\n"},
      {"Oracle upsert", oracle,
       "MERGE INTO \"t\" USING dual ON (\"id\"=7)\r\nWHEN MATCHED THEN UPDATE SET \"name\"='it''s'\r\n"
       "WHEN NOT MATCHED THEN INSERT (\"id\",\"name\")\r\nVALUES (7,'it''s');\r\n"},
  };
  // Each case writes the one row and compares the whole file.
  for (const TStatementCase& c : cases) EXPECT_EQ(Export(c.Setup, {row}), c.File) << c.Name;

  std::string statement;
  // The ISO text loses its T and Z to fit TIMESTAMP_FORMAT. The rows 1900-01-01 and the empty text
  // are written as null.
  EXPECT_EQ(Export(db2, {{"1", "2024-01-31T13:45:00.123Z"}, {"2", "1900-01-01"}, {"3", ""}}, &statement),
            "insert into \"t\" (\"id\",\"d\") \r\n  values (1,TIMESTAMP_FORMAT('2024-01-31 13:45:00.123',"
            "'YYYY-MM-DD HH24:MI:SS.FF3')) ;\r\n"
            "insert into \"t\" (\"id\",\"d\") \r\n  values (2,null) ;\r\n"
            "insert into \"t\" (\"id\",\"d\") \r\n  values (3,null) ;\r\n");
  // The template's format also drops the T and the Z.
  EXPECT_EQ(statement, "insert into \"t\" (\"id\",\"d\") \r\n  values (:p_id_0,TIMESTAMP_FORMAT(:p_d_0,"
                       "'YYYY-MM-DD HH24:MI:SS.FF3')) ;\r\n");
}

TEST(SqlWriterStatements, DateExpressionsOfTheConvertingTargets) {
  TSetup setup;
  setup.Columns = {"d"};
  setup.Types = {{"d", ftWideString}};
  // Sets the target and the date format, then returns the template from the first value on.
  const auto statementOf = [&](const char* kind, const char* format) {
    setup.Kind = kind;
    setup.DateFormats = {{"d", format}};
    std::string statement;
    Export(setup, {}, &statement);
    return statement.substr(statement.find("values (") + 8);
  };
  // With fractional seconds, Oracle parses with TO_TIMESTAMP and goes through to_char to reach a
  // DATE; without them, a plain to_date is used (next check).
  EXPECT_EQ(statementOf("Oracle", "YYYY-MM-DD HH24:MI:SS.FF3"),
            "TO_DATE(to_char(TO_TIMESTAMP(:p_d_0,'YYYY-MM-DD HH24:MI:SS.FF3'),'YYYY-MM-DD HH24:MI:SS'),"
            "'YYYY-MM-DD HH24:MI:SS')) ;\r\n");
  EXPECT_EQ(statementOf("Oracle", "YYYY-MM-DD HH24:MI:SS"), "to_date(:p_d_0,'YYYY-MM-DD HH24:MI:SS')) ;\r\n");
  EXPECT_EQ(statementOf("PostgreSQL", "YYYY-MM-DD HH24:MI:SS.US"),
            "to_timestamp(:p_d_0,'YYYY-MM-DD HH24:MI:SS.US')) ;\r\n");
  // MySQL's format has %p moved after the time: '%Y/%m/%d %h:%i:%s %p'.
  EXPECT_EQ(statementOf("MySQL", "%Y/%m/%d %p %h:%i:%s"), "str_to_date(:p_d_0,'%Y/%m/%d %h:%i:%s %p')) ;\r\n");
  // A column left to detection is written as its text, whatever the target.
  for (const char* kind : {"MySQL", "DB2", "Oracle", "PostgreSQL"}) {
    // The detection words match regardless of letter case and surrounding spaces.
    EXPECT_EQ(statementOf(kind, "Auto Detect"), ":p_d_0) ;\r\n") << kind;
    EXPECT_EQ(statementOf(kind, " auto detect "), ":p_d_0) ;\r\n") << kind;
    EXPECT_EQ(statementOf(kind, "detect per record"), ":p_d_0) ;\r\n") << kind;
  }
  // Detected per value, each value is written in the target's notation.
  setup.Kind = "DB2";
  setup.DateFormats = {{"d", "detect per record"}};
  // Per-record detection writes each value in the target's notation: the ISO text loses T and Z,
  // and 1900-01-01 becomes null.
  EXPECT_EQ(ValuesOf(Export(setup, {{"2024-01-31T13:45:00.123Z"}, {"1900-01-01"}})),
            (std::vector<std::string>{"('2024-01-31 13:45:00.123')", "(null)"}));
  // The format is upper-cased and its quote doubled inside the literal.
  EXPECT_EQ(statementOf("PostgreSQL", "it's"), "to_timestamp(:p_d_0,'IT''S')) ;\r\n");
  // SQL Server gets no date function, only the placeholder.
  EXPECT_EQ(statementOf("SQL Server", "dd/mm/yyyy"), ":p_d_0) ;\r\n");

  setup.Kind = "Oracle";
  setup.DateFormats = {{"d", "YYYY-MM-DD HH24:MI:SS"}};
  // SYSDATE is written as the sysdate function, while n/a and null become null.
  EXPECT_EQ(ValuesOf(Export(setup, {{"SYSDATE"}, {"2024-01-31 13:45:00"}, {"n/a"}, {std::nullopt}})),
            (std::vector<std::string>{"(sysdate)", "(to_date('2024-01-31 13:45:00','YYYY-MM-DD HH24:MI:SS'))",
                                      "(null)", "(null)"}));
  setup.Kind = "SQLite";
  setup.DateFormats = {{"d", "dd/mm/yyyy"}};
  // SQLite gets the converted ISO text; an all-zero date becomes null.
  EXPECT_EQ(ValuesOf(Export(setup, {{"31/01/2024"}, {"0000-00-00 00:00:00.0"}})),
            (std::vector<std::string>{"('2024-01-31')", "(null)"}));
}

TEST(SqlWriterStatements, ModesThatCannotBeWrittenFailBeforeTheFile) {
  // Access and DBF have no upsert form, so the export throws.
  for (const char* kind : {"Access", "DBF"}) {
    TSetup setup;
    setup.Kind = kind;
    setup.Mode = "Upsert";
    setup.Key = "id";
    EXPECT_THROW(Export(setup, {}), Exception) << kind;
  }
  TSetup update;
  update.Mode = "Update";
  // An update key that is not among the columns is refused.
  update.Key = "nokey";
  EXPECT_THROW(Export(update, {}), Exception);
  TSetup unknown;
  unknown.Kind = "Nowhere";
  // An unknown target kind is refused as well.
  EXPECT_THROW(Export(unknown, {}), Exception);
}

TEST(SqlExportOptions, KeysSavedAndLoaded) {
  RegisterWriterClasses();
  test::TTempDir dir;
  const std::string file = dir.File("s.uld");
  TSqlExportOptions a;
  a.SetDestDBType("PostgreSQL");
  a.DestSchema = "public";
  a.DestTable = "orders";
  a.DestMode = "Upsert";
  a.DestUpdateKey = "id";
  // Saved under the Unload section; each option appears as a Name=value line.
  a.SaveToFile(file, "Unload");
  const std::string text = test::ReadFile(file);
  for (const char* line : {"DestDBType=PostgreSQL", "DestSchema=public", "DestTable=orders", "DestMode=Upsert",
                           "DestUpdateKey=id"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  TSqlExportOptions b;
  // A fresh options object differs from a, and loading the file makes it equal, its table struct's
  // database type included.
  EXPECT_FALSE(b.SameAs(a));
  b.LoadFromFile(file, "Unload");
  EXPECT_TRUE(b.SameAs(a));
  EXPECT_EQ(b.TableStruct().DBType(), "PostgreSQL");
  TSqlExportOptions c;
  // Assign copies the options and the database type alike.
  c.Assign(a);
  EXPECT_TRUE(c.SameAs(a));
  EXPECT_EQ(c.TableStruct().DBType(), "PostgreSQL");
  c.SetSourceName("items");
  // Setting the source name also sets the destination table.
  EXPECT_EQ(c.DestTable, "items");
  EXPECT_EQ(c.FileExt(), "sql");
  EXPECT_EQ(SqlModeOf("INSERT"), TSqlMode::Insert);
  EXPECT_EQ(SqlModeOf("update"), TSqlMode::Update);
  EXPECT_EQ(SqlModeOf("Upsert"), TSqlMode::Upsert);
  // SqlModeOf ignores letter case; the empty name and unknown names such as merge give Replace.
  EXPECT_EQ(SqlModeOf(""), TSqlMode::Replace);
  EXPECT_EQ(SqlModeOf("merge"), TSqlMode::Replace);
  // The options class can also be created by its qualified class name.
  auto created = TRttiUtil::Create<TFileExportOptions>("USqlExportOptions.TSqlExportOptions");
  EXPECT_EQ(created->ClassName(), "TSqlExportOptions");
}

}  // namespace
}  // namespace qb
