/*
 * Draws random bytes from OpenSSL and returns them as lower-case hex state values. Secrets are
 * compared with CRYPTO_memcmp, whose running time does not depend on where the bytes differ.
 */
#include "platform/secure.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <vector>

#include "platform/hex.h"

Result<std::string> randomHex(std::size_t n) {
  std::vector<unsigned char> bytes(n);
  // RAND_bytes returns 1 only on success; any other result becomes an Error instead of a
  // half-filled value.
  if (RAND_bytes(bytes.data(), static_cast<int>(n)) != 1) {
    return makeError("the random source cannot deliver");
  }
  std::string out;
  out.reserve(2 * n);
  for (unsigned char b : bytes) appendHexByte(out, b, kLowerHexDigits);
  return out;
}

bool constantTimeEquals(std::string_view a, std::string_view b) {
  // The length is compared openly; only the content comparison takes constant time.
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}
