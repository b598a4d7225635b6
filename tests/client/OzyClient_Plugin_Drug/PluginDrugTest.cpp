// The prescription-review plug-in: what it sends to the review library and the companion
// program, what it stores and logs, and what it leaves out when a piece is missing. First over
// a library of test functions and a recording process runner, then with the stand-ins.

#include "tests/client/OzyClient_Clinic/ClinDataFixture.h"
#include "tests/support/TestSupport.h"

#include "client/OzyClient_Hosp/OzyClient_Hosp.h"
#include "client/OzyClient_Plugin_Drug/PluginDrug.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_Common/Operations.h"

#include "platform/os/Library.h"
#include "platform/os/Process.h"
#include "platform/rtl/Cp936.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

#include <gtest/gtest.h>

using namespace clintest;

namespace plugindrugtest {

// What the library of test functions received and answers.
struct TReviewLibrary
{
    // One entry per library call, as the function name followed by its GBK-decoded arguments, each
    // separated by '|'.
    QStringList Calls;
    QByteArray Answer = "answer";
    // ShowWarnWindow2 returns DENIED by default, so an unchanged review gives decision code 2.
    QByteArray Decision = "DENIED";
};
// The exported functions are plain function pointers and cannot capture state, so they reach the
// fixture's record through this global. SetUp sets it and TearDown clears it.
TReviewLibrary* Library = nullptr;

// The returned pointer points into Library->Answer. It stays valid only while that byte array is
// not changed.
const char* CommitBasicRX(const char* AURL, const char* ARequest, int ATimeout)
{
    Library->Calls << QStringLiteral("CommitBasicRX|%1|%2|%3")
                          .arg(rtl::FromGBK(AURL), rtl::FromGBK(ARequest))
                          .arg(ATimeout);
    return Library->Answer.constData();
}

const char* ShowWarnWindow2(const char* AURL, const char* AHospCode, const char* ASubCode,
                            const char* AAnswer)
{
    Library->Calls << QStringLiteral("ShowWarnWindow2|%1|%2|%3|%4")
                          .arg(rtl::FromGBK(AURL), rtl::FromGBK(AHospCode), rtl::FromGBK(ASubCode),
                               rtl::FromGBK(AAnswer));
    return Library->Decision.constData();
}

class TTestLibrary : public os::TLibrary
{
public:
    TTestLibrary(QString APath, QStringList AExports)
        : m_path(std::move(APath)), m_exports(std::move(AExports))
    {
    }
    QString Path() const override { return m_path; }
    // A name missing from the export list resolves to nullptr, so a test can remove a function by
    // leaving it out of the list.
    QFunctionPointer Resolve(const QByteArray& AName) const override
    {
        if (!m_exports.contains(QString::fromLatin1(AName)))
            return nullptr;
        if (AName == "CommitBasicRX")
            return reinterpret_cast<QFunctionPointer>(&CommitBasicRX);
        if (AName == "ShowWarnWindow2")
            return reinterpret_cast<QFunctionPointer>(&ShowWarnWindow2);
        return reinterpret_cast<QFunctionPointer>(
            &CommitBasicRX); // ShowDrugMonograph: resolved, never called
    }

private:
    QString m_path;
    QStringList m_exports;
};

// Records detached starts and terminations instead of running programs. RunAndWait reports -1 and
// IsRunning always reports false.
class TRecordingRunner : public os::IProcessRunner
{
public:
    struct TStart
    {
        QString Program;
        QStringList Arguments;
    };
    std::vector<TStart> Starts;
    QList<qint64> Terminated;

    int RunAndWait(const QString&, const QStringList&, os::TShowMode) override { return -1; }
    qint64 StartDetached(const QString& AProgram, const QStringList& AArguments) override
    {
        Starts.push_back({AProgram, AArguments});
        // The process IDs count up from 1001: the first start returns 1001 and the second 1002.
        // These are the IDs the menu test expects to see terminated.
        return 1000 + qint64(Starts.size());
    }
    bool Terminate(qint64 AProcessID) override
    {
        Terminated << AProcessID;
        return true;
    }
    bool IsRunning(qint64) const override { return false; }
};

// One row for Pro_Clin_RecMaster_Query holding the recipe ID, the clinic ID, "12", "mz01" and
// three zeros. "mz01" appears later among the companion program's arguments.
QVector<rtl::Variant> Header(const rtl::Variant& ARecipeID)
{
    return {ARecipeID, QStringLiteral("202612170001"), QStringLiteral("12"), QStringLiteral("mz01"), 0, 0, 0};
}

} // namespace plugindrugtest

using namespace plugindrugtest;

class PluginDrugTest : public ClinDataFixture
{
protected:
    void SetUp() override
    {
        ClinDataFixture::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        m_root = testsupport::MakeAppTree(m_dir);
        Library = &library;
        os::SetProcessRunner(&runner);
        // The loader counts each load and builds the library from the current export list.
        // Changing exports before InitializeOzyClient_Plugin_Drug therefore changes which
        // functions resolve.
        os::SetLibraryLoader([this](const QString& APath) -> std::unique_ptr<os::TLibrary> {
            ++loads;
            return std::make_unique<TTestLibrary>(APath, exports);
        });
        user->SetName(QStringLiteral("门诊 医生"));
    }
    void TearDown() override
    {
        // The plug-in is finalized first, while the core, the runner and the library record still
        // exist. The review hook is then cleared so the service keeps no pointer into the
        // finalized plug-in.
        FinalizeOzyClient_Plugin_Drug();
        if (OzyClinService)
            OzyClinService->OnRecipeReview = nullptr;
        m_core.reset();
        os::SetLibraryLoader({});
        os::SetProcessRunner(nullptr);
        Library = nullptr;
        ClinDataFixture::TearDown();
    }

    QString Bin() const { return m_root + QStringLiteral("bin/"); }
    // The file is created empty; only its existence in bin/ matters to the plug-in.
    void PutFile(const QString& AName)
    {
        QFile f(Bin() + AName);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The core (reading the configuration written before) and the plug-in, with the library and
    // the companion present unless told otherwise.
    void Start(bool AWithLibrary = true, bool AWithClient = true, const QByteArray& AConfig = {})
    {
        if (AWithLibrary)
            PutFile(QStringLiteral("libKNRTClient.so"));
        if (AWithClient)
            PutFile(QStringLiteral("KNRTClientFrame"));
        if (!AConfig.isEmpty()) {
            QFile config(Bin() + QStringLiteral("ozy.config.ini"));
            ASSERT_TRUE(config.open(QIODevice::WriteOnly));
            config.write(AConfig);
        }
        // The core is built only after the files and the configuration are in place, and the
        // plug-in is initialized after the core.
        m_core = std::make_unique<TAppCore>(Bin() + QStringLiteral("ozy"));
        InitializeOzyClient_Plugin_Drug();
        ASSERT_NE(PluginDrug, nullptr);
    }
    // A prescription header of the doctor station holding ARecipeID.
    std::unique_ptr<TcdRecMaster> Prescription(const rtl::Variant& ARecipeID)
    {
        // The header row is stored before the dataset is made. Query flag 2 and the clinic ID
        // select it when the dataset is opened.
        rows[QStringLiteral("Pro_Clin_RecMaster_Query")] = {Header(ARecipeID)};
        PutRows();
        auto master = std::make_unique<TcdRecMaster>(nullptr);
        master->SetQueryFlag(2);
        master->SetClinID(QStringLiteral("202612170001"));
        EXPECT_NE(adapter, nullptr);
        if (adapter) {
            // Earlier commands are cleared so that the next review's commands are the only ones
            // recorded.
            adapter->commands.clear();
            // The review's procedure, which the outpatient data classes' schema leaves out.
            const QString drugCheck = QStringLiteral("Pro_Clin_RecMaster_DrugCheck");
            bool declared = false;
            for (const auto& command : adapter->schema.Commands)
                declared = declared || command.Name == drugCheck;
            // The procedure is declared only once, so repeated Prescription calls do not add it
            // twice.
            if (!declared)
                adapter->schema.Commands.push_back({drugCheck, {}});
        }
        return master;
    }
    QStringList Logged() const
    {
        // The log lock is held while the lines are copied.
        QMutexLocker lock(&AppCore->Logger()->LogCriticalSection());
        QStringList lines;
        const rtl::TStringList& list = AppCore->Logger()->LogList();
        for (int i = 0; i < list.Count(); ++i)
            lines << list.Strings(i);
        return lines;
    }
    // Whether a line with the code and text was logged.
    bool HasLog(int ACode, const QString& AText) const
    {
        for (const QString& line : Logged())
            if (line.endsWith(QStringLiteral(" %1 ").arg(ACode) + AText))
                return true;
        return false;
    }
    QString Request(const QString& AType, const QString& ACode) const
    {
        // The expected request XML, with both codes 430 and an empty AdmissionDate.
        return QStringLiteral("<?xml version='1.0' encoding='GB2312'?><SubmitBasicRxRequest><AdmissionDate>"
                              "</AdmissionDate><hinCode>430</hinCode><hinFacilityCode>430</hinFacilityCode>"
                              "<PatientTypeCode>") +
               AType + QStringLiteral("</PatientTypeCode><RXCode>") + ACode +
               QStringLiteral("</RXCode></SubmitBasicRxRequest>");
    }
    // The companion arguments when no configuration is written: the URL, both codes 430, "mz01",
    // the user name set in SetUp, and two zeros.
    QStringList ClientArguments() const
    {
        return {QStringLiteral("http://127.0.0.1:8001/ServiceModule/Service/"),
                QStringLiteral("430"),
                QStringLiteral("430"),
                QStringLiteral("mz01"),
                QStringLiteral("门诊 医生"),
                QStringLiteral("0"),
                QStringLiteral("0")};
    }

    TReviewLibrary library;
    TRecordingRunner runner;
    QStringList exports = {QStringLiteral("CommitBasicRX"), QStringLiteral("ShowWarnWindow2"),
                           QStringLiteral("ShowDrugMonograph")};
    int loads = 0;
    std::unique_ptr<TAppCore> m_core;

private:
    QTemporaryDir m_dir;
    QString m_root;
};

TEST(PluginDrugRules, TheDecisionIsTwoOnlyForDeniedInAnyCase)
{
    // Any capitalisation of DENIED gives 2. Every other text gives 1, including the empty string
    // and "DENIED " with a trailing space.
    const std::pair<const char*, int> cases[] = {{"DENIED", 2}, {"denied", 2}, {"Denied", 2},
                                                 {"", 1},       {"OK", 1},     {"DENIED ", 1}};
    for (const auto& [text, code] : cases)
        EXPECT_EQ(TPluginDrug::DecisionCode(QString::fromLatin1(text)), code) << text;
}

TEST(PluginDrugRules, TheRequestEscapesWhatWouldBreakIt)
{
    EXPECT_EQ(TPluginDrug::RequestXml(QStringLiteral("430"), QStringLiteral("431"),
                                      QStringLiteral("INPATIENT"), QStringLiteral("2026000018")),
              QStringLiteral("<?xml version='1.0' encoding='GB2312'?><SubmitBasicRxRequest><AdmissionDate>"
                             "</AdmissionDate><hinCode>430</hinCode><hinFacilityCode>431</hinFacilityCode>"
                             "<PatientTypeCode>INPATIENT</PatientTypeCode><RXCode>2026000018</RXCode>"
                             "</SubmitBasicRxRequest>"));
    // The &, < and > characters in the codes are escaped as entities, so they cannot break the
    // XML.
    EXPECT_EQ(
        TPluginDrug::RequestXml(QStringLiteral("A&B"), QStringLiteral("<x>"), QStringLiteral("OUTPATIENT"),
                                QStringLiteral("7")),
        QStringLiteral("<?xml version='1.0' encoding='GB2312'?><SubmitBasicRxRequest><AdmissionDate>"
                       "</AdmissionDate><hinCode>A&amp;B</hinCode><hinFacilityCode>&lt;x&gt;"
                       "</hinFacilityCode><PatientTypeCode>OUTPATIENT</PatientTypeCode><RXCode>7</RXCode>"
                       "</SubmitBasicRxRequest>"));
}

TEST_F(PluginDrugTest, AnOutpatientReviewStoresTheDecisionAndSetsItOnTheHeader)
{
    Start();
    ASSERT_TRUE(OzyClinService->OnRecipeReview);
    auto master = Prescription(7);
    OzyClinService->OnRecipeReview(master.get());

    // CommitBasicRX gets the URL, the request and a timeout of 10000. ShowWarnWindow2 gets the
    // URL, both codes and the library's answer.
    EXPECT_EQ(
        library.Calls,
        QStringList(
            {QStringLiteral("CommitBasicRX|http://127.0.0.1:8001/ServiceModule/Service/|") +
                 Request(QStringLiteral("OUTPATIENT"), QStringLiteral("7")) + QStringLiteral("|10000"),
             QStringLiteral("ShowWarnWindow2|http://127.0.0.1:8001/ServiceModule/Service/|430|430|answer")}));
    ASSERT_EQ(Adapter().CommandNames(), QStringList({QStringLiteral("Pro_Clin_RecMaster_DrugCheck")}));
    EXPECT_EQ(Adapter().commands[0].Value(QStringLiteral("RecipeID")).toInt(), 7);
    EXPECT_EQ(Adapter().commands[0].Value(QStringLiteral("CheckSign")).toInt(), 2);
    EXPECT_EQ(master->AsInteger(QStringLiteral("CheckSign")), 2);
    // The decision is set on the header without leaving unsaved changes, because the procedure has
    // already stored it on the server.
    EXPECT_FALSE(master->Table()->HasChanges());
    EXPECT_TRUE(HasLog(0, QStringLiteral("门诊审方开始|7|") +
                              Request(QStringLiteral("OUTPATIENT"), QStringLiteral("7"))));
    EXPECT_TRUE(HasLog(0, QStringLiteral("门诊审方结束|7|answer")));
    EXPECT_TRUE(HasLog(1, QStringLiteral("门诊审方完成|7")));
    // The first review starts the companion program from bin/ with the default arguments.
    ASSERT_EQ(runner.Starts.size(), 1u);
    EXPECT_EQ(runner.Starts[0].Program, Bin() + QStringLiteral("KNRTClientFrame"));
    EXPECT_EQ(runner.Starts[0].Arguments, ClientArguments());

    // A second review: the companion is not started again, an accepted one stores 1.
    library.Decision = "PASSED";
    Adapter().commands.clear();
    OzyClinService->OnRecipeReview(master.get());
    EXPECT_EQ(runner.Starts.size(), 1u);
    EXPECT_EQ(Adapter().commands.at(0).Value(QStringLiteral("CheckSign")).toInt(), 1);
    EXPECT_EQ(master->AsInteger(QStringLiteral("CheckSign")), 1);
    EXPECT_EQ(loads, 1) << "the library stays loaded";
}

// An inpatient review records its decision in LastDecision but runs no procedure.
TEST_F(PluginDrugTest, AnInpatientReviewKeepsItsDecisionAndStoresNothing)
{
    Start();
    // The opened prescription is needed only so the service's adapter exists before Adapter() is
    // used.
    auto opened = Prescription(1); // makes the service's adapter
    PluginDrug->HospRecipeReview(nullptr);
    EXPECT_TRUE(library.Calls.isEmpty()) << "no patient, no review";

    // A patient record with HospID.
    da::TDASchemaTable table =
        fake::Table(QStringLiteral("Hosp_Patient"),
                    {fake::Field(QStringLiteral("HospID"), da::TDADataType::datString, 10, true)});
    Adapter().schema.Tables.push_back(table);
    Adapter().rows[QStringLiteral("Hosp_Patient")] = {{QStringLiteral("2026000018")}};
    TCustomData record(nullptr, &connection, QStringLiteral("OzyService_Clinic"),
                       QStringLiteral("Hosp_Patient"));
    record.Open();
    Adapter().commands.clear();
    PluginDrug->HospRecipeReview(&record);
    ASSERT_EQ(library.Calls.size(), 2);
    EXPECT_TRUE(
        library.Calls[0].contains(Request(QStringLiteral("INPATIENT"), QStringLiteral("2026000018"))));
    EXPECT_TRUE(Adapter().commands.empty());
    // The default DENIED gives decision 2, but no command is sent.
    EXPECT_EQ(PluginDrug->LastDecision(), 2);
    EXPECT_TRUE(HasLog(0, QStringLiteral("住院审方开始|2026000018|") +
                              Request(QStringLiteral("INPATIENT"), QStringLiteral("2026000018"))));
    EXPECT_TRUE(HasLog(0, QStringLiteral("住院审方结束|2026000018|answer")));
}

TEST_F(PluginDrugTest, WhatIsMissingLeavesItsStepOut)
{
    // An empty RecipeID: no call and no log, but the companion starts (once).
    Start();
    // An empty RecipeID skips the library calls and the logging, but the companion program is
    // still started. Reviewing twice shows it starts only once.
    auto empty = Prescription(rtl::Variant());
    OzyClinService->OnRecipeReview(empty.get());
    OzyClinService->OnRecipeReview(empty.get());
    EXPECT_TRUE(library.Calls.isEmpty());
    EXPECT_TRUE(Adapter().commands.empty());
    EXPECT_FALSE(
        HasLog(0, QStringLiteral("门诊审方开始||") + Request(QStringLiteral("OUTPATIENT"), QString())));
    EXPECT_EQ(runner.Starts.size(), 1u);
    // The plug-in is finalized so that the next initialization loads a library built from the
    // changed export list.
    FinalizeOzyClient_Plugin_Drug();

    // Without ShowWarnWindow2 the answer is logged, no decision taken.
    exports = {QStringLiteral("CommitBasicRX")};
    InitializeOzyClient_Plugin_Drug();
    auto master = Prescription(8);
    // Only CommitBasicRX resolves, so the answer is logged but no decision is made or stored.
    OzyClinService->OnRecipeReview(master.get());
    EXPECT_EQ(library.Calls.size(), 1);
    EXPECT_TRUE(HasLog(0, QStringLiteral("门诊审方结束|8|answer")));
    EXPECT_TRUE(Adapter().commands.empty());
    EXPECT_FALSE(HasLog(1, QStringLiteral("门诊审方完成|8")));
    FinalizeOzyClient_Plugin_Drug();

    // Without CommitBasicRX no review happens.
    exports = {QStringLiteral("ShowWarnWindow2")};
    library.Calls.clear();
    InitializeOzyClient_Plugin_Drug();
    // Without CommitBasicRX no library function is called and no command is sent.
    OzyClinService->OnRecipeReview(master.get());
    EXPECT_TRUE(library.Calls.isEmpty());
    EXPECT_TRUE(Adapter().commands.empty());
}

TEST_F(PluginDrugTest, AMissingCompanionStopsTheReviewWithItsPath)
{
    Start(true, false);
    auto master = Prescription(7);
    try {
        // The missing program stops the review before any library call or start.
        OzyClinService->OnRecipeReview(master.get());
        FAIL() << "no companion program";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("未找到药事客户端程序(%1)").arg(Bin() + QStringLiteral("KNRTClientFrame")));
    }
    EXPECT_TRUE(library.Calls.isEmpty());
    EXPECT_TRUE(runner.Starts.empty());
}

TEST_F(PluginDrugTest, WithoutTheLibraryOnlyTheMenuEntryIsThere)
{
    Start(false, true);
    // Without the library file no review hook is installed, but the menu operation is still
    // registered.
    EXPECT_FALSE(OzyClinService->OnRecipeReview);
    TBaseOperation* operation = AppCore->Operations()->SearchOperation(QStringLiteral("plugin_drug"));
    ASSERT_NE(operation, nullptr);
    EXPECT_EQ(operation->Category(), QStringLiteral("帮助"));
    EXPECT_EQ(operation->Caption(), QStringLiteral("药事客户端"));
    EXPECT_EQ(operation->ImageName(), QStringLiteral("plugin_drug"));
    EXPECT_EQ(operation->Order(), QStringLiteral("z05"));
    EXPECT_EQ(operation->Flag(), 2);
    EXPECT_TRUE(operation->Access().isEmpty());
}

TEST_F(PluginDrugTest, TheMenuStartsANewCompanionEachTimeAndTheEndStopsOnlyThose)
{
    // The [KNRTClient.dll] section overrides the URL, both codes and the timeout.
    Start(true, true,
          "[KNRTClient.dll]\nURL=http://10.0.0.5:8001/ServiceModule/Service/\nHospCode=501\nSubCode=502\n"
          "Timeout=3000\n");
    TBaseOperation* operation = AppCore->Operations()->SearchOperation(QStringLiteral("plugin_drug"));
    ASSERT_NE(operation, nullptr);
    operation->Execute(0, {});
    operation->Execute(0, {});
    ASSERT_EQ(runner.Starts.size(), 2u);
    const QStringList expected = {QStringLiteral("http://10.0.0.5:8001/ServiceModule/Service/"),
                                  QStringLiteral("501"),
                                  QStringLiteral("502"),
                                  QStringLiteral("mz01"),
                                  QStringLiteral("门诊 医生"),
                                  QStringLiteral("0"),
                                  QStringLiteral("0")};
    EXPECT_EQ(runner.Starts[0].Arguments, expected);
    EXPECT_EQ(runner.Starts[1].Arguments, expected);
    EXPECT_EQ(PluginDrug->Timeout(), 3000);
    FinalizeOzyClient_Plugin_Drug();
    // Finalizing terminates exactly the IDs that the runner returned, 1001 and 1002.
    EXPECT_EQ(runner.Terminated, QList<qint64>({1001, 1002}));
}

// The stand-in library and companion program themselves, with the system's loader and runner.
TEST_F(PluginDrugTest, TheStandInsReviewAndOnlyOurCompanionEnds)
{
    // Switches back to the system's library loader and process runner, so the copied library and
    // program really run.
    os::SetLibraryLoader({});
    os::SetProcessRunner(nullptr);
    ASSERT_TRUE(QFile::copy(QStringLiteral(OZY_KNRT_LIBRARY), Bin() + QStringLiteral("libKNRTClient.so")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(OZY_KNRT_FRAME), Bin() + QStringLiteral("KNRTClientFrame")));
    QFile::setPermissions(Bin() + QStringLiteral("KNRTClientFrame"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    {
        QFile rules(Bin() + QStringLiteral("KNRTClient.rules"));
        ASSERT_TRUE(rules.open(QIODevice::WriteOnly));
        // According to the checks below, the rules make recipe 7 come back denied and recipe 9
        // come back passed.
        rules.write("# refused prescriptions\nDENIED 7\n");
    }
    // A copy of the program that is not ours.
    QProcess foreign;
    // A copy of the program started outside the plug-in, marked by its "foreign" argument.
    foreign.start(Bin() + QStringLiteral("KNRTClientFrame"), {QStringLiteral("foreign")});
    ASSERT_TRUE(foreign.waitForStarted());

    m_core = std::make_unique<TAppCore>(Bin() + QStringLiteral("ozy"));
    InitializeOzyClient_Plugin_Drug();
    auto denied = Prescription(7);
    OzyClinService->OnRecipeReview(denied.get());
    EXPECT_EQ(Adapter().commands.at(0).Value(QStringLiteral("CheckSign")).toInt(), 2);
    auto passed = Prescription(9);
    OzyClinService->OnRecipeReview(passed.get());
    EXPECT_EQ(Adapter().commands.at(0).Value(QStringLiteral("CheckSign")).toInt(), 1);
    EXPECT_EQ(PluginDrug->LastAnswer(),
              QStringLiteral(
                  "<SubmitBasicRxResponse><PatientTypeCode>OUTPATIENT</PatientTypeCode><RXCode>9</RXCode>"
                  "<Result>PASSED</Result></SubmitBasicRxResponse>"));
    QFile log(Bin() + QStringLiteral("KNRTClient.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly | QIODevice::Text));
    // Both reviews reached the library, which wrote one CommitBasicRX line each to its log.
    EXPECT_EQ(QString::fromUtf8(log.readAll()).count(QStringLiteral("CommitBasicRX|")), 2);

    // Our companion has written its arguments: its process ID is the one without "foreign".
    qint64 ours = 0;
    // The log is polled up to 100 times, 50 ms apart. Entries are separated by blank lines, and
    // the entry whose arguments match ours gives the process ID, read from its first line starting
    // at the fifth character.
    for (int i = 0; i < 100 && ours == 0; ++i) {
        QFile started(Bin() + QStringLiteral("KNRTClientFrame.log"));
        if (started.open(QIODevice::ReadOnly | QIODevice::Text)) {
            for (const QString& entry : QString::fromUtf8(started.readAll()).split(QStringLiteral("\n\n"))) {
                if (entry.contains(QStringLiteral("mz01\n门诊 医生\n0\n0")))
                    ours = entry.section(QLatin1Char('\n'), 0, 0).mid(4).toLongLong();
            }
        }
        if (ours == 0)
            QThread::msleep(50);
    }
    ASSERT_GT(ours, 0) << "the companion got its settings, one argument each";
    // Signal 0 sends nothing; kill only checks whether the process exists.
    ASSERT_EQ(::kill(pid_t(ours), 0), 0);

    FinalizeOzyClient_Plugin_Drug();
    bool ended = false;
    // Polls up to 100 times, 20 ms apart, until signal 0 fails because the process is gone.
    for (int i = 0; i < 100 && !ended; ++i) {
        ended = ::kill(pid_t(ours), 0) != 0;
        if (!ended)
            QThread::msleep(20);
    }
    EXPECT_TRUE(ended) << "our companion ends with the plug-in";
    // The foreign copy must still be running 200 ms later, which shows that finalizing ends only
    // the process the plug-in started.
    EXPECT_FALSE(foreign.waitForFinished(200)) << "another copy of the program keeps running";
    EXPECT_EQ(foreign.state(), QProcess::Running);
    foreign.kill();
    foreign.waitForFinished();
}
