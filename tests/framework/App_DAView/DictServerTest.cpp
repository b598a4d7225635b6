// The dictionary pop-up and the dictionary manager over the reference server's tables: the
// drug dictionary looked up from a wrapped editor, and the manager's access rule on both
// sides (the client shows a dictionary read-only without its right; the server refuses the
// write anyway).

#include "tests/framework/App_DAView/DemoServerFixture.h"

#include "framework/App_Class/views/PopupEditors.h"
#include "framework/App_Common/BaseUser.h"
#include "framework/App_DAView/views/DictIMEDialog.h"
#include "framework/App_DAView/views/DictManageView.h"
#include "framework/App_DAView/views/GridDataViews.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/dataaccess/DATableModel.h"
#include "platform/rtl/Exceptions.h"
#include "platform/widgets/dbeditors/DBTextEdits.h"
#include "platform/widgets/tableview/GridColumn.h"
#include "platform/widgets/tableview/GridDataController.h"
#include "platform/widgets/tableview/GridTableView.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

using ozyserver::DatabaseKind;

namespace {

// Operator code and password of the clerk added in SetUp; the second connection logs in with them.
const QString kClerk = QStringLiteral("C001");
const QString kClerkPassword = QStringLiteral("pw-C001");

// Adds to the demo server a clerk with limited rights and a second connection logged in as that
// clerk. It also installs its own pop-up editor wrapper for the dictionary lookups and restores
// the previous wrapper afterwards.
class DictServer : public DemoServerFixture
{
protected:
    void SetUp() override
    {
        DemoServerFixture::SetUp();
        // If the base fixture skipped the test or failed, nothing more is set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The previous global wrapper is kept so TearDown can reinstate it after deleting this
        // one.
        m_savedWrapper = PopupEditorWrapper;
        PopupEditorWrapper = new TPopupEditorWrapper;
        // Called once the new wrapper is in place; TearDown calls FinalizeApp_DAView before
        // deleting the wrapper.
        InitializeApp_DAView();

        // A clerk with the rights "30" and "71" (the demo's drug code, which holds the
        // dictionary's write code "7110").
        Sql(QStringLiteral("INSERT INTO Sys_Power (PowerID, PowerName, ParentID) VALUES ('30', '门诊', '')"));
        Sql(QStringLiteral("INSERT INTO Sys_WorkGroup (WorkGroupID, WorkGroupName) VALUES ('06', '收费')"));
        Sql(QStringLiteral("INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID) VALUES ('06', '30')"));
        Sql(QStringLiteral("INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID) VALUES ('06', '71')"));
        // The account is created with its password and placed in workgroup 06, through which it
        // receives powers 30 and 71.
        m_server->GetAccounts().AddOperator(
            {kClerk, QStringLiteral("收费员"), QStringLiteral("01"), false, 0}, kClerkPassword);
        m_server->GetAccounts().AddToWorkGroup(kClerk, QStringLiteral("06"));
        // A separate connection to the same in-process server, so writes made through it carry the
        // clerk's rights rather than those of the fixture's own connection.
        clerkConnection = std::make_unique<TDataConnection>(nullptr, QString());
        clerkConnection->SetLoginServiceName(QStringLiteral("OzyService_Login"));
        clerkConnection->ConnectLocalServer(&m_server->LocalServer());
        // The login reply is split on CRLF into lines, and one of those lines must report success.
        ASSERT_TRUE(
            testsupport::HasOkLine(clerkConnection->Login(testsupport::LoginText(kClerk, kClerkPassword))
                                       .split(QStringLiteral("\r\n"))));
    }
    void TearDown() override
    {
        // Only undone when SetUp got as far as installing its own wrapper.
        if (PopupEditorWrapper && PopupEditorWrapper != m_savedWrapper) {
            FinalizeApp_DAView();
            delete PopupEditorWrapper;
            PopupEditorWrapper = m_savedWrapper;
        }
        // The clerk's connection is released before the base fixture tears the server down.
        clerkConnection.reset();
        DemoServerFixture::TearDown();
    }
    // The next modal window runs for real; drive runs once it is shown, and a dialog it
    // leaves open is cancelled.
    static void RunAnswered(const std::function<void(QWidget*)>& drive)
    {
        testsupport::RunNextModal(drive, CancelDialogLeftOpen);
    }

    // Logged in as kClerk; used where a test needs the clerk's rights on the server.
    std::unique_ptr<TDataConnection> clerkConnection;

private:
    TPopupEditorWrapper* m_savedWrapper = nullptr;
};

TEST_P(DictServer, DrugDictionaryOfTheServerFillsTheEditedRecord)
{
    TCustomData* drugs = Register(QStringLiteral("Dict_Drug"));
    TCustomData orders(nullptr, nullptr, QString(), QStringLiteral("Orders"));
    orders.CreateLocalTableFields(QString(), {QStringLiteral("DrugID"), QStringLiteral("DrugName")},
                                  {da::TDADataType::datString, da::TDADataType::datWideString}, {20, 100},
                                  {QString(), QString()});
    orders.ApplyTableAttributes();
    orders.Open();
    orders.Insert();
    orders.Source()->SetAutoEdit(true);
    // The IME lines name the dictionary that pops up for DrugID and the fields exchanged with it.
    // After a choice, both DrugID and DrugName are expected to be filled.
    orders.FieldCustomAttributes(QStringLiteral("DrugID"))
        .SetLines({QStringLiteral("IME.DictName=Dict_Drug"),
                   QStringLiteral("IME.SetValueField=DrugID;DrugName"),
                   QStringLiteral("IME.GetValueField=DrugID;DrugName")});
    TcxDBTextEdit edit;
    edit.SetDataSource(orders.Source());
    edit.SetDataField(QStringLiteral("DrugID"));
    // Wrapping attaches the dictionary lookup to this editor for the DrugID field; the test cannot
    // go on without it.
    ASSERT_TRUE(PopupEditorWrapper->WrapDataControl(
        &edit, edit.Properties(), orders.FieldByName(QStringLiteral("DrugID")), orders.Source()));
    edit.show();
    // The editor has to be the active, focused window, or the key below would not reach it.
    QApplication::setActiveWindow(&edit);
    edit.InnerControl()->setFocus();

    int firstRows = -1;
    int narrowedRows = -1;
    // The handler is registered before the key that opens the pop-up, because the dialog runs
    // modally inside that key press.
    RunAnswered([&](QWidget*) {
        auto* view = qobject_cast<TTableGridDataView*>(DictIME()->DataView());
        ASSERT_NE(view, nullptr);
        firstRows = view->DataController()->RowCount();
        // The A that opened the pop-up is already in the filter, so after these keys it reads
        // amxlkl.
        QTest::keyClicks(view->FilterEdit()->LineEdit(), QStringLiteral("mxlkl"));
        narrowedRows = view->DataController()->RowCount();
        // Return chooses the current row and closes the dialog.
        PressKey(view->FilterEdit()->LineEdit(), Qt::Key_Return);
    });
    // This key opens the pop-up, whose modal loop runs the handler above.
    QTest::keyClick(edit.InnerControl(), Qt::Key_A, Qt::NoModifier);

    EXPECT_GT(firstRows, narrowedRows);
    // The first count already reflects filtering by the opening letter, so it is below the
    // dictionary's total.
    EXPECT_LT(firstRows, drugs->RecordCount()) << "filtered by the typed letter";
    EXPECT_EQ(narrowedRows, 8) << "阿莫西林颗粒 in its eight strengths";
    EXPECT_TRUE(orders.AsString(QStringLiteral("DrugName")).startsWith(QStringLiteral("阿莫西林颗粒")));
    EXPECT_EQ(orders.AsString(QStringLiteral("DrugID")), drugs->AsString(QStringLiteral("DrugID")));
    EXPECT_EQ(orders.AsString(QStringLiteral("DrugID")), QStringLiteral("YP000017"));
}

TEST_P(DictServer, EnterInTheWardItemFilterChoosesItsCurrentRow)
{
    // The wards' chargeable items, searched on the server by code, pinyin initials or name.
    DataContainer->RegisterData(connection.get(), QStringLiteral("OzyService_Base"),
                                QStringLiteral("Pro_Hosp_FeeItem"), 0, QString());
    QStringList amxl, names; // what "amxl" finds, in the list's order
    // The expected rows are read straight from the database under the same stop-sign conditions,
    // ordered by FeeID. Index i is therefore the row reached with i presses of Down.
    for (QSqlQuery q =
             Sql(QStringLiteral("SELECT FeeID, FeeName FROM Base_ItemInfo WHERE upper(PyCode) LIKE "
                                "'AMXL%' AND ((FeeSign = 1 AND StopSign <> '7') OR (FeeSign = 2 AND "
                                "StopSign <> '3')) ORDER BY FeeID"));
         q.next();) {
        amxl << q.value(0).toString();
        names << q.value(1).toString();
    }
    // At least three rows are needed, because the last case steps down twice.
    ASSERT_GE(amxl.size(), 3);

    TCustomData orders(nullptr, nullptr, QString(), QStringLiteral("Orders"));
    orders.CreateLocalTableFields(QString(), {QStringLiteral("FeeID"), QStringLiteral("FeeName")},
                                  {da::TDADataType::datInteger, da::TDADataType::datWideString}, {0, 100},
                                  {QString(), QString()});
    orders.ApplyTableAttributes();
    orders.Open();
    orders.Insert();
    orders.Source()->SetAutoEdit(true);
    orders.FieldCustomAttributes(QStringLiteral("FeeName"))
        .SetLines({QStringLiteral("IME.DictName=Pro_Hosp_FeeItem"),
                   QStringLiteral("IME.SetValueField=FeeID;FeeName"),
                   QStringLiteral("IME.GetValueField=FeeID;FeeName")});
    TcxDBTextEdit edit;
    edit.SetDataSource(orders.Source());
    edit.SetDataField(QStringLiteral("FeeName"));
    ASSERT_TRUE(PopupEditorWrapper->WrapDataControl(
        &edit, edit.Properties(), orders.FieldByName(QStringLiteral("FeeName")), orders.Source()));
    edit.show();

    struct Case
    {
        const char* Name;
        int Downs; // rows stepped with Down in the filter
        Qt::Key Enter;
        Qt::KeyboardModifiers Modifiers;
    };
    const Case cases[] = {
        {"Enter on the first row", 0, Qt::Key_Return, Qt::NoModifier},
        {"Enter on the second row", 1, Qt::Key_Return, Qt::NoModifier},
        {"the keypad's Enter", 2, Qt::Key_Enter, Qt::KeypadModifier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Both fields are cleared on every pass, so a value left by an earlier case cannot satisfy
        // this one.
        orders.FieldByName(QStringLiteral("FeeID"))->Clear();
        orders.FieldByName(QStringLiteral("FeeName"))->Clear();
        // Activation and focus are set again, because the previous dialog took them away.
        QApplication::setActiveWindow(&edit);
        edit.InnerControl()->setFocus();
        QString current;
        int shownRows = -1;
        RunAnswered([&](QWidget* window) {
            auto* view = qobject_cast<TTableGridDataView*>(DictIME()->DataView());
            ASSERT_NE(view, nullptr);
            // Keys as the window system delivers them, into the dialog's focused filter.
            auto press = [window](Qt::Key key, const QString& text, Qt::KeyboardModifiers modifiers) {
                QTest::sendKeyEvent(QTest::Click, window->windowHandle(), key, text, modifiers);
            };
            // Together with the A that opened the dialog, these make the filter amxl.
            for (char ch : {'m', 'x', 'l'})
                press(QTest::asciiToKey(ch), QString(QChar::fromLatin1(ch)), Qt::NoModifier);
            for (int i = 0; i < c.Downs; ++i)
                press(Qt::Key_Down, QString(), Qt::NoModifier);
            EXPECT_EQ(view->FilterText(), QStringLiteral("amxl"));
            shownRows = view->DataController()->RowCount();
            current = view->ViewData()->AsString(QStringLiteral("FeeID"));
            // The Enter key carries the text "\r", as the platform delivers it.
            press(c.Enter, QStringLiteral("\r"), c.Modifiers);
        });
        QTest::keyClick(edit.InnerControl(), Qt::Key_A, Qt::NoModifier);

        EXPECT_EQ(shownRows, amxl.size());
        // amxl.value(c.Downs) is the row picked out by the Down count; for example, one Down
        // selects the second FeeID in FeeID order.
        EXPECT_EQ(current, amxl.value(c.Downs)) << "the row the filter's keys made current";
        EXPECT_EQ(orders.AsString(QStringLiteral("FeeID")), amxl.value(c.Downs));
        EXPECT_EQ(orders.AsString(QStringLiteral("FeeName")), names.value(c.Downs));
    }
}

TEST_P(DictServer, ABurstOfKeysIntoAServerLookupFromAFormEditorOrAGridCellReachesItsFilterWhole)
{
    // The wards' chargeable items, searched on the server at every key.
    DataContainer->RegisterData(connection.get(), QStringLiteral("OzyService_Base"),
                                QStringLiteral("Pro_Hosp_FeeItem"), 0, QString());
    // The first matching name for amxlk in FeeID order is the row that Return on an untouched list
    // is expected to choose.
    QSqlQuery firstQuery = Sql(QStringLiteral(
        "SELECT FeeName FROM Base_ItemInfo WHERE upper(PyCode) LIKE 'AMXLK%' AND ((FeeSign = 1 AND StopSign "
        "<> '7') OR (FeeSign = 2 AND StopSign <> '3')) ORDER BY FeeID"));
    ASSERT_TRUE(firstQuery.next());
    const QString first = firstQuery.value(0).toString();
    ASSERT_FALSE(first.isEmpty());
    TCustomData orders(nullptr, nullptr, QString(), QStringLiteral("Orders"));
    orders.CreateLocalTableFields(QString(), {QStringLiteral("FeeID"), QStringLiteral("FeeName")},
                                  {da::TDADataType::datInteger, da::TDADataType::datWideString}, {0, 100},
                                  {QString(), QString()});
    orders.ApplyTableAttributes();
    orders.Open();
    orders.Insert();
    orders.Source()->SetAutoEdit(true);
    orders.FieldCustomAttributes(QStringLiteral("FeeName"))
        .SetLines({QStringLiteral("IME.DictName=Pro_Hosp_FeeItem"),
                   QStringLiteral("IME.SetValueField=FeeID;FeeName"),
                   QStringLiteral("IME.GetValueField=FeeID;FeeName")});
    TcxDBTextEdit edit;
    edit.SetDataSource(orders.Source());
    edit.SetDataField(QStringLiteral("FeeName"));
    ASSERT_TRUE(PopupEditorWrapper->WrapDataControl(
        &edit, edit.Properties(), orders.FieldByName(QStringLiteral("FeeName")), orders.Source()));
    TcxGridDBTableView grid;
    // The columns are created between BeginUpdate and EndUpdate; column 1 is FeeName.
    grid.BeginUpdate();
    grid.SetDataSource(orders.Source());
    for (const char* field : {"FeeID", "FeeName"})
        grid.CreateColumn()->SetFieldName(QString::fromLatin1(field));
    grid.EndUpdate();
    TcxGridColumn* nameColumn = grid.Columns(1);
    // The same lookup is also wrapped onto the grid's FeeName column, so both kinds of editor are
    // exercised.
    ASSERT_TRUE(PopupEditorWrapper->WrapDataControl(nameColumn, nameColumn->Properties(),
                                                    orders.FieldByName(QStringLiteral("FeeName")),
                                                    orders.Source()));
    grid.resize(500, 200);

    for (const bool inGrid : {false, true}) {
        SCOPED_TRACE(inGrid ? "grid cell" : "form editor");
        orders.FieldByName(QStringLiteral("FeeID"))->Clear();
        orders.FieldByName(QStringLiteral("FeeName"))->Clear();
        // Each pass types into one window: the form editor first, then the grid.
        QWidget* window = inGrid ? static_cast<QWidget*>(&grid) : &edit;
        window->show();
        QApplication::setActiveWindow(window);
        if (inGrid) {
            // The grid's current cell is set to row 0 of the FeeName column, so the keys land in
            // the wrapped column.
            grid.Site()->setCurrentIndex(grid.Site()->model()->index(0, 1));
            grid.Site()->setFocus();
        } else {
            edit.InnerControl()->setFocus();
        }
        QString filterSeen;
        // The handler only records the filter and presses Return, so the full typed text must
        // already have reached the filter when the dialog is shown.
        RunAnswered([&](QWidget*) {
            filterSeen = DictIME()->DataView()->FilterText();
            PressKey(DictIME()->DataView()->FilterEdit()->LineEdit(), Qt::Key_Return);
        });
        // Queued for the field's window before the program reads any of them, as fast typing
        // on a busy machine leaves them.
        for (const QChar ch : QStringLiteral("amxlk"))
            for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
                QCoreApplication::postEvent(
                    window->windowHandle(),
                    new QKeyEvent(type, Qt::Key_A + (ch.unicode() - u'a'), Qt::NoModifier, QString(ch)));
        // Processing the queue makes the first press open the pop-up; the remaining keys must
        // arrive in its filter and not be lost.
        testsupport::Settle();
        EXPECT_EQ(filterSeen, QStringLiteral("amxlk"));
        EXPECT_EQ(orders.AsString(QStringLiteral("FeeName")), first) << "the first of the whole text's rows";
        // The window is hidden so that the next pass's window is the only one shown.
        window->hide();
    }
}

TEST_P(DictServer, ManagerShowsADictionaryReadOnlyWithoutItsRightAndTheServerRefusesTheWrite)
{
    // The clerk's client: the scripts need the administrator, the drugs the code "7110".
    TBaseUser clerk;
    clerk.AccessCodes().Add(QStringLiteral("30"));
    clerk.AccessCodes().Add(QStringLiteral("7110"));
    // Both tables are registered through the clerk's connection, so the server applies the clerk's
    // rights to them.
    for (const char* name : {"Sys_Script", "Dict_Drug"})
        DataContainer->RegisterData(clerkConnection.get(), QStringLiteral("OzyService_System"),
                                    QString::fromLatin1(name), 0, QString());
    // No parent is given; the unique_ptr owns the manager.
    std::unique_ptr<TDictManageView> manager(CreateView<TDictManageView>(nullptr));
    struct Case
    {
        const char* name;
        bool editable;
    };
    // Sys_Script is read-only because the clerk is not an administrator, while Dict_Drug is
    // editable through code 7110.
    for (const Case& c : {Case{"Sys_Script", false}, Case{"Dict_Drug", true}}) {
        SCOPED_TRACE(c.name);
        manager->LocateDict(QString::fromLatin1(c.name));
        TCustomDataView* view = manager->CurrentView();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->Editing(), c.editable);
        EXPECT_EQ(view->AutoEdit(), c.editable);
        EXPECT_EQ(view->CanEdit(), c.editable);
        EXPECT_EQ(view->CanInsert(), c.editable);
    }

    // Going around the screen: the server refuses the clerk's write to the scripts...
    TCustomData* scripts = DataContainer->Items(QStringLiteral("Sys_Script"));
    ASSERT_GT(scripts->RecordCount(), 0);
    scripts->First();
    const QString scriptId = scripts->AsString(QStringLiteral("ScriptID"));
    scripts->Edit();
    scripts->SetAsString(QStringLiteral("ScriptName"), QStringLiteral("改名"));
    // The save is expected to throw; the server's refusal must name the table it refused.
    try {
        scripts->Save();
        ADD_FAILURE() << "the write went through";
    } catch (const std::exception& e) {
        EXPECT_TRUE(rtl::ExceptionMessage(e).contains(QStringLiteral("Sys_Script")))
            << rtl::ExceptionMessage(e).toStdString();
    }
    // Cancel takes the table out of edit state after the refused write.
    scripts->Cancel();
    // The database confirms that the rename never reached the server.
    EXPECT_EQ(SqlCount(QStringLiteral("SELECT COUNT(*) FROM Sys_Script WHERE ScriptName = '改名'")), 0);

    // ...and takes the write to the dictionary the clerk holds the code of.
    TCustomData* drugs = DataContainer->Items(QStringLiteral("Dict_Drug"));
    drugs->First();
    const QString drugId = drugs->AsString(QStringLiteral("DrugID"));
    drugs->Edit();
    drugs->SetAsString(QStringLiteral("Spec"), QStringLiteral("1g"));
    // The save must succeed without any handler here; an exception would fail the test.
    drugs->Save();
    EXPECT_EQ(
        SqlCount(
            QStringLiteral("SELECT COUNT(*) FROM Dict_Drug WHERE DrugID = '%1' AND Spec = '1g'").arg(drugId)),
        1);
    // Shows that an actual script row was edited in the refused write.
    EXPECT_FALSE(scriptId.isEmpty());
}

// Every test runs once against SQLite and once against PostgreSQL, and BackendName names each run.
INSTANTIATE_TEST_SUITE_P(Db, DictServer, ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL),
                         testsupport::BackendName);

} // namespace
