// The office choice at asBeginning against the reference server in process, on both
// databases: the two-office doctor of the demo hospital picks an office, the server's session
// takes it (a table that stamps the session's office shows it), the status bar names it; a
// cancelled choice sends nothing, and an office the server refuses leaves the login's office
// while the rest of asBeginning runs.

#include "tests/client/support/OrganizerUnits.h"
#include "tests/server/support/ClientLogin.h"
#include "tests/server/support/ServerFixture.h"
#include "tests/support/TestSupport.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Classes/views/OzyClientViews.h"
#include "client/OzyClient_Organizer/views/OzyClient_Organizer.h"
#include "client/OzyLibrary_Intf/OzyLibrary_Intf.h"

#include "framework/App_Class/views/ClassUnit.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_Common/ProcOperation.h"
#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAView/views/CustomDataView.h"
#include "framework/App_DAView/views/DictIMEDialog.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "framework/App_Dev_Toolbar/views/DevStatusBar.h"
#include "framework/App_LoginForm/views/LoginFormModule.h"
#include "framework/App_Report/views/ReportModule.h"

#include "platform/rtl/ui/ModalSeam.h"

#include "core/Database.h"

#include <QSqlQuery>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// A table whose rows the server stamps with the session's office.
const char* const kStampDefinitions = R"(service OzyService_System

table E2E_OfficeStamp
  read   = ""
  write  = ""
  from   = E2E_OfficeStamp s
  order  = s.StampID
  update = E2E_OfficeStamp
  field StampID  type=datInteger key required
  field OfficeID type=datString size=8 readonly session=office
)";

// Runs the organizer's units against an in-process server for each database kind; SetUp creates
// the stamp table and its definition before the client is connected, so every request the client
// makes can reach that table.
class OfficeChoice : public ServerFixture
{
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        // A skipped backend or a failed base setup returns with m_started still false, so TearDown
        // leaves alone units that never started.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The table is made directly in the server's database; its OfficeID column is the one the
        // definition marks session=office.
        m_server->GetDatabase().Exec(QStringLiteral(
            "CREATE TABLE E2E_OfficeStamp (StampID INTEGER NOT NULL PRIMARY KEY, OfficeID VARCHAR(8))"));
        AddTestDefinitions(*m_server, QStringLiteral("e2e.def"), kStampDefinitions);
        // Cleared before the units start, so no answer left by an earlier test is consumed and
        // History counts only the dialogs this test provokes.
        rtl::ModalSeam::ClearPending();
        rtl::ModalSeam::ClearHistory();
        m_exe = MakeAppTree(m_app) + QStringLiteral("bin/ozy");
        m_core = std::make_unique<TAppCore>(m_exe);
        // The callback connects the client to the fixture's local server during start-up instead
        // of a network target.
        testsupport::StartUnitsUpToOrganizer(
            [this] { OzyConnection->ConnectLocalServer(&m_server->LocalServer()); });
        m_started = true;
    }
    void TearDown() override
    {
        if (m_started) {
            // A test left at asBeginning is moved to asEnding first, so the units stop from the
            // ending state.
            if (AppCore->State() == asBeginning)
                AppCore->SetState(asEnding);
            testsupport::StopUnitsUpToOrganizer();
            m_core.reset();
        }
        ServerFixture::TearDown();
    }
    // The next office dialog picks that office (empty: cancels); before, runs `meanwhile`.
    void AnswerOffice(const QString& officeID, std::function<void()> meanwhile = {})
    {
        // The answer is queued for the next modal window. EXPECT_NE records a failure without
        // returning, which is why the null check below still rejects when the window is not the
        // office dialog.
        rtl::ModalSeam::Push([officeID, meanwhile](rtl::ModalRequest& request) -> rtl::ModalAnswer {
            auto* dialog = qobject_cast<TDictIMEDialog*>(request.window);
            EXPECT_NE(dialog, nullptr);
            // Runs while the dialog already lists its offices and before the choice is sent, so a
            // test can change server rows in between.
            if (meanwhile)
                meanwhile();
            if (!dialog || officeID.isEmpty())
                return {QDialog::Rejected, {}};
            // Moves the dialog's current row to the wanted office before accepting; the test
            // checks afterwards that this office became the user's.
            EXPECT_TRUE(dialog->DataView()->ViewData()->Locate(QStringLiteral("OfficeID"), officeID));
            return {QDialog::Accepted, {}};
        });
    }
    // Inserts a stamped row through the client's connection and gives the office the server wrote.
    QString StampedOffice(int id)
    {
        // Goes through the client's connection, so the insert passes the server's session, which
        // stamps OfficeID; the plain SQL read afterwards sees what was stored.
        TCustomData data(nullptr, OzyConnection, QStringLiteral("OzyService_System"),
                         QStringLiteral("E2E_OfficeStamp"));
        data.Open();
        data.Insert();
        data.SetAsInteger(QStringLiteral("StampID"), id);
        data.Save();
        // The row must be at the server before the query below can find it.
        data.ApplyUpdates();
        QSqlQuery q = m_server->GetDatabase().Exec(
            QStringLiteral("SELECT OfficeID FROM E2E_OfficeStamp WHERE StampID = ?"), {id});
        // A missing row gives "(no row)", a distinct mismatch in the comparing EXPECT instead of
        // an empty string.
        return q.next() ? q.value(0).toString() : QStringLiteral("(no row)");
    }
    QString Office() const
    {
        // Joins ID, name and use with '/', e.g. "1002/<name>/100", so one comparison covers all
        // three office fields.
        return OzyUser->OfficeID() + QLatin1Char('/') + OzyUser->OfficeName() + QLatin1Char('/') +
               OzyUser->OfficeUse();
    }
    QString UserPanel() const
    {
        // Uses the panel index the organizer reports for the user, not a fixed one.
        return DevStatusBar->StatusBar()->Panels(ClientOrganizer->UserPanel())->Text();
    }
    // An operation that only the access step of asBeginning hides: nobody holds its code.
    TProcOperation* AccessProbe()
    {
        auto* op = new TProcOperation(QStringLiteral("t_probe"));
        op->SetAccess(QStringLiteral("ZZ99"));
        // Made visible first, so a hidden probe after asBeginning can only come from the access
        // step.
        op->SetVisible(true);
        return op;
    }

    QTemporaryDir m_app;
    QString m_exe;
    std::unique_ptr<TAppCore> m_core;
    // Set only once SetUp has started the units; TearDown stops them only then.
    bool m_started = false;
};

} // namespace

TEST_P(OfficeChoice, TheTwoOfficeDoctorPicksAnOfficeAndTheServerActsForIt)
{
    // mz01 has two offices; the first stamp shows the session begins with the login's office
    // before any choice.
    ASSERT_TRUE(OzyUser->DoLogin(QStringLiteral("mz01"), DemoPassword));
    const QString home = Office();
    EXPECT_EQ(StampedOffice(1), OzyUser->OfficeID()) << "the session starts with the home office";
    AnswerOffice(QStringLiteral("1002"));
    AppCore->SetState(asBeginning);
    // Exactly one modal window, the office dialog, consumed the queued answer.
    ASSERT_EQ(rtl::ModalSeam::History().size(), 1);
    EXPECT_NE(Office(), home);
    EXPECT_TRUE(Office().startsWith(QStringLiteral("1002/"))) << Office().toStdString();
    EXPECT_EQ(OzyUser->OfficeUse(), QStringLiteral("100"));
    // The name comes from the user, so the test checks the "name[ID] office[officeID]" layout
    // without knowing the demo office's name.
    EXPECT_EQ(UserPanel(), QStringLiteral("门诊医生甲[mz01] %1[1002]").arg(OzyUser->OfficeName()));
    // Stamped after the choice: shows the server's session changed office, not only the client's
    // fields.
    EXPECT_EQ(StampedOffice(2), QStringLiteral("1002")) << "the server's session holds the chosen office";
}

TEST_P(OfficeChoice, CancellingSendsNothing)
{
    ASSERT_TRUE(OzyUser->DoLogin(QStringLiteral("mz01"), DemoPassword));
    const QString home = Office();
    // An empty office ID makes the queued answer reject the dialog.
    AnswerOffice(QString());
    AppCore->SetState(asBeginning);
    // The dialog was shown once, yet the office and a fresh stamp stay as at login.
    EXPECT_EQ(rtl::ModalSeam::History().size(), 1);
    EXPECT_EQ(Office(), home);
    EXPECT_EQ(StampedOffice(1), OzyUser->OfficeID());
}

TEST_P(OfficeChoice, AnOperatorWithOneOfficeIsNotAsked)
{
    ASSERT_TRUE(OzyUser->DoLogin(QStringLiteral("mz02"), DemoPassword));
    const QString home = Office();
    AppCore->SetState(asBeginning);
    // mz02 has a single office, so no dialog is requested at all.
    EXPECT_TRUE(rtl::ModalSeam::History().isEmpty());
    EXPECT_EQ(Office(), home);
    EXPECT_EQ(StampedOffice(1), OzyUser->OfficeID());
}

TEST_P(OfficeChoice, AnOfficeTheServerRefusesLeavesTheLoginsOfficeAndStartsTheRest)
{
    ASSERT_TRUE(OzyUser->DoLogin(QStringLiteral("mz01"), DemoPassword));
    const QString home = Office();
    TProcOperation* probe = AccessProbe();
    // The second office is taken away while the dialog is open: the server refuses it.
    AnswerOffice(QStringLiteral("1002"), [this] {
        m_server->GetDatabase().Exec(QStringLiteral("DELETE FROM Sys_OpOffice WHERE OpID = 'mz01'"));
    });
    // Counted before asBeginning; a larger count afterwards shows the refusal was logged.
    const int logged = AppCore->Logger()->LogList().Count();
    // The refusal must not escape SetState; the remaining steps of asBeginning still run.
    EXPECT_NO_THROW(AppCore->SetState(asBeginning));
    EXPECT_EQ(Office(), home);
    EXPECT_EQ(UserPanel(),
              QStringLiteral("门诊医生甲[mz01] %1[%2]").arg(OzyUser->OfficeName(), OzyUser->OfficeID()));
    EXPECT_GT(AppCore->Logger()->LogList().Count(), logged) << "the refusal is reported";
    // The probe had code ZZ99, which nobody holds, so it hides only if the access step ran after
    // the refused choice.
    EXPECT_FALSE(probe->Visible()) << "the access step of asBeginning still ran";
    EXPECT_EQ(StampedOffice(1), OzyUser->OfficeID());
}

// Each test runs once per backend; BackendName names the instances.
INSTANTIATE_TEST_SUITE_P(Databases, OfficeChoice,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
