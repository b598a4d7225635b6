#pragma once
// Salted, slow password hashes (argon2id). The stored text is a PHC string carrying its own
// salt and cost parameters, so a hash made with other parameters still verifies; such a hash
// is replaced with one of the current parameters at its next successful check (see Accounts).

#include <QString>

#include <optional>

namespace ozyserver {

// The cost of a new hash. Lanes are always 1: libsodium computes argon2id on one lane only.
struct HashParameters
{
    // The least commonly recommended for interactive logins (19 MiB, 2 passes, 1 lane); a site
    // may raise them, never lower them (see the server's [Login] settings).
    static constexpr int MinMemoryKiB = 19 * 1024;
    static constexpr int MinPasses = 2;

    int MemoryKiB = MinMemoryKiB;
    int Passes = MinPasses;
    int Lanes = 1;

    bool operator==(const HashParameters&) const = default;
};

// A new hash of the password with a fresh random salt. Raises rtl::EOutOfMemory when the
// memory cannot be had, rtl::EArgumentException for parameters libsodium does not take.
QString HashPassword(const QString& password, const HashParameters& parameters = {});
// True when the password matches the stored hash; false for any malformed hash.
bool VerifyPassword(const QString& storedHash, const QString& password);
// The parameters a stored argon2id (version 19) PHC string was made with; nothing for any
// other text.
std::optional<HashParameters> StoredHashParameters(const QString& storedHash);

// The hash work the accounts do, behind an interface so that the server can bound it and
// tests can count it. Implementations are called from several threads at once.
class PasswordHasher
{
public:
    virtual ~PasswordHasher() = default;
    virtual QString Hash(const QString& password) = 0;
    virtual bool Verify(const QString& storedHash, const QString& password) = 0;
    // True when a stored hash that verified should be replaced by Hash() of the same password
    // (made with other parameters than this hasher's). Cheap: no hash work.
    virtual bool NeedsRehash(const QString& storedHash)
    {
        Q_UNUSED(storedHash);
        return false;
    }
};

class Argon2Hasher : public PasswordHasher
{
public:
    explicit Argon2Hasher(HashParameters parameters = {}) : m_parameters(parameters) {}
    QString Hash(const QString& password) override { return HashPassword(password, m_parameters); }
    bool Verify(const QString& storedHash, const QString& password) override
    {
        return VerifyPassword(storedHash, password);
    }
    // Any difference counts, a stronger stored hash too: the site's settings are what it chose.
    bool NeedsRehash(const QString& storedHash) override
    {
        return StoredHashParameters(storedHash) != m_parameters;
    }
    const HashParameters& Parameters() const { return m_parameters; }

private:
    const HashParameters m_parameters;
};

} // namespace ozyserver
