/*
 * Opens the cashier's settlement and prepayment tables by fixed conditions. Each Open method hands
 * OpenByList four lists that line up by position: field names, values, comparison operators, and
 * the joiners between conditions. In every call here there is one joiner fewer than fields, so a
 * single condition passes an empty joiner list. OpenUnsettled alone writes its where text by hand.
 * The owner-only constructors delegate to the four-argument ones with OzyConnection,
 * HospServiceName and the table's logical name.
 */
#include "client/OzyClient_Hosp/core/HospMoneyData.h"

#include "platform/rtl/SysUtils.h"

using Op = TDABinaryOperator;

TcdHospFeeMaster::TcdHospFeeMaster(QObject* AOwner, TDataConnection* ADataConnection,
                                   const QString& AServiceName, const QString& ALogicalName)
    : TCustomData(AOwner, ADataConnection, AServiceName, ALogicalName)
{
}

TcdHospFeeMaster::TcdHospFeeMaster(QObject* AOwner)
    : TcdHospFeeMaster(AOwner, OzyConnection, HospServiceName, QStringLiteral("Hosp_FeeMaster"))
{
}

void TcdHospFeeMaster::OpenByBalance(int ABalanceID)
{
    OpenByList({QStringLiteral("BalanceID")}, {ABalanceID}, {Op::dboEqual}, {});
}

void TcdHospFeeMaster::OpenByHospFeeID(const QString& AHospFeeID)
{
    OpenByList({QStringLiteral("HospFeeID")}, {AHospFeeID}, {Op::dboEqual}, {});
}

void TcdHospFeeMaster::OpenByHospID(const QString& AHospID)
{
    OpenByList({QStringLiteral("HospID")}, {AHospID}, {Op::dboEqual}, {});
}

void TcdHospFeeMaster::OpenSettled(const QString& AHospID)
{
    OpenByList({QStringLiteral("HospID"), QStringLiteral("FeeSign")}, {AHospID, 1},
               {Op::dboEqual, Op::dboEqual}, {Op::dboAnd});
}

void TcdHospFeeMaster::OpenSignBill(const QString& AHospID)
{
    OpenByList({QStringLiteral("HospID"), QStringLiteral("FeeSign")}, {AHospID, 3},
               {Op::dboEqual, Op::dboEqual}, {Op::dboAnd});
}

// Field, value and operator are paired by position. For example, the fourth triple reads FeeSign
// <> 3, and FeeTime <= AEndDate keeps a row stamped exactly at the end moment.
void TcdHospFeeMaster::OpenForBalance(const QString& AOpID, const QDateTime& AEndDate)
{
    // An on-account invoice is handed in once it is signed off: the hand-in leaves it out, so
    // the list does too.
    OpenByList({QStringLiteral("BalanceID"), QStringLiteral("FeeTime"), QStringLiteral("OpID"),
                QStringLiteral("FeeSign")},
               {0, AEndDate, AOpID, 3}, {Op::dboEqual, Op::dboLessOrEqual, Op::dboEqual, Op::dboNotEqual},
               {Op::dboAnd, Op::dboAnd, Op::dboAnd});
}

TcdHospPayment::TcdHospPayment(QObject* AOwner, TDataConnection* ADataConnection, const QString& AServiceName,
                               const QString& ALogicalName)
    : TCustomData(AOwner, ADataConnection, AServiceName, ALogicalName)
{
}

TcdHospPayment::TcdHospPayment(QObject* AOwner)
    : TcdHospPayment(AOwner, OzyConnection, HospServiceName, QStringLiteral("Hosp_Payment"))
{
}

void TcdHospPayment::OpenByBalance(int ABalanceID)
{
    OpenByList({QStringLiteral("BalanceID")}, {ABalanceID}, {Op::dboEqual}, {});
}

void TcdHospPayment::OpenForBalance(const QString& AOpID, const QDateTime& AEndDate)
{
    // Time comes first here, unlike the settlement version, but the position pairing gives the
    // same shape: PayTime <= AEndDate and BalanceID = 0 and OpID = AOpID.
    OpenByList({QStringLiteral("PayTime"), QStringLiteral("BalanceID"), QStringLiteral("OpID")},
               {AEndDate, 0, AOpID}, {Op::dboLessOrEqual, Op::dboEqual, Op::dboEqual},
               {Op::dboAnd, Op::dboAnd});
}

void TcdHospPayment::OpenUnsettled(const QString& AHospID)
{
    // The patient ID goes through rtl::QuotedStr. HospFeeID='' compares with the empty string, so
    // under SQL rules a row whose HospFeeID is NULL does not match.
    OpenByWhereText(QStringLiteral("HospID=") + rtl::QuotedStr(AHospID) +
                    QStringLiteral(" and HospFeeID=''"));
}
