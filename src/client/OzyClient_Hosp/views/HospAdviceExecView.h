#pragma once
// TcvHospAdviceExec ("hosp_advice_exec", a command of the ward list): a nurse executes the ticked
// orders of the shown patient and order type for the accounting date ("记账日期:"), which books
// their fee lines and medication requests on the server. The orders are not edited here. Its
// plug-in commands (the dispensing lists) come with flag 0x400000.

#include "client/OzyClient_Hosp/views/HospAdviceViews.h"

#include <memory>

class THospCategoryPluginGroups;

class TcvHospAdviceExec : public TcvHospAdvice
{
    Q_OBJECT
public:
    explicit TcvHospAdviceExec(QObject* AOwner = nullptr);
    ~TcvHospAdviceExec() override;

    TAction* ExecuteAction() const { return m_executeAction; }
    // The accounting date: the view's one date, at midnight. The hidden end date follows it as
    // the next midnight, so the view's period is the accounting day.
    QDateTime FeeDate() const;

    // The ticked orders (SelectFlag 1) as one comma list to the server for the accounting
    // date. A refusal shows the server's "ReturnText" and tells the audit nothing; a success
    // tells a smart-audit patient's audit the same list and date. The list is queried again in
    // both cases.
    void ExecuteOrders();

    int GetPluginFlag() override { return iHospAdviceExecPluginFlag; }
    TdxLayoutGroup* GetPluginGroup(TBaseOperation* AOperation) override;

protected:
    void BuildActions() override;
    void BuildView() override;

private:
    TAction* m_executeAction = nullptr;
    std::unique_ptr<THospCategoryPluginGroups> m_pluginGroups;
};
