#pragma once
// The access password of the configuration dialogs. It is stored as a salted
// PBKDF2-HMAC-SHA256 digest under the value that once held it in clear:
//   "pbkdf2-sha256$<iterations>$<salt, base 64>$<digest, base 64>"
// A stored value without that prefix is an older clear one: it still opens,
// and the caller rewrites it hashed.
#include <string>

namespace zarvik {

inline constexpr char kPasswordHashPrefix[] = "pbkdf2-sha256$";

bool IsHashedPassword(const std::string& stored);
// A fresh random salt each call.
std::string HashAccessPassword(const std::string& clear);
// Constant-time comparison of the digests (and of clear values for an old
// clear stored value). A hashed value that cannot be parsed opens nothing.
bool AccessPasswordMatches(const std::string& stored, const std::string& typed);

}  // namespace zarvik
