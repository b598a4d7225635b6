// The grid data views over local tables: building and attributes, the grid's local filter,
// navigation and selection, printing grouped by "ReporterGroupField", the in-place editing
// life cycle driven by the action updater, the posted multi-select toggle, the form view for
// editing, the loops over selected records, layout memory, menus, and the card and chart kinds.

#include "tests/framework/App_DAView/DataViewFixture.h"

#include "framework/App_DAView/views/GridDataViews.h"

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/dataaccess/DATableModel.h"
#include "platform/rtl/Strings.h"
#include "platform/widgets/cardview/CardView.h"
#include "platform/widgets/chartview/ChartView.h"
#include "platform/widgets/gridbase/Grid.h"
#include "platform/widgets/gridparts/GridPopupMenu.h"
#include "platform/widgets/tableview/BandedTableView.h"
#include "platform/widgets/tableview/GridDataController.h"
#include "platform/widgets/tableview/GridTableGrouping.h"
#include "platform/widgets/tableview/GridTableView.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QTableView>

// Records the "..." clicks of its button columns.
class TButtonGridDataView : public TTableGridDataView
{
    Q_OBJECT
public:
    // Owner defaults to null; the tests keep these views in a unique_ptr instead of giving them a
    // parent.
    explicit TButtonGridDataView(QObject* AOwner = nullptr) : TTableGridDataView(AOwner) {}
    // The sender is ignored; only the button index is recorded, so a test can check which button
    // of the column was clicked.
    void ColumnButtonClick(QObject*, int AButtonIndex) override { Clicks << AButtonIndex; }
    QList<int> Clicks;
};

// A view whose menu gets no entries.
class TNoMenuGridDataView : public TTableGridDataView
{
    Q_OBJECT
public:
    explicit TNoMenuGridDataView(QObject* AOwner = nullptr) : TTableGridDataView(AOwner) {}

protected:
    // An empty override leaves the view menu with no actions, which
    // WithoutEntriesTheViewMenuStaysShut relies on.
    void BuildPopupMenu() override {}
};

namespace {

class GridFixture : public DataViewFixture
{
protected:
    // Builds a new view through the fixture on each call; the caller owns it.
    std::unique_ptr<TTableGridDataView> TableView() { return View<TTableGridDataView>(); }

    // Focuses the record at the data controller's record index (a table-model row).
    static void Focus(TTableGridDataView* view, int record)
    {
        view->DataController()->SetFocusedRecordIndex(record);
    }
    // Clears first, so the controller's selection order is exactly the order given here; printing
    // and ForEachSelected follow that order, not table order.
    static void SelectInOrder(TTableGridDataView* view, std::initializer_list<int> records)
    {
        view->DataController()->ClearSelection();
        for (int record : records)
            view->DataController()->SelectRecord(record);
    }
    static QString CurrentName(TCustomData* data) { return data->AsString(QStringLiteral("Name")); }
    // A right press followed by a release on the grid's viewport; the release carries no held
    // buttons, as a real one would, and the tests expect the menus to open on the release.
    static void ReleaseRight(TcxGridDBTableView* grid, const QPoint& viewportPos)
    {
        QWidget* viewport = grid->Site()->viewport();
        QMouseEvent press(QEvent::MouseButtonPress, viewportPos, viewport->mapToGlobal(viewportPos),
                          Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, viewportPos, viewport->mapToGlobal(viewportPos),
                            Qt::RightButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &release);
    }
    // Hiding the menus here stops one check's open menu from being counted by the next one.
    static void CloseMenus(std::initializer_list<QMenu*> menus)
    {
        for (QMenu* menu : menus)
            menu->hide();
    }
};

TEST_F(GridFixture, GetDataViewClassFindsTheGridViews)
{
    // Each TDataViewType resolves to its own class by class name.
    EXPECT_EQ(GetDataViewClass(TDataViewType::dvGrid).ClassName(), QStringLiteral("TTableGridDataView"));
    EXPECT_EQ(GetDataViewClass(TDataViewType::dvBand).ClassName(), QStringLiteral("TBandGridDataView"));
    EXPECT_EQ(GetDataViewClass(TDataViewType::dvCard).ClassName(), QStringLiteral("TCardGridDataView"));
    EXPECT_EQ(GetDataViewClass(TDataViewType::dvChart).ClassName(), QStringLiteral("TChartGridDataView"));
    // Create gives a real TTableGridDataView, not just a matching name.
    std::unique_ptr<TCustomDataView> made(GetDataViewClass(TDataViewType::dvGrid).Create(nullptr));
    EXPECT_NE(qobject_cast<TTableGridDataView*>(made.get()), nullptr);
}

TEST_F(GridFixture, BuildsOneLevelWithTheGridAndTheFormViewAction)
{
    auto view = TableView();
    ASSERT_NE(view->Grid(), nullptr);
    ASSERT_EQ(view->Grid()->LevelCount(), 1);
    EXPECT_EQ(view->Grid()->Levels(0)->Caption(), QStringLiteral("数据"));
    EXPECT_EQ(view->Grid()->Levels(0)->GridView(), view->GridView());
    EXPECT_NE(view->TableView(), nullptr);
    EXPECT_EQ(view->DataController(), view->TableView()->DataController());
    EXPECT_EQ(view->ContentGroup()->IndexOf(view->GridLayoutItem()), 0);
    EXPECT_NE(view->GridPopupMenu(), nullptr);
    // Group rows and expand buttons share one menu, which has exactly the two entries checked
    // below: expand all, then collapse all.
    EXPECT_EQ(view->GridPopupMenu()->PopupMenuForHit(htGroupRow), view->GridViewPopupMenu());
    EXPECT_EQ(view->GridPopupMenu()->PopupMenuForHit(htExpandButton), view->GridViewPopupMenu());
    const QList<QAction*> groupEntries = view->GridViewPopupMenu()->actions();
    ASSERT_EQ(groupEntries.size(), 2);
    EXPECT_EQ(groupEntries[0]->text(), QStringLiteral("全部展开"));
    EXPECT_EQ(groupEntries[1]->text(), QStringLiteral("全部折叠"));

    TAction* form = view->FormViewAction();
    EXPECT_EQ(form->text(), QStringLiteral("表单视图"));
    EXPECT_EQ(form->ImageName(), QStringLiteral("form"));
    // The form view action starts hidden; it is made visible below so that its enabled state can
    // be checked.
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(view->FormViewClass().ClassName(), QStringLiteral("TFormDataView"));

    // Enabled exactly as the edit action (a hidden action reports itself disabled).
    auto data = LocalData(QString(), {"张三/A/0"});
    // Both editing states are run through a full action update, and the form action must be
    // enabled exactly when CanEdit is true.
    view->SetViewData(data.get());
    view->SetActionVisible(form, true);
    for (bool editing : {false, true}) {
        view->SetEditing(editing);
        TActionUpdater::Instance().UpdateActions();
        EXPECT_EQ(form->isEnabled(), view->CanEdit()) << editing;
        EXPECT_EQ(form->isEnabled(), editing);
    }
}

TEST_F(GridFixture, SetViewDataBuildsColumnsAndAppliesTheGridAttributes)
{
    struct Case
    {
        const char* attributes;
        bool menuAttached;
        bool gridEditing;
        bool formEditing;
    };
    // Each case gives the table attributes and the expected flags; "nonsense" shows that a
    // UseFormForEditing value that is not a boolean leaves the option off.
    const Case cases[] = {
        {"", true, false, false},
        {"ShowGridPopupMenu=False", false, false, false},
        {"OptionsData.Editing=True", true, true, false},
        {"UseFormForEditing=True", true, false, true},
        {"UseFormForEditing=nonsense", true, false, false},
    };
    for (const Case& c : cases) {
        auto view = TableView();
        auto data = LocalData(QString::fromUtf8(c.attributes), {"张三/A/0"});
        view->SetViewData(data.get());
        SCOPED_TRACE(c.attributes);
        // Four columns, one for each local field ID, Name, Category and Selected, with Name
        // second, whatever the attributes are.
        ASSERT_EQ(view->TableView()->ColumnCount(), 4);
        EXPECT_EQ(view->TableView()->Columns(1)->FieldName(), QStringLiteral("Name"));
        EXPECT_EQ(view->GridPopupMenuAttached(), c.menuAttached);
        EXPECT_EQ(view->GridPopupMenu()->IsAttached(), c.menuAttached);
        EXPECT_EQ(view->GridEditing(), c.gridEditing);
        EXPECT_EQ(view->UseFormForEditing(), c.formEditing);
        EXPECT_EQ(view->InplaceEditing(), c.gridEditing) << "in place only with the attribute or AutoEdit";
        // The filter fields (the string fields) carry their columns.
        rtl::TStringList* fields = view->FilterFields();
        // With no FilterFields attribute the filter fields are the two string fields, each stored
        // with its grid column as the object.
        ASSERT_EQ(fields->Count(), 2);
        EXPECT_EQ(fields->Objects(0), view->TableView()->GetColumnByFieldName(QStringLiteral("Name")));
        EXPECT_EQ(fields->Objects(1), view->TableView()->GetColumnByFieldName(QStringLiteral("Category")));
    }
    // A UseFormForEditing already on stays on whatever the table says.
    auto view = TableView();
    // The view's own setting is turned on before binding, and a table attribute of False does not
    // turn it off.
    view->SetUseFormForEditing(true);
    auto data = LocalData(QStringLiteral("UseFormForEditing=False"), {"张三/A/0"});
    view->SetViewData(data.get());
    EXPECT_TRUE(view->UseFormForEditing());
}

TEST_F(GridFixture, LocalFilterSearchesTheLoadedRowsOfTheFilterFields)
{
    auto view = TableView();
    auto data = LocalData(QStringLiteral("FilterFields=Name;ShowFilterEdit=True"),
                          {"张三/A/0", "李四/B/0", "张五/AB/0", "王二/C/0"});
    view->SetViewData(data.get());
    // The tester reports model inconsistencies as warnings while the filter adds and removes rows
    // from the display model.
    QAbstractItemModelTester tester(view->TableView()->RowMap()->DisplayModel(),
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    TcxGridDBDataController* controller = view->DataController();
    ASSERT_EQ(controller->RecordCount(), 4);

    // "张" matches 张三 and 张五, so two of the four records stay; the filter works in the grid, and
    // the dataset keeps all four rows unfiltered.
    view->SetFilterText(QStringLiteral("张"));
    EXPECT_EQ(controller->RecordCount(), 2);
    EXPECT_EQ(data->RecordCount(), 4) << "the table keeps its rows";
    EXPECT_FALSE(data->Table()->Filtered());
    EXPECT_TRUE(controller->IsRecordSelected(controller->FocusedRecordIndex()))
        << "the focused row stays selected";

    // Category is not a filter field here: "B" matches nothing.
    view->SetFilterText(QStringLiteral("B"));
    // "B" is found only in the Category values B and AB, and Category is not a filter field here,
    // so no record is left.
    EXPECT_EQ(controller->RecordCount(), 0);
    EXPECT_FALSE(view->HaveDataAfterFilter());

    // Empty text switches the grid filter off and brings all four records back.
    view->SetFilterText(QString());
    EXPECT_EQ(controller->RecordCount(), 4);
    EXPECT_FALSE(controller->Filter().Active());
}

TEST_F(GridFixture, NavigationMovesTheGridAndResynchronisesTheSelection)
{
    auto view = TableView();
    auto data = LocalData(QString(), {"a/A/0", "b/A/0", "c/A/0"});
    view->SetViewData(data.get());
    TcxGridDBDataController* controller = view->DataController();
    // Records 0 and 2 are selected before the moves; each navigation replaces that selection with
    // the newly focused record.
    SelectInOrder(view.get(), {0, 2});

    view->GoLast();
    EXPECT_EQ(CurrentName(data.get()), QStringLiteral("c"));
    EXPECT_EQ(controller->SelectedRecordIndexes(), std::vector<int>({2}));
    view->GoPrior();
    EXPECT_EQ(CurrentName(data.get()), QStringLiteral("b"));
    EXPECT_EQ(controller->SelectedRecordIndexes(), std::vector<int>({1}));
    // First and then Next end on b, the second record.
    view->GoFirst();
    view->GoNext();
    EXPECT_EQ(CurrentName(data.get()), QStringLiteral("b"));

    // With a navigation handler the handler alone runs.
    QList<TNavigateAction> asked;
    // Once OnNavigateData is set, the calls only report the action: the grid stays on b.
    view->OnNavigateData = [&](QObject*, TNavigateAction a) { asked << a; };
    view->GoLast();
    view->GoFirst();
    EXPECT_EQ(asked, (QList<TNavigateAction>{naLast, naFirst}));
    EXPECT_EQ(CurrentName(data.get()), QStringLiteral("b"));
}

TEST_F(GridFixture, FocusedRecordChangesScrollTheDataAndRaiseTheEvent)
{
    auto view = TableView();
    auto data = LocalData(QString(), {"a/A/0", "b/A/0"});
    view->SetViewData(data.get());
    int scrolls = 0;
    // The data's scroll event must fire at least once as the grid focus moves the record.
    data->OnScroll = [&](QObject*) { ++scrolls; };
    QList<QObject*> senders;
    view->OnFocusedRecordChanged = [&](QObject* sender) { senders << sender; };
    Focus(view.get(), 1);
    EXPECT_EQ(CurrentName(data.get()), QStringLiteral("b"));
    EXPECT_GE(scrolls, 1);
    ASSERT_FALSE(senders.isEmpty());
    // The event's sender is the inner grid view, not the data view itself.
    EXPECT_EQ(senders.last(), view->GridView());
}

// The print handler's calls as "name:dialog".
struct PrintLog
{
    QStringList calls;
    // The lambda captures this, so the log must outlive every print made through the handler.
    void Install()
    {
        CustomDataPrintProc = [this](TCustomData* data, bool showDialog) {
            calls << data->AsString(QStringLiteral("Name")) +
                         (showDialog ? QStringLiteral(":dialog") : QStringLiteral(":same"));
        };
    }
};

// Only the first record of each run of equal ReporterGroupField values is printed, and only the
// very first print shows the dialog.
TEST_F(GridFixture, PrintingSkipsConsecutiveRecordsOfOneReporterGroup)
{
    struct Case
    {
        const char* attributes;
        QStringList rows;
        std::initializer_list<int> selected;
        QStringList printed;
    };
    // Case 1: A, A, B prints a and c. Case 2: A, B, A breaks the run each time, so all three
    // print. Case 3 follows the selection order 2, 0, 1: c (B), then a (A), while b repeats A.
    const Case cases[] = {
        {"ReporterGroupField=Category", {"a/A/0", "b/A/0", "c/B/0"}, {0, 1, 2}, {"a:dialog", "c:same"}},
        {"ReporterGroupField=Category",
         {"a/A/0", "b/B/0", "c/A/0"},
         {0, 1, 2},
         {"a:dialog", "b:same", "c:same"}},
        // Selection order, not table order.
        {"ReporterGroupField=Category", {"a/A/0", "b/A/0", "c/B/0"}, {2, 0, 1}, {"c:dialog", "a:same"}},
        // An empty first group value prints as any other.
        {"ReporterGroupField=Category", {"a//0", "b//0", "c/B/0"}, {0, 1, 2}, {"a:dialog", "c:same"}},
        {"", {"a/A/0", "b/A/0", "c/B/0"}, {0, 1, 2}, {"a:dialog", "b:same", "c:same"}},
        // Nothing selected: the focused record, with the dialog.
        {"ReporterGroupField=Category", {"a/A/0", "b/A/0", "c/B/0"}, {}, {"b:dialog"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printed.join(QLatin1Char(',')).toStdString());
        auto view = TableView();
        auto data = LocalData(QString::fromUtf8(c.attributes), c.rows);
        view->SetViewData(data.get());
        // Record 1 is focused before the selection is set, so the case with nothing selected
        // prints b with the dialog.
        Focus(view.get(), 1);
        SelectInOrder(view.get(), c.selected);
        PrintLog log;
        log.Install();
        view->DataPrint();
        EXPECT_EQ(log.calls, c.printed);
        // The dialog flag is back off once the print is over.
        EXPECT_FALSE(view->PrintWithDialog());
    }
}

TEST_F(GridFixture, PrintingSavesAPendingEditFirstAndPrintsNothingWithoutARecord)
{
    auto view = TableView();
    auto data = LocalData(QString(), {"a/A/0"});
    view->SetViewData(data.get());
    PrintLog log;
    log.Install();

    data->Edit();
    data->SetAsString(QStringLiteral("Name"), QStringLiteral("changed"));
    // The pending edit is saved first, so the handler already sees the new name and the table is
    // back in browse.
    view->DataPrint();
    EXPECT_EQ(log.calls, QStringList{QStringLiteral("changed:dialog")});
    EXPECT_EQ(data->Table()->State(), da::TDatasetState::dsBrowse);

    // A refused save stops the print with its message.
    data->FailSave = true;
    data->Edit();
    data->SetAsString(QStringLiteral("Name"), QStringLiteral("refused"));
    // With FailSave the save throws, and the exception leaves DataPrint before the handler is
    // called, so the log still holds one print.
    EXPECT_THROW(view->DataPrint(), rtl::Exception);
    EXPECT_EQ(log.calls.size(), 1);
    data->FailSave = false;
    // Cancel leaves the edit that was refused, so the table is no longer in edit state when it is
    // rebound.
    data->Cancel();

    // A table with no records: DataPrint returns without calling the handler.
    auto empty = LocalData(QString());
    view->SetViewData(empty.get());
    view->DataPrint();
    EXPECT_EQ(log.calls.size(), 1) << "no record, no print";
}

TEST_F(GridFixture, InplaceEditingEndsAtTheNextActionUpdateAfterPosting)
{
    struct Case
    {
        const char* attributes;
        bool autoEdit;
        bool onAfterPost;
    };
    // Without the attribute or AutoEdit, in-place editing is off again after a post; with either
    // one it stays on.
    const Case cases[] = {
        {"", false, false},
        {"OptionsData.Editing=True", false, true},
        {"", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attributes) + (c.autoEdit ? " AutoEdit" : ""));
        auto view = TableView();
        view->SetDataEditing(true);
        view->SetAutoEdit(c.autoEdit);
        auto data = LocalData(QString::fromUtf8(c.attributes), {"a/A/0", "b/A/0"});
        view->SetViewData(data.get());
        // Shown and settled so that the focused column's editor can really open.
        view->show();
        Settle();
        EXPECT_EQ(view->InplaceEditing(), c.onAfterPost);

        // Actions are updated first so the edit action's enabled state is computed before it is
        // triggered.
        TActionUpdater::Instance().UpdateActions();
        ASSERT_TRUE(view->EditAction()->isEnabled());
        view->EditAction()->trigger();
        EXPECT_TRUE(view->InplaceEditing());
        EXPECT_TRUE(view->TableView()->IsEditing()) << "the focused column's editor opened";
        TActionUpdater::Instance().UpdateActions();
        EXPECT_TRUE(view->InplaceEditing()) << "still editing the record";

        // The editor is closed and the record saved; InplaceEditing only drops at the next action
        // update.
        view->TableView()->HideEditor();
        data->Save();
        EXPECT_TRUE(view->InplaceEditing()) << "switched off by the action update, not by the post";
        TActionUpdater::Instance().UpdateActions();
        EXPECT_EQ(view->InplaceEditing(), c.onAfterPost);

        // Insert does the same, and the first editable column opens its editor.
        ASSERT_TRUE(view->InsertAction()->isEnabled());
        // Insert turns in-place editing on in the same way and leaves the table in insert state.
        view->InsertAction()->trigger();
        EXPECT_TRUE(view->TableView()->IsEditing());
        EXPECT_TRUE(view->InplaceEditing());
        EXPECT_EQ(data->Table()->State(), da::TDatasetState::dsInsert);
        view->TableView()->HideEditor();
        // Cancelling the insert is handled like the post: the next update restores the case's
        // setting.
        data->Cancel();
        TActionUpdater::Instance().UpdateActions();
        EXPECT_EQ(view->InplaceEditing(), c.onAfterPost);
        view->hide();
    }
}

TEST_F(GridFixture, TheMultiSelectToggleRunsPostedAndAFailureRestoresTheRecord)
{
    auto view = TableView();
    auto data = LocalData(QStringLiteral("MultiSelectField=Selected"), {"a/A/0", "b/A/1"});
    view->SetViewData(data.get());
    ASSERT_EQ(view->MultiSelectField(), QStringLiteral("Selected"));

    // Only a left click on the multi-select field posts the toggle.
    view->SelectFieldChanged(QStringLiteral("Name"), Qt::LeftButton);
    // A left click on another field and a right click on the multi-select field both post nothing,
    // so only b stays ticked.
    view->SelectFieldChanged(QStringLiteral("Selected"), Qt::RightButton);
    Settle();
    EXPECT_EQ(Selected(data.get()), QStringList{QStringLiteral("b")});

    // "selected" in lower case still matches Selected; the toggle only runs when posted events are
    // processed.
    view->SelectFieldChanged(QStringLiteral("selected"), Qt::LeftButton);
    EXPECT_EQ(Selected(data.get()), QStringList{QStringLiteral("b")}) << "posted, not run at once";
    Settle();
    EXPECT_EQ(Selected(data.get()), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_FALSE(data->Table()->ControlsDisabled());

    // A refused save: the edit is cancelled, the value stays and the error is shown.
    data->FailSave = true;
    // The history is cleared so the single message counted below comes from this refused save.
    rtl::ModalSeam::ClearHistory();
    view->SelectFieldChanged(QStringLiteral("Selected"), Qt::LeftButton);
    Settle();
    EXPECT_EQ(Selected(data.get()), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(data->Table()->State(), da::TDatasetState::dsBrowse);
    EXPECT_FALSE(data->Table()->ControlsDisabled());
    ASSERT_EQ(rtl::ModalSeam::History().size(), 1);
    EXPECT_EQ(rtl::ModalSeam::History()[0].text, QStringLiteral("保存失败"));
}

TEST_F(GridFixture, ForEachSelectedGoesInSelectionOrderAndSkipsRecordsThatWent)
{
    auto view = TableView();
    auto data = LocalData(QString(), {"a/A/0", "b/A/0", "c/A/0", "d/A/0"});
    view->SetViewData(data.get());
    // Selection order 3, 0, 2, so the loop visits d, a, then c.
    SelectInOrder(view.get(), {3, 0, 2});

    QStringList seen;
    view->ForEachSelected([&](QObject* sender) {
        EXPECT_EQ(sender, data.get());
        // During the loop the table's controls are disabled and the sender is the data; afterwards
        // they are enabled again.
        EXPECT_TRUE(data->Table()->ControlsDisabled());
        seen << CurrentName(data.get());
    });
    EXPECT_EQ(seen, (QStringList{QStringLiteral("d"), QStringLiteral("a"), QStringLiteral("c")}));
    EXPECT_FALSE(data->Table()->ControlsDisabled());

    // The procedure deletes a record still to come: it is skipped.
    seen.clear();
    // After the first visit the procedure deletes c, which is still to come, and the loop skips
    // it.
    view->ForEachSelected([&](QObject*) {
        seen << CurrentName(data.get());
        if (seen.size() == 1) {
            data->Locate(QStringLiteral("Name"), QStringLiteral("c"));
            data->Delete();
        }
    });
    EXPECT_EQ(seen, (QStringList{QStringLiteral("d"), QStringLiteral("a")}));

    // A failure stops the loop and the controls are enabled again.
    seen.clear();
    // An exception from the procedure stops the loop after one visit and leaves ForEachSelected,
    // and the controls are enabled again.
    EXPECT_THROW(view->ForEachSelected([&](QObject*) {
        seen << CurrentName(data.get());
        throw rtl::Exception(QStringLiteral("停"));
    }),
                 rtl::Exception);
    EXPECT_EQ(seen.size(), 1);
    EXPECT_FALSE(data->Table()->ControlsDisabled());
}

TEST_F(GridFixture, ExtractNameAndKeyValueListsEveryRecord)
{
    auto view = TableView();
    auto data = LocalData(QString(), {"张三/A/0", "李四/B/0"});
    view->SetViewData(data.get());
    rtl::TStringList lines;
    lines.Add(QStringLiteral("old"));
    // The old line is replaced; each line holds the named fields joined by spaces, then "=" and
    // the key, e.g. 张三, A and ID 1 give "张三 A =1".
    view->ExtractNameAndKeyValue(QStringLiteral("Name,Category"), QStringLiteral("ID"), &lines);
    ASSERT_EQ(lines.Count(), 2);
    EXPECT_EQ(lines.Strings(0), QStringLiteral("张三 A =1"));
    EXPECT_EQ(lines.Strings(1), QStringLiteral("李四 B =2"));
    // A second call rebuilds the list with only the Name field: "李四 =2".
    view->ExtractNameAndKeyValue(QStringLiteral("Name"), QStringLiteral("ID"), &lines);
    EXPECT_EQ(lines.Strings(1), QStringLiteral("李四 =2"));
}

TEST_F(GridFixture, VisibleFieldsCompareWholeNames)
{
    auto view = TableView();
    auto data = LocalData(QString(), {"a/A/0"});
    view->SetViewData(data.get());
    EXPECT_EQ(view->GetVisibleFields(), QStringLiteral("ID,Name,Category,Selected"));
    // "Name;" occurs inside "FullName;": the Name column still hides.
    view->SetVisibleFields(QStringLiteral("FullName; category ;ID"));
    // Names are trimmed and compared without case, so " category " finds Category, and the result
    // follows column order, not the order given.
    EXPECT_EQ(view->GetVisibleFields(), QStringLiteral("ID,Category"));
}

TEST_F(GridFixture, SetFieldEditingLeavesExactlyTheNamedColumnsEditable)
{
    auto view = TableView();
    auto data = LocalData(QString(), {"a/A/0"});
    view->SetViewData(data.get());
    // "name" matches Name without case, the unknown name is ignored, and every other column
    // becomes read-only.
    view->SetFieldEditing({QStringLiteral("name"), QStringLiteral("NoSuchField")});
    TcxGridDBTableView* grid = view->TableView();
    QStringList editable;
    for (int i = 0; i < grid->ColumnCount(); ++i)
        if (grid->Columns(i)->Options().Editing)
            editable << grid->Columns(i)->FieldName();
    EXPECT_EQ(editable, QStringList{QStringLiteral("Name")});
}

TEST_F(GridFixture, ColumnWidthsAreKeptPerLogicalTable)
{
    {
        // The data outlives the view, which writes its widths when it goes.
        auto data = LocalData(QString(), {"a/A/0"}, QStringLiteral("Wards"));
        auto view = TableView();
        view->SetViewData(data.get());
        view->TableView()->GetColumnByFieldName(QStringLiteral("Name"))->SetWidth(177);
    }
    rtl::TIniFile* ini = AppCore->UserIni();
    EXPECT_EQ(ini->ReadInteger(QStringLiteral("Wards"), QStringLiteral("Name"), 0), 177);
    // A width that is not a number and a field with no column, to check that restoring passes over
    // both.
    ini->WriteString(QStringLiteral("Wards"), QStringLiteral("Category"), QStringLiteral("wide"));
    ini->WriteInteger(QStringLiteral("Wards"), QStringLiteral("NoSuchField"), 50);

    auto view = TableView();
    auto data = LocalData(QString(), {"a/A/0"}, QStringLiteral("Wards"));
    // The Category width as built, taken from a view on another logical table that has no saved
    // widths.
    const int categoryBefore = [&] {
        auto fresh = TableView();
        auto other = LocalData(QString(), {"a/A/0"}, QStringLiteral("Other"));
        fresh->SetViewData(other.get());
        return fresh->TableView()->GetColumnByFieldName(QStringLiteral("Category"))->Width();
    }();
    view->SetViewData(data.get());
    EXPECT_EQ(view->TableView()->GetColumnByFieldName(QStringLiteral("Name"))->Width(), 177);
    EXPECT_EQ(view->TableView()->GetColumnByFieldName(QStringLiteral("Category"))->Width(), categoryBefore)
        << "a width that is not a number leaves the column as built";
}

TEST_F(GridFixture, BandViewBuildsBandsAndRestoresRunawayWidthsNarrow)
{
    auto data = LocalData(QString(), {"a/A/0", "b/B/1"}, QStringLiteral("Fees"));
    // The BandCaption field attribute starts a band at that field: ID opens the first band and
    // Category the second.
    data->Table()
        ->FindField(QStringLiteral("ID"))
        ->CustomAttributes()
        .SetValues(QStringLiteral("BandCaption"), QStringLiteral("病人"));
    data->Table()
        ->FindField(QStringLiteral("Category"))
        ->CustomAttributes()
        .SetValues(QStringLiteral("BandCaption"), QStringLiteral("费用"));
    rtl::TIniFile* ini = AppCore->UserIni();
    ini->WriteInteger(QStringLiteral("Fees"), QStringLiteral("Name"), 1500);
    ini->WriteInteger(QStringLiteral("Fees"), QStringLiteral("Category"), 120);

    auto view = View<TBandGridDataView>();
    view->SetViewData(data.get());
    TcxGridDBBandedTableView* bands = view->BandView();
    ASSERT_NE(bands, nullptr);
    EXPECT_EQ(view->DataController(), bands->DataController());
    ASSERT_EQ(bands->BandCount(), 2);
    EXPECT_EQ(bands->Bands(0)->Caption(), QStringLiteral("病人"));
    EXPECT_EQ(bands->Bands(1)->Caption(), QStringLiteral("费用"));
    EXPECT_EQ(bands->GetColumnByFieldName(QStringLiteral("Name"))->Width(), 100) << "1500 is a runaway width";
    EXPECT_EQ(bands->GetColumnByFieldName(QStringLiteral("Category"))->Width(), 120);
    EXPECT_EQ(view->GetVisibleFields(), QStringLiteral("ID,Name,Category,Selected"));

    // Rebinding builds the bands anew, not beside the old ones.
    view->SetViewData(data.get());
    // Rebinding the same data replaces the bands, so there are still two.
    EXPECT_EQ(bands->BandCount(), 2);
    view->EnableMultiSelect();
    EXPECT_TRUE(bands->OptionsSelection().MultiSelect);
}

TEST_F(GridFixture, RightClicksOpenTheViewMenuOnCellsAndEmptySpaceOnly)
{
    auto view = TableView();
    view->SetDataEditing(true);
    auto data = LocalData(QString(), {"a/A/0", "b/B/0"});
    view->SetViewData(data.get());
    view->resize(600, 400);
    view->show();
    Settle();
    QMenu* viewMenu = view->ViewPopupMenu()->Menu();
    ASSERT_FALSE(viewMenu->actions().isEmpty());
    TcxGridDBTableView* grid = view->TableView();
    QTableView* site = grid->Site();

    // A cell of record 0 in the Name column.
    const QRect cell = site->visualRect(site->model()->index(0, 1));
    ReleaseRight(grid, cell.center());
    EXPECT_TRUE(viewMenu->isVisible()) << "a record cell";
    CloseMenus({viewMenu});

    // Near the bottom-left of the viewport, below the two rows, where nothing is hit.
    ReleaseRight(grid, QPoint(5, site->viewport()->height() - 5));
    EXPECT_TRUE(viewMenu->isVisible()) << "nothing hit";
    CloseMenus({viewMenu});

    // The header's right click never reaches the view's menu.
    QHeaderView* header = grid->Header();
    // The header is clicked through a context menu event, which must not open the view's menu; any
    // menu the header opened is closed afterwards.
    const QPoint onHeader(header->sectionViewportPosition(1) + 5, header->height() / 2);
    QContextMenuEvent headerClick(QContextMenuEvent::Mouse, onHeader,
                                  header->viewport()->mapToGlobal(onHeader));
    QApplication::sendEvent(header->viewport(), &headerClick);
    EXPECT_FALSE(viewMenu->isVisible());
    for (QMenu* menu : grid->findChildren<QMenu*>())
        menu->close();

    // A left release does nothing.
    QWidget* viewport = site->viewport();
    // A left release on the same cell opens no menu.
    QMouseEvent left(QEvent::MouseButtonRelease, cell.center(), viewport->mapToGlobal(cell.center()),
                     Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &left);
    EXPECT_FALSE(viewMenu->isVisible());

    // A group row gets the group-row menu, which expands and collapses every group.
    grid->GetColumnByFieldName(QStringLiteral("Category"))->SetGroupIndex(0);
    // Grouping by Category gives two groups, A and B, so row 0 is a group row.
    grid->Grouping()->ApplyColumns();
    Settle();
    const QRect groupRow = site->visualRect(site->model()->index(0, 1));
    ASSERT_EQ(grid->GetHitTest(site->viewport()->mapTo(grid, groupRow.center())).HitTestCode, htGroupRow);
    ReleaseRight(grid, groupRow.center());
    EXPECT_TRUE(view->GridViewPopupMenu()->isVisible());
    EXPECT_FALSE(viewMenu->isVisible());
    CloseMenus({view->GridViewPopupMenu()});
    // Entry 1 collapses every group, leaving only the two group rows; entry 0 expands them again
    // to two group rows plus two records.
    view->GridViewPopupMenu()->actions()[1]->trigger();
    EXPECT_EQ(view->DataController()->RowCount(), 2) << "two collapsed group rows";
    view->GridViewPopupMenu()->actions()[0]->trigger();
    EXPECT_EQ(view->DataController()->RowCount(), 4);
    view->hide();
}

TEST_F(GridFixture, WithoutEntriesTheViewMenuStaysShut)
{
    std::unique_ptr<TNoMenuGridDataView> view(CreateView<TNoMenuGridDataView>(nullptr));
    auto data = LocalData(QString(), {"a/A/0"});
    view->SetViewData(data.get());
    view->show();
    Settle();
    QTableView* site = view->TableView()->Site();
    // With an empty BuildPopupMenu the right click opens no menu.
    ReleaseRight(view->TableView(), site->visualRect(site->model()->index(0, 1)).center());
    EXPECT_FALSE(view->ViewPopupMenu()->Menu()->isVisible());
}

TEST_F(GridFixture, FormViewEditingSizesTheFormAndCancelsWhatWasNotSaved)
{
    struct Case
    {
        const char* attributes;
        QSize size;
    };
    // 640 by 480 is the default size; Form.Width and Form.Height replace it, and a width that is
    // not a number keeps the default.
    const Case cases[] = {
        {"UseFormForEditing=True", QSize(640, 480)},
        {"UseFormForEditing=True;Form.Width=500;Form.Height=300", QSize(500, 300)},
        {"UseFormForEditing=True;Form.Width=wide", QSize(640, 480)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        auto view = TableView();
        view->SetDataEditing(true);
        auto data = LocalData(QString::fromUtf8(c.attributes), {"a/A/0"});
        view->SetViewData(data.get());
        QSize shown;
        bool inserting = false;
        // The callback runs while the modal form is showing, which is when the new record is still
        // being inserted.
        RunAnswered([&](QWidget* window) {
            shown = window->size();
            inserting = data->Table()->State() == da::TDatasetState::dsInsert;
        });
        view->DataInsert();
        EXPECT_TRUE(inserting);
        EXPECT_EQ(shown, c.size);
        // Closing the form without OK cancels the insert, so there is still one record and
        // in-place editing stays off.
        EXPECT_EQ(data->RecordCount(), 1) << "the new record was cancelled";
        EXPECT_FALSE(view->InplaceEditing());
        EXPECT_EQ(view->FormView()->ViewData(), data.get());
        EXPECT_EQ(view->FormView()->parent(), view.get());
    }
}

TEST_F(GridFixture, FormViewOkSavesAndItsNavigationMovesTheGrid)
{
    auto view = TableView();
    view->SetDataEditing(true);
    view->SetUseFormForEditing(true);
    auto data = LocalData(QString(), {"a/A/0", "b/A/0", "c/A/0"});
    view->SetViewData(data.get());
    // Inside the form Next and then Last move to the third record, which is renamed and saved with
    // OK.
    RunAnswered([&](QWidget*) {
        TFormDataView* form = view->FormView();
        form->NextAction()->trigger();
        form->LastAction()->trigger();
        data->Edit();
        data->SetAsString(QStringLiteral("Name"), QStringLiteral("C"));
        form->OKButton()->click();
    });
    TActionUpdater::Instance().UpdateActions();
    view->EditAction()->trigger();
    EXPECT_EQ(CurrentName(data.get()), QStringLiteral("C"));
    // The form's navigation moved the grid too, so the grid's focus is on record 2.
    EXPECT_EQ(view->DataController()->FocusedRecordIndex(), 2);
    EXPECT_EQ(data->Table()->State(), da::TDatasetState::dsBrowse);

    // Escape closes the form and drops the unsaved name, so it is still "C".
    RunAnswered([&](QWidget*) {
        data->SetAsString(QStringLiteral("Name"), QStringLiteral("dropped"));
        Key(view->FormView(), Qt::Key_Escape);
    });
    view->DataEdit();
    EXPECT_EQ(CurrentName(data.get()), QStringLiteral("C"));
}

TEST_F(GridFixture, ButtonColumnsCallColumnButtonClick)
{
    std::unique_ptr<TButtonGridDataView> view(CreateView<TButtonGridDataView>(nullptr));
    auto data = std::make_unique<TRecordingData>(nullptr, nullptr, QString(), QStringLiteral("Items"));
    // Only Code carries Properties=ButtonEdit; ID gets no field attributes.
    data->CreateLocalTableFields(QString(), {QStringLiteral("ID"), QStringLiteral("Code")},
                                 {da::TDADataType::datInteger, da::TDADataType::datString}, {0, 10},
                                 {QString(), QStringLiteral("Properties=ButtonEdit")});
    data->ApplyTableAttributes();
    data->Open();
    view->SetViewData(data.get());
    TcxGridColumn* code = view->TableView()->GetColumnByFieldName(QStringLiteral("Code"));
    ASSERT_NE(code->Properties(), nullptr);
    ASSERT_EQ(code->Properties()->Kind(), TcxEditKind::ButtonEdit);
    auto* properties = static_cast<TcxButtonEditProperties*>(code->Properties());
    ASSERT_TRUE(properties->OnButtonClick);
    // The button handler is called directly with index 0 and must reach the view's
    // ColumnButtonClick override.
    properties->OnButtonClick(nullptr, 0);
    EXPECT_EQ(view->Clicks, QList<int>{0});
    // ID has no button editor: either no properties or a different kind.
    EXPECT_EQ(view->TableView()->GetColumnByFieldName(QStringLiteral("ID"))->Properties() &&
                  view->TableView()->GetColumnByFieldName(QStringLiteral("ID"))->Properties()->Kind() ==
                      TcxEditKind::ButtonEdit,
              false);
}

TEST_F(GridFixture, TableMultiSelectSwitchesTheGridsRowSelection)
{
    auto view = TableView();
    // Multi-select on the view switches the grid's own row multi-select option.
    view->EnableMultiSelect();
    EXPECT_TRUE(view->TableView()->OptionsSelection().MultiSelect);
    view->DisableMultiSelect();
    EXPECT_FALSE(view->TableView()->OptionsSelection().MultiSelect);
}

// The card view ----------------------------------------------------------------------------

TEST_F(GridFixture, CardViewFiltersNavigatesAndKeepsItsCardWidth)
{
    {
        // Name is the only filter field, so 李四, whose Category is 张, is not found when filtering
        // for 张.
        auto data = LocalData(QStringLiteral("FilterFields=Name"), {"张三/A/0", "李四/张/0", "张五/B/0"},
                              QStringLiteral("Cards"));
        std::unique_ptr<TCardGridDataView> view(CreateView<TCardGridDataView>(nullptr));
        view->SetViewData(data.get());
        TcxGridDBCardView* cards = view->CardView();
        ASSERT_NE(cards, nullptr);
        EXPECT_EQ(cards->ShownCount(), 3);
        // The card view has no table data controller, so DataController returns null.
        EXPECT_EQ(view->DataController(), nullptr);
        view->SetFilterText(QStringLiteral("张"));
        EXPECT_EQ(cards->ShownCount(), 2) << "only the filter fields are searched";
        // GoLast goes to the last shown card, 张五, and the selection is only that card.
        view->GoLast();
        EXPECT_EQ(CurrentName(data.get()), QStringLiteral("张五"));
        EXPECT_EQ(cards->SelectedRecordCount(), 1);
        EXPECT_TRUE(cards->IsRecordSelected(cards->FocusedRecord()));
        cards->OptionsView().CardWidth = 234;
    }
    // The card width is saved under the logical table's section when the view is destroyed and
    // applied when a new view binds the same table.
    EXPECT_EQ(AppCore->UserIni()->ReadInteger(QStringLiteral("Cards"), QStringLiteral("CardWidth_"), 0), 234);
    std::unique_ptr<TCardGridDataView> view(CreateView<TCardGridDataView>(nullptr));
    auto data = LocalData(QString(), {"a/A/0"}, QStringLiteral("Cards"));
    view->SetViewData(data.get());
    EXPECT_EQ(view->CardView()->OptionsView().CardWidth, 234);
}

TEST_F(GridFixture, CardViewEditsInPlaceUntilTheNextUpdateAfterPosting)
{
    std::unique_ptr<TCardGridDataView> view(CreateView<TCardGridDataView>(nullptr));
    view->SetDataEditing(true);
    auto data = LocalData(QString(), {"a/A/0", "b/A/0"});
    view->SetViewData(data.get());
    view->show();
    Settle();
    EXPECT_FALSE(view->InplaceEditing());
    view->DataInsert();
    EXPECT_TRUE(view->InplaceEditing());
    view->CardView()->HideEditor(false);
    data->Cancel();
    TActionUpdater::Instance().UpdateActions();
    EXPECT_FALSE(view->InplaceEditing());
}

// The chart view ---------------------------------------------------------------------------

TEST_F(GridFixture, ChartViewShowsPeriodsAndOnlyExportAndQuery)
{
    std::unique_ptr<TChartGridDataView> view(CreateView<TChartGridDataView>(nullptr));
    view->SetDataEditing(true);
    auto data = LocalData(QString(), {"a/A/0", "b/B/0"});
    view->SetViewData(data.get());
    // Editing is turned on, yet the chart view allows no insert, edit or delete, only query.
    EXPECT_TRUE(view->PeriodGroup()->Visible());
    EXPECT_FALSE(view->CanInsert());
    EXPECT_FALSE(view->CanEdit());
    EXPECT_FALSE(view->CanDelete());
    EXPECT_TRUE(view->CanQuery());
    ASSERT_NE(view->ChartView(), nullptr);
    EXPECT_EQ(view->ChartView()->DataSource(), data->Source());
    QList<QAction*> buttons;
    for (TcxButton* button : view->findChildren<TcxButton*>())
        buttons << button->Action();
    // The chart view's only buttons are export and query, in that order.
    EXPECT_EQ(buttons, (QList<QAction*>{view->ExportAction(), view->QueryAction()}));

    // Unbinding removes every series and clears the chart's data source.
    view->SetViewData(nullptr);
    EXPECT_EQ(view->ChartView()->SeriesCount(), 0);
    EXPECT_EQ(view->ChartView()->DataSource(), nullptr);
}

TEST_F(GridFixture, ToggleChartEmbedsTheChartGridDataView)
{
    auto view = TableView();
    auto data = LocalData(QStringLiteral("ShowGridChart=True"), {"a/A/0"});
    view->SetViewData(data.get());
    // With ShowGridChart on, ToggleChart embeds a chart data view bound to the same data and shows
    // its layout item.
    view->ToggleChart();
    auto* chart = qobject_cast<TChartGridDataView*>(view->ChartView());
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->ViewData(), data.get());
    EXPECT_TRUE(view->ChartItem()->Visible());
}

} // namespace

#include "GridDataViewTest.moc"
