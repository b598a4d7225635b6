/*
 * Carries out pending price changes in three steps. It reads every pending change under a lock,
 * then for each one reads its item (locked on PostgreSQL), recomputes the prices with
 * rtl::UpdateItemPrices and writes them, and finally moves the change to "1" or "2" with
 * ChangeState. The item and update statements are prepared once and bound again for each change,
 * and each query is finished once read, which frees its result before the next statement on the
 * connection. A database error aborts the whole call, while a bad item or price marks only its own
 * change.
 */
#include "services/Base/Registration/ChangePrice.h"

#include "services/Base/Registration/ItemRules.h"

#include "core/Database.h"
#include "core/procedures/Money.h"
#include "core/procedures/StateTransition.h"
#include "core/procedures/WriteProcedure.h"

#include "platform/rtl/ItemPrices.h"

#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

namespace ozyserver::base {

namespace {

// One pending row: its key, its item, and the new purchase price and mark-up read from it.
struct PendingChange
{
    qint64 ChangeID = 0;
    qint64 FeeID = 0;
    rtl::Currency InPrice, AddRatio;
};

bool IsPostgreSQL(const QSqlDatabase& db)
{
    return db.driver() && db.driver()->dbmsType() == QSqlDriver::PostgreSQL;
}

// Prepares once, so a statement the database rejects raises EDataServiceError here instead of at
// the first exec.
QSqlQuery Prepare(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throw EDataServiceError(DatabaseFailure(QStringLiteral("调价语句准备失败"), q.lastError()));
    return q;
}

// Binds values by position 0, 1, ..., so the list must follow the statement's placeholders; each
// caller here binds the full set on every call, which overwrites the previous change's values.
void Exec(QSqlQuery& q, const QVariantList& values, const QString& what)
{
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec())
        throw EDataServiceError(DatabaseFailure(what, q.lastError()));
}

} // namespace

void ChangePrices(ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    const bool pg = IsPostgreSQL(db);
    // The pending rows are locked: a concurrent call waits, then finds them no longer pending
    // (PostgreSQL re-reads a locked row's condition; SQLite's write lock is held already).
    QSqlQuery pending =
        RunSql(db,
               QStringLiteral("SELECT ChangeID, FeeID, NewInPrice, NewAddRatio FROM "
                              "Base_Med_ChangePrice WHERE ChangeResult = '0' ORDER BY ChangeID") +
                   (pg ? QStringLiteral(" FOR UPDATE") : QString()),
               {}, QStringLiteral("读取调价记录失败"));
    std::vector<PendingChange> changes;
    while (pending.next())
        changes.push_back({pending.value(0).toLongLong(), pending.value(1).toLongLong(),
                           CurrencyFromSql(pending.value(2)), CurrencyFromSql(pending.value(3))});
    // All pending rows are read before any write, so the updates below never run while this result
    // is still open.
    pending.finish();

    QSqlQuery item = Prepare(db, QStringLiteral("SELECT FeeSign, StopSign, CRatio, HRatio FROM Base_ItemInfo "
                                                "WHERE FeeID = ?") +
                                     (pg ? QStringLiteral(" FOR UPDATE") : QString()));
    QSqlQuery write =
        Prepare(db, QStringLiteral("UPDATE Base_ItemInfo SET InPrice = ?, AddRatio = ?, Price = ?, "
                                   "CRatio = ?, CPrice = ?, HRatio = ?, HPrice = ? WHERE FeeID = ?"));
    QDateTime now = QDateTime::currentDateTime();
    // For example, 10:15:30.250 becomes 10:15:30.000.
    now = now.addMSecs(-now.time().msec()); // whole seconds read back alike on both databases
    int failed = 0;
    for (const PendingChange& c : changes) {
        Exec(item, {c.FeeID}, QStringLiteral("读取药品失败"));
        bool applied = false;
        if (item.next()) {
            const int sign = item.value(0).toInt();
            const QString stop = item.value(1).toString();
            const bool stopped = (sign == 1 && stop == u"7") || (sign == 2 && stop == u"3");
            rtl::ItemPrices p;
            p.InPrice = c.InPrice;
            p.AddRatio = c.AddRatio;
            p.CRatio = CurrencyFromSql(item.value(2));
            p.HRatio = CurrencyFromSql(item.value(3));
            item.finish();
            bool inRange = true;
            try {
                rtl::UpdateItemPrices(p);
                inRange = PricesFitColumns(p);
            } catch (const rtl::Exception&) {
                inRange = false; // the change fails alone; the others still go through
            }
            if (!stopped && inRange) {
                Exec(write,
                     {CurrencyToSql(p.InPrice), CurrencyToSql(p.AddRatio), CurrencyToSql(p.Price),
                      CurrencyToSql(p.CRatio), CurrencyToSql(p.CPrice), CurrencyToSql(p.HRatio),
                      CurrencyToSql(p.HPrice), c.FeeID},
                     QStringLiteral("修改药品价格失败"));
                applied = true;
            }
        } else {
            item.finish();
        }
        // A missing item counts as failed too: three pending changes, one with its item gone and
        // one stopped, give RETURN_VALUE 2.
        if (!applied)
            ++failed;
        // This runs even for a failed change, so every pending row that was read leaves state "0";
        // because From is "0", a row that another call has already moved raises the refusal
        // instead.
        ChangeState(db, StateTransition{QStringLiteral("Base_Med_ChangePrice"),
                                        QStringLiteral("ChangeResult"),
                                        {QStringLiteral("ChangeID")},
                                        {c.ChangeID},
                                        QStringLiteral("0"),
                                        applied ? QStringLiteral("1") : QStringLiteral("2"),
                                        {{QStringLiteral("ExecOpID"), call.Caller.OpID},
                                         {QStringLiteral("ExecTime"), now}},
                                        QStringLiteral("调价记录 %1 已执行").arg(c.ChangeID)});
    }
    call.SetOutput(QStringLiteral("RETURN_VALUE"), failed);
}

} // namespace ozyserver::base
