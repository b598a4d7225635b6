/*
 * Runs carry-over, stocktaking and item assignment on a ProcedureCall's connection, with a
 * ModuleTables choosing the Med_ or Mat_ tables so one body serves both modules. Snap reads the
 * last closing, marks and sums the journal since, reads the current totals and writes one
 * CheckMaster row with a CheckDetail per item, plus lots where the module keeps batches. A
 * counting bill gets lines through InsertAll while in state 0; UpdateStock then moves it to state
 * 1 and turns each line's difference into a PutIn or TakeOut of the stock layer. Every refusal is
 * an EDataServiceError thrown into the caller's transaction.
 */
#include "services/Medicine/Registration/StockProcedures.h"

#include "core/Database.h"
#include "core/procedures/Money.h"
#include "core/procedures/NumberAllocator.h"
#include "core/procedures/StateTransition.h"
#include "core/procedures/WriteProcedure.h"

#include <QSqlError>
#include <QSqlQuery>

#include <map>

namespace ozyserver::medicine {

namespace {

// An empty text as a bound value: QtSql binds a null QString as NULL.
QString NotNull(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// One item's carry-over line, keyed by item ID in Snap's map: Begin from the last closing, In and
// Out from the journal, End and Money from the total row; a member no query sets stays Quantity(),
// the zero the code compares against.
struct Movement
{
    stock::Quantity Begin, In, Out, End;
    rtl::Currency Money;
};

} // namespace

// Builds each item's line from three queries into one map, so an item any of them knows gets a
// line. Example: last closing 10, journal +5 and −3, stock 12 gives 10 + 5 − 3 = 12 and the line
// is written; a stock of 11 instead refuses the whole carry-over.
void StockSnap(ProcedureCall& call, const ModuleTables& m)
{
    QSqlDatabase& db = call.Connection;
    const QString officeID = call.Input(QStringLiteral("OfficeID")).toString();
    const QString opID = call.Input(QStringLiteral("OpID")).toString();
    // Every stock change waits while the carry-over counts, so that the journal it marks and the
    // totals it reads are one moment's (SQLite's write lock does the same there).
    if (!IsSqlite(db)) {
        // Not a statement PostgreSQL prepares: run as it is.
        QSqlQuery lock(db);
        // SHARE ROW EXCLUSIVE conflicts with the ROW EXCLUSIVE lock that inserts and updates take,
        // so stock writes on the table wait until this transaction ends while plain reads go on.
        if (!lock.exec(QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE")
                           .arg(m.Table(QStringLiteral("Stock")))))
            throw EDataServiceError(DatabaseFailure(QStringLiteral("锁定库存失败"), lock.lastError()));
    }
    const QDateTime now = stock::StockNow();
    // Journal rows not yet carried over hold CheckID 0, the value WriteJournal writes; the number
    // taken here from the module's own counter is what claims them.
    const int checkID = int(TakeCount(db, m.Prefix + QStringLiteral("Check"), QStringLiteral("")));
    const QString item = m.Item();

    std::map<qint64, Movement> rows;
    // The opening is the closing of the office's newest carry-over; for its first carry-over MAX
    // gives NULL, no row matches, and every Begin stays zero.
    QSqlQuery last =
        RunSql(db,
               QStringLiteral("SELECT d.%1, d.EndQuan FROM %2 d WHERE d.CheckID = (SELECT MAX(c.CheckID) "
                              "FROM %3 c WHERE c.OfficeID = ?)")
                   .arg(item, m.Table(QStringLiteral("CheckDetail")), m.Table(QStringLiteral("CheckMaster"))),
               {officeID}, QStringLiteral("读取上次结转失败"));
    while (last.next())
        rows[last.value(0).toLongLong()].Begin = CurrencyFromSql(last.value(1));

    // The journal since the last carry-over becomes this one's: marked first, then summed, so
    // that what is counted and what is marked are the same rows.
    RunSql(db,
           QStringLiteral("UPDATE %1 SET CheckID = ? WHERE OfficeID = ? AND CheckID = 0")
               .arg(m.Table(QStringLiteral("StockJournal"))),
           {checkID, officeID}, QStringLiteral("标记库存流水失败"));
    // In sums the positive journal quantities and Out the negated negative ones, so a take of 3
    // counts as Out 3, not In −3.
    QSqlQuery moved = RunSql(db,
                             QStringLiteral("SELECT %1, SUM(CASE WHEN Quan > 0 THEN Quan ELSE 0 END), "
                                            "SUM(CASE WHEN Quan < 0 THEN -Quan ELSE 0 END) FROM %2 "
                                            "WHERE OfficeID = ? AND CheckID = ? GROUP BY %1")
                                 .arg(item, m.Table(QStringLiteral("StockJournal"))),
                             {officeID, checkID}, QStringLiteral("汇总库存流水失败"));
    while (moved.next()) {
        Movement& r = rows[moved.value(0).toLongLong()];
        r.In = CurrencyFromSql(moved.value(1));
        r.Out = CurrencyFromSql(moved.value(2));
    }
    // Total rows also exist for items assigned but never stocked; those give End 0.
    QSqlQuery held = RunSql(db,
                            QStringLiteral("SELECT %1, Quan, StockMoney FROM %2 WHERE OfficeID = ?")
                                .arg(item, m.Table(QStringLiteral("Stock"))),
                            {officeID}, QStringLiteral("读取库存失败"));
    while (held.next()) {
        Movement& r = rows[held.value(0).toLongLong()];
        r.End = CurrencyFromSql(held.value(1));
        r.Money = CurrencyFromSql(held.value(2));
    }

    // The header goes in before its details; a missing Param becomes an empty text through
    // NotNull.
    RunSql(db,
           QStringLiteral("INSERT INTO %1 (CheckID, OfficeID, CheckTime, OpID, Param) VALUES (?, ?, ?, ?, ?)")
               .arg(m.Table(QStringLiteral("CheckMaster"))),
           {checkID, officeID, now, opID, NotNull(call.Input(QStringLiteral("Param")).toString())},
           QStringLiteral("保存结转失败"));
    // The map runs in ascending item ID, so details are written in item order.
    for (const auto& [id, r] : rows) {
        // An item with nothing at any point, such as an assigned but never stocked one, gets no
        // detail line.
        if (r.Begin == stock::Quantity() && r.In == stock::Quantity() && r.Out == stock::Quantity() &&
            r.End == stock::Quantity())
            continue;
        // The stock is the journal: a row that does not add up means the tables were changed
        // past the stock layer, and a carry-over would hide it.
        if (r.Begin + r.In - r.Out != r.End)
            throw EDataServiceError(QStringLiteral("库存与流水不符：%1 期初 %2 入 %3 出 %4 结存 %5")
                                        .arg(stock::ItemLabel(db, *m.Stock, id), stock::QuantityText(r.Begin),
                                             stock::QuantityText(r.In), stock::QuantityText(r.Out),
                                             stock::QuantityText(r.End)));
        RunSql(db,
               QStringLiteral("INSERT INTO %1 (CheckID, %2, BeginQuan, InQuan, OutQuan, EndQuan, EndMoney) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?)")
                   .arg(m.Table(QStringLiteral("CheckDetail")), item),
               {checkID, id, CurrencyToSql(r.Begin), CurrencyToSql(r.In), CurrencyToSql(r.Out),
                CurrencyToSql(r.End), CurrencyToSql(r.Money)},
               QStringLiteral("保存结转明细失败"));
    }
    // Only the pharmacy module copies its lots: each lot with stock left, its money rounded to 2
    // decimals per lot as WriteTotal does, so the lots add up to the totals' StockMoney.
    if (m.Batches)
        RunSql(db,
               QStringLiteral("INSERT INTO %1 (CheckID, %2, LotNo, Quan, InPrice, InMoney, InTime) "
                              "SELECT ?, %2, LotNo, Quan, InPrice, ROUND(Quan * InPrice, 2), InTime FROM %3 "
                              "WHERE OfficeID = ? AND Quan > 0")
                   .arg(m.Table(QStringLiteral("CheckBatch")), item, m.Table(QStringLiteral("StockLot"))),
               {checkID, officeID}, QStringLiteral("保存结转批次失败"));
    // The caller gets the new carry-over's number.
    call.SetOutput(QStringLiteral("CheckID"), checkID);
    call.RowsAffected = 1;
}

// Reads the total row without locking it; an office with no row for the item gives 0. The client
// gets the fixed-point quantity as a double.
void InventoryInsertStock(ProcedureCall& call, const ModuleTables& m)
{
    const stock::Quantity held =
        stock::OnHand(call.Connection, *m.Stock, call.Input(QStringLiteral("OfficeID")).toString(),
                      call.Input(m.Item()).toLongLong());
    call.SetOutput(QStringLiteral("StockQuan"), held.ToDouble());
}

namespace {

// The bill's header when it is the office's and still counting; refuses otherwise.
void CheckCounting(QSqlDatabase& db, const ModuleTables& m, int inventoryID, const QString& officeID,
                   const QString& opID)
{
    QSqlQuery q = RunSql(db,
                         QStringLiteral("SELECT InventoryState, OfficeID, OpID FROM %1 WHERE InventoryID = ?")
                             .arg(m.Table(QStringLiteral("InvenMaster"))),
                         {inventoryID}, QStringLiteral("读取盘点单失败"));
    if (!q.next())
        throw EDataServiceError(QStringLiteral("盘点单 %1 不存在").arg(inventoryID));
    // Office and operator compare case-insensitively; an empty opID skips the operator check,
    // which InsertAll uses so the bill's office alone decides.
    if (q.value(1).toString().compare(officeID, Qt::CaseInsensitive) != 0 ||
        (!opID.isEmpty() && q.value(2).toString().compare(opID, Qt::CaseInsensitive) != 0))
        throw EDataServiceError(QStringLiteral("盘点单 %1 不是本人本科室的盘点单").arg(inventoryID));
    // State 0 is counting; any other state counts as confirmed.
    if (q.value(0).toInt() != 0)
        throw EDataServiceError(QStringLiteral("盘点单 %1 已确认，不能修改").arg(inventoryID));
}

// ItemLabel marks an item missing from the dictionary with a leading '#'; that becomes a null name
// here, which InsertAll binds as an empty text.
QString ItemNameOf(QSqlDatabase& db, const ModuleTables& m, qint64 item)
{
    const QString label = stock::ItemLabel(db, *m.Stock, item);
    return label.startsWith(QLatin1Char('#')) ? QString() : label;
}

} // namespace

// Adds a line for each item the office holds more than 0 of and the bill lacks, so a second run
// adds nothing; book and counted quantity both start at the stock's, difference 0.
void InventoryInsertAll(ProcedureCall& call, const ModuleTables& m)
{
    QSqlDatabase& db = call.Connection;
    const int inventoryID = call.Input(QStringLiteral("InventoryID")).toInt();
    const QString officeID = call.Input(QStringLiteral("OfficeID")).toString();
    CheckCounting(db, m, inventoryID, officeID, {});
    const QString item = m.Item();
    QSqlQuery q =
        RunSql(db,
               QStringLiteral("SELECT s.%1, s.Quan FROM %2 s WHERE s.OfficeID = ? AND s.Quan > 0 AND NOT "
                              "EXISTS (SELECT 1 FROM %3 d WHERE d.InventoryID = ? AND d.%1 = s.%1) "
                              "ORDER BY s.%1")
                   .arg(item, m.Table(QStringLiteral("Stock")), m.Table(QStringLiteral("InvenDetail"))),
               {officeID, inventoryID}, QStringLiteral("读取库存失败"));
    // All rows are read out first, so the counter, name lookups and inserts below do not run while
    // this result is still being read.
    std::vector<std::pair<qint64, stock::Quantity>> lines;
    while (q.next())
        lines.emplace_back(q.value(0).toLongLong(), CurrencyFromSql(q.value(1)));
    for (const auto& [id, quan] : lines)
        RunSql(
            db,
            QStringLiteral("INSERT INTO %1 (DetailID, InventoryID, %2, %3, StockQuan, CheckQuan, DiffQuan) "
                           "VALUES (?, ?, ?, ?, ?, ?, 0)")
                .arg(m.Table(QStringLiteral("InvenDetail")), item, m.ItemNameField),
            {TakeCount(db, m.Prefix + QStringLiteral("InvenDetail"), QStringLiteral("")), inventoryID, id,
             NotNull(ItemNameOf(db, m, id)), CurrencyToSql(quan), CurrencyToSql(quan)},
            QStringLiteral("保存盘点明细失败"));
    // The number of lines added, 0 when the bill already had every held item.
    call.RowsAffected = int(lines.size());
}

// The state change from 0 to 1, keyed on bill, office and operator and stamping ConfirmTime, is
// what lets the lines move stock only once.
void InventoryUpdateStock(ProcedureCall& call, const ModuleTables& m)
{
    QSqlDatabase& db = call.Connection;
    const int inventoryID = call.Input(QStringLiteral("InventoryID")).toInt();
    const QString officeID = call.Input(QStringLiteral("OfficeID")).toString();
    const QString opID = call.Input(QStringLiteral("OpID")).toString();
    // Lives for the whole call, so on SQLite every stock function's Exec reuses its prepared
    // statements; its destructor restores any outer cache.
    const stock::StatementCache statements(db);
    try {
        ChangeState(db, {m.Table(QStringLiteral("InvenMaster")),
                         QStringLiteral("InventoryState"),
                         {QStringLiteral("InventoryID"), QStringLiteral("OfficeID"), QStringLiteral("OpID")},
                         {inventoryID, officeID, opID},
                         0,
                         1,
                         {{QStringLiteral("ConfirmTime"), stock::StockNow()}},
                         QStringLiteral("盘点单状态已改变")});
    } catch (const EDataServiceError&) {
        // Throws the more specific refusal (no such bill, another office or operator, already
        // confirmed) when one applies; otherwise the original error is rethrown.
        CheckCounting(db, m, inventoryID, officeID, opID);
        throw;
    }
    const QString item = m.Item();
    // Item order, then DetailID, matches the item order the stock layer asks of callers that touch
    // several items, so two confirmations lock totals alike.
    QSqlQuery q =
        RunSql(db,
               QStringLiteral("SELECT DetailID, %1, StockQuan, CheckQuan FROM %2 WHERE InventoryID = ? "
                              "ORDER BY %1, DetailID")
                   .arg(item, m.Table(QStringLiteral("InvenDetail"))),
               {inventoryID}, QStringLiteral("读取盘点明细失败"));
    struct Line
    {
        qint64 DetailID, Item;
        stock::Quantity Book, Counted;
    };
    std::vector<Line> lines;
    while (q.next()) {
        const stock::Quantity book = CurrencyFromSql(q.value(2));
        // An uncounted line counts its book quantity: it changes nothing.
        const stock::Quantity counted = q.value(3).isNull() ? book : CurrencyFromSql(q.value(3));
        lines.push_back({q.value(0).toLongLong(), q.value(1).toLongLong(), book, counted});
    }
    for (const Line& line : lines) {
        // A negative count refuses the confirmation even after earlier lines moved stock; the
        // throw leaves their changes to the caller's rollback.
        if (line.Counted < stock::Quantity())
            throw EDataServiceError(
                QStringLiteral("实盘数量不能为负数：%1").arg(stock::ItemLabel(db, *m.Stock, line.Item)));
        // Example: book 10, counted 12 gives 2 put in as a new lot; counted 7 gives −3, taken out
        // as 3 oldest lots first; a difference of 0 moves nothing but the line is still saved.
        const stock::Quantity diff = line.Counted - line.Book;
        const stock::StockSource source{QStringLiteral("Inven"), QString::number(inventoryID), line.DetailID,
                                        opID};
        if (diff > stock::Quantity()) {
            // "PD<bill>-<detail>" is new per line, so PutIn makes a new lot rather than adding to
            // one; its price is the item's newest in-price anywhere, 0 when it never came in, and
            // the empty InTime makes PutLocked stamp it with StockNow.
            const QString lotNo = QStringLiteral("PD%1-%2").arg(inventoryID).arg(line.DetailID);
            stock::PutIn(db, *m.Stock, officeID, line.Item,
                         {{lotNo, diff, stock::LastInPrice(db, *m.Stock, line.Item), {}}}, source);
        } else if (diff < stock::Quantity()) {
            stock::TakeOut(db, *m.Stock, officeID, line.Item, -diff, source);
        }
        // An uncounted line is saved with its book quantity as CheckQuan and 0 as difference.
        RunSql(db,
               QStringLiteral("UPDATE %1 SET DiffQuan = ?, CheckQuan = ? WHERE DetailID = ?")
                   .arg(m.Table(QStringLiteral("InvenDetail"))),
               {CurrencyToSql(diff), CurrencyToSql(line.Counted), line.DetailID},
               QStringLiteral("保存盘点明细失败"));
    }
    call.RowsAffected = 1;
}

// Only an office whose OfficeUse starts with '4' may get a stock row; with a dictionary the item
// must also be found there, pass the goods condition and not be stopped.
void StockAssignItem(ProcedureCall& call, const ModuleTables& m)
{
    QSqlDatabase& db = call.Connection;
    const QString officeID = call.Input(QStringLiteral("OfficeID")).toString();
    const qint64 item = call.Input(m.Item()).toLongLong();
    QSqlQuery office = RunSql(db, QStringLiteral("SELECT OfficeUse FROM Sys_Office WHERE OfficeID = ?"),
                              {officeID}, QStringLiteral("读取科室失败"));
    if (!office.next())
        throw EDataServiceError(QStringLiteral("科室 %1 不存在").arg(officeID));
    if (!office.value(0).toString().startsWith(QLatin1Char('4')))
        throw EDataServiceError(
            QStringLiteral("%1 不是药房，不能分配药品").arg(stock::OfficeLabel(db, officeID)));
    const stock::StockModule& s = *m.Stock;
    if (!s.ItemTable.isEmpty()) {
        QSqlQuery found =
            RunSql(db,
                   QStringLiteral("SELECT CASE WHEN %1 THEN 1 ELSE 0 END FROM %2 WHERE %3 = ?%4")
                       .arg(s.ItemStopped, s.ItemTable, s.ItemKey, s.ItemIsGoods),
                   {item}, QStringLiteral("读取项目失败"));
        if (!found.next())
            throw EDataServiceError(QStringLiteral("项目 %1 不是药品").arg(item));
        if (found.value(0).toInt() == 1)
            throw EDataServiceError(QStringLiteral("%1 已停用").arg(stock::ItemLabel(db, s, item)));
    }
    // A second assignment finds the row there and leaves it as it is.
    RunSql(db,
           QStringLiteral("INSERT INTO %1 (OfficeID, %2, Quan, StockMoney) VALUES (?, ?, 0, 0) "
                          "ON CONFLICT (OfficeID, %2) DO NOTHING")
               .arg(m.Table(QStringLiteral("Stock")), m.Item()),
           {officeID, item}, QStringLiteral("分配药品失败"));
    call.RowsAffected = 1;
}

} // namespace ozyserver::medicine
