#pragma once
// The stock of the pharmacy and materials modules, kept per office, item and lot (what one
// in-line brought in), with a journal row per change of a lot. Every function runs inside the
// caller's transaction on its connection and raises EDataServiceError to refuse, so that a
// refusal rolls back the whole bill, dispensing or stocktaking that called it.
//
// Locking: a change first locks the item's total row (Med_Stock) of each office it touches,
// offices in ID order, then the lots below it; callers that touch several items do so in item
// order (SortedByItem), so that two workstations always lock in one order and never deadlock.
// Quantities are fixed point with four decimals (rtl::Currency), never summed as doubles.
//
// Invariants: a lot never goes below 0; an office's total of an item equals the sum of its
// lots and the sum of the journal rows of that office and item.

#include "core/DataService.h"

#include "platform/rtl/Currency.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace ozyserver::stock {

using Quantity = rtl::Currency;

// One module's stock tables and item dictionary.
struct StockModule
{
    QString Prefix;     // "Med" or "Mat": <Prefix>_Stock, <Prefix>_StockLot, <Prefix>_StockJournal
    QString ItemColumn; // "FeeID" or "MatID"
    // The item dictionary: table, key, name and sale price; a condition true for a stopped
    // item, and one (" AND ...", may be empty) keeping the items that are stocked goods.
    QString ItemTable;
    QString ItemKey;
    QString ItemName;
    QString ItemPrice;
    QString ItemStopped;
    QString ItemIsGoods;

    QString Table(const QString& suffix) const { return Prefix + QLatin1Char('_') + suffix; }

    static const StockModule& Medicine();
    static const StockModule& Material();
};

// What caused a change, written into the journal.
struct StockSource
{
    QString Kind; // "InOut", "Inven", "Dispense"...
    QString ID;   // the bill's number
    qint64 Line = 0;
    QString OpID;
};

// A lot's part of a movement.
struct LotQuantity
{
    QString LotNo;
    Quantity Quan;
    rtl::Currency InPrice;
    QDateTime InTime; // when the lot first came into the hospital; oldest go out first
};

// Prepared statements kept for one procedure call on SQLite: a bill's lines run the same few
// statements hundreds of times. (A PostgreSQL connection keeps its prepared statements across
// calls by itself.) Make one on the stack around the work; Exec (and every stock function) uses
// it while it lives, on its thread and connection.
class StatementCache
{
public:
    explicit StatementCache(QSqlDatabase& db);
    ~StatementCache();
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // The statement prepared once; nullptr for another connection.
    QSqlQuery* Find(const QSqlDatabase& db, const QString& sql);

private:
    QString m_connection;
    QSqlDatabase m_db;
    std::vector<std::pair<QString, std::unique_ptr<QSqlQuery>>> m_queries;
    StatementCache* m_outer = nullptr;
};

// A statement's rows: the cached statement's, or its own when no cache lives.
class StockRows
{
public:
    explicit StockRows(QSqlQuery* cached) : m_query(cached) {}
    explicit StockRows(QSqlQuery&& own)
        : m_own(std::make_unique<QSqlQuery>(std::move(own))), m_query(m_own.get())
    {
    }
    bool next() { return m_query->next(); }
    QVariant value(int i) const { return m_query->value(i); }

private:
    std::unique_ptr<QSqlQuery> m_own;
    QSqlQuery* m_query;
};

// Runs one statement in the caller's transaction, through the live cache when there is one;
// raises EDataServiceError with `what` and the database's message on failure. Read the rows
// before the same statement runs again.
StockRows Exec(QSqlDatabase& db, const QString& sql, const QVariantList& values, const QString& what);

// The server's clock for stock times and daily numbers; tests may set another one (an empty
// function gives the system clock back).
QDateTime StockNow();
void SetStockClock(std::function<QDateTime()> now);

// Takes quan (> 0) of the item out of the office, oldest lots first, and gives the lots it
// took. Refuses, changing nothing, when the office holds less: "库存不足：<item> 在 <office>
// 库存 <held>，需要 <quan>".
std::vector<LotQuantity> TakeOut(QSqlDatabase& db, const StockModule& module, const QString& officeID,
                                 qint64 item, Quantity quan, const StockSource& source);

// Puts lots into the office: a lot the office holds gets the quantity added, others are made
// with the given price and time. Used for a new lot at a price (one LotQuantity with a new
// LotNo) and for putting back what a movement took.
void PutIn(QSqlDatabase& db, const StockModule& module, const QString& officeID, qint64 item,
           const std::vector<LotQuantity>& lots, const StockSource& source);

// Takes quan out of one office and puts the same lots, with their prices, into the other.
std::vector<LotQuantity> Move(QSqlDatabase& db, const StockModule& module, const QString& fromOffice,
                              const QString& toOffice, qint64 item, Quantity quan, const StockSource& source);

// What the office holds of the item (0 when nothing), as committed or as this transaction left it.
Quantity OnHand(QSqlDatabase& db, const StockModule& module, const QString& officeID, qint64 item);

// The price of the item's newest lot anywhere (0 when it never came in): a stocktaking gain's price.
rtl::Currency LastInPrice(QSqlDatabase& db, const StockModule& module, qint64 item);

// The item's name for messages ("#<id>" when the dictionary lacks it), and an office's.
QString ItemLabel(QSqlDatabase& db, const StockModule& module, qint64 item);
QString OfficeLabel(QSqlDatabase& db, const QString& officeID);

// A quantity as messages show it: "12", "0.5".
inline QString QuantityText(Quantity q)
{
    return q.ToString();
}

} // namespace ozyserver::stock
