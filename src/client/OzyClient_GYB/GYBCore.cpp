/*
 * Drives calls to the medical insurance platform through an automation control. Each transaction
 * logs a message row on the app server to obtain a msgid, builds a JSON envelope from that row
 * plus the input tables, and calls the control with retries. It then writes the reply's envelope,
 * output text and paged or record data back into tables. TGYBCore keeps the loaded configuration,
 * the sign number and the last infcode and error message, and signs in before a transaction when
 * no sign number is held. One process-wide engine is made on demand by GYBCore and freed by
 * FinalizeOzyClient_GYB.
 */
#include "client/OzyClient_GYB/GYBCore.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_GYB/OzyClient_GYB.h"
#include "client/OzyClient_System/OzyClient_System.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_Function/FunctionText.h"
#include "framework/App_Function/Workstation.h"
#include "framework/App_LoggerImpl/LoggerImpl.h"

#include "platform/os/Automation.h"
#include "platform/rtl/Cp936.h"
#include "platform/rtl/SysUtils.h"

#include <QRegularExpression>
#include <QThread>
#include <QXmlStreamReader>

#include <cstdlib>

using da::TDADataType;
using da::TDAField;
using da::TDatasetState;

namespace {

// ProgID and method name of the automation control that carries every platform call.
const QString kControlProgID = QStringLiteral("yinhai.yh_hb_sctr");
const QString kControlMethod = QStringLiteral("yh_hb_call");
// Transaction code whose call logs go to the trace log instead of the application log; see
// LogCall.
const QString kBulkDownload = QStringLiteral("1312a");

// The single engine made by GYBCore(); the destructor clears it when that engine is deleted.
TGYBCore* g_core = nullptr;

// The module's service object once the organizer made it; before that the connection's.
TCustomDataService* GYBDataService()
{
    if (GYBService)
        return GYBService;
    // With neither a service object nor a connection, every step that needs the server throws
    // here.
    if (!OzyConnection)
        throw rtl::Exception(QStringLiteral("没有连接应用服务器"));
    return OzyConnection->GetDataService(GYBServiceName);
}

QString UserID()
{
    // Empty ID and name when no user is logged in.
    return OzyUser ? OzyUser->ID() : QString();
}

QString UserName()
{
    return OzyUser ? OzyUser->Name() : QString();
}

rtl::Variant SysParam(const QString& AName, const rtl::Variant& ADefault)
{
    // Without the system service, the default is returned unchanged.
    return OzySysService ? OzySysService->GetSysParam(AName, ADefault) : ADefault;
}

void AppLog(const QString& AText)
{
    if (AppCore && AppCore->Logger())
        AppCore->Logger()->Write(AText, mtInfo, 0);
}

void Trace(const QString& AText)
{
    // Goes straight to the logger implementation's info channel, separate from the application log
    // used by AppLog.
    LoggerImpl()->Info(AText);
}

// Puts the table's current record into edit state: a new one when the table is empty.
void EditOrInsert(TCustomData* AData)
{
    da::TDADataTable* t = AData->Table();
    // A record already in edit or insert state is left as it is, so calls can repeat before a
    // Post.
    if (t->State() == TDatasetState::dsEdit || t->State() == TDatasetState::dsInsert)
        return;
    if (t->IsEmpty())
        t->Append();
    else
        t->Edit();
}

// A member by its name, else by its name in any letter case.
const rtl::TJson* FindMember(const rtl::TJson& AObject, const QString& AName)
{
    // An exact match is tried before any case-insensitive one: with members "Name" and "name", a
    // search for "name" returns the second.
    if (!AObject.IsObject())
        return nullptr;
    for (const auto& m : AObject.Members())
        if (m.first == AName)
            return &m.second;
    for (const auto& m : AObject.Members())
        if (m.first.compare(AName, Qt::CaseInsensitive) == 0)
            return &m.second;
    return nullptr;
}

// The current record's fields that the member holds with a value; the record is posted.
void FillRecord(TGYBData* AData, const rtl::TJson& AMember)
{
    for (TDAField* f : AData->GYBFields()) {
        const rtl::TJson* v = FindMember(AMember, f->Name());
        // Missing or null members leave the field's current value; every other value is written as
        // text.
        if (v && !v->IsNull())
            f->SetAsString(v->Text());
    }
    // Posts even when no field changed, so the caller must already have the table in edit or
    // insert state.
    AData->Table()->Post();
}

rtl::TJson RecordObject(TGYBData* AData)
{
    rtl::TJson o = rtl::TJson::Object();
    // An empty table gives an empty object rather than one of empty strings.
    if (AData->Table()->IsEmpty())
        return o;
    for (TDAField* f : AData->GYBFields())
        o.Set(f->Name(), f->AsString());
    return o;
}

rtl::TJson RecordArray(TGYBData* AData)
{
    rtl::TJson a = rtl::TJson::Array();
    da::TDADataTable* t = AData->Table();
    if (t->IsEmpty())
        return a;
    // The cursor position is saved and restored, and controls are disabled so a bound grid does
    // not follow each step; they are re-enabled on the error path as well.
    const int at = t->RecNo();
    t->DisableControls();
    try {
        for (t->First(); !t->Eof(); t->Next())
            a.Append(RecordObject(AData));
        t->SetRecNo(at);
    } catch (...) {
        t->EnableControls();
        throw;
    }
    t->EnableControls();
    return a;
}

bool IsNumberField(TDADataType AType)
{
    // Only these four types are read as numbers from XML text; every other field type takes the
    // text.
    return AType == TDADataType::datFloat || AType == TDADataType::datCurrency ||
           AType == TDADataType::datDecimal || AType == TDADataType::datSingleFloat;
}

// The values of one record of the XML output, with the record's own XML text.
struct TXmlRecord
{
    QList<QPair<QString, QString>> Values;
    QString Xml;
};

// Rebuilds one row as XML text, a row element holding one escaped element per value, used for
// tracing.
QString RecordXml(const TXmlRecord& ARecord)
{
    QString xml = QStringLiteral("<row>");
    for (const auto& v : ARecord.Values)
        xml += QLatin1Char('<') + v.first + QLatin1Char('>') + StrToXML(v.second) + QStringLiteral("</") +
               v.first + QLatin1Char('>');
    return xml + QStringLiteral("</row>");
}

// The OUTPUT element of an XML reply: its "row" elements, or its own children as one record.
void ReadXmlOutput(const QString& AText, QList<TXmlRecord>& ARows, TXmlRecord& AFlat, bool& AHasRows)
{
    AHasRows = false;
    QXmlStreamReader xml(AText);
    int depth = 0; // 1 inside OUTPUTS, 2 inside OUTPUT, 3 inside a row
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QString name = xml.name().toString();
            if (depth == 0 && name == QLatin1String("OUTPUTS")) {
                depth = 1;
            } else if (depth == 1 && name == QLatin1String("OUTPUT")) {
                depth = 2;
            } else if (depth == 2 && name == QLatin1String("row")) {
                AHasRows = true;
                ARows.append(TXmlRecord());
                depth = 3;
            } else if (depth >= 2) {
                const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                (depth == 3 ? ARows.last() : AFlat).Values.append({name, text});
            }
        } else if (xml.isEndElement() && depth > 0) {
            if (depth == 3)
                ARows.last().Xml = RecordXml(ARows.last());
            --depth;
        }
    }
    // A malformed reply throws after reading stops, naming the reader's error.
    if (xml.hasError())
        throw rtl::Exception(QStringLiteral("医保平台返回的XML无法解析: ") + xml.errorString());
}

void FillXmlRecord(TGYBData* AData, const TXmlRecord& ARecord)
{
    EditOrInsert(AData);
    for (TDAField* f : AData->GYBFields()) {
        for (const auto& v : ARecord.Values) {
            // Names match in any letter case; an empty value is skipped so the field keeps what it
            // had, and only the first matching value is used.
            if (v.first.compare(f->Name(), Qt::CaseInsensitive) != 0 || v.second.isEmpty())
                continue;
            Trace(QStringLiteral("字段=") + f->Name() + QStringLiteral("|值=") + v.second);
            if (IsNumberField(f->DataType())) {
                bool ok = false;
                const double d = v.second.toDouble(&ok);
                // A number field gets 0 when the text does not parse: "12.5" gives 12.5, "abc"
                // gives 0.
                f->SetAsFloat(ok ? d : 0);
            } else {
                f->SetAsString(v.second);
            }
            break;
        }
    }
    AData->Table()->Post();
}

} // namespace

// TGYBData ---------------------------------------------------------------------------------------

TGYBData::TGYBData(QObject* AOwner, const QString& ALogicalName)
    : TCustomData(AOwner, OzyConnection, GYBServiceName, ALogicalName)
{
}

TGYBData::TGYBData(QObject* AOwner, TDataConnection* ADataConnection, const QString& AServiceName,
                   const QString& ALogicalName)
    : TCustomData(AOwner, ADataConnection, AServiceName, ALogicalName)
{
}

bool TGYBData::IsGYBField(da::TDAField* AField)
{
    // RecID and non-data fields are never sent. Otherwise the GYBSign custom attribute decides,
    // and a missing or unreadable value counts as true, so "0" excludes a field and an empty value
    // keeps it.
    if (AField->Name().compare(QStringLiteral("RecID"), Qt::CaseInsensitive) == 0)
        return false;
    if (AField->FieldKind() != da::TFieldKind::fkData)
        return false;
    const QString sign = FieldCustomAttributes(AField->Name()).Values(QStringLiteral("GYBSign"));
    return rtl::StrToBoolDef(sign.trimmed(), true);
}

QList<da::TDAField*> TGYBData::GYBFields()
{
    QList<da::TDAField*> fields;
    da::TDADataTable* t = Table();
    for (int i = 0; i < t->FieldCount(); ++i)
        if (IsGYBField(t->Fields(i)))
            fields.append(t->Fields(i));
    return fields;
}

void TGYBRoot::OpenByMsgid(const QString& AMsgid)
{
    m_msgid = AMsgid;
    // Reads this msgid's row and puts it in edit state, appending a record when the server
    // returned none.
    OpenByParam({QStringLiteral("msgid")}, {AMsgid});
    EditOrInsert(this);
}

TcdGYBSysLogin::TcdGYBSysLogin(QObject* AOwner) : TGYBData(AOwner, QStringLiteral("GYB_Sys_Login")) {}

TcdGYBSysLogin::TcdGYBSysLogin(QObject* AOwner, TDataConnection* ADataConnection, const QString& AServiceName,
                               const QString& ALogicalName)
    : TGYBData(AOwner, ADataConnection, AServiceName, ALogicalName)
{
}

// TGYBCore: configuration and sign-in -----------------------------------------------------------

TGYBCore::TGYBCore(QObject* AOwner) : QObject(AOwner) {}

TGYBCore::~TGYBCore()
{
    if (g_core == this)
        g_core = nullptr;
}

QString TGYBCore::CallErrorText(const QString& InfNo, const QString& AMessage)
{
    return QStringLiteral("医保平台调用出错|交易编号=") + InfNo + QStringLiteral("|消息:") + AMessage;
}

// A workstation's settings file overrides the hospital-wide parameter.
QString TGYBCore::Setting(const QString& AKey)
{
    // With the system parameter set to A and the workstation's GYB section holding B for the same
    // key, B is used; without that ini entry, or without AppCore, A is used.
    const QString hospital = rtl::VarToStr(SysParam(AKey, QString()));
    rtl::TIniFile* ini = AppCore ? AppCore->IniFile() : nullptr;
    return ini ? ini->ReadString(QStringLiteral("GYB"), AKey, hospital) : hospital;
}

bool TGYBCore::PickRow(TCustomData* AData, const QString& ACaption)
{
    // Without an OnPickRow handler, no row is chosen.
    return OnPickRow ? OnPickRow(AData, ACaption) : false;
}

void TGYBCore::LoadConfig()
{
    // An unregistered control raises here and nothing is kept, so the next call tries again.
    if (!m_control)
        m_control = os::CreateAutomationObject(kControlProgID);
    // The MAC address goes into the sign-in input as mac, and the local name goes into every
    // envelope as dev_no.
    m_mac = GetNetBIOSAddress();
    m_devNo = GetLocalName();
    m_gybUnitID = Setting(QStringLiteral("GYB.UnitID"));
    m_gybUnitName = Setting(QStringLiteral("GYB.UnitName"));
    m_areaCode = Setting(QStringLiteral("GYB.AreaCode"));
    m_key = Setting(QStringLiteral("GYB.Key"));
    // Retry count for CallWithRetry; 3 when the parameter or the system service is not there.
    m_retries = OzySysService ? OzySysService->GetSysParamAsInteger(QStringLiteral("GYB.Retries"), 3) : 3;
    m_signNo = CurrentSignNo(UserID());
    m_signedIn = !m_signNo.isEmpty();
    // Set last: if any step above throws, m_configured stays false and the next SignIn or SignOut
    // loads the configuration again.
    m_configured = true;
}

QString TGYBCore::CurrentSignNo(const QString& AOpID)
{
    TCustomDataService* service = GYBDataService();
    service->BeginCommand(QStringLiteral("Pro_GYB_Sys_Login_Insert"));
    service->SetCommandParam(QStringLiteral("opter_no"), AOpID);
    service->EndCommand();
    TcdGYBSysLogin login(nullptr);
    login.OpenByFieldValue(QStringLiteral("opter_no"), AOpID, TDABinaryOperator::dboEqual);
    // A sign number is reused only when login_sign is "1", the sign-in time is valid and it lies
    // within 24 hours of server time in either direction. Signed in 23 hours ago reuses it; 25
    // hours ago returns empty.
    if (login.Table()->IsEmpty() || login.AsString(QStringLiteral("login_sign")) != QLatin1String("1"))
        return QString();
    const QDateTime signedAt = login.AsDateTime(QStringLiteral("sign_in_time"));
    if (!signedAt.isValid() || !OzySysService)
        return QString();
    // Whole days between the two: 0 while they lie less than 24 hours apart.
    const qint64 apart = std::llabs(signedAt.msecsTo(OzySysService->GetServerTime()));
    return apart < qint64(24) * 60 * 60 * 1000 ? login.AsString(QStringLiteral("sign_no")) : QString();
}

void TGYBCore::SignIn()
{
    // m_signingIn keeps Execute from starting a nested sign-in for the 9001 call; TReset clears it
    // on every exit, exceptions included.
    m_signingIn = true;
    struct TReset
    {
        bool& Flag;
        ~TReset() { Flag = false; }
    } reset{m_signingIn};
    if (!m_configured)
        LoadConfig();
    const QString opID = UserID();
    TGYBData input(nullptr, QStringLiteral("GYB_SignIn_InParam"));
    input.OpenByParam({QStringLiteral("opter_no")}, {opID});
    EditOrInsert(&input);
    input.SetAsString(QStringLiteral("mac"), m_mac);
    // The input row is this operator's stored sign-in parameters, with the current MAC added.
    input.Table()->Post();
    input.SetNodeName(QStringLiteral("signIn"));
    input.SetIsObject(true);
    TGYBData output(nullptr, QStringLiteral("GYB_SignIn_OutParam"));
    output.OpenByParam({QStringLiteral("opter_no")}, {opID});
    output.SetNodeName(QStringLiteral("signinoutb"));
    output.SetIsObject(true);
    // On success the new sign number is kept and the output row is marked with login_sign "1",
    // which CurrentSignNo checks on a later start.
    if (ExecuteData(QStringLiteral("9001"), &input, gmPlain, &output)) {
        m_signedIn = true;
        m_signNo = output.AsString(QStringLiteral("sign_no"));
        EditOrInsert(&output);
        output.SetAsString(QStringLiteral("login_sign"), QStringLiteral("1"));
        output.Table()->Post();
    }
}

void TGYBCore::SignOut()
{
    if (!m_configured)
        LoadConfig();
    const QString opID = UserID();
    TGYBData input(nullptr, QStringLiteral("GYB_SignOut_InParam"));
    input.SetLogChanges(false);
    input.OpenByParam({QStringLiteral("opter_no")}, {opID});
    input.SetNodeName(QStringLiteral("signOut"));
    input.SetIsObject(true);
    TGYBData output(nullptr, QStringLiteral("GYB_SignOut_OutParam"));
    output.OpenByParam({QStringLiteral("opter_no")}, {opID});
    output.SetNodeName(QStringLiteral("signoutoutb"));
    output.SetIsObject(true);
    // When the platform refuses, the current sign number stays in use.
    if (ExecuteData(QStringLiteral("9002"), &input, gmPlain, &output)) {
        EditOrInsert(&output);
        output.SetAsString(QStringLiteral("login_sign"), QStringLiteral("2"));
        output.Table()->Post();
        // The platform revoked the number: the next transaction signs in afresh.
        m_signedIn = false;
        m_signNo.clear();
    }
}

QString TGYBCore::InsuredPlace(const QString& APsnNo)
{
    TGYBData insu(nullptr, QStringLiteral("GYB_Pat_Insu"));
    insu.OpenByList(
        {QStringLiteral("psn_no"), QStringLiteral("psn_insu_stas")}, {APsnNo, QStringLiteral("9")},
        {TDABinaryOperator::dboEqual, TDABinaryOperator::dboNotEqual}, {TDABinaryOperator::dboAnd});
    const int rows = insu.RecordCount();
    if (rows == 0)
        return QString();
    // With several insurance rows the user picks one through PickRow; no row or no pick gives an
    // empty place, which Execute then sends as insuplc_admdvs.
    if (rows > 1 && !PickRow(&insu, QStringLiteral("参保信息")))
        return QString();
    return insu.AsString(QStringLiteral("insuplc_admdvs"));
}

// TGYBCore: one transaction ---------------------------------------------------------------------

bool TGYBCore::Execute(const QString& InfNo, TGYBParam* AInput, int AMode, TGYBParam* AOutput)
{
    // Signs in first unless a sign number is held or a sign-in is under way, which is the case for
    // the 9001 call made inside SignIn.
    if (!m_signedIn && !m_signingIn)
        SignIn();
    // The insured place comes from the person when the input names one; otherwise it is the
    // hospital's area code.
    QString place = m_areaCode;
    if (AInput && !AInput->PsnNo.isEmpty())
        place = InsuredPlace(AInput->PsnNo);
    std::unique_ptr<TGYBRoot> root = CreateInParam(InfNo, place);
    const QString request = BuildRequest(root.get(), AInput);
    const QString reply = CallWithRetry(InfNo, request, AMode, root->Msgid());
    // An empty reply gets here only in gmOnce mode, since the other modes throw in CallWithRetry.
    if (reply.isEmpty())
        return false;
    TGYBRoot outRoot(nullptr, QStringLiteral("GYB_OutParam"));
    outRoot.OpenByMsgid(root->Msgid());
    ReadResult(InfNo, reply, &outRoot, AOutput, AMode);
    // True only for infcode "0". A positive or non-numeric code returns false with m_lastErrMsg
    // holding the message; a negative one has already thrown in ReadEnvelope.
    return m_lastInfcode == QLatin1String("0");
}

bool TGYBCore::ExecuteData(const QString& InfNo, TGYBData* AInput, int AMode, TGYBData* AOutput)
{
    TGYBParam input;
    if (AInput) {
        input.PsnNo = AInput->PsnNo();
        // The input table's PsnNo is carried along so Execute can look up the insured place.
        input.AddData(AInput->NodeName(), AInput, AInput->IsObject());
    }
    if (!AOutput)
        return Execute(InfNo, &input, AMode, nullptr);
    TGYBParam output;
    output.AddData(AOutput->NodeName(), AOutput, AOutput->IsObject());
    return Execute(InfNo, &input, AMode, &output);
}

int TGYBCore::ExecutePaged(const QString& InfNo, TGYBData* AInput, TGYBData* AOutput)
{
    TGYBParam input;
    input.AddObject(AInput->NodeName(), AInput);
    TGYBParam output;
    output.AddArray(AOutput->NodeName(), AOutput);
    // Returns the page count from the reply's paging block, or 0 when the call was refused.
    return Execute(InfNo, &input, gmPaged, &output) ? output.Page.Pages : 0;
}

bool TGYBCore::ExecuteNoInput(const QString& InfNo)
{
    TGYBParam input;
    // gmOnce makes a single attempt and returns false rather than throwing on an empty reply.
    return Execute(InfNo, &input, gmOnce, nullptr);
}

std::unique_ptr<TGYBRoot> TGYBCore::CreateInParam(const QString& InfNo, const QString& AInsuplcAdmdvs)
{
    TCustomDataService* service = GYBDataService();
    // Each transaction first logs a row on the server; the command's output parameter msgid keys
    // both the request row and the reply row.
    service->BeginCommand(QStringLiteral("Pro_GYB_Sys_Log_Insert"));
    service->SetCommandParam(QStringLiteral("msgid"), QString());
    service->SetCommandParam(QStringLiteral("OpID"), UserID());
    service->SetCommandParam(QStringLiteral("OpName"), UserName());
    service->SetCommandParam(QStringLiteral("GYBID"), InfNo);
    service->EndCommand();
    const QString msgid = rtl::VarToStr(service->GetCommandOutputParam(QStringLiteral("msgid")));
    m_lastMsgid = msgid;
    // Cleared here so a failure before the reply is read cannot leave the previous transaction's
    // code behind.
    m_lastInfcode.clear();
    m_lastErrMsg.clear();
    auto root = std::make_unique<TGYBRoot>(nullptr, QStringLiteral("GYB_InParam"));
    root->OpenByMsgid(msgid);
    root->SetAsString(QStringLiteral("sign_no"), m_signNo);
    root->SetAsString(QStringLiteral("dev_no"), m_devNo);
    root->SetAsString(QStringLiteral("cainfo"), m_key);
    // The application's version is sent as the receiver system code.
    root->SetAsString(QStringLiteral("recer_sys_code"), AppCore ? AppCore->Version() : QString());
    root->SetAsString(QStringLiteral("fixmedins_code"), m_gybUnitID);
    root->SetAsString(QStringLiteral("fixmedins_name"), m_gybUnitName);
    root->SetAsString(QStringLiteral("mdtrtarea_admvs"), m_areaCode);
    root->SetAsString(QStringLiteral("insuplc_admdvs"), AInsuplcAdmdvs);
    root->Table()->Post();
    return root;
}

QString TGYBCore::BuildRequest(TGYBRoot* ARoot, TGYBParam* AInput)
{
    rtl::TJson request = rtl::TJson::Object();
    for (TDAField* f : ARoot->GYBFields())
        request.Set(f->Name(), f->AsString());
    rtl::TJson input = rtl::TJson::Object();
    if (AInput) {
        for (const auto& entry : AInput->Objects)
            input.Set(entry.first, RecordObject(entry.second));
        for (const auto& entry : AInput->Arrays)
            input.Set(entry.first, RecordArray(entry.second));
    }
    request.Set(QStringLiteral("input"), input);
    // The input JSON is also stored in the request row's input field. With no input an empty
    // string is stored there, while the request still carries an empty object.
    EditOrInsert(ARoot);
    ARoot->SetAsString(QStringLiteral("input"), AInput ? input.ToString() : QString());
    ARoot->Table()->Post();
    return request.ToString();
}

QString TGYBCore::CallWithRetry(const QString& InfNo, const QString& AInput, int AMode, const QString& AMsgid)
{
    QString reply;
    // With m_retries at 3 and no reply: three calls 100 ms apart, three timeout log lines, then
    // EGYBNoReply. gmOnce stops after the first call whatever it returns, and a count of 0 or less
    // makes no call at all.
    for (int i = 1; i <= m_retries; ++i) {
        CallControl(InfNo, AInput, reply);
        if (AMode == gmOnce || !reply.isEmpty())
            break;
        AppLog(QStringLiteral("医保平台调用超时|交易编号=") + InfNo + QStringLiteral("|输出=") + reply +
               QStringLiteral("|超时次数=") + QString::number(i));
        QThread::msleep(100);
    }
    if (AMode != gmOnce && reply.isEmpty())
        throw EGYBNoReply(
            TGYBCore::CallErrorText(
                InfNo, QStringLiteral("医保平台无返回值，可能原因医保专网连接超时，请稍后重试!")),
            InfNo, AMsgid);
    return reply;
}

void TGYBCore::CallControl(const QString& InfNo, const QString& AInput, QString& AOutput)
{
    try {
        LogCall(InfNo, QStringLiteral("医保平台调用开始|交易编号=") + InfNo + QStringLiteral("|输入=") +
                           MaskSecret(AInput));
        // A control that failed to load makes each attempt throw here; the throw is caught below
        // and counted as an empty reply.
        if (!m_control)
            throw rtl::Exception(QStringLiteral("医保控件未创建"));
        // The control takes an ANSI text: code page 936, one byte a character.
        QStringList arguments{InfNo, QString::fromLatin1(rtl::ToGBK(AInput)), QString()};
        // Invoke writes the reply into the third argument, which is read back from the list.
        m_control->Invoke(kControlMethod, arguments);
        const QString raw = arguments.value(2);
        LogCall(InfNo, QStringLiteral("医保平台调用结束|交易编号=") + InfNo + QStringLiteral("|输出=") +
                           MaskSecret(raw));
        AOutput = CleanReply(raw);
    } catch (const std::exception& e) {
        // Counts as an empty attempt: the retry loop decides what follows.
        AppLog(QStringLiteral("医保平台调用异常|交易编号=") + InfNo + QStringLiteral("|消息=") +
               MaskSecret(rtl::ExceptionMessage(e)));
    }
}

void TGYBCore::LogCall(const QString& InfNo, const QString& AText)
{
    if (InfNo == kBulkDownload)
        Trace(AText);
    else
        AppLog(AText);
}

QString TGYBCore::CleanReply(const QString& AReply)
{
    if (AReply.isEmpty())
        return AReply;
    if (!AReply.startsWith(QLatin1Char('{')) || !AReply.endsWith(QLatin1Char('}'))) {
        // Text around a JSON object is dropped, keeping the span from the first '{' to the first
        // '}': "ok{a}end" gives "{a}".
        const qsizetype open = AReply.indexOf(QLatin1Char('{'));
        const qsizetype close = AReply.indexOf(QLatin1Char('}'));
        if (open < 0 || close < open)
            return AReply; // no object in it: the parser names what is wrong
        return AReply.mid(open, close - open + 1);
    }
    // A reply that is already an object may hold this marker followed by an embedded object. The
    // span from the marker to the '}' before the next quote is cut out and that quote kept:
    // x"OZY入参：{a}"y becomes x""y.
    static const QString marker = QStringLiteral("OZY入参：{");
    const qsizetype at = AReply.indexOf(marker);
    if (at < 0)
        return AReply;
    const qsizetype end = AReply.indexOf(QStringLiteral("}\""), at);
    if (end < 0)
        return AReply;
    return AReply.left(at) + AReply.mid(end + 1);
}

QString TGYBCore::MaskSecret(const QString& AText)
{
    // The cainfo value is replaced by *** both in JSON members, with escaped quotes inside the
    // value handled, and in XML elements of any letter case, so logged texts show *** in place of
    // the key.
    static const QRegularExpression member(QStringLiteral(R"(("cainfo"\s*:\s*")(?:[^"\\]|\\.)*")"));
    static const QRegularExpression element(QStringLiteral(R"((<cainfo>)[^<]*(</cainfo>))"),
                                            QRegularExpression::CaseInsensitiveOption);
    QString masked = AText;
    masked.replace(member, QStringLiteral("\\1***\""));
    masked.replace(element, QStringLiteral("\\1***\\2"));
    return masked;
}

void TGYBCore::ReadEnvelope(const QString& InfNo, const rtl::TJson& AReply, TGYBRoot* AOutRoot)
{
    if (!AReply.IsObject())
        throw rtl::EJsonError(QStringLiteral("医保平台返回的不是JSON对象|交易编号=") + InfNo);
    EditOrInsert(AOutRoot);
    for (TDAField* f : AOutRoot->GYBFields()) {
        const rtl::TJson* v = FindMember(AReply, f->Name());
        if (v && !v->IsNull())
            f->SetAsString(v->Text());
    }
    AOutRoot->Table()->Post();
    // The reply's infcode and err_msg are kept for the caller.
    m_lastInfcode = AOutRoot->AsString(QStringLiteral("infcode"));
    m_lastErrMsg = AOutRoot->AsString(QStringLiteral("err_msg"));
    bool isNumber = false;
    const int code = m_lastInfcode.trimmed().toInt(&isNumber);
    // Only a negative numeric infcode throws: "-1" throws with err_msg, "0" succeeds, and "1" or
    // an empty code returns normally, so Execute reports false.
    if (isNumber && code < 0)
        throw rtl::Exception(TGYBCore::CallErrorText(InfNo, AOutRoot->AsString(QStringLiteral("err_msg"))));
}

void TGYBCore::ReadResult(const QString& InfNo, const QString& AReply, TGYBRoot* AOutRoot, TGYBParam* AOutput,
                          int AMode)
{
    const rtl::TJson reply = rtl::TJson::Parse(AReply.toUtf8());
    ReadEnvelope(InfNo, reply, AOutRoot);
    if (!AOutput)
        return;
    const rtl::TJson& output = reply[QStringLiteral("output")];
    if (!output.IsObject()) {
        // A refusal carries no output; a success without one cannot be read.
        if (m_lastInfcode == QLatin1String("0"))
            throw rtl::Exception(QStringLiteral("医保平台返回缺少output|交易编号=") + InfNo);
        return;
    }
    EditOrInsert(AOutRoot);
    // The raw output object is saved on the reply row before it is split into tables.
    AOutRoot->SetAsString(QStringLiteral("output"), output.ToString());
    AOutRoot->Table()->Post();
    if (AMode == gmPaged) {
        // In paged mode all seven paging members must be present and integral, or the call throws;
        // their values fill AOutput->Page.
        const std::pair<const char*, int*> paging[] = {{"pageNum", &AOutput->Page.PageNum},
                                                       {"pageSize", &AOutput->Page.PageSize},
                                                       {"size", &AOutput->Page.Size},
                                                       {"startRow", &AOutput->Page.StartRow},
                                                       {"endRow", &AOutput->Page.EndRow},
                                                       {"pages", &AOutput->Page.Pages},
                                                       {"recordCounts", &AOutput->Page.RecordCounts}};
        for (const auto& [name, value] : paging) {
            const QString member = QString::fromLatin1(name);
            if (!output.Has(member))
                throw rtl::Exception(QStringLiteral("医保平台返回缺少分页信息|交易编号=") + InfNo +
                                     QStringLiteral("|成员=") + member);
            bool ok = false;
            *value = output[member].Text().toInt(&ok);
            if (!ok)
                throw rtl::EConvertError(QStringLiteral("医保平台返回的分页信息不是整数|交易编号=") + InfNo +
                                         QStringLiteral("|成员=") + member);
        }
    }
    for (const auto& entry : AOutput->Objects) {
        const rtl::TJson& member = output[entry.first];
        if (!member.IsObject())
            continue; // a node the reply lacks leaves the table as it is
        // An object member edits the table's current record, or appends one when the table is
        // empty.
        EditOrInsert(entry.second);
        FillRecord(entry.second, member);
    }
    for (const auto& entry : AOutput->Arrays) {
        const rtl::TJson& member = output[entry.first];
        if (!member.IsArray())
            continue;
        for (const rtl::TJson& element : member.Elements()) {
            // Each array element becomes a new record; rows already in the table stay.
            entry.second->Table()->Append();
            FillRecord(entry.second, element);
        }
    }
}

// TGYBCore: the XML form ------------------------------------------------------------------------

QString TGYBCore::BuildXmlInput(TGYBData* AInput)
{
    static const QString crlf = QStringLiteral("\r\n");
    // Wraps one element per field, with escaped values and CRLF after each line, in DATA, INPUTS
    // and INPUT; a missing or empty input gives the wrappers alone.
    QString xml = QStringLiteral("<DATA>") + crlf + QStringLiteral("<INPUTS>") + crlf +
                  QStringLiteral("<INPUT>") + crlf;
    if (AInput && !AInput->Table()->IsEmpty()) {
        for (TDAField* f : AInput->GYBFields())
            xml += QStringLiteral("  <") + f->Name() + QLatin1Char('>') + StrToXML(f->AsString()) +
                   QStringLiteral("</") + f->Name() + QLatin1Char('>') + crlf;
    }
    return xml + QStringLiteral("</INPUT>") + crlf + QStringLiteral("</INPUTS>") + crlf +
           QStringLiteral("</DATA>") + crlf;
}

bool TGYBCore::ExecuteXml(const QString& InfNo, TGYBData* AInput, TGYBData* AOutput)
{
    if (!m_signedIn && !m_signingIn)
        SignIn();
    // XML transactions always send the hospital's area code as the insured place.
    std::unique_ptr<TGYBRoot> root = CreateInParam(InfNo, m_areaCode);
    const QString xmlInput = BuildXmlInput(AInput);
    rtl::TJson request = rtl::TJson::Object();
    for (TDAField* f : root->GYBFields())
        request.Set(f->Name(), f->AsString());
    // Here the input member is the XML text as a string, not a JSON object.
    request.Set(QStringLiteral("input"), xmlInput);
    EditOrInsert(root.get());
    root->SetAsString(QStringLiteral("input"), xmlInput);
    root->Table()->Post();
    const QString reply = CallWithRetry(InfNo, request.ToString(), gmXml, root->Msgid());
    if (reply.isEmpty())
        return false;
    // The whole reply goes to the trace log with the key masked.
    Trace(QStringLiteral("医保平台返回|交易编号=") + InfNo + QStringLiteral("|输出=") + MaskSecret(reply));
    TGYBRoot outRoot(nullptr, QStringLiteral("GYB_OutParam"));
    outRoot.OpenByMsgid(root->Msgid());
    const rtl::TJson parsed = rtl::TJson::Parse(reply.toUtf8());
    ReadEnvelope(InfNo, parsed, &outRoot);
    const bool success = m_lastInfcode == QLatin1String("0");
    const rtl::TJson& output = parsed[QStringLiteral("output")];
    // The output may arrive as an object or as a string holding XML; in either case its text is
    // stored and then parsed.
    const QString outputText = output.IsObject() ? output.ToString() : output.Text();
    Trace(QStringLiteral("医保平台输出|交易编号=") + InfNo + QStringLiteral("|output=") + outputText);
    EditOrInsert(&outRoot);
    outRoot.SetAsString(QStringLiteral("output"), outputText);
    outRoot.Table()->Post();
    // A refused call returns before any parsing; a success with an empty output throws.
    if (!AOutput || !success)
        return success;
    if (outputText.isEmpty())
        throw rtl::Exception(QStringLiteral("医保平台返回缺少output|交易编号=") + InfNo);
    QList<TXmlRecord> rows;
    TXmlRecord flat;
    bool hasRows = false;
    ReadXmlOutput(outputText, rows, flat, hasRows);
    // Each row element appends one record; without row elements, the OUTPUT's own children fill
    // the current record, and a record is appended only when the table is empty.
    if (hasRows) {
        for (const TXmlRecord& row : rows) {
            Trace(row.Xml);
            AOutput->Table()->Append();
            FillXmlRecord(AOutput, row);
        }
    } else {
        FillXmlRecord(AOutput, flat);
    }
    return success;
}

// The engine ------------------------------------------------------------------------------------

TGYBCore* GYBCore()
{
    // Created on first use with no owner; FinalizeOzyClient_GYB deletes it.
    if (!g_core)
        g_core = new TGYBCore(nullptr);
    return g_core;
}

bool GYBCoreAssigned()
{
    // Lets callers test for the engine without creating it.
    return g_core != nullptr;
}

void InitializeOzyClient_GYB()
{
    GYBCore();
}

void FinalizeOzyClient_GYB()
{
    delete g_core;
    // The destructor already clears g_core; the pointer is null after this either way.
    g_core = nullptr;
}
