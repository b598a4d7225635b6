/*
 * Keeps each office's stock of an item as lots under one total row, and every change runs the same
 * way: lock the total rows, lock and read the lots oldest first, rewrite the lots touched, write
 * one journal insert, then recompute the total from the lots. TakeOut and PutIn touch one office;
 * Move locks both in office-ID order and hands what TakeLocked took straight to PutLocked, so the
 * lots keep their numbers and prices. All SQL goes through Exec, which on SQLite reuses a live
 * thread-local StatementCache. StockNow is the one clock for lot and journal times, replaceable
 * under a mutex.
 */
#include "services/Medicine/Stock.h"

#include "core/Database.h"
#include "core/procedures/Money.h"
#include "core/procedures/WriteProcedure.h"

#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace ozyserver::stock {

namespace {

QMutex g_clockMutex;
// Empty means the system clock; read and set only under g_clockMutex, since tests may set it from
// another thread.
std::function<QDateTime()> g_clock;
// This thread's innermost live StatementCache, or null; each cache restores the outer one when it
// dies.
thread_local StatementCache* g_cache = nullptr;

// A lot as read under lock; Exists tells WriteLot whether to update the row or insert it.
struct Lot
{
    QString LotNo;
    Quantity Quan;
    rtl::Currency InPrice;
    QDateTime InTime;
    bool Exists = false;
};

QString ForUpdate(const QSqlDatabase& db)
{
    // SQLite has no row locks: the write procedure holds the database's write lock instead.
    return IsSqlite(db) ? QString() : QStringLiteral(" FOR UPDATE");
}

// Makes the office's total row for the item when missing and locks it. Creating and locking is
// one statement: the upsert locks the row it finds as FOR UPDATE would.
Quantity LockTotal(QSqlDatabase& db, const StockModule& m, const QString& officeID, qint64 item, bool create)
{
    const QString table = m.Table(QStringLiteral("Stock"));
    // DO UPDATE sets Quan to itself so that a row that already exists is still returned by
    // RETURNING and locked; DO NOTHING would return no row.
    auto q =
        create ? Exec(db,
                      QStringLiteral("INSERT INTO %1 (OfficeID, %2, Quan, StockMoney) VALUES (?, ?, 0, 0) "
                                     "ON CONFLICT (OfficeID, %2) DO UPDATE SET Quan = %1.Quan RETURNING Quan")
                          .arg(table, m.ItemColumn),
                      {officeID, item}, QStringLiteral("建立库存失败"))
               : Exec(db,
                      QStringLiteral("SELECT Quan FROM %1 WHERE OfficeID = ? AND %2 = ?%3")
                          .arg(table, m.ItemColumn, ForUpdate(db)),
                      {officeID, item}, QStringLiteral("读取库存失败"));
    // No row, possible only with create false, reads as 0, which TakeLocked then refuses for any
    // quantity above 0.
    return q.next() ? CurrencyFromSql(q.value(0)) : Quantity();
}

std::vector<Lot> LockLots(QSqlDatabase& db, const StockModule& m, const QString& officeID, qint64 item)
{
    // Oldest InTime first, LotNo breaking ties, is the order TakeLocked empties them; lots at 0
    // are locked and read too.
    auto q = Exec(db,
                  QStringLiteral("SELECT LotNo, Quan, InPrice, InTime FROM %1 WHERE OfficeID = ? AND %2 = ? "
                                 "ORDER BY InTime, LotNo%3")
                      .arg(m.Table(QStringLiteral("StockLot")), m.ItemColumn, ForUpdate(db)),
                  {officeID, item}, QStringLiteral("读取库存批次失败"));
    std::vector<Lot> lots;
    while (q.next())
        lots.push_back({q.value(0).toString(), CurrencyFromSql(q.value(1)), CurrencyFromSql(q.value(2)),
                        q.value(3).toDateTime(), true});
    return lots;
}

void WriteLot(QSqlDatabase& db, const StockModule& m, const QString& officeID, qint64 item, const Lot& lot)
{
    // A lot that reaches 0 is updated to 0, not deleted.
    if (lot.Exists)
        Exec(db,
             QStringLiteral("UPDATE %1 SET Quan = ? WHERE OfficeID = ? AND %2 = ? AND LotNo = ?")
                 .arg(m.Table(QStringLiteral("StockLot")), m.ItemColumn),
             {CurrencyToSql(lot.Quan), officeID, item, lot.LotNo}, QStringLiteral("修改库存批次失败"));
    else
        Exec(db,
             QStringLiteral(
                 "INSERT INTO %1 (OfficeID, %2, LotNo, Quan, InPrice, InTime) VALUES (?, ?, ?, ?, ?, ?)")
                 .arg(m.Table(QStringLiteral("StockLot")), m.ItemColumn),
             {officeID, item, lot.LotNo, CurrencyToSql(lot.Quan), CurrencyToSql(lot.InPrice), lot.InTime},
             QStringLiteral("建立库存批次失败"));
}

// One statement for all journal rows of one item's change: a bill of many lines would otherwise
// pay a round trip per lot on a networked database.
void WriteJournal(QSqlDatabase& db, const StockModule& m, const QString& officeID, qint64 item,
                  const std::vector<LotQuantity>& changes, const StockSource& source, const QDateTime& now)
{
    if (changes.empty())
        return;
    QString sql = QStringLiteral("INSERT INTO %1 (OfficeID, %2, LotNo, Quan, InPrice, SourceKind, SourceID, "
                                 "SourceLine, OpID, ChangeTime, CheckID) VALUES ")
                      .arg(m.Table(QStringLiteral("StockJournal")), m.ItemColumn);
    QVariantList values;
    // Ten values per row; the eleventh column, CheckID, is the literal 0 that marks the row as not
    // yet carried over. Two lots give "(…, 0), (…, 0)" with 20 values.
    values.reserve(qsizetype(changes.size()) * 10);
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const LotQuantity& change = changes[i];
        sql += i == 0 ? QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)")
                      : QStringLiteral(", (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)");
        values << officeID << item << change.LotNo << CurrencyToSql(change.Quan)
               << CurrencyToSql(change.InPrice) << source.Kind << source.ID << source.Line << source.OpID
               << now;
    }
    Exec(db, sql, values, QStringLiteral("记录库存流水失败"));
}

// The total row follows its lots: quantity and money at the lots' prices.
void WriteTotal(QSqlDatabase& db, const StockModule& m, const QString& officeID, qint64 item,
                const std::vector<Lot>& lots)
{
    // Each lot's money rounds to 2 decimals before summing. Example: 3 at 1.2345 gives 3.7035,
    // rounded 3.70, and 2 at 0.5 gives 1.00: Quan 5, StockMoney 4.70.
    Quantity quan;
    rtl::Currency money;
    for (const Lot& lot : lots) {
        quan += lot.Quan;
        money += (lot.Quan * lot.InPrice).RoundTo(2);
    }
    Exec(db,
         QStringLiteral("UPDATE %1 SET Quan = ?, StockMoney = ? WHERE OfficeID = ? AND %2 = ?")
             .arg(m.Table(QStringLiteral("Stock")), m.ItemColumn),
         {CurrencyToSql(quan), CurrencyToSql(money), officeID, item}, QStringLiteral("修改库存失败"));
}

std::vector<LotQuantity> TakeLocked(QSqlDatabase& db, const StockModule& m, const QString& officeID,
                                    qint64 item, Quantity quan, const StockSource& source, Quantity held)
{
    // The check uses the locked total and comes before any lot is read, so a refusal here writes
    // nothing.
    if (held < quan)
        throw EDataServiceError(QStringLiteral("库存不足：%1 在 %2 库存 %3，需要 %4")
                                    .arg(ItemLabel(db, m, item), OfficeLabel(db, officeID),
                                         QuantityText(held), QuantityText(quan)));
    std::vector<Lot> lots = LockLots(db, m, officeID, item);
    const QDateTime now = StockNow();
    std::vector<LotQuantity> taken;
    std::vector<LotQuantity> journal;
    Quantity left = quan;
    // Example: lots of 4 and then 6, taking 7: the first gives 4 and goes to 0, the second gives 3
    // and keeps 3; taken is 4 and 3, the journal gets −4 and −3, the total becomes 3.
    for (Lot& lot : lots) {
        if (left == Quantity())
            break;
        // Empty lots are passed over without a write or a journal row.
        if (lot.Quan <= Quantity())
            continue;
        const Quantity part = std::min(lot.Quan, left);
        lot.Quan -= part;
        left -= part;
        WriteLot(db, m, officeID, item, lot);
        // taken keeps the lot's price and InTime, so Move's receiving lots get the original price
        // and time; the journal row is the same with the quantity negated.
        taken.push_back({lot.LotNo, part, lot.InPrice, lot.InTime});
        journal.push_back({lot.LotNo, -part, lot.InPrice, lot.InTime});
    }
    // The total said enough, the lots did not: the tables disagree, and nothing may be taken.
    if (left > Quantity())
        throw EDataServiceError(QStringLiteral("库存批次与库存合计不符：%1 在 %2")
                                    .arg(ItemLabel(db, m, item), OfficeLabel(db, officeID)));
    WriteJournal(db, m, officeID, item, journal, source, now);
    // The total is recomputed from every lot of the item, untouched ones included.
    WriteTotal(db, m, officeID, item, lots);
    return taken;
}

void PutLocked(QSqlDatabase& db, const StockModule& m, const QString& officeID, qint64 item,
               const std::vector<LotQuantity>& in, const StockSource& source)
{
    // Lots are matched by LotNo: a new one is made with the given price and time, or now when the
    // time is invalid; an existing one only gains quantity and keeps its own price, which its
    // journal row records.
    std::vector<Lot> lots = LockLots(db, m, officeID, item);
    const QDateTime now = StockNow();
    std::vector<LotQuantity> journal;
    for (const LotQuantity& add : in) {
        // Each entry must be more than 0.
        if (add.Quan <= Quantity())
            throw EDataServiceError(QStringLiteral("入库数量必须大于 0：%1").arg(ItemLabel(db, m, item)));
        auto it = std::find_if(lots.begin(), lots.end(), [&](const Lot& l) { return l.LotNo == add.LotNo; });
        if (it == lots.end()) {
            lots.push_back(
                {add.LotNo, add.Quan, add.InPrice, add.InTime.isValid() ? add.InTime : now, false});
            WriteLot(db, m, officeID, item, lots.back());
            // Marked as existing after its insert, so a second entry with the same LotNo in one
            // call updates the lot instead of inserting it again.
            lots.back().Exists = true;
            journal.push_back({add.LotNo, add.Quan, add.InPrice, {}});
        } else {
            it->Quan += add.Quan;
            WriteLot(db, m, officeID, item, *it);
            journal.push_back({add.LotNo, add.Quan, it->InPrice, {}});
        }
    }
    WriteJournal(db, m, officeID, item, journal, source, now);
    WriteTotal(db, m, officeID, item, lots);
}

} // namespace

// Pushes itself as the thread's current cache and remembers the outer one; caches nest like a
// stack and must die in reverse order.
StatementCache::StatementCache(QSqlDatabase& db)
    : m_connection(db.connectionName()), m_db(db), m_outer(g_cache)
{
    g_cache = this;
}

StatementCache::~StatementCache()
{
    g_cache = m_outer;
}

// Statements are matched by exact SQL text in a linear scan, and only the connection the cache was
// made for is served. A statement that fails to prepare is not kept, so the next call tries it
// again.
QSqlQuery* StatementCache::Find(const QSqlDatabase& db, const QString& sql)
{
    if (db.connectionName() != m_connection)
        return nullptr;
    for (auto& [text, query] : m_queries)
        if (text == sql)
            return query.get();
    auto query = std::make_unique<QSqlQuery>(m_db);
    query->setForwardOnly(true);
    if (!query->prepare(sql))
        return nullptr; // Exec prepares it again and reports the error
    m_queries.emplace_back(sql, std::move(query));
    return m_queries.back().second.get();
}

StockRows Exec(QSqlDatabase& db, const QString& sql, const QVariantList& values, const QString& what)
{
    // PostgreSQL connections keep their prepared statements themselves (core/KeptStatements.h).
    QSqlQuery* cached = g_cache && IsSqlite(db) ? g_cache->Find(db, sql) : nullptr;
    if (!cached)
        return StockRows(RunSql(db, sql, values, what));
    // Values bind by position from 0 and replace the previous run's values.
    for (int i = 0; i < values.size(); ++i)
        cached->bindValue(i, values.at(i));
    if (!cached->exec())
        throw EDataServiceError(DatabaseFailure(what, cached->lastError()));
    // The rows belong to the cached query: running the same SQL again replaces them, hence the
    // rule in Exec's declaration to read them first.
    return StockRows(cached);
}

const StockModule& StockModule::Medicine()
{
    // Fields in declaration order: prefix, item column, dictionary table, key, name, price,
    // stopped condition, goods condition.
    static const StockModule m{QStringLiteral("Med"),
                               QStringLiteral("FeeID"),
                               QStringLiteral("Base_ItemInfo"),
                               QStringLiteral("FeeID"),
                               QStringLiteral("FeeName"),
                               QStringLiteral("Price"),
                               QStringLiteral("StopSign = '7'"),
                               QStringLiteral(" AND FeeSign = 1")};
    return m;
}

const StockModule& StockModule::Material()
{
    static const StockModule m{QStringLiteral("Mat"),
                               QStringLiteral("MatID"),
                               QStringLiteral("Base_MaterialInfo"),
                               QStringLiteral("MatID"),
                               QStringLiteral("MatName"),
                               QStringLiteral("Price"),
                               QStringLiteral("StopSign = '7'"),
                               {}};
    return m;
}

QDateTime StockNow()
{
    QMutexLocker lock(&g_clockMutex);
    // Example: 10:15:30.742 becomes 10:15:30.000.
    const QDateTime now = g_clock ? g_clock() : QDateTime::currentDateTime();
    // Whole seconds: both databases give back what was written.
    return now.addMSecs(-now.time().msec());
}

void SetStockClock(std::function<QDateTime()> now)
{
    QMutexLocker lock(&g_clockMutex);
    g_clock = std::move(now);
}

std::vector<LotQuantity> TakeOut(QSqlDatabase& db, const StockModule& module, const QString& officeID,
                                 qint64 item, Quantity quan, const StockSource& source)
{
    // The quantity is checked before any lock; the total row is locked without being made, so an
    // office with no row holds 0 and is refused.
    if (quan <= Quantity())
        throw EDataServiceError(QStringLiteral("出库数量必须大于 0：%1").arg(ItemLabel(db, module, item)));
    const Quantity held = LockTotal(db, module, officeID, item, false);
    return TakeLocked(db, module, officeID, item, quan, source, held);
}

void PutIn(QSqlDatabase& db, const StockModule& module, const QString& officeID, qint64 item,
           const std::vector<LotQuantity>& lots, const StockSource& source)
{
    // Makes the total row when missing, so a first receipt needs no assignment beforehand; the
    // quantity it returns is unused, since PutLocked recomputes the total.
    LockTotal(db, module, officeID, item, true);
    PutLocked(db, module, officeID, item, lots, source);
}

std::vector<LotQuantity> Move(QSqlDatabase& db, const StockModule& module, const QString& fromOffice,
                              const QString& toOffice, qint64 item, Quantity quan, const StockSource& source)
{
    if (fromOffice == toOffice)
        throw EDataServiceError(QStringLiteral("调出和调入科室相同：%1").arg(OfficeLabel(db, fromOffice)));
    if (quan <= Quantity())
        throw EDataServiceError(QStringLiteral("出库数量必须大于 0：%1").arg(ItemLabel(db, module, item)));
    // Both totals in office order before any lot: a movement the other way locks alike.
    Quantity held;
    // Example: a move from "B" to "A" locks A's row first and then B's, the same order as a move
    // from "A" to "B".
    if (fromOffice < toOffice) {
        held = LockTotal(db, module, fromOffice, item, false);
        LockTotal(db, module, toOffice, item, true);
    } else {
        LockTotal(db, module, toOffice, item, true);
        held = LockTotal(db, module, fromOffice, item, false);
    }
    std::vector<LotQuantity> taken = TakeLocked(db, module, fromOffice, item, quan, source, held);
    PutLocked(db, module, toOffice, item, taken, source);
    return taken;
}

// A plain read without a lock.
Quantity OnHand(QSqlDatabase& db, const StockModule& module, const QString& officeID, qint64 item)
{
    auto q = Exec(db,
                  QStringLiteral("SELECT Quan FROM %1 WHERE OfficeID = ? AND %2 = ?")
                      .arg(module.Table(QStringLiteral("Stock")), module.ItemColumn),
                  {officeID, item}, QStringLiteral("读取库存失败"));
    return q.next() ? CurrencyFromSql(q.value(0)) : Quantity();
}

// Searches the journal of every office for the item's newest positive row, so takes never set the
// price; ties in ChangeTime go to the higher LotNo.
rtl::Currency LastInPrice(QSqlDatabase& db, const StockModule& module, qint64 item)
{
    auto q = Exec(db,
                  QStringLiteral("SELECT InPrice FROM %1 WHERE %2 = ? AND Quan > 0 "
                                 "ORDER BY ChangeTime DESC, LotNo DESC")
                      .arg(module.Table(QStringLiteral("StockJournal")), module.ItemColumn),
                  {item}, QStringLiteral("读取进价失败"));
    return q.next() ? CurrencyFromSql(q.value(0)) : rtl::Currency();
}

QString ItemLabel(QSqlDatabase& db, const StockModule& module, qint64 item)
{
    if (!module.ItemTable.isEmpty()) {
        auto q = Exec(db,
                      QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                          .arg(module.ItemName, module.ItemTable, module.ItemKey),
                      {item}, QStringLiteral("读取项目失败"));
        if (q.next())
            return q.value(0).toString();
    }
    // An item missing from the dictionary, or a module without one, shows as "#" and its ID.
    return QStringLiteral("#%1").arg(item);
}

QString OfficeLabel(QSqlDatabase& db, const QString& officeID)
{
    auto q = Exec(db, QStringLiteral("SELECT OfficeName FROM Sys_Office WHERE OfficeID = ?"), {officeID},
                  QStringLiteral("读取科室失败"));
    // An unknown office shows its own ID.
    return q.next() ? q.value(0).toString() : officeID;
}

} // namespace ozyserver::stock
