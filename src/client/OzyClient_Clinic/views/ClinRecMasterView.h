#pragma once
// TClinRecMasterView ("处方列表"): the prescriptions and application forms of the patient a
// doctor station shows. The doctor opens a prescription from an agreed-prescription group
// ("开处方(F6)"), an application form from a charge group ("开申请单", F7), saves a
// prescription as a template ("存为模板") and looks at the patient's earlier visits
// ("就诊记录"). The pick dialogs and the visit-record view are made on first use and kept.

#include "client/OzyClient_Base/views/BaseFeeGroupDialog.h"
#include "client/OzyClient_Base/views/BaseRecipeGroupDialog.h"
#include "client/OzyClient_Clinic/core/ClinData.h"
#include "client/OzyClient_Clinic/views/ClinRecDetailView.h"
#include "client/OzyClient_Clinic/views/ClinRecordView.h"

#include "framework/App_DAView/views/GridDataViews.h"

#include <QPointer>
#include <QStringList>

// What adding an agreed prescription does with the current prescription.
enum class TRecipeMergeDecision {
    NewHeader, // a new prescription
    Merge,     // the lines join the current prescription
    Refuse     // the current one would take them but belongs to another operator
};

struct TRecipeMergeCase
{
    bool MergeBox = false;   // "合并到当前处方" ticked
    bool HasCurrent = false; // the list has a current prescription
    bool PickedHerbal = false;
    QString PickedRecTypeID;
    QString CurrentRecTypeID;
    QString DoctorID;        // of the doctor record
    QString CurrentDoctorID; // of the current prescription
    QString CurrentCountOpID;
    QString UserID;
};

// Merging needs the box, a current prescription of the picked (not herbal) type and of the
// doctor; then the current prescription's operator must be the user (ignoring case).
TRecipeMergeDecision DecideRecipeMerge(const TRecipeMergeCase& ACase);

class TClinRecMasterView : public TTableGridDataView
{
    Q_OBJECT
public:
    explicit TClinRecMasterView(QObject* AOwner = nullptr);
    ~TClinRecMasterView() override;

    TcdRecMaster* RecMaster() const { return m_recMaster; }
    // The station's line list and its data.
    TClinRecDetailView* LinesView() const { return m_linesView; }
    TcdRecDetail* Lines() const { return m_linesView ? m_linesView->RecDetail() : nullptr; }
    void SetLinesView(TClinRecDetailView* AView) { m_linesView = AView; }
    // The shared doctors' work records ("Sys_ClinicDoctor") and chargeable items ("Pro_Clin_FeeItem").
    TCustomData* Doctors() const { return m_doctors; }
    TCustomData* FeeItems() const { return m_feeItems; }

    // Made on first use.
    TBaseRecipeGroupDialog* RecipeGroupDialog();
    TBaseFeeGroupDialog* FeeGroupDialog();
    TClinRecordView* RecordView();
    bool HasRecipeGroupDialog() const { return m_recipeDialog; }
    bool HasFeeGroupDialog() const { return m_feeDialog; }
    bool HasRecordView() const { return m_recordView; }

    TAction* RecordAction() const { return m_recordAction; }
    TAction* SaveAsAction() const { return m_saveAsAction; }
    TAction* ApplyAction() const { return m_applyAction; }

    // Whether the user may open prescriptions: a prescription right or an administrator.
    static bool UserMayPrescribe();
    // The doctor record of the user's office and ID is current afterwards; without one the
    // user picks one. False when nothing was picked.
    virtual bool CheckDoctor();
    // "开处方(F6)": the doctor check, the agreed-prescription dialog, the addition on OK.
    void DataInsert() override;
    // "开申请单": the doctor check, the charge-group dialog, the addition on OK.
    virtual void NewApplyForm();
    // The dialog's choice as a prescription (new or merged) with its ticked lines.
    virtual void AddRecipeGroup();
    // The charge-group dialog's choice as an application form with its ticked lines.
    virtual void AddFeeGroup();
    // "存为模板": the current prescription as an agreed-prescription group; its GroupID.
    virtual int SaveAsTemplate();
    bool CanSaveAsTemplate();
    // "就诊记录": the patient's earlier visits, then the prescriptions again.
    virtual void ShowRecords();
    // Pending line changes first, then the grid's print.
    void DataPrint() override;

    // What a move of the focused prescription sets: the items offered, the lines' AutoEdit,
    // the lines' columns and Quan editing, the editable header fields.
    virtual void RecipeChanged();
    // The header fields editable for a herbal and for any other prescription.
    static QStringList HerbalHeaderFields();
    static QStringList OtherHeaderFields();

protected:
    void BuildView() override;
    void BuildActions() override;
    // The dictionary pick of a doctor record; true when one was chosen.
    virtual bool PickDoctor();
    // Inserts a header, copies the sources' fields of equal name in order and posts it; a
    // failure cancels the insert and goes on. Returns the new RecipeID.
    int PostNewHeader(const QList<da::TDADataTable*>& ASources, const std::function<void()>& AFlags);
    // Reads the prescriptions again on ARecipeID and appends the ticked lines of ALines.
    void AppendTickedLines(int ARecipeID, TCustomData* AGroupLines);
    void Log(const QString& AText, int ACode);

private:
    QPointer<TcdRecMaster> m_recMaster;
    QPointer<TClinRecDetailView> m_linesView;
    QPointer<TCustomData> m_doctors;
    QPointer<TCustomData> m_feeItems;
    QPointer<TBaseRecipeGroupDialog> m_recipeDialog;
    QPointer<TBaseFeeGroupDialog> m_feeDialog;
    QPointer<TClinRecordView> m_recordView;
    TAction* m_recordAction = nullptr;
    TAction* m_saveAsAction = nullptr;
    TAction* m_applyAction = nullptr;
};
