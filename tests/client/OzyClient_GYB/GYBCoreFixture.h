/*
 * Provides the fixture for the insurance engine's tests. It starts the reference server in
 * process, builds a client core, registers the system and insurance services, points automation at
 * the test's own registry with a recording control, logs in as yb01 and creates a fresh engine.
 * SetUp must get that far before the engine exists, and TearDown undoes the steps in reverse, only
 * when startup got as far as the libraries. Helpers run SQL on the server's database, adjust
 * parameters and the sign-in row, read the engine's log entries, build client-only tables and
 * capture the message a call ends with.
 */
#pragma once
// The engine's test fixture: the reference server in process with its demo hospital on the
// parameter's database, the client logged in as the insurance officer yb01, a fresh engine, and a
// recording stand-in of the security control in a registry of the test's own.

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

namespace gybfix {

using namespace testsupport;
using da::TDADataType;
using ozyserver::DatabaseKind;

inline const QString Key = QStringLiteral("DEMO-CA-KEY-0001"); // the demo's GYB.Key

// Builds the platform's reply text. AInfcode goes in unquoted as a number and AErrMsg goes inside
// quotes as given. A null AOutput omits the output member; anything else is inserted as raw JSON.
// For example, Reply("{}") ends with ,"output":{}}.
inline QString Reply(const QString& AOutput, const QString& AInfcode = QStringLiteral("0"),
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
    // Answer returns the step's Text as the output, Empty returns an empty output, and Raise
    // throws the control's error instead of answering.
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

    // Each creation makes a new dispatch whose method calls back into this object. The object must
    // therefore outlive the registry's use, which TearDown ensures by resetting the engine and
    // unsetting the registry first.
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
    // Parses the recorded input of the call at that position, counting from zero in call order.
    rtl::TJson Request(int AIndex) const { return rtl::TJson::Parse(Calls.at(AIndex).Input); }
    rtl::TJson LastRequest() const { return Request(int(Calls.size()) - 1); }

    QList<TCall> Calls;
    // Steps per transaction number, used from the front. A number with no steps left gets the
    // default success.
    QHash<QString, QList<TStep>> Plan;

private:
    // The arguments are the transaction number, the input and an output slot, which is overwritten
    // in place. The return value is always 0.
    QVariant Answer(QStringList& AArgs)
    {
        // The control receives an ANSI text: one character a byte of code page 936.
        const TCall call{AArgs.at(0), rtl::FromGBK(AArgs.at(1).toLatin1())};
        Calls << call;
        // Plan[] inserts an empty list for an unplanned number, which leads to the default answer.
        QList<TStep>& plan = Plan[call.InfNo];
        const TStep step = plan.isEmpty() ? TStep{TAct::Answer, Success(call.InfNo)} : plan.takeFirst();
        // The call is recorded before the throw, so Calls also lists raised attempts.
        if (step.Act == TAct::Raise)
            throw os::EOleError(QStringLiteral("控件内部错误"));
        AArgs[2] = step.Act == TAct::Empty ? QString() : step.Text;
        return 0;
    }
    QString Success(const QString& AInfNo)
    {
        // Each sign-in gets the next number from the counter, so the first gives SN-1 and the
        // second SN-2.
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
    // A field defaults to a wide string with no attributes.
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
        // Returning before m_started is set makes TearDown skip the client's finalization and go
        // straight to the server's.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_core = std::make_unique<TAppCore>(MakeAppTree(m_app) + QStringLiteral("bin/ozy"));
        m_core->SetVersion(QStringLiteral("5.6.7"));
        // The data model starts before the libraries that use it, and it is finalized after them.
        InitializeApp_DAModel();
        InitializeOzyLibrary_Intf();
        InitializeOzyClient_Classes();
        m_started = true;
        OzyConnection->ConnectLocalServer(&m_server->LocalServer());
        // The static_cast holds because the service is registered with the same class it is cast
        // to.
        OzySysService = static_cast<TOzySysService*>(OzyConnection->RegisterDataService(
            QStringLiteral("OzyService_System"), TCustomDataService::ClassOf<TOzySysService>()));
        GYBService = static_cast<TGYBService*>(
            OzyConnection->RegisterDataService(GYBServiceName, TCustomDataService::ClassOf<TGYBService>()));
        // The control must be reachable through the registry before the login and the engine can
        // look for it.
        os::SetAutomationRegistry(&registry);
        fake.Install(registry);
        ASSERT_TRUE(OzyUser->DoLogin(QStringLiteral("yb01"), DemoPassword));
        // The engine is created after the login, so it starts with the logged-in operator.
        engine = std::make_unique<TGYBCore>();
        // Clearing the log here leaves only entries from the test body for AppLog to read.
        ClearAppLog();
    }
    void TearDown() override
    {
        if (m_started) {
            // The engine goes first, while the registry and the services it used still exist.
            engine.reset();
            os::SetAutomationRegistry(nullptr);
            GYBService = nullptr;
            OzySysService = nullptr;
            FinalizeOzyClient_Classes();
            FinalizeOzyLibrary_Intf();
            FinalizeApp_DAModel();
            m_core.reset();
        }
        // The server stops only after the client has let go of it.
        ServerFixture::TearDown();
    }

    QSqlQuery Sql(const QString& ASql, const QVariantList& AValues = {})
    {
        // Values bind positionally to the ? marks.
        return m_server->GetDatabase().Exec(ASql, AValues);
    }
    QVariant SqlValue(const QString& ASql, const QVariantList& AValues = {})
    {
        QSqlQuery q = Sql(ASql, AValues);
        // Returns the first column of the first row, or an invalid QVariant when there is no row.
        return q.next() ? q.value(0) : QVariant();
    }
    void SetRetries(int ARetries)
    {
        // The parameter is stored as text.
        Sql(QStringLiteral("UPDATE Sys_Param SET ParamValue = ? WHERE ParamName = 'GYB.Retries'"),
            {QString::number(ARetries)});
    }
    // The operator's sign-in row as an earlier session left it.
    void SetSignIn(const QString& ALoginSign, const QDateTime& AAt, const QString& ASignNo)
    {
        // The UPDATE below changes nothing unless the row exists, so this call must come first.
        engine->CurrentSignNo(QStringLiteral("yb01")); // makes the row
        Sql(QStringLiteral("UPDATE GYB_Sys_Login SET login_sign = ?, sign_in_time = ?, sign_no = ? "
                           "WHERE opter_no = 'yb01'"),
            {ALoginSign, AAt, ASignNo});
    }

    static void ClearAppLog()
    {
        // The logger's lock guards the list against writers while it is cleared.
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
            // Lines without the engine's marker are skipped, and kept lines are cut from the
            // marker on.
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
        // A client-only table with no owner. Its lifetime is the returned pointer's.
        auto data = std::make_unique<TGYBData>(nullptr, OzyConnection, QString(), QStringLiteral("Local"));
        QStringList names, attributes;
        QList<TDADataType> types;
        QList<int> sizes;
        for (const TField& f : AFields) {
            names << f.Name;
            types << f.Type;
            // Every field gets size 200.
            sizes << 200;
            attributes << f.Attributes;
        }
        data->CreateLocalTableFields(QString(), names, types, sizes, attributes);
        data->Open();
        // The node name and the object flag are set after Open.
        data->SetNodeName(ANode);
        data->SetIsObject(AIsObject);
        return data;
    }
    static void AddRow(TGYBData* AData, const QList<std::pair<QString, QVariant>>& AValues)
    {
        // Each row is appended and posted before the next row starts.
        AData->Table()->Append();
        for (const auto& [name, value] : AValues)
            AData->SetAsVariant(name, value);
        AData->Table()->Post();
    }
    static QStringList Column(TGYBData* AData, const QString& AField)
    {
        QStringList values;
        // The walk leaves the cursor at Eof.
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
        // Only std::exception and its subclasses are caught. Anything else propagates out of the
        // test.
        try {
            ACall();
            return {};
        } catch (const std::exception& e) {
            return rtl::ExceptionMessage(e);
        }
    }

    // A registry of the test's own, installed in SetUp in place of the global one.
    os::TAutomationRegistry registry;
    FakeControl fake;
    std::unique_ptr<TGYBCore> engine;

private:
    QTemporaryDir m_app;
    std::unique_ptr<TAppCore> m_core;
    bool m_started = false;
};

} // namespace gybfix
