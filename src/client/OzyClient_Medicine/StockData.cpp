/*
 * Implements the stock logic shared by the modules. MedStockModule builds the pharmacy's parameter
 * set once. The free functions call procedures named from a module's Prefix and read back output
 * parameters. The data classes stamp the current user and office onto rows. Each helper resolves
 * the logged-in user before starting a command and raises when there is none; the stocktaking
 * helpers also raise without OzyMedService. TcdInvenDetail links itself to the table that owns the
 * item field and fetches the book quantity when that field changes in an edited record.
 */
#include "client/OzyClient_Medicine/StockData.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Medicine/OzyClient_Medicine.h"

#include "platform/rtl/Exceptions.h"

namespace {

// Returns the logged-in user by reference or raises, so no caller ever dereferences a null
// OzyUser.
TOzyUser& CurrentUser()
{
    if (!OzyUser)
        throw rtl::Exception(QStringLiteral("没有登录用户"));
    return *OzyUser;
}

// Raises when the pharmacy service has not been created, so a stocktaking call never reaches a
// null service.
TCustomDataService& StocktakingService()
{
    // Both modules' stocktaking procedures live on the pharmacy's object.
    if (!OzyMedService)
        throw rtl::Exception(QStringLiteral("药品服务没有创建"));
    return *OzyMedService;
}

} // namespace

const TStockModule& MedStockModule()
{
    // A function-local static is initialised once, thread-safely by the language, and lives to
    // program end. This matters because the data classes keep only a reference to it.
    static const TStockModule module = [] {
        TStockModule m;
        m.Prefix = QStringLiteral("Med");
        m.ItemField = QStringLiteral("FeeID");
        m.Category = QStringLiteral("药品管理");
        m.Access = QStringLiteral("2020");
        m.StockByParam = true;
        m.SnapQuestion = QStringLiteral("库存结转之后将无法撤销，确定结转库存吗？");
        m.SnapStartLog = QStringLiteral("开始结转库存");
        m.SnapDoneLog = QStringLiteral("结转成功|%d");
        m.ImportCaption = QStringLiteral("自动导入药品");
        m.CheckDetailID = QStringLiteral("med_check_detail");
        m.CheckBatchID = QStringLiteral("med_check_batch");
        m.InvenDetailID = QStringLiteral("med_invenDetail");
        // OzyMedService is read when the lambda is called, not when the static is built. So the
        // lambda picks up an object the organizer sets later and yields nullptr once it is
        // cleared.
        m.CarryOverService = []() -> TCustomDataService* { return OzyMedService; };
        return m;
    }();
    return module;
}

// Example: with Prefix "Med" the procedure is "Pro_Med_Stock_Snap". CheckID is sent as 0 and read
// back after EndCommand as the server's output, converted to int.
int RunStockSnap(TCustomDataService* AService, const TStockModule& AModule, const QString& AParam)
{
    // The user is resolved before BeginCommand, so a missing user raises before any command is
    // started on AService.
    const TOzyUser& user = CurrentUser();
    AService->BeginCommand(AModule.Procedure(QStringLiteral("Stock_Snap")));
    AService->SetCommandParam(QStringLiteral("CheckID"), 0);
    AService->SetCommandParam(QStringLiteral("OpID"), user.ID());
    AService->SetCommandParam(QStringLiteral("OfficeID"), user.OfficeID());
    AService->SetCommandParam(QStringLiteral("Param"), AParam);
    AService->EndCommand();
    return rtl::VarToInt(AService->GetCommandOutputParam(QStringLiteral("CheckID")));
}

// Example: for the pharmacy this calls "Pro_Med_InventoryDetail_Insert_Stock" with FeeID set to
// AItemID. StockQuan goes in as 0 and its output comes back as a double.
double StockInventoryBookQuan(const TStockModule& AModule, int AItemID)
{
    const TOzyUser& user = CurrentUser();
    TCustomDataService& service = StocktakingService();
    service.BeginCommand(AModule.Procedure(QStringLiteral("InventoryDetail_Insert_Stock")));
    service.SetCommandParam(QStringLiteral("OfficeID"), user.OfficeID());
    service.SetCommandParam(AModule.ItemField, AItemID);
    service.SetCommandParam(QStringLiteral("StockQuan"), 0);
    service.EndCommand();
    return rtl::VarToFloat(service.GetCommandOutputParam(QStringLiteral("StockQuan")));
}

// Passes only the bill and the user's office; the server chooses which items to add, and nothing
// is read back.
void StockInventoryInsertAll(const TStockModule& AModule, int AInventoryID)
{
    const TOzyUser& user = CurrentUser();
    TCustomDataService& service = StocktakingService();
    service.BeginCommand(AModule.Procedure(QStringLiteral("InventoryDetail_Insert_All")));
    service.SetCommandParam(QStringLiteral("InventoryID"), AInventoryID);
    service.SetCommandParam(QStringLiteral("OfficeID"), user.OfficeID());
    service.EndCommand();
}

// Sends the operator as OpID together with the bill and office; no output is read.
void StockInventoryUpdateStock(const TStockModule& AModule, int AInventoryID)
{
    const TOzyUser& user = CurrentUser();
    TCustomDataService& service = StocktakingService();
    service.BeginCommand(AModule.Procedure(QStringLiteral("Inventory_UpdateStock")));
    service.SetCommandParam(QStringLiteral("InventoryID"), AInventoryID);
    service.SetCommandParam(QStringLiteral("OpID"), user.ID());
    service.SetCommandParam(QStringLiteral("OfficeID"), user.OfficeID());
    service.EndCommand();
}

// Stock --------------------------------------------------------------------------------------

TcdStock::TcdStock(QObject* AOwner, TDataConnection* ADataConnection, const QString& AServiceName,
                   const QString& ALogicalName, const TStockModule& AModule)
    : TCustomData(AOwner, ADataConnection, AServiceName, ALogicalName), m_module(AModule)
{
}

// The base handling runs first. OfficeID is then overwritten with the user's office, so any office
// already in the row is replaced on every post, and a post with no user raises.
void TcdStock::TableBeforePost(da::TDADataTable* ATable)
{
    TCustomData::TableBeforePost(ATable);
    SetAsString(QStringLiteral("OfficeID"), CurrentUser().OfficeID());
}

// Stocktaking bill ---------------------------------------------------------------------------

TcdInvenMaster::TcdInvenMaster(QObject* AOwner, TDataConnection* ADataConnection, const QString& AServiceName,
                               const QString& ALogicalName, const TStockModule& AModule)
    : TCustomData(AOwner, ADataConnection, AServiceName, ALogicalName), m_module(AModule)
{
}

// Defaults are set after the base insert handling. State 0 is the value IsOwnOpenBill requires;
// operator and office come from the current user, and a missing user raises.
void TcdInvenMaster::TableAfterInsert(da::TDADataTable* ATable)
{
    TCustomData::TableAfterInsert(ATable);
    const TOzyUser& user = CurrentUser();
    SetAsInteger(QStringLiteral("InventoryState"), 0);
    SetAsString(QStringLiteral("OpID"), user.ID());
    SetAsString(QStringLiteral("OpName"), user.Name());
    SetAsString(QStringLiteral("OfficeID"), user.OfficeID());
    SetAsString(QStringLiteral("OfficeName"), user.OfficeName());
}

// Example: OpID "ab" with user ID "AB" and state 0 gives true; the same bill in state 1, or with
// no user, gives false.
bool TcdInvenMaster::IsOwnOpenBill()
{
    return OzyUser && AsString(QStringLiteral("OpID")).compare(OzyUser->ID(), Qt::CaseInsensitive) == 0 &&
           AsInteger(QStringLiteral("InventoryState")) == 0;
}

bool TcdInvenMaster::CanEdit()
{
    // Both the base rule and the own-open-bill rule must pass; CanDelete applies the same pair.
    return TCustomData::CanEdit() && IsOwnOpenBill();
}

bool TcdInvenMaster::CanDelete()
{
    return TCustomData::CanDelete() && IsOwnOpenBill();
}

// Stocktaking line ---------------------------------------------------------------------------

TcdInvenDetail::TcdInvenDetail(QObject* AOwner, TDataConnection* ADataConnection, const QString& AServiceName,
                               const QString& ALogicalName, const TStockModule& AModule)
    : TCustomData(AOwner, ADataConnection, AServiceName, ALogicalName), m_module(AModule)
{
}

TcdInvenDetail::~TcdInvenDetail()
{
    // Removes the link from the item table so that the table keeps no link to this destroyed
    // object.
    if (m_itemField)
        m_itemField->DataTable()->RemoveLink(this);
}

void TcdInvenDetail::ApplyFieldAttributes(da::TDAField* AField)
{
    TCustomData::ApplyFieldAttributes(AField);
    // Only the field named by the module's ItemField, compared ignoring case, is tracked. Any
    // earlier link is removed before linking the new field's table, so applying attributes again
    // does not register this object twice.
    if (AField->Name().compare(m_module.ItemField, Qt::CaseInsensitive) != 0)
        return;
    if (m_itemField)
        m_itemField->DataTable()->RemoveLink(this);
    m_itemField = AField;
    AField->DataTable()->AddLink(this);
}

void TcdInvenDetail::DataEvent(da::TDataEvent AEvent, int)
{
    // Events that arrive before the item field is known are ignored.
    if (!m_itemField)
        return;
    const da::TDADataTable* table = m_itemField->DataTable();
    const bool editing =
        table->State() == da::TDatasetState::dsEdit || table->State() == da::TDatasetState::dsInsert;
    // Reset, scroll and state changes only record the current item value as the baseline for later
    // comparisons; no fetch happens for them.
    if (AEvent == da::TDataEvent::deStateChanged || AEvent == da::TDataEvent::deScrolled ||
        AEvent == da::TDataEvent::deAfterReset) {
        m_seenItem = m_itemField->Value();
        return;
    }
    // Only record changes made while the table is in edit or insert state are considered. Example:
    // baseline 5, the user sets the item to 7, so ItemChanged runs; a later change to another
    // field finds 7 unchanged and does nothing.
    if (AEvent != da::TDataEvent::deRecordChanged || !editing)
        return;
    const rtl::Variant value = m_itemField->Value();
    if (rtl::VarSameValue(value, m_seenItem))
        return;
    // The baseline is updated before ItemChanged. Any record-change event raised by ItemChanged's
    // own writes therefore finds the item unchanged and stops.
    m_seenItem = value;
    ItemChanged(m_itemField);
}

void TcdInvenDetail::ItemChanged(da::TDAField* AField)
{
    const int item = AField->AsInteger();
    // Item IDs of 0 or below fetch nothing, which leaves StockQuan as it was.
    if (item <= 0)
        return;
    // The double from the server becomes a Currency. Example: item 12 with a book quantity of 3.5
    // stores 3.5 in StockQuan.
    SetAsCurrency(QStringLiteral("StockQuan"),
                  rtl::Currency::FromDouble(StockInventoryBookQuan(m_module, item)));
}
