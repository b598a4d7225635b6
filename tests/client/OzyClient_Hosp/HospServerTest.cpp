// The inpatient service and data classes against the reference server in process with its demo
// hospital, on both databases: every routine's procedure takes the names, kinds and session
// values the client sends (a procedure not built yet refuses by its own message, never for a
// parameter), and the patient lists, the ward's beds and the outpatient registration filter open
// with the parameters the classes send.

#include "tests/server/support/ServerFixture.h"
#include "tests/support/TestSupport.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Hosp/OzyClient_Hosp.h"
#include "client/OzyClient_Hosp/core/HospData.h"
#include "client/OzyClient_System/OzyClient_System.h"
#include "client/OzyLibrary_Intf/OzyLibrary_Intf.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAModel/DataService.h"

#include "platform/rtl/Exceptions.h"

#include <QRegularExpression>

#include <functional>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// Runs the client's inpatient service against a reference server hosted in the same process, once
// for each database kind. SetUp builds an app tree, starts the client units in order, connects
// locally, registers the system and inpatient services and sends report printing into prints;
// TearDown undoes this in reverse, but only when SetUp got that far. Each test first logs in as a
// demo operator. The routine test calls every service routine and fails only on messages that show
// the call itself does not fit its procedure, while the data tests open patient lists, beds and
// the registration filter and check the row counts of the demo data.
class HospServerTest : public ServerFixture
{
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        // A skipped backend or a failed server start returns before m_started is set, so TearDown
        // then leaves the client units alone.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The app core is created before any unit starts and is destroyed last in TearDown.
        m_core = std::make_unique<TAppCore>(MakeAppTree(m_app) + QStringLiteral("bin/ozy"));
        InitializeApp_DAModel();
        InitializeOzyLibrary_Intf();
        InitializeOzyClient_Classes();
        InitializeOzyClient_Hosp();
        // Set only after every unit has started, so a failure earlier in SetUp never finalizes
        // units that did not start.
        m_started = true;
        OzyConnection->ConnectLocalServer(&m_server->LocalServer());
        OzySysService = static_cast<TOzySysService*>(OzyConnection->RegisterDataService(
            QStringLiteral("OzyService_System"), TCustomDataService::ClassOf<TOzySysService>()));
        OzyHospService = static_cast<TOzyHospService*>(OzyConnection->RegisterDataService(
            QStringLiteral("OzyService_Hosp"), TCustomDataService::ClassOf<TOzyHospService>()));
        // Collects report names instead of printing, so routines that print can run in the test
        // and their reports can be checked.
        SetHospReportPrinter([this](const QString& AReport, const rtl::VariantArray&,
                                    const rtl::VariantArray&, bool, const QString&) { prints << AReport; });
    }
    void TearDown() override
    {
        if (m_started) {
            SetHospReportPrinter({});
            // Globals are cleared before the units shut down, the reverse of SetUp's order.
            OzyHospService = nullptr;
            OzySysService = nullptr;
            FinalizeOzyClient_Hosp();
            FinalizeOzyClient_Classes();
            FinalizeOzyLibrary_Intf();
            FinalizeApp_DAModel();
            m_core.reset();
        }
        ServerFixture::TearDown();
    }
    void LogIn(const QString& AOpID)
    {
        ASSERT_TRUE(OzyUser->DoLogin(AOpID, DemoPassword)) << AOpID.toStdString();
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

    QStringList prints;

private:
    QTemporaryDir m_app;
    std::unique_ptr<TAppCore> m_core;
    bool m_started = false;
};

} // namespace

TEST_P(HospServerTest, EveryRoutineIsTakenByItsProcedureParameterForParameter)
{
    LogIn(DemoUser); // every access code
    TOzyHospService& s = *OzyHospService;
    const QString hospID = QStringLiteral("2026000001");
    const QDateTime now = QDateTime::currentDateTime();
    // FeeMasterCheck and FeeMasterTakeXml get an open Hosp_Office_Help table; the test judges only
    // whether the call reaches its procedure.
    std::unique_ptr<TCustomData> record(
        new TCustomData(nullptr, OzyConnection, HospServiceName, QStringLiteral("Hosp_Office_Help")));
    record->Open();
    // An empty settlement list: the cancel sends its empty HospFeeID.
    TCustomData feeLines(nullptr, OzyConnection, HospServiceName, QStringLiteral("Hosp_FeeDetail"));
    // Key -1 selects no rows, which gives the empty list that the cancel sends.
    feeLines.OpenByFieldValue(QStringLiteral("FeeDetailID"), -1, TDABinaryOperator::dboEqual);
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"AdviceExecuteList", [&] { s.AdviceExecuteList(1, hospID, now, QStringLiteral("1")); }},
        {"ApplyMasterAdd", [&] { s.ApplyMasterAdd(hospID, 1, QStringLiteral("1"), QString(), now, 0); }},
        {"ApplyMasterCheck", [&] { s.ApplyMasterCheck(hospID, 1, QStringLiteral("1"), QString(), now, 0); }},
        {"CreditAdjustAdd",
         [&] { s.CreditAdjustAdd(hospID, QStringLiteral("1"), QString(), rtl::Currency()); }},
        {"FeeMasterBalance", [&] { s.FeeMasterBalance(now); }},
        {"PaymentBalance", [&] { s.PaymentBalance(now); }},
        {"FeeMasterCheck", [&] { s.FeeMasterCheck(record.get()); }},
        {"FeeMasterTakeXml",
         [&] {
             QString id;
             s.FeeMasterTakeXml(record.get(), id);
         }},
        {"FeeMasterRtnCalc",
         [&] {
             rtl::Currency a, b, c, d;
             s.FeeMasterRtnCalc(hospID, QString(), true, rtl::Currency(), a, b, c, d);
         }},
        {"FeeMasterCancel", [&] { s.FeeMasterCancel(&feeLines); }},
        {"MedExecute", [&] { s.MedExecute(QStringLiteral("1"), QStringLiteral("2001"), 1); }},
        {"OfficeChangeApply", [&] { s.OfficeChangeApply(hospID, QStringLiteral("2002")); }},
        {"OfficeChangeAccept", [&] { s.OfficeChangeAccept(hospID); }},
        {"OfficeChangeCancel", [&] { s.OfficeChangeCancel(hospID); }},
        {"AdviceSeqGetID", [&] { s.AdviceSeqGetID(hospID); }},
        // These run: a patient that does not exist is refused by the procedure itself.
        {"FeeDetailCancel",
         [&] { s.FeeDetailCancel(-1, QStringLiteral("测试"), rtl::Currency::Parse("1")); }},
        {"PatientChangeSign", [&] { s.PatientChangeSign(QStringLiteral("1999000000"), 1); }},
    };
    // Refusals that would mean the client and the server disagree on the call itself.
    static const QRegularExpression callFault(
        QStringLiteral("存储过程 \\S+ (没有输入参数|的参数 \\S+ "
                       "与当前登录不符|不存在|未在服务器注册)|无法转换|当前命令无效|没有执行权限"));
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        const QString outcome = Outcome(call);
        // Any other refusal, including a business error from the procedure, is accepted; only the
        // listed call faults fail a case.
        EXPECT_FALSE(callFault.match(outcome).hasMatch()) << outcome.toStdString();
    }
}

TEST_P(HospServerTest, TheWardNurseSeesHerWardsPatientsAndBeds)
{
    LogIn(QStringLiteral("hs01")); // ward 2001
    const QDateTime begin = QDateTime::currentDateTime().addYears(-5),
                    end = QDateTime::currentDateTime().addDays(1);
    TcdHospPatient* patients = OzyHospService->Patient();
    // Every returned row must belong to the nurse's ward, and one row from another ward stops the
    // test.
    patients->OpenByOffice(OzyUser->OfficeID(), begin, end);
    ASSERT_GT(patients->RecordCount(), 0);
    for (patients->First(); !patients->Eof(); patients->Next())
        ASSERT_EQ(patients->AsString(QStringLiteral("OfficeID")), QStringLiteral("2001"));

    patients->First();
    const QString hospID = patients->GetHospID();
    TcdHospPatient byNumber(nullptr);
    // A fresh object opened by the first patient's number must find exactly that patient within
    // the same window.
    byNumber.OpenByNumber(hospID, begin, end);
    ASSERT_EQ(byNumber.RecordCount(), 1);
    EXPECT_EQ(byNumber.GetHospID(), hospID);

    TcdHospPatient admitted(nullptr);
    // An empty patient number over the admission window must still return rows.
    admitted.OpenByInDate(QString(), begin, end);
    EXPECT_GT(admitted.RecordCount(), 0);

    TcdHospMyOfficeBed beds(nullptr);
    beds.Open();
    // The demo data gives this operator's ward 40 beds.
    EXPECT_EQ(beds.RecordCount(), 40);
}

TEST_P(HospServerTest, TheAdmissionClerkFiltersTheRegistrationsNotYetAdmitted)
{
    LogIn(QStringLiteral("ry01"));
    // Puts the inpatient data into the global container so the filter can be fetched by its name.
    RegisterHospData(DataContainer);
    auto* filter =
        qobject_cast<TcdClinRegFilter*>(DataContainer->Items(QStringLiteral("Pro_Clin_Reg_Filter")));
    ASSERT_NE(filter, nullptr);
    filter->SetQueryFlag(2);
    filter->DoServerFilter(QString());
    EXPECT_TRUE(filter->Table()->Active());
    const int all = filter->RecordCount();
    // Nothing typed: the demo's registrations the doctors sent to a ward.
    EXPECT_EQ(all, 2);
    // Filter text that matches no registration empties the result, and the last check holds that
    // filtering never adds rows.
    filter->DoServerFilter(QStringLiteral("不会有这样的病人"));
    EXPECT_EQ(filter->RecordCount(), 0);
    EXPECT_LE(filter->RecordCount(), all);
}

// Each test runs once on SQLite and once on PostgreSQL, with BackendName naming each instance.
INSTANTIATE_TEST_SUITE_P(Db, HospServerTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
