/*
 * Serves the pharmacy's inpatient drug work. MedToExecute lists fee lines waiting to be dispensed
 * or returned, and MedList gives the lines for a dispensing list print. MedExecute turns a chosen
 * set of lines into one Hosp_MedApply bill. It parses the id list, locks and checks every line in
 * LockLines, draws a bill number and stamps it on the lines in MarkLines. It then moves stock:
 * Dispense takes lots out and records them in Hosp_MedLot, and TakeBack reduces those lot rows and
 * puts the stock back. Both group by FeeID first, so items reach the stock layer in its lock
 * order.
 */
#include "services/Hosp/Pharmacy/Dispensing.h"

#include "services/Hosp/Patients/HospCommon.h"
#include "services/Medicine/Stock.h"

#include "core/DataValues.h"
#include "core/Database.h"
#include "core/WriteLock.h"
#include "core/procedures/HandlerRows.h"
#include "core/procedures/Money.h"
#include "core/procedures/NumberAllocator.h"
#include "core/procedures/WriteProcedure.h"

#include <QSqlError>
#include <QSqlQuery>

#include <map>
#include <set>
#include <tuple>

namespace ozyserver::hosp::pharmacy {

namespace {

// Statements over many ids go in pieces of this size (bound parameters stay well under
// SQLite's limit).
constexpr int IdChunk = 400;

bool SameOffice(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Example: 3 gives "?, ?, ?". No caller passes 0, because every chunk and group holds at least one
// id.
QString Placeholders(int n)
{
    QString text;
    text.reserve(n * 3);
    for (int i = 0; i < n; ++i)
        text += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
    return text;
}

// A date-time parameter as the fee lines store it; empty when not given.
QString TimeParam(const rtl::Variant& v)
{
    // A value that does not convert also gives empty, which drops that bound from the query
    // instead of refusing.
    if (rtl::VarIsEmptyOrNull(v))
        return {};
    const QDateTime t = rtl::VarToDateTime(v);
    return t.isValid() ? SqlTime(t) : QString();
}

void MedToExecute(HandlerTableCall& call)
{
    const int business = rtl::VarToInt(call.Param(QStringLiteral("BusinessType")));
    const QString ward = Text(call.Param(QStringLiteral("ApplyOfficeID")));
    const QString pharmacy = Text(call.Param(QStringLiteral("ExecOfficeID")));
    const QString hospID = Text(call.Param(QStringLiteral("HospID")));
    const QString begin = TimeParam(call.Param(QStringLiteral("BeginDate")));
    const QString end = TimeParam(call.Param(QStringLiteral("EndDate")));

    QString sql = QStringLiteral(
        "SELECT d.FeeDetailID, d.HospID, p.BedID, p.PatientName, d.AdviceID, COALESCE(a.AdviceTypeID, 0), "
        "d.FeeID, "
        "d.FeeName, d.Specs, d.Unit, d.Price, d.Quan, d.Amount, COALESCE(s.Quan, 0), d.FeeDate, d.OfficeID, "
        "d.ExecOfficeID, d.OrigFeeDetailID, d.MedApplyID, d.OpID, op.OpName FROM Hosp_FeeDetail d JOIN "
        "Base_ItemInfo i "
        "ON "
        "i.FeeID = d.FeeID LEFT JOIN Hosp_Patient p ON p.HospID = d.HospID LEFT JOIN Hosp_Advice a ON "
        "a.AdviceID = "
        "d.AdviceID LEFT JOIN Med_Stock s ON s.OfficeID = d.ExecOfficeID AND s.FeeID = d.FeeID LEFT JOIN "
        "Sys_Op op ON "
        "op.OpID = d.OpID ");
    QVariantList values;
    // Returns are found by when the ward reversed the line, dispensing by the accounting date.
    QString timeColumn = QStringLiteral("d.FeeDate");
    if (business == BusinessReturn) {
        // A return line is a negative reversal that still carries the bill number of the line it
        // reverses: that line was dispensed, and the reversal is not yet on a return bill.
        sql +=
            QStringLiteral("JOIN Hosp_FeeDetail o ON o.FeeDetailID = d.OrigFeeDetailID WHERE d.Quan < 0 AND "
                           "d.MedApplyID <> '' AND d.MedApplyID = o.MedApplyID");
        timeColumn = QStringLiteral("d.BookTime");
    } else {
        // Dispensing candidates are positive, uncancelled lines with no bill yet.
        sql += QStringLiteral("WHERE d.Quan > 0 AND d.CancelSign = 0 AND d.MedApplyID = ''");
    }
    // The same order-and-FeeSign test LockLines applies before billing.
    sql += QStringLiteral(" AND d.AdviceID > 0 AND i.FeeSign = 1");
    // The ward-pending view lists every pharmacy's lines, so only then is the pharmacy filter
    // dropped.
    if (business != BusinessWardPending) {
        sql += QStringLiteral(" AND d.ExecOfficeID = ?");
        values << pharmacy;
    }
    if (!ward.isEmpty()) {
        sql += QStringLiteral(" AND d.OfficeID = ?");
        values << ward;
    }
    if (!hospID.isEmpty()) {
        sql += QStringLiteral(" AND d.HospID = ?");
        values << hospID;
    }
    if (!begin.isEmpty()) {
        sql += QStringLiteral(" AND %1 >= ?").arg(timeColumn);
        values << begin;
    }
    if (!end.isEmpty()) {
        // The end bound is exclusive, so consecutive ranges do not overlap.
        sql += QStringLiteral(" AND %1 < ?").arg(timeColumn);
        values << end;
    }
    sql += QStringLiteral(" ORDER BY d.HospID, d.FeeDetailID");
    // A negative MaxRecords means no limit.
    if (call.MaxRecords >= 0)
        sql += QStringLiteral(" LIMIT %1").arg(call.MaxRecords);
    QSqlDatabase db = call.Db.Connection();
    QSqlQuery q = RunSql(db, sql, values, QStringLiteral("查询待发药明细失败"));
    AddQueryRows(call, q, {rtl::Variant(1)}); // SelectFlag: ticked at first
}

// The ids of a comma list the print sends; refuses anything but whole numbers.
std::vector<qint64> CommaIDs(const QString& list)
{
    std::vector<qint64> ids;
    // Empty parts from doubled or trailing commas are skipped; an empty list gives no ids, and
    // MedList then falls back to its ward query.
    for (const QString& part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 id = part.trimmed().toLongLong(&ok);
        if (!ok || id <= 0)
            Refuse(QStringLiteral("明细列表格式不正确：%1").arg(list));
        ids.push_back(id);
    }
    return ids;
}

void MedList(HandlerTableCall& call)
{
    const qint64 applyID = rtl::VarToInt64(call.Param(QStringLiteral("ApplyID")));
    const std::vector<qint64> ids = CommaIDs(Text(call.Param(QStringLiteral("DetailIDList"))));
    const int adviceType = rtl::VarToInt(call.Param(QStringLiteral("AdviceTypeID")));
    QString sql = QStringLiteral(
        "SELECT d.FeeDetailID, d.MedApplyID, d.OfficeID, f.OfficeName, d.HospID, p.BedID, p.PatientName, "
        "COALESCE(a.AdviceTypeID, 0), CASE a.AdviceTypeID WHEN 1 THEN '长期' WHEN 2 THEN '临时' ELSE '' END, "
        "d.FeeName, d.Specs, a.Dosage, a.DoseUnit, a.Frequency, a.DrugUse, "
        "d.Quan, "
        "d.Unit, d.Price, d.Amount, d.FeeDate FROM Hosp_FeeDetail d JOIN Base_ItemInfo i ON i.FeeID = "
        "d.FeeID "
        "LEFT JOIN Hosp_Patient p ON p.HospID = d.HospID LEFT JOIN Sys_Office f ON f.OfficeID = d.OfficeID "
        "LEFT "
        "JOIN Hosp_Advice a ON a.AdviceID = d.AdviceID WHERE i.FeeSign = 1 AND d.AdviceID > 0");
    QVariantList values;
    // The first choice given wins: a bill number, an explicit id list of at most IdChunk ids, or
    // the ward's still-unbilled lines in a date range.
    if (applyID > 0) {
        sql += QStringLiteral(" AND d.MedApplyID = ?");
        // The bill number is bound as text because MedApplyID is compared as a string, with empty
        // meaning no bill.
        values << QString::number(applyID);
    } else if (!ids.empty()) {
        if (ids.size() > std::size_t(IdChunk))
            Refuse(QStringLiteral("一次最多打印 %1 条明细").arg(IdChunk));
        sql += QStringLiteral(" AND d.FeeDetailID IN (%1)").arg(Placeholders(int(ids.size())));
        for (const qint64 id : ids)
            values << id;
    } else {
        sql +=
            QStringLiteral(" AND d.Quan > 0 AND d.CancelSign = 0 AND d.MedApplyID = '' AND d.OfficeID = ?");
        values << Text(call.Param(QStringLiteral("ApplyOfficeID")));
        const QString begin = TimeParam(call.Param(QStringLiteral("BeginDate")));
        const QString end = TimeParam(call.Param(QStringLiteral("EndDate")));
        if (!begin.isEmpty()) {
            sql += QStringLiteral(" AND d.FeeDate >= ?");
            values << begin;
        }
        if (!end.isEmpty()) {
            sql += QStringLiteral(" AND d.FeeDate < ?");
            values << end;
        }
    }
    // Other advice types add no filter.
    if (adviceType == 1 || adviceType == 2) {
        sql += QStringLiteral(" AND a.AdviceTypeID = ?");
        values << adviceType;
    }
    sql += QStringLiteral(" ORDER BY d.OfficeID, p.BedID, d.HospID, d.FeeDetailID");
    if (call.MaxRecords >= 0)
        sql += QStringLiteral(" LIMIT %1").arg(call.MaxRecords);
    QSqlDatabase db = call.Db.Connection();
    QSqlQuery q = RunSql(db, sql, values, QStringLiteral("查询摆药单失败"));
    AddQueryRows(call, q);
}

// One fee line as LockLines read it under lock; MarkLines, Dispense and TakeBack work from these
// values rather than reading the table again.
struct BillLine
{
    qint64 FeeDetailID = 0;
    QString HospID;
    qint64 AdviceID = 0;
    qint64 FeeID = 0;
    stock::Quantity Quan;
    rtl::Currency Amount;
    QString MedApplyID;     // as stored before the bill
    QString OrigMedApplyID; // the reversed line's bill (returns)
};

// Reads and locks the listed lines and refuses any that is not waiting for this bill.
std::vector<BillLine> LockLines(QSqlDatabase& db, const std::vector<qint64>& ids, int business,
                                const QString& ward, const QString& pharmacy)
{
    // ForUpdate is empty on SQLite, so a non-empty result marks PostgreSQL. There the lock is
    // written FOR UPDATE OF d, because PostgreSQL refuses FOR UPDATE on the nullable side of an
    // outer join. This also locks only the fee lines, not the item or the original line.
    const bool postgres = !ForUpdate(db).isEmpty();
    std::map<qint64, BillLine> byID;
    // Each chunk binds at most IdChunk ids, e.g. 950 ids run as 400, 400 and 150.
    for (std::size_t from = 0; from < ids.size(); from += IdChunk) {
        const int n = int(std::min<std::size_t>(IdChunk, ids.size() - from));
        QVariantList values;
        for (int i = 0; i < n; ++i)
            values << ids[from + std::size_t(i)];
        QSqlQuery q =
            RunSql(db,
                   QStringLiteral(
                       "SELECT d.FeeDetailID, d.HospID, d.OfficeID, d.ExecOfficeID, d.AdviceID, d.FeeID, "
                       "d.Quan, d.Amount, d.CancelSign, d.MedApplyID, d.OrigFeeDetailID, "
                       "COALESCE(i.FeeSign, 0), COALESCE(o.MedApplyID, '') FROM Hosp_FeeDetail d LEFT JOIN "
                       "Base_ItemInfo i ON i.FeeID = d.FeeID LEFT JOIN Hosp_FeeDetail o ON o.FeeDetailID = "
                       "d.OrigFeeDetailID WHERE d.FeeDetailID IN (%1) ORDER BY d.FeeDetailID")
                           .arg(Placeholders(n)) +
                       (postgres ? QStringLiteral(" FOR UPDATE OF d") : QString()),
                   values, QStringLiteral("读取发药明细失败"));
        while (q.next()) {
            BillLine l;
            l.FeeDetailID = q.value(0).toLongLong();
            l.HospID = q.value(1).toString();
            const QString office = q.value(2).toString();
            const QString exec = q.value(3).toString();
            l.AdviceID = q.value(4).toLongLong();
            l.FeeID = q.value(5).toLongLong();
            l.Quan = CurrencyFromSql(q.value(6));
            l.Amount = CurrencyFromSql(q.value(7));
            const int cancelSign = q.value(8).toInt();
            l.MedApplyID = q.value(9).toString();
            const qint64 original = q.value(10).toLongLong();
            const int feeSign = q.value(11).toInt();
            l.OrigMedApplyID = q.value(12).toString();
            const qint64 id = l.FeeDetailID;
            // Every line must belong to the ward chosen and to the calling pharmacy; the office
            // comparison ignores case.
            if (!SameOffice(office, ward))
                Refuse(QStringLiteral("明细 %1 不是病区 %2 的药品").arg(id).arg(ward));
            if (!SameOffice(exec, pharmacy))
                Refuse(QStringLiteral("明细 %1 不由本药房发药").arg(id));
            if (l.AdviceID <= 0 || feeSign != 1)
                Refuse(QStringLiteral("明细 %1 不是医嘱药品").arg(id));
            if (business == BusinessDispense) {
                // A dispensable line is positive, not itself a reversal, not cancelled, and on no
                // bill yet.
                if (l.Quan.Raw() <= 0 || original != 0 || cancelSign != 0)
                    Refuse(QStringLiteral("明细 %1 已冲减，不能发药").arg(id));
                if (!l.MedApplyID.isEmpty())
                    Refuse(QStringLiteral("明细 %1 已在发药单 %2 上").arg(id).arg(l.MedApplyID));
            } else {
                // A returnable line is a negative reversal whose original was dispensed. If its
                // bill number differs from the original's, an earlier return bill has already
                // claimed it.
                if (l.Quan.Raw() >= 0 || original == 0)
                    Refuse(QStringLiteral("明细 %1 不是退药明细").arg(id));
                if (l.OrigMedApplyID.isEmpty())
                    Refuse(QStringLiteral("明细 %1 的原明细未发药，无需退药").arg(id));
                if (l.MedApplyID != l.OrigMedApplyID)
                    Refuse(QStringLiteral("明细 %1 已在退药单 %2 上").arg(id).arg(l.MedApplyID));
            }
            byID.emplace(id, l);
        }
    }
    std::vector<BillLine> lines;
    lines.reserve(ids.size());
    // The result keeps the caller's order with one entry per id, and an id the query did not
    // return is refused. ParseDetailIDList has already refused duplicates.
    for (const qint64 id : ids) {
        const auto it = byID.find(id);
        if (it == byID.end())
            Refuse(QStringLiteral("明细 %1 不存在").arg(id));
        lines.push_back(it->second);
    }
    return lines;
}

// Writes the bill's number into the lines, each still as LockLines saw it: one statement per
// few hundred lines that had one bill number before.
void MarkLines(QSqlDatabase& db, const std::vector<BillLine>& lines, const QString& bill)
{
    // Dispensing lines all carry an empty MedApplyID and form one group; return lines group by the
    // dispensing bill they still carry.
    std::map<QString, std::vector<qint64>> byBefore;
    for (const BillLine& l : lines)
        byBefore[l.MedApplyID].push_back(l.FeeDetailID);
    for (const auto& [before, ids] : byBefore) {
        for (std::size_t from = 0; from < ids.size(); from += IdChunk) {
            const int n = int(std::min<std::size_t>(IdChunk, ids.size() - from));
            // The WHERE on the old MedApplyID makes each update conditional on the line still
            // holding the value LockLines saw.
            QVariantList values{bill, before};
            QVariantList keys;
            for (int i = 0; i < n; ++i)
                keys << ids[from + std::size_t(i)];
            values << keys;
            QSqlQuery q =
                RunSql(db,
                       QStringLiteral("UPDATE Hosp_FeeDetail SET MedApplyID = ? WHERE MedApplyID = ? "
                                      "AND FeeDetailID IN (%1)")
                           .arg(Placeholders(n)),
                       values, QStringLiteral("保存发药单号失败"));
            // Fewer rows than ids means a line changed since it was read, and the whole call is
            // refused.
            if (q.numRowsAffected() == n)
                continue;
            // Name the first line that another bill took meanwhile.
            keys.prepend(bill);
            QSqlQuery other = RunSql(db,
                                     QStringLiteral("SELECT MIN(FeeDetailID) FROM Hosp_FeeDetail WHERE "
                                                    "MedApplyID <> ? AND FeeDetailID IN (%1)")
                                         .arg(Placeholders(n)),
                                     keys, QStringLiteral("读取发药明细失败"));
            Refuse(QStringLiteral("明细 %1 已在其他发药单上")
                       .arg(other.next() ? other.value(0).toLongLong() : ids[from]));
        }
    }
}

// The lots' rows of the dispensed lines, written a hundred at a time.
class MedLotRows
{
public:
    // Rows below a full batch stay buffered, so the owner must call Flush once it has added the
    // last row.
    explicit MedLotRows(QSqlDatabase& db) : m_db(db) {}

    void Add(const QVariantList& row)
    {
        m_values << row;
        // Example: the 90th Add sends one insert of 900 bound values and starts a new batch.
        if (++m_rows == PerInsert)
            Flush();
    }

    void Flush()
    {
        if (m_rows == 0)
            return;
        QStringList rows(m_rows, QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        stock::Exec(m_db,
                    QStringLiteral("INSERT INTO Hosp_MedLot (FeeDetailID, LotNo, ApplyID, HospID, AdviceID, "
                                   "FeeID, ExecOfficeID, Quan, InPrice, InTime) VALUES %1")
                        .arg(rows.join(QStringLiteral(", "))),
                    m_values, QStringLiteral("保存发药批次失败"));
        m_values.clear();
        m_rows = 0;
    }

private:
    // 10 values a row: under SQLite's oldest limit of 999 bound values.
    static constexpr int PerInsert = 90;
    QSqlDatabase& m_db;
    QVariantList m_values;
    int m_rows = 0;
};

void Dispense(QSqlDatabase& db, const std::vector<BillLine>& lines, const QString& pharmacy, qint64 applyID,
              const QString& opID)
{
    const QString bill = QString::number(applyID);
    // By item (the stock layer's lock order), then by line.
    std::map<qint64, std::vector<const BillLine*>> byItem;
    for (const BillLine& l : lines)
        byItem[l.FeeID].push_back(&l);
    stock::StatementCache cache(db);
    MedLotRows lotRows(db);
    for (auto& [feeID, itemLines] : byItem) {
        std::sort(itemLines.begin(), itemLines.end(),
                  [](const BillLine* a, const BillLine* b) { return a->FeeDetailID < b->FeeDetailID; });
        // The lines' quantities are summed into one TakeOut, e.g. lines of 2 and 3 take 5 at once.
        stock::Quantity total;
        for (const BillLine* l : itemLines)
            total += l->Quan;
        std::vector<stock::LotQuantity> lots =
            stock::TakeOut(db, stock::StockModule::Medicine(), pharmacy, feeID, total,
                           {QLatin1String(DispenseKind), bill, 0, opID});
        // The lots go to the lines in order, a line taking from several lots when one runs out.
        std::size_t lot = 0;
        // The lots TakeOut returns are handed to the lines in the order given.
        stock::Quantity leftInLot = lots.empty() ? stock::Quantity() : lots[0].Quan;
        for (const BillLine* l : itemLines) {
            stock::Quantity need = l->Quan;
            // Example: lines of 2 and 3 against lot A of 4 and lot B of 1. The first line takes 2
            // from A; the second takes 2 from A, then 1 from B. That gives three Hosp_MedLot rows.
            while (need.Raw() > 0) {
                // Running out of lots before the lines are covered means TakeOut returned less
                // than the total, and the call is refused.
                if (lot >= lots.size())
                    Refuse(QStringLiteral("发药批次数量不符：明细 %1").arg(l->FeeDetailID));
                const stock::Quantity part = need < leftInLot ? need : leftInLot;
                const stock::LotQuantity& from = lots[lot];
                lotRows.Add({l->FeeDetailID, from.LotNo, applyID, l->HospID, l->AdviceID, feeID, pharmacy,
                             CurrencyToSql(part), CurrencyToSql(from.InPrice), SqlTime(from.InTime)});
                need -= part;
                leftInLot -= part;
                // The next lot is opened only once the current one is used up and another exists.
                if (leftInLot.Raw() <= 0 && ++lot < lots.size())
                    leftInLot = lots[lot].Quan;
            }
        }
    }
    // Rows left in a partial batch are written here.
    lotRows.Flush();
}

void TakeBack(QSqlDatabase& db, const std::vector<BillLine>& lines, const QString& pharmacy, qint64 applyID,
              const QString& opID)
{
    const QString bill = QString::number(applyID);
    // (item, dispensing bill, stay, order): item first for the stock layer's lock order.
    std::set<std::tuple<qint64, QString, QString, qint64>> groups;
    for (const BillLine& l : lines)
        groups.emplace(l.FeeID, l.OrigMedApplyID, l.HospID, l.AdviceID);
    stock::StatementCache cache(db);
    for (const auto& [feeID, dispensed, hospID, adviceID] : groups) {
        const QVariantList key{dispensed.toLongLong(), hospID, adviceID, feeID};
        struct HeldLot
        {
            qint64 FeeDetailID;
            QString LotNo;
            stock::Quantity Quan;
            rtl::Currency InPrice;
            QDateTime InTime;
        };
        std::vector<HeldLot> held;
        stock::Quantity out;
        {
            stock::StockRows r = stock::Exec(
                db,
                QStringLiteral(
                    "SELECT FeeDetailID, LotNo, Quan, InPrice, InTime FROM Hosp_MedLot WHERE ApplyID = ? "
                    "AND HospID = ? AND AdviceID = ? AND FeeID = ? AND Quan > 0 ORDER BY InTime DESC, "
                    "LotNo DESC, FeeDetailID DESC"),
                key, QStringLiteral("读取发药批次失败"));
            while (r.next()) {
                held.push_back({r.value(0).toLongLong(), r.value(1).toString(), CurrencyFromSql(r.value(2)),
                                CurrencyFromSql(r.value(3)),
                                FromSql(r.value(4), da::TDADataType::datDateTime).toDateTime()});
                out += held.back().Quan;
            }
        }
        stock::Quantity kept;
        {
            // Kept is what the uncancelled positive lines of that bill and order still account
            // for.
            stock::StockRows r = stock::Exec(
                db,
                QStringLiteral(
                    "SELECT COALESCE(SUM(Quan), 0) FROM Hosp_FeeDetail WHERE MedApplyID = ? AND HospID = ? "
                    "AND AdviceID = ? AND FeeID = ? AND CancelSign = 0 AND Quan > 0"),
                {dispensed, hospID, adviceID, feeID}, QStringLiteral("读取已发药明细失败"));
            if (r.next())
                kept = CurrencyFromSql(r.value(0));
        }
        // Example: lot rows hold 10 in all and the uncancelled lines sum to 6, so 4 goes back. Lot
        // rows are reduced as stock returns, so a later bill for the same order sees less out.
        stock::Quantity back = out - kept;
        if (back.Raw() <= 0)
            continue; // an earlier return bill of the same order took it back already
        std::map<QString, stock::LotQuantity> byLot;
        for (const HeldLot& h : held) {
            if (back.Raw() <= 0)
                break;
            // Each lot row gives up at most what it holds or what is still owed.
            const stock::Quantity part = h.Quan < back ? h.Quan : back;
            stock::Exec(
                db,
                QStringLiteral("UPDATE Hosp_MedLot SET Quan = Quan - ? WHERE FeeDetailID = ? AND LotNo = ?"),
                {CurrencyToSql(part), h.FeeDetailID, h.LotNo}, QStringLiteral("保存发药批次失败"));
            // Parts from several lines of the same lot are merged, so PutIn gets one entry per lot
            // number.
            auto [it, fresh] =
                byLot.try_emplace(h.LotNo, stock::LotQuantity{h.LotNo, part, h.InPrice, h.InTime});
            if (!fresh)
                it->second.Quan += part;
            back -= part;
        }
        std::vector<stock::LotQuantity> lots;
        for (auto& [lotNo, q] : byLot)
            lots.push_back(q);
        stock::PutIn(db, stock::StockModule::Medicine(), pharmacy, feeID, lots,
                     {QLatin1String(ReturnKind), bill, 0, opID});
    }
}

void MedExecute(ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    // Malformed, empty or duplicate lists are refused before anything is read.
    const std::vector<qint64> ids = ParseDetailIDList(Text(call.Input(QStringLiteral("DetailIDList"))));
    const rtl::Variant type = call.Input(QStringLiteral("BusinessType"));
    // An empty or null type becomes -1, so it fails the check below.
    const int business = rtl::VarIsEmptyOrNull(type) ? -1 : rtl::VarToInt(type);
    if (business != BusinessDispense && business != BusinessReturn)
        Refuse(QStringLiteral("业务类型 %1 不能执行").arg(rtl::VarToStr(type)));
    const QString ward = Text(call.Input(QStringLiteral("ApplyOfficeID")));
    if (ward.isEmpty())
        Refuse(QStringLiteral("请选择病区"));
    // The pharmacy is always the session's office, so a pharmacy bills only lines it dispenses.
    const QString pharmacy = call.Caller.OfficeID;

    // The lines are locked and checked before a number is drawn, and stamped before stock moves,
    // so a line taken by another bill stops the call before any stock changes.
    const std::vector<BillLine> lines = LockLines(db, ids, business, ward, pharmacy);
    const qint64 applyID = TakeCount(db, QStringLiteral("Hosp_MedApply"));
    MarkLines(db, lines, QString::number(applyID));
    if (business == BusinessDispense)
        Dispense(db, lines, pharmacy, applyID, call.Caller.OpID);
    else
        TakeBack(db, lines, pharmacy, applyID, call.Caller.OpID);
    // For a return bill the lines are negative, so the amount comes out negative.
    rtl::Currency amount;
    for (const BillLine& l : lines)
        amount += l.Amount;
    RunSql(db,
           QStringLiteral(
               "INSERT INTO Hosp_MedApply (ApplyID, BusinessType, ApplyOfficeID, ExecOfficeID, LineCount, "
               "Amount, OpID, ApplyTime, BalanceID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)"),
           {applyID, business, ward, pharmacy, int(lines.size()), CurrencyToSql(amount), call.Caller.OpID,
            SqlTime(Now())},
           QStringLiteral("保存发药单失败"));
    call.SetOutput(QStringLiteral("ApplyID"), applyID);
    // One row is reported per line on the bill.
    call.RowsAffected = int(lines.size());
}

} // namespace

// Accepts only an exact CRLF-separated form: a <root> line, one <id>digits</id> line per id, then
// </root>, with one optional trailing CRLF. Example: "<root>\r\n<id>12</id>\r\n</root>" gives
// {12}.
std::vector<qint64> ParseDetailIDList(const QString& text)
{
    if (text.isEmpty())
        Refuse(QStringLiteral("请选择执行项目"));
    const auto malformed = [] { Refuse(QStringLiteral("发药明细列表格式不正确")); };
    // Only CRLF splits lines, so text using bare LF fails the root check.
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.size() < 2 || lines.first() != QLatin1String("<root>") ||
        lines.last() != QLatin1String("</root>"))
        malformed();
    std::vector<qint64> ids;
    std::set<qint64> seen;
    const QLatin1String open("<id>"), close("</id>");
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
        const QString& line = lines[i];
        if (!line.startsWith(open) || !line.endsWith(close))
            malformed();
        const QString digits = line.mid(open.size(), line.size() - open.size() - close.size());
        // At most 18 digits always fits a qint64, so the conversion below cannot overflow.
        if (digits.isEmpty() || digits.size() > 18)
            malformed();
        // Only ASCII digits pass, so signs, spaces and other digit scripts are refused.
        for (const QChar c : digits)
            if (c < u'0' || c > u'9')
                malformed();
        const qint64 id = digits.toLongLong();
        // A repeated id is refused rather than billed twice.
        if (!seen.insert(id).second)
            Refuse(QStringLiteral("明细 %1 重复").arg(id));
        ids.push_back(id);
    }
    // A root with no id lines is treated like an empty selection.
    if (ids.empty())
        Refuse(QStringLiteral("请选择执行项目"));
    return ids;
}

void RegisterDispensing(DataServices& services)
{
    services.RegisterTableHandler(QStringLiteral("HospMedToExecute"), MedToExecute);
    services.RegisterTableHandler(QStringLiteral("HospMedList"), MedList);
    RegisterWriteProcedure(services, QStringLiteral("Pro_Hosp_Med_Execute"), MedExecute);
}

} // namespace ozyserver::hosp::pharmacy
