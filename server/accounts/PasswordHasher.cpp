#include "server/accounts/PasswordHasher.h"

#include <sodium.h>

#include <algorithm>
#include <array>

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
      slots_(std::make_unique<std::counting_semaphore<>>(std::max(1, maxConcurrent))) {
  std::array<unsigned char, 16> noise{};
  randombytes_buf(noise.data(), noise.size());
  char hex[33];
  sodium_bin2hex(hex, sizeof hex, noise.data(), noise.size());
  dummyHash_ = Hash(hex).value_or(std::string());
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
