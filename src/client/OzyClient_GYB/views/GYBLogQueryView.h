#pragma once
// TGYBLogQueryView ("gyb_log_query"): the platform transactions of a few days from the server's
// transaction log "GYB_Sys_Log", each with its outcome, and "交易冲正", which asks the platform to
// reverse the current row's transaction (2601) for a person number the user types.

#include "framework/App_DAView/views/GridDataViews.h"

#include <QPointer>
#include <QString>

#include <functional>

class TAction;
class TCustomData;

class TGYBLogQueryView : public TTableGridDataView
{
    Q_OBJECT
public:
    // The reversal of one transaction: person number, its msgid, its transaction number.
    using TReverser =
        std::function<void(const QString& APsnNo, const QString& AOMsgid, const QString& AOInfNo)>;

    explicit TGYBLogQueryView(QObject* AOwner = nullptr);
    ~TGYBLogQueryView() override;

    TCustomData* LogData() const { return m_logData; }
    TAction* ReverseAction() const { return m_reverseAction; }

    // Raises "查询范围不能超过3天." when the period's dates lie more than three days apart;
    // else the rows from the begin date's start up to the end of the end date.
    void DataQuery() override;
    // The question, then the person number (TTextDialog); a cancel or an empty entry ends it;
    // else the reversal of the current row, whatever rows are selected. A platform failure
    // raises.
    void ReverseTransaction();
    // The table holds rows.
    bool CanReverse();

    // GYBCore's Reverse unless replaced (tests); an empty function restores it.
    void SetReverser(TReverser AReverser) { m_reverser = std::move(AReverser); }

protected:
    void BuildActions() override;
    void BuildView() override;

private:
    QPointer<TCustomData> m_logData;
    TAction* m_reverseAction = nullptr;
    TReverser m_reverser;
};

// The person number for a reversal: "请输入人员编号", a 24-point edit "人员编号" starting empty,
// whose OK button is not the default (Enter in the edit does not send the reversal). False when
// cancelled.
bool AskReversalPersonNumber(QString& APsnNo);
