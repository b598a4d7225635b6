#pragma once
// The insurance transaction engine. Every exchange with the national insurance platform goes
// through the one TGYBCore (GYBCore()): it reads the insurance settings, keeps the operator's
// sign-in, builds the envelope of each call on the server's transaction log, turns parameter
// tables into the platform's JSON (or XML) input, calls the security control with logs and
// retries, and reads the reply back into server-backed client tables. All calls are synchronous
// on the user-interface thread.

#include "framework/App_DAModel/CustomData.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Json.h"

#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

namespace os {
class TAutomationObject;
}

class TcdGYBPat;

// The module's data service.
inline const QString GYBServiceName = QStringLiteral("OzyService_GYB");

// No reply came after every attempt. The message is the engine's usual call error; InfNo and
// Msgid name the transaction, so that a caller can reverse that message (2601) once the
// platform answers again.
class EGYBNoReply : public rtl::Exception
{
public:
    EGYBNoReply(const QString& AMessage, QString AInfNo, QString AMsgid)
        : rtl::Exception(AMessage), m_infNo(std::move(AInfNo)), m_msgid(std::move(AMsgid))
    {
    }
    QString ClassName() const override { return QStringLiteral("EGYBNoReply"); }
    [[noreturn]] void Raise() const override { throw *this; }
    const QString& InfNo() const { return m_infNo; }
    const QString& Msgid() const { return m_msgid; }

private:
    QString m_infNo;
    QString m_msgid;
};

// A table of "OzyService_GYB" on the client connection that goes into the platform's input or
// is read from its output under NodeName, as one object (its current record) or as an array of
// all its records.
class TGYBData : public TCustomData
{
    Q_OBJECT
public:
    TGYBData(QObject* AOwner, const QString& ALogicalName);
    // The form the data container's class registry makes.
    TGYBData(QObject* AOwner, TDataConnection* ADataConnection, const QString& AServiceName,
             const QString& ALogicalName);

    QString NodeName() const { return m_nodeName; }
    void SetNodeName(const QString& v) { m_nodeName = v; }
    bool IsObject() const { return m_isObject; }
    void SetIsObject(bool v) { m_isObject = v; }
    // The person of the call (finds the insured place); empty for calls without a person.
    QString PsnNo() const { return m_psnNo; }
    void SetPsnNo(const QString& v) { m_psnNo = v; }

    // Whether the field goes to and comes from the platform: not "RecID" (any case) and its
    // attribute "GYBSign" not false (missing or unreadable counts as true).
    bool IsGYBField(da::TDAField* AField);
    // The fields that take part, in table order.
    QList<da::TDAField*> GYBFields();

private:
    QString m_nodeName;
    bool m_isObject = false;
    QString m_psnNo;
};

// One envelope record (GYB_InParam or GYB_OutParam) by msgid.
class TGYBRoot : public TGYBData
{
    Q_OBJECT
public:
    using TGYBData::TGYBData;
    QString Msgid() const { return m_msgid; }
    // Opens the row with the server parameter msgid and puts it into edit state.
    void OpenByMsgid(const QString& AMsgid);

private:
    QString m_msgid;
};

// The paging values of a paged reply.
struct TGYBPage
{
    int PageNum = 0;
    int PageSize = 0;
    int Size = 0;
    int StartRow = 0;
    int EndRow = 0;
    int Pages = 0;
    int RecordCounts = 0;
};

// The input or the output of one call: named tables (not owned), objects and arrays each in the
// order added; in a request all objects come before all arrays.
class TGYBParam
{
public:
    using TEntry = QPair<QString, TGYBData*>;

    QString PsnNo;
    TGYBPage Page;
    QList<TEntry> Objects;
    QList<TEntry> Arrays;

    void AddObject(const QString& AName, TGYBData* AData) { Objects.append({AName, AData}); }
    void AddArray(const QString& AName, TGYBData* AData) { Arrays.append({AName, AData}); }
    void AddData(const QString& AName, TGYBData* AData, bool AIsObject)
    {
        if (AIsObject)
            AddObject(AName, AData);
        else
            AddArray(AName, AData);
    }
};

// The operator's sign-in row ("GYB_Sys_Login"): opter_no, login_sign ("1" signed in, "2"
// signed out), sign_in_time, sign_no.
class TcdGYBSysLogin : public TGYBData
{
    Q_OBJECT
public:
    explicit TcdGYBSysLogin(QObject* AOwner);
    TcdGYBSysLogin(QObject* AOwner, TDataConnection* ADataConnection, const QString& AServiceName,
                   const QString& ALogicalName);
};

// Modes of a call.
enum TGYBMode : int {
    gmPlain = 0,
    gmPaged = 1, // the reply's paging values go into the output's Page
    gmXml = 3,   // the XML form
    gmOnce = 4,  // one attempt only; an empty reply is no error
};

class TGYBCore : public QObject
{
    Q_OBJECT
public:
    explicit TGYBCore(QObject* AOwner = nullptr);
    ~TGYBCore() override;

    // Fields, in the engine's order.
    const std::shared_ptr<os::TAutomationObject>& Control() const { return m_control; }
    QString Mac() const { return m_mac; }
    QString DevNo() const { return m_devNo; }
    bool Configured() const { return m_configured; }
    bool SignedIn() const { return m_signedIn; }
    bool SigningIn() const { return m_signingIn; }
    QString SignNo() const { return m_signNo; }
    QString AreaCode() const { return m_areaCode; }
    QString GYBUnitID() const { return m_gybUnitID; }
    QString GYBUnitName() const { return m_gybUnitName; }
    QString Key() const { return m_key; }
    int Retries() const { return m_retries; }

    // Shows AData's rows in the shared dictionary dialog with the caption; true with the chosen
    // row current, false when cancelled. The views unit installs it (the core links no widgets);
    // unset, no row is taken.
    std::function<bool(TCustomData* AData, const QString& ACaption)> OnPickRow;
    bool PickRow(TCustomData* AData, const QString& ACaption);

    // The last transaction's msgid and its reply's infcode and err_msg ("" before a reply came),
    // for callers that turn a refusal into an error.
    QString LastMsgid() const { return m_lastMsgid; }
    QString LastInfcode() const { return m_lastInfcode; }
    QString LastErrMsg() const { return m_lastErrMsg; }
    // "医保平台调用出错|交易编号=<InfNo>|消息:<AMessage>", the text of every call error.
    static QString CallErrorText(const QString& InfNo, const QString& AMessage);
    // A setting read afresh: the settings file's section "GYB" over the system parameter.
    static QString Setting(const QString& AKey);

    // Configuration: the control, the workstation, the settings and the current sign number.
    // Raises when the control cannot be made; Configured then stays false.
    void LoadConfig();
    // The operator's sign number when signed in less than 24 hours ago (server time), else "".
    QString CurrentSignNo(const QString& AOpID);

    // One transaction; true when the reply's infcode is "0". A negative infcode and no reply
    // raise (EGYBNoReply for the latter, outside mode 4).
    bool Execute(const QString& InfNo, TGYBParam* AInput, int AMode, TGYBParam* AOutput);
    bool ExecuteData(const QString& InfNo, TGYBData* AInput, int AMode, TGYBData* AOutput);
    // Mode 1; the reply's Pages on success, else 0.
    int ExecutePaged(const QString& InfNo, TGYBData* AInput, TGYBData* AOutput);
    bool ExecuteNoInput(const QString& InfNo);
    // The XML form of the control-local transactions.
    bool ExecuteXml(const QString& InfNo, TGYBData* AInput, TGYBData* AOutput);

    void SignIn();
    void SignOut();

    // The insured place of a person: their insurance row's place; with several, the one the
    // user picks ("参保信息"); "" when there is none or the user cancels.
    QString InsuredPlace(const QString& APsnNo);

    // The parts of a transaction, open for tests and for the transaction methods.
    // A new envelope on the server's log, filled and posted; owned by the caller.
    std::unique_ptr<TGYBRoot> CreateInParam(const QString& InfNo, const QString& AInsuplcAdmdvs);
    // The request text; sets and posts the envelope's input.
    QString BuildRequest(TGYBRoot* ARoot, TGYBParam* AInput);
    // The reply, "" when none came (mode 4); raises EGYBNoReply after the last empty attempt.
    QString CallWithRetry(const QString& InfNo, const QString& AInput, int AMode, const QString& AMsgid);
    // One call of the control; the cleaned reply, or AOutput unchanged when the call failed.
    void CallControl(const QString& InfNo, const QString& AInput, QString& AOutput);
    static QString CleanReply(const QString& AReply);
    // Reads the reply into the reply envelope and the output list.
    void ReadResult(const QString& InfNo, const QString& AReply, TGYBRoot* AOutRoot, TGYBParam* AOutput,
                    int AMode);
    // The XML input of a table's current record.
    static QString BuildXmlInput(TGYBData* AInput);
    // The text with the value of every "cainfo" member replaced by "***", for logs and traces.
    static QString MaskSecret(const QString& AText);

    // The platform transactions that the screens start.
    void ClinReg(int reg_id);
    void ClinRegCancel(int reg_id);
    void ClinDoctor(int RegID);
    void ClinFeeDetail(int RegID, const QString& RecipeIDList, const QString& chrg_bchno);
    void ClinFeeDetailCancel(int balc_id);
    void ClinBalance(int balc_id);
    void ClinFee(int fee_id);
    void ClinFeeCancel(int fee_id);
    void ClinFeeCancelDirect(const QString& setl_id, const QString& mdtrt_id, const QString& psn_no);
    void HospFeeDetail(const QString& HospID);
    void HospFeeDetailCancel(const QString& ipt_no);
    void HospBalance(int balc_id);
    void HospFee(int fee_id);
    void HospFeeCancel(int fee_id);
    void HospFeeCancelDirect(const QString& setl_id, const QString& mdtrt_id, const QString& psn_no);
    void HospReg(const QString& ipt_no);
    void HospRegCancel(const QString& ipt_no);
    void HospRegOut(const QString& ipt_no);
    void HospRegOutCancel(const QString& ipt_no);
    // The person table (owned by the engine).
    TcdGYBPat* ReadPat(const QString& psn_name);
    TcdGYBPat* ReadPatData(TGYBData* AInput);
    void ClinFeePrint(int fee_id);
    void HospFeePrint(int fee_id);
    // The output table (owned by the engine).
    TGYBData* QueryTxt(const QString& InfNo, const QString& ListTypeID);
    void DownloadTxt(const QString& InfNo, const QString& ListTypeID);
    bool ChangeGYBPassword();
    void FeeApplyUpload(int ApplyID);
    void FeeApplyCancel(int ApplyID);
    bool FeeApplyPrint();
    void FeeRemoteApply(int ApplyID);
    void FeeRemoteApplyCancel(int ApplyID);
    void PatOpsp(const QString& psn_no, TGYBData* AOutput);
    void Reverse(const QString& psn_no, const QString& omsgid, const QString& oinfno);

private:
    // Steps 1 to 3 of reading a reply: the parsed reply, the envelope filled and posted, a
    // negative infcode raised.
    void ReadEnvelope(const QString& InfNo, const rtl::TJson& AReply, TGYBRoot* AOutRoot);
    // A call's log line: the application log, or the daily trace for the bulk download.
    void LogCall(const QString& InfNo, const QString& AText);

    std::shared_ptr<os::TAutomationObject> m_control;
    QString m_mac;
    QString m_devNo;
    bool m_configured = false;
    bool m_signedIn = false;
    bool m_signingIn = false;
    QString m_signNo;
    QString m_areaCode;
    QString m_gybUnitID;
    QString m_gybUnitName;
    QString m_key;
    int m_retries = 0;
    QString m_lastMsgid;
    QString m_lastInfcode;
    QString m_lastErrMsg;
};

// The engine, made (without owner) on first use.
TGYBCore* GYBCore();
// Whether the engine exists, without making it.
bool GYBCoreAssigned();

// Unit start-up and shut-down: make and free the engine.
void InitializeOzyClient_GYB();
void FinalizeOzyClient_GYB();
