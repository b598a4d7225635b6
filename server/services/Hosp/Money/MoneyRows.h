#pragma once
// What the money procedures share: the comma lists the client sends, the stay as the money
// side sees it, and the sums of the server's own rows (in the caller's transaction).

#include "services/Clinic/Registration/ClinicXml.h"

#include "platform/rtl/Currency.h"
#include "platform/rtl/Variant.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace ozyserver::hosp::money {

// Pay channels (PayTypeID).
inline const QString PayCash = QStringLiteral("1");
inline const QString PayPos = QStringLiteral("4");
inline const QString PayZFB = QStringLiteral("10");
inline const QString PayWX = QStringLiteral("11");

// A money field of a record the client sent; 0 when it is Null.
inline rtl::Currency Money(const clinic::XmlRecord& r, const QString& field)
{
    return r.IsNull(field) ? rtl::Currency() : rtl::VarToCurr(r.Value(field));
}

// Settlement states (FeeSign).
enum FeeSignValue : int { FeeSettled = 1, FeeCancelled = 2, FeeOnAccount = 3 };

// The entries of a comma list, trimmed, empty ones dropped, each once in first order.
QStringList SplitIDs(const QString& list);

struct Stay
{
    QString HospID;
    QString PatientName;
    int HospSign = 0;
};

// Reads the stay, locking its row for the transaction (PostgreSQL; SQLite holds the write
// lock already); refuses an unknown HospID.
Stay LockStay(QSqlDatabase& db, const QString& hospID);

// The stay's settlement that is not cancelled (FeeSign 1 or 3), or empty.
QString ValidSettlement(QSqlDatabase& db, const QString& hospID);

// Sum of the stay's unsettled fee lines (reversal lines included).
rtl::Currency UnsettledLines(QSqlDatabase& db, const QString& hospID);
// Sum of the stay's unsettled payment lines (refunds included).
rtl::Currency UnsettledPayLines(QSqlDatabase& db, const QString& hospID);

// Totals by channel of prepayments.
struct ChannelTotals
{
    rtl::Currency Cash, Pos, WX, ZFB;
    rtl::Currency Sum() const { return Cash + Pos + WX + ZFB; }
};

// The listed prepayments, each required to be the stay's and unused; refuses naming the first
// that is not.
ChannelTotals ListedPrepayments(QSqlDatabase& db, const QString& hospID, const QStringList& payIDs);
// The stay's unused prepayments among those listed; the others are left out.
ChannelTotals UnusedPrepayments(QSqlDatabase& db, const QString& hospID, const QStringList& payIDs);
// Writes hospFeeID into each listed prepayment of the stay not used yet; refuses naming the
// first listed that another settlement took.
void UsePrepayments(QSqlDatabase& db, const QString& hospID, const QStringList& payIDs,
                    const QString& hospFeeID, const QString& what);

// The refund of amount over the channels: none for an amount of 0 or less; else cash first
// (when asked) up to its total, then card terminal, WeChat and Alipay each up to its total,
// the rest in cash. The four parts add up to the amount.
ChannelTotals SplitRefund(const rtl::Currency& amount, const ChannelTotals& available, bool cashFirst);

} // namespace ozyserver::hosp::money
