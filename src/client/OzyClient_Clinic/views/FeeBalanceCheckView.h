#pragma once
// TFeeBalanceCheckView ("fee_balance_check"): the finance office's list of cash hand-ins of
// every kind, by hand-in time or by check time. A holder of "3020" sees and checks every
// hand-in; anyone else sees only their own. The operator of an unchecked hand-in may cancel it,
// and each hand-in opens the records behind it in the query of its kind.
//
// The hand-ins change only through the server's procedures: the check is stamped there, and
// the row shows it locally without a pending change.

#include "framework/App_DAView/views/GridDataViews.h"

#include <QPointer>

class TFeeBalanceCheckView : public TTableGridDataView
{
    Q_OBJECT
public:
    explicit TFeeBalanceCheckView(QObject* AOwner = nullptr);

    // "Fee_Balance".
    TCustomData* BalanceData() const { return m_balanceData; }

    TAction* CheckTimeQueryAction() const { return m_checkTimeQueryAction; }
    TAction* DetailAction() const { return m_detailAction; }
    TAction* CancelBalanceAction() const { return m_cancelAction; }
    TAction* CheckAction() const { return m_checkAction; }

    // The refresh action: by hand-in time.
    void DataQuery() override;
    // BalanceTime or CheckTime from the begin date to the start of the day after the end date;
    // without "3020" only the user's own hand-ins.
    void QueryBy(const QString& ATimeField);
    // A row is current, it is unchecked and it is the user's own (ignoring case).
    bool CancelEnabled();
    // A row is current, it is unchecked and the user holds "3020".
    bool CheckEnabled();
    // "确定取消结算吗?", the server's cancel, the list again (also after a refusal), "操作成功.".
    void DoCancelBalance();
    // "确定审核通过吗?", the server's check, the row shows the check, "缴款审核成功|" + BalanceID.
    void DoCheck();
    // The operation of the hand-in's kind with ExecOpenByBalanceID and the BalanceID; an unknown
    // kind or an operation that is not there is named in an information box.
    void ShowDetail();
    // The grid's answer and "3020".
    bool CanEdit() override;

protected:
    void BuildView() override;
    void BuildActions() override;

private:
    QString m_queryField;
    QPointer<TCustomData> m_balanceData;
    TAction* m_checkTimeQueryAction = nullptr;
    TAction* m_detailAction = nullptr;
    TAction* m_cancelAction = nullptr;
    TAction* m_checkAction = nullptr;
};
