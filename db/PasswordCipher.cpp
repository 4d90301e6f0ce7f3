/*
 * Encrypts and decrypts stored passwords with single DES on 8-byte blocks, each block processed on
 * its own. The cipher text is written as upper-case hex. TPasswordKey takes the MD5 digest of the
 * program's PasswordKeyText and uses the first four digest bytes, written as eight hex characters,
 * as the DES key. Each call builds a fresh key from the current settings. Encryption pads the last
 * block with zero bytes and decryption strips trailing zeros, which is why a password may not end
 * in NUL.
 */
#include "db/PasswordCipher.h"

#include <openssl/crypto.h>
#include <openssl/des.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>

#include "base/Settings.h"
#include "platform/Error.h"
#include "platform/Utf8.h"

// The single-DES block functions are deprecated in OpenSSL 3 but stay the
// plain way to run one DES block without loading the legacy provider.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace qb {

namespace {

constexpr std::size_t kBlock = 8;
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Key schedule built from the password key text; wiped when it goes.
class TPasswordKey {
public:
  TPasswordKey() {
    const std::string& keyText = ProgramSettings().PasswordKeyText;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestSize = 0;
    // At least four digest bytes are needed, because the key loop reads digest[0..3].
    if (EVP_Digest(keyText.data(), keyText.size(), digest, &digestSize, EVP_md5(), nullptr) != 1 || digestSize < 4)
      throw Exception("Error: can not build the password key.");
    // The first eight characters of the upper-case hex digest are the key bytes.
    DES_cblock key;
    for (std::size_t i = 0; i < kBlock / 2; ++i) {
      key[2 * i] = static_cast<unsigned char>(kHexDigits[digest[i] >> 4]);
      key[2 * i + 1] = static_cast<unsigned char>(kHexDigits[digest[i] & 0x0F]);
    }
    // The unchecked variant skips DES parity and weak-key checks, so the eight hex characters
    // serve as the key bytes as they are.
    DES_set_key_unchecked(&key, &schedule_);
    OPENSSL_cleanse(key, sizeof key);
    OPENSSL_cleanse(digest, sizeof digest);
  }
  ~TPasswordKey() { OPENSSL_cleanse(&schedule_, sizeof schedule_); }
  TPasswordKey(const TPasswordKey&) = delete;
  TPasswordKey& operator=(const TPasswordKey&) = delete;

  void Run(unsigned char* block, bool encrypt) {
    DES_cblock in;
    // The input is copied aside so the result can be written back over the same block.
    std::copy(block, block + kBlock, in);
    DES_ecb_encrypt(&in, reinterpret_cast<DES_cblock*>(block), &schedule_, encrypt ? DES_ENCRYPT : DES_DECRYPT);
    OPENSSL_cleanse(in, sizeof in);
  }

private:
  DES_key_schedule schedule_;
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string Latin1ToUtf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const char c : bytes) AppendUtf8(text, static_cast<unsigned char>(c));
  return text;
}

}  // namespace

std::string EncryptPassword(std::string_view password) {
  // The trailing-NUL check runs before the empty case. A final NUL would be lost as padding on
  // decryption.
  if (!password.empty() && password.back() == '\0') throw Exception("Error: the last char is NULL char.");
  if (password.empty()) return {};
  TPasswordKey key;
  std::string cipherText;
  // Example: a 10-character password fills 2 blocks, which become 32 hex characters.
  cipherText.reserve((password.size() + kBlock - 1) / kBlock * kBlock * 2);
  std::array<unsigned char, kBlock> block;
  for (std::size_t pos = 0; pos < password.size(); pos += kBlock) {
    block.fill(0);
    // For "abcdefghij", the second block starts at pos 8 with n = 2, and its other six bytes stay
    // zero.
    const std::size_t n = std::min(kBlock, password.size() - pos);
    for (std::size_t i = 0; i < n; ++i) block[i] = static_cast<unsigned char>(password[pos + i]);
    key.Run(block.data(), true);
    for (const unsigned char b : block) {
      cipherText += kHexDigits[b >> 4];
      cipherText += kHexDigits[b & 0x0F];
    }
  }
  OPENSSL_cleanse(block.data(), block.size());
  return cipherText;
}

std::string DecryptPassword(std::string_view cipherText) {
  // Every character is checked, including those later dropped by the block count.
  for (const char c : cipherText)
    if (HexValue(c) < 0) throw Exception("Error: not a Hex String");
  // Odd lengths and partial blocks are ignored. For example, 34 hex characters give 17 bytes,
  // which is 2 whole blocks. Fewer than 16 characters return empty without building a key.
  const std::size_t blocks = cipherText.size() / 2 / kBlock;
  if (blocks == 0) return {};
  TPasswordKey key;
  std::string plain(blocks * kBlock, '\0');
  for (std::size_t i = 0; i < plain.size(); ++i)
    plain[i] = static_cast<char>(HexValue(cipherText[2 * i]) << 4 | HexValue(cipherText[2 * i + 1]));
  for (std::size_t pos = 0; pos < plain.size(); pos += kBlock)
    key.Run(reinterpret_cast<unsigned char*>(plain.data() + pos), false);
  // Removes the zero padding. A block that is all zeros gives an empty result.
  const std::size_t end = plain.find_last_not_of('\0');
  plain.resize(end == std::string::npos ? 0 : end + 1);
  // Text that is not valid UTF-8 is converted byte by byte, each byte becoming the code point of
  // the same value, which takes at most two UTF-8 bytes.
  if (IsValidUtf8(plain)) return plain;
  std::string text = Latin1ToUtf8(plain);
  OPENSSL_cleanse(plain.data(), plain.size());
  return text;
}

}  // namespace qb

#pragma GCC diagnostic pop
