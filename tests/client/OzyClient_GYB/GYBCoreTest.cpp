// The insurance transaction engine against the reference server in process (the transaction log,
// the sign-in rows, the persons) on both databases, with a recording stand-in of the security
// control: retries, the request's shape, reading replies, the XML form, sign-in and sign-out,
// the insured place; and against the simulated platform, replies lost on the way back.

#include "tests/server/support/ServerFixture.h"
#include "tests/support/TestSupport.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_GYB/GYBCore.h"
#include "client/OzyClient_GYB/OzyClient_GYB.h"
#include "client/OzyClient_System/OzyClient_System.h"
#include "client/OzyLibrary_Intf/OzyLibrary_Intf.h"

#include "core/Database.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAModel/DataService.h"
#include "framework/App_Function/Workstation.h"
#include "framework/App_LoggerImpl/LoggerImpl.h"

#include "platform/os/Automation.h"
#include "platform/rtl/Cp936.h"
#include "platform/rtl/Json.h"
#include "simulators/GYBPlatform/GYBPlatformSimulator.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>

#include <functional>

using namespace testsupport;
using da::TDADataType;
using ozyserver::DatabaseKind;

namespace {

const QString Key = QStringLiteral("DEMO-CA-KEY-0001"); // the demo's GYB.Key

QString Reply(const QString& AOutput, const QString& AInfcode = QStringLiteral("0"),
              const QString& AErrMsg = QString())
{
    QString text = QStringLiteral(R"({"infcode":)") + AInfcode +
                   QStringLiteral(R"(,"inf_refmsgid":"R-1","refmsg_time":"20261217090000","err_msg":")") +
                   AErrMsg + QStringLiteral(R"(","cainfo":"PLATFORM-SIGNATURE")");
    if (!AOutput.isNull())
        text += QStringLiteral(R"(,"output":)") + AOutput;
    return text + QLatin1Char('}');
}

// The security control as a recording stand-in: each call is kept (decoded from code page 936)
// and answered by the transaction's plan, step by step, then by a plain success.
class FakeControl
{
public:
    enum class TAct { Answer, Empty, Raise };
    struct TStep
    {
        TAct Act = TAct::Answer;
        QString Text;
    };
    struct TCall
    {
        QString InfNo;
        QString Input;
    };

    void Install(os::TAutomationRegistry& ARegistry)
    {
        ARegistry.Register(QStringLiteral("yinhai.yh_hb_sctr"), [this] {
            auto control = std::make_shared<os::TAutomationDispatch>(QStringLiteral("yinhai.yh_hb_sctr"));
            control->AddMethod(QStringLiteral("yh_hb_call"),
                               [this](QStringList& AArgs) { return Answer(AArgs); });
            return std::static_pointer_cast<os::TAutomationObject>(control);
        });
    }
    QStringList InfNos() const
    {
        QStringList numbers;
        for (const TCall& c : Calls)
            numbers << c.InfNo;
        return numbers;
    }
    rtl::TJson Request(int AIndex) const { return rtl::TJson::Parse(Calls.at(AIndex).Input); }
    rtl::TJson LastRequest() const { return Request(int(Calls.size()) - 1); }

    QList<TCall> Calls;
    QHash<QString, QList<TStep>> Plan;

private:
    QVariant Answer(QStringList& AArgs)
    {
        // The control receives an ANSI text: one character a byte of code page 936.
        const TCall call{AArgs.at(0), rtl::FromGBK(AArgs.at(1).toLatin1())};
        Calls << call;
        QList<TStep>& plan = Plan[call.InfNo];
        const TStep step = plan.isEmpty() ? TStep{TAct::Answer, Success(call.InfNo)} : plan.takeFirst();
        if (step.Act == TAct::Raise)
            throw os::EOleError(QStringLiteral("控件内部错误"));
        AArgs[2] = step.Act == TAct::Empty ? QString() : step.Text;
        return 0;
    }
    QString Success(const QString& AInfNo)
    {
        if (AInfNo == QLatin1String("9001"))
            return Reply(
                QStringLiteral(R"({"signinoutb":{"sign_time":"2026-12-17 08:00:00","sign_no":"SN-%1"}})")
                    .arg(++m_signIns));
        if (AInfNo == QLatin1String("9002"))
            return Reply(QStringLiteral(R"({"signoutoutb":{"sign_time":"2026-12-17 18:00:00"}})"));
        return Reply(QStringLiteral("{}"));
    }
    int m_signIns = 0;
};

struct TField
{
    TField(QString AName, TDADataType AType = TDADataType::datWideString, QString AAttributes = {})
        : Name(std::move(AName)), Type(AType), Attributes(std::move(AAttributes))
    {
    }
    QString Name;
    TDADataType Type;
    QString Attributes;
};

class GYBCoreTest : public ServerFixture
{
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_core = std::make_unique<TAppCore>(MakeAppTree(m_app) + QStringLiteral("bin/ozy"));
        m_core->SetVersion(QStringLiteral("5.6.7"));
        InitializeApp_DAModel();
        InitializeOzyLibrary_Intf();
        InitializeOzyClient_Classes();
        m_started = true;
        OzyConnection->ConnectLocalServer(&m_server->LocalServer());
        OzySysService = static_cast<TOzySysService*>(OzyConnection->RegisterDataService(
            QStringLiteral("OzyService_System"), TCustomDataService::ClassOf<TOzySysService>()));
        GYBService = static_cast<TGYBService*>(
            OzyConnection->RegisterDataService(GYBServiceName, TCustomDataService::ClassOf<TGYBService>()));
        os::SetAutomationRegistry(&registry);
        fake.Install(registry);
        ASSERT_TRUE(OzyUser->DoLogin(QStringLiteral("yb01"), DemoPassword));
        engine = std::make_unique<TGYBCore>();
        ClearAppLog();
    }
    void TearDown() override
    {
        if (m_started) {
            engine.reset();
            os::SetAutomationRegistry(nullptr);
            GYBService = nullptr;
            OzySysService = nullptr;
            FinalizeOzyClient_Classes();
            FinalizeOzyLibrary_Intf();
            FinalizeApp_DAModel();
            m_core.reset();
        }
        ServerFixture::TearDown();
    }

    QSqlQuery Sql(const QString& ASql, const QVariantList& AValues = {})
    {
        return m_server->GetDatabase().Exec(ASql, AValues);
    }
    QVariant SqlValue(const QString& ASql, const QVariantList& AValues = {})
    {
        QSqlQuery q = Sql(ASql, AValues);
        return q.next() ? q.value(0) : QVariant();
    }
    void SetRetries(int ARetries)
    {
        Sql(QStringLiteral("UPDATE Sys_Param SET ParamValue = ? WHERE ParamName = 'GYB.Retries'"),
            {QString::number(ARetries)});
    }
    // The operator's sign-in row as an earlier session left it.
    void SetSignIn(const QString& ALoginSign, const QDateTime& AAt, const QString& ASignNo)
    {
        engine->CurrentSignNo(QStringLiteral("yb01")); // makes the row
        Sql(QStringLiteral("UPDATE GYB_Sys_Login SET login_sign = ?, sign_in_time = ?, sign_no = ? "
                           "WHERE opter_no = 'yb01'"),
            {ALoginSign, AAt, ASignNo});
    }

    static void ClearAppLog()
    {
        QMutexLocker lock(&AppCore->Logger()->LogCriticalSection());
        AppCore->Logger()->LogList().Clear();
    }
    // The texts of the engine's entries in the application log, in order.
    static QStringList AppLog()
    {
        QMutexLocker lock(&AppCore->Logger()->LogCriticalSection());
        QStringList texts;
        const rtl::TStringList& lines = AppCore->Logger()->LogList();
        for (int i = 0; i < lines.Count(); ++i) {
            const qsizetype at = lines.Strings(i).indexOf(QStringLiteral("医保平台"));
            if (at >= 0)
                texts << lines.Strings(i).mid(at);
        }
        return texts;
    }
    static QStringList Matching(const QStringList& ATexts, const QString& APrefix)
    {
        QStringList found;
        for (const QString& t : ATexts)
            if (t.startsWith(APrefix))
                found << t;
        return found;
    }

    // A table of the client only, with the fields and attributes given, open and empty.
    std::unique_ptr<TGYBData> Local(const QString& ANode, bool AIsObject, const QList<TField>& AFields)
    {
        auto data = std::make_unique<TGYBData>(nullptr, OzyConnection, QString(), QStringLiteral("Local"));
        QStringList names, attributes;
        QList<TDADataType> types;
        QList<int> sizes;
        for (const TField& f : AFields) {
            names << f.Name;
            types << f.Type;
            sizes << 200;
            attributes << f.Attributes;
        }
        data->CreateLocalTableFields(QString(), names, types, sizes, attributes);
        data->Open();
        data->SetNodeName(ANode);
        data->SetIsObject(AIsObject);
        return data;
    }
    static void AddRow(TGYBData* AData, const QList<std::pair<QString, QVariant>>& AValues)
    {
        AData->Table()->Append();
        for (const auto& [name, value] : AValues)
            AData->SetAsVariant(name, value);
        AData->Table()->Post();
    }
    static QStringList Column(TGYBData* AData, const QString& AField)
    {
        QStringList values;
        for (AData->First(); !AData->Eof(); AData->Next())
            values << AData->AsString(AField);
        return values;
    }
    static QStringList MemberNames(const rtl::TJson& AObject)
    {
        QStringList names;
        for (const auto& m : AObject.Members())
            names << m.first;
        return names;
    }
    // The message a call ends with; empty when it returns.
    static QString Outcome(const std::function<void()>& ACall)
    {
        try {
            ACall();
            return {};
        } catch (const std::exception& e) {
            return rtl::ExceptionMessage(e);
        }
    }

    os::TAutomationRegistry registry;
    FakeControl fake;
    std::unique_ptr<TGYBCore> engine;

private:
    QTemporaryDir m_app;
    std::unique_ptr<TAppCore> m_core;
    bool m_started = false;
};

} // namespace

// Replies cleaned before they are read: text around a flat object is cut away, the frame of a
// request echoed inside a reply loses the echo.
TEST(GYBCoreText, CleanReplyCutsTheReplyToItsObject)
{
    const struct
    {
        const char* Name;
        QString Reply;
        QString Clean;
    } cases[] = {
        {"empty", QString(), QString()},
        {"a plain object", QStringLiteral(R"({"infcode":0,"output":{"a":"1"}})"),
         QStringLiteral(R"({"infcode":0,"output":{"a":"1"}})")},
        {"text around a flat object", QStringLiteral("返回:{\"infcode\":0,\"err_msg\":\"\"}\r\n结束"),
         QStringLiteral(R"({"infcode":0,"err_msg":""})")},
        {"text before a nested object: cut at the first closing brace",
         QStringLiteral(R"(x{"infcode":0,"output":{"a":"1"}})"),
         QStringLiteral(R"({"infcode":0,"output":{"a":"1"})")},
        {"no object at all", QStringLiteral("timeout"), QStringLiteral("timeout")},
        {"an echoed request",
         QStringLiteral(R"({"infcode":0,"warn_msg":"OZY入参：{"infno":"2201"}","err_msg":""})"),
         QStringLiteral(R"({"infcode":0,"warn_msg":"","err_msg":""})")},
        {"an echo with nested braces is cut to the brace a quote follows",
         QStringLiteral(R"({"a":"OZY入参：{"b":{"c":1}}","d":"1"})"), QStringLiteral(R"({"a":"","d":"1"})")},
        {"a framed reply without the marker stays", QStringLiteral(R"({"a":"{x}"})"),
         QStringLiteral(R"({"a":"{x}"})")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(TGYBCore::CleanReply(c.Reply), c.Clean);
    }
}

TEST(GYBCoreText, TheKeyIsMaskedInLogTexts)
{
    const struct
    {
        QString Text;
        QString Masked;
    } cases[] = {
        {QStringLiteral(R"({"infno":"2201","cainfo":"K-1","sign_no":"S"})"),
         QStringLiteral(R"({"infno":"2201","cainfo":"***","sign_no":"S"})")},
        {QStringLiteral(R"({"cainfo" : "a\"b\\","x":"cainfo"})"),
         QStringLiteral(R"({"cainfo" : "***","x":"cainfo"})")},
        {QStringLiteral(R"({"cainfo":""})"), QStringLiteral(R"({"cainfo":"***"})")},
        {QStringLiteral("<CAINFO>K-1</CAINFO>"), QStringLiteral("<CAINFO>***</CAINFO>")},
        {QStringLiteral("no key here"), QStringLiteral("no key here")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TGYBCore::MaskSecret(c.Text), c.Masked) << c.Text.toStdString();
}

TEST_P(GYBCoreTest, EmptyRepliesAreRetriedAsTheModeAllows)
{
    using TAct = FakeControl::TAct;
    const struct
    {
        const char* Name;
        int Retries;
        int Mode;
        QList<TAct> Acts; // of the transaction's attempts; then it answers
        int Calls;        // of the transaction
        int Timeouts;
        int Raised; // entries of a failing call
        bool NoReply;
        bool Result;
    } cases[] = {
        {"three empties", 3, gmPlain, {TAct::Empty, TAct::Empty, TAct::Empty}, 3, 3, 0, true, false},
        {"a failing call counts as empty",
         3,
         gmPlain,
         {TAct::Raise, TAct::Raise, TAct::Raise},
         3,
         3,
         3,
         true,
         false},
        {"the third attempt answers", 3, gmPlain, {TAct::Empty, TAct::Raise}, 3, 2, 1, false, true},
        {"mode 4: one call, no error", 3, gmOnce, {TAct::Empty}, 1, 0, 0, false, false},
        {"paged, one retry", 2, gmPaged, {TAct::Empty, TAct::Empty}, 2, 2, 0, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SetRetries(c.Retries);
        engine = std::make_unique<TGYBCore>();
        engine->SignIn();
        fake.Calls.clear();
        ClearAppLog();
        for (TAct act : c.Acts)
            fake.Plan[QStringLiteral("2201")] << FakeControl::TStep{act, QString()};
        TGYBParam input;
        bool result = false;
        QString error, errorInfNo, errorMsgid;
        try {
            result = engine->Execute(QStringLiteral("2201"), &input, c.Mode, nullptr);
        } catch (const EGYBNoReply& e) {
            error = e.Message();
            errorInfNo = e.InfNo();
            errorMsgid = e.Msgid();
        }
        fake.Plan.clear();
        EXPECT_EQ(fake.Calls.size(), c.Calls);
        EXPECT_EQ(result, c.Result);
        // Every attempt resends the one envelope.
        for (const auto& call : fake.Calls) {
            EXPECT_EQ(call.Input, fake.Calls.first().Input);
        }
        const QStringList log = AppLog();
        QStringList timeouts;
        for (int i = 1; i <= c.Timeouts; ++i)
            timeouts << QStringLiteral("医保平台调用超时|交易编号=2201|输出=|超时次数=%1").arg(i);
        EXPECT_EQ(Matching(log, QStringLiteral("医保平台调用超时")), timeouts);
        EXPECT_EQ(Matching(log, QStringLiteral("医保平台调用异常|交易编号=2201|消息=控件内部错误")).size(),
                  c.Raised);
        EXPECT_EQ(Matching(log, QStringLiteral("医保平台调用开始|交易编号=2201|输入=")).size(), c.Calls);
        if (c.NoReply) {
            EXPECT_EQ(error,
                      QStringLiteral(
                          "医保平台调用出错|交易编号=2201|消息:医保平台无返回值，可能原因医保专网连接超时，"
                          "请稍后重试!"));
            EXPECT_EQ(errorInfNo, QStringLiteral("2201"));
            // The message to reverse once the platform answers again: the one sent.
            EXPECT_EQ(errorMsgid, engine->LastMsgid());
            EXPECT_EQ(errorMsgid, fake.Request(0)[QStringLiteral("msgid")].Text());
            // No reply stored: the log shows it as unanswered.
            EXPECT_EQ(
                SqlValue(QStringLiteral("SELECT Outcome FROM (SELECT l.msgid, CASE WHEN o.infcode IS NULL OR "
                                        "o.infcode = '' THEN 'none' ELSE o.infcode END AS Outcome FROM "
                                        "GYB_InParam l LEFT JOIN GYB_OutParam o ON o.msgid = l.msgid) x "
                                        "WHERE msgid = ?"),
                         {errorMsgid})
                    .toString(),
                QStringLiteral("none"));
        } else {
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        }
    }
}

TEST_P(GYBCoreTest, NoAttemptsMeansNoCall)
{
    SetRetries(0);
    TGYBParam input;
    QString infNo;
    try {
        engine->Execute(QStringLiteral("2201"), &input, gmPlain, nullptr);
        ADD_FAILURE() << "no error";
    } catch (const EGYBNoReply& e) {
        infNo = e.InfNo();
    }
    EXPECT_TRUE(fake.Calls.isEmpty());
    EXPECT_EQ(infNo, QStringLiteral("9001")) << "the sign-in that comes first fails at once";
    EXPECT_FALSE(engine->SigningIn());
}

TEST_P(GYBCoreTest, TheRequestIsTheEnvelopeThenTheInputInOrderAllText)
{
    AppCore->IniFile()->WriteString(QStringLiteral("GYB"), QStringLiteral("GYB.UnitName"),
                                    QStringLiteral("本机设置的医院"));
    auto header =
        Local(QStringLiteral("mdtrtinfo"), true,
              {{QStringLiteral("psn_name")},
               {QStringLiteral("age"), TDADataType::datInteger},
               {QStringLiteral("RecID"), TDADataType::datInteger},
               {QStringLiteral("begntime"), TDADataType::datDateTime},
               {QStringLiteral("brdy"), TDADataType::datDateTime},
               {QStringLiteral("hosp_only"), TDADataType::datWideString, QStringLiteral("GYBSign=False")},
               {QStringLiteral("odd"), TDADataType::datWideString, QStringLiteral("GYBSign=maybe")},
               {QStringLiteral("flag"), TDADataType::datWideString, QStringLiteral("GYBSign=True")}});
    AddRow(header.get(), {{QStringLiteral("psn_name"), QStringLiteral("陶涛")},
                          {QStringLiteral("age"), 74},
                          {QStringLiteral("RecID"), 7},
                          {QStringLiteral("begntime"), QDateTime(QDate(2026, 12, 17), QTime(8, 30))},
                          {QStringLiteral("brdy"), QDateTime(QDate(1952, 8, 7), QTime(0, 0))},
                          {QStringLiteral("hosp_only"), QStringLiteral("H")},
                          {QStringLiteral("odd"), QStringLiteral("x")},
                          {QStringLiteral("flag"), QStringLiteral("1")}});
    auto attach = Local(QStringLiteral("attach"), true,
                        {{QStringLiteral("RECID"), TDADataType::datInteger}, {QStringLiteral("memo")}});
    AddRow(attach.get(), {{QStringLiteral("RECID"), 3}, {QStringLiteral("memo"), QStringLiteral("a\"b\\c")}});
    auto lines = Local(
        QStringLiteral("feedetail"), false,
        {{QStringLiteral("feedetl_sn"), TDADataType::datInteger}, {QStringLiteral("medins_list_codg")}});
    AddRow(lines.get(), {{QStringLiteral("feedetl_sn"), 1},
                         {QStringLiteral("medins_list_codg"), QStringLiteral("阿莫西林")}});
    AddRow(lines.get(),
           {{QStringLiteral("feedetl_sn"), 2}, {QStringLiteral("medins_list_codg"), QStringLiteral("x")}});
    lines->First();
    auto none = Local(QStringLiteral("diseinfo"), false, {{QStringLiteral("diag_code")}});

    // Arrays added first still follow the objects; each list keeps the order it was given.
    TGYBParam input;
    input.AddArray(QStringLiteral("feedetail"), lines.get());
    input.AddObject(QStringLiteral("mdtrtinfo"), header.get());
    input.AddData(QStringLiteral("diseinfo"), none.get(), false);
    input.AddData(QStringLiteral("attach"), attach.get(), true);
    ASSERT_TRUE(engine->Execute(QStringLiteral("2201"), &input, gmPlain, nullptr));
    ASSERT_EQ(fake.InfNos(), (QStringList{QStringLiteral("9001"), QStringLiteral("2201")}));

    const QString raw = fake.Calls.last().Input;
    const QString expectedInput =
        QStringLiteral(R"({"mdtrtinfo":{"psn_name":"陶涛","age":"74","begntime":"2026-12-17 08:30:00",)"
                       R"("brdy":"1952-08-07","odd":"x","flag":"1"},"attach":{"memo":"a\"b\\c"},)"
                       R"("feedetail":[{"feedetl_sn":"1","medins_list_codg":"阿莫西林"},)"
                       R"({"feedetl_sn":"2","medins_list_codg":"x"}],"diseinfo":[]})");
    EXPECT_TRUE(raw.endsWith(QStringLiteral(R"(,"input":)") + expectedInput + QLatin1Char('}')))
        << raw.toStdString();
    EXPECT_FALSE(raw.contains(QStringLiteral("\\u"))) << "characters outside ASCII stand as themselves";
    EXPECT_EQ(lines->Table()->RecNo(), 1) << "the array's table keeps its current record";

    const rtl::TJson request = fake.LastRequest();
    EXPECT_EQ(
        MemberNames(request),
        (QStringList{"infno", "msgid", "mdtrtarea_admvs", "insuplc_admdvs", "recer_sys_code", "dev_no",
                     "dev_safe_info", "cainfo", "signtype", "infver", "opter_type", "opter", "opter_name",
                     "inf_time", "fixmedins_code", "fixmedins_name", "sign_no", "input"}));
    for (const auto& [name, value] : request.Members()) {
        EXPECT_TRUE(name == QLatin1String("input") || value.IsString()) << name.toStdString();
    }
    const QString msgid = engine->LastMsgid();
    const std::pair<const char*, QString> members[] = {
        {"infno", QStringLiteral("2201")},
        {"msgid", msgid},
        {"mdtrtarea_admvs", QStringLiteral("420100")},
        {"insuplc_admdvs", QStringLiteral("420100")}, // no person: the area itself
        {"recer_sys_code", QStringLiteral("5.6.7")},
        {"dev_no", GetLocalName()},
        {"cainfo", Key},
        {"opter", QStringLiteral("yb01")},
        {"fixmedins_code", QStringLiteral("H42010000001")},
        {"fixmedins_name", QStringLiteral("本机设置的医院")}, // the workstation's file over the parameter
        {"sign_no", QStringLiteral("SN-1")},
    };
    for (const auto& [name, value] : members)
        EXPECT_EQ(request[QString::fromLatin1(name)].Text(), value) << name;

    // Stored on the log: the input as sent, never the key (no column holds it).
    QSqlQuery stored = Sql(QStringLiteral("SELECT * FROM GYB_InParam WHERE msgid = ?"), {msgid});
    ASSERT_TRUE(stored.next());
    const QSqlRecord row = stored.record();
    EXPECT_EQ(row.value(QStringLiteral("input")).toString(), expectedInput);
    EXPECT_EQ(row.value(QStringLiteral("sign_no")).toString(), QStringLiteral("SN-1"));
    EXPECT_EQ(row.value(QStringLiteral("fixmedins_name")).toString(), QStringLiteral("本机设置的医院"));
    for (int i = 0; i < row.count(); ++i)
        EXPECT_NE(row.value(i).toString(), Key) << row.fieldName(i).toStdString();

    // The log lines show the request and reply with the key masked.
    const QStringList log = AppLog();
    const QStringList started = Matching(log, QStringLiteral("医保平台调用开始|交易编号=2201|输入="));
    ASSERT_EQ(started.size(), 1);
    EXPECT_TRUE(started.first().contains(QStringLiteral(R"("cainfo":"***")")));
    EXPECT_TRUE(started.first().contains(expectedInput));
    EXPECT_EQ(Matching(log, QStringLiteral("医保平台调用结束|交易编号=2201|输出={")).size(), 1);
    for (const QString& line : log) {
        EXPECT_FALSE(line.contains(Key)) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("PLATFORM-SIGNATURE"))) << line.toStdString();
    }
}

TEST_P(GYBCoreTest, TheBulkDownloadIsTracedDailyNotInTheApplicationLog)
{
    engine->SignIn();
    ClearAppLog();
    QFile trace(LoggerImpl()->FileNameFor(QDate::currentDate()));
    const qint64 before = trace.exists() ? trace.size() : 0;
    TGYBParam input;
    ASSERT_TRUE(engine->Execute(QStringLiteral("1312a"), &input, gmPlain, nullptr));
    EXPECT_TRUE(Matching(AppLog(), QStringLiteral("医保平台调用")).isEmpty());
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    trace.seek(before);
    const QString added = QString::fromUtf8(trace.readAll());
    EXPECT_TRUE(added.contains(QStringLiteral("医保平台调用开始|交易编号=1312a|输入=")));
    EXPECT_TRUE(added.contains(QStringLiteral("医保平台调用结束|交易编号=1312a|输出=")));
    EXPECT_FALSE(added.contains(Key));
}

TEST_P(GYBCoreTest, TheReplyFillsTheEnvelopeAndTheOutputTables)
{
    auto setl =
        Local(QStringLiteral("setlinfo"), true,
              {{QStringLiteral("setl_id")},
               {QStringLiteral("medfee_sumamt")},
               {QStringLiteral("RecID"), TDADataType::datInteger},
               {QStringLiteral("hosp_only"), TDADataType::datWideString, QStringLiteral("GYBSign=False")},
               {QStringLiteral("keep")}});
    AddRow(setl.get(), {{QStringLiteral("RecID"), 5},
                        {QStringLiteral("hosp_only"), QStringLiteral("H")},
                        {QStringLiteral("keep"), QStringLiteral("old")}});
    auto fresh = Local(QStringLiteral("fresh"), true, {{QStringLiteral("a")}});
    auto absent = Local(QStringLiteral("absent"), true, {{QStringLiteral("a")}});
    auto detail = Local(QStringLiteral("setldetail"), false,
                        {{QStringLiteral("fund_pay_type")}, {QStringLiteral("fund_payamt")}});
    fake.Plan[QStringLiteral("2207")] << FakeControl::TStep{
        FakeControl::TAct::Answer,
        Reply(
            QStringLiteral(R"({"setlinfo":{"setl_id":"S1","medfee_sumamt":120.50,"RecID":99,"hosp_only":"X",)"
                           R"("keep":null,"unknown":"u"},"fresh":{"a":"1"},"setldetail":[{"fund_pay_type":)"
                           R"("310100","fund_payamt":72.30},{"fund_pay_type":"999","fund_payamt":null}],)"
                           R"("ignored":[1,2]})"))};
    TGYBParam input, output;
    output.AddObject(QStringLiteral("setlinfo"), setl.get());
    output.AddObject(QStringLiteral("fresh"), fresh.get());
    output.AddObject(QStringLiteral("absent"), absent.get());
    output.AddArray(QStringLiteral("setldetail"), detail.get());
    ASSERT_TRUE(engine->Execute(QStringLiteral("2207"), &input, gmPlain, &output));

    ASSERT_EQ(setl->RecordCount(), 1) << "the current record is edited, not added to";
    EXPECT_EQ(setl->AsString(QStringLiteral("setl_id")), QStringLiteral("S1"));
    EXPECT_EQ(setl->AsString(QStringLiteral("medfee_sumamt")), QStringLiteral("120.50"))
        << "the literal as sent";
    EXPECT_EQ(setl->AsString(QStringLiteral("RecID")), QStringLiteral("5"));
    EXPECT_EQ(setl->AsString(QStringLiteral("hosp_only")), QStringLiteral("H"));
    EXPECT_EQ(setl->AsString(QStringLiteral("keep")), QStringLiteral("old")) << "a null leaves the value";
    ASSERT_EQ(fresh->RecordCount(), 1);
    EXPECT_EQ(fresh->AsString(QStringLiteral("a")), QStringLiteral("1"));
    EXPECT_EQ(absent->RecordCount(), 0);
    EXPECT_EQ(Column(detail.get(), QStringLiteral("fund_pay_type")), (QStringList{"310100", "999"}));
    EXPECT_EQ(Column(detail.get(), QStringLiteral("fund_payamt")), (QStringList{"72.30", ""}));

    QSqlQuery stored =
        Sql(QStringLiteral("SELECT infcode, inf_refmsgid, err_msg, output FROM GYB_OutParam WHERE msgid = ?"),
            {engine->LastMsgid()});
    ASSERT_TRUE(stored.next());
    EXPECT_EQ(stored.value(0).toString(), QStringLiteral("0"));
    EXPECT_EQ(stored.value(1).toString(), QStringLiteral("R-1"));
    EXPECT_EQ(
        rtl::TJson::Parse(stored.value(3).toString())[QStringLiteral("setlinfo")][QStringLiteral("setl_id")]
            .Text(),
        QStringLiteral("S1"));
}

TEST_P(GYBCoreTest, RefusalsAndUnreadableRepliesEndAsTheirKindSays)
{
    engine->SignIn();
    const struct
    {
        const char* Name;
        QString Reply;
        bool WithOutput;
        QString Error; // prefix of the message; empty: no error
        bool Result;
        QString StoredInfcode;
    } cases[] = {
        {"a negative infcode raises after the reply was stored",
         Reply(QString(), QStringLiteral("-1"), QStringLiteral("人员不存在")), true,
         QStringLiteral("医保平台调用出错|交易编号=2201|消息:人员不存在"), false, QStringLiteral("-1")},
        {"a positive infcode returns false",
         Reply(QString(), QStringLiteral("5"), QStringLiteral("余额不足")), true, QString(), false,
         QStringLiteral("5")},
        {"success without output where an output was asked for", Reply(QString()), true,
         QStringLiteral("医保平台返回缺少output|交易编号=2201"), false, QStringLiteral("0")},
        {"success without output when none was asked for", Reply(QString()), false, QString(), true,
         QStringLiteral("0")},
        {"text around a flat object", QStringLiteral("应答:") + Reply(QString()) + QStringLiteral("\r\n"),
         false, QString(), true, QStringLiteral("0")},
        {"an echoed request inside the reply",
         QStringLiteral(R"({"infcode":0,"warn_msg":"OZY入参：{"infno":"2201"}","err_msg":""})"), false,
         QString(), true, QStringLiteral("0")},
        {"no JSON", QStringLiteral("<html>502</html>"), false, QStringLiteral("<html>502</html>"), false,
         QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        fake.Plan[QStringLiteral("2201")] << FakeControl::TStep{FakeControl::TAct::Answer, c.Reply};
        auto data = Local(QStringLiteral("data"), true, {{QStringLiteral("mdtrt_id")}});
        TGYBParam input, output;
        output.AddObject(QStringLiteral("data"), data.get());
        bool result = false;
        const QString error = Outcome([&] {
            result =
                engine->Execute(QStringLiteral("2201"), &input, gmPlain, c.WithOutput ? &output : nullptr);
        });
        if (c.Error.isEmpty()) {
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            EXPECT_EQ(result, c.Result);
        } else if (c.Error.startsWith(QLatin1Char('<'))) {
            EXPECT_FALSE(error.isEmpty()) << "the parser's error";
        } else {
            EXPECT_EQ(error, c.Error);
        }
        EXPECT_EQ(SqlValue(QStringLiteral("SELECT infcode FROM GYB_OutParam WHERE msgid = ?"),
                           {engine->LastMsgid()})
                      .toString(),
                  c.StoredInfcode);
        EXPECT_EQ(engine->LastInfcode(), c.StoredInfcode);
        EXPECT_EQ(SqlValue(QStringLiteral("SELECT COUNT(*) FROM GYB_InParam WHERE msgid = ?"),
                           {engine->LastMsgid()})
                      .toInt(),
                  1)
            << "the request stays on the log";
    }
    EXPECT_EQ(
        SqlValue(QStringLiteral("SELECT err_msg FROM GYB_OutParam o JOIN GYB_InParam l ON l.msgid = o.msgid "
                                "WHERE o.infcode = '5'"))
            .toString(),
        QStringLiteral("余额不足"));
}

TEST_P(GYBCoreTest, APagedReplyGivesItsPagesAndNamesAMissingMember)
{
    auto query = Local(QStringLiteral("data"), true, {{QStringLiteral("page_num")}});
    AddRow(query.get(), {{QStringLiteral("page_num"), QStringLiteral("1")}});
    auto rows = Local(QStringLiteral("data"), false, {{QStringLiteral("code")}});
    const QString page = QStringLiteral(R"("pageNum":1,"pageSize":2,"size":2,"startRow":1,"endRow":2,)"
                                        R"("recordCounts":5,"data":[{"code":"A"},{"code":"B"}])");
    fake.Plan[QStringLiteral("1317")]
        << FakeControl::TStep{FakeControl::TAct::Answer,
                              Reply(QStringLiteral("{") + page + QStringLiteral(R"(,"pages":3})"))}
        << FakeControl::TStep{FakeControl::TAct::Answer,
                              Reply(QStringLiteral("{") + page + QStringLiteral("}"))};
    EXPECT_EQ(engine->ExecutePaged(QStringLiteral("1317"), query.get(), rows.get()), 3);
    EXPECT_EQ(Column(rows.get(), QStringLiteral("code")), (QStringList{"A", "B"}));
    EXPECT_EQ(fake.LastRequest()[QStringLiteral("input")][QStringLiteral("data")][QStringLiteral("page_num")]
                  .Text(),
              QStringLiteral("1"));
    EXPECT_EQ(Outcome([&] { engine->ExecutePaged(QStringLiteral("1317"), query.get(), rows.get()); }),
              QStringLiteral("医保平台返回缺少分页信息|交易编号=1317|成员=pages"));

    // The page values themselves.
    TGYBParam input, output;
    output.AddArray(QStringLiteral("data"), rows.get());
    fake.Plan[QStringLiteral("1317")] << FakeControl::TStep{
        FakeControl::TAct::Answer, Reply(QStringLiteral("{") + page + QStringLiteral(R"(,"pages":3})"))};
    ASSERT_TRUE(engine->Execute(QStringLiteral("1317"), &input, gmPaged, &output));
    const TGYBPage& p = output.Page;
    EXPECT_EQ((QList<int>{p.PageNum, p.PageSize, p.Size, p.StartRow, p.EndRow, p.Pages, p.RecordCounts}),
              (QList<int>{1, 2, 2, 1, 2, 3, 5}));
}

TEST_P(GYBCoreTest, TheXmlFormSendsItsRecordAsXmlAndReadsRowsOrOneRecord)
{
    auto apply =
        Local(QStringLiteral("data"), true,
              {{QStringLiteral("APPLY_ID"), TDADataType::datInteger},
               {QStringLiteral("OPTER_NAME")},
               {QStringLiteral("RecID"), TDADataType::datInteger},
               {QStringLiteral("remote_sign"), TDADataType::datWideString, QStringLiteral("GYBSign=False")}});
    AddRow(apply.get(), {{QStringLiteral("APPLY_ID"), 12},
                         {QStringLiteral("OPTER_NAME"), QStringLiteral("张<三>&\"四\"")},
                         {QStringLiteral("RecID"), 4},
                         {QStringLiteral("remote_sign"), QStringLiteral("1")}});
    const QString xml = QStringLiteral("<DATA>\r\n<INPUTS>\r\n<INPUT>\r\n  <APPLY_ID>12</APPLY_ID>\r\n"
                                       "  <OPTER_NAME>张&#60;三&#62;&#38;&#34;四&#34;</OPTER_NAME>\r\n"
                                       "</INPUT>\r\n</INPUTS>\r\n</DATA>\r\n");
    EXPECT_EQ(TGYBCore::BuildXmlInput(apply.get()), xml);
    auto empty = Local(QStringLiteral("data"), true, {{QStringLiteral("APPLY_ID")}});
    EXPECT_EQ(TGYBCore::BuildXmlInput(empty.get()),
              QStringLiteral("<DATA>\r\n<INPUTS>\r\n<INPUT>\r\n</INPUT>\r\n</INPUTS>\r\n</DATA>\r\n"));

    const struct
    {
        const char* Name;
        QString Output;
        bool Preset; // a record is there before the reply
        QStringList Codes;
        QStringList Amounts;
    } cases[] = {
        {"rows, added to what is there",
         QStringLiteral("<OUTPUTS><OUTPUT><row><CODE>A</CODE><AMT>12.5</AMT><RecID>9</RecID></row>"
                        "<row><CODE>B</CODE><AMT>x</AMT></row></OUTPUT></OUTPUTS>"),
         true,
         {"old", "A", "B"},
         {"7", "12.5", "0"}},
        {"one record into the current one, an empty value left out",
         QStringLiteral("<OUTPUTS><OUTPUT><CODE>C</CODE><AMT></AMT><RecID>9</RecID></OUTPUT></OUTPUTS>"),
         true,
         {"C"},
         {"7"}},
        {"one record into an empty table",
         QStringLiteral("<OUTPUTS><OUTPUT><CODE>D</CODE><AMT>1.25</AMT></OUTPUT></OUTPUTS>"),
         false,
         {"D"},
         {"1.25"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto out = Local(QStringLiteral("data"), true,
                         {{QStringLiteral("CODE")},
                          {QStringLiteral("AMT"), TDADataType::datFloat},
                          {QStringLiteral("RecID"), TDADataType::datInteger}});
        if (c.Preset)
            AddRow(out.get(), {{QStringLiteral("CODE"), QStringLiteral("old")},
                               {QStringLiteral("AMT"), 7},
                               {QStringLiteral("RecID"), 1}});
        rtl::TJson reply = rtl::TJson::Parse(Reply(QStringLiteral("{}")));
        reply.Set(QStringLiteral("output"), c.Output);
        fake.Plan[QStringLiteral("1608")] << FakeControl::TStep{FakeControl::TAct::Answer, reply.ToString()};
        ASSERT_TRUE(engine->ExecuteXml(QStringLiteral("1608"), apply.get(), out.get()));
        EXPECT_EQ(fake.LastRequest()[QStringLiteral("input")].Text(), xml);
        EXPECT_EQ(fake.LastRequest()[QStringLiteral("insuplc_admdvs")].Text(), QStringLiteral("420100"));
        EXPECT_EQ(Column(out.get(), QStringLiteral("CODE")), c.Codes);
        EXPECT_EQ(Column(out.get(), QStringLiteral("AMT")), c.Amounts);
        EXPECT_FALSE(Column(out.get(), QStringLiteral("RecID")).contains(QStringLiteral("9")));
        QSqlQuery stored =
            Sql(QStringLiteral("SELECT l.input, o.output FROM GYB_InParam l JOIN GYB_OutParam o ON "
                               "o.msgid = l.msgid WHERE l.msgid = ?"),
                {engine->LastMsgid()});
        ASSERT_TRUE(stored.next());
        EXPECT_EQ(stored.value(0).toString(), xml);
        EXPECT_EQ(stored.value(1).toString(), c.Output);
    }
}

TEST_P(GYBCoreTest, TheFirstTransactionSignsInEvenWithAFreshNumber)
{
    SetSignIn(QStringLiteral("1"), QDateTime::currentDateTime().addSecs(-3600), QStringLiteral("OLD-1"));
    TGYBParam input;
    ASSERT_TRUE(engine->Execute(QStringLiteral("2201"), &input, gmPlain, nullptr));
    ASSERT_EQ(fake.InfNos(), (QStringList{QStringLiteral("9001"), QStringLiteral("2201")}));
    const rtl::TJson signIn = fake.Request(0);
    EXPECT_EQ(signIn[QStringLiteral("sign_no")].Text(), QStringLiteral("OLD-1"))
        << "the configured number goes with it";
    EXPECT_EQ(signIn[QStringLiteral("input")][QStringLiteral("signIn")][QStringLiteral("mac")].Text(),
              GetNetBIOSAddress());
    EXPECT_EQ(fake.Request(1)[QStringLiteral("sign_no")].Text(), QStringLiteral("SN-1"));
    EXPECT_TRUE(engine->SignedIn());
    EXPECT_FALSE(engine->SigningIn());
    QSqlQuery row = Sql(QStringLiteral(
        "SELECT login_sign, sign_no, sign_in_time FROM GYB_Sys_Login WHERE opter_no = 'yb01'"));
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.value(0).toString(), QStringLiteral("1"));
    EXPECT_EQ(row.value(1).toString(), QStringLiteral("SN-1"));
    // Signed in: the next transaction goes alone.
    ASSERT_TRUE(engine->Execute(QStringLiteral("2202"), &input, gmPlain, nullptr));
    EXPECT_EQ(fake.InfNos().last(), QStringLiteral("2202"));
    EXPECT_EQ(fake.Calls.size(), 3);
}

TEST_P(GYBCoreTest, AFailingSignInKeepsWhatConfigurationFound)
{
    const struct
    {
        const char* Name;
        bool Fresh; // a number younger than a day exists
        QString Answer;
        bool Raises;
        QStringList Next; // the calls of the following transaction
    } cases[] = {
        {"refused, with a number",
         true,
         Reply(QString(), QStringLiteral("-1"), QStringLiteral("签到失败")),
         true,
         {"2201"}},
        {"declined, with a number",
         true,
         Reply(QString(), QStringLiteral("3"), QStringLiteral("稍后")),
         false,
         {"2201"}},
        {"refused, without a number",
         false,
         Reply(QString(), QStringLiteral("-1"), QStringLiteral("签到失败")),
         true,
         {"9001", "2201"}},
        {"declined, without a number",
         false,
         Reply(QString(), QStringLiteral("3"), QStringLiteral("稍后")),
         false,
         {"9001", "2201"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SetSignIn(c.Fresh ? QStringLiteral("1") : QStringLiteral("2"),
                  QDateTime::currentDateTime().addSecs(-60), QStringLiteral("OLD-2"));
        engine = std::make_unique<TGYBCore>();
        fake.Calls.clear();
        fake.Plan[QStringLiteral("9001")] << FakeControl::TStep{FakeControl::TAct::Answer, c.Answer};
        TGYBParam input;
        const QString error =
            Outcome([&] { engine->Execute(QStringLiteral("2202"), &input, gmPlain, nullptr); });
        EXPECT_EQ(!error.isEmpty(), c.Raises) << error.toStdString();
        EXPECT_FALSE(engine->SigningIn());
        EXPECT_EQ(engine->SignedIn(), c.Fresh);
        EXPECT_EQ(engine->SignNo(), c.Fresh ? QStringLiteral("OLD-2") : QString());
        fake.Calls.clear();
        ASSERT_TRUE(engine->Execute(QStringLiteral("2201"), &input, gmPlain, nullptr));
        EXPECT_EQ(fake.InfNos(), c.Next);
        // The configured number, or the new sign-in's.
        const QString sent = fake.LastRequest()[QStringLiteral("sign_no")].Text();
        EXPECT_EQ(sent, engine->SignNo());
        EXPECT_TRUE(c.Fresh ? sent == QLatin1String("OLD-2") : sent.startsWith(QLatin1String("SN-")))
            << sent.toStdString();
        fake.Plan.clear();
    }
}

TEST_P(GYBCoreTest, ASignNumberIsCurrentForLessThanADayByTheServersClock)
{
    const QDateTime now = OzySysService->GetServerTime();
    const struct
    {
        const char* Name;
        QString LoginSign;
        QDateTime At;
        QString Current;
    } cases[] = {
        {"an hour ago", "1", now.addSecs(-3600), "N-1"},
        {"a minute short of a day", "1", now.addSecs(-24 * 3600 + 60), "N-1"},
        {"a day and a minute ago", "1", now.addSecs(-24 * 3600 - 60), ""},
        {"signed out", "2", now.addSecs(-60), ""},
        {"never signed in", "", QDateTime(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SetSignIn(c.LoginSign, c.At, QStringLiteral("N-1"));
        EXPECT_EQ(engine->CurrentSignNo(QStringLiteral("yb01")), c.Current);
    }
}

TEST_P(GYBCoreTest, SignOutSignsOutAndTheNextCallSignsInAgain)
{
    engine->SignIn();
    ASSERT_TRUE(engine->SignedIn());
    engine->SignOut();
    EXPECT_FALSE(engine->SignedIn());
    EXPECT_TRUE(engine->SignNo().isEmpty());
    const rtl::TJson signOut = fake.LastRequest();
    EXPECT_EQ(signOut[QStringLiteral("infno")].Text(), QStringLiteral("9002"));
    EXPECT_EQ(signOut[QStringLiteral("sign_no")].Text(), QStringLiteral("SN-1"));
    EXPECT_TRUE(signOut[QStringLiteral("input")][QStringLiteral("signOut")].IsObject());
    EXPECT_EQ(
        SqlValue(QStringLiteral("SELECT login_sign FROM GYB_Sys_Login WHERE opter_no = 'yb01'")).toString(),
        QStringLiteral("2"));
    EXPECT_EQ(engine->CurrentSignNo(QStringLiteral("yb01")), QString());
    TGYBParam input;
    ASSERT_TRUE(engine->Execute(QStringLiteral("2201"), &input, gmPlain, nullptr));
    EXPECT_EQ(fake.InfNos(), (QStringList{"9001", "9002", "9001", "2201"}));
    EXPECT_EQ(fake.LastRequest()[QStringLiteral("sign_no")].Text(), QStringLiteral("SN-2"));
}

TEST_P(GYBCoreTest, AControlThatCannotBeMadeIsTriedAgainOnTheNextCall)
{
    registry.Unregister(QStringLiteral("yinhai.yh_hb_sctr"));
    TGYBParam input;
    const QString error = Outcome([&] { engine->Execute(QStringLiteral("2201"), &input, gmPlain, nullptr); });
    EXPECT_TRUE(error.contains(QStringLiteral("yinhai.yh_hb_sctr"))) << error.toStdString();
    EXPECT_FALSE(engine->Configured());
    EXPECT_FALSE(engine->SigningIn());
    EXPECT_EQ(engine->Control(), nullptr);
    fake.Install(registry);
    ASSERT_TRUE(engine->Execute(QStringLiteral("2201"), &input, gmPlain, nullptr));
    EXPECT_TRUE(engine->Configured());
    EXPECT_EQ(fake.InfNos(), (QStringList{"9001", "2201"}));
}

TEST_P(GYBCoreTest, TheInsuredPlaceIsThePersonsOrTheOnePicked)
{
    // The demo's persons: 张伟 is insured twice (420100, 420102), 王芳 once.
    const struct
    {
        const char* Name;
        QString PsnNo;
        int Pick; // -1: no picker; 0: cancelled; n: the n-th row
        QString Place;
        int Asked;
    } cases[] = {
        {"no person: the area", QString(), 2, QStringLiteral("420100"), 0},
        {"one row", QStringLiteral("42010000000000000022"), 2, QStringLiteral("420100"), 0},
        {"two rows, the second picked", QStringLiteral("42010000000000000011"), 2, QStringLiteral("420102"),
         1},
        {"two rows, cancelled", QStringLiteral("42010000000000000011"), 0, QString(), 1},
        {"two rows, no picker", QStringLiteral("42010000000000000011"), -1, QString(), 0},
        {"an unknown person", QStringLiteral("42019999999999999999"), 2, QString(), 0},
    };
    engine->SignIn();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        int asked = 0;
        engine->OnPickRow = nullptr;
        if (c.Pick >= 0)
            engine->OnPickRow = [&](TCustomData* AData, const QString& ACaption) {
                ++asked;
                EXPECT_EQ(ACaption, QStringLiteral("参保信息"));
                EXPECT_EQ(AData->RecordCount(), 2);
                if (c.Pick == 0)
                    return false;
                AData->Table()->SetRecNo(c.Pick);
                return true;
            };
        const int logged = SqlValue(QStringLiteral("SELECT COUNT(*) FROM GYB_InParam")).toInt();
        TGYBParam input;
        input.PsnNo = c.PsnNo;
        ASSERT_TRUE(engine->Execute(QStringLiteral("2001"), &input, gmPlain, nullptr));
        EXPECT_EQ(asked, c.Asked);
        EXPECT_EQ(fake.LastRequest()[QStringLiteral("insuplc_admdvs")].Text(), c.Place);
        EXPECT_EQ(fake.LastRequest()[QStringLiteral("mdtrtarea_admvs")].Text(), QStringLiteral("420100"));
        EXPECT_EQ(SqlValue(QStringLiteral("SELECT COUNT(*) FROM GYB_InParam")).toInt(), logged + 1);
    }
}

// Against the simulated platform: a reply lost on the way back is asked for again with the same
// message, which the platform answers from its store without running the transaction twice; a
// reply lost every time leaves the message to reverse.
TEST_P(GYBCoreTest, ALostReplyIsOneTransactionOnThePlatform)
{
    auto platform = std::make_shared<TGYBPlatform>();
    os::TAutomationRegistry simulated;
    RegisterGYBControl(simulated, platform);
    os::SetAutomationRegistry(&simulated);
    auto visitsOf = [&](const QString& APsnNo, const QString& AState) {
        int n = 0;
        for (const rtl::TJson& v : platform->State()[QStringLiteral("visits")].Elements())
            n += v[QStringLiteral("psn_no")].Text() == APsnNo && v[QStringLiteral("state")].Text() == AState;
        return n;
    };
    const QString person = QStringLiteral("42010000000000000022");
    auto registration = [&] {
        auto data = Local(QStringLiteral("data"), true,
                          {{QStringLiteral("psn_no")},
                           {QStringLiteral("insutype")},
                           {QStringLiteral("med_type")},
                           {QStringLiteral("ipt_otp_no")}});
        AddRow(data.get(), {{QStringLiteral("psn_no"), person},
                            {QStringLiteral("insutype"), QStringLiteral("310")},
                            {QStringLiteral("med_type"), QStringLiteral("11")},
                            {QStringLiteral("ipt_otp_no"), QStringLiteral("202611300002")}});
        data->SetPsnNo(person);
        return data;
    };

    // Lost once: the second attempt gets the stored reply.
    platform->AddFault(QStringLiteral("2201"), TGYBFault(TGYBFaultKind::ReplyLost, 1));
    auto input = registration();
    auto output =
        Local(QStringLiteral("data"), true, {{QStringLiteral("mdtrt_id")}, {QStringLiteral("psn_no")}});
    ASSERT_TRUE(engine->ExecuteData(QStringLiteral("2201"), input.get(), gmPlain, output.get()));
    EXPECT_FALSE(output->AsString(QStringLiteral("mdtrt_id")).isEmpty());
    EXPECT_EQ(visitsOf(person, QStringLiteral("1")), 1);
    int calls2201 = 0;
    for (const TGYBCall& call : platform->Calls())
        calls2201 += call.InfNo == QLatin1String("2201");
    EXPECT_EQ(calls2201, 2);
    EXPECT_EQ(Matching(AppLog(), QStringLiteral("医保平台调用超时|交易编号=2201")).size(), 1);

    // Lost every time: the error names the message, which a reversal undoes.
    platform->AddFault(QStringLiteral("2201"), TGYBFault(TGYBFaultKind::ReplyLost, 3));
    QString lostMsgid, lostInfNo;
    try {
        auto again = registration();
        engine->ExecuteData(QStringLiteral("2201"), again.get(), gmPlain, nullptr);
        ADD_FAILURE() << "no error";
    } catch (const EGYBNoReply& e) {
        lostMsgid = e.Msgid();
        lostInfNo = e.InfNo();
    }
    ASSERT_FALSE(lostMsgid.isEmpty());
    EXPECT_FALSE(platform->StoredReply(lostMsgid).isEmpty()) << "the platform did the transaction";
    EXPECT_EQ(visitsOf(person, QStringLiteral("1")), 2);
    auto reversal =
        Local(QStringLiteral("data"), true,
              {{QStringLiteral("psn_no")}, {QStringLiteral("omsgid")}, {QStringLiteral("oinfno")}});
    AddRow(reversal.get(), {{QStringLiteral("psn_no"), person},
                            {QStringLiteral("omsgid"), lostMsgid},
                            {QStringLiteral("oinfno"), lostInfNo}});
    reversal->SetPsnNo(person);
    ASSERT_TRUE(engine->ExecuteData(QStringLiteral("2601"), reversal.get(), gmPlain, nullptr));
    EXPECT_TRUE(platform->IsReversed(lostMsgid));
    EXPECT_EQ(visitsOf(person, QStringLiteral("1")), 1) << "nothing of the lost message stands";
    EXPECT_EQ(
        SqlValue(QStringLiteral("SELECT omsgid FROM GYB_InParam WHERE msgid = ?"), {engine->LastMsgid()})
            .toString(),
        lostMsgid);
    os::SetAutomationRegistry(&registry);
}

INSTANTIATE_TEST_SUITE_P(Db, GYBCoreTest, ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL),
                         BackendName);
