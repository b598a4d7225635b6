/*
 * Lists the prescriptions that the user's office is to execute, and shows the current one's lines
 * read-only in an embedded detail view below a splitter. The list starts empty and is filled when
 * DataQuery turns the number edit's text into a ClinID. Execute and return first call the
 * outpatient service and then mark the current row and refresh it from the server. Return is shown
 * only to a drug office. The results action opens one reused modal results view for the current
 * prescription. When the list cannot be opened at build time, the view stays empty and its actions
 * stay disabled.
 */
#include "client/OzyClient_Clinic/views/ClinRecExecView.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Clinic/OzyClient_Clinic.h"
#include "client/OzyClient_Clinic/core/ClinDataSupport.h"
#include "client/OzyClient_Clinic/views/ClinNumberEdit.h"
#include "client/OzyClient_Clinic/views/ClinRecCheckView.h"
#include "client/OzyClient_Clinic/views/ClinRecDetailView.h"

#include "framework/App_Common/Action.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "framework/App_Function/views/FunctionDialogs.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/widgets/controls/Editors.h"
#include "platform/widgets/layout/LayoutControl.h"

#include <memory>

namespace {

using clindata::kRecipeID;
const QString kExecSign = QStringLiteral("ExecSign");
const QString kReturnSign = QStringLiteral("ReturnSign");
using clindata::kPatientName;

// Raising here stops execute, return and query before any row is changed.
TOzyClinService* Service()
{
    if (!OzyClinService)
        throw rtl::Exception(QStringLiteral("数据服务没有创建"));
    return OzyClinService;
}

void WriteLog(const QString& AText)
{
    // Code 1 makes the line one the user sees.
    if (AppCore)
        AppCore->Logger()->Write(AText, mtInfo, 1);
}

} // namespace

TClinRecExecView::TClinRecExecView(QObject* AOwner) : TTableGridDataView(AOwner) {}

TClinRecExecView::~TClinRecExecView() = default;

void TClinRecExecView::BuildControls()
{
    TTableGridDataView::BuildControls();
    // Enter or a card swipe in the edit runs DataQuery.
    m_numberEdit = AddClinNumberEdit(this, QStringLiteral("门诊号/就诊卡:"), [this] { DataQuery(); });
}

void TClinRecExecView::BuildActions()
{
    TTableGridDataView::BuildActions();
    // The office kind is read once, when the actions are built; it sets the execute caption and
    // whether return is shown.
    m_drugOffice = OzyUser && OzyUser->IsDrugOffice();
    TFileImageList* images = AppCore ? AppCore->ToolBarImage() : nullptr;
    m_checkAction = BuildAction(
        QStringLiteral("处治记录"), QStringLiteral("clin_check"), QStringLiteral("患者处治记录"),
        [this](QObject* sender) { static_cast<QAction*>(sender)->setEnabled(HasCurrentRow()); },
        [this](QObject*) { ShowChecks(); }, {}, BTN_SHOWCAPTION);
    m_checkAction->SetImageName(QStringLiteral("clin_check"), images);
    const QString executeCaption = m_drugOffice ? QStringLiteral("执行发药") : QStringLiteral("执行处方");
    // Execute is enabled only by CanExecute, which also requires a completed query.
    m_executeAction = BuildAction(
        executeCaption, QStringLiteral("clin_exec"), executeCaption,
        [this](QObject* sender) { static_cast<QAction*>(sender)->setEnabled(CanExecute()); },
        [this](QObject*) { ExecuteRecipe(); }, {}, BTN_SHOWCAPTION);
    m_executeAction->SetImageName(QStringLiteral("clin_exec"), images);
    m_returnAction = BuildAction(
        QStringLiteral("执行退药"), QStringLiteral("cancel"), QStringLiteral("执行退药"),
        [this](QObject* sender) { static_cast<QAction*>(sender)->setEnabled(CanReturn()); },
        [this](QObject*) { ReturnRecipe(); }, {}, BTN_SHOWCAPTION);
    m_returnAction->SetImageName(QStringLiteral("cancel"), images);
}

void TClinRecExecView::BuildView()
{
    TTableGridDataView::BuildView();
    SetActionVisible(m_returnAction, m_drugOffice);
    ViewGroup()->SetShowBorder(true);
    ViewGroup()->SetCaption(QStringLiteral("处方列表"));

    // An empty list until a number is queried; binding an open data runs no query. A user
    // the server does not let read the list gets the error once and an empty view: the data
    // is not kept, so the actions' updates never ask the server again, and the view is built
    // whole (a half-built view is never shown, so nothing frees it before the application).
    std::unique_ptr<TCustomData> recipes;
    try {
        recipes = std::make_unique<TCustomData>(this, OzyConnection, clindata::ClinicServiceName,
                                                QStringLiteral("Pro_Clin_RecMaster_ToExecute"));
        recipes->SetLogChanges(false);
        // The build-time open uses an empty QueryValue.
        recipes->OpenByParam(
            {QStringLiteral("OfficeID"), QStringLiteral("QueryFlag"), QStringLiteral("QueryValue")},
            {clindata::UserOfficeID(), 0, QString()});
    } catch (const std::exception& e) {
        // Without the application core there is nobody to report to, so the error propagates.
        if (!AppCore)
            throw;
        AppCore->HandleException(this, e);
        // Returning here leaves m_recipes null: the unique_ptr frees the data, DataQuery does
        // nothing, and every action test reports false.
        return;
    }
    // Ownership passes to the view, which was made the data's owner at creation.
    m_recipes = recipes.release();

    m_detailView = TClinRecDetailView::Create(this, 1);
    m_detailView->setParent(this, Qt::Widget);
    m_detailView->SetIsEmbedded(true);
    // The executing office reads the lines; writing them is the prescribing doctor's (the
    // server refuses it here), so none of the line-writing actions is offered.
    m_detailView->SetLineEditing(false);
    // The lines follow the current prescription through RecipeID.
    m_detailView->RecDetail()->BindMaster(m_recipes, kRecipeID);
    SetViewData(m_recipes);

    TdxLayoutGroup* root = ViewLayout()->Items();
    root->SetAlignHorz(ahClient);
    root->SetAlignVert(avClient);
    // The splitter goes between the list and the lines item that follows, so the user can resize
    // them.
    root->CreateSplitter();
    TdxLayoutItem* lines = root->CreateItem(m_detailView);
    lines->SetAlignHorz(ahClient);
    lines->SetAlignVert(avClient);
}

bool TClinRecExecView::HasCurrentRow()
{
    // Unlike the lines view, this test does not check Eof.
    return m_recipes && m_recipes->Table()->Active() && m_recipes->RecordCount() > 0;
}

int TClinRecExecView::RecipeID()
{
    // It assumes a current row; callers test HasCurrentRow first.
    return m_recipes->AsInteger(kRecipeID);
}

void TClinRecExecView::DataQuery()
{
    if (!m_recipes)
        return;
    // The number may be a clinic number or a card, and the service gives the ClinID used as the
    // query value.
    const QString clinID = Service()->HookClinIDByCard(QString(), m_numberEdit->Text(), 0);
    m_recipes->OpenByParam(
        {QStringLiteral("OfficeID"), QStringLiteral("QueryFlag"), QStringLiteral("QueryValue")},
        {clindata::UserOfficeID(), 0, clinID});
    // This flag is set only after the open succeeds, so execute stays disabled on the build-time
    // list and after a failed first query.
    m_queried = true;
}

bool TClinRecExecView::CanExecute()
{
    // The user's office must be the prescription's executing office, ignoring case, and the
    // prescription must not be executed yet.
    return m_queried && HasCurrentRow() && !m_recipes->AsBoolean(kExecSign) &&
           clindata::SameText(m_recipes->AsString(QStringLiteral("ExecOfficeID")), clindata::UserOfficeID());
}

bool TClinRecExecView::CanReturn()
{
    // Return does not need a query: any executed prescription that has not been returned
    // qualifies.
    return HasCurrentRow() && m_recipes->AsBoolean(kExecSign) && !m_recipes->AsBoolean(kReturnSign);
}

void TClinRecExecView::MarkRow(const QString& AFieldName)
{
    // The row is marked only after the service call has succeeded, so a refusal leaves the list
    // unchanged.
    m_recipes->Table()->Edit();
    // The signs are 0/1 columns, as the server writes them (a Boolean true would read -1).
    m_recipes->SetAsInteger(AFieldName, 1);
    m_recipes->Table()->Post();
    // The procedure wrote who did it and when: the row shows the server's values.
    m_recipes->RefreshRecord();
}

void TClinRecExecView::ExecuteRecipe()
{
    if (!CanExecute())
        return;
    // The ID and name are read before the call, while the row is certain to be current.
    const int recipeID = RecipeID();
    const QString patientName = m_recipes->AsString(kPatientName);
    // If the service raises, the row is not marked and no log line is written.
    Service()->RecMasterExecute(recipeID);
    MarkRow(kExecSign);
    WriteLog(QStringLiteral("处方执行成功|%1|%2").arg(recipeID).arg(patientName));
}

void TClinRecExecView::ReturnRecipe()
{
    if (!CanReturn())
        return;
    const int recipeID = RecipeID();
    const QString question = rtl::Format(QStringLiteral("【处方号：%d】【患者姓名：%s】确认要退药吗?"),
                                         {recipeID, m_recipes->AsString(kPatientName)});
    // Answering no leaves the server and the row unchanged.
    if (!ShowYesNo(question, true))
        return;
    Service()->MedInExecute(recipeID);
    MarkRow(kReturnSign);
    WriteLog(QStringLiteral("门诊退药成功."));
}

void TClinRecExecView::ShowChecks()
{
    if (!HasCurrentRow())
        return;
    // The results view is created once, owned by this view, and reused for later prescriptions.
    if (!m_checkView)
        m_checkView = CreateView<TClinRecCheckView>(this);
    // It is reopened for the current prescription's visit every time, so results from another
    // visit never carry over.
    m_checkView->OpenForRecipes(m_recipes);
    m_checkView->ExecuteModal();
}
