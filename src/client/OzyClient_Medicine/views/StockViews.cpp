/*
 * Implements the stock views shared by the pharmacy and the materials store; each view is
 * parameterized by a TStockModule that supplies table names, operation IDs, messages and server
 * calls. Every view builds its data object when it is initialized, over the "OzyService_Medicine"
 * service, and DataQuery then opens it filtered by the user's office and either the view's period
 * or a kept key. The carry-over and stocktaking list views pass the current row's key to a detail
 * operation, which they look up by ID in AppCore's registry and run with iOperationCommand_Notify.
 * The detail view's DoExecute stores that key, reloads its rows and shows itself in the main view.
 * AddStockOperations creates the operations those lookups find; a lookup that finds no operation
 * raises.
 */
#include "client/OzyClient_Medicine/views/StockViews.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_Common/OperationConsts.h"
#include "framework/App_Common/Operations.h"
#include "framework/App_Common/views/MainView.h"
#include "framework/App_Common/views/ViewOperation.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "framework/App_Function/views/FunctionDialogs.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/widgets/layout/LayoutControl.h"

namespace {

// Every table of these views is reached through this one data service name, passed together with
// OzyConnection to each data object.
const QString kService = QStringLiteral("OzyService_Medicine");

// With no user set, this is an empty office ID, so the queries filter on an empty office instead
// of dereferencing a null pointer.
QString UserOfficeID()
{
    return OzyUser ? OzyUser->OfficeID() : QString();
}

// A tool-bar action of a stock view: caption shown, no update rule unless given.
TAction* StockAction(TBaseView* AView, const QString& ACaption, const QString& AImage, TNotifyEvent AOnUpdate,
                     std::function<void()> ARun)
{
    // The click handler ignores its sender and runs ARun. ARun is moved into the lambda, so the
    // std::function lives as long as the action does.
    TAction* action = AView->BuildAction(
        ACaption, AImage, QString(), std::move(AOnUpdate), [run = std::move(ARun)](QObject*) { run(); }, {},
        BTN_SHOWCAPTION);
    // With no image name the button shows only its caption. The tool-bar image list comes from
    // AppCore when a core exists; otherwise none is used.
    if (!AImage.isEmpty())
        action->SetImageName(AImage, AppCore ? AppCore->ToolBarImage() : nullptr);
    return action;
}

// The period's conditions: from the begin day's start to the end day's end, in the user's office.
void OpenByPeriodAndOffice(TCustomData* AData, const QString& ADateField, const QDateTime& ABegin,
                           const QDateTime& AEnd)
{
    // This is a half-open day range. For example, a begin of day D at 14:20 and an end of day D+2
    // at 09:00 give from = D 00:00 and to = D+3 00:00. With >= and <, every record of day D+2 is
    // included and nothing from D+3 is.
    const QDateTime from(ABegin.date(), QTime(0, 0));
    const QDateTime to(AEnd.date().addDays(1), QTime(0, 0));
    // There are three conditions joined by two ANDs: the date field is >= from, the date field is
    // < to, and OfficeID equals the user's office.
    AData->OpenByList(
        {ADateField, ADateField, QStringLiteral("OfficeID")}, {from, to, UserOfficeID()},
        {TDABinaryOperator::dboGreaterOrEqual, TDABinaryOperator::dboLess, TDABinaryOperator::dboEqual},
        {TDABinaryOperator::dboAnd, TDABinaryOperator::dboAnd});
}

// Does nothing when there is no core or no main view; the detail view has still loaded its rows by
// then.
void ShowInMainView(TBaseView* AView)
{
    if (AppCore && AppCore->MainView())
        AppCore->MainView()->ShowView(AView);
}

// Looks the operation up by ID and sends it the notify command with the key as its only parameter;
// the detail view reads that key from Param[0]. If the ID is not registered, this raises with the
// ID in the message instead of silently doing nothing.
void ExecuteDetailOperation(const QString& AOperationID, const rtl::Variant& AKey)
{
    TBaseOperation* operation = AppCore ? AppCore->Operations()->SearchOperation(AOperationID) : nullptr;
    if (!operation)
        throw rtl::Exception(QStringLiteral("没有找到操作 %1").arg(AOperationID));
    operation->Execute(iOperationCommand_Notify, {AKey});
}

} // namespace

// Stock ----------------------------------------------------------------------------------------

TcvStock::TcvStock(QObject* AOwner, const TStockModule& AModule, TCustomDataClass ADataClass)
    : TTableGridDataView(AOwner), m_module(AModule), m_dataClass(ADataClass)
{
}

void TcvStock::DoInitView()
{
    TTableGridDataView::DoInitView();
    // The module's data class is instantiated for the module's "Stock" table. The view is made
    // editable and its filter box is shown.
    SetViewData(m_dataClass->Create(this, OzyConnection, kService, m_module.Table(QStringLiteral("Stock"))));
    SetDataEditing(true);
    FilterEditItem()->SetVisible(true);
}

void TcvStock::BuildActions()
{
    TTableGridDataView::BuildActions();
    m_snapAction = StockAction(this, QStringLiteral("结转库存"), QStringLiteral("snap"), nullptr,
                               [this] { StockSnap(); });
}

void TcvStock::DataQuery()
{
    if (!ViewData())
        return;
    // StockByParam chooses how the office filter is sent. It goes either as the server parameters
    // QueryFlag = 1 and QueryValue = office, or as the where text OfficeID='office', with the ID
    // quoted by QuotedStr.
    if (m_module.StockByParam)
        ViewData()->OpenByParam({QStringLiteral("QueryFlag"), QStringLiteral("QueryValue")},
                                {1, UserOfficeID()});
    else
        ViewData()->OpenByWhereText(QStringLiteral("OfficeID=") + rtl::QuotedStr(UserOfficeID()));
}

// The start entry is logged before the service check, so a missing carry-over service raises after
// that entry is written. RunStockSnap returns the new check ID, which is formatted into the done
// entry. The stock is then reopened to show the new state.
void TcvStock::StockSnap()
{
    if (!ShowYesNo(m_module.SnapQuestion, false))
        return;
    AppCore->Logger()->Write(m_module.SnapStartLog, mtInfo, 0);
    TCustomDataService* service = m_module.CarryOverService();
    if (!service)
        throw rtl::Exception(QStringLiteral("数据服务没有创建"));
    const int checkID = RunStockSnap(service, m_module, QString());
    AppCore->Logger()->WriteFmt(m_module.SnapDoneLog, {checkID}, mtInfo, 1);
    DataQuery();
}

// Carry-over list --------------------------------------------------------------------------------

TcvCheckMaster::TcvCheckMaster(QObject* AOwner, const TStockModule& AModule)
    : TTableGridDataView(AOwner), m_module(AModule)
{
}

void TcvCheckMaster::DoInitView()
{
    TTableGridDataView::DoInitView();
    PeriodGroup()->SetVisible(true);
    // A double click on a row does the same as the lines action.
    OnDoubleClickView = [this](QObject*) { OpenLines(); };
    SetViewData(
        new TCustomData(this, OzyConnection, kService, m_module.Table(QStringLiteral("CheckMaster"))));
}

void TcvCheckMaster::BuildActions()
{
    TTableGridDataView::BuildActions();
    m_linesAction =
        StockAction(this, QStringLiteral("查询结转明细"), QString(), nullptr, [this] { OpenLines(); });
    // The batches action exists only when the module names a batch operation; otherwise
    // BatchesAction() stays null.
    if (!m_module.CheckBatchID.isEmpty())
        m_batchesAction =
            StockAction(this, QStringLiteral("查询结转批次"), QString(), nullptr, [this] { OpenBatches(); });
}

void TcvCheckMaster::DataQuery()
{
    if (ViewData())
        OpenByPeriodAndOffice(ViewData(), QStringLiteral("CheckTime"), BeginDate(), EndDate());
}

void TcvCheckMaster::OpenDetail(const QString& AOperationID)
{
    // Sends the current row's CheckID. Without data, nothing is sent.
    if (ViewData())
        ExecuteDetailOperation(AOperationID, ViewData()->AsInteger(QStringLiteral("CheckID")));
}

void TcvCheckMaster::OpenLines()
{
    OpenDetail(m_module.CheckDetailID);
}

void TcvCheckMaster::OpenBatches()
{
    // The guard is repeated here because OpenBatches is public and can be called even when no
    // batches action exists.
    if (!m_module.CheckBatchID.isEmpty())
        OpenDetail(m_module.CheckBatchID);
}

// Carry-over lines and batches ---------------------------------------------------------------------

TcvCheckDetail::TcvCheckDetail(QObject* AOwner, const TStockModule& AModule, const QString& ATableName,
                               bool AEditing)
    : TTableGridDataView(AOwner), m_module(AModule), m_tableName(ATableName), m_editingShown(AEditing)
{
}

void TcvCheckDetail::DoInitView()
{
    TTableGridDataView::DoInitView();
    // Only the lines view passes true; the batches view stays read-only.
    if (m_editingShown)
        SetEditing(true);
    SetViewData(new TCustomData(this, OzyConnection, kService, m_module.Table(m_tableName)));
}

rtl::Variant TcvCheckDetail::DoExecute(int CommandID, const rtl::VariantArray& Param)
{
    // The base handles the command first, and its result is returned unchanged. Only a notify with
    // at least one parameter replaces m_checkID, reloads and shows the view. Any other command
    // keeps the current key, which starts at 0.
    const rtl::Variant result = TTableGridDataView::DoExecute(CommandID, Param);
    if (CommandID == iOperationCommand_Notify && !Param.isEmpty()) {
        m_checkID = rtl::VarToInt(Param.at(0));
        DataQuery();
        ShowInMainView(this);
    }
    return result;
}

void TcvCheckDetail::DataQuery()
{
    // The key is compared as a quoted string: key 42 gives CheckID='42'. Before any notify
    // arrives, the filter is CheckID='0'.
    if (ViewData())
        ViewData()->OpenByWhereText(QStringLiteral("CheckID=") + rtl::QuotedStr(QString::number(m_checkID)));
}

// Stocktaking list --------------------------------------------------------------------------------

TcvInvenMaster::TcvInvenMaster(QObject* AOwner, const TStockModule& AModule, TCustomDataClass ADataClass)
    : TTableGridDataView(AOwner), m_module(AModule), m_dataClass(ADataClass)
{
}

void TcvInvenMaster::DoInitView()
{
    TTableGridDataView::DoInitView();
    PeriodGroup()->SetVisible(true);
    SetDataEditing(true);
    OnDoubleClickView = [this](QObject*) { OpenLines(); };
    SetViewData(
        m_dataClass->Create(this, OzyConnection, kService, m_module.Table(QStringLiteral("InvenMaster"))));
}

// Requires an open, non-empty table. Because of that, ViewData() is non-null whenever this returns
// true, which both update rules and OpenLines rely on.
bool TcvInvenMaster::IsOwnBill()
{
    // Exactly the user's ID: another case is somebody else's bill here.
    return ViewData() && OzyUser && ViewData()->Table()->Active() && ViewData()->RecordCount() > 0 &&
           ViewData()->AsString(QStringLiteral("OpID")) == OzyUser->ID();
}

void TcvInvenMaster::BuildActions()
{
    TTableGridDataView::BuildActions();
    m_linesAction = StockAction(
        this, QStringLiteral("库存盘点明细"), QString(),
        [this](QObject* sender) { static_cast<QAction*>(sender)->setEnabled(IsOwnBill()); },
        [this] { OpenLines(); });
    m_confirmAction = StockAction(
        this, QStringLiteral("盘点单确认"), QString(),
        [this](QObject* sender) {
            // Confirming also needs InventoryState to be the string "0". IsOwnBill is checked
            // first, so ViewData() is never dereferenced while it is null.
            static_cast<QAction*>(sender)->setEnabled(
                IsOwnBill() && ViewData()->AsString(QStringLiteral("InventoryState")) == QStringLiteral("0"));
        },
        [this] { ConfirmInventory(); });
}

void TcvInvenMaster::DataQuery()
{
    if (ViewData())
        OpenByPeriodAndOffice(ViewData(), QStringLiteral("BeginDate"), BeginDate(), EndDate());
}

void TcvInvenMaster::OpenLines()
{
    // The update rule is run by hand so that a double click on someone else's bill, or on an empty
    // list, does nothing. When the action is enabled, the current row's InventoryID is valid.
    m_linesAction->Update();
    if (!m_linesAction->isEnabled())
        return;
    ExecuteDetailOperation(m_module.InvenDetailID, ViewData()->AsInteger(QStringLiteral("InventoryID")));
}

void TcvInvenMaster::ConfirmInventory()
{
    if (!ShowYesNo(QStringLiteral("本操作将完成盘点单，刷新库存数量，是否继续操作？"), false))
        return;
    // The ID is read before the server call so the log names the bill that was confirmed. If
    // StockInventoryUpdateStock raises, both the log entry and the reload are skipped.
    const int inventoryID = ViewData()->AsInteger(QStringLiteral("InventoryID"));
    StockInventoryUpdateStock(m_module, inventoryID);
    AppCore->Logger()->WriteFmt(QStringLiteral("盘点完成|%d"), {inventoryID}, mtInfo, 1);
    DataQuery();
}

// Stocktaking lines --------------------------------------------------------------------------------

TcvInvenDetail::TcvInvenDetail(QObject* AOwner, const TStockModule& AModule, TCustomDataClass ADataClass)
    : TTableGridDataView(AOwner), m_module(AModule), m_dataClass(ADataClass)
{
}

void TcvInvenDetail::DoInitView()
{
    TTableGridDataView::DoInitView();
    SetDataEditing(true);
    TCustomData* data =
        m_dataClass->Create(this, OzyConnection, kService, m_module.Table(QStringLiteral("InvenDetail")));
    // Each inserted line gets the bill ID that the last notify stored. m_inventoryID is read at
    // insert time, not at init, so lines follow whichever bill is currently shown.
    data->OnAfterInsert = [this, data](QObject*) {
        data->SetAsInteger(QStringLiteral("InventoryID"), m_inventoryID);
    };
    SetViewData(data);
}

void TcvInvenDetail::BuildActions()
{
    TTableGridDataView::BuildActions();
    m_importItemsAction =
        StockAction(this, m_module.ImportCaption, QString(), nullptr, [this] { ImportItems(); });
}

rtl::Variant TcvInvenDetail::DoExecute(int CommandID, const rtl::VariantArray& Param)
{
    const rtl::Variant result = TTableGridDataView::DoExecute(CommandID, Param);
    if (CommandID == iOperationCommand_Notify && !Param.isEmpty()) {
        // Same pattern as the carry-over detail: the base result is returned unchanged, and only a
        // notify with a parameter replaces the bill ID, reloads and shows the view.
        m_inventoryID = rtl::VarToInt(Param.at(0));
        DataQuery();
        ShowInMainView(this);
    }
    return result;
}

void TcvInvenDetail::DataQuery()
{
    // For example, bill 17 gives InventoryID='17'. Before any notify arrives, the filter is
    // InventoryID='0'.
    if (ViewData())
        ViewData()->OpenByWhereText(QStringLiteral("InventoryID=") +
                                    rtl::QuotedStr(QString::number(m_inventoryID)));
}

void TcvInvenDetail::ImportItems()
{
    // The server inserts the lines first; Refresh then reruns the current query so they appear. If
    // the insert raises, the refresh is skipped.
    StockInventoryInsertAll(m_module, m_inventoryID);
    if (ViewData())
        ViewData()->Refresh();
}

// Operations -------------------------------------------------------------------------------------

void AddStockOperations(const TStockModule& AModule, std::initializer_list<TStockOperationRow> ARows)
{
    for (const TStockOperationRow& row : ARows) {
        // The new operation is not stored here; it is found later by its ID, as
        // ExecuteDetailOperation does with SearchOperation.
        auto* operation = new TViewOperation(QString::fromLatin1(row.ID), row.ViewClass);
        // The caption is decoded as UTF-8 while the ID, image and order are Latin-1, so only
        // captions may carry non-ASCII text.
        operation->SetCaption(QString::fromUtf8(row.Caption));
        operation->SetImageName(QString::fromLatin1(row.Image));
        operation->SetOrder(QString::fromLatin1(row.Order));
        operation->SetCategory(AModule.Category);
        operation->SetAccess(AModule.Access);
        operation->SetFlag(row.Flag);
    }
}
