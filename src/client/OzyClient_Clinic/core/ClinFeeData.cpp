/*
 * Keeps the payment figures of an outpatient invoice header consistent on the client and opens
 * invoice headers and lines by number, balance, date range or operator. ApplyTableAttributes reads
 * the ReturnFlag attribute and hooks the money fields, so that changing an amount recomputes
 * CashMoney, a change of CashMoney sets GetMoney and ChargeMoney, and a change of GetMoney
 * recomputes ChargeMoney. The header table keeps no change log, so these values stay in the
 * working record. The line class picks a server query number and passes the current user's office
 * and ID with the dates.
 */
#include "client/OzyClient_Clinic/core/ClinData.h"

#include "client/OzyClient_Clinic/core/ClinDataSupport.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"

using namespace clindata;
using Op = TDABinaryOperator;

namespace {

const QString kSumPrice = QStringLiteral("SumPrice");
const QString kCashMoney = QStringLiteral("CashMoney");
const QString kChargeMoney = QStringLiteral("ChargeMoney");
const QString kGetMoney = QStringLiteral("GetMoney");
const QString kPosMoney = QStringLiteral("PosMoney");
const QString kYBMoney = QStringLiteral("YBMoney");
const QString kDiscountMoney = QStringLiteral("DiscountMoney");
const QString kETCMoney1 = QStringLiteral("ETCMoney1");
const QString kETCMoney2 = QStringLiteral("ETCMoney2");
const QString kETCMoney3 = QStringLiteral("ETCMoney3");

} // namespace

// Invoice headers ----------------------------------------------------------------------------

TcdClinFeeMaster::TcdClinFeeMaster(QObject* AOwner, const QString& ALogicalName)
    : TCustomData(AOwner, OzyConnection, ClinicServiceName, ALogicalName)
{
}

// m_returnFlag is set only in ApplyTableAttributes, so Table() is called before the flag is read.
bool TcdClinFeeMaster::ReturnFlag()
{
    Table();
    return m_returnFlag;
}

void TcdClinFeeMaster::ApplyTableAttributes()
{
    TCustomData::ApplyTableAttributes();
    da::TDADataTable* t = Table();
    // An attribute that is missing or cannot be read as a boolean counts as a sale, not a refund.
    m_returnFlag =
        rtl::StrToBoolDef(t->CustomAttributes().Values(QStringLiteral("ReturnFlag")).trimmed(), false);
    // A working record: its values go to the stored procedures, never into the table.
    t->SetLogChanges(false);
    // A field that the table lacks gets no handler and raises no error.
    auto hook = [t](const QString& AName, std::function<void(da::TDAField*)> AHandler) {
        if (da::TDAField* f = t->FindField(AName))
            f->OnChange = std::move(AHandler);
    };
    // Worked example: SumPrice 100, DiscountMoney 10, YBMoney 30, PosMoney 20 and the three ETC
    // amounts at 0 give CashMoney 100-10-30-20 = 40.
    for (const QString& name : {kSumPrice, kYBMoney, kDiscountMoney})
        hook(name, [this](da::TDAField*) { RecalcCashMoney(); });
    hook(kPosMoney, [this](da::TDAField* AField) {
        RecalcCashMoney();
        if (OnPosMoneyChange)
            OnPosMoneyChange(AField);
    });
    for (const QString& name : {kETCMoney1, kETCMoney2, kETCMoney3})
        hook(name, [this](da::TDAField* AField) {
            RecalcCashMoney();
            if (OnOtherMoneyChange)
                OnOtherMoneyChange(AField);
        });
    // On a sale, if the patient hands over 50 against a CashMoney of 40, ChargeMoney becomes 10.
    hook(kGetMoney, [this](da::TDAField* AField) {
        RecalcChargeMoney();
        if (OnGetMoneyChange)
            OnGetMoneyChange(AField);
    });
    // The CashMoney handler closes the chain: every amount hook above ends in SetCashMoney, which
    // leads here.
    hook(kCashMoney, [this](da::TDAField*) { CashMoneyChanged(); });
}

void TcdClinFeeMaster::RecalcCashMoney()
{
    // Any of the seven amounts feeds in, so each of them is hooked in ApplyTableAttributes.
    SetCashMoney(SumPrice() - DiscountMoney() - YBMoney() - PosMoney() - ETCMoney1() - ETCMoney2() -
                 ETCMoney3());
}

void TcdClinFeeMaster::RecalcChargeMoney()
{
    // The change handed back; on a refund what the patient gets besides the cash refunded.
    SetChargeMoney(m_returnFlag ? CashMoney() + GetMoney() : GetMoney() - CashMoney());
}

// On a sale, GetMoney is set equal to CashMoney, so ChargeMoney comes out 0 until the patient's
// amount is entered. On a refund, GetMoney is kept and only ChargeMoney is recomputed.
void TcdClinFeeMaster::CashMoneyChanged()
{
    if (m_returnFlag) {
        RecalcChargeMoney();
        return;
    }
    SetGetMoney(CashMoney());
    // GetMoney() is read back after the set, so ChargeMoney uses the value now stored in the
    // field.
    SetChargeMoney(GetMoney() - CashMoney());
}

rtl::Currency TcdClinFeeMaster::SumPrice()
{
    return AsCurrency(kSumPrice);
}
void TcdClinFeeMaster::SetSumPrice(rtl::Currency v)
{
    SetAsCurrency(kSumPrice, v);
}
rtl::Currency TcdClinFeeMaster::CashMoney()
{
    return AsCurrency(kCashMoney);
}
void TcdClinFeeMaster::SetCashMoney(rtl::Currency v)
{
    SetAsCurrency(kCashMoney, v);
}
rtl::Currency TcdClinFeeMaster::ChargeMoney()
{
    return AsCurrency(kChargeMoney);
}
void TcdClinFeeMaster::SetChargeMoney(rtl::Currency v)
{
    SetAsCurrency(kChargeMoney, v);
}
rtl::Currency TcdClinFeeMaster::GetMoney()
{
    return AsCurrency(kGetMoney);
}
void TcdClinFeeMaster::SetGetMoney(rtl::Currency v)
{
    SetAsCurrency(kGetMoney, v);
}
rtl::Currency TcdClinFeeMaster::PosMoney()
{
    return AsCurrency(kPosMoney);
}
void TcdClinFeeMaster::SetPosMoney(rtl::Currency v)
{
    SetAsCurrency(kPosMoney, v);
}
rtl::Currency TcdClinFeeMaster::YBMoney()
{
    return AsCurrency(kYBMoney);
}
void TcdClinFeeMaster::SetYBMoney(rtl::Currency v)
{
    SetAsCurrency(kYBMoney, v);
}
rtl::Currency TcdClinFeeMaster::DiscountMoney()
{
    return AsCurrency(kDiscountMoney);
}
void TcdClinFeeMaster::SetDiscountMoney(rtl::Currency v)
{
    SetAsCurrency(kDiscountMoney, v);
}
rtl::Currency TcdClinFeeMaster::ETCMoney1()
{
    return AsCurrency(kETCMoney1);
}
void TcdClinFeeMaster::SetETCMoney1(rtl::Currency v)
{
    SetAsCurrency(kETCMoney1, v);
}
rtl::Currency TcdClinFeeMaster::ETCMoney2()
{
    return AsCurrency(kETCMoney2);
}
void TcdClinFeeMaster::SetETCMoney2(rtl::Currency v)
{
    SetAsCurrency(kETCMoney2, v);
}
rtl::Currency TcdClinFeeMaster::ETCMoney3()
{
    return AsCurrency(kETCMoney3);
}
void TcdClinFeeMaster::SetETCMoney3(rtl::Currency v)
{
    SetAsCurrency(kETCMoney3, v);
}
QString TcdClinFeeMaster::ETCType1()
{
    return AsString(QStringLiteral("ETCType1"));
}
void TcdClinFeeMaster::SetETCType1(const QString& v)
{
    SetAsString(QStringLiteral("ETCType1"), v);
}
QString TcdClinFeeMaster::ETCType2()
{
    return AsString(QStringLiteral("ETCType2"));
}
void TcdClinFeeMaster::SetETCType2(const QString& v)
{
    SetAsString(QStringLiteral("ETCType2"), v);
}
QString TcdClinFeeMaster::ETCType3()
{
    return AsString(QStringLiteral("ETCType3"));
}
void TcdClinFeeMaster::SetETCType3(const QString& v)
{
    SetAsString(QStringLiteral("ETCType3"), v);
}
QString TcdClinFeeMaster::ETCCode1()
{
    return AsString(QStringLiteral("ETCCode1"));
}
void TcdClinFeeMaster::SetETCCode1(const QString& v)
{
    SetAsString(QStringLiteral("ETCCode1"), v);
}
QString TcdClinFeeMaster::ETCCode2()
{
    return AsString(QStringLiteral("ETCCode2"));
}
void TcdClinFeeMaster::SetETCCode2(const QString& v)
{
    SetAsString(QStringLiteral("ETCCode2"), v);
}
QString TcdClinFeeMaster::ETCCode3()
{
    return AsString(QStringLiteral("ETCCode3"));
}
void TcdClinFeeMaster::SetETCCode3(const QString& v)
{
    SetAsString(QStringLiteral("ETCCode3"), v);
}
int TcdClinFeeMaster::FeeTypeID()
{
    return AsInteger(QStringLiteral("FeeTypeID"));
}
void TcdClinFeeMaster::SetFeeTypeID(int v)
{
    SetAsInteger(QStringLiteral("FeeTypeID"), v);
}
int TcdClinFeeMaster::YBID()
{
    return AsInteger(QStringLiteral("YBID"));
}
void TcdClinFeeMaster::SetYBID(int v)
{
    SetAsInteger(QStringLiteral("YBID"), v);
}

QString TcdClinFeeMaster::ClinFeeID()
{
    da::TDADataTable* t = Table();
    // An inactive table, or a browsed table with no rows, has no current invoice, so the result is
    // empty. In insert state the field is read even on an empty table.
    if (!t->Active() || (t->State() == da::TDatasetState::dsBrowse && t->IsEmpty()))
        return QString();
    return AsString(QStringLiteral("ClinFeeID"));
}

void TcdClinFeeMaster::OpenByClinFeeID(const QString& AClinFeeID)
{
    OpenByList({QStringLiteral("ClinFeeID")}, {AClinFeeID}, {Op::dboEqual}, {});
}

void TcdClinFeeMaster::OpenByBalanceID(int ABalanceID)
{
    OpenByList({QStringLiteral("BalanceID")}, {ABalanceID}, {Op::dboEqual}, {});
}

void TcdClinFeeMaster::OpenForQuery(const QDateTime& ABeginDate, const QDateTime& AEndDate)
{
    // Invoice numbers begin with their day: the text of the day after the end is greater than
    // every number of the end day and smaller than every number of that next day.
    const QString from = DayText(ABeginDate.date());
    const QString upTo = DayText(AEndDate.date().addDays(1));
    // With access 4050 every operator's invoices are listed; otherwise the OpID condition limits
    // the list to the current user's own invoices.
    if (UserHasAccess(QStringLiteral("4050"))) {
        OpenByList({QStringLiteral("ClinFeeID"), QStringLiteral("ClinFeeID")}, {from, upTo},
                   {Op::dboGreaterOrEqual, Op::dboLessOrEqual}, {Op::dboAnd});
        return;
    }
    OpenByList({QStringLiteral("ClinFeeID"), QStringLiteral("ClinFeeID"), QStringLiteral("OpID")},
               {from, upTo, UserID()}, {Op::dboGreaterOrEqual, Op::dboLessOrEqual, Op::dboEqual},
               {Op::dboAnd, Op::dboAnd});
}

void TcdClinFeeMaster::OpenForBalance(const QString& AOpID, const QDateTime& AEndDate)
{
    // Only an upper bound on the number is used, so this lists every invoice of AOpID with
    // BalanceID 0 up to and including AEndDate's day, however old.
    OpenByList({QStringLiteral("ClinFeeID"), QStringLiteral("BalanceID"), QStringLiteral("OpID")},
               {DayText(AEndDate.date().addDays(1)), 0, AOpID},
               {Op::dboLessOrEqual, Op::dboEqual, Op::dboEqual}, {Op::dboAnd, Op::dboAnd});
}

// Invoice lines ------------------------------------------------------------------------------

TcdClinFeeDetail::TcdClinFeeDetail(QObject* AOwner, const QString& ALogicalName)
    : TCustomData(AOwner, OzyConnection, ClinicServiceName, ALogicalName)
{
}

void TcdClinFeeDetail::OpenQuery(int AQueryID, const QString& AValue, const QDateTime& ABeginDate,
                                 const QDateTime& AEndDate)
{
    // OfficeID and OpID come from the logged-in user and are empty when there is none.
    OpenByParam({QStringLiteral("OfficeID"), QStringLiteral("OpID"), QStringLiteral("QueryID"),
                 QStringLiteral("Value"), QStringLiteral("BeginDate"), QStringLiteral("EndDate")},
                {UserOfficeID(), UserID(), AQueryID, AValue, ABeginDate, AEndDate});
}

void TcdClinFeeDetail::OpenByClinFeeID(const QString& AClinFeeID)
{
    // The query takes dates even when it looks up by number, so the current time is given for
    // both.
    const QDateTime now = rtl::Now();
    OpenQuery(1, AClinFeeID, now, now);
}

void TcdClinFeeDetail::OpenByDate(const QDateTime& ABeginDate, const QDateTime& AEndDate)
{
    // The tests run in order and the first match wins: access 4050 gives 2, a clinic office 3,
    // office 03 gives 5, and anyone else 6.
    int queryID = 6;
    if (UserHasAccess(QStringLiteral("4050")))
        queryID = 2;
    else if (OzyUser && OzyUser->IsClinicOffice())
        queryID = 3;
    else if (OzyUser && OzyUser->IsOffice03())
        queryID = 5;
    // The end moves one day later, so an end date of the 5th also reaches times on the 5th after
    // its clock time.
    OpenQuery(queryID, QString(), ABeginDate, AEndDate.addDays(1));
}
