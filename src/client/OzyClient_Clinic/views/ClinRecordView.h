#pragma once
// TClinRecordView ("就诊记录"): the prescriptions of a patient's visits (QueryFlag 4 of
// "Pro_Clin_RecMaster_Query") over their lines, which can be ticked, with the laboratory and
// imaging results and the treatment records of the current prescription, shown read-only.
// "复制处方" copies the ticked lines of an old prescription into the current visit.

#include "client/OzyClient_Clinic/core/ClinData.h"
#include "client/OzyClient_Clinic/views/ClinRecDetailView.h"

#include "framework/App_DAView/views/GridDataViews.h"

#include <QPointer>

class TClinRecordView : public TTableGridDataView
{
    Q_OBJECT
public:
    explicit TClinRecordView(QObject* AOwner = nullptr);
    static TClinRecordView* Create(QObject* AOwner);

    // The visit the copies go to.
    QString ClinID() const { return m_clinID; }
    TcdRecMaster* RecMaster() const { return m_master; }
    TClinRecDetailView* DetailView() const { return m_detailView; }
    TcdRecDetail* RecDetail() const { return m_detailView ? m_detailView->RecDetail() : nullptr; }
    TCustomData* LISData() const { return m_lis; }
    TCustomData* PACSData() const { return m_pacs; }
    TCustomData* CheckData() const { return m_check; }

    TAction* CopyAction() const { return m_copyAction; }
    TAction* LISAction() const { return m_lisAction; }
    TAction* PACSAction() const { return m_pacsAction; }
    TAction* CheckAction() const { return m_checkAction; }

    // Keeps AClinID as the current visit, opens the patient's prescriptions, shows the view
    // modally and saves its size afterwards.
    virtual void ShowFor(const QString& AClinID);
    // Opens the prescriptions of the visit (without showing anything).
    void OpenFor(const QString& AClinID);

    // The RecDetailIDs of the ticked lines of the current prescription, joined with ",".
    QString TickedDetailIDs();
    int TickedCount();
    // "Pro_Clin_RecMaster_Copy" with the ticked lines; returns the new RecipeID.
    virtual int CopyRecipe();
    // The results of the current prescription: opened and shown read-only.
    virtual void ShowLIS();
    virtual void ShowPACS();
    virtual void ShowChecks();

    void DataQuery() override;

protected:
    void BuildView() override;
    void BuildActions() override;

private:
    void ShowResults(TCustomData* AData, const QString& AWhereText);

    QString m_clinID;
    QPointer<TcdRecMaster> m_master;
    QPointer<TClinRecDetailView> m_detailView;
    QPointer<TCustomData> m_lis, m_pacs, m_check;
    TAction* m_copyAction = nullptr;
    TAction* m_lisAction = nullptr;
    TAction* m_pacsAction = nullptr;
    TAction* m_checkAction = nullptr;
};
