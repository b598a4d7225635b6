// The agreed-prescription view and pick dialog against the reference server in process, on
// both databases, as the clinic doctor mz01: the tree only with more than one recipe type, the
// columns of herbal and normal types, the move actions at the ends, the lines' ticks that stay on
// the client, and the dialog's checks, blank prescription, select-and-continue, buttons and size.

#include "tests/server/support/ClientLogin.h"
#include "tests/server/support/ServerFixture.h"
#include "tests/support/TestSupport.h"

#include "client/OzyClient_Base/OzyClient_Base.h"
#include "client/OzyClient_Base/views/BaseRecipeGroupDialog.h"
#include "client/OzyClient_Base/views/BaseRecipeGroupViews.h"
#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyLibrary_Intf/OzyLibrary_Intf.h"

#include "framework/App_Common/Action.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/ui/ModalSeam.h"
#include "platform/widgets/controls/CheckComboBox.h"
#include "platform/widgets/tableview/GridRowMap.h"
#include "platform/widgets/tableview/GridTableView.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// The fixture runs the server in process, logs mz01 in over a client connection and puts that
// connection and a configured user into the globals OzyConnection and OzyUser, restoring both in
// TearDown.
class RecipeGroupViews : public ServerFixture
{
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        InitializeOzyLibrary_Intf();
        connection = LoggedInConnection(*m_server, QStringLiteral("mz01"));
        ASSERT_NE(connection, nullptr);
        // The OzyService_Base name is mapped to TOzyBaseService on this connection so the client's
        // data requests for it reach that class.
        connection->RegisterDataService(QStringLiteral("OzyService_Base"),
                                        TCustomDataService::ClassOf<TOzyBaseService>());
        // The previous global is kept and restored in TearDown, so the freed connection is not
        // left behind in it.
        savedConnection = OzyConnection;
        OzyConnection = connection.get();
        ASSERT_TRUE(m_coreDir.isValid());
        m_core = std::make_unique<TAppCore>(MakeAppTree(m_coreDir) + QStringLiteral("bin/x"));
        InitializeApp_DevExpress();
        TActionUpdater::Instance().SetIdleUpdates(false);
        savedUser = OzyUser;
        // The user sits in office 1001 with use 100 and access code 102040; the views built in the
        // tests see it through OzyUser, so the groups listed as the clinic's own depend on this
        // office.
        user = std::make_unique<TOzyUser>(connection.get());
        user->SetOfficeID(QStringLiteral("1001"));
        user->SetOfficeName(QStringLiteral("内科门诊"));
        user->SetOfficeUse(QStringLiteral("100"));
        user->AccessCodes().Add(QStringLiteral("102040"));
        OzyUser = user.get();
        rtl::ModalSeam::ClearPending();
        rtl::ModalSeam::SetUnattended(true);
    }
    void TearDown() override
    {
        rtl::ModalSeam::SetUnattended(false);
        rtl::ModalSeam::ClearPending();
        // The global is restored before the user is freed, and the same order is kept for the
        // connection below, so neither global points at a freed object.
        OzyUser = savedUser;
        user.reset();
        if (m_core) {
            TActionUpdater::Instance().SetIdleUpdates(true);
            FinalizeApp_DevExpress();
            m_core.reset();
        }
        OzyConnection = savedConnection;
        connection.reset();
        FinalizeOzyLibrary_Intf();
        ServerFixture::TearDown();
    }

    static QStringList Groups(TCustomData* data)
    {
        QStringList out;
        // Walks from First to Eof, leaving the cursor at Eof for the caller.
        for (data->First(); !data->Eof(); data->Next())
            out << data->AsString(QStringLiteral("GroupID"));
        return out;
    }
    static bool ColumnVisible(TTableGridDataView* view, const char* field)
    {
        // A missing column counts as hidden, the same as one that exists but is not visible.
        TcxGridColumn* column = view->TableView()->GetColumnByFieldName(QString::fromLatin1(field));
        return column && column->Visible();
    }

    QTemporaryDir m_coreDir;
    std::unique_ptr<TAppCore> m_core;
    std::unique_ptr<TDataConnection> connection;
    std::unique_ptr<TOzyUser> user;
    TDataConnection* savedConnection = nullptr;
    TOzyUser* savedUser = nullptr;
};

} // namespace

TEST_P(RecipeGroupViews, TheTreeShowsOnlyWithMoreThanOneRecipeType)
{
    struct Case
    {
        const char* name;
        const char* keep; // the recipe types left, fewer each time
        bool tree;
    } cases[] = {
        {"two types", "('1001', '1101')", true},
        {"one type", "('1001')", false},
    };
    // The charge groups' types would be kept by their groups.
    m_server->GetDatabase().Exec(QStringLiteral("DELETE FROM Base_FeeGroupDetail"));
    // Both fee-group tables are emptied before the types, which the existing comment above
    // explains.
    m_server->GetDatabase().Exec(QStringLiteral("DELETE FROM Base_FeeGroupMaster"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The deletes add up from case to case, so the cases must run from more types to fewer.
        m_server->GetDatabase().Exec(QStringLiteral("DELETE FROM Base_RecipeType WHERE RecTypeID NOT IN %1")
                                         .arg(QLatin1String(c.keep)));
        // Whether the tree exists is decided when the view is created, so a new view is built for
        // each case.
        std::unique_ptr<TBaseRecipeGroupView> view(TBaseRecipeGroupView::Create(nullptr, 1));
        EXPECT_EQ(view->TreeView() != nullptr, c.tree);
    }
}

TEST_P(RecipeGroupViews, TheTreesWidthIsKeptAsRecTypeWidth)
{
    // The width is stored before Create so the view reads it while it is being built.
    AppCore->IniFile()->WriteInteger(QStringLiteral("TBaseRecipeGroupView"), QStringLiteral("RecTypeWidth"),
                                     340);
    std::unique_ptr<TBaseRecipeGroupView> view(TBaseRecipeGroupView::Create(nullptr, 1));
    ASSERT_NE(view->TreeView(), nullptr);
    EXPECT_EQ(view->RecTypeWidth(), 340);
    // The stored width is applied as a minimum of at least 340, not just as a starting size.
    EXPECT_GE(view->TreeView()->minimumWidth(), 340);
    view->resize(1200, 800);
    // The view is shown and events processed so the layout gives the tree a real width before it
    // is measured.
    view->show();
    QApplication::processEvents();
    const int shown = view->TreeView()->width();
    // Freeing the view writes the width it was shown at; ReadInteger's default of 0 would show
    // that nothing was written.
    view.reset();
    EXPECT_EQ(AppCore->IniFile()->ReadInteger(QStringLiteral("TBaseRecipeGroupView"),
                                              QStringLiteral("RecTypeWidth"), 0),
              shown);
}

TEST_P(RecipeGroupViews, AMoveInTheTreeClearsTheFilterAndChoosesTheColumns)
{
    std::unique_ptr<TBaseRecipeGroupView> view(TBaseRecipeGroupView::Create(nullptr, 0));
    // The tester checks the master grid's display model with Fatal reporting while the type moves
    // repopulate it.
    QAbstractItemModelTester tester(view->MasterView()->TableView()->RowMap()->DisplayModel(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    TTableGridDataView* lines = view->DetailView();
    struct Case
    {
        const char* type;
        bool herbal;
        QStringList groups; // the clinic's own and the shared ones
    } cases[] = {
        {"1101", true, {QStringLiteral("8"), QStringLiteral("9")}},
        {"1001", false, {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}},
        {"1120", true, {QStringLiteral("11")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The filter is set again in each case, so each move is shown to clear it.
        view->MasterView()->SetFilterText(QStringLiteral("汤"));
        ASSERT_TRUE(view->RecipeType()->Locate(QStringLiteral("RecTypeID"), QString::fromLatin1(c.type)));
        EXPECT_EQ(view->MasterView()->FilterText(), QString());
        EXPECT_EQ(Groups(view->GroupMaster()), c.groups);
        EXPECT_EQ(ColumnVisible(view->MasterView(), "Quan"), c.herbal) << "doses";
        EXPECT_EQ(ColumnVisible(lines, "ZYQuan"), c.herbal);
        EXPECT_EQ(ColumnVisible(lines, "Usage"), !c.herbal);
        EXPECT_TRUE(ColumnVisible(lines, "Quan"));
        EXPECT_FALSE(ColumnVisible(lines, "SelectFlag")) << "hidden in upkeep";
        auto* quan = lines->TableView()->GetColumnByFieldName(QStringLiteral("Quan"));
        ASSERT_NE(quan, nullptr);
        // Quan can be edited only for a normal type, because a herbal amount follows the doses.
        EXPECT_EQ(quan->Options().Editing, !c.herbal) << "a herbal amount follows the doses";
    }
}

TEST_P(RecipeGroupViews, TheMovesStopAtTheEnds)
{
    std::unique_ptr<TBaseRecipeGroupView> view(TBaseRecipeGroupView::Create(nullptr, 0));
    ASSERT_TRUE(view->RecipeType()->Locate(QStringLiteral("RecTypeID"), QStringLiteral("1001")));
    // Group 3 has two lines, 6 and 7, so each one is at an end.
    ASSERT_TRUE(view->GroupMaster()->Locate(QStringLiteral("GroupID"), 3));
    TBaseRecipeGroupDetailView* lines = view->DetailView();
    TcdBaseRecipeGroupDetail* detail = view->GroupDetail();
    ASSERT_EQ(detail->RecordCount(), 2);
    struct Case
    {
        int line;
        bool up, down;
    } cases[] = {{6, false, true}, {7, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_TRUE(detail->Locate(QStringLiteral("DetailID"), c.line));
        // Update is called by hand because the fixture turned idle updates off.
        lines->UpAction()->Update();
        lines->DownAction()->Update();
        EXPECT_EQ(lines->UpAction()->isEnabled(), c.up);
        EXPECT_EQ(lines->DownAction()->isEnabled(), c.down);
    }
    EXPECT_EQ(lines->UpAction()->text(), QStringLiteral("上移(F5)"));
    EXPECT_EQ(lines->DownAction()->shortcut(), QKeySequence(Qt::Key_F6));
    EXPECT_EQ(lines->InsertAction()->shortcut(), QKeySequence(Qt::Key_F9));
    // F5 on the last line moves it up, into first place.
    lines->UpAction()->Execute();
    EXPECT_EQ(detail->AsInteger(QStringLiteral("DetailID")), 7);
    EXPECT_EQ(detail->Table()->RecNo(), 1);
    // An empty prescription moves nothing.
    ASSERT_TRUE(view->GroupMaster()->Locate(QStringLiteral("GroupID"), 1));
    m_server->GetDatabase().Exec(QStringLiteral("DELETE FROM Base_RecipeGroupDetail WHERE GroupID = 2"));
    ASSERT_TRUE(view->GroupMaster()->Locate(QStringLiteral("GroupID"), 2));
    lines->UpAction()->Update();
    lines->DownAction()->Update();
    EXPECT_FALSE(lines->UpAction()->isEnabled());
    EXPECT_FALSE(lines->DownAction()->isEnabled());
}

TEST_P(RecipeGroupViews, InThePickModesTheTicksStayOnTheClient)
{
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        std::unique_ptr<TBaseRecipeGroupView> view(TBaseRecipeGroupView::Create(nullptr, mode));
        ASSERT_TRUE(view->RecipeType()->Locate(QStringLiteral("RecTypeID"), QStringLiteral("1001")));
        TcdBaseRecipeGroupDetail* detail = view->GroupDetail();
        ASSERT_GT(detail->RecordCount(), 0);
        // In the pick modes the detail table does not log changes, so the edits below are not kept
        // for sending.
        EXPECT_FALSE(detail->Table()->LogChanges());
        EXPECT_FALSE(view->DetailView()->ToolBarGroup()->Visible()) << "header row hidden";
        EXPECT_TRUE(ColumnVisible(view->DetailView(), "SelectFlag"));
        EXPECT_TRUE(ColumnVisible(view->MasterView(), "GroupName"));
        EXPECT_FALSE(ColumnVisible(view->MasterView(), "GroupID")) << "only the listed columns";
        detail->First();
        detail->Edit();
        detail->SetAsInteger(QStringLiteral("SelectFlag"), 0);
        // After the save the table has no changes pending, yet the cleared tick stays on the
        // record.
        detail->Save();
        EXPECT_FALSE(detail->Table()->HasChanges());
        EXPECT_EQ(detail->AsInteger(QStringLiteral("SelectFlag")), 0);
    }
}

TEST_P(RecipeGroupViews, TheInsuranceChecksOfTheOutpatientChoice)
{
    struct Case
    {
        const char* type;
        int flags, insured;
        // An empty message means the call must not throw; EXPECT_STREQ then fails showing the
        // message that was expected.
        const char* message; // empty: passes
    } cases[] = {
        {"1020", 0, 0, "医保智能审核：重症处方请勾选处方标志（重症）"},
        {"1120", 2, 1, "医保智能审核：重症处方请勾选处方标志（重症）"},
        {"1001", 1, 0, "医保智能审核：请选择有效的参保类型"},
        {"1001", 1, 3, "医保智能审核：请选择有效的参保类型"},
        {"1001", 1, 8, "医保智能审核：请选择有效的参保类型"},
        {"1001", 1, 4, ""},
        {"1020", 1, 2, ""},
        {"1001", 0, 3, ""},
    };
    for (const Case& c : cases) {
        // The trace names type, flags and insured value, because several cases share a type.
        SCOPED_TRACE(std::string(c.type) + " F" + std::to_string(c.flags) + " Y" + std::to_string(c.insured));
        try {
            TBaseRecipeGroupDialog::CheckInsurance(QString::fromLatin1(c.type), c.flags, c.insured);
            EXPECT_STREQ(c.message, "");
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
    }
    // Through the dialog: the boxes' values, and inpatient mode applies neither check (to a
    // severe type both lists hold).
    m_server->GetDatabase().Exec(
        QStringLiteral("UPDATE Base_RecipeType SET UseArea = 0 WHERE RecTypeID = '1020'"));
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        std::unique_ptr<TBaseRecipeGroupDialog> dialog(TBaseRecipeGroupDialog::Create(nullptr, mode));
        ASSERT_TRUE(dialog->RecipeType()->Locate(QStringLiteral("RecTypeID"), QStringLiteral("1020")));
        if (mode == 1) {
            // Flags 0 on the severe type 1020 gives the severe refusal.
            dialog->FlagsBox()->SetValue(0);
            EXPECT_THROW(dialog->CheckChoice(), rtl::Exception);
            dialog->FlagsBox()->SetValue(1);
            // With flags 1 the severe check passes, but an insured value of 5 is still refused; 2
            // then passes.
            dialog->InsuredBox()->SetValue(5); // items 1 and 3
            EXPECT_EQ(dialog->YBExtendSign(), 5);
            EXPECT_THROW(dialog->CheckChoice(), rtl::Exception);
            dialog->InsuredBox()->SetValue(2);
        }
        // Mode 2 passes without setting either box, so neither check applies there.
        EXPECT_NO_THROW(dialog->CheckChoice());
    }
}

TEST_P(RecipeGroupViews, AFirstLevelTypeIsNoChoice)
{
    std::unique_ptr<TBaseRecipeGroupDialog> dialog(TBaseRecipeGroupDialog::Create(nullptr, 2));
    // 10 is a first-level type, so the choice must throw before anything is picked.
    ASSERT_TRUE(dialog->RecipeType()->Locate(QStringLiteral("RecTypeID"), QStringLiteral("10")));
    try {
        dialog->SelectAndContinue();
        ADD_FAILURE() << "chosen";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("请选择二级处方类型"));
    }
}

TEST_P(RecipeGroupViews, ABlankPrescriptionClosesWithNoGroupAndTheNextRunGoesBack)
{
    std::unique_ptr<TBaseRecipeGroupDialog> dialog(TBaseRecipeGroupDialog::Create(nullptr, 1));
    ASSERT_TRUE(dialog->RecipeType()->Locate(QStringLiteral("RecTypeID"), QStringLiteral("1001")));
    ASSERT_TRUE(dialog->GroupMaster()->Locate(QStringLiteral("GroupID"), 2));
    bool mergeTicked = false;
    // The handler runs inside Execute: it reads the merge box that Execute ticked, fills the memo
    // and chooses the blank prescription.
    rtl::ModalSeam::Push([&](rtl::ModalRequest&) {
        mergeTicked = dialog->MergeToCurrent();
        dialog->MemoEdit()->setText(QStringLiteral("备注"));
        dialog->DoBlankRecipe();
        return rtl::ModalAnswer{QDialog::Accepted, {}};
    });
    EXPECT_TRUE(dialog->Execute());
    EXPECT_TRUE(mergeTicked) << "Execute ticks the merge box";
    EXPECT_TRUE(dialog->BlankRecipe());
    // GroupID is empty even though group 2 was current before the blank choice.
    EXPECT_EQ(dialog->GroupID(), QString()) << "no group, though the last row has one";
    EXPECT_FALSE(dialog->MergeToCurrent());
    EXPECT_TRUE(dialog->GroupMaster()->Eof());

    QString current;
    bool blank = true;
    QString memo = QStringLiteral("x");
    // The second run is read inside its handler: the cursor is back on group 2, the blank flag is
    // reset and the memo is cleared.
    rtl::ModalSeam::Push([&](rtl::ModalRequest&) {
        current = dialog->GroupMaster()->AsString(QStringLiteral("GroupID"));
        blank = dialog->BlankRecipe();
        memo = dialog->MemoEdit()->text();
        return rtl::ModalAnswer{QDialog::Rejected, {}};
    });
    EXPECT_FALSE(dialog->Execute());
    EXPECT_EQ(current, QStringLiteral("2"));
    EXPECT_FALSE(blank);
    EXPECT_EQ(memo, QString());
}

TEST_P(RecipeGroupViews, SelectAndContinueHandsTheChoiceOverAndStaysOpen)
{
    std::unique_ptr<TBaseRecipeGroupDialog> dialog(TBaseRecipeGroupDialog::Create(nullptr, 2));
    QStringList chosen;
    dialog->OnSelected = [&](QObject* sender) {
        EXPECT_EQ(sender, dialog.get());
        chosen << dialog->GroupID();
    };
    ASSERT_TRUE(dialog->RecipeType()->Locate(QStringLiteral("RecTypeID"), QStringLiteral("1101")));
    // Inpatient mode lists the office's own and the shared prescriptions: 8 shared, 9 the clinic's.
    ASSERT_TRUE(dialog->GroupMaster()->Locate(QStringLiteral("GroupID"), 8));
    // The master view's double-click handler is called directly; like Continue below it picks the
    // group and leaves the dialog open.
    dialog->GroupView()->MasterView()->OnDoubleClickView(dialog->GroupView()->MasterView());
    ASSERT_TRUE(dialog->GroupMaster()->Locate(QStringLiteral("GroupID"), 9));
    dialog->ContinueButton()->click();
    EXPECT_EQ(chosen, (QStringList{QStringLiteral("8"), QStringLiteral("9")}));
    EXPECT_EQ(dialog->ModalResult(), mrNone);

    // Enter on a row of the list picks it as the double click does, and the list keeps the focus.
    dialog->show();
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    QWidget* rows = dialog->GroupView()->MasterView()->TableView()->Site();
    ASSERT_TRUE(dialog->GroupMaster()->Locate(QStringLiteral("GroupID"), 8));
    rows->setFocus();
    // Return on group 8 must pick it as a third entry while the dialog stays open and the grid
    // keeps the focus.
    QTest::keyClick(rows, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(chosen, (QStringList{QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("8")}));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), rows);
    EXPECT_EQ(dialog->ModalResult(), mrNone);
    dialog->hide();
}

TEST_P(RecipeGroupViews, TheButtonsCaptionsAndSizeOfEachMode)
{
    struct Case
    {
        int mode;
        const char* caption;
        bool blank;
    } cases[] = {{1, "门诊处方", true}, {2, "住院协定处方(嘱套)", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        std::unique_ptr<TBaseRecipeGroupDialog> dialog(TBaseRecipeGroupDialog::Create(nullptr, c.mode));
        EXPECT_EQ(dialog->Caption(), QString::fromUtf8(c.caption));
        EXPECT_EQ(dialog->ContinueButton()->text(), QStringLiteral("选择并继续(&C)"));
        EXPECT_EQ(dialog->OKButton()->text(), QStringLiteral("选择并关闭(&Q)"));
        EXPECT_EQ(dialog->CancelButton()->text(), QStringLiteral("关闭(Esc)"));
        EXPECT_FALSE(dialog->OKItem()->Visible());
        // Only mode 1 builds the blank button and the flags box, so the caption and items are
        // checked only then.
        EXPECT_EQ(dialog->BlankButton() != nullptr, c.blank);
        EXPECT_EQ(dialog->FlagsBox() != nullptr, c.blank);
        if (c.blank) {
            EXPECT_EQ(dialog->BlankButton()->text(), QStringLiteral("空白处方"));
            EXPECT_EQ(dialog->FlagsBox()->Items().value(0), QStringLiteral("重症"));
            // The insurance box is used only under c.blank, the outpatient mode, as the checks
            // above suggest.
            EXPECT_EQ(dialog->InsuredBox()->Items().mid(0, 3),
                      (QStringList{QStringLiteral("职工医保"), QStringLiteral("居民医保"),
                                   QStringLiteral("离休干部")}));
        }
        EXPECT_FALSE(dialog->LayoutAutoSize());
        dialog->resize(910, 650);
        // Freeing the dialog writes its size; ReadInteger's default of 0 would show a missing
        // write.
        dialog.reset();
        const QString section = QStringLiteral("TBaseRecipeGroupDialog");
        EXPECT_EQ(AppCore->IniFile()->ReadInteger(section, QStringLiteral("DialogWidth"), 0), 910);
        EXPECT_EQ(AppCore->IniFile()->ReadInteger(section, QStringLiteral("DialogHeight"), 0), 650);
    }
}

// Both backends run every test, each named by BackendName.
INSTANTIATE_TEST_SUITE_P(Db, RecipeGroupViews,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
