#pragma once
#include <string>
#include <string_view>

namespace qb {

// The cipher of saved passwords (registry store and session files).
//
// The 8-byte DES key is the first eight characters of the upper-case
// hexadecimal MD5 digest of the [Security] PasswordKeyText setting. The
// password's UTF-8 bytes are padded with NUL bytes to a multiple of 8, each
// block enciphered with DES in ECB mode, and every cipher byte written as two
// upper-case hexadecimal digits (16 digits per block). An empty password gives
// empty text.
//
// A password whose last character is NUL raises "Error: the last char is NULL
// char." (deciphering strips trailing NULs, so it would not come back).
std::string EncryptPassword(std::string_view password);

// Reads pairs of hexadecimal digits (either case; any other character raises
// "Error: not a Hex String"), deciphers every whole block of 8 bytes (a
// trailing partial block is ignored) and removes trailing NULs. Bytes that
// are not UTF-8 (passwords saved one byte per character) are read as
// Latin-1 characters.
std::string DecryptPassword(std::string_view cipherText);

}  // namespace qb
