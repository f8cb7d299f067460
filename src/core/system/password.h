#pragma once

#include <QString>

// Operator passwords are stored only as salted Argon2id hashes (libsodium's crypto_pwhash_str).
namespace Password {
QString hash(const QString& plain);
// False for anything that is not a hash of `plain`, an empty or NULL column included.
bool verify(const QString& plain, const QString& stored);
} // namespace Password
