#pragma once
// What a user wants to know about an open database file: where it is, how
// large, how it is stored and encrypted, what it holds.

#include <cstdint>
#include <string>

#include "db/UniConnection.h"

namespace qb {

struct TDBFileInfo {
  std::string File;           // the file's full path
  std::uintmax_t Size = 0;    // bytes of the file itself (no journal or WAL)
  std::int64_t PageSize = 0;  // bytes
  std::int64_t PageCount = 0;
  std::string JournalMode;    // "delete", "wal", ...
  std::string Encoding;       // "UTF-8", "UTF-16le", ...
  std::string Encryption;     // the scheme, or "none"
  // Objects of the main schema, SQLite's own (names starting "sqlite_") not
  // counted.
  std::int64_t Tables = 0;
  std::int64_t Views = 0;
  std::int64_t Indexes = 0;
  std::int64_t Triggers = 0;
  std::string SqliteVersion;
};

// Reads the figures from the open connection. A failing statement raises its
// message.
TDBFileInfo ReadDBFileInfo(TUniConnection& connection);

// The figures as "Name: value" lines joined by CR LF:
//   File, File Size, Page Size, Page Count, Journal Mode, Text Encoding,
//   Encryption, Tables, Views, Indexes, Triggers, SQLite Version.
std::string DBFileInfoText(const TDBFileInfo& info);

// The readable name of an encryption scheme ("SQLCipher 4 (sqlcipher4)").
std::string CipherSchemeDescription(TCipherScheme scheme);

}  // namespace qb
