/*
 * Implements the in/out bill logic of any stock module, driven by a TInOutModule. ReadInOutTypes
 * loads the business types of the user's office. Each type then gets a header data and a line data
 * on tables named from its SchemaTable, and the lines reach their header through MasterData.
 * Rights on header and lines depend on the bill's InOutState, on the applicant and on whether the
 * user's office accepts the type. The four procedure helpers check the service object, set their
 * parameters, run the command and read its outputs back.
 */
#include "client/OzyClient_Medicine/InOutData.h"

#include "client/OzyClient_Medicine/OzyClient_Medicine.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/rtl/Decimal.h"

#include <memory>

namespace {

// Names the service of header and line data, and appears in the missing-service error.
const QString kInOutService = QStringLiteral("OzyService_Medicine");
const QString kOptionsEditingOff = QStringLiteral("Options.Editing=False");

// Empty when no user is logged in.
QString UserID()
{
    return OzyUser ? OzyUser->ID() : QString();
}

QString UserOfficeID()
{
    return OzyUser ? OzyUser->OfficeID() : QString();
}

// Case-insensitive match for IDs and field names; for example "planquan" matches "PlanQuan".
bool SameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Writes nothing when the core or its logger is not there, so callers need no guard.
void LogInOut(const QString& AText, TLogType AType, int ACode)
{
    if (AppCore && AppCore->Logger())
        AppCore->Logger()->Write(AText, AType, ACode);
}

// Raises instead of returning null, so no procedure helper touches a missing service. The message
// names the bill service and the module prefix, for example Mat.
TCustomDataService* CheckedService(TCustomDataService* AService, const TInOutModule& AModule)
{
    if (!AService)
        throw rtl::Exception(QStringLiteral("没有找到数据服务:%1(%2)").arg(kInOutService, AModule.Prefix));
    return AService;
}

} // namespace

// The pharmacy's set: unlike the materials one it fills InMoney and asks for a line hint, and it
// does not stamp header dates.
const TInOutModule& MedInOutModule()
{
    static const TInOutModule module{.Prefix = QStringLiteral("Med"),
                                     .TypeTable = QStringLiteral("Base_StockInOutOffice"),
                                     .OperationPrefix = QStringLiteral("MedInOut_"),
                                     .Category = QStringLiteral("药品管理"),
                                     .ItemNameField = QStringLiteral("FeeName"),
                                     .LineInMoney = true,
                                     .LineHint = true,
                                     .HeaderStampsDates = false,
                                     .Service = []() -> TCustomDataService* { return OzyMedService; }};
    return module;
}

// Types ----------------------------------------------------------------------------------------

bool TInOutType::IsAcceptOffice() const
{
    return OzyUser && SameText(AcceptOfficeID, OzyUser->OfficeID());
}

QString TInOutType::OperationCategory(const TInOutModule& AModule) const
{
    return AModule.Category + (IsApplyType() ? QStringLiteral(",申请单") : QStringLiteral(",出入库"));
}

// The type table lives on OzyService_Base, while header and line data use the bill service.
TcdInOutTypeOffice::TcdInOutTypeOffice(QObject* AOwner, const TInOutModule& AModule)
    : TCustomData(AOwner, OzyConnection, QStringLiteral("OzyService_Base"), AModule.TypeTable)
{
}

void TcdInOutTypeOffice::OpenOffice(const QString& AOfficeID)
{
    OpenByParam({QStringLiteral("OfficeID")}, {AOfficeID});
}

// Copies the current row by value, so the list stays valid after the reading data is freed.
TInOutType TcdInOutTypeOffice::CurrentType()
{
    TInOutType t;
    t.InOutTypeID = AsString(QStringLiteral("InOutTypeID"));
    t.InOutName = AsString(QStringLiteral("InOutName"));
    t.InOutSign = AsInteger(QStringLiteral("InOutSign"));
    t.AcceptOfficeID = AsString(QStringLiteral("AcceptOfficeID"));
    t.AcceptOfficeName = AsString(QStringLiteral("AcceptOfficeName"));
    t.SchemaTable = AsString(QStringLiteral("SchemaTable"));
    t.Access = AsString(QStringLiteral("Access"));
    t.OrderNum = AsString(QStringLiteral("OrderNum"));
    t.ImageName = AsString(QStringLiteral("ImageName"));
    return t;
}

QList<TInOutType> ReadInOutTypes(const TInOutModule&, TcdInOutTypeOffice* AData)
{
    // Takes ownership at once, so the data is freed even when opening or reading throws.
    std::unique_ptr<TcdInOutTypeOffice> data(AData);
    LogInOut(QStringLiteral("正在加载出入库业务操作..."), mtDebug, 0);
    QList<TInOutType> types;
    data->OpenOffice(UserOfficeID());
    // Copies rows from first to end; an office with no types gives an empty list.
    for (data->First(); !data->Eof(); data->Next())
        types << data->CurrentType();
    return types;
}

// Header ---------------------------------------------------------------------------------------

TcdInOutMaster::TcdInOutMaster(QObject* AOwner, const TInOutModule& AModule, const TInOutType* AType)
    : TCustomData(AOwner, OzyConnection, kInOutService, AModule.MasterTable(AType->SchemaTable)),
      m_module(&AModule), m_type(AType)
{
}

void TcdInOutMaster::TableAfterInsert(da::TDADataTable* ATable)
{
    // The base defaults go first, so the values written below are the ones the new bill keeps.
    TCustomData::TableAfterInsert(ATable);
    // New bills start in state 0, the only state in which the applicant may edit or delete them.
    SetAsInteger(QStringLiteral("InOutState"), 0);
    SetAsString(QStringLiteral("InOutTypeID"), m_type->InOutTypeID);
    SetAsString(QStringLiteral("InOutName"), m_type->InOutName);
    SetAsInteger(QStringLiteral("InOutSign"), m_type->InOutSign);
    // Without a user, the applicant fields keep whatever the base gave them.
    if (OzyUser) {
        SetAsString(QStringLiteral("ApplyOpID"), OzyUser->ID());
        SetAsString(QStringLiteral("ApplyOpName"), OzyUser->Name());
        SetAsString(QStringLiteral("ApplyOfficeID"), OzyUser->OfficeID());
        // Name fields are optional per table, so each is set only where the table has it.
        // AcceptOfficeName is looked up only when AcceptOfficeID exists.
        if (ATable->FindField(QStringLiteral("ApplyOfficeName")))
            SetAsString(QStringLiteral("ApplyOfficeName"), OzyUser->OfficeName());
    }
    if (ATable->FindField(QStringLiteral("AcceptOfficeID"))) {
        SetAsString(QStringLiteral("AcceptOfficeID"), m_type->AcceptOfficeID);
        if (ATable->FindField(QStringLiteral("AcceptOfficeName")))
            SetAsString(QStringLiteral("AcceptOfficeName"), m_type->AcceptOfficeName);
    }
}

void TcdInOutMaster::TableBeforePost(da::TDADataTable* ATable)
{
    TCustomData::TableBeforePost(ATable);
    // Only modules with HeaderStampsDates and a logged-in user stamp the header. For them both
    // times are rewritten on every post, including edits.
    if (!m_module->HeaderStampsDates || !OzyUser)
        return;
    // Read once, so both fields get the same value.
    const QDateTime serverDate = OzyUser->ServerDate();
    SetAsDateTime(QStringLiteral("ApplyTime"), serverDate);
    SetAsDateTime(QStringLiteral("AcceptTime"), serverDate);
}

bool TcdInOutMaster::CanEdit()
{
    // The applicant match ignores case, and any state other than 0 refuses the edit.
    return TCustomData::CanEdit() && SameText(AsString(QStringLiteral("ApplyOpID")), UserID()) &&
           AsInteger(QStringLiteral("InOutState")) == 0;
}

bool TcdInOutMaster::CanDelete()
{
    return TCustomData::CanDelete() && SameText(AsString(QStringLiteral("ApplyOpID")), UserID()) &&
           AsInteger(QStringLiteral("InOutState")) == 0;
}

bool TcdInOutMaster::CanInsert()
{
    // An office that accepts this type may not start one of its bills; other offices follow the
    // base rule.
    return TCustomData::CanInsert() && !m_type->IsAcceptOffice();
}

void TcdInOutMaster::QueryByPeriod(const QDateTime& ABeginDate, const QDateTime& AEndDate)
{
    // Turns the inclusive end day into an exclusive bound. An end on day D at 14:30 becomes D+1 at
    // 00:00, so the whole of day D is in range.
    const QDateTime end = QDateTime(AEndDate.date().addDays(1), QTime(0, 0));
    // The begin keeps its time of day, so a begin at 08:00 leaves out bills accepted earlier that
    // day.
    const QDateTime begin = ABeginDate;
    using Op = TDABinaryOperator;
    // The accept office of an apply type sees bills from every applying office. Everyone else sees
    // only bills their own office applied for. Both branches filter on AcceptTime.
    if (m_type->IsApplyType() && m_type->IsAcceptOffice()) {
        OpenByList(
            {QStringLiteral("InOutTypeID"), QStringLiteral("AcceptTime"), QStringLiteral("AcceptTime")},
            {m_type->InOutTypeID, begin, end}, {Op::dboEqual, Op::dboGreaterOrEqual, Op::dboLess},
            {Op::dboAnd, Op::dboAnd});
        return;
    }
    OpenByList({QStringLiteral("InOutTypeID"), QStringLiteral("ApplyOfficeID"), QStringLiteral("AcceptTime"),
                QStringLiteral("AcceptTime")},
               {m_type->InOutTypeID, UserOfficeID(), begin, end},
               {Op::dboEqual, Op::dboEqual, Op::dboGreaterOrEqual, Op::dboLess},
               {Op::dboAnd, Op::dboAnd, Op::dboAnd});
}

// Guards reads of the current row: a closed or empty table has none.
bool TcdInOutMaster::HasCurrent()
{
    da::TDADataTable* t = Table();
    return t->Active() && !t->Eof();
}

int TcdInOutMaster::CurrentState()
{
    // Returns 0 without a bill. Line rights never reach this fallback, because Header already
    // gives null in that case.
    return HasCurrent() ? AsInteger(QStringLiteral("InOutState")) : 0;
}

// Lines ----------------------------------------------------------------------------------------

TcdInOutDetail::TcdInOutDetail(QObject* AOwner, const TInOutModule& AModule, const TInOutType* AType)
    : TCustomData(AOwner, OzyConnection, kInOutService, AModule.DetailTable(AType->SchemaTable)),
      m_module(&AModule), m_type(AType)
{
    // Only apply types copy PlanQuan into Quan, so only they attach the watch link to the table's
    // source.
    if (m_type->IsApplyType()) {
        m_planQuanWatch = std::make_unique<TPlanQuanWatch>(this);
        Source()->AddLink(m_planQuanWatch.get());
    }
}

TcdInOutDetail::~TcdInOutDetail()
{
    // Removes the link before the unique_ptr frees it, so the source never holds a freed link.
    if (m_planQuanWatch)
        Source()->RemoveLink(m_planQuanWatch.get());
}

void TcdInOutDetail::TPlanQuanWatch::DataEvent(da::TDataEvent AEvent, int)
{
    da::TDADataTable* t = m_owner->Table();
    // Looks up PlanQuan on each event, because the table may be closed or lack the field.
    da::TDAField* planQuan = t->Active() ? t->FindField(QStringLiteral("PlanQuan")) : nullptr;
    // m_running stops re-entry: PlanQuanChanged writes Quan, which raises another record change
    // while the first is still being handled.
    if (!planQuan || m_running)
        return;
    const da::TDatasetState state = t->State();
    const bool editing = state == da::TDatasetState::dsEdit || state == da::TDatasetState::dsInsert;
    const rtl::Variant now = planQuan->Value();
    // Fires only on a record change while the row is in edit or insert and PlanQuan differs from
    // the last value seen. For example, seen 5 and now 8 fires; a second event still at 8 does
    // not.
    if (AEvent == da::TDataEvent::deRecordChanged && editing && !(now == m_seen)) {
        m_running = true;
        try {
            m_owner->PlanQuanChanged(planQuan);
        } catch (...) {
            m_running = false;
            throw;
        }
        m_running = false;
    }
    // Recorded on every event, scrolls included, so moving to a row with another PlanQuan does not
    // count as a change.
    m_seen = now;
}

void TcdInOutDetail::ApplyFieldAttributes(da::TDAField* AField)
{
    TCustomData::ApplyFieldAttributes(AField);
    // Fields of non-apply types keep only the base attributes.
    if (!m_type->IsApplyType())
        return;
    const QString name = AField->Name();
    // The accept office locks PlanQuan and the module's item name field, for example MatName for
    // materials. Other offices lock Quan. Names are compared ignoring case.
    const bool lockedHere = m_type->IsAcceptOffice() ? SameText(name, QStringLiteral("PlanQuan")) ||
                                                           SameText(name, m_module->ItemNameField)
                                                     : SameText(name, QStringLiteral("Quan"));
    if (lockedHere)
        AField->CustomAttributes().Add(kOptionsEditingOff);
}

void TcdInOutDetail::PlanQuanChanged(da::TDAField* AField)
{
    SetAsVariant(QStringLiteral("Quan"), AField->Value());
}

TcdInOutMaster* TcdInOutDetail::Header() const
{
    // Null when the master is not a bill header or has no current bill, which makes every line
    // right false.
    auto* header = qobject_cast<TcdInOutMaster*>(MasterData());
    if (!header || !header->HasCurrent())
        return nullptr;
    return header;
}

bool TcdInOutDetail::CanInsert()
{
    TcdInOutMaster* h = Header();
    // The same rule as the header: state 0 and the user as applicant, read from the master's
    // current bill.
    return TCustomData::CanInsert() && h && h->CurrentState() == 0 &&
           SameText(h->AsString(QStringLiteral("ApplyOpID")), UserID());
}

bool TcdInOutDetail::CanDelete()
{
    TcdInOutMaster* h = Header();
    return TCustomData::CanDelete() && h && h->CurrentState() == 0 &&
           SameText(h->AsString(QStringLiteral("ApplyOpID")), UserID());
}

bool TcdInOutDetail::CanEdit()
{
    TcdInOutMaster* h = Header();
    if (!TCustomData::CanEdit() || !h)
        return false;
    const int state = h->CurrentState();
    // Either the applicant in state 0, or the accept office in state 1 whoever applied. For
    // example, the accept office cannot edit a bill in state 2.
    return (SameText(h->AsString(QStringLiteral("ApplyOpID")), UserID()) && state == 0) ||
           (state == 1 && m_type->IsAcceptOffice());
}

void TcdInOutDetail::Open()
{
    // The where of OpenByFieldValue without its reopening, which would come back here.
    Close();
    da::TDADataTable* t = Table();
    // Old conditions are dropped, so the InOutID match is the only filter.
    t->Where().Clear();
    t->Where().SetExpression(da::TDAWhereExpression::NewBinary(
        TDABinaryOperator::dboEqual,
        da::TDAWhereExpression::NewField(t->LogicalName(), QStringLiteral("InOutID")),
        da::TDAWhereExpression::NewConstant(MasterKey(),
                                            t->FieldByName(QStringLiteral("InOutID"))->DataType())));
    OpenTable();
}

void TcdInOutDetail::QueryAfterMasterScroll()
{
    // Tables without parameters take the base master-detail query. Tables with parameters get the
    // master key as text, plus the user's office and ID.
    if (Table()->Params().Count() == 0) {
        TCustomData::QueryAfterMasterScroll();
        return;
    }
    OpenByParam({QStringLiteral("InOutID"), QStringLiteral("OfficeID"), QStringLiteral("OpID")},
                {rtl::VarToStr(MasterKey()), UserOfficeID(), UserID()});
}

void TcdInOutDetail::TableBeforePost(da::TDADataTable* ATable)
{
    TCustomData::TableBeforePost(ATable);
    // Totals are recomputed from the current Price and Quan on every post. For example, Price 2.5
    // and Quan 3 give SumPrice 7.5.
    const double quan = AsFloat(QStringLiteral("Quan"));
    SetAsCurrency(QStringLiteral("SumPrice"), InOutLineMoney(AsCurrency(QStringLiteral("Price")), quan));
    // InMoney is filled only for modules that ask for it and only on tables that have the field.
    if (m_module->LineInMoney && ATable->FindField(QStringLiteral("InMoney")))
        SetAsCurrency(QStringLiteral("InMoney"), InOutLineMoney(AsCurrency(QStringLiteral("InPrice")), quan));
}

void TcdInOutDetail::TableAfterPost(da::TDADataTable* ATable)
{
    TCustomData::TableAfterPost(ATable);
    // Only modules with LineHint ask the server after a post, using the posted line's DetailID.
    if (!m_module->LineHint)
        return;
    const TInOutHint hint = InOutDetailHintOn(m_module->Service(), *m_module,
                                              rtl::VarToInt64(AsVariant(QStringLiteral("DetailID"))));
    // An empty hint text shows nothing and logs nothing.
    if (hint.HintText.isEmpty())
        return;
    // OnHint is optional; the hint is logged even when it is unset.
    if (OnHint)
        OnHint(hint.HintText);
    LogInOut(hint.HintText, mtInfo, hint.HintFlag);
}

// Money and procedures -------------------------------------------------------------------------

rtl::Currency InOutLineMoney(rtl::Currency APrice, double AQuan)
{
    // Exact product of the price (4 decimals) and the quantity (taken to 8), back to 4 decimals.
    const rtl::Decimal quan = rtl::Decimal::FromDouble(AQuan, 8);
    // A 128-bit product keeps two 64-bit factors from overflowing. For example, price 1.2345 (raw
    // 12345) times quantity 0.333 (mantissa 333, scale 3) gives 4110885 at scale 7.
    __int128 product = __int128(APrice.Raw()) * quan.Mantissa();
    int scale = 4 + quan.Scale();
    __int128 divisor = 1;
    // The divisor is 10 to the power scale minus 4, here 1000, to bring the product back to four
    // decimals.
    for (; scale > 4; --scale)
        divisor *= 10;
    // Rounds the magnitude and then restores the sign, so halves go away from zero. (4110885 +
    // 500) / 1000 = 4111, that is 0.4111; the negative input gives -0.4111.
    const bool negative = product < 0;
    if (negative)
        product = -product;
    __int128 raw = (product + divisor / 2) / divisor;
    if (negative)
        raw = -raw;
    return rtl::Currency::FromRaw(std::int64_t(raw));
}

int InOutSubmitOn(TCustomDataService* AService, const TInOutModule& AModule, const QString& AInOutID)
{
    TCustomDataService* s = CheckedService(AService, AModule);
    s->BeginCommand(AModule.SubmitProcedure());
    s->SetCommandParam(QStringLiteral("InOutID"), AInOutID);
    s->SetCommandParam(QStringLiteral("OpID"), UserID());
    s->SetCommandParam(QStringLiteral("OfficeID"), UserOfficeID());
    // NewState goes in as 0 and is read back after EndCommand as the value the procedure set.
    s->SetCommandParam(QStringLiteral("NewState"), 0);
    s->EndCommand();
    return rtl::VarToInt(s->GetCommandOutputParam(QStringLiteral("NewState")));
}

void InOutAcceptOn(TCustomDataService* AService, const TInOutModule& AModule, const QString& AInOutID)
{
    TCustomDataService* s = CheckedService(AService, AModule);
    // Accept sends no NewState and returns nothing.
    s->BeginCommand(AModule.AcceptProcedure());
    s->SetCommandParam(QStringLiteral("InOutID"), AInOutID);
    s->SetCommandParam(QStringLiteral("OpID"), UserID());
    s->SetCommandParam(QStringLiteral("OfficeID"), UserOfficeID());
    s->EndCommand();
}

int InOutReceiveOn(TCustomDataService* AService, const TInOutModule& AModule, const QString& AInOutID)
{
    TCustomDataService* s = CheckedService(AService, AModule);
    s->BeginCommand(AModule.ReceiveProcedure());
    s->SetCommandParam(QStringLiteral("InOutID"), AInOutID);
    s->SetCommandParam(QStringLiteral("OpID"), UserID());
    s->SetCommandParam(QStringLiteral("OfficeID"), UserOfficeID());
    // As in submit, NewState goes in as 0 and the procedure's output is returned.
    s->SetCommandParam(QStringLiteral("NewState"), 0);
    s->EndCommand();
    return rtl::VarToInt(s->GetCommandOutputParam(QStringLiteral("NewState")));
}

TInOutHint InOutDetailHintOn(TCustomDataService* AService, const TInOutModule& AModule, qint64 ADetailID)
{
    TCustomDataService* s = CheckedService(AService, AModule);
    s->BeginCommand(AModule.HintProcedure());
    s->SetCommandParam(QStringLiteral("DetailID"), ADetailID);
    // HintFlag and HintText go in as 0 and empty and are read back as outputs. An empty text makes
    // TableAfterPost stop.
    s->SetCommandParam(QStringLiteral("HintFlag"), 0);
    s->SetCommandParam(QStringLiteral("HintText"), QString());
    s->EndCommand();
    return {rtl::VarToInt(s->GetCommandOutputParam(QStringLiteral("HintFlag"))),
            rtl::VarToStr(s->GetCommandOutputParam(QStringLiteral("HintText")))};
}
