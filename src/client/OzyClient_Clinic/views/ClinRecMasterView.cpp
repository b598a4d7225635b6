/*
 * The prescription list of a doctor station: it binds a TcdRecMaster to the grid, adds the
 * visit-record, save-as-template and application-form actions, and turns a dialog pick into a
 * prescription with its lines. Adding always runs CheckDoctor, which makes a doctor record
 * current, then the group dialog, then AddRecipeGroup or AddFeeGroup. Those post a header through
 * PostNewHeader, copying fields from the group, type and doctor tables, and AppendTickedLines then
 * finds that header and copies in the ticked lines. RecipeChanged adjusts the items offered, the
 * lines' editing and their columns when the focus moves. The lines view comes from SetLinesView;
 * until it is set, Lines() is null and every line step is skipped.
 */
#include "client/OzyClient_Clinic/views/ClinRecMasterView.h"

#include "client/OzyClient_Base/core/BaseFeeGroup.h"
#include "client/OzyClient_Base/core/BaseItems.h"
#include "client/OzyClient_Base/core/BaseRecipeGroup.h"
#include "client/OzyClient_Base/core/BaseRecipeType.h"
#include "client/OzyClient_Base/views/BaseFeeGroupDialog.h"
#include "client/OzyClient_Base/views/BaseRecipeGroupDialog.h"
#include "client/OzyClient_Clinic/OzyClient_Clinic.h"
#include "client/OzyClient_Clinic/core/ClinDataSupport.h"
#include "client/OzyClient_Clinic/views/ClinPayDialog.h"

#include "framework/App_Common/Action.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAModel/DataTableUtils.h"
#include "framework/App_DAView/views/DictIMEDialog.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/rtl/Exceptions.h"
#include "platform/widgets/layout/LayoutControl.h"

#include <QKeySequence>

namespace {

using clindata::kRecipeID;
using clindata::kSelectFlag;

// Returns nullptr when there is no data container at all, so each caller tests the result before
// use.
TCustomData* SharedData(const QString& AName)
{
    // An unregistered name raises "没有找到公共数据:%s": the station needs both.
    return DataContainer ? DataContainer->Items(AName) : nullptr;
}

// The source's fields of equal name into the destination's record, except those the server
// keeps for itself (read-only ones: names, sums, stamps).
void CopyWritableFields(da::TDADataTable* ASource, TCustomData* ADest)
{
    // Walks the destination's fields, not the source's, so source fields without a match are
    // ignored and destination fields missing from the source keep their value.
    da::TDADataTable* dest = ADest->Table();
    for (int i = 0; i < dest->FieldCount(); ++i) {
        da::TDAField* field = dest->Fields(i);
        // Calculated or lookup fields (any kind other than fkData) and read-only ones are never
        // written.
        if (field->FieldKind() != da::TFieldKind::fkData || field->ReadOnly())
            continue;
        if (const da::TDAField* source = ASource->FindField(field->Name()))
            field->SetValue(source->Value());
    }
}

QString LinesAttribute(TCustomData* ALines, const QString& AName)
{
    // Returns an empty string without lines data; RecipeChanged treats empty as "keep the current
    // columns".
    return ALines ? ALines->Table()->CustomAttributes().Values(AName) : QString();
}

} // namespace

TRecipeMergeDecision DecideRecipeMerge(const TRecipeMergeCase& c)
{
    // Any failed condition gives a new header: no box, no current row, a herbal pick, another
    // type, or another doctor (doctor IDs compared exactly).
    if (!c.MergeBox || !c.HasCurrent || c.PickedHerbal || c.CurrentRecTypeID != c.PickedRecTypeID ||
        c.DoctorID != c.CurrentDoctorID)
        return TRecipeMergeDecision::NewHeader;
    // Only the operator test remains, without regard to case. Example: current CountOpID "abc" and
    // user "ABC" give Merge, while "xyz" gives Refuse.
    return clindata::SameText(c.CurrentCountOpID, c.UserID) ? TRecipeMergeDecision::Merge
                                                            : TRecipeMergeDecision::Refuse;
}

TClinRecMasterView::TClinRecMasterView(QObject* AOwner) : TTableGridDataView(AOwner) {}

TClinRecMasterView::~TClinRecMasterView() = default;

bool TClinRecMasterView::UserMayPrescribe()
{
    // Without a logged-in user this is false, so the insert and apply actions stay hidden.
    return OzyUser && (OzyUser->HasRecipeSign() || OzyUser->IsAdmin());
}

QStringList TClinRecMasterView::HerbalHeaderFields()
{
    return {QStringLiteral("FrequencyName"), QStringLiteral("Quan"),    QStringLiteral("Useage"),
            QStringLiteral("DecoctionName"), QStringLiteral("RecMemo"), QStringLiteral("GroupName")};
}

QStringList TClinRecMasterView::OtherHeaderFields()
{
    return {QStringLiteral("RecMemo"), QStringLiteral("GroupName")};
}

void TClinRecMasterView::BuildView()
{
    TTableGridDataView::BuildView();
    SetIsEmbedded(true);
    ViewGroup()->SetShowBorder(true);
    ViewGroup()->SetCaption(QStringLiteral("处方列表"));
    m_recMaster = new TcdRecMaster(this);
    // Binding opens the data: as the doctor's list (one visit's), never as the open query of
    // every prescription.
    m_recMaster->SetQueryFlag(2);
    m_recMaster->EnableScroll();
    SetViewData(m_recMaster);
    SetAutoEdit(true);

    // The doctors are opened here so that CheckDoctor's Locate has data; the fee items are not
    // opened and only get their filters in RecipeChanged.
    m_doctors = SharedData(QStringLiteral("Sys_ClinicDoctor"));
    if (m_doctors && !m_doctors->Table()->Active())
        m_doctors->Open();
    m_feeItems = SharedData(QStringLiteral("Pro_Clin_FeeItem"));

    SetDataEditing(true);
    SetInserting(UserMayPrescribe());
    SetActionVisible(InsertAction(), UserMayPrescribe());
    SetActionVisible(m_applyAction, UserMayPrescribe());
    SetDeleting(true);
    SetActionVisible(SaveAction(), true);
    SetActionVisible(ExportAction(), false);
}

void TClinRecMasterView::BuildActions()
{
    TTableGridDataView::BuildActions();
    TFileImageList* images = AppCore ? AppCore->ToolBarImage() : nullptr;
    // Each action's update handler enables it from `enabled`, and its execute handler tests
    // `enabled` again, so a shortcut pressed while the action is disabled does nothing. A key of 0
    // means no shortcut.
    auto make = [this, images](const QString& caption, const QString& image, const QString& hint, int key,
                               std::function<bool()> enabled, std::function<void()> run) {
        TAction* action = BuildAction(
            caption, image, hint,
            [enabled](QObject* sender) { static_cast<QAction*>(sender)->setEnabled(enabled()); },
            [enabled, run](QObject*) {
                if (enabled())
                    run();
            },
            key ? QKeySequence(key) : QKeySequence());
        action->SetImageName(image, images);
        ShowActionCaption(action, caption);
        return action;
    };
    m_recordAction = make(
        QStringLiteral("就诊记录"), QStringLiteral("clin_history"), QStringLiteral("查询就诊信息"), 0,
        [this] { return m_recMaster && !m_recMaster->ClinID().isEmpty(); }, [this] { ShowRecords(); });
    m_saveAsAction = make(
        QStringLiteral("存为模板"), QStringLiteral("clin_check"), QStringLiteral("存为模板"), 0,
        [this] { return CanSaveAsTemplate(); }, [this] { SaveAsTemplate(); });

    // The inherited insert action becomes "开处方" on F6, and Delete is left with no shortcut.
    const QString insertCaption = QStringLiteral("开处方(F6)");
    InsertAction()->setText(insertCaption);
    InsertAction()->setShortcut(QKeySequence(Qt::Key_F6));
    InsertAction()->SetImageName(QStringLiteral("clin_med"), images);
    ShowActionCaption(InsertAction(), insertCaption);
    DeleteAction()->setText(QStringLiteral("删除"));
    DeleteAction()->setShortcut(QKeySequence());

    // Follows the insert action's enabled and visible state, so users who may not prescribe get no
    // application forms either.
    m_applyAction = make(
        QStringLiteral("开申请单"), QStringLiteral("clin_app"), QString(), Qt::Key_F7,
        [this] { return InsertAction()->isEnabled() && InsertAction()->isVisible(); },
        [this] { NewApplyForm(); });
}

TBaseRecipeGroupDialog* TClinRecMasterView::RecipeGroupDialog()
{
    // Made once with argument 1 and held by a QPointer; if the dialog is destroyed, the next call
    // makes a new one.
    if (!m_recipeDialog) {
        m_recipeDialog = TBaseRecipeGroupDialog::Create(this, 1);
        // "选择并继续(&C)" adds without closing the dialog.
        m_recipeDialog->OnSelected = [this](QObject*) { AddRecipeGroup(); };
    }
    return m_recipeDialog;
}

TBaseFeeGroupDialog* TClinRecMasterView::FeeGroupDialog()
{
    if (!m_feeDialog) {
        m_feeDialog = TBaseFeeGroupDialog::Create(this, 1);
        m_feeDialog->OnSelected = [this](QObject*) { AddFeeGroup(); };
    }
    return m_feeDialog;
}

TClinRecordView* TClinRecMasterView::RecordView()
{
    if (!m_recordView)
        m_recordView = TClinRecordView::Create(this);
    return m_recordView;
}

// False when there is no dictionary dialog or no doctors data, so CheckDoctor then fails and
// nothing is added.
bool TClinRecMasterView::PickDoctor()
{
    TDictIMEDialog* dialog = DictIME();
    return dialog && m_doctors && dialog->StartIME(this, m_doctors, QString(), QString(), {}, false);
}

bool TClinRecMasterView::CheckDoctor()
{
    // A successful Locate moves the doctors' current record, and AddRecipeGroup and PostNewHeader
    // read that record as the prescription's doctor. A closed list or no match falls through to
    // the pick.
    if (m_doctors && m_doctors->Table()->Active() &&
        m_doctors->Locate(QStringLiteral("OfficeID;DoctorID"),
                          rtl::VarArrayOf({clindata::UserOfficeID(), clindata::UserID()})))
        return true;
    return PickDoctor();
}

void TClinRecMasterView::Log(const QString& AText, int ACode)
{
    // Code 0 marks the start of an addition and 1 its completion, or the template save.
    if (AppCore && AppCore->Logger())
        AppCore->Logger()->Write(AText, mtInfo, ACode);
}

void TClinRecMasterView::DataInsert()
{
    // A failed doctor check skips the dialog, and cancelling the dialog adds nothing.
    if (!CheckDoctor())
        return;
    if (RecipeGroupDialog()->Execute())
        AddRecipeGroup();
}

void TClinRecMasterView::NewApplyForm()
{
    if (!CheckDoctor())
        return;
    if (FeeGroupDialog()->Execute())
        AddFeeGroup();
}

int TClinRecMasterView::PostNewHeader(const QList<da::TDADataTable*>& ASources,
                                      const std::function<void()>& AFlags)
{
    // Sources are copied in list order, so a later source overwrites fields of the same name from
    // an earlier one. Sources that are null, closed or at Eof are skipped. AFlags runs after all
    // copies, so its values win.
    m_recMaster->Insert();
    try {
        for (da::TDADataTable* source : ASources)
            if (source && source->Active() && !source->Eof())
                CopyWritableFields(source, m_recMaster);
        AFlags();
        m_recMaster->Save();
    } catch (...) {
        // The half-built insert is cancelled before the exception goes on, so no empty header
        // stays in the list.
        m_recMaster->Table()->Cancel();
        throw;
    }
    // The RecipeID is read from the record after Save, the value AppendTickedLines locates.
    return m_recMaster->AsInteger(kRecipeID);
}

void TClinRecMasterView::AppendTickedLines(int ARecipeID, TCustomData* AGroupLines)
{
    // Refresh reloads the list, then the header is found by RecipeID. An ID of 0 or below falls
    // back to the last record.
    m_recMaster->Refresh();
    if (ARecipeID > 0)
        m_recMaster->Locate(kRecipeID, ARecipeID);
    else
        m_recMaster->Last();
    TcdRecDetail* lines = Lines();
    if (!lines || !AGroupLines)
        return;
    // Controls stay disabled while the rows flagged in kSelectFlag are copied, and they are
    // re-enabled on both the normal and the exception path.
    lines->DisableControls();
    try {
        DataTable_CopySelectedData(AGroupLines, lines, kSelectFlag);
    } catch (...) {
        lines->EnableControls();
        throw;
    }
    lines->EnableControls();
}

void TClinRecMasterView::AddRecipeGroup()
{
    TBaseRecipeGroupDialog* dialog = RecipeGroupDialog();
    TcdBaseRecipeType* type = dialog->RecipeType();
    TcdBaseRecipeGroupMaster* group = dialog->GroupMaster();
    const QString name =
        dialog->BlankRecipe() ? type->RecType() : group->AsString(QStringLiteral("GroupName"));
    Log(QStringLiteral("正在添加门诊协定处方：") + name, 0);

    TRecipeMergeCase merge;
    merge.MergeBox = dialog->MergeToCurrent();
    // Without a current row, the current-side fields stay empty and DecideRecipeMerge returns
    // NewHeader.
    merge.HasCurrent = m_recMaster->Table()->Active() && !m_recMaster->Eof();
    merge.PickedHerbal = type->IsHerbalRecipe();
    merge.PickedRecTypeID = type->RecTypeID();
    merge.CurrentRecTypeID = merge.HasCurrent ? m_recMaster->RecTypeID() : QString();
    // The doctor record made current by CheckDoctor or PickDoctor.
    merge.DoctorID = m_doctors ? m_doctors->AsString(QStringLiteral("DoctorID")) : QString();
    merge.CurrentDoctorID = merge.HasCurrent ? m_recMaster->AsString(QStringLiteral("DoctorID")) : QString();
    merge.CurrentCountOpID = merge.HasCurrent ? m_recMaster->CountOpID() : QString();
    merge.UserID = clindata::UserID();

    int recipeID = 0;
    switch (DecideRecipeMerge(merge)) {
    case TRecipeMergeDecision::Refuse:
        // Thrown before any insert, so the list is unchanged.
        throw rtl::Exception(QStringLiteral("此处方不允许当前用户修改"));
    case TRecipeMergeDecision::Merge:
        // The lines join the current prescription; AppendTickedLines relocates to it after the
        // refresh.
        recipeID = m_recMaster->AsInteger(kRecipeID);
        break;
    case TRecipeMergeDecision::NewHeader: {
        QList<da::TDADataTable*> sources;
        // A blank recipe has no group source and appends no lines (see the null passed below).
        if (!dialog->BlankRecipe())
            sources << group->Table();
        sources << type->Table();
        // The doctor table goes last, so its fields override same-named fields of the group and
        // the type.
        if (m_doctors)
            sources << m_doctors->Table();
        recipeID = PostNewHeader(sources, [this, dialog] {
            m_recMaster->SetAsInteger(QStringLiteral("ExtendSign"), dialog->ExtendSign());
            m_recMaster->SetAsString(QStringLiteral("ApplyMemo"), dialog->RecipeMemo());
            m_recMaster->SetAsInteger(QStringLiteral("YBExtendSign"), dialog->YBExtendSign());
        });
        break;
    }
    }
    AppendTickedLines(recipeID, dialog->BlankRecipe() ? nullptr : dialog->GroupDetail());
    Log(QStringLiteral("门诊协定处方添加完成：") + name, 1);
}

void TClinRecMasterView::AddFeeGroup()
{
    TBaseFeeGroupDialog* dialog = FeeGroupDialog();
    const QString name = dialog->GroupMaster()->AsString(QStringLiteral("GroupName"));
    Log(QStringLiteral("正在添加申请单: ") + name, 0);
    QList<da::TDADataTable*> sources{dialog->RecipeType()->Table()};
    if (m_doctors)
        sources << m_doctors->Table();
    sources << dialog->GroupMaster()->Table();
    const int recipeID = PostNewHeader(sources, [this, dialog] {
        m_recMaster->SetAsString(QStringLiteral("ApplyMemo"), dialog->ApplyMemo());
        m_recMaster->SetAsInteger(QStringLiteral("ExtendSign"), dialog->ExtendSign());
    });
    AppendTickedLines(recipeID, dialog->GroupDetail());
    Log(QStringLiteral("申请单添加完成：") + name, 1);
}

bool TClinRecMasterView::CanSaveAsTemplate()
{
    // A template needs a saved prescription: a non-empty list, no pending changes (!CanSave()) and
    // at least one line.
    if (!m_recMaster || !m_recMaster->Table()->Active() || m_recMaster->RecordCount() == 0)
        return false;
    TcdRecDetail* lines = Lines();
    return !CanSave() && lines && lines->Table()->Active() && lines->RecordCount() > 0;
}

int TClinRecMasterView::SaveAsTemplate()
{
    TOzyClinService* service = ClinService();
    service->BeginCommand(QStringLiteral("Pro_Clin_RecMaster_SaveAs"));
    // GroupID goes in as 0 and is read back as the server's output, the new group's number, which
    // is also returned.
    service->SetCommandParam(kRecipeID, m_recMaster->AsInteger(kRecipeID));
    service->SetCommandParam(QStringLiteral("OpID"), clindata::UserID());
    service->SetCommandParam(QStringLiteral("GroupID"), 0);
    service->EndCommand();
    const int groupID = rtl::VarToInt(service->GetCommandOutputParam(QStringLiteral("GroupID")));
    Log(QStringLiteral("模板保存成功:组号=%1|组合名称=%2")
            .arg(groupID)
            .arg(m_recMaster->AsString(QStringLiteral("GroupName"))),
        1);
    return groupID;
}

void TClinRecMasterView::ShowRecords()
{
    RecordView()->ShowFor(m_recMaster->ClinID());
    // Refreshed after the modal view closes, so a prescription copied there under the same ClinID
    // shows up.
    m_recMaster->Refresh();
}

void TClinRecMasterView::DataPrint()
{
    // Pending line edits are saved first, so the print shows them.
    if (TcdRecDetail* lines = Lines())
        if (lines->Table()->Active())
            lines->Save();
    TTableGridDataView::DataPrint();
}

void TClinRecMasterView::RecipeChanged()
{
    if (!m_recMaster || !m_recMaster->Table()->Active() || !m_linesView)
        return;
    // At Eof nothing is current: the type is empty, lines are not editable, and the FYP column set
    // is used.
    const bool current = !m_recMaster->Eof();
    const QString recTypeID = current ? m_recMaster->RecTypeID() : QString();
    if (m_feeItems) {
        SetFeeItemClinID(m_feeItems, m_recMaster->ClinID());
        SetFeeItemRecTypeID(m_feeItems, recTypeID);
    }
    // Only the operator who made it edits a prescription's lines (exactly, as stored).
    m_linesView->SetAutoEdit(current && m_recMaster->CountOpID() == clindata::UserID() &&
                             recTypeID < QLatin1String("20"));
    const bool herbal = current && m_recMaster->IsHerbalRecipe();
    TcdRecDetail* lines = Lines();
    QString fields;
    if (herbal)
        fields = LinesAttribute(lines, QStringLiteral("ZYVisibleFields"));
    else if (current && m_recMaster->IsMedicineRecipe())
        fields = LinesAttribute(lines, QStringLiteral("NormalVisibleFields"));
    else
        fields = LinesAttribute(lines, QStringLiteral("FYPVisibleFields"));
    // An empty attribute keeps the columns already shown.
    if (!fields.isEmpty())
        m_linesView->SetVisibleFields(fields);
    m_linesView->SetQuanEditing(!herbal);
    SetFieldEditing(herbal ? HerbalHeaderFields() : OtherHeaderFields());
}
