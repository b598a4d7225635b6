#pragma once
// The two dialogs of outpatient charging.
//
// TClinRecSelectDialog ("选择处方"): the cashier ticks the prescriptions to pay (all start
// ticked); the total "总金额:" is the server's price of the ticked ones, asked again on each
// tick. Nothing ticked is refused with "请选择一个项目".
//
// TClinFeeTakeDialog ("门诊收费"): one charge of the cashier view's ticked prescriptions. It
// fills a working invoice header from the server's price and discount, takes terminal payments
// (bank card, Alipay, WeChat) through TClinPayDialog, and on OK has the server check and take
// the invoice ("Pro_Clin_Fee_Take", or the caller's take handler), then logs, prints the
// invoice, tells the charging plug-ins and the audit. Once the invoice is taken the dialog
// closes with OK whatever fails afterwards (the failure is shown and logged): a second OK would
// charge again and a Cancel would unlock charged prescriptions.
//
// Only the invoice prints count: the dialog is the print owner of its PrintFee and nothing
// else, so a print there reports "Pro_Clin_Fee_Print_After" for the new invoice.

#include "framework/App_Class/views/StandardDialogs.h"
#include "framework/App_Common/Action.h"

#include "platform/rtl/Currency.h"

#include <QPointer>
#include <QString>

#include <functional>

class TClinCashierView;
class TClinPayDialog;
class TcdClinFeeMaster;
class TcxMaskEdit;

class TClinRecSelectDialog : public TCheckListDialog
{
    Q_OBJECT
public:
    explicit TClinRecSelectDialog(QObject* AOwner = nullptr);

    // Loads CheckStrings as items (all ticked), shows the total of the registration AClinID
    // and runs the dialog; true on OK.
    bool ExecuteFor(const QString& AClinID);
    QString ClinID() const { return m_clinID; }
    TcxMaskEdit* TotalEdit() const { return m_totalEdit; }
    rtl::Currency Total() const { return m_total; }
    // The total of the ticked prescriptions as the server prices them.
    void UpdateTotal();

protected:
    void BuildDialog() override;

private:
    QString m_clinID;
    TcxMaskEdit* m_totalEdit = nullptr;
    rtl::Currency m_total;
    QMetaObject::Connection m_tickWatch;
};

class TClinFeeTakeDialog;
// Takes the invoice in place of "Pro_Clin_Fee_Take" and puts its number into ClinFeeID.
using TClinFeeTakeEvent = std::function<void(TClinFeeTakeDialog* Sender)>;

class TClinFeeTakeDialog : public TBaseDialog
{
    Q_OBJECT
public:
    explicit TClinFeeTakeDialog(QObject* AOwner = nullptr);
    ~TClinFeeTakeDialog() override;

    // One charge of AView's RecipeIDList for its registration: a new working header with
    // AFeeTypeID and AYBMoney, the server's SumPrice and discount, GetMoney := CashMoney when
    // above 0 (else 0); the dialog shown; the working row cancelled afterwards in every case.
    // True when the dialog closed with OK (the invoice was taken).
    bool ExecuteFee(TClinCashierView* AView, int AFeeTypeID, rtl::Currency AYBMoney,
                    TClinFeeTakeEvent AOnFeeTake);

    TClinCashierView* View() const { return m_view; }
    TcdClinFeeMaster* FeeMaster() const { return m_feeMaster; }
    QString ClinFeeID() const { return m_clinFeeID; }
    void SetClinFeeID(const QString& AValue) { m_clinFeeID = AValue; }
    TClinFeeTakeEvent OnFeeTake;
    TClinPayDialog* PayDialog() const { return m_payDialog; }
    // Null when no operation "pas_clin_fee_extend" was registered when the dialog was built.
    TAction* ExtendAction() const { return m_extendAction; }
    TAction* PosAction() const { return m_posAction; }
    TAction* ZfbAction() const { return m_zfbAction; }
    TAction* WxAction() const { return m_wxAction; }

    // The payment dialog for the registration and APayTypeID ("4", "10", "11"), then the sum of
    // that type's payments into the header (PosMoney, ETCMoney3 with ETCType3, ETCMoney2 with
    // ETCType2).
    void PayBy(const QString& APayTypeID);
    // Runs "pas_clin_fee_extend" with command 3 and (FeeMaster, Reg, RecipeIDList).
    void PayByExtension();

protected:
    void BuildDialog() override;
    // The charging OK road.
    void DoDialogOK(QObject* Sender) override;

private:
    // Everything after the take: log, print, plug-ins, audit.
    void FinishTakenInvoice();

    QPointer<TClinCashierView> m_view;
    QPointer<TcdClinFeeMaster> m_feeMaster;
    QString m_clinFeeID;
    TClinPayDialog* m_payDialog = nullptr;
    QPointer<TAction> m_extendAction, m_posAction, m_zfbAction, m_wxAction;
};
