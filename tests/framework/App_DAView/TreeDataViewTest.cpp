// The tree data view over the department dictionary of the reference server (first-level
// expansion, filter columns, the focused node moving the data, delete that always asks, the
// data-view operation choosing it) and over local tables (in-place editing driven by the
// action updater, export rights).

#include "tests/framework/App_DAView/DemoServerFixture.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include "framework/App_Common/Operations.h"
#include "framework/App_DAView/views/TreeDataView.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/widgets/bars/BarManager.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeView>

using ozyserver::DatabaseKind;

namespace {

// The tree node of the department.
QModelIndex NodeOf(TTreeDataView* view, TCustomData* data, const QString& deptId)
{
    // Locate moves the data's current record to the matching DeptID, and the tree model then maps
    // that source row to its node in column 0; with no match an invalid index comes back, which
    // the callers assert against. Calling this moves the data's cursor as a side effect.
    if (!data->Locate(QStringLiteral("DeptID"), deptId))
        return {};
    return view->TreeView()->TreeModel()->IndexOfSourceRow(data->Table()->CurrentPosition(), 0);
}

class TreeDataViewServer : public DemoServerFixture
{
protected:
    std::unique_ptr<TTreeDataView> TreeOver(TCustomData* data)
    {
        // The view class is chosen from the data's own view type, so a data that does not default
        // to the tree gives another view class; that view is deleted here and null returned, so
        // the test's ASSERT_TRUE stops it.
        TCustomDataView* view = GetDataViewClass(DataViewTypeOf(data)).Create(nullptr);
        auto* tree = qobject_cast<TTreeDataView*>(view);
        EXPECT_NE(tree, nullptr) << "Dict_Dept's DefaultViewType is dvTree";
        if (!tree) {
            delete view;
            return nullptr;
        }
        // Ownership passes to the unique_ptr only after the cast succeeds and the data is bound.
        tree->SetViewData(data);
        return std::unique_ptr<TTreeDataView>(tree);
    }
};

TEST_P(TreeDataViewServer, FirstLevelOpensAndDeeperLevelsStayClosed)
{
    TCustomData* data = Register(QStringLiteral("Dict_Dept"));
    auto view = TreeOver(data);
    ASSERT_TRUE(view);
    ASSERT_TRUE(data->Table()->Active()) << "binding queried the closed table";
    QTreeView* tree = view->TreeView()->View();
    EXPECT_EQ(view->TreeLayoutItem()->Control(), view->TreeView());
    // One tree column per table field.
    EXPECT_EQ(view->TreeView()->ColumnCount(), data->Table()->FieldCount());

    struct Case
    {
        const char* dept;
        bool expanded;
    };
    // Three levels: 02 (住院部) > 0201 (内科病区) > 020101 (心内科).
    const Case cases[] = {{"01", true}, {"02", true}, {"03", true}, {"0201", false}, {"0202", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dept);
        const QModelIndex node = NodeOf(view.get(), data, QString::fromLatin1(c.dept));
        ASSERT_TRUE(node.isValid());
        EXPECT_EQ(tree->isExpanded(node), c.expanded);
    }
    // An invalid parent means 02 sits at the top; 020101 sitting two parents below 02 confirms the
    // three-level shape.
    EXPECT_FALSE(NodeOf(view.get(), data, QStringLiteral("02")).parent().isValid()) << "a first-level node";
    EXPECT_EQ(NodeOf(view.get(), data, QStringLiteral("020101")).parent().parent(),
              NodeOf(view.get(), data, QStringLiteral("02")));

    // Every string field is searched; each name is paired with its tree column.
    const QStringList expected = {"DeptID", "ParentID", "DeptName", "PyCode"};
    // The count must match exactly, so fields that are not strings are left out of the filter
    // list.
    ASSERT_EQ(view->FilterFields()->Count(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(view->FilterFields()->Strings(i), expected[i]);
        ASSERT_NE(view->FilterColumn(i), nullptr);
        EXPECT_EQ(view->FilterColumn(i)->FieldName(), expected[i]);
    }
    // One past the last filter index gives null rather than a column.
    EXPECT_EQ(view->FilterColumn(expected.size()), nullptr);

    // Rebinding builds the columns again, not twice.
    view->SetViewData(data);
    EXPECT_EQ(view->TreeView()->ColumnCount(), data->Table()->FieldCount());
    EXPECT_TRUE(tree->isExpanded(NodeOf(view.get(), data, QStringLiteral("01"))));
}

TEST_P(TreeDataViewServer, FocusedNodeMovesTheDataAndDoubleClickReportsTheTree)
{
    TCustomData* data = Register(QStringLiteral("Dict_Dept"));
    auto view = TreeOver(data);
    ASSERT_TRUE(view);
    QList<QObject*> focused;
    int scrolls = 0;
    view->OnFocusedNodeChanged = [&](QObject* sender) { focused << sender; };
    // Counts every scroll the data reports while the focused node changes.
    data->OnScroll = [&](QObject*) { ++scrolls; };
    QTreeView* tree = view->TreeView()->View();
    const QModelIndex target = NodeOf(view.get(), data, QStringLiteral("0102"));
    // First moves the cursor off the target that NodeOf just located, so setting the index below
    // is a real move; the counters are reset after it in case First itself fired them.
    data->First();
    ASSERT_NE(tree->currentIndex(), target);
    focused.clear();
    scrolls = 0;
    // Focusing a node moves the data to its record, read back through DeptName.
    tree->setCurrentIndex(target);
    EXPECT_EQ(data->AsString(QStringLiteral("DeptName")), QStringLiteral("外科门诊"));
    ASSERT_EQ(focused.size(), 1);
    // The sender is the inner tree control, not the outer view.
    EXPECT_EQ(focused[0], view->TreeView());
    EXPECT_GE(scrolls, 1) << "the data told its details";

    QList<QObject*> clicked;
    view->OnDoubleClickView = [&](QObject* sender) { clicked << sender; };
    // The view must be shown and laid out so that visualRect gives a real place for the mouse
    // events.
    view->resize(800, 500);
    view->show();
    testsupport::Settle();
    const QPoint at = tree->visualRect(target).center();
    // Press, release and double-click in turn, as a real double click reaches the viewport.
    QMouseEvent press(QEvent::MouseButtonPress, at, tree->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, tree->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &release);
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, tree->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &twice);
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked[0], view->TreeView());

    // A right-click on a cell opens the view's menu when it has entries.
    TdxBarPopupMenu* menu = view->ViewPopupMenu();
    // The context menu only opens when it has entries, so this is checked first.
    ASSERT_GT(menu->ItemLinks().Count(), 0);
    QContextMenuEvent context(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree->viewport(), &context);
    EXPECT_TRUE(menu->Menu()->isVisible());
    // Closed so the popup does not stay open after the test.
    menu->Menu()->close();
}

TEST_P(TreeDataViewServer, DeleteAlwaysAsks)
{
    TCustomData* data = Register(QStringLiteral("Dict_Dept"));
    auto view = TreeOver(data);
    ASSERT_TRUE(view);
    view->SetCaption(QStringLiteral("科室"));
    // Editing is turned on so that deleting is allowed at all.
    view->SetDataEditing(true);
    // Focusing 020103 moves the data to that record, which is the one to be deleted.
    view->TreeView()->View()->setCurrentIndex(NodeOf(view.get(), data, QStringLiteral("020103")));
    ASSERT_EQ(data->AsString(QStringLiteral("DeptID")), QStringLiteral("020103"));

    // PushResult queues the answer the next message box returns; the view asks even though
    // DataDelete was told no confirmation, and with No the row stays in the database.
    rtl::ModalSeam::PushResult(QMessageBox::No);
    EXPECT_FALSE(view->DataDelete(false)) << "the caller's 'no confirmation' is not taken";
    ASSERT_EQ(rtl::ModalSeam::History().size(), 1);
    // The question is the caption, a colon and the fixed text.
    EXPECT_EQ(rtl::ModalSeam::History()[0].text, QStringLiteral("科室: 确定删除数据吗?"));
    EXPECT_EQ(SqlCount(QStringLiteral("SELECT COUNT(*) FROM Dict_Dept WHERE DeptID = '020103'")), 1);

    // With Yes the row is gone from the database and the question was asked a second time.
    rtl::ModalSeam::PushResult(QMessageBox::Yes);
    EXPECT_TRUE(view->DataDelete(false));
    EXPECT_EQ(rtl::ModalSeam::History().size(), 2);
    EXPECT_EQ(SqlCount(QStringLiteral("SELECT COUNT(*) FROM Dict_Dept WHERE DeptID = '020103'")), 0);
    // After the delete another node takes the focus, and it must also be selected.
    const QModelIndex current = view->TreeView()->View()->currentIndex();
    ASSERT_TRUE(current.isValid());
    EXPECT_TRUE(view->TreeView()->View()->selectionModel()->isRowSelected(current.row(), current.parent()))
        << "the node now focused is selected";
}

TEST_P(TreeDataViewServer, OperationOpensTheTreeWithItsData)
{
    EXPECT_EQ(GetDataViewClass(TDataViewType::dvTree).ClassName(), QStringLiteral("TTreeDataView"));
    Register(QStringLiteral("Dict_Dept"));
    TOperations operations;
    auto* op = new TDataViewOperation(QStringLiteral("dict_dept"), &operations);
    // QPointer tracks the data so that its destruction can be seen after the operation is deleted.
    QPointer<TCustomData> data = DataContainer->CreateData(nullptr, QStringLiteral("Dict_Dept"));
    op->SetViewData(data);
    // With OwnsData the operation takes the data, so deleting the operation destroys the data too
    // and the QPointer turns null.
    op->SetOwnsData(true);
    auto* view = qobject_cast<TTreeDataView*>(op->View());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->ViewData(), data.data());
    EXPECT_GT(view->TreeView()->TreeModel()->rowCount(), 0);
    // The action updater refreshes visibility and enabled state before they are read.
    view->ViewActions()->UpdateActions();
    EXPECT_TRUE(view->InsertAction()->isVisible());
    EXPECT_TRUE(view->ExportAction()->isEnabled());
    delete op;
    EXPECT_TRUE(data.isNull());
}

// Each server test runs once against SQLite and once against PostgreSQL, named by BackendName.
INSTANTIATE_TEST_SUITE_P(Db, TreeDataViewServer,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL),
                         testsupport::BackendName);

// Local tables -------------------------------------------------------------------------------

using TreeDataViewLocal = DataViewFixture;

TEST_F(TreeDataViewLocal, InPlaceEditingEndsAtTheNextActionUpdateUnlessKeptOn)
{
    struct Case
    {
        const char* attributes;
        bool autoEdit;
        bool keptOn; // in-place editing while browsing
    };
    // OptionsData.Editing=True keeps in-place editing on while browsing; a value that is not a
    // boolean counts as absent; AutoEdit keeps it on without the attribute.
    const Case cases[] = {
        {"KeyFieldNames=ID", false, false},
        {"KeyFieldNames=ID;OptionsData.Editing=True", false, true},
        {"KeyFieldNames=ID;OptionsData.Editing=nonsense", false, false},
        {"KeyFieldNames=ID", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attributes) + (c.autoEdit ? " AutoEdit" : ""));
        auto data = LocalData(QString::fromLatin1(c.attributes), {"甲/A/0", "乙/A/0"});
        auto view = View<TTreeDataView>();
        view->SetAutoEdit(c.autoEdit);
        view->SetViewData(data.get());
        // Data editing goes on before the first action update, which then sets the tree's editing
        // to the kept value.
        view->SetDataEditing(true);
        TcxDBTreeList* tree = view->TreeView();
        view->ViewActions()->UpdateActions();
        EXPECT_EQ(tree->OptionsData().Editing, c.keptOn) << "after binding";

        // Editing a record switches in-place editing on, and an action update during the edit
        // leaves it on.
        view->EditAction()->trigger();
        EXPECT_EQ(data->Table()->State(), da::TDatasetState::dsEdit);
        EXPECT_TRUE(tree->OptionsData().Editing);
        EXPECT_TRUE(tree->CanEditCell(tree->View()->currentIndex()));
        view->ViewActions()->UpdateActions();
        EXPECT_TRUE(tree->OptionsData().Editing) << "still editing the record";

        data->SetAsString(QStringLiteral("Name"), QStringLiteral("丙"));
        // Posting does not switch editing off by itself; the next action update brings it back to
        // the kept value.
        view->SaveAction()->trigger();
        EXPECT_TRUE(tree->OptionsData().Editing) << "until the next action update";
        view->ViewActions()->UpdateActions();
        EXPECT_EQ(tree->OptionsData().Editing, c.keptOn) << "after posting";

        // Inserting behaves the same way, and cancelling the insert followed by an update restores
        // the kept value.
        view->InsertAction()->trigger();
        EXPECT_EQ(data->Table()->State(), da::TDatasetState::dsInsert);
        EXPECT_TRUE(tree->OptionsData().Editing);
        view->ViewActions()->UpdateActions();
        EXPECT_TRUE(tree->OptionsData().Editing) << "still inserting";
        view->CancelAction()->trigger();
        view->ViewActions()->UpdateActions();
        EXPECT_EQ(tree->OptionsData().Editing, c.keptOn) << "after cancelling an insert";
    }
}

TEST_F(TreeDataViewLocal, ExportNeedsQueryAndRecords)
{
    struct Case
    {
        QStringList rows;
        bool querying;
        bool exporting;
        bool canExport;
    };
    // An empty table cannot export; querying switched off blocks export; the exporting switch
    // switched off does not.
    const Case cases[] = {
        {{}, true, true, false},
        {{"甲/A/0"}, true, true, true},
        {{"甲/A/0"}, false, true, false},
        {{"甲/A/0"}, true, false, true}, // the tree asks CanQuery, not the exporting switch
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows.join(QLatin1Char(',')).toStdString() + (c.querying ? " querying" : "") +
                     (c.exporting ? " exporting" : ""));
        auto data = LocalData(QStringLiteral("KeyFieldNames=ID"), c.rows);
        auto view = View<TTreeDataView>();
        view->SetViewData(data.get());
        view->SetQuerying(c.querying);
        view->SetExporting(c.exporting);
        EXPECT_EQ(view->CanExport(), c.canExport);
    }
    // A view with no data cannot export, and binding null leaves no columns and no data source.
    auto view = View<TTreeDataView>();
    EXPECT_FALSE(view->CanExport()) << "no data";
    view->SetViewData(nullptr);
    EXPECT_EQ(view->TreeView()->ColumnCount(), 0);
    EXPECT_EQ(view->TreeView()->DataSource(), nullptr);
}

} // namespace
