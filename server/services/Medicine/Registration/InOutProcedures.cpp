/*
 * Runs the in/out bills' state machine. Each procedure first moves the header's state with a
 * conditional update keyed on the bill and the caller's party columns, and only then touches
 * stock. Transition wraps ChangeState; when no row matched, it rereads the header to report
 * whether the bill is missing, belongs to another party or is in the wrong state. Lines are read
 * in item order and booked through the stock layer's PutIn, TakeOut and Move. The cost those calls
 * give is written back onto each line together with the dictionary's sale price.
 */
#include "services/Medicine/Registration/InOutProcedures.h"

#include "core/procedures/Money.h"
#include "core/procedures/NumberAllocator.h"
#include "core/procedures/StateTransition.h"
#include "core/procedures/WriteProcedure.h"

#include <QSqlQuery>

#include <algorithm>

namespace ozyserver::medicine {

namespace {

// States run 0 new, 1 submitted, 10 accepted and moved, 20 done. A direct bill passes from 1 to 20
// within its own submit.
constexpr int StateNew = 0;
constexpr int StateSubmitted = 1;
constexpr int StateAccepted = 10;
constexpr int StateDone = 20;

struct Header
{
    QString InOutID;
    int State = 0;
    int Sign = 0;
    QString ApplyOpID;
    QString ApplyOfficeID;
    QString AcceptOfficeID;
    // A bill with an accept office is a requisition between two offices; without one it is a
    // direct bill booked against the applicant's office alone.
    bool IsApply() const { return !AcceptOfficeID.isEmpty(); }
};

struct Line
{
    qint64 DetailID = 0;
    qint64 Item = 0;
    stock::Quantity Quan;
    // The line's stored purchase price, used only when a direct bill with a positive sign puts the
    // line in as a lot.
    rtl::Currency InPrice;
    rtl::Currency Price; // the dictionary's sale price
};

// Reads without a row lock and returns nothing when no bill has this id.
std::optional<Header> ReadHeader(QSqlDatabase& db, const ModuleTables& m, const QString& id)
{
    QSqlQuery q =
        RunSql(db,
               QStringLiteral("SELECT InOutState, InOutSign, ApplyOpID, ApplyOfficeID, AcceptOfficeID "
                              "FROM %1 WHERE InOutID = ?")
                   .arg(m.Table(QStringLiteral("InOutMaster"))),
               {id}, QStringLiteral("读取单据失败"));
    if (!q.next())
        return std::nullopt;
    return Header{id,
                  q.value(0).toInt(),
                  q.value(1).toInt(),
                  q.value(2).toString(),
                  q.value(3).toString(),
                  q.value(4).toString()};
}

// The lines in item order, the order every stock change locks in.
std::vector<Line> ReadLines(QSqlDatabase& db, const ModuleTables& m, const QString& id)
{
    const stock::StockModule& s = *m.Stock;
    // The LEFT JOIN keeps lines whose item is missing from the dictionary; lines of the same item
    // are taken in DetailID order.
    auto q = stock::Exec(
        db,
        QStringLiteral("SELECT d.DetailID, d.%1, d.Quan, d.InPrice, i.%2 FROM %3 d LEFT JOIN %4 i "
                       "ON i.%5 = d.%1 WHERE d.InOutID = ? ORDER BY d.%1, d.DetailID")
            .arg(m.Item(), s.ItemPrice, m.Table(QStringLiteral("InOutDetail")), s.ItemTable, s.ItemKey),
        {id}, QStringLiteral("读取单据明细失败"));
    std::vector<Line> lines;
    while (q.next())
        lines.push_back({q.value(0).toLongLong(), q.value(1).toLongLong(), CurrencyFromSql(q.value(2)),
                         CurrencyFromSql(q.value(3)), CurrencyFromSql(q.value(4))});
    return lines;
}

// Why a bill did not pass its transition, read after the conditional update found no row.
[[noreturn]] void ExplainRefusal(QSqlDatabase& db, const ModuleTables& m, const QString& id,
                                 const QString& step, const std::function<QString(const Header&)>& wrongParty)
{
    // The checks run in order: missing bill, then the party test, then the state. A bill of
    // another party is therefore reported as such even when its state is also wrong.
    const std::optional<Header> h = ReadHeader(db, m, id);
    if (!h)
        throw EDataServiceError(QStringLiteral("单据 %1 不存在").arg(id));
    const QString party = wrongParty(*h);
    if (!party.isEmpty())
        throw EDataServiceError(party);
    // For example, submitting a bill in state 10 reports state 10 and the step "提交".
    throw EDataServiceError(QStringLiteral("单据 %1 的状态为 %2，不能%3").arg(id).arg(h->State).arg(step));
}

void Transition(QSqlDatabase& db, const ModuleTables& m, const QString& id, QStringList keys,
                QVariantList keyValues, int from, int to, std::vector<QPair<QString, QVariant>> alsoSet,
                const QString& step, const std::function<QString(const Header&)>& wrongParty)
{
    // The bill id leads the keys, so the update matches only this bill, only with the caller's
    // values in the party columns and only in the expected from state.
    keys.prepend(QStringLiteral("InOutID"));
    keyValues.prepend(id);
    try {
        ChangeState(db, {m.Table(QStringLiteral("InOutMaster")), QStringLiteral("InOutState"), keys,
                         keyValues, from, to, std::move(alsoSet), QStringLiteral("单据状态已改变")});
    } catch (const EDataServiceError&) {
        // Any EDataServiceError from ChangeState is replaced by the more specific reason
        // ExplainRefusal throws.
        ExplainRefusal(db, m, id, step, wrongParty);
    }
}

void WriteLineMoney(QSqlDatabase& db, const ModuleTables& m, const Line& line, rtl::Currency inPrice,
                    rtl::Currency inMoney)
{
    // Writes the dictionary's current price and the SumPrice it gives, replacing what the line
    // held, together with the cost passed in.
    stock::Exec(
        db,
        QStringLiteral("UPDATE %1 SET Price = ?, SumPrice = ?, InPrice = ?, InMoney = ? WHERE DetailID = ?")
            .arg(m.Table(QStringLiteral("InOutDetail"))),
        {CurrencyToSql(line.Price), CurrencyToSql((line.Price * line.Quan).RoundTo(2)),
         CurrencyToSql(inPrice), CurrencyToSql(inMoney), line.DetailID},
        QStringLiteral("修改单据明细金额失败"));
}

// What lots cost: the money at their prices and the price per unit it gives.
std::pair<rtl::Currency, rtl::Currency> LotMoney(const std::vector<stock::LotQuantity>& lots,
                                                 stock::Quantity quan)
{
    // Each lot is rounded to cents before summing, and the unit price is the sum over the
    // quantity. Lots of 3 at 1.10 and 2 at 1.25 give 3.30 + 2.50 = 5.80, and 5.80 / 5 = 1.16. A
    // zero quantity gives a zero price.
    rtl::Currency money;
    for (const auto& lot : lots)
        money += (lot.Quan * lot.InPrice).RoundTo(2);
    return {quan > stock::Quantity() ? money / quan : rtl::Currency(), money};
}

void CheckQuantity(QSqlDatabase& db, const ModuleTables& m, const Line& line)
{
    // A negative quantity is refused, naming the item; the callers handle zero quantities
    // themselves.
    if (line.Quan < stock::Quantity())
        throw EDataServiceError(
            QStringLiteral("数量不能为负数：%1").arg(stock::ItemLabel(db, *m.Stock, line.Item)));
}

// Books a direct bill: +1 puts each line in as a lot of its own at its purchase price, -1
// takes it out of the office.
void BookDirect(QSqlDatabase& db, const ModuleTables& m, const Header& h, const QString& opID)
{
    for (const Line& line : ReadLines(db, m, h.InOutID)) {
        CheckQuantity(db, m, line);
        // A zero line books nothing, and its money columns are left as stored.
        if (line.Quan == stock::Quantity())
            continue;
        const stock::StockSource source{QStringLiteral("InOut"), h.InOutID, line.DetailID, opID};
        // Any sign that is not positive, zero included, takes goods out of the applicant's office.
        if (h.Sign > 0) {
            if (line.InPrice < rtl::Currency())
                throw EDataServiceError(
                    QStringLiteral("进价不能为负数：%1").arg(stock::ItemLabel(db, *m.Stock, line.Item)));
            const QString lotNo = QStringLiteral("%1-%2").arg(h.InOutID).arg(line.DetailID);
            stock::PutIn(db, *m.Stock, h.ApplyOfficeID, line.Item, {{lotNo, line.Quan, line.InPrice, {}}},
                         source);
            WriteLineMoney(db, m, line, line.InPrice, (line.InPrice * line.Quan).RoundTo(2));
        } else {
            // The line's cost is that of whatever lots TakeOut consumed, priced by LotMoney.
            const auto lots = stock::TakeOut(db, *m.Stock, h.ApplyOfficeID, line.Item, line.Quan, source);
            const auto [inPrice, inMoney] = LotMoney(lots, line.Quan);
            WriteLineMoney(db, m, line, inPrice, inMoney);
        }
    }
}

// Moves an accepted requisition's goods: +1 from the accept office to the applicant, -1 back.
void MoveApply(QSqlDatabase& db, const ModuleTables& m, const Header& h, const QString& opID)
{
    // A positive sign moves goods from the accept office to the applicant; any other sign moves
    // them the other way.
    const QString from = h.Sign > 0 ? h.AcceptOfficeID : h.ApplyOfficeID;
    const QString to = h.Sign > 0 ? h.ApplyOfficeID : h.AcceptOfficeID;
    for (const Line& line : ReadLines(db, m, h.InOutID)) {
        CheckQuantity(db, m, line);
        if (line.Quan == stock::Quantity()) {
            // A zero line moves nothing; its cost is cleared to zero, while its sale price is
            // still rewritten.
            WriteLineMoney(db, m, line, {}, {});
            continue;
        }
        const stock::StockSource source{QStringLiteral("InOut"), h.InOutID, line.DetailID, opID};
        const auto lots = stock::Move(db, *m.Stock, from, to, line.Item, line.Quan, source);
        const auto [inPrice, inMoney] = LotMoney(lots, line.Quan);
        WriteLineMoney(db, m, line, inPrice, inMoney);
    }
}

QString NotApplicant(const Header& h, const QString& opID, const QString& officeID)
{
    // Both the office and the operator must match, ignoring case, for the caller to count as the
    // applicant.
    if (h.ApplyOfficeID.compare(officeID, Qt::CaseInsensitive) != 0 ||
        h.ApplyOpID.compare(opID, Qt::CaseInsensitive) != 0)
        return QStringLiteral("单据 %1 不是本人的单据，不能提交").arg(h.InOutID);
    return {};
}

} // namespace

void InOutSubmit(ProcedureCall& call, const ModuleTables& m)
{
    QSqlDatabase& db = call.Connection;
    const stock::StatementCache statements(db);
    const QString id = call.Input(QStringLiteral("InOutID")).toString();
    const QString opID = call.Input(QStringLiteral("OpID")).toString();
    const QString officeID = call.Input(QStringLiteral("OfficeID")).toString();
    const QDateTime now = stock::StockNow();
    // The update matches only when the stored applicant operator and office are the caller's, so
    // someone else's bill fails here before anything is booked.
    Transition(db, m, id, {QStringLiteral("ApplyOpID"), QStringLiteral("ApplyOfficeID")}, {opID, officeID},
               StateNew, StateSubmitted, {{QStringLiteral("SubmitTime"), now}}, QStringLiteral("提交"),
               [&](const Header& h) { return NotApplicant(h, opID, officeID); });
    // The header is reread after the successful transition, so the row just matched by the update
    // is found.
    const Header h = *ReadHeader(db, m, id);
    int state = StateSubmitted;
    if (!h.IsApply()) {
        // A direct bill is booked at once and moved from 1 to 20; a requisition stays at 1 for its
        // accept office.
        BookDirect(db, m, h, opID);
        ChangeState(db, {m.Table(QStringLiteral("InOutMaster")),
                         QStringLiteral("InOutState"),
                         {QStringLiteral("InOutID")},
                         {id},
                         StateSubmitted,
                         StateDone,
                         {{QStringLiteral("ExecuteTime"), now}},
                         QStringLiteral("单据状态已改变")});
        state = StateDone;
    }
    // NewState tells the client whether the bill finished (20) or waits for acceptance (1).
    call.SetOutput(QStringLiteral("NewState"), state);
    call.RowsAffected = 1;
}

void InOutAccept(ProcedureCall& call, const ModuleTables& m)
{
    QSqlDatabase& db = call.Connection;
    const stock::StatementCache statements(db);
    const QString id = call.Input(QStringLiteral("InOutID")).toString();
    const QString opID = call.Input(QStringLiteral("OpID")).toString();
    const QString officeID = call.Input(QStringLiteral("OfficeID")).toString();
    // Only the office named as accept office can move a submitted bill to 10. The goods then move
    // in the quantities the acceptor may have edited in state 1.
    Transition(db, m, id, {QStringLiteral("AcceptOfficeID")}, {officeID}, StateSubmitted, StateAccepted,
               {{QStringLiteral("AcceptOpID"), opID}, {QStringLiteral("ExecuteTime"), stock::StockNow()}},
               QStringLiteral("接收执行"), [&](const Header& h) {
                   if (h.AcceptOfficeID.isEmpty() ||
                       h.AcceptOfficeID.compare(officeID, Qt::CaseInsensitive) != 0)
                       return QStringLiteral("单据 %1 不是发给本科室的申请单，不能接收").arg(id);
                   return QString();
               });
    // The header is reread after the transition to give MoveApply the sign and both offices.
    MoveApply(db, m, *ReadHeader(db, m, id), opID);
    call.RowsAffected = 1;
}

void InOutReceive(ProcedureCall& call, const ModuleTables& m)
{
    QSqlDatabase& db = call.Connection;
    const QString id = call.Input(QStringLiteral("InOutID")).toString();
    const QString opID = call.Input(QStringLiteral("OpID")).toString();
    const QString officeID = call.Input(QStringLiteral("OfficeID")).toString();
    // Receiving only stamps who signed for the goods and when; Accept has already moved the stock.
    Transition(db, m, id, {QStringLiteral("ApplyOfficeID")}, {officeID}, StateAccepted, StateDone,
               {{QStringLiteral("ReceiveOpID"), opID}, {QStringLiteral("ReceiveTime"), stock::StockNow()}},
               QStringLiteral("签收"), [&](const Header& h) {
                   if (h.ApplyOfficeID.compare(officeID, Qt::CaseInsensitive) != 0)
                       return QStringLiteral("单据 %1 不是本科室的申请单，不能签收").arg(id);
                   return QString();
               });
    call.SetOutput(QStringLiteral("NewState"), StateDone);
    call.RowsAffected = 1;
}

void InOutDetailHint(ProcedureCall& call, const ModuleTables& m)
{
    QSqlDatabase& db = call.Connection;
    const qint64 detailID = call.Input(QStringLiteral("DetailID")).toLongLong();
    QSqlQuery q = RunSql(
        db,
        QStringLiteral("SELECT d.%1, d.Quan, h.InOutSign, h.ApplyOfficeID, h.AcceptOfficeID "
                       "FROM %2 d JOIN %3 h ON h.InOutID = d.InOutID WHERE d.DetailID = ?")
            .arg(m.Item(), m.Table(QStringLiteral("InOutDetail")), m.Table(QStringLiteral("InOutMaster"))),
        {detailID}, QStringLiteral("读取单据明细失败"));
    // When no line has this DetailID, the outputs are flag 0 and an empty text.
    int flag = 0;
    QString text;
    if (q.next()) {
        const qint64 item = q.value(0).toLongLong();
        const stock::Quantity quan = CurrencyFromSql(q.value(1));
        const int sign = q.value(2).toInt();
        const QString applyOffice = q.value(3).toString();
        const QString acceptOffice = q.value(4).toString();
        // The office the goods leave: the accept office of a requisition, the applicant when it gives.
        QString giving;
        // A direct bill with a positive sign takes from no office, and a sign of 0 selects none,
        // so neither case gets a stock check.
        if (sign > 0 && !acceptOffice.isEmpty())
            giving = acceptOffice;
        else if (sign < 0)
            giving = applyOffice;
        const stock::StockModule& s = *m.Stock;
        const QString label = stock::ItemLabel(db, s, item);
        if (!giving.isEmpty()) {
            const stock::Quantity held = stock::OnHand(db, s, giving, item);
            // For example, 3 on hand against a line of 5 gives flag 1 and the shortage text.
            if (held < quan) {
                flag = 1;
                text = QStringLiteral("库存不足：%1 库存 %2，本单 %3")
                           .arg(label, stock::QuantityText(held), stock::QuantityText(quan));
            }
        }
        // A stopped item is reported only when there is no shortage text and the module has an
        // item table; its flag stays 0.
        if (text.isEmpty() && !s.ItemTable.isEmpty()) {
            QSqlQuery stop = RunSql(db,
                                    QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ? AND %3")
                                        .arg(s.ItemTable, s.ItemKey, s.ItemStopped),
                                    {item}, QStringLiteral("读取项目失败"));
            if (stop.next() && stop.value(0).toInt() > 0)
                text = QStringLiteral("%1 已停用").arg(label);
        }
    }
    call.SetOutput(QStringLiteral("HintFlag"), flag);
    call.SetOutput(QStringLiteral("HintText"), text);
}

} // namespace ozyserver::medicine
