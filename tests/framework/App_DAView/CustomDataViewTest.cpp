// The data view base over local tables: its actions, the answers of its Can operations over
// switches and data states, the attributes a binding applies, the filter edit, multi-select,
// printing, the period edits, the chart seam, the view-class registry and layout memory.

#include "tests/framework/App_DAView/DataViewFixture.h"

#include "framework/App_DevExpress/views/BuildRoutines.h"

#include "platform/rtl/Exceptions.h"
#include "platform/widgets/bars/BarManager.h"
#include "platform/widgets/controls/Button.h"

#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

#include <cctype>
#include <iterator>

// A stand-in for the chart view, which another library registers.
class TStubChartView : public TTestDataView
{
    Q_OBJECT
public:
    explicit TStubChartView(QObject* AOwner = nullptr) : TTestDataView(AOwner) {}
};

namespace {

using Fixture = DataViewFixture;

// Renders a key sequence in portable text so that a failed shortcut comparison prints the actual
// key in a readable form instead of an opaque object.
QString KeyText(const QKeySequence& key)
{
    return key.toString(QKeySequence::PortableText);
}

// Walks the view's actions in list order against a fixed table, then checks the chart action, the
// tool button built for each action, the pop-up menu's contents and the default state of the
// skeleton widgets and switches.
TEST_F(Fixture, ActionsHaveTheirCaptionsImagesShortcutsTagsAndOrder)
{
    // One expected action; an empty shortcut text yields an empty QKeySequence, so that row
    // asserts the action has no shortcut at all.
    struct Row
    {
        const char* caption;
        const char* image;
        const char* shortcut;
        int tag;
        bool visible;
    };
    // Order matters: row i is compared with the i-th entry of ViewActions()->ToList(), so
    // inserting or moving an action in the view shifts every later row. Only query and export are
    // visible by default, matching the switches checked at the end.
    const Row expected[] = {
        {"第一条", "first", "Shift+Alt+Up", 0, false},
        {"上一条", "prior", "Alt+Up", 0, false},
        {"下一条", "next", "Alt+Down", 0, false},
        {"最后一条", "last", "Shift+Alt+Down", 0, false},
        {"刷新", "query", "Ctrl+Q", 1, true},
        {"导出", "export", "", 16, true},
        {"导入", "import", "", 17, false},
        {"打印", "print", "Ctrl+P", 1, false},
        {"取消", "cancel", "", 17, false},
        {"保存", "post", "Ctrl+S", 17, false},
        {"编辑", "edit", "F2", 1, false},
        {"删除", "del", "Ctrl+Del", 17, false},
        {"新增", "add", "F8", 1, false},
        {"图表", "chart", "", 1, false},
        {"全选", "select_all", "", 1, false},
        {"不选", "select_none", "", 1, false},
        {"反选", "select_inverse", "", 1, false},
    };
    auto view = View();
    const QList<QAction*> actions = view->ViewActions()->ToList();
    // Asserted rather than expected, so the loop below can never index past the end of the table.
    ASSERT_EQ(actions.size(), int(std::size(expected)));
    for (int i = 0; i < actions.size(); ++i) {
        // qobject_cast yields null for an entry that is a plain QAction, and the assert stops the
        // test before it is dereferenced.
        auto* action = qobject_cast<TAction*>(actions[i]);
        ASSERT_NE(action, nullptr);
        // Labels every failure inside this iteration with the row's caption, so a mismatch names
        // the action it came from.
        SCOPED_TRACE(expected[i].caption);
        EXPECT_EQ(action->text(), QString::fromUtf8(expected[i].caption));
        EXPECT_EQ(action->ImageName(), QString::fromLatin1(expected[i].image));
        // Both sides go through QKeySequence, so "Shift+Alt+Up" and the action's own sequence
        // compare as key combinations; the streamed text shows the actual one on failure.
        EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(expected[i].shortcut)))
            << KeyText(action->shortcut()).toStdString();
        EXPECT_EQ(action->Tag(), expected[i].tag);
        EXPECT_EQ(action->isVisible(), expected[i].visible);
        // No hint of its own: the tool button made the caption its hint.
        EXPECT_EQ(action->Hint(), action->text());
    }
    // Group index 1 and checkability are what let the chart action stay pressed while the chart is
    // shown, as the chart toggle test checks.
    EXPECT_EQ(view->ChartAction()->GroupIndex(), 1);
    EXPECT_TRUE(view->ChartAction()->isCheckable());
    // One tool button per action, in the action group, in action order.
    ASSERT_EQ(view->ActionGroup()->Count(), actions.size());
    for (int i = 0; i < actions.size(); ++i) {
        // A missing or non-layout item gives a null button rather than a crash, and the assert
        // below reports it.
        auto* item = qobject_cast<TdxLayoutItem*>(view->ActionGroup()->Items(i));
        auto* button = item ? qobject_cast<TcxButton*>(item->Control()) : nullptr;
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->Action(), actions[i]);
        // Each button's layout item follows its action's visibility, so hidden actions leave no
        // gap in the tool bar.
        EXPECT_EQ(item->Visible(), actions[i]->isVisible());
    }
    // The pop-up menu, on the fallback bar manager outside a main window, leaves out the
    // actions tagged BTN_NOPOPUPMENU.
    ASSERT_NE(view->ViewPopupMenu()->BarManager(), nullptr);
    EXPECT_EQ(view->ViewPopupMenu()->BarManager(), DevExpress->FallbackBarManager());
    // Collects captions in menu order and skips separators, so grouping in the menu does not
    // affect the comparison.
    QStringList menu;
    for (QAction* entry : view->ViewPopupMenu()->Menu()->actions())
        if (!entry->isSeparator())
            menu << entry->text();
    // Every action appears except export, import, cancel, save and delete, which are exactly the
    // rows whose tag is 16 or 17 in the table above.
    EXPECT_EQ(menu, QStringList({"第一条", "上一条", "下一条", "最后一条", "刷新", "打印", "编辑", "新增",
                                 "图表", "全选", "不选", "反选"}));
    // The skeleton.
    EXPECT_FALSE(view->PeriodGroup()->Visible());
    EXPECT_FALSE(view->FilterEditItem()->Visible());
    EXPECT_EQ(view->FilterEditItem()->Caption(), QStringLiteral("筛选:"));
    EXPECT_EQ(view->BeginDateItem()->Caption(), QStringLiteral("起始时间:"));
    EXPECT_EQ(view->EndDateItem()->Caption(), QStringLiteral("结束时间:"));
    EXPECT_EQ(view->BeginDateEdit()->Date(), QDate::currentDate());
    // With no plugin given, plugins land in the tool bar group.
    EXPECT_EQ(view->GetPluginGroup(nullptr), view->ToolBarGroup());
    EXPECT_TRUE(view->PrintWithDialog());
    // Defaults: only the query and export switches are on, which is why only those two actions are
    // visible in the table above.
    EXPECT_TRUE(view->Querying() && view->Exporting());
    EXPECT_FALSE(view->Editing() || view->Inserting() || view->Deleting() || view->Printing() ||
                 view->Importing());
}

// The data states the answers are checked in.
enum class State { NoData, Closed, OpenEmpty, Browsing, Editing };

// One truth-table row. expected holds one character per Can answer in the order listed above: the
// answer's letter when true, '-' when false. reporterNames adds a ReporterNames attribute to the
// table.
struct CanCase
{
    const char* name;
    State state;
    bool switchesOn;
    bool reporterNames;
    // Insert Edit Delete Save Cancel Query Export Import Print Navigate
    const char* expected;
};

// Worked example: browsing with switches on gives "IED--QXMPN": all answers except save and
// cancel, since nothing is pending. Moving to editing turns save and cancel on and edit, delete
// and query off. With reports and switches off, print stays on only while browsing a record.
const CanCase kCanCases[] = {
    {"no data, switches on", State::NoData, true, false, "--------P-"},
    {"no data, switches off", State::NoData, false, false, "----------"},
    {"closed, switches on", State::Closed, true, false, "-----Q--P-"},
    {"closed, switches off", State::Closed, false, false, "----------"},
    {"open empty, switches on", State::OpenEmpty, true, false, "I----QXMPN"},
    {"open empty, switches off", State::OpenEmpty, false, false, "---------N"},
    {"browsing, switches on", State::Browsing, true, false, "IED--QXMPN"},
    {"browsing, switches off", State::Browsing, false, false, "---------N"},
    {"editing, switches on", State::Editing, true, false, "I--SC-XMPN"},
    {"editing, switches off", State::Editing, false, false, "---SC----N"},
    {"browsing with reports, switches off", State::Browsing, false, true, "--------PN"},
    {"editing with reports, switches off", State::Editing, false, true, "---SC----N"},
    {"empty with reports, switches off", State::OpenEmpty, false, true, "---------N"},
};

class CanTruthTable : public DataViewFixture, public ::testing::WithParamInterface<CanCase>
{
};

TEST_P(CanTruthTable, AnswersFollowSwitchesAndDataState)
{
    // Only the browsing and editing states get a row, so those two have a current record; the
    // other states see an empty or closed table.
    const CanCase& c = GetParam();
    auto view = View();
    auto data = LocalData(c.reporterNames ? QStringLiteral("ReporterNames=病历") : QString(),
                          c.state == State::Browsing || c.state == State::Editing ? QStringList{"张三/A/0"}
                                                                                  : QStringList{});
    // For NoData the data is still created but never bound, so the view answers with no ViewData
    // at all.
    if (c.state != State::NoData)
        view->SetViewData(data.get());
    // Read before the switches are applied, so this checks what binding alone did: printing comes
    // on only when ReporterNames is set and the data is bound.
    EXPECT_EQ(view->Printing(), c.reporterNames && c.state != State::NoData);
    // Calls each setter through a member-function pointer with the same value. This runs after
    // binding, so it overrides whatever the binding attributes turned on.
    for (auto set :
         {&TCustomDataView::SetInserting, &TCustomDataView::SetEditing, &TCustomDataView::SetDeleting,
          &TCustomDataView::SetQuerying, &TCustomDataView::SetExporting, &TCustomDataView::SetImporting,
          &TCustomDataView::SetPrinting})
        (view.get()->*set)(c.switchesOn);
    // The state changes come after binding, so the view was bound to an open table and must follow
    // the later close or edit without being rebound.
    if (c.state == State::Closed)
        data->Close();
    if (c.state == State::Editing)
        data->Edit();

    const bool answers[] = {view->CanInsert(), view->CanEdit(),    view->CanDelete(), view->CanSave(),
                            view->CanCancel(), view->CanQuery(),   view->CanExport(), view->CanImport(),
                            view->CanPrint(),  view->CanNavigate()};
    QString got;
    const QString letters = QStringLiteral("IEDSCQXMPN");
    // Builds the answer string, e.g. only Insert and Navigate true gives "I--------N".
    for (int i = 0; i < 10; ++i)
        got += answers[i] ? letters[i] : QLatin1Char('-');
    EXPECT_EQ(got, QString::fromLatin1(c.expected));

    // The actions' update handlers give the same answers (Qt reports a hidden action as
    // disabled, so all are shown for the comparison).
    view->SetActionsVisible(view->ViewActions()->ToList(), true);
    view->ViewActions()->UpdateActions();
    // FirstAction is compared with the Navigate answer; the other three navigation actions are
    // checked right after.
    const TAction* actions[] = {view->InsertAction(), view->EditAction(),   view->DeleteAction(),
                                view->SaveAction(),   view->CancelAction(), view->QueryAction(),
                                view->ExportAction(), view->ImportAction(), view->PrintAction(),
                                view->FirstAction()};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(actions[i]->isEnabled(), answers[i]) << actions[i]->text().toStdString();
    for (const TAction* nav : {view->PriorAction(), view->NextAction(), view->LastAction()})
        EXPECT_EQ(nav->isEnabled(), answers[9]);
    // The chart action is enabled in every case, whatever the switches and data state.
    EXPECT_TRUE(view->ChartAction()->isEnabled());
}

// gtest test names allow only letters, digits and underscores, so every other character becomes
// '_', e.g. "no data, switches on" becomes "no_data__switches_on".
INSTANTIATE_TEST_SUITE_P(Cases, CanTruthTable, ::testing::ValuesIn(kCanCases),
                         [](const ::testing::TestParamInfo<CanCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// autoEditBefore is the view's AutoEdit set before binding; autoEdit is the expected value
// afterwards on both the view and the data's source.
struct AttributeCase
{
    const char* name;
    const char* attributes;
    bool autoEditBefore;
    bool autoEdit;
    bool filterEditShown;
    bool chartShown;
    bool printing;
    bool selectShown;
    const char* multiSelectField;
};

// The cases show that a missing AutoEdit attribute keeps the earlier value (true stays true, false
// stays false), while an unreadable value such as "maybe" gives false. "1" counts as true for
// ShowGridChart, and a MultiSelectField naming an absent field is still stored but does not show
// the select actions.
const AttributeCase kAttributeCases[] = {
    {"none", "", true, true, false, false, false, false, ""},
    {"auto edit true", "AutoEdit=True", false, true, false, false, false, false, ""},
    {"auto edit unreadable", "AutoEdit=maybe", true, false, false, false, false, false, ""},
    {"filter edit and chart", "ShowFilterEdit=True;ShowGridChart=1", false, false, true, true, false, false,
     ""},
    {"filter edit off", "ShowFilterEdit=False", false, false, false, false, false, false, ""},
    {"reporter names", "ReporterNames=处方", false, false, false, false, true, false, ""},
    {"multi-select", "MultiSelectField=Selected", false, false, false, false, false, true, "Selected"},
    {"multi-select missing field", "MultiSelectField=Nothing", false, false, false, false, false, false,
     "Nothing"},
};

class BindingAttributes : public DataViewFixture, public ::testing::WithParamInterface<AttributeCase>
{
};

TEST_P(BindingAttributes, SetViewDataAppliesTableAttributes)
{
    const AttributeCase& c = GetParam();
    auto view = View();
    view->SetAutoEdit(c.autoEditBefore);
    // Each table starts open with one row, so binding has no reason to query it, which is checked
    // at the end.
    auto data = LocalData(QString::fromUtf8(c.attributes), {"张三/A/0"});
    view->SetViewData(data.get());
    EXPECT_EQ(view->AutoEdit(), c.autoEdit);
    EXPECT_EQ(data->Source()->AutoEdit(), c.autoEdit);
    EXPECT_EQ(view->FilterEditItem()->Visible(), c.filterEditShown);
    EXPECT_EQ(view->ChartAction()->isVisible(), c.chartShown);
    EXPECT_EQ(view->Printing(), c.printing);
    EXPECT_EQ(view->PrintAction()->isVisible(), c.printing);
    EXPECT_EQ(view->MultiSelectField(), QString::fromLatin1(c.multiSelectField));
    for (const TAction* a : {view->SelectAllAction(), view->SelectNoneAction(), view->SelectInverseAction()})
        EXPECT_EQ(a->isVisible(), c.selectShown);
    // The log check is tied to the case name: only the case whose name contains "missing" expects
    // the message, so renaming cases changes what is asserted.
    EXPECT_EQ(LogText().contains(QStringLiteral("多选字段不存在")),
              QString::fromLatin1(c.name).contains("missing"));
    EXPECT_EQ(data->Refreshes, 0) << "an open table is not queried again";
}

INSTANTIATE_TEST_SUITE_P(Cases, BindingAttributes, ::testing::ValuesIn(kAttributeCases),
                         [](const ::testing::TestParamInfo<AttributeCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// Binding a closed table queries it once and leaves it active. Binding the same data again does
// not query it a second time. Once the data is destroyed, the view drops its pointer.
TEST_F(Fixture, BindingAClosedTableQueriesItOnceAndAFreedDataIsForgotten)
{
    auto view = View();
    auto data = LocalData(QString());
    data->Close();
    view->SetViewData(data.get());
    EXPECT_EQ(data->Refreshes, 1);
    EXPECT_TRUE(data->Table()->Active());
    view->SetViewData(data.get());
    EXPECT_EQ(data->Refreshes, 1);
    data.reset();
    EXPECT_EQ(view->ViewData(), nullptr);
    EXPECT_FALSE(view->CanNavigate());
    // Passes by returning: with no data, a move is a no-op rather than a crash.
    view->GoNext(); // no data: nothing to move
}

TEST_F(Fixture, ATableWithoutKeyFieldsStillBinds)
{
    auto view = View();
    // MultiSelectField works even though the table declares no key fields, as the assert below
    // confirms.
    auto data = LocalData(QStringLiteral("MultiSelectField=Selected"), {"张三/A/0", "李四/B/0"});
    ASSERT_TRUE(data->KeyFieldNames().isEmpty());
    // Turns the editing, inserting and deleting switches on together (see the last test), so edit
    // and save below are allowed.
    view->SetDataEditing(true);
    view->SetViewData(data.get());
    view->SelectAll();
    EXPECT_EQ(Selected(data.get()), QStringList({"张三", "李四"}));
    view->DataEdit();
    view->DataSave();
    // Visible fields come back comma-joined in the table's field order, including the multi-select
    // field.
    EXPECT_EQ(view->GetVisibleFields(), QStringLiteral("ID,Name,Category,Selected"));
}

// expected is "route:text" as the data records it in Calls: "local" or "server", then the filter
// text.
struct FilterRouteCase
{
    const char* attributes;
    const char* expected;
};

// Only "True" sends the filter to the server; an absent, false or unreadable value filters
// locally. Clearing with the edit's button sends the same route again with empty text, e.g.
// "server:".
TEST_F(Fixture, FilterEditRoutesByFilterFromServerAndClears)
{
    const FilterRouteCase cases[] = {
        {"", "local:挂"},
        {"FilterFromServer=False", "local:挂"},
        {"FilterFromServer=True", "server:挂"},
        {"FilterFromServer=nonsense", "local:挂"},
    };
    for (const FilterRouteCase& c : cases) {
        SCOPED_TRACE(c.attributes);
        auto view = View();
        auto data = LocalData(QString::fromLatin1(c.attributes), {"挂号/A/0"});
        view->SetViewData(data.get());
        view->SetFilterText(QStringLiteral("挂"));
        EXPECT_EQ(data->Calls, QStringList({QString::fromUtf8(c.expected)}));
        data->Calls.clear();
        view->FilterEdit()->ClickButton();
        EXPECT_EQ(view->FilterText(), QString());
        // Keeps the route and appends the colon, e.g. "server:挂" becomes "server:", the call
        // clearing the filter should record.
        EXPECT_EQ(data->Calls,
                  QStringList({QString::fromUtf8(c.expected).section(QLatin1Char(':'), 0, 0) + ':'}));
    }
}

// Typing one character filters the open table locally, so two of the three rows stay. Delete
// empties the whole edit, not one character, which brings all three back. Longer text is cut to 20
// characters.
TEST_F(Fixture, FilterEditFiltersLocallyTakesTwentyCharactersAndDelClears)
{
    auto view = View();
    auto data = LocalData(QStringLiteral("ShowFilterEdit=True"), {"挂号/A/0", "化验/A/0", "挂账/B/0"});
    view->SetViewData(data.get());
    QLineEdit* line = view->FilterEdit()->LineEdit();
    line->setFocus();
    // Key code 0 with text: only the text is delivered, as when an input method commits a
    // character.
    QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("挂"));
    QApplication::sendEvent(line, &typed);
    EXPECT_EQ(view->FilterText(), QStringLiteral("挂"));
    EXPECT_EQ(data->RecordCount(), 2);
    Key(line, Qt::Key_Delete);
    EXPECT_EQ(view->FilterText(), QString());
    EXPECT_EQ(data->RecordCount(), 3);
    view->SetFilterText(QString(25, QLatin1Char('x')));
    EXPECT_EQ(view->FilterText().size(), 20);
    EXPECT_EQ(view->FilterEdit()->ClearButton()->text(), QStringLiteral("×"));
}

TEST_F(Fixture, FilterEditKeysNavigateAndEnterNeedsACurrentRecord)
{
    struct KeyCase
    {
        int start; // 1-based record before the key
        int key;
        Qt::KeyboardModifiers modifiers;
        int after;
    };
    // Down and Up move one record, Ctrl+Down and Ctrl+Up jump to the last and first record, and
    // Alt+Down leaves the position alone. Starts are 1-based record numbers out of four rows.
    const KeyCase cases[] = {
        {2, Qt::Key_Down, Qt::NoModifier, 3},      {2, Qt::Key_Up, Qt::NoModifier, 1},
        {2, Qt::Key_Down, Qt::ControlModifier, 4}, {3, Qt::Key_Up, Qt::ControlModifier, 1},
        {2, Qt::Key_Down, Qt::AltModifier, 2}, // not one of the edit's keys
    };
    auto view = View();
    auto data = LocalData(QString(), {"a/A/0", "b/A/0", "c/A/0", "d/A/0"});
    view->SetViewData(data.get());
    QLineEdit* line = view->FilterEdit()->LineEdit();
    for (const KeyCase& c : cases) {
        data->Table()->SetRecNo(c.start);
        Key(line, c.key, c.modifiers);
        EXPECT_EQ(data->Table()->RecNo(), c.after) << "key " << c.key << " from " << c.start;
    }
    // The navigation event replaces the move.
    QList<TNavigateAction> asked;
    // With a handler set, the keys are reported to it as naLast and naPrior and the record does
    // not move.
    view->OnNavigateData = [&](QObject* sender, TNavigateAction a) {
        EXPECT_EQ(sender, view.get());
        asked << a;
    };
    data->Table()->SetRecNo(2);
    Key(line, Qt::Key_Down, Qt::ControlModifier);
    Key(line, Qt::Key_Up);
    EXPECT_EQ(asked, QList<TNavigateAction>({naLast, naPrior}));
    EXPECT_EQ(data->Table()->RecNo(), 2);
    // Cleared so that later key presses no longer call a lambda that captures this test's locals.
    view->OnNavigateData = nullptr;

    // Enter reaches OnFilterPressEnter, with the filter edit as sender, only while the filtered
    // table has a current record. After "zzz" matches nothing, the count stays at 1.
    int entered = 0;
    view->OnFilterPressEnter = [&](QObject* sender) {
        EXPECT_EQ(sender, view->FilterEdit());
        ++entered;
    };
    Key(line, Qt::Key_Return);
    EXPECT_EQ(entered, 1);
    view->SetFilterText(QStringLiteral("zzz")); // nothing left after the filter
    Key(line, Qt::Key_Return);
    EXPECT_EQ(entered, 1);
}

TEST_F(Fixture, BulkSelectionWithAndWithoutACategory)
{
    auto view = View();
    // Each row gives Name, Category and the Selected flag, and Selected() lists the names whose
    // flag is set.
    auto data =
        LocalData(QStringLiteral("MultiSelectField=Selected"), {"a/A/0", "b/B/0", "c/A/1", "d/B/1", "e/A/0"});
    view->SetViewData(data.get());
    EXPECT_TRUE(view->SelectAllAction()->isVisible());

    view->SelectAll();
    EXPECT_EQ(Selected(data.get()), QStringList({"a", "b", "c", "d", "e"}));
    // Inverting after select-all clears every row; inverting again selects all, and SelectNone
    // then clears them.
    view->SelectInverse();
    EXPECT_EQ(Selected(data.get()), QStringList());
    view->SelectInverse();
    view->SelectNone();
    EXPECT_EQ(Selected(data.get()), QStringList());

    // With a category: select-all remembers the current record's category; the bulk
    // selections then touch only that category.
    view->SetMultiSelectCategoryField(QStringLiteral("Category"));
    data->Table()->SetRecNo(2); // category B
    view->SelectAll();
    EXPECT_EQ(Selected(data.get()), QStringList({"b", "d"}));
    EXPECT_EQ(data->Table()->RecNo(), 2) << "the position is restored";
    data->Table()->SetRecNo(1); // a category A record does not change the remembered value
    view->SelectInverse();
    EXPECT_EQ(Selected(data.get()), QStringList());
    data->Table()->SetRecNo(1);
    view->SelectAll();
    EXPECT_EQ(Selected(data.get()), QStringList({"a", "c", "e"}));
    view->SelectNone();
    EXPECT_EQ(Selected(data.get()), QStringList());
    EXPECT_EQ(view->GetMultiSelectCount(), 0);
}

// CheckSelected reports a failure by throwing rtl::Exception. No data and an empty table fail with
// the same message, a table without multi-select passes once it has a record, and multi-select
// needs at least one ticked row.
TEST_F(Fixture, CheckSelectedMessages)
{
    struct Case
    {
        const char* name;
        const char* attributes;
        QStringList rows;
        bool bind;
        const char* message; // empty: passes
    };
    const Case cases[] = {
        {"no data", "", {}, false, "选择错误"},
        {"empty table", "", {}, true, "选择错误"},
        {"records, no multi-select", "", {"a/A/0"}, true, ""},
        {"none ticked", "MultiSelectField=Selected", {"a/A/0", "b/A/0"}, true, "请进行选择"},
        {"one ticked", "MultiSelectField=Selected", {"a/A/0", "b/A/1"}, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = View();
        auto data = LocalData(QString::fromLatin1(c.attributes), c.rows);
        if (c.bind)
            view->SetViewData(data.get());
        QString message;
        try {
            // Only rtl::Exception is caught; any other exception escapes and fails the test.
            view->CheckSelected();
        } catch (const rtl::Exception& e) {
            message = e.Message();
        }
        EXPECT_EQ(message, QString::fromUtf8(c.message));
    }
}

// DataDelete asks through ModalSeam, which answers from the queued result. No keeps both rows and
// returns false, and the question text starts with the view's caption. With false passed, a row is
// deleted with no answer queued.
TEST_F(Fixture, DeleteAsksWithTheViewCaption)
{
    auto view = View();
    view->SetCaption(QStringLiteral("病人"));
    auto data = LocalData(QString(), {"a/A/0", "b/A/0"});
    view->SetViewData(data.get());
    rtl::ModalSeam::PushResult(QMessageBox::No);
    EXPECT_FALSE(view->DataDelete());
    EXPECT_EQ(data->RecordCount(), 2);
    ASSERT_EQ(rtl::ModalSeam::History().size(), 1);
    EXPECT_EQ(rtl::ModalSeam::History()[0].text, QStringLiteral("病人: 确定删除数据吗?"));
    EXPECT_EQ(rtl::ModalSeam::History()[0].caption, QStringLiteral("询问"));
    rtl::ModalSeam::PushResult(QMessageBox::Yes);
    EXPECT_TRUE(view->DataDelete());
    EXPECT_EQ(data->RecordCount(), 1);
    EXPECT_TRUE(view->DataDelete(false));
    EXPECT_EQ(data->RecordCount(), 0);
}

TEST_F(Fixture, PrintSavesFirstAndNeverPrintsAnAbsentRecord)
{
    QList<std::pair<QString, bool>> printed;
    // The print hook checks that a pending insert was posted before printing, and records the Name
    // and dialog flag of each print.
    CustomDataPrintProc = [&](TCustomData* data, bool dialog) {
        EXPECT_EQ(data->Table()->State(), da::TDatasetState::dsBrowse) << "a pending edit is saved first";
        printed.append({data->AsString(QStringLiteral("Name")), dialog});
    };
    auto view = View();
    auto data = LocalData(QStringLiteral("ReporterNames=病历"));
    view->SetViewData(data.get());
    view->ViewActions()->UpdateActions();
    // With printing on, the action is enabled even on an empty table, yet triggering it prints
    // nothing without a current record.
    EXPECT_TRUE(view->PrintAction()->isEnabled()) << "printing on: enabled even on an empty table";
    view->PrintAction()->trigger();
    EXPECT_TRUE(printed.isEmpty()) << "no current record, nothing printed";

    // Leaves the new record unposted, so the print below must save it first for the hook's state
    // check to pass.
    data->Insert();
    data->SetAsString(QStringLiteral("Name"), QStringLiteral("张三"));
    view->ViewActions()->UpdateActions();
    EXPECT_TRUE(view->PrintAction()->isEnabled());
    view->PrintAction()->trigger();
    // The first print used the default dialog flag (true); DataPrint afterwards passes the new
    // setting, giving the two recorded entries.
    view->SetPrintWithDialog(false);
    view->DataPrint();
    EXPECT_EQ(printed, (QList<std::pair<QString, bool>>{{"张三", true}, {"张三", false}}));
}

TEST_F(Fixture, PeriodFormatsAndTheOneDate)
{
    auto view = View();
    TDataViewDateEdit* begin = view->BeginDateEdit();
    // The year-month format changes the display and edit formats of both edits and their item
    // captions.
    view->SetPeriodFormatYearMonth();
    EXPECT_EQ(begin->DisplayFormat(), QStringLiteral("yyyy年MM月"));
    EXPECT_EQ(view->EndDateEdit()->EditFormat(), QStringLiteral("yyyy-MM"));
    EXPECT_EQ(view->BeginDateItem()->Caption(), QStringLiteral("起始年月"));
    EXPECT_EQ(view->EndDateItem()->Caption(), QStringLiteral("结束年月"));
    view->SetBeginDate(QDateTime(QDate(2023, 2, 7), QTime(0, 0)));
    EXPECT_EQ(begin->text(), QStringLiteral("2023年02月"));
    // Switching to the year format reformats the date already held, so 2023-02-07 is shown as the
    // year alone.
    view->SetPeriodFormatYear();
    EXPECT_EQ(begin->text(), QStringLiteral("2023年"));
    EXPECT_EQ(view->EndDateItem()->Caption(), QStringLiteral("结束年份"));
    EXPECT_EQ(view->EndDateEdit()->EditFormat(), QStringLiteral("yyyy"));

    // Shows the period group with only the begin item and gives it a single-date caption.
    view->SetOnlyOneDate();
    EXPECT_TRUE(view->PeriodGroup()->Visible());
    EXPECT_FALSE(view->EndDateItem()->Visible());
    EXPECT_EQ(view->BeginDateItem()->Caption(), QStringLiteral("查询日期"));

    // The reader takes text typed but not yet taken.
    TDataViewDateEdit* end = view->EndDateEdit();
    end->SetFormats(QStringLiteral("yyyy-MM-dd"), QStringLiteral("yyyy-MM-dd"));
    end->findChild<QLineEdit*>()->setText(QStringLiteral("2024-05-06"));
    EXPECT_EQ(view->EndDate(), QDateTime(QDate(2024, 5, 6), QTime(0, 0)));
}

TEST_F(Fixture, ChartToggleEmbedsTheRegisteredChartView)
{
    auto view = View();
    auto data = LocalData(QStringLiteral("ShowGridChart=True"), {"a/A/0"});
    view->SetViewData(data.get());
    // The chart grid data view is built in; a registered class takes its place.
    EXPECT_EQ(FindDataViewClass(TDataViewType::dvChart).ClassName(), QStringLiteral("TChartGridDataView"));
    // Registering an empty class removes the registration, so the guard restores the built-in
    // chart view even if an ASSERT below ends the test early.
    RegisterDataViewClass(TDataViewType::dvChart, DataViewClassOf<TStubChartView>());
    struct Unregister
    {
        ~Unregister() { RegisterDataViewClass(TDataViewType::dvChart, {}); }
    } unregister;

    // The first toggle builds the registered chart view inside this view. It shares the same data,
    // its own tool bar is hidden, the chart item is shown and the content group is hidden.
    view->ChartAction()->trigger();
    auto* chart = qobject_cast<TStubChartView*>(view->ChartView());
    ASSERT_NE(chart, nullptr);
    EXPECT_FALSE(chart->isWindow());
    EXPECT_TRUE(chart->IsEmbedded());
    EXPECT_FALSE(chart->ToolBarGroup()->Visible());
    EXPECT_EQ(chart->ViewData(), data.get());
    EXPECT_TRUE(view->ChartAction()->isChecked());
    EXPECT_TRUE(view->ChartItem()->Visible());
    EXPECT_FALSE(view->ContentGroup()->Visible());

    // Toggling back reuses the same chart view instance and restores the content group.
    view->ToggleChart();
    EXPECT_EQ(view->ChartView(), chart) << "made once";
    EXPECT_FALSE(view->ChartAction()->isChecked());
    EXPECT_FALSE(view->ChartItem()->Visible());
    EXPECT_TRUE(view->ContentGroup()->Visible());
}

TEST_F(Fixture, ViewClassesByTypeAndTheDefaultViewTypeFallback)
{
    EXPECT_EQ(GetDataViewClass(TDataViewType::dvForm).ClassName(), QStringLiteral("TFormDataView"));
    // A type value outside the known kinds falls back to the form view class.
    EXPECT_EQ(GetDataViewClass(TDataViewType(9)).ClassName(), QStringLiteral("TFormDataView"));
    // The tree and pivot views are built in; a registered class goes before them.
    EXPECT_EQ(GetDataViewClass(TDataViewType::dvTree).ClassName(), QStringLiteral("TTreeDataView"));
    EXPECT_EQ(GetDataViewClass(TDataViewType::dvPivot).ClassName(), QStringLiteral("TPivotDataView"));
    // A registration overrides the built-in class for its kind, and registering an empty class
    // brings the built-in one back.
    RegisterDataViewClass(TDataViewType::dvPivot, DataViewClassOf<TStubChartView>());
    EXPECT_EQ(GetDataViewClass(TDataViewType::dvPivot).ClassName(), QStringLiteral("TStubChartView"));
    RegisterDataViewClass(TDataViewType::dvPivot, {});
    EXPECT_EQ(GetDataViewClass(TDataViewType::dvPivot).ClassName(), QStringLiteral("TPivotDataView"));
    // Every kind has a built-in class; a registered one goes before it.
    RegisterDataViewClass(TDataViewType::dvChart, DataViewClassOf<TStubChartView>());
    EXPECT_EQ(GetDataViewClass(TDataViewType::dvChart).ClassName(), QStringLiteral("TStubChartView"));
    RegisterDataViewClass(TDataViewType::dvChart, {});
    const std::pair<TDataViewType, const char*> builtIn[] = {
        {TDataViewType::dvGrid, "TTableGridDataView"}, {TDataViewType::dvBand, "TBandGridDataView"},
        {TDataViewType::dvCard, "TCardGridDataView"},  {TDataViewType::dvChart, "TChartGridDataView"},
        {TDataViewType::dvTree, "TTreeDataView"},      {TDataViewType::dvPivot, "TPivotDataView"},
        {TDataViewType::dvForm, "TFormDataView"}};
    for (const auto& [kind, name] : builtIn)
        EXPECT_EQ(GetDataViewClass(kind).ClassName(), QLatin1String(name))
            << DataViewTypeName(kind).toStdString();

    struct Case
    {
        const char* attribute;
        TDataViewType type;
        bool logged;
    };
    // DefaultViewType is read with spaces trimmed and case ignored, so " dvform " gives dvForm. An
    // unknown name or a number gives dvGrid and logs; an absent attribute gives dvGrid silently.
    const Case cases[] = {
        {"", TDataViewType::dvGrid, false},
        {"DefaultViewType=dvPivot", TDataViewType::dvPivot, false},
        {"DefaultViewType= dvform ", TDataViewType::dvForm, false},
        {"DefaultViewType=dvSpreadsheet", TDataViewType::dvGrid, true},
        {"DefaultViewType=7", TDataViewType::dvGrid, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        AppCore->Logger()->Write(QStringLiteral("mark"), mtDebug, 0);
        auto data = LocalData(QString::fromLatin1(c.attribute));
        EXPECT_EQ(DataViewTypeOf(data.get()), c.type);
        EXPECT_EQ(LogText().contains(QStringLiteral("未知的视图类型")), c.logged) << LogText().toStdString();
    }
}

// Names match only whole list entries, ignoring case and surrounding spaces, with ';' or ',' as
// separators. A blank name never matches, even when the list ends in an empty entry.
TEST_F(Fixture, FieldNamesAreMatchedWhole)
{
    struct Case
    {
        const char* list;
        const char* name;
        bool listed;
    };
    const Case cases[] = {
        {"ShortName;Code", "Name", false},
        {"ShortName;Code", "ShortName", true},
        {" ShortName ; code ", "Code", true},
        {"Name,Code", "code", true},
        {"Code", "Cod", false},
        {"", "Code", false},
        {"Code;", " ", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FieldNameListed(QString::fromLatin1(c.list), QString::fromLatin1(c.name)), c.listed)
            << c.list << " / " << c.name;

    auto view = View();
    auto data = LocalData(QString(), {"a/A/0"});
    view->SetViewData(data.get());
    // Names are matched without regard to case and stored in the field's own spelling,
    // comma-joined.
    view->SetVisibleFields(QStringLiteral("ID; category"));
    EXPECT_EQ(view->GetVisibleFields(), QStringLiteral("ID,Category"));
}

TEST_F(Fixture, LayoutIsKeptInTheUserSettings)
{
    rtl::TIniFile* ini = AppCore->UserIni();
    {
        auto data = LocalData(QString(), {"a/A/0"});
        auto view = View();
        view->SetViewData(data.get());
        // Data is declared before the view, so the view is destroyed first, while its data still
        // exists, and writes its content width to the user settings.
        view->Content->setMinimumWidth(321);
    }
    EXPECT_EQ(ini->ReadString(QStringLiteral("Patients"), QStringLiteral("ContentWidth"), QString()),
              QStringLiteral("321"));
    {
        auto data = LocalData(QString(), {"a/A/0"});
        auto view = View();
        view->SetViewData(data.get());
        // A new view bound to data reads the stored width back.
        EXPECT_EQ(view->Content->minimumWidth(), 321);
    }
    ini->WriteString(QStringLiteral("Patients"), QStringLiteral("ContentWidth"), QStringLiteral("wide"));
    {
        auto view = View();
        // Set before binding, so the unreadable stored text "wide" is what binding meets and
        // leaves unused.
        view->Content->setMinimumWidth(55);
        auto data = LocalData(QString(), {"a/A/0"});
        view->SetViewData(data.get());
        EXPECT_EQ(view->Content->minimumWidth(), 55) << "a stored text that is no number keeps the width";
        data.reset(); // the data goes first: the view saves nothing and touches nothing
    }
    // The stored text is unchanged because the view was destroyed after its data and saved
    // nothing.
    EXPECT_EQ(ini->ReadString(QStringLiteral("Patients"), QStringLiteral("ContentWidth"), QString()),
              QStringLiteral("wide"));
}

TEST_F(Fixture, HidingAnActionHidesTheItemOfItsButton)
{
    auto view = View();
    // Finds the layout item that holds the button bound to the given action, or null when no
    // button has that action.
    auto itemOf = [&](QAction* action) -> TdxLayoutItem* {
        for (TcxButton* b : view->findChildren<TcxButton*>())
            if (b->Action() == action)
                return view->ViewLayout()->FindItem(b);
        return nullptr;
    };
    ASSERT_NE(itemOf(view->QueryAction()), nullptr);
    // Turning a switch off hides the action and, with it, its button's layout item.
    view->SetQuerying(false);
    EXPECT_FALSE(view->QueryAction()->isVisible());
    EXPECT_FALSE(itemOf(view->QueryAction())->Visible());
    view->SetDataEditing(true);
    for (QAction* a :
         {(QAction*)view->InsertAction(), (QAction*)view->DeleteAction(), (QAction*)view->EditAction(),
          (QAction*)view->SaveAction(), (QAction*)view->CancelAction()})
        EXPECT_TRUE(itemOf(a)->Visible()) << a->text().toStdString();
    EXPECT_TRUE(view->Editing() && view->Inserting() && view->Deleting());
    // Sets the BTN_SHOWCAPTION bit and the text, so the button shows its caption next to its
    // image.
    view->ShowActionCaption(view->ExportAction(), QStringLiteral("导出Excel"));
    EXPECT_EQ(view->ExportAction()->Tag() & BTN_SHOWCAPTION, BTN_SHOWCAPTION);
    EXPECT_EQ(view->ExportAction()->text(), QStringLiteral("导出Excel"));
    // The button was built for its image alone; the caption must not be clipped.
    TcxButton* exportButton = nullptr;
    for (TcxButton* b : view->findChildren<TcxButton*>())
        if (b->Action() == view->ExportAction())
            exportButton = b;
    ASSERT_NE(exportButton, nullptr);
    EXPECT_EQ(exportButton->text(), QStringLiteral("导出Excel"));
    // The button must be at least as wide as its caption plus its icon, so the caption is not
    // clipped when added to an image-only button.
    EXPECT_GE(exportButton->width(),
              exportButton->fontMetrics().horizontalAdvance(QStringLiteral("导出Excel")) +
                  exportButton->iconSize().width());
}

} // namespace

#include "CustomDataViewTest.moc"
