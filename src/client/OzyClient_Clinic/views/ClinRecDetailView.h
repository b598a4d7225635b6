#pragma once
// TClinRecDetailView: the lines of the prescription that its master data has current.
// Mode 1 (editing, the doctor station and the execution view): data editing, the tool bar,
// "新增项目(F8)", "调整天数(F9)", "上移(F5)" and "下移(F4)". Mode 0 (selecting, the visit
// records): no editing, the lines carry a tick (SelectFlag) that stays in the client: a tick
// never posts, checks or audits an old prescription's line. Both modes draw the group
// brackets of the prescription-group wrapper.

#include "client/OzyClient_Clinic/core/ClinData.h"

#include "framework/App_DAView/views/GridDataViews.h"

#include <QPointer>

// Lines that are only ticked: no line rule, no audit, no change log, nothing saved on close.
class TcdRecDetailTicks : public TcdRecDetail
{
    Q_OBJECT
public:
    explicit TcdRecDetailTicks(QObject* AOwner);

    void TableBeforePost(da::TDADataTable* ATable) override;
    void TableBeforeDelete(da::TDADataTable* ATable) override;
};

class TClinRecDetailView : public TTableGridDataView
{
    Q_OBJECT
public:
    // AMode: 1 editing, 0 selecting. Build it with Create (or InitView).
    explicit TClinRecDetailView(QObject* AOwner = nullptr, int AMode = 1);
    static TClinRecDetailView* Create(QObject* AOwner, int AMode);

    int Mode() const { return m_mode; }
    TcdRecDetail* RecDetail() const { return m_data; }
    // The master prescription the lines are bound to; nullptr when unbound.
    TcdRecMaster* RecMaster() const;

    TAction* AdjustDaysAction() const { return m_daysAction; }
    TAction* UpAction() const { return m_upAction; }
    TAction* DownAction() const { return m_downAction; }

    // The edit action's test and a prescription that is not herbal.
    virtual bool CanAdjustDays();
    // A current line whose record number is above 1 / below the record count (while the
    // lines are edited here).
    virtual bool CanMoveUp();
    virtual bool CanMoveDown();

    // Whether the lines are edited here (mode 1 starts with true): data editing and the
    // actions that write lines ("调整天数(F9)", "上移(F5)", "下移(F4)"). A view that only shows
    // the lines of prescriptions it executes switches it off.
    void SetLineEditing(bool AValue);
    bool LineEditing() const { return m_lineEditing; }

    // Asks for the days ("调整处方天数") and applies them; Cancel changes nothing.
    virtual void AdjustDays();
    // "天数要在1-15之间" outside 1..15; else every selected line gets DayCount := ADays and is
    // saved (the line rule rescales Quan).
    virtual void SetDayCount(int ADays);
    // Swaps the current line's place with its neighbour (ADirection < 0 up, > 0 down): both
    // SeqIDs go to the server in one batch, all or nothing; the lines are read again and the
    // moved line stays current. A refusal leaves both SeqIDs as they were and raises.
    virtual void MoveLine(int ADirection);

    // A herbal prescription without its number of doses raises "中药处方请输入帖数"; the new
    // line's editor opens in its item name (项目名称).
    void DataInsert() override;
    // Quan editable in the grid or not (herbal lines follow from their doses).
    void SetQuanEditing(bool AValue);
    bool QuanEditing();

protected:
    void BuildView() override;
    void BuildActions() override;

private:
    int m_mode;
    bool m_lineEditing;
    QPointer<TcdRecDetail> m_data;
    TAction* m_daysAction = nullptr;
    TAction* m_upAction = nullptr;
    TAction* m_downAction = nullptr;
};
