#pragma once
// Keys of encrypted databases inside SQL texts, hidden before a text goes to a
// log or a message.
//
// A script or a query may key, rekey or attach an encrypted database:
//
//   PRAGMA key = 'secret';            PRAGMA main.rekey('new secret');
//   PRAGMA hexkey = "...";            ATTACH 'b.db' AS b KEY 'secret';
//   ATTACH 'file:b.db?key=secret&cipher=sqlcipher' AS b;
//
// MaskSqlSecrets returns the text with each such value replaced by "******",
// everything else byte for byte as it was. The text is read with SQLite's own
// token rules (quotes with doubled quote characters, "--" and "/* */"
// comments, [bracketed] and `quoted` names), so a value that holds a ";", a
// quote or a comment marker is hidden whole, and a word such as "key" inside a
// string or a comment of another statement is left alone.
//
// What counts as a key:
//  - the value of PRAGMA key, rekey, hexkey, hexrekey, textkey and textrekey
//    (with or without a schema, "=" or parentheses, also after EXPLAIN): from
//    the first token after "=" or "(" to the end of the statement;
//  - in ATTACH, everything after the word KEY;
//  - in a URI file name ('file:...'), the value of the parameters key, hexkey,
//    textkey, rekey, hexrekey and password.

#include <optional>
#include <string>
#include <string_view>

namespace qb {

std::string MaskSqlSecrets(std::string_view sql);

// An error message about `sql` (SQLite's, which may quote a token near the
// error: near "'...'": syntax error) with every quoted part that is a piece of
// one of the text's keys shown as "******".
// Every copy of a key of the text in the message, and the values of URI key
// parameters anywhere in it (as MaskUriSecrets), are hidden as well.
std::string MaskSqlSecretsInMessage(std::string_view sql, std::string_view message);

// A free text (a message, a file name) with the values of the key
// parameters of every "file:" URI in it (key, hexkey, textkey, rekey,
// hexrekey, password) shown as "******". The URI ends with its line or a
// quote; a value with its "&" or "#", or the URI's end.
std::string MaskUriSecrets(std::string_view text);

// A PRAGMA may act while SQLite prepares it, before any step (SQLCipher
// rekeys a file as it prepares "PRAGMA rekey"): a text that must not change
// anything cannot be checked by preparing it. When the first statement of
// `sql` is a PRAGMA other than a reading form of a pragma known to only read
// (table_info(t), index_list(t), database_list, user_version, ...; never with
// "=", and with an argument only where the argument names what is read),
// returns that statement's text (to the ";" that ends it); otherwise nothing.
// EXPLAIN in front counts as the statement it explains.
std::optional<std::string_view> PragmaThatMayChange(std::string_view sql);

// The key a statement gives the main database when it is
// "PRAGMA [main.]rekey = value" or "PRAGMA [main.]hexrekey = value" (or the
// value in parentheses): the value's text (a quoted value without its quotes,
// doubled quotes made single; a hexrekey value decoded from hexadecimal).
// Nothing for any other statement or a value that cannot be read.
std::optional<std::string> MainRekeyOf(std::string_view statement);

// The text shown in place of a hidden value.
inline constexpr const char* kMaskedSqlSecret = "******";

}  // namespace qb
