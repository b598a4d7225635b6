/*
 * Builds the in/out bill screens. Operations are made one per bill type, and each opens a view
 * with the bill list above its lines, separated by a splitter. SetOperation wires these together:
 * each sub-view creates its data for the operation's module and type, the lines are bound to the
 * header by InOutID, and the list keeps the lines so it can save them before submit or accept. The
 * list's actions check the current bill's state and office, call the module's procedure, then
 * mirror the result into the row. The pharmacy classes override the factory methods to use the
 * pharmacy's data and view classes.
 */
#include "client/OzyClient_Medicine/views/InOutViews.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"

#include "framework/App_Common/Action.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_Function/views/FunctionDialogs.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/widgets/layout/LayoutControl.h"

#include <QDate>

namespace {

bool InOutSameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

void InOutLogDone(const QString& AFormat, const QString& AInOutID)
{
    // Writes an info entry with the bill ID filling the format's placeholder. It is silently
    // skipped without a core or logger, so a finished operation never fails for lack of logging.
    if (AppCore && AppCore->Logger())
        AppCore->Logger()->WriteFmt(AFormat, {AInOutID}, mtInfo, 1);
}

bool InOutTableEditing(TCustomData* AData)
{
    const da::TDatasetState state = AData->Table()->State();
    // Insert counts as editing as well as edit, so an unsaved new row also blocks accept.
    return state == da::TDatasetState::dsEdit || state == da::TDatasetState::dsInsert;
}

} // namespace

// Operations -----------------------------------------------------------------------------------

TInOutOperation::TInOutOperation(const QString& AID, const TInOutModule& AModule)
    : TViewOperation(AID), m_module(&AModule)
{
}

void TInOutOperation::SetInOutType(const TInOutType& AType)
{
    // The type is stored first and then supplies access, order, image, caption and category. The
    // category also depends on m_module, which the constructor sets.
    m_type = AType;
    SetAccess(AType.Access);
    SetOrder(AType.OrderNum);
    SetImageName(AType.ImageName);
    SetCaption(AType.InOutName);
    SetCategory(AType.OperationCategory(*m_module));
}

void MakeInOutOperations(const TInOutModule& AModule, const QList<TInOutType>& ATypes,
                         const TInOutOperationFactory& AFactory)
{
    // Each type yields one operation whose ID is the module's OperationPrefix followed by the type
    // ID; an empty list makes none. Example: prefix "P" and type "01" give "P01".
    for (const TInOutType& type : ATypes) {
        TInOutOperation* operation = AFactory(AModule.OperationPrefix + type.InOutTypeID);
        operation->SetInOutType(type);
    }
}

// Bill list ------------------------------------------------------------------------------------

TcvInOutMaster::TcvInOutMaster(QObject* AOwner) : TTableGridDataView(AOwner) {}

void TcvInOutMaster::BuildView()
{
    TTableGridDataView::BuildView();
    // Ctrl+Del and F2 belong to the lines below.
    DeleteAction()->setShortcut(QKeySequence());
    EditAction()->setShortcut(QKeySequence());
    // Turns on editing, printing and the period group; DataQuery reads its begin and end dates.
    SetDataEditing(true);
    SetPrinting(true);
    PeriodGroup()->SetVisible(true);
    ViewGroup()->SetShowBorder(true);
    ViewGroup()->SetCaption(QStringLiteral("业务单列表"));
}

void TcvInOutMaster::BuildActions()
{
    TTableGridDataView::BuildActions();
    auto make = [this](const QString& caption, const QString& image, std::function<bool()> enabled,
                       std::function<void()> run) {
        // Before display, each action's enabled state is recomputed by calling its *Enabled check;
        // triggering it runs the matching Do* method.
        TAction* action = BuildAction(
            caption, image, QString(),
            [enabled](QObject* sender) { static_cast<QAction*>(sender)->setEnabled(enabled()); },
            [run](QObject*) { run(); }, QKeySequence(), 0);
        // The toolbar image list is passed only when AppCore exists.
        action->SetImageName(image, AppCore ? AppCore->ToolBarImage() : nullptr);
        return action;
    };
    m_submitAction = make(
        QStringLiteral("提交申请"), QStringLiteral("sumbit"), [this] { return SubmitEnabled(); },
        [this] { DoSubmit(); });
    m_acceptAction = make(
        QStringLiteral("接收申请"), QStringLiteral("accept"), [this] { return AcceptEnabled(); },
        [this] { DoAccept(); });
    m_receiveAction = make(
        QStringLiteral("签收"), QStringLiteral("receive"), [this] { return ReceiveEnabled(); },
        [this] { DoReceive(); });
}

TcdInOutMaster* TcvInOutMaster::CreateHeaderData(TInOutOperation* AOperation)
{
    return new TcdInOutMaster(this, AOperation->Module(), &AOperation->InOutType());
}

void TcvInOutMaster::SetInOutOperation(TInOutOperation* AOperation)
{
    m_operation = AOperation;
    SetCaption(AOperation->Caption());
    ViewGroup()->SetCaption(AOperation->IsApplyType() ? QStringLiteral("申请单列表")
                                                      : AOperation->InOutName() + QStringLiteral("列表"));
    // Only apply bills keep accept and receive. For other types submit is relabelled and those two
    // actions are hidden.
    if (!AOperation->IsApplyType()) {
        ShowActionCaption(m_submitAction, QStringLiteral("提交业务"));
        SetActionVisible(m_acceptAction, false);
        SetActionVisible(m_receiveAction, false);
    }
    // The list has no data before this call, so the *Enabled checks and DataQuery all guard
    // against a null m_headerData.
    m_headerData = CreateHeaderData(AOperation);
    SetViewData(m_headerData);
}

void TcvInOutMaster::DataQuery()
{
    if (m_headerData)
        m_headerData->QueryByPeriod(BeginDate(), EndDate());
}

bool TcvInOutMaster::SubmitEnabled()
{
    // Submit needs a bill the base rules allow to edit, still in state 0.
    return m_headerData && m_headerData->CanEdit() && m_headerData->CurrentState() == 0;
}

bool TcvInOutMaster::AcceptEnabled()
{
    // Accept needs an accepting-office operation and a current bill that is not being edited and
    // is in state 1.
    return m_headerData && m_operation && m_operation->IsAcceptOffice() && m_headerData->HasCurrent() &&
           !InOutTableEditing(m_headerData) && m_headerData->CurrentState() == 1;
}

bool TcvInOutMaster::ReceiveEnabled()
{
    // Receive belongs to the applying office. ApplyOfficeID must match the user's office ignoring
    // case, and the bill must be in state 10, the value DoAccept writes.
    return m_headerData && m_headerData->HasCurrent() && OzyUser &&
           InOutSameText(m_headerData->AsString(QStringLiteral("ApplyOfficeID")), OzyUser->OfficeID()) &&
           m_headerData->CurrentState() == 10;
}

QString TcvInOutMaster::CurrentInOutID()
{
    // Reads the current row, so m_headerData must already exist.
    return m_headerData->AsString(QStringLiteral("InOutID"));
}

void TcvInOutMaster::MirrorState(const QStringList& AFields, const rtl::VariantArray& AValues)
{
    // Writes the values without recording a change, so the row takes the new state without leaving
    // an edit to post.
    m_headerData->EditWithNoLogChanges(AFields, AValues);
    // The procedure also wrote its times and operators: the row shows the server's values.
    m_headerData->RefreshRecord();
}

void TcvInOutMaster::DoSubmit()
{
    const QString id = CurrentInOutID();
    // The wording differs for apply bills and direct bills; declining ends the method before
    // anything is saved.
    const QString question =
        m_operation->IsApplyType()
            ? QStringLiteral("确定提交") + id + QStringLiteral("申请单吗？") +
                  QStringLiteral("\r\n\r\n提交后将不能修改数据，请仔细核对.")
            : QStringLiteral("确定提交") + id + QStringLiteral("出入库业务吗？") +
                  QStringLiteral("\r\n\r\n系统将执行出入库操作，并且无法撤销，请仔细核对.");
    if (!ShowYesNo(question, true))
        return;
    // Pending line edits are saved before the procedure runs so it sees them. m_linesData is null
    // until SetLinesData has been called.
    if (m_linesData)
        m_linesData->Save();
    const TInOutModule& module = m_operation->Module();
    // If the call raises, nothing after it runs, so the row and the log stay unchanged.
    const int newState = InOutSubmitOn(module.Service(), module, id);
    MirrorState({QStringLiteral("InOutState")}, {newState});
    InOutLogDone(QStringLiteral("出入库申请单提交成功|%s"), id);
}

void TcvInOutMaster::DoAccept()
{
    const QString id = CurrentInOutID();
    if (!ShowYesNo(QStringLiteral("确定接收执行") + id + QStringLiteral("申请单吗？") +
                       QStringLiteral("\r\n\r\n系统将执行出入库操作，并且无法撤销，请仔细核对。"),
                   true))
        return;
    if (m_linesData)
        m_linesData->Save();
    const TInOutModule& module = m_operation->Module();
    InOutAcceptOn(module.Service(), module, id);
    // Accept returns no state, so the row is set to 10 directly; that is the state ReceiveEnabled
    // waits for.
    MirrorState({QStringLiteral("InOutState")}, {10});
    InOutLogDone(QStringLiteral("出入库申请单执行成功|%s"), id);
}

void TcvInOutMaster::DoReceive()
{
    const QString id = CurrentInOutID();
    // Unlike submit and accept, receive saves no lines first.
    if (!ShowYesNo(QStringLiteral("确定签收吗？"), true))
        return;
    const TInOutModule& module = m_operation->Module();
    const int newState = InOutReceiveOn(module.Service(), module, id);
    // The user's ID, or an empty string without a user, and today's date at midnight are written
    // along with the returned state.
    MirrorState(
        {QStringLiteral("InOutState"), QStringLiteral("ReceiveOpID"), QStringLiteral("ReceiveTime")},
        {newState, OzyUser ? OzyUser->ID() : QString(), QDateTime(QDate::currentDate(), QTime(0, 0))});
    InOutLogDone(QStringLiteral("出入库申请单签收成功|%s"), id);
}

// Lines ----------------------------------------------------------------------------------------

TcvInOutDetail::TcvInOutDetail(QObject* AOwner) : TTableGridDataView(AOwner) {}

void TcvInOutDetail::BuildView()
{
    TTableGridDataView::BuildView();
    SetDataEditing(true);
    ViewGroup()->SetShowBorder(true);
    ViewGroup()->SetCaption(QStringLiteral("明细信息"));
}

void TcvInOutDetail::BuildActions()
{
    TTableGridDataView::BuildActions();
    // F9 inserts a line in this view; the list gave up its Ctrl+Del and F2 to it.
    InsertAction()->setShortcut(QKeySequence(Qt::Key_F9));
}

TcdInOutDetail* TcvInOutDetail::CreateLinesData(TInOutOperation* AOperation)
{
    return new TcdInOutDetail(this, AOperation->Module(), &AOperation->InOutType());
}

void TcvInOutDetail::SetInOutOperation(TInOutOperation* AOperation)
{
    m_linesData = CreateLinesData(AOperation);
    // Hints from the lines data are shown as warning dialogs.
    m_linesData->OnHint = [](const QString& AText) { ShowWarning(AText); };
    SetViewData(m_linesData);
}

// The view -------------------------------------------------------------------------------------

TcvInOutView::TcvInOutView(QObject* AOwner) : TBaseLayoutView(AOwner) {}

TcvInOutMaster* TcvInOutView::CreateMasterView()
{
    // These factory hooks are called by BuildView and overridden by the pharmacy view to create
    // its own sub-views.
    return CreateView<TcvInOutMaster>(this);
}

TcvInOutDetail* TcvInOutView::CreateDetailView()
{
    return CreateView<TcvInOutDetail>(this);
}

void TcvInOutView::BuildView()
{
    TBaseLayoutView::BuildView();
    m_masterView = CreateMasterView();
    m_detailView = CreateDetailView();
    // Both sub-views are reparented into this view and marked embedded before the layout items are
    // created for them.
    for (TCustomDataView* view : {static_cast<TCustomDataView*>(m_masterView.data()),
                                  static_cast<TCustomDataView*>(m_detailView.data())}) {
        view->setParent(this, Qt::Widget); // embedded, without a frame of its own
        view->SetIsEmbedded(true);
    }
    TdxLayoutGroup* root = ViewLayout()->Items();
    root->SetAlignHorz(ahClient);
    root->SetAlignVert(avClient);
    // List and lines each fill their area, with a splitter between them so the user can resize the
    // two parts.
    TdxLayoutItem* list = root->CreateItem(m_masterView);
    list->SetAlignHorz(ahClient);
    list->SetAlignVert(avClient);
    root->CreateSplitter();
    TdxLayoutItem* lines = root->CreateItem(m_detailView);
    lines->SetAlignHorz(ahClient);
    lines->SetAlignVert(avClient);
}

void TcvInOutView::SetOperation(TBaseOperation* AOperation)
{
    TBaseLayoutView::SetOperation(AOperation);
    auto* operation = qobject_cast<TInOutOperation*>(AOperation);
    // Operations that are not in/out stop after the base handling.
    if (!operation)
        return;
    m_masterView->SetInOutOperation(operation);
    m_detailView->SetInOutOperation(operation);
    // The order matters here: both sub-views must already have created their data before the lines
    // are bound to the header and handed to the list for saving.
    m_detailView->LinesData()->BindMaster(m_masterView->HeaderData(), QStringLiteral("InOutID"));
    m_masterView->SetLinesData(m_detailView->LinesData());
}

// The pharmacy ---------------------------------------------------------------------------------

TBaseViewClass TMedInOutOperation::GetViewClass()
{
    return ViewClassOf<TcvMedInOutView>();
}

TcdInOutMaster* TcvMedInOutMaster::CreateHeaderData(TInOutOperation* AOperation)
{
    return new TcdMedInOutMaster(this, &AOperation->InOutType());
}

TcdInOutDetail* TcvMedInOutDetail::CreateLinesData(TInOutOperation* AOperation)
{
    return new TcdMedInOutDetail(this, &AOperation->InOutType());
}

TcvInOutMaster* TcvMedInOutView::CreateMasterView()
{
    return CreateView<TcvMedInOutMaster>(this);
}

TcvInOutDetail* TcvMedInOutView::CreateDetailView()
{
    return CreateView<TcvMedInOutDetail>(this);
}

void LoadMedInOutOperations()
{
    // Reads the pharmacy's bill types through a new TcdMedInOutTypeOffice created with no owner,
    // and makes one TMedInOutOperation per type.
    MakeInOutOperations(MedInOutModule(),
                        ReadInOutTypes(MedInOutModule(), new TcdMedInOutTypeOffice(nullptr)),
                        [](const QString& AID) { return new TMedInOutOperation(AID); });
}
