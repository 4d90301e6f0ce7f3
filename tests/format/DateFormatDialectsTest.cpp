/*
 * Checks the registered dialect parsers, each created by NewDateFormatParser from a database kind
 * name after RegisterDateFormatParsers has run in SetUp. One test maps each kind to its class and
 * shows that an empty or unknown kind falls back to the plain parser. Another feeds sample values
 * through ConvertDateText for each kind to show how values are rewritten. The last round-trips
 * format spellings: a generic name goes to the dialect spelling, to the function format for a
 * field type, and back to a generic name.
 */
#include <gtest/gtest.h>

#include <string>

#include "format/DateFormatDialects.h"
#include "platform/Error.h"
#include "platform/Locale.h"
#include "tests/format/FormatTestLocales.h"

namespace qb {
namespace {

struct TConvertCase {
  const char* Kind;
  const char* Value;
  const char* Format;
  const char* Expected;
};

class DateFormatDialects : public ::testing::Test {
protected:
  // Runs before every test, so each one finds all kinds registered before it asks the factory for
  // a parser.
  void SetUp() override { RegisterDateFormatParsers(); }
  // English month names and a decimal point are in force for every case.
  TLocaleOverride locale_{test::EnglishLocale()};
};

TEST_F(DateFormatDialects, EveryKindIsRegistered) {
  const std::pair<const char*, const char*> kinds[] = {
      {"SQLite", "TSqliteDateFormatParser"},   {"Access", "TAccessDateFormatParser"},
      {"DBF", "TDBFDateFormatParser"},         {"SQL Server", "TMsSqlDateFormatParser"},
      {"MySQL", "TMysqlDateFormatParser"},     {"Oracle", "TOracleDateFormatParser"},
      {"DB2", "TDB2DateFormatParser"},         {"PostgreSQL", "TPostgresDateFormatParser"}};
  // ClassName identifies which registered class the factory picked for each kind.
  for (const auto& [kind, cls] : kinds) EXPECT_EQ(NewDateFormatParser(kind)->ClassName(), cls) << kind;
  // The one fallback: the plain parser, for no kind and for a kind without
  // a parser of its own.
  for (const char* kind : {"", "Nowhere"}) EXPECT_EQ(NewDateFormatParser(kind)->ClassName(), "TDateFormatParser") << kind;
}

TEST_F(DateFormatDialects, ValuesAreRewrittenForEachKind) {
  // Worked examples from the table: SQLite turns "12:30:00 AM" into hour 0, written "0:30:00"
  // without padding. MySQL cuts seven fraction digits to six without rounding, so 9876549 becomes
  // 987654. Access leaves "2024013" as it is because seven digits do not fit yyyymmdd. SQL Server
  // gives yyyymm the first day of the month, and a value that matches nothing comes back
  // unchanged.
  const TConvertCase cases[] = {
      {"SQLite", "31/01/2024", "dd/mm/yyyy", "2024-01-31"},
      {"SQLite", "1/2/2024", "mm/dd/yyyy", "2024-1-2"},
      {"SQLite", "Jan 31, 2024", "mon dd, yyyy", "2024-1-31"},
      {"SQLite", "13:45:00", "hh24:mi:ss", "13:45:00"},
      {"SQLite", "2024-01-31T13:45:00.123Z", "yyyy-mm-ddThh24:mi:ss.fffZ", "2024-01-31 13:45:00.123"},
      {"SQLite", "2024-01-31 13:45:00.1234567 +01:00", "yyyy-mm-dd hh24:mi:ss.fffffff TZR",
       "2024-01-31 13:45:00.1234567"},
      {"SQLite", "01/31/24 01:30:00 PM", "mm/dd/yy hh:mi:ss AM", "2024-01-31 13:30:00"},
      {"SQLite", "01/31/24 12:30:00 PM", "mm/dd/yy hh:mi:ss AM", "2024-01-31 12:30:00"},
      {"SQLite", "01/31/24 12:30:00 AM", "mm/dd/yy hh:mi:ss AM", "2024-01-31 0:30:00"},
      {"SQLite", "2024-01-31 13:45:00.12", "yyyy-mm-dd hh24:mi:ss.ff", "2024-01-31 13:45:00.12"},
      {"SQLite", "19991231", "yyyymmdd", "1999-12-31"},
      {"SQLite", "ISODate(\"2024-01-31T13:45:00Z\")", "ISODate", "ISODate(\"2024-01-31T13:45:00Z\")"},
      {"SQLite", "202401", "yyyymm", "202401"},
      {"SQLite", "45322", "Excel Date", "2024-01-31"},
      {"SQLite", "not a date", "dd/mm/yyyy", "not a date"},
      {"MySQL", "2024/01/31 PM 01:45:00", "%Y/%m/%d %p %h:%i:%s", "2024/01/31 01:45:00 PM"},
      {"MySQL", "2024-01-31 13:45:00.1234567", "yyyy-mm-dd hh24:mi:ss.fffffff", "2024-01-31 13:45:00.123456"},
      // The zone is cut once: cutting again would eat fraction digits.
      {"MySQL", "2024-01-31 13:45:00.1234567 +01:00", "yyyy-mm-dd hh24:mi:ss.fffffff TZR",
       "2024-01-31 13:45:00.123456"},
      {"MySQL", "2024-01-31 13:45:00.9876549 -05:30", "yyyy-mm-dd hh24:mi:ss.fffffff TZR",
       "2024-01-31 13:45:00.987654"},
      {"DB2", "2024-01-31T13:45:00.123Z", "YYYY-MM-DDTHH24:MI:SS.FF3Z", "2024-01-31 13:45:00.123"},
      {"Oracle", "2024-01-31 13:45:00.1234567", "yyyy-mm-dd hh24:mi:ss.fffffff", "2024-01-31 13:45:00.123456"},
      {"Access", "20240131", "yyyymmdd", "2024-01-31"},
      {"Access", "2024013", "yyyymmdd", "2024013"},
      {"Access", "31/01/24", "dd/mm/yy", "24-01-31"},
      {"Access", "2024_01_31 13_45_00", "yyyy_mm_dd hh24_mi_ss", "2024-01-31 13:45:00"},
      {"DBF", "2024_01_31 13_45_00", "yyyy_mm_dd hh24_mi_ss", "2024_01_31 13_45_00"},
      {"DBF", "31.01.2024", "dd.mm.yyyy", "31-01-2024"},
      // The fraction is dropped once: dropping again would take the seconds.
      {"Access", "2024.01.31 13:45:00.123", "yyyy.mm.dd hh24:mi:ss.fff", "2024-01-31 13:45:00"},
      {"DBF", "2024.01.31 13:45:00.123", "yyyy.mm.dd hh24:mi:ss.fff", "2024-01-31 13:45:00"},
      {"Access", "2024-01-31 13.45.00.12", "yyyy-mm-dd hh24.mi.ss.ff", "2024-01-31 13.45.00"},
      {"Access", "2024-01-31 13:45:00.123", "yyyy-mm-dd hh24:mi:ss.fff", "2024-01-31 13:45:00"},
      {"SQL Server", "31/01/24", "dd/mm/yy", "01-31-2024"},
      {"SQL Server", "31 Jan 2024", "dd mon yyyy", "2024-1-31"},
      {"SQL Server", "31.01.2024. 13:45:00", "dd.mm.yyyy. hh24:mi:ss", "2024-01-31 13:45:00"},
      {"SQL Server", "Wed, 31 Jan 2024", "dy, dd mon yyyy", "2024-1-31"},
      {"SQL Server", "202401", "yyyymm", "2024-01-01"},
  };
  for (const TConvertCase& c : cases) {
    // A fresh parser for each case, so nothing from one kind or value leaks into the next.
    auto parser = NewDateFormatParser(c.Kind);
    EXPECT_EQ(parser->ConvertDateText(c.Value, c.Format), c.Expected) << c.Kind << " " << c.Value << " " << c.Format;
  }
}

struct TNameCase {
  const char* Kind;
  const char* Generic;
  const char* Name;
  const char* Function;  // the function format of the name
  // The generic name the spelling reads back as, where several formats share
  // it (the first of them); else the generic name itself.
  const char* Back = nullptr;
};

TEST_F(DateFormatDialects, FormatNamesAndFunctionFormats) {
  // Several generic formats can share one spelling. MySQL's "%f" covers every fraction width, so
  // its spelling reads back as the first of them, "yyyy-mm-dd hh24:mi:ss.f". Oracle formats with a
  // fraction or a zone need a function expression around the ParamName placeholder to produce a
  // DATE.
  const TNameCase cases[] = {
      {"MySQL", "yyyy-mm-dd hh24:mi:ss.ffffff", "%Y-%m-%d %H:%i:%s.%f", "%Y-%m-%d %H:%i:%s.%f",
       "yyyy-mm-dd hh24:mi:ss.f"},
      {"MySQL", "yyyy/mm/dd AM hh:mi:ss", "%Y/%m/%d %p %h:%i:%s", "%Y/%m/%d %h:%i:%s %p"},
      {"MySQL", "Excel DateTime", "Excel DateTime", "%Y-%m-%d %H:%i:%s"},
      {"Oracle", "yyyy-mm-dd hh24:mi:ss.fff", "YYYY-MM-DD HH24:MI:SS.FF3",
       "TO_DATE(to_char(TO_TIMESTAMP(ParamName,'YYYY-MM-DD HH24:MI:SS.FF3'),'YYYY-MM-DD HH24:MI:SS'),"
       "'YYYY-MM-DD HH24:MI:SS')"},
      {"Oracle", "yyyy-mm-dd hh24:mi:ss", "YYYY-MM-DD HH24:MI:SS", "YYYY-MM-DD HH24:MI:SS"},
      {"Oracle", "yyyy-mm-ddThh24:mi:ssZ", "YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"", "YYYY-MM-DD\"T\"HH24:MI:SS\"Z\""},
      {"Oracle", "yyyy-mm-dd hh24:mi:ssTZR", "YYYY-MM-DD HH24:MI:SSTZH:TZM",
       "TO_DATE(to_char(TO_TIMESTAMP_TZ(ParamName,'YYYY-MM-DD HH24:MI:SSTZH:TZM'),'YYYY-MM-DD HH24:MI:SS'),"
       "'YYYY-MM-DD HH24:MI:SS')"},
      {"DB2", "yyyy-mm-ddThh24:mi:ss.fffZ", "YYYY-MM-DDTHH24:MI:SS.FF3Z", "YYYY-MM-DD HH24:MI:SS.FF3"},
      {"DB2", "Excel Date", "EXCEL DATE", "YYYY-MM-DD"},
      {"PostgreSQL", "yyyy-mm-dd hh24:mi:ss.ffffff", "YYYY-MM-DD HH24:MI:SS.US", "YYYY-MM-DD HH24:MI:SS.US"},
      {"PostgreSQL", "yyyy-mm-dd hh24:mi:ss.fff", "YYYY-MM-DD HH24:MI:SS.MS", "YYYY-MM-DD HH24:MI:SS.MS",
       "yyyy-mm-dd hh24:mi:ss.f"},
      {"PostgreSQL", "yyyy-mm-ddThh24:mi:ss", "YYYY-MM-DD\"T\"HH24:MI:SS", "YYYY-MM-DD\"T\"HH24:MI:SS"},
      {"Access", "yyyy-mm-dd hh24:mi:ss.fff", "yyyy-mm-dd hh:mi:ss.nnn", "yyyy-mm-dd hh:mi:ss.nnn"},
      {"SQL Server", "hh24:mi:ss", "hh:mi:ss", "hh:mi:ss"},
      {"SQLite", "dd/mm/yyyy", "dd/mm/yyyy", "dd/mm/yyyy"},
  };
  for (const TNameCase& c : cases) {
    auto parser = NewDateFormatParser(c.Kind);
    // The generic name to the dialect spelling.
    EXPECT_EQ(parser->FormatName(c.Generic), c.Name) << c.Kind << " " << c.Generic;
    // The function format is derived from the spelling, not from the generic name.
    EXPECT_EQ(parser->FunctionFormat(c.Name, ftDateTime), c.Function) << c.Kind << " " << c.Generic;
    // Reads the spelling back to a generic name, or to the shared one where Back is set.
    EXPECT_EQ(parser->GenericFormatName(c.Name), c.Back ? c.Back : c.Generic) << c.Kind << " " << c.Generic;
  }
  auto oracle = NewDateFormatParser("Oracle");
  // For a timestamp field the fraction format is usable as it is, without the TO_DATE wrapping a
  // date field needs.
  EXPECT_EQ(oracle->FunctionFormat("YYYY-MM-DD HH24:MI:SS.FF3", ftTimeStamp), "YYYY-MM-DD HH24:MI:SS.FF3");
  EXPECT_EQ(oracle->FunctionFormat("YYYY-MM-DD HH24:MI:SSTZH:TZM", ftTimeStampOffset), "YYYY-MM-DD HH24:MI:SSTZH:TZM");
  // A timestamp field given a zoned format drops the zone through to_char, keeping six fraction
  // digits via FF6.
  EXPECT_EQ(oracle->FunctionFormat("YYYY-MM-DD HH24:MI:SSTZH:TZM", ftTimeStamp),
            "TO_TIMESTAMP(to_char(TO_TIMESTAMP_TZ(ParamName,'YYYY-MM-DD HH24:MI:SSTZH:TZM'),"
            "'YYYY-MM-DD HH24:MI:SS.FF6'),'YYYY-MM-DD HH24:MI:SS.FF6')");
  // The dialect offers as many format names as the plain parser.
  EXPECT_EQ(NewDateFormatParser("MySQL")->FormatNames().size(), 89u);
}

}  // namespace
}  // namespace qb
