// The platform transactions that the screens start: each prepares its input and output tables
// on "OzyService_GYB" (the server has prepared the rows by the business key), names their nodes,
// runs the transaction through the engine and, for some, marks a state afterwards.

#include "client/OzyClient_GYB/GYBCore.h"
#include "client/OzyClient_GYB/GYBPatData.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"

#include "framework/App_DAModel/DataService.h"
#include "framework/App_DAModel/DataTableUtils.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/rtl/Exceptions.h"

#include <memory>
#include <vector>

using da::TDABinaryOperator;

namespace {

// Raised by ClinFeeDetail before any call when the server prepared no fee lines for the
// registration, recipes, operator and batch.
const QString NoFeeDetails = QStringLiteral("查询可上传收费明细不存在.");

// The tables of one call, made with the engine as owner and freed when the method ends (also
// after an exception), details before their masters. Release hands one over to the caller.
class TCallTables
{
public:
    explicit TCallTables(TGYBCore* ACore) : m_core(ACore) {}
    TCallTables(const TCallTables&) = delete;
    TCallTables& operator=(const TCallTables&) = delete;
    // std::vector leaves the order in which it destroys its elements unspecified, so popping from
    // the back guarantees that the tables are destroyed in the reverse order of Add.
    ~TCallTables()
    {
        while (!m_tables.empty())
            m_tables.pop_back();
    }

    // The engine becomes each table's QObject owner, while the vector holds the deleting pointer.
    // ALogChanges false turns change logging off before the table is opened.
    template <class T = TGYBData> T* Add(const QString& ALogicalName, bool ALogChanges = true)
    {
        auto table = std::make_unique<T>(m_core, ALogicalName);
        if (!ALogChanges)
            table->SetLogChanges(false);
        T* made = table.get();
        m_tables.push_back(std::move(table));
        return made;
    }
    template <class T> T* Release(T* ATable)
    {
        for (auto it = m_tables.begin(); it != m_tables.end(); ++it)
            if (it->get() == ATable) {
                // The pointer is let go without deleting the table, then the entry is erased. A
                // table that is not in the list is returned untouched. Either way the caller now
                // frees it.
                static_cast<void>(it->release());
                m_tables.erase(it);
                break;
            }
        return ATable;
    }

private:
    TGYBCore* m_core;
    std::vector<std::unique_ptr<TGYBData>> m_tables;
};

// Gives the psn_no of the current record, or "" when the table has no such field or no record.
QString PsnNoOf(TGYBData* ATable)
{
    da::TDADataTable* t = ATable->Table();
    const da::TDAField* f = t->FindField(QStringLiteral("psn_no"));
    return f && !t->Eof() ? f->AsString() : QString();
}

// Node name and shape; the call's person is the table's psn_no unless given.
TGYBData* Node(TGYBData* ATable, const char* ANodeName, bool AIsObject)
{
    ATable->SetNodeName(QString::fromLatin1(ANodeName));
    ATable->SetIsObject(AIsObject);
    // The person is read from the current record at this moment, so Node must come after the table
    // is opened or filled.
    ATable->SetPsnNo(PsnNoOf(ATable));
    return ATable;
}

void OpenBy(TGYBData* ATable, const QString& AParam, const rtl::Variant& AValue)
{
    ATable->OpenByParam({AParam}, {AValue});
}

void OpenEmpty(TGYBData* ATable)
{
    // "1=0" opens the table's structure with no rows.
    ATable->OpenByWhereText(QStringLiteral("1=0"));
}

// A record filled on the client: the table opened empty, one record inserted and posted.
void FillOnClient(TGYBData* ATable, const QStringList& AFields, const QStringList& AValues)
{
    OpenEmpty(ATable);
    da::TDADataTable* t = ATable->Table();
    t->Append();
    // Fields and values are paired by index, so AValues needs at least as many entries as AFields.
    for (int i = 0; i < AFields.size(); ++i)
        ATable->SetAsString(AFields[i], AValues[i]);
    t->Post();
}

void Mark(TGYBData* ATable, const QString& AField, const QString& AValue)
{
    da::TDADataTable* t = ATable->Table();
    // Edits and posts the current record. It is called only after FailOnRefusal has passed, so a
    // refused call leaves the stored state as it was.
    t->Edit();
    ATable->SetAsString(AField, AValue);
    t->Post();
}

QString OperatorID()
{
    // Gives "" when no user is signed in.
    return OzyUser ? OzyUser->ID() : QString();
}

// A reply that is not a success is a failure of the transaction: the marks after the call must
// not be set. No reply at all (mode 4) is not a refusal.
bool FailOnRefusal(TGYBCore* ACore, const QString& AInfNo, bool AResult)
{
    // An empty LastInfcode means no reply was read (mode 4), so false passes through. A false
    // result with a non-empty infcode raises CallErrorText(AInfNo, err_msg); for example infcode
    // "1" on 2201 raises with the platform's err_msg.
    if (!AResult && !ACore->LastInfcode().isEmpty())
        throw rtl::Exception(TGYBCore::CallErrorText(AInfNo, ACore->LastErrMsg()));
    return AResult;
}

void RunProcedure(const QString& AName, const QStringList& AParams, const rtl::VariantArray& AValues)
{
    // Runs the named command on the GYB data service, with parameters paired with values by index.
    TCustomDataService* service = OzyConnection->GetDataService(GYBServiceName);
    service->BeginCommand(AName);
    for (int i = 0; i < AParams.size(); ++i)
        service->SetCommandParam(AParams[i], AValues[i]);
    service->EndCommand();
}

} // namespace

// ---- outpatient --------------------------------------------------------------------------------

void TGYBCore::ClinReg(int reg_id)
{
    TCallTables tables(this);
    // The input row is found by reg_id, and the output row with the same key receives the reply's
    // "data" object.
    TGYBData* in = tables.Add(QStringLiteral("GYB_Clin_Reg"), false);
    in->OpenByFieldValue(QStringLiteral("reg_id"), reg_id, TDABinaryOperator::dboEqual);
    Node(in, "data", true);
    TGYBData* out = tables.Add(QStringLiteral("GYB_Clin_Reg_OutParam"));
    OpenBy(out, QStringLiteral("reg_id"), reg_id);
    Node(out, "data", true);
    FailOnRefusal(this, QStringLiteral("2201"), ExecuteData(QStringLiteral("2201"), in, gmPlain, out));
}

void TGYBCore::ClinRegCancel(int reg_id)
{
    TCallTables tables(this);
    TGYBData* in = tables.Add(QStringLiteral("GYB_Clin_RegCancel_InParam"));
    OpenBy(in, QStringLiteral("reg_id"), reg_id);
    Node(in, "data", true);
    FailOnRefusal(this, QStringLiteral("2202"), ExecuteData(QStringLiteral("2202"), in, gmPlain, nullptr));
    // The input row's reg_sign becomes "0" only after a successful cancel.
    Mark(in, QStringLiteral("reg_sign"), QStringLiteral("0"));
}

void TGYBCore::ClinDoctor(int RegID)
{
    TCallTables tables(this);
    TGYBData* doctor = tables.Add(QStringLiteral("GYB_Clin_Doctor"));
    OpenBy(doctor, QStringLiteral("RegID"), RegID);
    Node(doctor, "mdtrtinfo", true);
    TGYBData* diagnoses = tables.Add(QStringLiteral("GYB_Clin_Diagn"));
    OpenBy(diagnoses, QStringLiteral("RegID"), RegID);
    Node(diagnoses, "diseinfo", false);
    // The request carries one object ("mdtrtinfo") followed by one array ("diseinfo"). The call's
    // person comes from the doctor row.
    TGYBParam input;
    input.PsnNo = doctor->PsnNo();
    input.AddObject(doctor->NodeName(), doctor);
    input.AddArray(diagnoses->NodeName(), diagnoses);
    FailOnRefusal(this, QStringLiteral("2203"), Execute(QStringLiteral("2203"), &input, gmPlain, nullptr));
}

void TGYBCore::ClinFeeDetail(int RegID, const QString& RecipeIDList, const QString& chrg_bchno)
{
    TCallTables tables(this);
    TGYBData* in = tables.Add(QStringLiteral("GYB_Clin_FeeDetail_InData"), false);
    // The server selects the fee lines by registration, recipe list, operator and batch. The
    // operator is "" without a signed-in user.
    in->OpenByParam({QStringLiteral("RegID"), QStringLiteral("RecipeIDList"), QStringLiteral("OpID"),
                     QStringLiteral("chrg_bchno")},
                    {RegID, RecipeIDList, OperatorID(), chrg_bchno});
    // Nothing is sent and no envelope is logged when there are no lines.
    if (in->RecordCount() == 0)
        throw rtl::Exception(NoFeeDetails);
    Node(in, "feedetail", false);
    auto* out = tables.Add<TcdGYBClinFeeDetail>(QStringLiteral("GYB_Clin_FeeDetail_OutData"));
    OpenEmpty(out);
    Node(out, "result", false);
    // Batch update starts before the call, so the reply lines collect on the client. Each line
    // gets chrg_bchno through TableAfterInsert. The lines are written in one ApplyUpdates only
    // after a success; a refusal raises first and nothing is stored.
    out->EnableBatchUpdate();
    out->SetBatchNo(chrg_bchno);
    FailOnRefusal(this, QStringLiteral("2204"), ExecuteData(QStringLiteral("2204"), in, gmPlain, out));
    out->ApplyUpdates();
}

void TGYBCore::ClinFeeDetailCancel(int balc_id)
{
    TCallTables tables(this);
    TGYBData* in = tables.Add(QStringLiteral("GYB_Clin_FeeDetailCancel_InParam"), false);
    OpenBy(in, QStringLiteral("balc_id"), balc_id);
    Node(in, "data", true);
    // The cancel has no output tables; only the refusal check applies.
    FailOnRefusal(this, QStringLiteral("2205"), ExecuteData(QStringLiteral("2205"), in, gmPlain, nullptr));
}

namespace {

// Pre-settlement and settlement (2206, 2207, 2303, 2304): "data" in, "setlinfo" kept on the
// row of the key, "setldetail" fund items stored as new rows carrying the key.
void RunSettlement(TGYBCore* ACore, const QString& AInfNo, const QString& AKey, int AValue,
                   const QString& AInTable, const QString& AOutTable, const QString& APayTable)
{
    TCallTables tables(ACore);
    TGYBData* in = tables.Add(AInTable, false);
    OpenBy(in, AKey, AValue);
    Node(in, "data", true);
    TGYBData* out = tables.Add(AOutTable);
    OpenBy(out, AKey, AValue);
    Node(out, "setlinfo", true);
    TGYBData* pay = tables.Add(APayTable);
    OpenEmpty(pay);
    Node(pay, "setldetail", false);
    // The fund items are bound to the settlement row opened by the same key. Both are read from
    // the reply's "setlldetail" and "setlinfo" in one Execute.
    pay->BindMaster(out, AKey);
    TGYBParam input, output;
    input.PsnNo = in->PsnNo();
    input.AddObject(in->NodeName(), in);
    output.AddObject(out->NodeName(), out);
    output.AddArray(pay->NodeName(), pay);
    // A settlement marks nothing afterwards; the reply rows are the only record.
    FailOnRefusal(ACore, AInfNo, ACore->Execute(AInfNo, &input, gmPlain, &output));
}

// Settlement cancel (2208, 2305) of a stored settlement: nothing at all without its row; the
// reply is read on the client only; the settlement is marked cancelled after a success.
void RunFeeCancel(TGYBCore* ACore, const QString& AInfNo, int fee_id, const QString& AInTable,
                  const QString& AOutTable, const QString& APayTable)
{
    TCallTables tables(ACore);
    TGYBData* in = tables.Add(AInTable);
    OpenBy(in, QStringLiteral("fee_id"), fee_id);
    // An unknown fee_id returns silently, with no call and no error.
    if (in->RecordCount() == 0)
        return;
    Node(in, "data", true);
    TGYBData* out = tables.Add(AOutTable, false);
    OpenBy(out, QStringLiteral("fee_id"), fee_id);
    Node(out, "setlinfo", true);
    TGYBData* pay = tables.Add(APayTable, false);
    OpenEmpty(pay);
    Node(pay, "setldetail", false);
    // Unlike RunSettlement, the fund items are bound to the input row, and both output tables have
    // change logging off.
    pay->BindMaster(in, QStringLiteral("fee_id"));
    TGYBParam input, output;
    input.PsnNo = in->PsnNo();
    input.AddObject(in->NodeName(), in);
    output.AddObject(out->NodeName(), out);
    output.AddArray(pay->NodeName(), pay);
    FailOnRefusal(ACore, AInfNo, ACore->Execute(AInfNo, &input, gmPlain, &output));
    // fee_sign becomes "-1" on the stored settlement row only after the platform accepted the
    // cancel.
    Mark(in, QStringLiteral("fee_sign"), QStringLiteral("-1"));
}

// The direct cancel (2208, 2305) of a settlement the platform knows by its numbers; nothing is
// kept.
void RunFeeCancelDirect(TGYBCore* ACore, const QString& AInfNo, const QString& setl_id,
                        const QString& mdtrt_id, const QString& psn_no, const QString& AOutTable,
                        const QString& APayTable)
{
    TCallTables tables(ACore);
    TGYBData* in = tables.Add(QStringLiteral("GYB_Fee_Cancel_InParam"), false);
    // The input is built on the client from the given numbers; exp_content is sent empty.
    FillOnClient(in,
                 {QStringLiteral("setl_id"), QStringLiteral("mdtrt_id"), QStringLiteral("psn_no"),
                  QStringLiteral("exp_content")},
                 {setl_id, mdtrt_id, psn_no, QString()});
    Node(in, "data", true);
    TGYBData* out = tables.Add(AOutTable, false);
    OpenBy(out, QStringLiteral("fee_id"), 0);
    Node(out, "setlinfo", true);
    TGYBData* pay = tables.Add(APayTable, false);
    OpenEmpty(pay);
    Node(pay, "setldetail", false);
    pay->BindMaster(out, QStringLiteral("fee_id"));
    TGYBParam input, output;
    // Node has already read psn_no from the record just filled, so the call's person is the psn_no
    // argument.
    input.PsnNo = in->PsnNo();
    input.AddObject(in->NodeName(), in);
    output.AddObject(out->NodeName(), out);
    output.AddArray(pay->NodeName(), pay);
    FailOnRefusal(ACore, AInfNo, ACore->Execute(AInfNo, &input, gmPlain, &output));
}

} // namespace

void TGYBCore::ClinBalance(int balc_id)
{
    RunSettlement(this, QStringLiteral("2206"), QStringLiteral("balc_id"), balc_id,
                  QStringLiteral("GYB_Clin_BalcMaster_InParam"),
                  QStringLiteral("GYB_Clin_BalcMaster_OutParam"), QStringLiteral("GYB_Clin_BalcPay_OutData"));
}

void TGYBCore::ClinFee(int fee_id)
{
    RunSettlement(this, QStringLiteral("2207"), QStringLiteral("fee_id"), fee_id,
                  QStringLiteral("GYB_Clin_FeeMaster_InParam"), QStringLiteral("GYB_Clin_FeeMaster_OutParam"),
                  QStringLiteral("GYB_Clin_FeePay_OutData"));
}

void TGYBCore::ClinFeeCancel(int fee_id)
{
    // Reads into the same fund-item table as 2207, but with logging off.
    RunFeeCancel(this, QStringLiteral("2208"), fee_id, QStringLiteral("GYB_Clin_FeeCancel_InParam"),
                 QStringLiteral("GYB_Clin_FeeCancel_OutParam"), QStringLiteral("GYB_Clin_FeePay_OutData"));
}

void TGYBCore::ClinFeeCancelDirect(const QString& setl_id, const QString& mdtrt_id, const QString& psn_no)
{
    RunFeeCancelDirect(this, QStringLiteral("2208"), setl_id, mdtrt_id, psn_no,
                       QStringLiteral("GYB_Clin_FeeCancel_OutParam"),
                       QStringLiteral("GYB_Clin_FeePay_OutData"));
}

// ---- inpatient ---------------------------------------------------------------------------------

void TGYBCore::HospFeeDetail(const QString& HospID)
{
    TCallTables tables(this);
    TGYBData* in = tables.Add(QStringLiteral("GYB_Hosp_FeeDetail_InData"), false);
    in->OpenByParam({QStringLiteral("HospID"), QStringLiteral("OpID")}, {HospID, OperatorID()});
    // Unlike ClinFeeDetail, finding no lines returns silently instead of raising.
    if (in->RecordCount() == 0)
        return;
    Node(in, "feedetail", false);
    TGYBData* out = tables.Add(QStringLiteral("GYB_Hosp_FeeDetail_OutData"));
    OpenEmpty(out);
    Node(out, "result", false);
    // The reply's lines name no stay: each kept line carries the admission it belongs to.
    out->OnAfterInsert = [HospID](QObject* AData) {
        static_cast<TGYBData*>(AData)->SetAsString(QStringLiteral("ipt_no"), HospID);
    };
    out->EnableBatchUpdate();
    // The same batch pattern as 2204: the reply lines are stored by ApplyUpdates only after a
    // success.
    FailOnRefusal(this, QStringLiteral("2301"), ExecuteData(QStringLiteral("2301"), in, gmPlain, out));
    out->ApplyUpdates();
}

void TGYBCore::HospFeeDetailCancel(const QString& ipt_no)
{
    TCallTables tables(this);
    TGYBData* in = tables.Add(QStringLiteral("GYB_Hosp_FeeDetailCancel_InParam"), false);
    OpenBy(in, QStringLiteral("ipt_no"), ipt_no);
    // Every input row of the stay is sent under "data" as an array.
    Node(in, "data", false);
    FailOnRefusal(this, QStringLiteral("2302"), ExecuteData(QStringLiteral("2302"), in, gmPlain, nullptr));
}

void TGYBCore::HospBalance(int balc_id)
{
    RunSettlement(this, QStringLiteral("2303"), QStringLiteral("balc_id"), balc_id,
                  QStringLiteral("GYB_Hosp_BalcMaster_InParam"),
                  QStringLiteral("GYB_Hosp_BalcMaster_OutParam"), QStringLiteral("GYB_Hosp_BalcPay_OutData"));
}

void TGYBCore::HospFee(int fee_id)
{
    RunSettlement(this, QStringLiteral("2304"), QStringLiteral("fee_id"), fee_id,
                  QStringLiteral("GYB_Hosp_FeeMaster_InParam"), QStringLiteral("GYB_Hosp_FeeMaster_OutParam"),
                  QStringLiteral("GYB_Hosp_FeePay_OutData"));
}

void TGYBCore::HospFeeCancel(int fee_id)
{
    RunFeeCancel(this, QStringLiteral("2305"), fee_id, QStringLiteral("GYB_Hosp_FeeCancel_InParam"),
                 QStringLiteral("GYB_Hosp_FeeCancel_OutParam"), QStringLiteral("GYB_Hosp_FeePay_OutData"));
}

void TGYBCore::HospFeeCancelDirect(const QString& setl_id, const QString& mdtrt_id, const QString& psn_no)
{
    RunFeeCancelDirect(this, QStringLiteral("2305"), setl_id, mdtrt_id, psn_no,
                       QStringLiteral("GYB_Hosp_FeeCancel_OutParam"),
                       QStringLiteral("GYB_Hosp_FeePay_OutData"));
}

namespace {

// The diagnoses of a stay of one kind ("1" admission, "2" discharge), read on the client.
TGYBData* StayDiagnoses(TCallTables& ATables, const QString& ipt_no, const char* AKind)
{
    TGYBData* diagnoses = ATables.Add(QStringLiteral("GYB_Hosp_Diagn"), false);
    diagnoses->OpenByList(
        {QStringLiteral("ipt_no"), QStringLiteral("inout_diag_type")}, {ipt_no, QString::fromLatin1(AKind)},
        {TDABinaryOperator::dboEqual, TDABinaryOperator::dboEqual}, {TDABinaryOperator::dboAnd});
    return Node(diagnoses, "diseinfo", false);
}

} // namespace

void TGYBCore::HospReg(const QString& ipt_no)
{
    TCallTables tables(this);
    TGYBData* stay = tables.Add(QStringLiteral("GYB_Hosp_Reg"), false);
    OpenBy(stay, QStringLiteral("ipt_no"), ipt_no);
    Node(stay, "mdtrtinfo", true);
    // Only the admission diagnoses (kind "1") go with the registration.
    TGYBData* diagnoses = StayDiagnoses(tables, ipt_no, "1");
    TGYBData* out = tables.Add(QStringLiteral("GYB_Hosp_Reg_OutParam"));
    OpenBy(out, QStringLiteral("ipt_no"), ipt_no);
    Node(out, "result", true);
    TGYBParam input, output;
    input.PsnNo = stay->PsnNo();
    input.AddObject(stay->NodeName(), stay);
    input.AddArray(diagnoses->NodeName(), diagnoses);
    output.AddObject(out->NodeName(), out);
    FailOnRefusal(this, QStringLiteral("2401"), Execute(QStringLiteral("2401"), &input, gmPlain, &output));
    // reg_sign "1" is set on the output row after a successful registration. A discharge later
    // marks "2" on its own input row.
    Mark(out, QStringLiteral("reg_sign"), QStringLiteral("1"));
}

void TGYBCore::HospRegCancel(const QString& ipt_no)
{
    TCallTables tables(this);
    TGYBData* in = tables.Add(QStringLiteral("GYB_Hosp_RegCancel_InParam"));
    OpenBy(in, QStringLiteral("ipt_no"), ipt_no);
    Node(in, "data", true);
    FailOnRefusal(this, QStringLiteral("2404"), ExecuteData(QStringLiteral("2404"), in, gmPlain, nullptr));
}

void TGYBCore::HospRegOut(const QString& ipt_no)
{
    TCallTables tables(this);
    TGYBData* discharge = tables.Add(QStringLiteral("GYB_Hosp_RegOut_InParam"));
    OpenBy(discharge, QStringLiteral("ipt_no"), ipt_no);
    Node(discharge, "dscginfo", true);
    TGYBData* diagnoses = StayDiagnoses(tables, ipt_no, "2");
    TGYBParam input;
    input.PsnNo = discharge->PsnNo();
    input.AddObject(discharge->NodeName(), discharge);
    input.AddArray(diagnoses->NodeName(), diagnoses);
    FailOnRefusal(this, QStringLiteral("2402"), Execute(QStringLiteral("2402"), &input, gmPlain, nullptr));
    Mark(discharge, QStringLiteral("reg_sign"), QStringLiteral("2"));
}

void TGYBCore::HospRegOutCancel(const QString& ipt_no)
{
    TCallTables tables(this);
    // Uses the same input table as HospRegCancel but sends it as transaction 2405.
    TGYBData* in = tables.Add(QStringLiteral("GYB_Hosp_RegCancel_InParam"));
    OpenBy(in, QStringLiteral("ipt_no"), ipt_no);
    Node(in, "data", true);
    FailOnRefusal(this, QStringLiteral("2405"), ExecuteData(QStringLiteral("2405"), in, gmPlain, nullptr));
}

// ---- the person --------------------------------------------------------------------------------

TcdGYBPat* TGYBCore::ReadPat(const QString& psn_name)
{
    TCallTables tables(this);
    TGYBData* in = tables.Add(QStringLiteral("GYB_Pat_InParam"), false);
    // The reading is asked for by name alone, through a one-record table filled on the client.
    FillOnClient(in, {QStringLiteral("psn_name")}, {psn_name});
    // The input table stays alive until ReadPat returns, so it outlives the whole call.
    return ReadPatData(in);
}

TcdGYBPat* TGYBCore::ReadPatData(TGYBData* AInput)
{
    TCallTables tables(this);
    auto* person = tables.Add<TcdGYBPat>(QStringLiteral("GYB_Pat"), false);
    OpenEmpty(person);
    // The rows of the reading go with the person table that is handed out.
    auto* insurance = new TcdGYBPatInsu(person);
    insurance->SetLogChanges(false);
    OpenEmpty(insurance);
    auto* identities = new TcdGYBPatIdet(person);
    identities->SetLogChanges(false);
    OpenEmpty(identities);
    insurance->BindMaster(person, QStringLiteral("psn_no"));
    identities->BindMaster(person, QStringLiteral("psn_no"));
    // The node name and shape are set directly rather than through Node, so the caller's PsnNo on
    // AInput is kept.
    AInput->SetNodeName(QStringLiteral("data"));
    AInput->SetIsObject(true);
    TGYBParam input, output;
    input.PsnNo = AInput->PsnNo();
    input.AddObject(AInput->NodeName(), AInput);
    // These tables are still empty, so their PsnNo is "". Their node names tell ReadResult where
    // each part of the reply goes.
    Node(person, "baseinfo", true);
    Node(insurance, "insuinfo", false);
    Node(identities, "idetinfo", false);
    output.AddObject(person->NodeName(), person);
    output.AddArray(insurance->NodeName(), insurance);
    output.AddArray(identities->NodeName(), identities);
    FailOnRefusal(this, QStringLiteral("1101"), Execute(QStringLiteral("1101"), &input, gmPlain, &output));
    const QString psnNo = person->AsString(QStringLiteral("psn_no"));
    // Without a psn_no in the reply, nothing is stored on the server and an empty person is
    // returned.
    if (!psnNo.isEmpty()) {
        const struct
        {
            const char* Procedure;
            TGYBData* Table;
        } stores[] = {{"Pro_GYB_Pat_Insert", person},
                      {"Pro_GYB_Pat_Insu_Insert", insurance},
                      {"Pro_GYB_Pat_Idet_Insert", identities}};
        // For each table, its client rows are sent as XML, with local posts only, to its insert
        // procedure under the person's psn_no.
        for (const auto& s : stores)
            RunProcedure(QString::fromLatin1(s.Procedure), {QStringLiteral("psn_no"), QStringLiteral("xml")},
                         {psnNo, DataTable_GetXmlText(s.Table->Table(), TXmlPendingEdit::xpePostLocalOnly)});
    }
    // The person leaves the guard only after every step succeeded. An exception frees it together
    // with its child tables.
    return tables.Release(person);
}

void TGYBCore::PatOpsp(const QString& psn_no, TGYBData* AOutput)
{
    TCallTables tables(this);
    TGYBData* in = tables.Add(QStringLiteral("GYB_Pat_Opsp_InParam"), false);
    FillOnClient(in, {QStringLiteral("psn_no")}, {psn_no});
    Node(in, "data", true);
    // The person is set from the argument rather than read from the filled record.
    in->SetPsnNo(psn_no);
    // The caller's table is emptied, so only this reply's fee lines remain in it.
    AOutput->Table()->EmptyTable();
    AOutput->SetNodeName(QStringLiteral("feedetail"));
    AOutput->SetIsObject(false);
    FailOnRefusal(this, QStringLiteral("5301"), ExecuteData(QStringLiteral("5301"), in, gmPlain, AOutput));
}

// ---- the control's own -------------------------------------------------------------------------

void TGYBCore::ClinFeePrint(int fee_id)
{
    TCallTables tables(this);
    TGYBData* in = tables.Add(QStringLiteral("GYB_Clin_FeePrint_InParam"));
    OpenBy(in, QStringLiteral("fee_id"), fee_id);
    Node(in, "data", true);
    // Mode 4 makes one attempt, and an empty reply returns false without an error. Only a reply
    // with an infcode that is not "0" raises.
    FailOnRefusal(this, QStringLiteral("YH03"), ExecuteData(QStringLiteral("YH03"), in, gmOnce, nullptr));
}

void TGYBCore::HospFeePrint(int fee_id)
{
    TCallTables tables(this);
    TGYBData* in = tables.Add(QStringLiteral("GYB_Hosp_FeePrint_InParam"), false);
    OpenBy(in, QStringLiteral("fee_id"), fee_id);
    Node(in, "data", true);
    FailOnRefusal(this, QStringLiteral("YH03"), ExecuteData(QStringLiteral("YH03"), in, gmOnce, nullptr));
}

bool TGYBCore::ChangeGYBPassword()
{
    // A refusal raises, so false means only that no reply was read.
    return FailOnRefusal(this, QStringLiteral("YH04"), ExecuteNoInput(QStringLiteral("YH04")));
}

void TGYBCore::FeeApplyUpload(int ApplyID)
{
    TCallTables tables(this);
    TGYBData* in = tables.Add(QStringLiteral("GYB_Fee_Apply_InData"), false);
    OpenBy(in, QStringLiteral("ApplyID"), ApplyID);
    // Every row of the application is sent as the "clrdata" array; 3204a sends the same table to
    // cancel.
    Node(in, "clrdata", false);
    FailOnRefusal(this, QStringLiteral("3202a"), ExecuteData(QStringLiteral("3202a"), in, gmOnce, nullptr));
}

void TGYBCore::FeeApplyCancel(int ApplyID)
{
    TCallTables tables(this);
    TGYBData* in = tables.Add(QStringLiteral("GYB_Fee_Apply_InData"), false);
    OpenBy(in, QStringLiteral("ApplyID"), ApplyID);
    Node(in, "clrdata", false);
    FailOnRefusal(this, QStringLiteral("3204a"), ExecuteData(QStringLiteral("3204a"), in, gmOnce, nullptr));
}

bool TGYBCore::FeeApplyPrint()
{
    return FailOnRefusal(this, QStringLiteral("3205a"), ExecuteNoInput(QStringLiteral("3205a")));
}

namespace {

// A remote clearing application (1608, 1618) as the control's XML input: the unit's number read
// afresh and the operator's name.
TGYBData* RemoteApplication(TGYBCore* ACore, TCallTables& ATables, const QString& ALogicalName, int ApplyID)
{
    TGYBData* in = ATables.Add(ALogicalName, false);
    OpenBy(in, QStringLiteral("ApplyID"), ApplyID);
    da::TDADataTable* t = in->Table();
    t->Edit();
    // The unit number is read afresh from the settings rather than from GYBUnitID. Both fields are
    // posted on the current record before the XML input is built from it.
    in->SetAsString(QStringLiteral("FIXMEDINS_NO"), TGYBCore::Setting(QStringLiteral("GYB.UnitID")));
    in->SetAsString(QStringLiteral("OPTER_NAME"), OzyUser ? OzyUser->Name() : QString());
    t->Post();
    return in;
}

} // namespace

void TGYBCore::FeeRemoteApply(int ApplyID)
{
    TCallTables tables(this);
    TGYBData* in = RemoteApplication(this, tables, QStringLiteral("GYB_Fee_Remote_Apply_InParam"), ApplyID);
    TGYBData* out = tables.Add(QStringLiteral("GYB_Fee_Remote_Apply_OutParam"));
    OpenBy(out, QStringLiteral("ApplyID"), ApplyID);
    // The output is opened by ApplyID and given no node name before the XML call.
    FailOnRefusal(this, QStringLiteral("1608"), ExecuteXml(QStringLiteral("1608"), in, out));
}

void TGYBCore::FeeRemoteApplyCancel(int ApplyID)
{
    TCallTables tables(this);
    TGYBData* in =
        RemoteApplication(this, tables, QStringLiteral("GYB_Fee_Remote_ApplyCancel_InParam"), ApplyID);
    FailOnRefusal(this, QStringLiteral("1618"), ExecuteXml(QStringLiteral("1618"), in, nullptr));
}

// ---- files and reversal ------------------------------------------------------------------------

TGYBData* TGYBCore::QueryTxt(const QString& AInfNo, const QString& ListTypeID)
{
    TCallTables tables(this);
    TGYBData* in = tables.Add(QStringLiteral("GYB_Txt_InParam"), false);
    OpenBy(in, QStringLiteral("ListTypeID"), ListTypeID);
    Node(in, "data", true);
    TGYBData* out = tables.Add(QStringLiteral("GYB_Txt_OutParam"), false);
    OpenEmpty(out);
    Node(out, "data", true);
    // The transaction number is the caller's, and DownloadTxt uses the same one.
    FailOnRefusal(this, AInfNo, ExecuteData(AInfNo, in, gmPlain, out));
    // The output table is handed to the caller, who must free it.
    return tables.Release(out);
}

void TGYBCore::DownloadTxt(const QString& AInfNo, const QString& ListTypeID)
{
    // The query's table is freed when DownloadTxt ends, also after an exception.
    const std::unique_ptr<TGYBData> found(QueryTxt(AInfNo, ListTypeID));
    TCallTables tables(this);
    TGYBData* in = tables.Add(QStringLiteral("GYB_Txt_Download_InParam"), false);
    FillOnClient(
        in, {QStringLiteral("file_qury_no"), QStringLiteral("filename"), QStringLiteral("fixmedins_code")},
        {found->AsString(QStringLiteral("file_qury_no")), QStringLiteral("plc"), GYBUnitID()});
    Node(in, "fsDownloadIn", true);
    FailOnRefusal(this, AInfNo, ExecuteData(AInfNo, in, gmPlain, nullptr));
}

void TGYBCore::Reverse(const QString& psn_no, const QString& omsgid, const QString& oinfno)
{
    // The platform finds the transaction to undo through the person: without one, nothing is sent.
    if (psn_no.isEmpty())
        return;
    TCallTables tables(this);
    TGYBData* in = tables.Add(QStringLiteral("GYB_Sys_Log_InParam"), false);
    FillOnClient(in, {QStringLiteral("psn_no"), QStringLiteral("omsgid"), QStringLiteral("oinfno")},
                 {psn_no, omsgid, oinfno});
    Node(in, "data", true);
    // The person is set explicitly, so the call's PsnNo is the argument.
    in->SetPsnNo(psn_no);
    // 2601 asks the platform to undo message omsgid of transaction oinfno, for example a call that
    // raised EGYBNoReply.
    FailOnRefusal(this, QStringLiteral("2601"), ExecuteData(QStringLiteral("2601"), in, gmPlain, nullptr));
}
