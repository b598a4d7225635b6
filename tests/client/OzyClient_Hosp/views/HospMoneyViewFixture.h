#pragma once
// The inpatient cashier's views against the reference server (both databases): the cashier
// logged in, an admission and discharge list positioned on a demo stay to call the views with,
// and stand-in card terminals and audit that record what they are asked.

#include "tests/client/OzyClient_Hosp/views/HospViewFixture.h"
#include "tests/support/QtPrinters.h"

#include "client/OzyClient_Hosp/HospPlugins.h"
#include "client/OzyClient_Hosp/views/HospPatientViews.h"
#include "client/OzyClient_Hosp/views/HospPaymentViews.h"

#include "platform/rtl/Currency.h"

#include <QStringList>

namespace testsupport {

// The demo's inpatient cashier (office 0303) and a stay on ward 2001 with no settlement.
inline const QString Cashier = QStringLiteral("zs01");
inline const QString OpenStay = QStringLiteral("2026000005");

// Records every call as "Method:arguments"; PosPay answers TranID.
class FakeFeePos : public IMisPosHospFee
{
public:
    QStringList calls;
    QString TranID;
    void PosPay(TCustomData*, const QString& OrderNo, QString& ATranID) override
    {
        calls << QStringLiteral("PosPay:") + OrderNo;
        ATranID = TranID;
    }
    void PosPaid(const QString& HospID, const QString& PayID, int Flag) override
    {
        calls << QStringLiteral("PosPaid:%1,%2,%3").arg(HospID, PayID).arg(Flag);
    }
    void PosReverse(TCustomData*) override { calls << QStringLiteral("PosReverse"); }
    void PosQuery(TCustomData* Lines) override
    {
        calls << QStringLiteral("PosQuery:%1").arg(Lines ? Lines->RecordCount() : -1);
    }
    void PosConfirm(TCustomData*) override { calls << QStringLiteral("PosConfirm"); }
};

class FakePrepayPos : public IMisPosHospPrepay
{
public:
    QStringList calls;
    void PosPaid(const QString& HospID, const QString& PayID, int Flag) override
    {
        calls << QStringLiteral("PosPaid:%1,%2,%3").arg(HospID, PayID).arg(Flag);
    }
    void PosReverse(TCustomData*) override { calls << QStringLiteral("PosReverse"); }
    void PosConfirm(TCustomData*) override { calls << QStringLiteral("PosConfirm"); }
};

class FakeAudit : public IZNSHHospAdviceAudit
{
public:
    QStringList calls;
    bool AuditAdvice(const QString&, TCustomData*) override { return true; }
    void ItemsCancelled(TCustomData* Data) override
    {
        calls << QStringLiteral("ItemsCancelled:") + Data->AsString(QStringLiteral("FeeDetailID"));
    }
    bool AuditApply(const QString&, TCustomData*) override { return true; }
    void AdviceExecuted(const QString& HospID, const QString& AdviceIDList, const QDateTime& FeeDate) override
    {
        calls << QStringLiteral("AdviceExecuted:%1,%2,%3")
                     .arg(HospID, AdviceIDList, FeeDate.toString(QStringLiteral("yyyy-MM-dd")));
    }
    bool AuditDischarge(const QString&) override { return true; }
    void ShowAudit(const QString&) override {}
};

class HospMoneyViewFixture : public HospViewFixture
{
protected:
    void TearDown() override
    {
        if (OzyHospService) {
            OzyHospService->MisPosHospFee = nullptr;
            OzyHospService->MisPosHospPrepay = nullptr;
            OzyHospService->ZNSHHospAdviceAudit = nullptr;
        }
        HospViewFixture::TearDown();
    }

    // The admission and discharge list showing exactly the stay (as a typed number does).
    TcvHospPatientInOut* ListOn(const QString& hospID)
    {
        auto* list = OpenView<TcvHospPatientInOut>(QStringLiteral("hosp_patient_inout"));
        if (!list)
            return nullptr;
        list->DoExecute(iOperationCommand_Custom, {hospID});
        return list;
    }
    void SetSysSwitch(const QString& name, bool on)
    {
        Exec(QStringLiteral("UPDATE Sys_Param SET ParamValue = '%1' WHERE ParamName = '%2'")
                 .arg(on ? QStringLiteral("True") : QStringLiteral("False"), name));
    }
    QStringList Reports(const QString& report) const
    {
        QStringList found;
        for (const HospPrint& print : prints)
            if (print.Report == report)
                found << print.Params.join(QLatin1Char(','));
        return found;
    }
    bool ShownMessage(const QString& text) const
    {
        for (const QString& message : Messages())
            if (message.endsWith(QLatin1Char(':') + text))
                return true;
        return false;
    }
    static QString Today() { return QDate::currentDate().toString(QStringLiteral("yyyyMMdd")); }

    // A cash prepayment of the list's stay through the prepayment command, answered Yes; its
    // number ('' when it was not stored).
    QString TakePrepayment(TcvHospPatientInOut* list, const rtl::Currency& money)
    {
        QString payID;
        WhenShown<TcvHospPaymentAdd>([&payID, money](TcvHospPaymentAdd* dialog) {
            dialog->PrepayData()->SetAsCurrency(QStringLiteral("PayMoney"), money);
            AnswerQuestion(true);
            dialog->DialogOKClick();
            if (dialog->ModalResult() == mrOk)
                payID = dialog->PayID();
        });
        ViewOperation(QStringLiteral("hosp_payment_add"))
            ->Execute(iOperationCommand_Notify, {rtl::VarFromObject(list)});
        return payID;
    }
};

} // namespace testsupport
