#pragma once
#include <memory>
#include <string>

#include "format/DateFormatParser.h"

namespace qb {

// Makes the date format parsers of the eight target kinds creatable under
// "U" + kind + "DateFormatParser.T" + kind + "DateFormatParser", where the
// table structures' date format detection finds them. Called at start-up;
// calling it again is harmless.
void RegisterDateFormatParsers();

// The date format parser of a database kind (a kind or a provider name:
// "SQLite", "PostgreSQL", "SQL Server", "MySQL", "Oracle", "DB2", "Access",
// "DBF"): the parser registered for the kind. The one fallback: the plain
// TDateFormatParser for the empty kind and for a kind that has no parser of
// its own. Every lookup of a kind's date format parser goes through here.
std::unique_ptr<TDateFormatParser> NewDateFormatParser(const std::string& kind);

}  // namespace qb
