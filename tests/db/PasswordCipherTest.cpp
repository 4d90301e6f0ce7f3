/*
 * Checks that EncryptPassword and DecryptPassword agree with DES-ECB under a key taken from the
 * configured key text, round-trip all kinds of text, accept loose cipher-text forms and reject bad
 * input. Each test makes a TLogonUser first, so the key text comes from that user's config.
 */
#include <gtest/gtest.h>

#include "db/PasswordCipher.h"
#include "platform/Error.h"
#include "tests/db/LogonTestUser.h"

namespace qb {
namespace {

// Returns the message of the Exception that `call` throws, or "no exception" when it returns
// normally.
std::string ErrorOf(void (*call)()) {
  try {
    call();
  } catch (const Exception& e) {
    return e.what();
  }
  return "no exception";
}

// Cipher texts made independently with the openssl command-line tool: DES-ECB
// without padding over the NUL-padded text, key = the first eight characters
// of the upper-case MD5 hex digest of the key text.
TEST(PasswordCipher, MatchesDesEcbUnderTheConfiguredKeyText) {
  {
    // This inner scope ends the first user before the second is made, so the second loads its own
    // key text.
    test::TLogonUser user;  // default key text
    EXPECT_EQ(EncryptPassword("secret123"), "C14A003255D7720002FDC579A333F508");
    EXPECT_EQ(EncryptPassword("abcdefgh"), "C0E9A34BFC502653");
    EXPECT_EQ(DecryptPassword("C14A003255D7720002FDC579A333F508"), "secret123");
  }
  test::TLogonUser user("[Security]\r\nPasswordKeyText=Other\r\n");
  EXPECT_EQ(EncryptPassword("secret123"), "2E85F81D94BA8EB894180E64EF235D76");
  // A different key text gives different cipher text, so text made under the default key no longer
  // decrypts.
  EXPECT_NE(DecryptPassword("C14A003255D7720002FDC579A333F508"), "secret123");
}

TEST(PasswordCipher, RoundTrips) {
  test::TLogonUser user;
  struct Case {
    const char* name;
    std::string plain;
    // Each started 8-byte block gives 16 hex digits. For example, 9 bytes need 2 blocks (32
    // digits), 100 bytes need 13 blocks (208 digits), and empty text gives none.
    std::size_t hexDigits;
  } cases[] = {
      {"empty", "", 0},
      {"one character", "a", 16},
      {"one full block", "12345678", 16},
      {"nine characters", "Pa$$w0rd9", 32},
      {"blanks kept", "  a b  ", 16},
      {"NUL inside", std::string("a\0b", 3), 16},
      {"non-ASCII", "p\xC3\xA4ss\xE2\x82\xAC\xE6\x97\xA5", 32},  // "päss€日": 11 bytes
      {"long", std::string(100, 'x'), 208},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string cipher = EncryptPassword(c.plain);
    EXPECT_EQ(cipher.size(), c.hexDigits);
    EXPECT_EQ(cipher.find_first_not_of("0123456789ABCDEF"), std::string::npos) << cipher;
    EXPECT_EQ(DecryptPassword(cipher), c.plain);
  }
}

TEST(PasswordCipher, DecipherInputForms) {
  test::TLogonUser user;
  const std::string cipher = "C14A003255D7720002FDC579A333F508";
  struct Case {
    const char* name;
    std::string input;
    std::string expected;
  } cases[] = {
      {"lower-case digits", "c1b1767fa55d25e93163af260e781e40", "secret123"},
      {"trailing partial block ignored", cipher + "ABCD", "secret123"},
      {"trailing lone digit ignored", cipher + "A", "secret123"},
      {"partial block only", "C16C8C00", ""},
      {"empty", "", ""},
      // Passwords saved one byte per character come back as those characters.
      {"Latin-1 bytes", EncryptPassword("caf\xE9"), "caf\xC3\xA9"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecryptPassword(c.input), c.expected) << c.name;
}

TEST(PasswordCipher, Errors) {
  test::TLogonUser user;
  // A trailing NUL is refused because the text is padded with NULs, so it would be lost on
  // decryption.
  EXPECT_EQ(ErrorOf([] { EncryptPassword(std::string("abc\0", 4)); }), "Error: the last char is NULL char.");
  EXPECT_EQ(ErrorOf([] { EncryptPassword(std::string(1, '\0')); }), "Error: the last char is NULL char.");
  // A non-hex digit, a blank or an "0x" prefix all fail the same way, and the message never
  // contains the input.
  for (const char* bad : {"C15I2D30U3F8366B", "C16C 8C00E0B8966F", "0xE919374C4B1DDC", "secret123"}) {
    try {
      DecryptPassword(bad);
      ADD_FAILURE() << "no exception for " << bad;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "Error: not a Hex String");
      EXPECT_EQ(std::string(e.what()).find(bad), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace qb
