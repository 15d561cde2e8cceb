#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <semaphore>
#include <string>

namespace accounts {

// Argon2id password hashes (libsodium crypto_pwhash_str). Each hash takes memLimit bytes, so
// at most maxConcurrent run at once; callers wait for a slot without holding any other lock.
class PasswordHasher {
 public:
  // Zero limits mean libsodium's interactive limits. Call sodium_init() first.
  PasswordHasher(unsigned long long opsLimit, std::size_t memLimit, int maxConcurrent);

  // None when the hash could not be computed (out of memory).
  std::optional<std::string> Hash(const std::string& password);
  bool Verify(const std::string& hash, const std::string& password);
  // Verifies against a throwaway hash of the same cost, so that a login for a name without an
  // account takes as long as one with a wrong password.
  void VerifyDummy(const std::string& password);

  // A well-formed hash at these limits that no password matches: what VerifyDummy checks against.
  static std::string MakeDummyHash(unsigned long long opsLimit, std::size_t memLimit);

 private:
  class Slot;
  unsigned long long opsLimit_;
  std::size_t memLimit_;
  std::unique_ptr<std::counting_semaphore<>> slots_;
  std::string dummyHash_;
};

}  // namespace accounts
