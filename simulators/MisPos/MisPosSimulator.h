#pragma once
// TMisPosSimulator: a payment terminal without hardware. Every method of IMisPosClinFee answers
// as the outcome set for it says (approve by default): approve gives a numeric transaction or
// refund number (or the one set with SetNextTranID), decline gives the empty number or false,
// fail raises "支付终端通讯失败". Each call is recorded with its arguments, so tests can check
// what reached the terminal and in which order.
//
// InstallMisPosSimulator puts one into OzyClinService->MisPosClinFee when the client's
// configuration asks for it: section "MisPos", key "Simulator" true.

#include "client/OzyClient_Clinic/ClinPlugins.h"

#include "platform/rtl/Currency.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

namespace rtl {
class TIniFile;
}

enum class TMisPosOutcome { Approve, Decline, Fail };

struct TMisPosCall
{
    QString Method;
    QString ClinID;
    QString PayID;       // the payment number given (the new one for a refund commit)
    QString PayTypeID;   // of the payment record or line
    rtl::Currency Money; // PayMoney of the payment record or line
    QString Number;      // TranID or RefundOrderID answered, or the one given to a commit
};

class TMisPosSimulator : public IMisPosClinFee
{
public:
    TMisPosSimulator();
    ~TMisPosSimulator() override;

    // AMethod is the interface's method name ("ClinRegPay", "ClinRegRefundCommit", ...).
    void SetOutcome(const QString& AMethod, TMisPosOutcome AOutcome);
    TMisPosOutcome Outcome(const QString& AMethod) const;
    // The next approved ClinFeePay or ClinRegPay answers this number (once), e.g. one that is
    // no number.
    void SetNextTranID(const QString& ATranID) { m_nextTranID = ATranID; }
    // What GetIsTranCancel answers (1: the terminal cancelled the transaction).
    void SetTranCancel(int AValue) { m_tranCancel = AValue; }
    const QList<TMisPosCall>& Calls() const { return m_calls; }
    QStringList CallNames() const;
    void ClearCalls() { m_calls.clear(); }

    void ClinFeePay(TCustomData* APayment, const QString& APayID, QString& ATranID) override;
    void ClinFeePayFinish(const QString& AClinID, const QString& APayID, int AFlag) override;
    void ClinFeePayRollback(TCustomData* APayment) override;
    void ClinFeePayCommit(TCustomData* APayment) override;
    void ClinFeeRefund(TCustomData* APaymentLine, QString& ARefundOrderID) override;
    bool ClinFeeRefundCommit(TCustomData* APaymentLine, const QString& ARefundOrderID,
                             const QString& ANewPayID) override;
    void ClinFeePayQuery(TCustomData* APayments) override;
    void ClinRegPay(TCustomData* APayment, const QString& APayID, QString& ATranID) override;
    void ClinRegPayFinish(const QString& AClinID, const QString& APayID, int AFlag) override;
    void ClinRegPayRollback(TCustomData* APayment) override;
    void ClinRegPayCommit(TCustomData* APayment) override;
    void ClinRegRefund(TCustomData* APaymentLine, QString& ARefundOrderID) override;
    bool ClinRegRefundCommit(TCustomData* APaymentLine, const QString& ARefundOrderID,
                             const QString& ANewPayID) override;
    int GetIsTranCancel() override;

private:
    // Records the call; raises for a failing method; true when it approves.
    bool Step(const QString& AMethod, TCustomData* AData, const QString& AClinID, const QString& APayID,
              const QString& ANumber = {});
    QString NewNumber();

    QHash<QString, TMisPosOutcome> m_outcomes;
    QList<TMisPosCall> m_calls;
    QString m_nextTranID;
    int m_tranCancel = 1;
    qint64 m_serial = 0;
};

// The configuration switch and the hook of the client program: when AConfig says so, a new
// simulator is installed into OzyClinService (which must exist) and returned; else nullptr and
// the slot is left as it was. The caller keeps the simulator and calls RemoveMisPosSimulator
// before it frees it.
std::unique_ptr<TMisPosSimulator> InstallMisPosSimulator(const rtl::TIniFile* AConfig);
void RemoveMisPosSimulator(TMisPosSimulator* ASimulator);
