/*
 * Looks up operators in Sys_Op and checks their passwords. Every hash is made and verified through
 * the injected PasswordHasher. Authenticate reads the stored hash and verifies the password
 * against it; for an unknown or overlong ID it verifies the dummy hash made at construction
 * instead. It then renews an outdated hash through Rehash and loads the full Operator through
 * Find. ChangePassword and Rehash replace a hash only where the row still holds the hash that was
 * checked, so two concurrent changes cannot overwrite each other. The remaining methods insert
 * operators, reset hashes and add work-group membership with single statements.
 */
#include "core/Accounts.h"

#include "core/PasswordHash.h"
#include "core/ServerLog.h"

#include "platform/rtl/Exceptions.h"

#include <QLoggingCategory>
#include <QSqlQuery>

#include <algorithm>

namespace ozyserver {

Q_LOGGING_CATEGORY(lcAccounts, "ozy.server.accounts")

Accounts::Accounts(Database& db, PasswordHasher& hasher)
    : m_db(db), m_hasher(hasher), m_dummyHash(hasher.Hash(QStringLiteral("no such operator")))
{
}

// Three queries build the result. First comes the operator row joined to its office and unit, then
// the role, then the access codes. The joins are inner, so an operator whose office or unit row is
// missing gives nullopt, just like an unknown ID.
std::optional<Operator> Accounts::Find(const QString& opId)
{
    QSqlQuery q = m_db.Exec(QStringLiteral("SELECT o.OpID, o.OpName, o.OfficeID, f.OfficeName, f.OfficeUse, "
                                           "u.UnitID, u.UnitName, o.IsAdmin, o.RecSign "
                                           "FROM Sys_Op o JOIN Sys_Office f ON f.OfficeID = o.OfficeID JOIN "
                                           "Sys_Unit u ON u.UnitID = f.UnitID "
                                           "WHERE o.OpID = ?"),
                            {opId});
    if (!q.next())
        return std::nullopt;
    Operator op;
    op.OpID = q.value(0).toString();
    op.OpName = q.value(1).toString();
    op.OfficeID = q.value(2).toString();
    op.OfficeName = q.value(3).toString();
    op.OfficeUse = q.value(4).toString();
    op.UnitID = q.value(5).toString();
    op.UnitName = q.value(6).toString();
    op.IsAdmin = q.value(7).toInt() != 0;
    op.RecSign = q.value(8).toInt();

    QSqlQuery role = m_db.Exec(
        QStringLiteral(
            "SELECT g.WorkGroupID, g.WorkGroupName FROM Sys_WorkGroupOp m "
            "JOIN Sys_WorkGroup g ON g.WorkGroupID = m.WorkGroupID WHERE m.OpID = ? ORDER BY g.WorkGroupID"),
        {op.OpID});
    // Only the first row is read, the lowest work group ID, and that group becomes the role. An
    // operator in no work group keeps RoleID and RoleName empty.
    if (role.next()) {
        op.RoleID = role.value(0).toString();
        op.RoleName = role.value(1).toString();
    }
    QSqlQuery powers = m_db.Exec(
        QStringLiteral(
            "SELECT DISTINCT p.PowerID FROM Sys_WorkGroupOp m "
            "JOIN Sys_WorkGroupPower p ON p.WorkGroupID = m.WorkGroupID WHERE m.OpID = ? ORDER BY p.PowerID"),
        {op.OpID});
    // DISTINCT and ORDER BY give each access code once and sorted, even when several of the
    // operator's work groups grant it.
    while (powers.next())
        op.Accesses << powers.value(0).toString();
    return op;
}

QString Accounts::StoredHash(const QString& opId)
{
    QSqlQuery q = m_db.Exec(QStringLiteral("SELECT PassHash FROM Sys_Op WHERE OpID = ?"), {opId});
    // An unknown ID gives a null string, which Authenticate and ChangePassword both treat as no
    // such account.
    return q.next() ? q.value(0).toString() : QString();
}

std::optional<Operator> Accounts::Authenticate(const QString& opId, const QString& password)
{
    // An ID longer than MaxOpIdLength never reaches the database and is handled like an unknown
    // one.
    const QString hash = opId.size() <= MaxOpIdLength ? StoredHash(opId) : QString();
    if (hash.isEmpty()) {
        // The result is discarded. The call only makes an unknown ID cost one Verify, as a known
        // one does.
        m_hasher.Verify(m_dummyHash, password);
        return std::nullopt;
    }
    if (!m_hasher.Verify(hash, password))
        return std::nullopt;
    // This runs only after a successful Verify, because the new hash needs the plaintext that just
    // matched. A failed renewal is logged inside Rehash, not raised, so the login still succeeds.
    if (m_hasher.NeedsRehash(hash))
        Rehash(opId, hash, password);
    // Find runs after the hash check, so a row deleted between the two reads gives nullopt rather
    // than an operator.
    return Find(opId);
}

void Accounts::Rehash(const QString& opId, const QString& oldHash, const QString& password)
{
    try {
        // Only the hash that was checked is replaced: a password changed meanwhile stays.
        m_db.Exec(QStringLiteral("UPDATE Sys_Op SET PassHash = ? WHERE OpID = ? AND PassHash = ?"),
                  {m_hasher.Hash(password), opId, oldHash});
    } catch (const rtl::Exception& e) {
        // The login itself succeeded; the old hash still verifies and is replaced next time.
        qCWarning(lcAccounts).noquote()
            << "the password hash of" << LogField(opId) << "was not renewed:" << e.Message();
    }
}

bool Accounts::ChangePassword(const QString& opId, const QString& oldPassword, const QString& newPassword)
{
    // A blank new password is refused before any hash work. For example, three spaces trim to
    // empty and return false.
    if (newPassword.trimmed().isEmpty())
        return false;
    const QString oldHash = StoredHash(opId);
    // A wrong old password and an unknown ID both return false, with no way to tell them apart.
    if (oldHash.isEmpty() || !m_hasher.Verify(oldHash, oldPassword))
        return false;
    // Only the hash that was checked is replaced: a change made meanwhile by another
    // workstation wins, and this one reports failure.
    QSqlQuery q = m_db.Exec(QStringLiteral("UPDATE Sys_Op SET PassHash = ? WHERE OpID = ? AND PassHash = ?"),
                            {m_hasher.Hash(newPassword), opId, oldHash});
    // Zero rows affected means the hash was replaced after it was read. The earlier change stands
    // and this call reports false.
    return q.numRowsAffected() == 1;
}

void Accounts::AddOperator(const NewOperator& op, const QString& password)
{
    m_db.Exec(QStringLiteral("INSERT INTO Sys_Op (OpID, OpName, OfficeID, IsAdmin, RecSign, PassHash) "
                             "VALUES (?, ?, ?, ?, ?, ?)"),
              {op.OpID, op.OpName, op.OfficeID, op.IsAdmin ? 1 : 0, op.RecSign, m_hasher.Hash(password)});
}

void Accounts::SetPassword(const QString& opId, const QString& password)
{
    // Unlike ChangePassword, this has no condition on the current hash: whatever is stored is
    // overwritten.
    m_db.Exec(QStringLiteral("UPDATE Sys_Op SET PassHash = ? WHERE OpID = ?"),
              {m_hasher.Hash(password), opId});
}

void Accounts::AddToWorkGroup(const QString& opId, const QString& workGroupId)
{
    m_db.Exec(QStringLiteral("INSERT INTO Sys_WorkGroupOp (WorkGroupID, OpID) VALUES (?, ?)"),
              {workGroupId, opId});
}

} // namespace ozyserver
