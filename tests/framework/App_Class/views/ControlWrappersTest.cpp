/*
 * Unit tests for the class unit's control wrappers. They cover the wrapper bookkeeping (one wrap
 * info per target, dropped when the target is freed or unwrapped, newest first when the wrapper
 * ends), the choice of a colour band by ColorNodeIndex, and the table colour wrapper, which turns
 * the table's ColorField, ColorNodes and ColorArray attributes into a cell decoration. They also
 * cover the popup menu wrapper, which appends column entries to a bar popup menu, and the globals
 * started and freed by InitializeApp_Class and FinalizeApp_Class. A probe wrapper logs each Wrap
 * and UnWrap to a string list so that order can be checked. Fixtures build a five-record table and
 * a grid view over it. Tests on the DevExpress module swap the global pointer for their own module
 * and put the old one back before returning.
 */
#include "framework/App_Class/views/ControlWrappers.h"
#include "framework/App_Class/views/ClassUnit.h"
#include "framework/App_Class/views/PopupEditors.h"

#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/gui/Styles.h"
#include "platform/rtl/Exceptions.h"
#include "platform/widgets/bars/BarManager.h"
#include "platform/widgets/dbeditors/EditProperties.h"
#include "platform/widgets/gridbase/GridHooks.h"
#include "platform/widgets/tableview/GridColumn.h"
#include "platform/widgets/tableview/GridTableView.h"
#include "platform/widgets/treelist/TreeList.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTableView>
#include <QWidget>

#include <memory>

using da::TDADataType;

namespace {

// ---- wrapper bookkeeping ----------------------------------------------------------------

// Records every Wrap and UnWrap, and whether the target still lived at UnWrap.
struct TProbeWrapInfo : TWrapInfo
{
    // m_log is not owned and must outlive the info. It can be pointed elsewhere, as the
    // wrapper-end test does.
    TProbeWrapInfo(QObject* target, QStringList* log, int id) : TWrapInfo(target), m_log(log), m_id(id) {}
    // The destructor makes a last UnWrap call. Because UnWrap returns early once m_wrapped is
    // false, each info logs at most one unwrap, whether it was unwrapped earlier or only at
    // destruction.
    ~TProbeWrapInfo() override { TProbeWrapInfo::UnWrap(); }
    void Wrap() override
    {
        m_wrapped = true;
        m_log->append(QStringLiteral("wrap%1").arg(m_id));
    }
    void UnWrap() override
    {
        if (!m_wrapped)
            return;
        m_wrapped = false;
        // Target() coming back null records "gone". This shows whether the base class saw the
        // target freed before it unwrapped.
        m_log->append(QStringLiteral("unwrap%1:%2").arg(m_id).arg(Target() ? "live" : "gone"));
    }
    QStringList* m_log;
    int m_id;
    bool m_wrapped = false;
};

struct TProbeWrapper : TControlWrapper
{
    QStringList log;
    int made = 0;
    std::unique_ptr<TWrapInfo> CreateWrapInfo(QObject* target) override
    {
        // The pre-increment numbers the infos 1, 2, 3 in creation order. These are the ids that
        // appear in the log.
        return std::make_unique<TProbeWrapInfo>(target, &log, ++made);
    }
};

TEST(ControlWrapperTest, WrappingAgainUnwrapsTheFirstBeforeRegisteringTheSecond)
{
    TProbeWrapper wrapper;
    QObject target;
    // Wrap returns the new info without calling its Wrap. The test calls it itself so that the log
    // starts with wrap1.
    wrapper.Wrap(&target)->Wrap();
    wrapper.log.append(QStringLiteral("second"));
    TWrapInfo* second = wrapper.Wrap(&target);
    EXPECT_EQ(wrapper.WrapCount(), 1);
    EXPECT_EQ(wrapper.FindWrapInfo(&target), second);
    EXPECT_EQ(second->Wrapper(), &wrapper);
    // "second" comes before "unwrap1:live", so the first info is unwrapped inside the second Wrap
    // call while the target still lives. No wrap2 appears because the second info's Wrap is never
    // called.
    EXPECT_EQ(wrapper.log, QStringList({"wrap1", "second", "unwrap1:live"}));
}

TEST(ControlWrapperTest, FreeingATargetOrUnwrappingRemovesOnlyItsWrapInfo)
{
    TProbeWrapper wrapper;
    auto* freed = new QObject;
    QObject dropped, kept, never;
    wrapper.Wrap(freed)->Wrap();
    wrapper.Wrap(&dropped)->Wrap();
    wrapper.Wrap(&kept)->Wrap();
    // The three infos are numbered 1 for freed, 2 for dropped and 3 for kept.
    delete freed; // its wrap info goes without touching the freed object
    EXPECT_EQ(wrapper.WrapCount(), 2);
    EXPECT_EQ(wrapper.FindWrapInfo(freed), nullptr);
    wrapper.Unwrap(&dropped);
    wrapper.Unwrap(&never); // never wrapped: nothing happens
    EXPECT_EQ(wrapper.WrapCount(), 1);
    EXPECT_NE(wrapper.FindWrapInfo(&kept), nullptr);
    // Info 1 logged gone because its target was deleted, and info 2 logged live through Unwrap.
    // Info 3 stays wrapped, and Unwrap of a target never wrapped adds nothing.
    EXPECT_EQ(wrapper.log, QStringList({"wrap1", "wrap2", "wrap3", "unwrap1:gone", "unwrap2:live"}));
}

// A widget announces its end from its own destructor, while guarded pointers still hold it:
// the wrap info must not take it for a living one.
TEST(ControlWrapperTest, AFreedWidgetIsGoneForItsWrapInfo)
{
    TProbeWrapper wrapper;
    auto* freed = new QWidget;
    wrapper.Wrap(freed)->Wrap();
    delete freed;
    // The count drops to zero through the widget's destruction alone, with no Unwrap call.
    EXPECT_EQ(wrapper.WrapCount(), 0);
    EXPECT_EQ(wrapper.log, QStringList({"wrap1", "unwrap1:gone"}));
}

TEST(ControlWrapperTest, WrapperEndUnwrapsLivingTargetsNewestFirst)
{
    QStringList log;
    QObject a, b;
    {
        TProbeWrapper wrapper;
        wrapper.Wrap(&a)->Wrap();
        wrapper.Wrap(&b)->Wrap();
        // Route the records to a list that outlives the wrapper.
        for (QObject* target : {&a, &b})
            static_cast<TProbeWrapInfo*>(wrapper.FindWrapInfo(target))->m_log = &log;
    }
    // The wrapper's destruction unwraps b (info 2) before a (info 1), both still alive.
    EXPECT_EQ(log, QStringList({"unwrap2:live", "unwrap1:live"}));
    // The targets are no longer watched: freeing them later reaches no freed wrapper.
}

// ---- colour nodes -----------------------------------------------------------------------

TEST(ColorNodesTest, FirstNodeNotBelowTheValueChoosesTheColour)
{
    // The nodes are text, yet a numeric value is compared as a number. 10 and 60 are not above 60,
    // so index 0. 60.5 and 90 fall to 90, so index 1. 91 is above the last node and Null matches
    // nothing, so both give -1.
    const std::vector<rtl::Variant> numbers{rtl::Variant(QStringLiteral("60")),
                                            rtl::Variant(QStringLiteral("90"))};
    // Text values compare as text: A and B reach node B (index 0), C and M reach node M (index 1),
    // and Z is past every node (-1).
    const std::vector<rtl::Variant> texts{rtl::Variant(QStringLiteral("B")),
                                          rtl::Variant(QStringLiteral("M"))};
    struct Case
    {
        rtl::Variant value;
        const std::vector<rtl::Variant>* nodes;
        int expected;
    };
    const Case cases[] = {
        {rtl::Variant(10), &numbers, 0},
        {rtl::Variant(60), &numbers, 0},
        {rtl::Variant(60.5), &numbers, 1},
        {rtl::Variant(90), &numbers, 1},
        {rtl::Variant(91), &numbers, -1},
        {rtl::Null(), &numbers, -1},
        {rtl::Variant(QStringLiteral("A")), &texts, 0},
        {rtl::Variant(QStringLiteral("B")), &texts, 0},
        {rtl::Variant(QStringLiteral("C")), &texts, 1},
        {rtl::Variant(QStringLiteral("M")), &texts, 1},
        {rtl::Variant(QStringLiteral("Z")), &texts, -1},
        {rtl::Variant(5), &texts, -1}, // text nodes that are no numbers never match a number
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColorNodeIndex(c.value, *c.nodes), c.expected) << rtl::VarToStr(c.value).toStdString();
}

// ---- row colouring of views -------------------------------------------------------------

// Name and Score, five records; the table attributes configure the colouring.
struct ColourFixture : ::testing::Test
{
    da::TDADataTable table;
    // Declared after table, so it is built from an already constructed table; members initialize
    // in declaration order.
    da::TDADataSource source{nullptr, &table};
    // With the nodes 60;90 these scores give red for rows 0 and 1 (10, 60), yellow for rows 2 and
    // 3 (61, 90) and no colour for row 4 (95).
    const int scores[5] = {10, 60, 61, 90, 95};

    void SetUp() override
    {
        table.AddField(QStringLiteral("Name"), TDADataType::datString, 20);
        table.AddField(QStringLiteral("Score"), TDADataType::datInteger);
        table.Open();
        for (int i = 0; i < 5; ++i) {
            table.Append();
            table.Fields(0)->SetAsString(QStringLiteral("N%1").arg(i));
            table.Fields(1)->SetAsString(QString::number(scores[i]));
            table.Post();
        }
        // The attributes are read when a view is wrapped, so tests change them before calling
        // Wrap.
        table.CustomAttributes().SetValues(QStringLiteral("ColorField"), QStringLiteral("Score"));
        table.CustomAttributes().SetValues(QStringLiteral("ColorNodes"), QStringLiteral("60;90"));
        table.CustomAttributes().SetValues(QStringLiteral("ColorArray"), QStringLiteral("clRed;clYellow"));
    }

    std::unique_ptr<TcxGridDBTableView> MakeView(bool withScore = true)
    {
        auto view = std::make_unique<TcxGridDBTableView>();
        view->BeginUpdate();
        view->SetDataSource(&source);
        // Without the Score column the view shows only Name; the no-column case uses this.
        for (int f = 0; f < (withScore ? 2 : 1); ++f)
            view->CreateColumn()->SetFieldName(table.Fields(f)->Name());
        view->EndUpdate();
        return view;
    }

    // Runs the view's decoration chain on an empty style for one cell. An invalid QColor means no
    // decorator set a background.
    static QColor Background(TcxCellDecorationChain& chain, int row, int column, bool selected = false)
    {
        TcxCellContext cell;
        cell.Row = row;
        cell.Column = column;
        cell.Selected = selected;
        TcxCellStyle style;
        chain.Decorate(cell, style);
        return style.Background;
    }
};

TEST_F(ColourFixture, BandsSixtyAndNinetyColourEveryCellOfTheRowRedAndYellow)
{
    TTableViewColorWrapper wrapper;
    auto view = MakeView();
    auto* info = static_cast<TTableColorWrapInfo*>(wrapper.Wrap(view.get()));
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->Installed());
    EXPECT_EQ(info->Colors(), std::vector<gui::TColor>({gui::clRed, gui::clYellow}));
    // Row 4 (score 95) expects an invalid QColor: no band covers it.
    const QColor expected[5] = {Qt::red, Qt::red, Qt::yellow, Qt::yellow, QColor()};
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 2; ++column)
            EXPECT_EQ(Background(view->CellDecorations(), row, column), expected[row])
                << row << "," << column;
    }
    // Selected cells and cells of a column with its own content style keep their look.
    EXPECT_FALSE(Background(view->CellDecorations(), 0, 0, true).isValid());
    // Column 0 gets its own content style. Its cell then keeps its look, while column 1 in the
    // same row still turns red.
    gui::TcxStyle own;
    view->Columns(0)->Styles().Content = &own;
    EXPECT_FALSE(Background(view->CellDecorations(), 0, 0).isValid());
    EXPECT_EQ(Background(view->CellDecorations(), 0, 1), QColor(Qt::red));
    // The style is dropped again so the later check on column 0 sees the plain column.
    view->Columns(0)->Styles().Content = nullptr;

    // A changed value is read at paint time.
    table.First();
    // Row 0's score becomes 100, above the last node. Its cell loses the colour, so values are
    // read when painting, not when wrapping.
    table.Edit();
    table.Fields(1)->SetAsString(QStringLiteral("100"));
    table.Post();
    EXPECT_FALSE(Background(view->CellDecorations(), 0, 0).isValid());
}

TEST_F(ColourFixture, TextNodesColourEqualAndEarlierTexts)
{
    table.CustomAttributes().SetValues(QStringLiteral("ColorField"), QStringLiteral("Name"));
    table.CustomAttributes().SetValues(QStringLiteral("ColorNodes"), QStringLiteral("N0;N2"));
    // With names N0 to N4 and the nodes N0;N2, row 0 takes the first colour, rows 1 and 2 the
    // second, and rows 3 and 4 are past the last node and stay uncoloured.
    table.CustomAttributes().SetValues(QStringLiteral("ColorArray"), QStringLiteral("clBlue;$0000FF00"));
    TTableViewColorWrapper wrapper;
    auto view = MakeView();
    ASSERT_NE(wrapper.Wrap(view.get()), nullptr);
    const QColor expected[5] = {Qt::blue, QColor(0, 255, 0), QColor(0, 255, 0), QColor(), QColor()};
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(Background(view->CellDecorations(), row, 1), expected[row]) << row;
}

TEST_F(ColourFixture, WrapsOnlyWhenTheAttributesAgree)
{
    struct Case
    {
        const char* name;
        QString colorField, nodes, colors;
        bool scoreColumn;
        bool wrapped, installed;
    };
    // Only a missing ColorField leaves Wrap returning no info at all. Every other disagreement
    // between nodes, colours and columns still wraps but installs no decoration.
    const Case cases[] = {
        {"no ColorField", "", "60;90", "clRed;clYellow", true, false, false},
        {"three nodes, two colours", "Score", "60;90;100", "clRed;clYellow", true, true, false},
        {"no nodes", "Score", "", "", true, true, false},
        {"an unreadable colour", "Score", "60;90", "clRed;notacolour", true, true, false},
        {"no column of the field", "Score", "60;90", "clRed;clYellow", false, true, false},
        {"agreeing", "Score", "60;90", "clRed;clYellow", true, true, true},
    };
    for (const Case& c : cases) {
        table.CustomAttributes().SetValues(QStringLiteral("ColorField"), c.colorField);
        table.CustomAttributes().SetValues(QStringLiteral("ColorNodes"), c.nodes);
        table.CustomAttributes().SetValues(QStringLiteral("ColorArray"), c.colors);
        TTableViewColorWrapper wrapper;
        auto view = MakeView(c.scoreColumn);
        auto* info = static_cast<TTableColorWrapInfo*>(wrapper.Wrap(view.get()));
        EXPECT_EQ(info != nullptr, c.wrapped) << c.name;
        EXPECT_EQ(info && info->Installed(), c.installed) << c.name;
        // The view's chain holds exactly one decoration when installed and none otherwise.
        EXPECT_EQ(view->CellDecorations().Count(), c.installed ? 1 : 0) << c.name;
    }
}

TEST_F(ColourFixture, WrappingAgainFreeingAndUnwrappingTakeTheDecorationOff)
{
    TTableViewColorWrapper wrapper;
    auto view = MakeView();
    wrapper.Wrap(view.get());
    // Wrapping the same view twice replaces its info instead of adding a second decoration.
    wrapper.Wrap(view.get());
    EXPECT_EQ(view->CellDecorations().Count(), 1);
    EXPECT_EQ(wrapper.WrapCount(), 1);

    // A table that lost its ColorField: wrapping again removes the old colouring.
    table.CustomAttributes().SetValues(QStringLiteral("ColorField"), QString());
    // With no ColorField, Wrap returns null and also takes off the colouring the earlier wrap had
    // installed.
    EXPECT_EQ(wrapper.Wrap(view.get()), nullptr);
    EXPECT_EQ(view->CellDecorations().Count(), 0);
    EXPECT_EQ(wrapper.WrapCount(), 0);

    table.CustomAttributes().SetValues(QStringLiteral("ColorField"), QStringLiteral("Score"));
    wrapper.Wrap(view.get());
    // Freeing the view removes its info from the wrapper.
    view.reset();
    EXPECT_EQ(wrapper.WrapCount(), 0);

    auto other = MakeView();
    {
        TTableViewColorWrapper shortLived;
        shortLived.Wrap(other.get());
        EXPECT_EQ(other->CellDecorations().Count(), 1);
    }
    // The wrapper's end takes its decoration off a view that outlives it.
    EXPECT_EQ(other->CellDecorations().Count(), 0);
}

TEST_F(ColourFixture, TreeListsAreColouredThroughTheirOwnChain)
{
    TcxDBTreeList tree;
    tree.SetDataSource(&source);
    tree.CreateColumn()->SetFieldName(QStringLiteral("Score"));
    TTableViewColorWrapper wrapper;
    auto* info = static_cast<TTableColorWrapInfo*>(wrapper.Wrap(&tree));
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->Installed());
    // Row 2 holds the score 61, which lies in the second band, so yellow. Column 0 is the tree's
    // only column, Score.
    EXPECT_EQ(Background(tree.CellDecorations(), 2, 0), QColor(Qt::yellow));
    wrapper.Unwrap(&tree);
    EXPECT_TRUE(tree.CellDecorations().IsEmpty());
}

TEST_F(ColourFixture, BuiltViewsAreWrappedBeforeTheEarlierHandlerRuns)
{
    // The global module pointer is swapped for this test's own module and restored at the end.
    TDevExpressModule* saved = DevExpress;
    auto module = std::make_unique<TDevExpressModule>();
    DevExpress = module.get();
    auto view = MakeView();
    int earlierCalls = 0;
    int decorationsSeen = -1;
    // This handler is set before the wrapper exists. Because the wrapper runs its wrap first, the
    // earlier handler already sees one decoration.
    module->OnGridViewBuilt = [&](QObject* built) {
        ++earlierCalls;
        decorationsSeen = static_cast<TcxGridDBTableView*>(built)->CellDecorations().Count();
    };
    {
        TTableViewColorWrapper wrapper;
        module->OnGridViewBuilt(view.get());
        EXPECT_EQ(earlierCalls, 1);
        EXPECT_EQ(decorationsSeen, 1);
        EXPECT_EQ(wrapper.WrapCount(), 1);
    }
    // A freed wrapper leaves the chain working.
    module->OnGridViewBuilt(view.get());
    EXPECT_EQ(earlierCalls, 2);
    DevExpress = saved;
}

// ---- the column menu --------------------------------------------------------------------

struct MenuFixture : ColourFixture
{
    std::unique_ptr<TcxGridDBTableView> view;
    TdxBarManager manager;
    std::unique_ptr<TdxBarPopupMenu> menu;

    void SetUp() override
    {
        ColourFixture::SetUp();
        view = MakeView();
        menu = std::make_unique<TdxBarPopupMenu>();
        menu->SetBarManager(&manager);
    }

    // Walks the slash-separated captions through submenus. If two entries share a caption, the
    // last one wins. It gives null when a caption is missing or a middle entry has no submenu.
    static QAction* Find(QMenu* in, const QString& path)
    {
        const QStringList parts = path.split(QLatin1Char('/'));
        QMenu* current = in;
        for (int i = 0; i < parts.size(); ++i) {
            QAction* found = nullptr;
            for (QAction* action : current->actions()) {
                if (action->text() == parts.at(i))
                    found = action;
            }
            if (!found)
                return nullptr;
            if (i == parts.size() - 1)
                return found;
            current = found->menu();
            if (!current)
                return nullptr;
        }
        return nullptr;
    }
};

TEST_F(MenuFixture, AMenuWithoutBarManagerIsRefusedAndKeepsItsEntries)
{
    TdxBarPopupMenu plain;
    TTableViewPopupMenuWrapper wrapper;
    // A menu with no bar manager makes WrapTableView fail an assertion, and no item links are
    // added.
    EXPECT_THROW(wrapper.WrapTableView(view.get(), &plain), rtl::EAssertionFailed);
    EXPECT_EQ(plain.ItemLinks().Count(), 0);
}

TEST_F(MenuFixture, EntriesFollowASeparatorAndActOnTheFocusedColumn)
{
    TdxBarButton* own = manager.AddButton(menu.get());
    own->SetCaption(QStringLiteral("刷新"));
    menu->ItemLinks().Add(own);
    TTableViewPopupMenuWrapper wrapper;
    wrapper.WrapTableView(view.get(), menu.get());

    QStringList captions;
    for (int i = 0; i < menu->ItemLinks().Count(); ++i)
        captions << menu->ItemLinks().Items(i).Item->Caption();
    // The separator at index 1 appears only because the menu already held an entry of its own. Its
    // caption is empty.
    EXPECT_EQ(captions, QStringList({"刷新", "", "排序方式", "分组框", "汇总栏", "汇总方式",
                                     "最佳宽度(所有列)", "最佳宽度", "对齐方式"}));
    EXPECT_TRUE(qobject_cast<TdxBarSeparator*>(menu->ItemLinks().Items(1).Item.data()));
    QMenu* shown = menu->Menu();

    // Nothing focused: the column entries do nothing.
    view->Site()->setCurrentIndex(QModelIndex());
    ASSERT_EQ(view->FocusedColumn(), nullptr);
    // With no focused column, triggering a column entry changes no column.
    Find(shown, QStringLiteral("汇总方式/计数(Count)"))->trigger();
    Find(shown, QStringLiteral("排序方式/降序"))->trigger();
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(view->Columns(c)->Summary().FooterKind, grid::TSummaryKind::skNone);
        EXPECT_EQ(view->Columns(c)->SortOrder(), soNone);
    }

    // The second column, Score, gets focus; the entries act only on it.
    view->SetFocusedColumn(view->Columns(1));
    ASSERT_EQ(view->FocusedColumn(), view->Columns(1));
    struct Case
    {
        const char* entry;
        std::function<bool(TcxGridColumn*)> holds;
    };
    const Case cases[] = {
        {"汇总方式/计数(Count)",
         [](TcxGridColumn* c) {
             // The Count entry sets both the footer and the group footer summary.
             return c->Summary().FooterKind == grid::TSummaryKind::skCount &&
                    c->Summary().GroupFooterKind == grid::TSummaryKind::skCount;
         }},
        {"汇总方式/平均值(Avg)",
         [](TcxGridColumn* c) {
             return c->Summary().FooterKind == grid::TSummaryKind::skAverage &&
                    c->Summary().GroupFooterKind == grid::TSummaryKind::skAverage;
         }},
        {"汇总方式/无(None)", [](TcxGridColumn* c) { return c->Summary() == TcxGridColumnSummary{}; }},
        {"排序方式/降序", [](TcxGridColumn* c) { return c->SortOrder() == soDescending; }},
        {"排序方式/升序", [](TcxGridColumn* c) { return c->SortOrder() == soAscending; }},
        {"排序方式/无", [](TcxGridColumn* c) { return c->SortOrder() == soNone; }},
        {"对齐方式/右对齐",
         [](TcxGridColumn* c) {
             return c->Properties() && c->Properties()->HorzAlignment == Qt::Alignment(Qt::AlignRight);
         }},
        {"对齐方式/居中",
         [](TcxGridColumn* c) {
             return c->Properties() && c->Properties()->HorzAlignment == Qt::Alignment(Qt::AlignHCenter);
         }},
    };
    // Cases run in order on the same column. Each checks only its own entry's effect, and that
    // focus stays and column 0 is untouched.
    for (const Case& c : cases) {
        QAction* action = Find(shown, QString::fromUtf8(c.entry));
        ASSERT_NE(action, nullptr) << c.entry;
        action->trigger();
        EXPECT_TRUE(c.holds(view->Columns(1))) << c.entry;
        EXPECT_EQ(view->FocusedColumn(), view->Columns(1)) << c.entry;
        EXPECT_EQ(view->Columns(0)->SortOrder(), soNone) << c.entry;
        EXPECT_EQ(view->Columns(0)->Summary().FooterKind, grid::TSummaryKind::skNone) << c.entry;
    }
}

TEST_F(MenuFixture, SwitchesToggleTheViewsPartsAndShowPressedWhileOn)
{
    TTableViewPopupMenuWrapper wrapper;
    wrapper.WrapTableView(view.get(), menu.get());
    // On an empty menu the entries start at index 0, with no leading separator.
    EXPECT_EQ(menu->ItemLinks().Items(0).Item->Caption(), QStringLiteral("排序方式")); // no separator first
    QAction* box = Find(menu->Menu(), QStringLiteral("分组框"));
    QAction* footer = Find(menu->Menu(), QStringLiteral("汇总栏"));
    ASSERT_TRUE(box && footer);
    // Compares with the starting value instead of assuming a default, then checks that the trigger
    // flips it.
    const bool boxWas = view->OptionsView().GroupByBox;
    EXPECT_EQ(box->isChecked(), boxWas);
    box->trigger();
    EXPECT_EQ(view->OptionsView().GroupByBox, !boxWas);
    EXPECT_EQ(box->isChecked(), !boxWas);
    EXPECT_FALSE(footer->isChecked());
    footer->trigger();
    EXPECT_TRUE(view->OptionsView().Footer);
    EXPECT_TRUE(footer->isChecked());
    // Changed elsewhere: the entry follows when the menu shows.
    view->OptionsView().Footer = false;
    // Showing the menu re-reads the view's options, so the check mark follows a change made
    // elsewhere.
    Q_EMIT menu->Menu()->aboutToShow();
    EXPECT_FALSE(footer->isChecked());

    // A freed view leaves the entries harmless.
    view.reset();
    // No expectation follows: the test passes if triggering entries after the view is freed raises
    // nothing.
    footer->trigger();
    Find(menu->Menu(), QStringLiteral("最佳宽度(所有列)"))->trigger();
}

// ---- the unit's globals -----------------------------------------------------------------

TEST(AppClassUnitTest, StartsTheWrappersOnTheBuilderAndFreesThemAgain)
{
    TDevExpressModule* saved = DevExpress;
    auto module = std::make_unique<TDevExpressModule>();
    DevExpress = module.get();
    // Initialization creates the three global wrappers and sets all three build handlers on the
    // module installed above.
    InitializeApp_Class();
    EXPECT_NE(TableViewPopupMenuWrapper, nullptr);
    EXPECT_NE(TableViewColorWrapper, nullptr);
    ASSERT_NE(PopupEditorWrapper, nullptr);
    EXPECT_TRUE(PopupEditorWrapper->IsRegistered(QStringLiteral("ageime")));
    EXPECT_TRUE(module->OnGridViewBuilt && module->OnTreeViewBuilt && module->OnPropertiesBuilt);
    FinalizeApp_Class();
    EXPECT_EQ(TableViewPopupMenuWrapper, nullptr);
    EXPECT_EQ(TableViewColorWrapper, nullptr);
    EXPECT_EQ(PopupEditorWrapper, nullptr);
    // The handlers outlive the wrappers harmlessly.
    TcxGridDBTableView view;
    // After Finalize, the handlers remain set and calling one with a view still returns normally.
    module->OnGridViewBuilt(&view);
    DevExpress = saved;
}

} // namespace
