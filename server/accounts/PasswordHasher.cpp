#include "server/accounts/PasswordHasher.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <string>

namespace accounts {

class PasswordHasher::Slot {
 public:
  explicit Slot(std::counting_semaphore<>& s) : s_(s) { s_.acquire(); }
  ~Slot() { s_.release(); }
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;

 private:
  std::counting_semaphore<>& s_;
};

PasswordHasher::PasswordHasher(unsigned long long opsLimit, std::size_t memLimit,
                               int maxConcurrent)
    : opsLimit_(opsLimit ? opsLimit : crypto_pwhash_OPSLIMIT_INTERACTIVE),
      memLimit_(memLimit ? memLimit : crypto_pwhash_MEMLIMIT_INTERACTIVE),
      slots_(std::make_unique<std::counting_semaphore<>>(std::max(1, maxConcurrent))),
      dummyHash_(MakeDummyHash(opsLimit_, memLimit_)) {}

std::string PasswordHasher::MakeDummyHash(unsigned long long opsLimit, std::size_t memLimit) {
  // The encoded form crypto_pwhash_str writes (Argon2 version 19, one lane) with a random salt
  // and a random digest: checking a password against it costs a full Argon2id run at these
  // limits, as against a real hash, without spending memLimit bytes at start-up to make it.
  std::array<unsigned char, crypto_pwhash_SALTBYTES> salt{};
  std::array<unsigned char, 32> digest{};
  randombytes_buf(salt.data(), salt.size());
  randombytes_buf(digest.data(), digest.size());
  char salt64[sodium_base64_ENCODED_LEN(crypto_pwhash_SALTBYTES, sodium_base64_VARIANT_ORIGINAL_NO_PADDING)];
  char digest64[sodium_base64_ENCODED_LEN(32, sodium_base64_VARIANT_ORIGINAL_NO_PADDING)];
  sodium_bin2base64(salt64, sizeof salt64, salt.data(), salt.size(), sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
  sodium_bin2base64(digest64, sizeof digest64, digest.data(), digest.size(),
                    sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
  return std::string(crypto_pwhash_STRPREFIX) + "v=19$m=" + std::to_string(memLimit / 1024) +
         ",t=" + std::to_string(opsLimit) + ",p=1$" + salt64 + "$" + digest64;
}

std::optional<std::string> PasswordHasher::Hash(const std::string& password) {
  Slot slot(*slots_);
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), opsLimit_, memLimit_) != 0) {
    return std::nullopt;
  }
  return std::string(out);
}

bool PasswordHasher::Verify(const std::string& hash, const std::string& password) {
  if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
  Slot slot(*slots_);
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

void PasswordHasher::VerifyDummy(const std::string& password) { Verify(dummyHash_, password); }

}  // namespace accounts
