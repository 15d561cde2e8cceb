// The stand-in hash that a login for an unknown name is checked against: if libsodium could not
// read it, or read other limits from it, that login would answer faster than a wrong password
// and tell which names have accounts.
#include "server/accounts/PasswordHasher.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <string>

namespace accounts {
namespace {

// Everything before the salt: "$argon2id$v=19$m=...,t=...,p=1$".
std::string Parameters(const std::string& hash) { return hash.substr(0, hash.rfind('$', hash.rfind('$') - 1) + 1); }

TEST(PasswordHasherDummy, IsReadAsAHashOfTheSameLimitsThatNoPasswordMatches) {
  ASSERT_GE(sodium_init(), 0);
  struct Limits {
    unsigned long long ops;
    size_t mem;
  };
  const Limits cases[] = {
      {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN},
      {3, 1u << 20},
      {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE},
  };
  for (const Limits& l : cases) {
    SCOPED_TRACE("m=" + std::to_string(l.mem) + " t=" + std::to_string(l.ops));
    const std::string dummy = PasswordHasher::MakeDummyHash(l.ops, l.mem);
    char real[crypto_pwhash_STRBYTES];
    ASSERT_EQ(crypto_pwhash_str(real, "secret-pw", 2, l.ops, l.mem), 0);
    EXPECT_EQ(Parameters(dummy), Parameters(real));
    EXPECT_EQ(dummy.size(), std::string(real).size());
    EXPECT_EQ(crypto_pwhash_str_needs_rehash(dummy.c_str(), l.ops, l.mem), 0)
        << "well formed, with exactly these limits: " << dummy;
    EXPECT_NE(crypto_pwhash_str_verify(dummy.c_str(), "secret-pw", 2), 0);
    EXPECT_NE(dummy, PasswordHasher::MakeDummyHash(l.ops, l.mem)) << "a fresh salt and digest each time";
  }
}

}  // namespace
}  // namespace accounts
