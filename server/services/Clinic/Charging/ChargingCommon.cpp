/*
 * Keeps the charging context behind a read-write lock and supplies the small helpers that the
 * charge and refund procedures share. These cover owner keys for locks and prepared refunds,
 * parsing of comma-joined id lists, SQL placeholder lists, null-tolerant inputs, Sys_Param flags
 * and the daily invoice counter. An owner key is either a session key or "op:" followed by the
 * operator id. OwnerAlive treats an "op:" key as never ended and asks the context's Alive callback
 * about a session key.
 */
#include "services/Clinic/Charging/ChargingCommon.h"

#include "core/procedures/NumberAllocator.h"
#include "core/procedures/WriteProcedure.h"

#include "platform/rtl/Variant.h"

#include <QReadWriteLock>
#include <QSqlQuery>

namespace ozyserver::clinic::charging {

namespace {

QReadWriteLock g_contextLock;
ChargingContext g_context;

} // namespace

const ChargingContext& Context()
{
    // Set once at start-up, before any call; the lock only orders that write before the reads.
    QReadLocker lock(&g_contextLock);
    return g_context;
}

void SetContext(ChargingContext context)
{
    QWriteLocker lock(&g_contextLock);
    g_context = std::move(context);
}

QString OwnerKey(const CallerInfo& caller)
{
    // A call without a session key gets an operator key, e.g. operator 7 gives "op:7". OwnerAlive
    // always counts such a key as live, so its locks and preparations never lapse on their own.
    return caller.SessionKey.isEmpty() ? QStringLiteral("op:") + caller.OpID : caller.SessionKey;
}

bool OwnerAlive(const QString& ownerKey)
{
    // An empty owner, e.g. a row that no session prepared, counts as ended, so its lock or
    // prepared refund may be taken over.
    if (ownerKey.isEmpty())
        return false;
    if (ownerKey.startsWith(QLatin1String("op:")))
        return true;
    const SessionAlive& alive = Context().Alive;
    // Without an Alive callback every session counts as live; with one, only sessions it reports
    // are live.
    return !alive || alive(ownerKey);
}

QList<int> RecipeIDs(const QString& list)
{
    QList<int> ids;
    for (const QString& part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        // A part such as "abc", "0" or "-2" is refused. A repeated number keeps its first
        // position, so "3,5,3" gives [3,5]. A list of separators only, such as ",,", ends up empty
        // and is refused below.
        if (!ok || id <= 0)
            Refuse(QStringLiteral("处方号 %1 无效").arg(part.trimmed()));
        if (!ids.contains(id))
            ids << id;
    }
    if (ids.isEmpty())
        Refuse(QStringLiteral("请选择要收费的处方"));
    return ids;
}

QStringList PayIDs(const QString& list)
{
    QStringList ids;
    for (const QString& part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString id = part.trimmed();
        if (!id.isEmpty() && !ids.contains(id))
            ids << id;
    }
    return ids;
}

QString Marks(qsizetype n)
{
    QStringList m;
    for (qsizetype i = 0; i < n; ++i)
        m << QStringLiteral("?");
    return m.join(QStringLiteral(", "));
}

QString TextInput(const ProcedureCall& call, const char* name)
{
    const QString t = Text(call.Input(QLatin1String(name)));
    // Text gives a null QString for Null. It is replaced by an empty string so that a bound value
    // is the empty text rather than a null one.
    return t.isNull() ? QStringLiteral("") : t;
}

rtl::Currency Money(const ProcedureCall& call, const char* name)
{
    const rtl::Variant v = call.Input(QLatin1String(name));
    // An empty input reads as zero, the same as Null.
    return rtl::VarIsEmptyOrNull(v) ? rtl::Currency() : rtl::VarToCurr(v);
}

QString Money2(const rtl::Currency& c)
{
    return c.ToFixed(2);
}

bool SysFlag(QSqlDatabase& db, const QString& name, bool fallback)
{
    QSqlQuery q = RunSql(db, QStringLiteral("SELECT ParamValue FROM Sys_Param WHERE ParamName = ?"), {name},
                         QStringLiteral("读取系统参数失败"));
    if (!q.next())
        return fallback;
    const QString v = q.value(0).toString().trimmed();
    // Compared after trimming, so " TRUE " counts as true. A present row with "0", "yes" or any
    // other text gives false, not the fallback.
    return v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || v == u"1" || v == u"-1";
}

QString InvoiceCounter()
{
    return QStringLiteral("ClinFee");
}

const NumberFormat& InvoiceNumberFormat()
{
    // A function-local static, so every caller shares the one format instance.
    static const NumberFormat format{QString(), QStringLiteral("yyyyMMdd"), 4};
    return format;
}

QDate InvoiceDay()
{
    return WholeSecondsNow().date();
}

QString TakeInvoiceNumber(QSqlDatabase& db)
{
    return TakeNumber(db, InvoiceCounter(), InvoiceNumberFormat(), InvoiceDay());
}

} // namespace ozyserver::clinic::charging
