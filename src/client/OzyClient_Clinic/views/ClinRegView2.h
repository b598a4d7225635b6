#pragma once
// TClinRegView2: the registration counter, a dialog that stays open as the view of the
// operation "clin_reg2". OK registers the patient in the form (the server makes the
// outpatient number), takes a bank-card, Alipay or WeChat fee through the payment terminal
// plug-in, prints the slip and empties the form for the next patient; Cancel only empties
// it. Its actions correct a registration and return one with the refund of its terminal
// payment. The voice terminal, when one is plugged in, follows each step.

#include "framework/App_Class/views/BaseDialog.h"
#include "framework/App_Common/Action.h"
#include "framework/App_DAModel/CustomData.h"

#include <QPointer>
#include <QString>

class TClinRegView2 : public TBaseDialog
{
    Q_OBJECT
public:
    explicit TClinRegView2(QObject* AOwner = nullptr);
    ~TClinRegView2() override;

    // The one-row registration form on "Clin_Reg_Help" (no change log, auto-edit); the
    // insurance card reading fills PatientName, Sex, Age, IDCode and YBSign here directly.
    TCustomData* RegData() const { return m_regData; }
    // The outpatient number of the last registration.
    QString ClinID() const { return m_clinID; }
    // The payment number and the terminal's transaction number of the last terminal payment.
    QString PayID() const { return m_payID; }
    QString TranID() const { return m_tranID; }
    qint64 TranNo() const { return m_tranNo; }

    int GetPluginFlag() override { return 0x400; }

    TAction* ReturnAction() const { return m_returnAction; }
    TAction* EditAction() const { return m_editAction; }
    TAction* IDCardAction() const { return m_idCardAction; }

    // Every field back to its default; the first control takes the focus.
    void Reset();
    // "修改挂号": asks for a number and sends the form's values as that registration's.
    void EditRegistration();
    // "门诊退号": asks for a number, returns it and refunds its terminal payment.
    void ReturnRegistration();

protected:
    void DoInitView() override;
    void BuildDialog() override;
    // Registers; the dialog stays open.
    void DoDialogOK(QObject* Sender) override;
    // Empties the form for the next patient; the dialog stays open.
    void DoDialogCancel(QObject* Sender) override;

private:
    void Register();
    // Takes the registration fee of ClinID through the terminal and stores it; false when the
    // payment was not made (the terminal gave the money back when storing it failed).
    bool PayRegistration(const QString& APayTypeID);
    // Refunds the terminal payment of a returned registration; false when that failed.
    bool RefundRegPayment(const QString& AClinID);
    QString RegXml();
    // The voice terminal hears of the name and the type as they are entered; a type brings
    // its prices (the registration types of the shared "Clin_RegType" data).
    void WatchFields();
    void TakeTypePrices();
    // The type field lists the types in use (not stopped) only.
    void OfferTypesInUse();

    QPointer<TCustomData> m_regData;
    QPointer<TAction> m_returnAction, m_editAction, m_idCardAction;
    QString m_clinID;
    QString m_payID;
    QString m_tranID;
    qint64 m_tranNo = 0;
    bool m_resetting = false;
};
