#pragma once
// The two cash hand-in views of the counters: "clin_reg_balance" (TClinRegBalanceView, the
// clerk's registrations) and "clin_fee_balance" (TClinFeeBalanceView, the cashier's invoices and
// refunds). Each lists what the operator has not handed in up to the end date and closes the
// hand-in on the server with "确定结算", which previews the hand-in sheet. Only the end date is
// shown; it counts as a whole day.

#include "client/OzyClient_Clinic/core/ClinData.h"

#include "framework/App_DAView/views/GridDataViews.h"

#include <QPointer>

class TClinBalanceView : public TTableGridDataView
{
    Q_OBJECT
public:
    explicit TClinBalanceView(QObject* AOwner = nullptr);

    TAction* BalanceAction() const { return m_balanceAction; }
    // The data is open and has rows.
    bool BalanceEnabled();
    // Asks "确定结算吗?"; on Yes hands in up to the start of the day after the end date, logs the
    // success with the user's name, and lists again whether the hand-in succeeded or not (a
    // refusal then reaches the caller).
    void DoBalance();

protected:
    void BuildView() override;
    void BuildActions() override;
    // The view's data, made once when the view is built.
    virtual TCustomData* CreateBalanceData() = 0;
    // The server's hand-in up to AEndBefore (the start of the day after the end date).
    virtual void RunBalance(const QDateTime& AEndBefore) = 0;
    // "门诊挂号结算成功|" or "门诊收费结算成功|".
    virtual QString DoneText() const = 0;

private:
    TAction* m_balanceAction = nullptr;
};

class TClinRegBalanceView : public TClinBalanceView
{
    Q_OBJECT
public:
    explicit TClinRegBalanceView(QObject* AOwner = nullptr);

    TcdClinReg* RegData() const { return m_regData; }
    // The user's registrations not handed in, with RegDate up to the start of the next day.
    void DataQuery() override;

protected:
    TCustomData* CreateBalanceData() override;
    void RunBalance(const QDateTime& AEndBefore) override;
    QString DoneText() const override { return QStringLiteral("门诊挂号结算成功|"); }

private:
    QPointer<TcdClinReg> m_regData;
};

class TClinFeeBalanceView : public TClinBalanceView
{
    Q_OBJECT
public:
    explicit TClinFeeBalanceView(QObject* AOwner = nullptr);

    TcdClinFeeMaster* FeeData() const { return m_feeData; }
    // The user's invoices and refunds not handed in whose number's day is up to the end date.
    void DataQuery() override;

protected:
    TCustomData* CreateBalanceData() override;
    void RunBalance(const QDateTime& AEndBefore) override;
    QString DoneText() const override { return QStringLiteral("门诊收费结算成功|"); }

private:
    QPointer<TcdClinFeeMaster> m_feeData;
};
