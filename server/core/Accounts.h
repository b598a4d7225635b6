#pragma once
// Operators and what a login tells about them: unit, office, work group (the role) and the
// access codes of all their work groups. Passwords are kept only as salted slow hashes.

#include "core/Database.h"
#include "core/PasswordHash.h"

#include <QStringList>

#include <optional>

namespace ozyserver {

struct Operator
{
    QString OpID;
    QString OpName;
    QString OfficeID;
    QString OfficeName;
    QString OfficeUse;
    QString UnitID;
    QString UnitName;
    bool IsAdmin = false;
    int RecSign = 0;
    QString RoleID; // the first of the operator's work groups (by ID); empty when none
    QString RoleName;
    QStringList Accesses; // every access code of every work group, sorted, no duplicates
};

struct NewOperator
{
    QString OpID;
    QString OpName;
    QString OfficeID;
    bool IsAdmin = false;
    int RecSign = 0;
};

class Accounts
{
public:
    // Every hash is made and checked through the hasher (which may bound the work and raise
    // EServerBusy).
    Accounts(Database& db, PasswordHasher& hasher);

    // The operator when the ID is known and the password matches; nothing otherwise. An
    // unknown ID costs the same hash work as a known one, so that timing tells no user names.
    // A matching hash made with other parameters than the hasher's is replaced by a new one
    // (one more hash of work, once per operator after the parameters change).
    std::optional<Operator> Authenticate(const QString& opId, const QString& password);
    std::optional<Operator> Find(const QString& opId);
    // Replaces the hash when the old password matches and the new one is not blank; false
    // otherwise.
    bool ChangePassword(const QString& opId, const QString& oldPassword, const QString& newPassword);

    void AddOperator(const NewOperator& op, const QString& password);
    // Replaces the hash without the old password (the administrator's reset).
    void SetPassword(const QString& opId, const QString& password);
    void AddToWorkGroup(const QString& opId, const QString& workGroupId);
    // The stored hash (for checks that the password is not kept as typed).
    QString StoredHash(const QString& opId);

    // No operator ID is longer; longer ones are not looked up.
    static constexpr int MaxOpIdLength = 64;

private:
    void Rehash(const QString& opId, const QString& oldHash, const QString& password);

    Database& m_db;
    PasswordHasher& m_hasher;
    const QString m_dummyHash; // checked for unknown IDs
};

} // namespace ozyserver
