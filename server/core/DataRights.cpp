#include "core/DataService_p.h"

#include "core/LoginServices.h"

#include "platform/rtl/AccessRule.h"
#include "platform/rtl/DateTime.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHash>
#include <QReadWriteLock>

namespace ozyserver {

using namespace remoting;

CallerInfo CallerInfo::FromSession(const Session& session)
{
    CallerInfo c;
    c.OpID = session.Value(SessionKey::OpID).toString();
    c.OfficeID = session.Value(SessionKey::OfficeID).toString();
    c.IsAdmin = session.Value(SessionKey::IsAdmin).toBool();
    c.Accesses = session.Value(SessionKey::Accesses).toStringList();
    c.SessionKey = SessionKeyOf(session.Id());
    return c;
}

QString SessionKeyOf(const QByteArray& sessionId)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(sessionId, QCryptographicHash::Sha256).toHex().left(32));
}

namespace {

// The rule scans the held codes once per level of the code asked; a user of a large rights
// tree holds hundreds and asks the same few codes on every call. The answers are kept by the
// held list's shared data: the entry keeps a copy of the list, so that data is neither freed
// nor changed while its answers stand (a change detaches the caller's list), and every call
// of one session shares the list its login stored.
class AccessAnswers
{
public:
    bool Have(const QString& code, const QStringList& held)
    {
        const void* key = held.constData();
        {
            QReadLocker lock(&m_lock);
            const auto list = m_lists.constFind(key);
            if (list != m_lists.cend()) {
                const auto answer = list->Answers.constFind(code);
                if (answer != list->Answers.cend())
                    return *answer;
            }
        }
        const bool yes = rtl::HaveAccessCode(code, false, held);
        QWriteLocker lock(&m_lock);
        if (m_lists.size() >= MaxLists && !m_lists.contains(key))
            m_lists.clear(); // sessions come and go: start afresh rather than grow
        Entry& e = m_lists[key];
        if (e.Held.constData() != key || e.Held.size() != held.size()) {
            e.Held = held;
            e.Answers.clear();
        }
        if (e.Answers.size() < MaxAnswers)
            e.Answers.insert(code, yes);
        return yes;
    }

private:
    struct Entry
    {
        QStringList Held;
        QHash<QString, bool> Answers;
    };
    static constexpr int MaxLists = 4096;
    static constexpr int MaxAnswers = 1024;
    QReadWriteLock m_lock;
    QHash<const void*, Entry> m_lists;
};

AccessAnswers& Answers()
{
    static AccessAnswers answers;
    return answers;
}

// Below this many codes the scan costs less than the lookup.
constexpr int ScanBelow = 32;

} // namespace

bool CallerInfo::HaveAccess(const QString& code) const
{
    if (code.contains(QLatin1Char(','))) {
        for (const QString& one : code.split(QLatin1Char(',')))
            if (HaveAccess(one))
                return true;
        return false;
    }
    if (code.isEmpty() || IsAdmin || Accesses.size() < ScanBelow)
        return rtl::HaveAccessCode(code, IsAdmin, Accesses);
    return Answers().Have(code, Accesses);
}

void RequireRight(const CallerInfo& caller, const RightCode& code, Right right, const QString& kind,
                  const QString& name)
{
    static const char* const names[] = {"读取", "新增", "修改", "删除", "执行"};
    const QString action = QString::fromUtf8(names[int(right)]);
    if (!code) {
        if (caller.IsAdmin)
            return;
        Refuse(QStringLiteral("%1 %2 未声明%3权限，只有管理员可以%3").arg(kind, name, action));
    }
    if (!caller.HaveAccess(*code))
        Refuse(QStringLiteral("没有%1%2 %3 的权限（需要权限 %4）").arg(action, kind, name, *code));
}

bool HasRight(const CallerInfo& caller, const RightCode& code)
{
    return code ? caller.HaveAccess(*code) : caller.IsAdmin;
}

rtl::Variant SessionStamp(SessionValue kind, const CallerInfo& caller)
{
    switch (kind) {
    case SessionValue::Operator:
        return caller.OpID;
    case SessionValue::Office:
        return caller.OfficeID;
    case SessionValue::Time: {
        const QDateTime now = QDateTime::currentDateTime();
        return rtl::WallClockDateTime(now.date(),
                                      QTime(now.time().hour(), now.time().minute(), now.time().second()));
    }
    case SessionValue::None:
        break;
    }
    return rtl::Null();
}

} // namespace ozyserver
