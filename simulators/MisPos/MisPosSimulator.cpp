/*
 * Simulates a payment terminal in memory. Every interface method goes through Step, which records
 * a TMisPosCall built from its arguments and the payment record's fields, then answers with the
 * outcome set for that method name. Pay and refund methods make a number only when Step approves,
 * then write it into the call just recorded. Commit, rollback and finish methods pass on the
 * number they receive instead. InstallMisPosSimulator and RemoveMisPosSimulator attach and detach
 * an instance through OzyClinService->MisPosClinFee.
 */
#include "simulators/MisPos/MisPosSimulator.h"

#include "client/OzyClient_Clinic/OzyClient_Clinic.h"

#include "framework/App_DAModel/CustomData.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFile.h"

#include <QDateTime>

#include <utility>

namespace {

// Gives an empty string when there is no data object, its table is closed or it lacks the field,
// so the Finish and GetIsTranCancel calls, which pass nullptr, still record a call.
QString Text(TCustomData* AData, const QString& AField)
{
    if (!AData || !AData->Table()->Active() || !AData->Table()->FindField(AField))
        return {};
    return AData->AsString(AField);
}

// Uses the same guards for PayMoney and gives a default-constructed Currency when any of them
// fails.
rtl::Currency Money(TCustomData* AData)
{
    if (!AData || !AData->Table()->Active() || !AData->Table()->FindField(QStringLiteral("PayMoney")))
        return {};
    return AData->AsCurrency(QStringLiteral("PayMoney"));
}

} // namespace

TMisPosSimulator::TMisPosSimulator() = default;
TMisPosSimulator::~TMisPosSimulator() = default;

void TMisPosSimulator::SetOutcome(const QString& AMethod, TMisPosOutcome AOutcome)
{
    m_outcomes.insert(AMethod, AOutcome);
}

TMisPosOutcome TMisPosSimulator::Outcome(const QString& AMethod) const
{
    // A method that was never given an outcome approves.
    return m_outcomes.value(AMethod, TMisPosOutcome::Approve);
}

QStringList TMisPosSimulator::CallNames() const
{
    QStringList names;
    for (const TMisPosCall& call : m_calls)
        names << call.Method;
    return names;
}

// Builds the time of day to the second followed by this run's serial padded to four digits, e.g.
// the first number at 14:03:07 is "1403070001".
QString TMisPosSimulator::NewNumber()
{
    // Numeric, unique within the run and across runs of one day.
    return QDateTime::currentDateTime().toString(QStringLiteral("HHmmss")) +
           QStringLiteral("%1").arg(++m_serial, 4, 10, QLatin1Char('0'));
}

// A non-empty AClinID wins over the record's ClinID field, so the Finish methods can record a
// ClinID without a record.
bool TMisPosSimulator::Step(const QString& AMethod, TCustomData* AData, const QString& AClinID,
                            const QString& APayID, const QString& ANumber)
{
    TMisPosCall call;
    call.Method = AMethod;
    call.ClinID = AClinID.isEmpty() ? Text(AData, QStringLiteral("ClinID")) : AClinID;
    call.PayID = APayID;
    call.PayTypeID = Text(AData, QStringLiteral("PayTypeID"));
    call.Money = Money(AData);
    call.Number = ANumber;
    // The call is appended before the outcome is looked at, so declined and failing calls also
    // show in Calls().
    m_calls.append(call);
    switch (Outcome(AMethod)) {
    case TMisPosOutcome::Approve:
        return true;
    case TMisPosOutcome::Decline:
        return false;
    case TMisPosOutcome::Fail:
        break;
    }
    // Fail leaves the switch and ends here, as would a value outside the three cases.
    throw rtl::Exception(QStringLiteral("支付终端通讯失败"));
}

void TMisPosSimulator::ClinFeePay(TCustomData* APayment, const QString& APayID, QString& ATranID)
{
    ATranID.clear();
    if (Step(QStringLiteral("ClinFeePay"), APayment, {}, APayID)) {
        // std::exchange hands over the preset number and empties it, so it is used by one approval
        // only; later approvals make a fresh number again.
        ATranID = m_nextTranID.isEmpty() ? NewNumber() : std::exchange(m_nextTranID, QString());
        // last() is the call Step appended just above, which was recorded with no number.
        m_calls.last().Number = ATranID;
    }
}

void TMisPosSimulator::ClinFeePayFinish(const QString& AClinID, const QString& APayID, int AFlag)
{
    // The flag is recorded as the call's Number.
    Step(QStringLiteral("ClinFeePayFinish"), nullptr, AClinID, APayID, QString::number(AFlag));
}

void TMisPosSimulator::ClinFeePayRollback(TCustomData* APayment)
{
    // Both the pay ID and the PowerTranID to roll back come from the record's current row.
    Step(QStringLiteral("ClinFeePayRollback"), APayment, {}, Text(APayment, QStringLiteral("PayID")),
         Text(APayment, QStringLiteral("PowerTranID")));
}

void TMisPosSimulator::ClinFeePayCommit(TCustomData* APayment)
{
    Step(QStringLiteral("ClinFeePayCommit"), APayment, {}, Text(APayment, QStringLiteral("PayID")),
         Text(APayment, QStringLiteral("PowerTranID")));
}

void TMisPosSimulator::ClinFeeRefund(TCustomData* APaymentLine, QString& ARefundOrderID)
{
    ARefundOrderID.clear();
    if (Step(QStringLiteral("ClinFeeRefund"), APaymentLine, {},
             Text(APaymentLine, QStringLiteral("PayID")))) {
        // Refund numbers are always generated; SetNextTranID does not affect them.
        ARefundOrderID = NewNumber();
        m_calls.last().Number = ARefundOrderID;
    }
}

bool TMisPosSimulator::ClinFeeRefundCommit(TCustomData* APaymentLine, const QString& ARefundOrderID,
                                           const QString& ANewPayID)
{
    // The new pay ID is recorded as PayID and the refund order ID as Number.
    return Step(QStringLiteral("ClinFeeRefundCommit"), APaymentLine, {}, ANewPayID, ARefundOrderID);
}

void TMisPosSimulator::ClinFeePayQuery(TCustomData* APayments)
{
    // Only the PayID of APayments' current row is recorded.
    Step(QStringLiteral("ClinFeePayQuery"), APayments, {}, Text(APayments, QStringLiteral("PayID")));
}

void TMisPosSimulator::ClinRegPay(TCustomData* APayment, const QString& APayID, QString& ATranID)
{
    ATranID.clear();
    if (Step(QStringLiteral("ClinRegPay"), APayment, {}, APayID)) {
        ATranID = m_nextTranID.isEmpty() ? NewNumber() : std::exchange(m_nextTranID, QString());
        m_calls.last().Number = ATranID;
    }
}

void TMisPosSimulator::ClinRegPayFinish(const QString& AClinID, const QString& APayID, int AFlag)
{
    Step(QStringLiteral("ClinRegPayFinish"), nullptr, AClinID, APayID, QString::number(AFlag));
}

void TMisPosSimulator::ClinRegPayRollback(TCustomData* APayment)
{
    Step(QStringLiteral("ClinRegPayRollback"), APayment, {}, Text(APayment, QStringLiteral("PayID")),
         Text(APayment, QStringLiteral("PowerTranID")));
}

void TMisPosSimulator::ClinRegPayCommit(TCustomData* APayment)
{
    Step(QStringLiteral("ClinRegPayCommit"), APayment, {}, Text(APayment, QStringLiteral("PayID")),
         Text(APayment, QStringLiteral("PowerTranID")));
}

void TMisPosSimulator::ClinRegRefund(TCustomData* APaymentLine, QString& ARefundOrderID)
{
    ARefundOrderID.clear();
    if (Step(QStringLiteral("ClinRegRefund"), APaymentLine, {},
             Text(APaymentLine, QStringLiteral("PayID")))) {
        ARefundOrderID = NewNumber();
        m_calls.last().Number = ARefundOrderID;
    }
}

bool TMisPosSimulator::ClinRegRefundCommit(TCustomData* APaymentLine, const QString& ARefundOrderID,
                                           const QString& ANewPayID)
{
    return Step(QStringLiteral("ClinRegRefundCommit"), APaymentLine, {}, ANewPayID, ARefundOrderID);
}

int TMisPosSimulator::GetIsTranCancel()
{
    // The current value, 1 unless SetTranCancel changed it, is recorded as Number. A Fail outcome
    // raises before it is returned, while Decline still returns it.
    Step(QStringLiteral("GetIsTranCancel"), nullptr, {}, {}, QString::number(m_tranCancel));
    return m_tranCancel;
}

std::unique_ptr<TMisPosSimulator> InstallMisPosSimulator(const rtl::TIniFile* AConfig)
{
    // Returns nullptr without touching the slot unless there is a config, an existing service and
    // the "MisPos"/"Simulator" key read as true.
    if (!AConfig || !OzyClinService ||
        !AConfig->ReadBool(QStringLiteral("MisPos"), QStringLiteral("Simulator"), false))
        return nullptr;
    auto simulator = std::make_unique<TMisPosSimulator>();
    // The service holds only a raw pointer; the returned unique_ptr owns the simulator.
    OzyClinService->MisPosClinFee = simulator.get();
    return simulator;
}

void RemoveMisPosSimulator(TMisPosSimulator* ASimulator)
{
    // Clears the slot only while it still points at this simulator, so a terminal installed after
    // it is left in place.
    if (ASimulator && OzyClinService && OzyClinService->MisPosClinFee == ASimulator)
        OzyClinService->MisPosClinFee = nullptr;
}
