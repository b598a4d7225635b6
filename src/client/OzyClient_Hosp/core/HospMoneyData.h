#pragma once
// The inpatient money tables the cashier's views open by their own canned conditions: the
// settlements ("Hosp_FeeMaster") and the prepayments ("Hosp_Payment"). Both work over
// OzyConnection; the (owner) constructors take the class's own service and logical name, the
// four-argument ones are those the data container makes its objects with. Every open closes
// first and replaces the where condition.

#include "client/OzyClient_Hosp/core/HospData.h"

#include <QDateTime>
#include <QString>

// Settlements: HospFeeID (the invoice number), HospID, FeeSign (1 settled, 3 on account),
// FeeTime, OpID, BalanceID (0 until handed in), PayMoney, SelectFlag.
class TcdHospFeeMaster : public TCustomData
{
    Q_OBJECT
public:
    TcdHospFeeMaster(QObject* AOwner, TDataConnection* ADataConnection, const QString& AServiceName,
                     const QString& ALogicalName);
    explicit TcdHospFeeMaster(QObject* AOwner);

    // BalanceID = ABalanceID: the rows of one hand-in bill.
    void OpenByBalance(int ABalanceID);
    // HospFeeID = AHospFeeID: one invoice.
    void OpenByHospFeeID(const QString& AHospFeeID);
    // HospID = AHospID: every settlement of the patient ('' gives an empty list).
    void OpenByHospID(const QString& AHospID);
    // HospID = AHospID and FeeSign = 1: the patient's settled invoices.
    void OpenSettled(const QString& AHospID);
    // HospID = AHospID and FeeSign = 3: the patient's on-account invoices.
    void OpenSignBill(const QString& AHospID);
    // BalanceID = 0 and FeeTime <= AEndDate and OpID = AOpID and FeeSign <> 3 (no on-account
    // invoice): what the operator has to hand in.
    void OpenForBalance(const QString& AOpID, const QDateTime& AEndDate);
};

// Prepayments: PayID (YYYYMMDD + 4 digits), HospID, HospFeeID ('' until a settlement uses it),
// PayTime, BalanceID, OpID, PayMoney, PatientName, TrID, PowerTranID, SelectFlag.
class TcdHospPayment : public TCustomData
{
    Q_OBJECT
public:
    TcdHospPayment(QObject* AOwner, TDataConnection* ADataConnection, const QString& AServiceName,
                   const QString& ALogicalName);
    explicit TcdHospPayment(QObject* AOwner);

    // BalanceID = ABalanceID: the rows of one hand-in bill.
    void OpenByBalance(int ABalanceID);
    // PayTime <= AEndDate and BalanceID = 0 and OpID = AOpID: what the operator has to hand in.
    void OpenForBalance(const QString& AOpID, const QDateTime& AEndDate);
    // Where text "HospID='<AHospID>' and HospFeeID=''": the prepayments no settlement used yet
    // ('' gives an empty list, which the dialogs are built with).
    void OpenUnsettled(const QString& AHospID);
};
