#pragma once
// Salted, slow password hashes (argon2id). The stored text carries its own salt and
// cost parameters, so a hash made with other limits still verifies.

#include <QString>

namespace ozyserver {

// A new hash of the password with a fresh random salt.
QString HashPassword(const QString& password);
// True when the password matches the stored hash; false for any malformed hash.
bool VerifyPassword(const QString& storedHash, const QString& password);

// The hash work the accounts do, behind an interface so that the server can bound it and
// tests can count it. Implementations are called from several threads at once.
class PasswordHasher
{
public:
    virtual ~PasswordHasher() = default;
    virtual QString Hash(const QString& password) = 0;
    virtual bool Verify(const QString& storedHash, const QString& password) = 0;
};

class Argon2Hasher : public PasswordHasher
{
public:
    QString Hash(const QString& password) override { return HashPassword(password); }
    bool Verify(const QString& storedHash, const QString& password) override
    {
        return VerifyPassword(storedHash, password);
    }
};

} // namespace ozyserver
