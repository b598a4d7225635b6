#pragma once
// Salted, slow password hashes (argon2id). The stored text carries its own salt and
// cost parameters, so a hash made with other limits still verifies.

#include <QString>

namespace ozyserver {

// A new hash of the password with a fresh random salt.
QString HashPassword(const QString& password);
// True when the password matches the stored hash; false for any malformed hash.
bool VerifyPassword(const QString& storedHash, const QString& password);

} // namespace ozyserver
