/*
 * Wraps libsodium's argon2id string hashing: each entry point first makes sure libsodium is
 * initialised once per process. HashPassword checks the requested cost against libsodium's limits
 * before hashing. VerifyPassword lets libsodium read the cost from the stored string.
 * StoredHashParameters reads that cost back so a caller can tell whether a stored hash was made
 * with other parameters.
 */
#include "core/PasswordHash.h"

#include "platform/rtl/Exceptions.h"

#include <QRegularExpression>

#include <sodium.h>

#include <mutex>

namespace ozyserver {

namespace {

void EnsureSodium()
{
    static std::once_flag once;
    // Should sodium_init fail, the exception leaves the once flag unset, so the next call tries
    // again.
    std::call_once(once, [] {
        if (sodium_init() < 0)
            throw rtl::Exception(QStringLiteral("libsodium could not be initialised"));
    });
}

} // namespace

QString HashPassword(const QString& password, const HashParameters& parameters)
{
    EnsureSodium();
    // Widened to 64 bits before multiplying: the 19456 KiB minimum becomes 19,922,944 bytes, and a
    // large KiB count cannot overflow an int.
    const quint64 memory = quint64(parameters.MemoryKiB) * 1024;
    const quint64 passes = quint64(parameters.Passes);
    if (parameters.Lanes != 1 || parameters.MemoryKiB <= 0 || parameters.Passes <= 0 ||
        memory < crypto_pwhash_argon2id_MEMLIMIT_MIN || memory > crypto_pwhash_argon2id_MEMLIMIT_MAX ||
        passes < crypto_pwhash_argon2id_OPSLIMIT_MIN || passes > crypto_pwhash_argon2id_OPSLIMIT_MAX)
        throw rtl::EArgumentException(QStringLiteral("argon2id cannot hash with m=%1 KiB, t=%2, p=%3")
                                          .arg(parameters.MemoryKiB)
                                          .arg(parameters.Passes)
                                          .arg(parameters.Lanes));
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_argon2id_str(out, utf8.constData(), quint64(utf8.size()), passes, size_t(memory)) != 0)
        throw rtl::EOutOfMemory(QStringLiteral("password hashing ran out of memory"));
    return QString::fromLatin1(out);
}

bool VerifyPassword(const QString& storedHash, const QString& password)
{
    EnsureSodium();
    const QByteArray hash = storedHash.toLatin1();
    // libsodium reads the hash as a NUL-terminated string that fits in crypto_pwhash_STRBYTES
    // bytes, so an empty or longer text is refused before it is handed over.
    if (hash.isEmpty() || hash.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray utf8 = password.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), utf8.constData(), quint64(utf8.size())) == 0;
}

// libsodium's own crypto_pwhash_str_needs_rehash ignores the lanes (a p=2 hash of other
// tools passes as current) and the algorithm, hence the parameters are read here.
std::optional<HashParameters> StoredHashParameters(const QString& storedHash)
{
    // Digits without leading zeros, at most ten for m and t and seven for p; e.g. m=19456,t=2,p=1
    // yields {19456, 2, 1}, equal to the default parameters.
    static const QRegularExpression phc(QStringLiteral(
        "^\\$argon2id\\$v=19\\$m=([1-9][0-9]{0,9}),t=([1-9][0-9]{0,9}),p=([1-9][0-9]{0,6})\\$"));
    const QRegularExpressionMatch m = phc.match(storedHash);
    if (!m.hasMatch())
        return std::nullopt;
    bool okM = false, okT = false, okP = false;
    HashParameters p;
    p.MemoryKiB = m.captured(1).toInt(&okM);
    p.Passes = m.captured(2).toInt(&okT);
    p.Lanes = m.captured(3).toInt(&okP);
    if (!okM || !okT || !okP)
        return std::nullopt; // past int: no hash of ours
    return p;
}

} // namespace ozyserver
