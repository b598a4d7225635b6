// The tree list over a three-level department table: expansion, the focused node following
// the table both ways, Enter and Tab cycling, the key chain, footers and group footers, the
// Chinese menus, quick customisation, export and styles.
#include "platform/widgets/treelist/TreeList.h"

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DATableModel.h"
#include "platform/gui/SuiteTexts.h"
#include "platform/widgets/dbeditors/DBCheckDateMemoEdits.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using da::TDADataType;
using gui::SuiteText;
using gui::TSuiteText;

namespace {

// Field positions in the order SetUp adds them. The tree model's columns use the same numbers, so
// fName is model column 2 even though Name is shown first.
enum { fCode, fParent, fName, fBeds };

// Each test gets a seven-record table, and a tree bound to it through the source, with Code as the
// key field and Parent as the parent field. The tree has three columns, is watched by a fatal
// model tester, and is already shown on screen.
struct TreeListFixture : ::testing::Test
{
    da::TDADataTable table;
    da::TDADataSource source{nullptr, &table};
    std::unique_ptr<TcxDBTreeList> tree;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;

    void SetUp() override
    {
        table.AddField(QStringLiteral("Code"), TDADataType::datString, 10);
        table.AddField(QStringLiteral("Parent"), TDADataType::datString, 10);
        table.AddField(QStringLiteral("Name"), TDADataType::datString, 20)
            ->SetDisplayLabel(QStringLiteral("名称"));
        table.AddField(QStringLiteral("Beds"), TDADataType::datInteger);
        table.Open();
        // 1 医院 (2 内科 (4 一病区 12, 5 二病区 8), 3 外科 (6 三病区 20)), 7 门诊 with an unknown parent.
        Add("1", nullptr, "医院", 0);
        Add("2", "1", "内科", 0);
        Add("3", "1", "外科", 0);
        Add("4", "2", "一病区", 12);
        Add("5", "2", "二病区", 8);
        Add("6", "3", "三病区", 20);
        Add("7", "99", "门诊", 5);
        // The records sit in table rows 0 to 6 in the order added, so Node(3) is 一病区 and Node(6)
        // is 门诊. The table is put on its first record before the tree binds.
        table.First();
        // AutoEdit is on for the editing test, which writes a cell through the tree without
        // calling Edit itself.
        source.SetAutoEdit(true);

        tree = std::make_unique<TcxDBTreeList>();
        tree->resize(600, 400);
        tree->BeginUpdate();
        tree->SetDataSource(&source);
        tree->SetKeyField(QStringLiteral("Code"));
        tree->SetParentField(QStringLiteral("Parent"));
        // Columns are created in the order Name, Code, Beds, so Columns(0) is Name and Columns(1)
        // is Code. Parent gets no column.
        for (const char* name : {"Name", "Code", "Beds"}) {
            TcxDBTreeListColumn* c = tree->CreateColumn();
            c->SetFieldName(QLatin1String(name));
            c->SetWidth(120);
        }
        tree->OptionsView().Indicator = true;
        tree->EndUpdate();
        // The tester checks each model change against Qt's model rules and fails the test fatally
        // on the first breach.
        testers.push_back(std::make_unique<QAbstractItemModelTester>(
            tree->TreeModel(), QAbstractItemModelTester::FailureReportingMode::Fatal));
        tree->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tree.get()));
    }
    void TearDown() override
    {
        // The testers go before the tree so none outlives the model it watches.
        testers.clear();
        tree.reset();
    }
    // Appends and posts one record; a null parent leaves the Parent field unwritten, which makes
    // the record a root.
    void Add(const char* code, const char* parent, const char* name, int beds)
    {
        table.Append();
        table.Fields(fCode)->SetAsString(QLatin1String(code));
        if (parent)
            table.Fields(fParent)->SetAsString(QLatin1String(parent));
        table.Fields(fName)->SetAsString(QString::fromUtf8(name));
        table.Fields(fBeds)->SetAsInteger(beds);
        table.Post();
    }
    // Maps a table row to that record's tree index in the given model column, Name by default.
    QModelIndex Node(int record, int column = fName) const
    {
        return tree->TreeModel()->IndexOfSourceRow(record, column);
    }
    // Collects the menu's action texts, skipping separators.
    QStringList MenuTexts(QMenu* menu) const
    {
        QStringList out;
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                out << a->text();
        return out;
    }
};

} // namespace

TEST_F(TreeListFixture, ThreeLevelsAndExpansion)
{
    QTreeView* view = tree->View();
    EXPECT_EQ(tree->TreeModel()->rowCount(), 2); // 医院 and the orphan 门诊
    // ExpandFirstLevel opens the roots only: 医院 is open and its child 内科 stays closed.
    tree->ExpandFirstLevel();
    EXPECT_TRUE(view->isExpanded(Node(0, 0)));
    EXPECT_FALSE(view->isExpanded(Node(1, 0)));
    tree->FullExpand();
    EXPECT_TRUE(view->isExpanded(Node(1, 0)));
    // 一病区 sits two levels below the root 医院.
    EXPECT_EQ(tree->TreeModel()->Level(Node(3)), 2);
    tree->FullCollapse();
    EXPECT_FALSE(view->isExpanded(Node(0, 0)));
    // The columns show in their order with their captions.
    EXPECT_EQ(view->header()->visualIndex(fName), 0);
    EXPECT_EQ(view->header()->visualIndex(fCode), 1);
    // Parent has no tree column, so its header section is hidden.
    EXPECT_TRUE(view->header()->isSectionHidden(fParent));
    EXPECT_EQ(tree->TreeModel()->headerData(fName, Qt::Horizontal).toString(), QStringLiteral("名称"));
}

TEST_F(TreeListFixture, FocusFollowsTheTableBothWays)
{
    // changes counts each focused-node change, whichever side started it.
    int changes = 0;
    tree->OnFocusedNodeChanged = [&](QObject*) { ++changes; };
    // Locating Code 5 moves the table to row 4 (二病区). The tree focuses the same record and opens
    // 内科 to show it.
    ASSERT_TRUE(table.Locate(QStringLiteral("Code"), QStringLiteral("5")));
    EXPECT_EQ(tree->FocusedRecord(), 4);
    EXPECT_TRUE(tree->View()->isExpanded(Node(1, 0))); // its parents opened to show it
    // Moving the tree's current index to 三病区 moves the table to row 5.
    tree->View()->setCurrentIndex(Node(5));
    EXPECT_EQ(table.CurrentPosition(), 5);
    // More than one change, because focus moved from each side.
    EXPECT_GT(changes, 1);
    // SetFocusedRecord also reaches the root 门诊; it reports success and moves the table.
    EXPECT_TRUE(tree->SetFocusedRecord(6));
    EXPECT_EQ(table.CurrentPosition(), 6);
}

TEST_F(TreeListFixture, EnterAndTabCycleThroughCells)
{
    // With the tree fully expanded, the node after 医院 is 内科, and the node after 内科 is 一病区.
    tree->FullExpand();
    tree->View()->setFocus();
    tree->View()->setCurrentIndex(Node(0, fCode));
    // Enter moves along the visual column order Name, Code, Beds, here from Code to Beds.
    QTest::keyClick(tree->View(), Qt::Key_Return);
    EXPECT_EQ(tree->View()->currentIndex(), Node(0, fBeds));
    QTest::keyClick(tree->View(), Qt::Key_Return); // past the last cell: the next node's first
    EXPECT_EQ(tree->View()->currentIndex(), Node(1, fName));
    // Reaching the next node also moves the table to record 1.
    EXPECT_EQ(table.CurrentPosition(), 1);
    // With Code not focusable, Enter from Name jumps straight to Beds.
    tree->Columns(1)->Options().Focusing = false; // Code is skipped
    QTest::keyClick(tree->View(), Qt::Key_Return);
    EXPECT_EQ(tree->View()->currentIndex(), Node(1, fBeds));
    // Tab past the last cell goes on to the next node, 一病区, at Name, just as Enter does.
    QTest::keyClick(tree->View(), Qt::Key_Tab);
    EXPECT_EQ(tree->View()->currentIndex(), Node(3, fName));
}

TEST_F(TreeListFixture, EditingAndTheKeyChain)
{
    tree->FullExpand();
    tree->View()->setFocus();
    tree->View()->setCurrentIndex(Node(3, fName));
    // With editing off, a typed key opens no editor and focus stays on the view.
    QTest::keyClicks(tree->View(), QStringLiteral("a"));
    EXPECT_EQ(QApplication::focusWidget(), tree->View()); // not editable: nothing opens

    tree->OptionsData().Editing = true;
    bool taken = true;
    // The handler gets the table model's index for record 3, not the tree model's. While it
    // returns true it takes the key, and no editor opens.
    tree->EditKeyHandlers().Add([&](const TcxEditKeyContext& key) {
        EXPECT_EQ(key.Index.model(), tree->TableModel());
        EXPECT_EQ(key.Index.row(), 3);
        return taken;
    });
    QTest::keyClicks(tree->View(), QStringLiteral("b"));
    EXPECT_TRUE(tree->View()->viewport()->findChildren<TcxCustomEdit*>().isEmpty());
    // Returning false passes the key on, and exactly one editor opens in the viewport.
    taken = false;
    QTest::keyClicks(tree->View(), QStringLiteral("c"));
    const auto editors = tree->View()->viewport()->findChildren<TcxCustomEdit*>();
    ASSERT_EQ(editors.size(), 1);
    auto* line = editors.front()->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    // Selecting all first makes WardA replace the old name; Enter then posts it to record 3.
    line->selectAll();
    QTest::keyClicks(line, QStringLiteral("WardA"));
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_EQ(table.ViewValue(3, fName).toString(), QStringLiteral("WardA"));
    EXPECT_EQ(tree->View()->currentIndex().column(), fCode); // Enter went on

    // Columns(0) is Name. Turning its editing off blocks only that column, and Code stays
    // editable.
    tree->Columns(0)->Options().Editing = false;
    EXPECT_FALSE(tree->CanEditCell(Node(3, fName)));
    EXPECT_TRUE(tree->CanEditCell(Node(3, fCode)));
}

TEST_F(TreeListFixture, FootersFollowTheRecords)
{
    TcxDBTreeListColumn* beds = tree->ColumnByFieldName(QStringLiteral("Beds"));
    // The 0 in the footer format marks where the sum goes, as the expected "共45床" shows.
    beds->SetFooterSummary(grid::TSummaryKind::skSum, QStringLiteral("共0床"));
    beds->SetGroupFooterSummary(grid::TSummaryKind::skSum);
    tree->OptionsView().Footer = true;
    tree->OptionsView().GroupFooters = true;
    // LayoutChanged applies the summaries and the option changes before anything is read.
    tree->LayoutChanged();
    EXPECT_EQ(tree->TreeModel()->FooterText(fBeds), QStringLiteral("共45床")); // 12 + 8 + 20 + 5
    const QModelIndex internal = Node(1, 0);
    ASSERT_EQ(tree->TreeModel()->rowCount(internal), 3); // two wards and the group footer
    // The group footer is row 2 under 内科 and sums its wards: 12 + 8 = 20.
    EXPECT_EQ(tree->TreeModel()->index(2, fBeds, internal).data().toString(), QStringLiteral("20"));
    ASSERT_TRUE(table.Locate(QStringLiteral("Code"), QStringLiteral("4")));
    table.Edit();
    // Dropping 一病区 from 12 to 2 lowers the footer by 10 to 35 and the group footer to 2 + 8 = 10.
    table.Fields(fBeds)->SetAsInteger(2);
    table.Post();
    EXPECT_EQ(tree->TreeModel()->FooterText(fBeds), QStringLiteral("共35床"));
    EXPECT_EQ(tree->TreeModel()->index(2, fBeds, Node(1, 0)).data().toString(), QStringLiteral("10"));

    // A sum wider than its column widens the column when the tree shows.
    beds->SetWidth(20);
    // The check allows 6 pixels of padding beyond the measured width of the sum text.
    tree->hide();
    tree->show();
    EXPECT_GE(beds->Width(), tree->fontMetrics().horizontalAdvance(QStringLiteral("共35床")) + 6);
}

TEST_F(TreeListFixture, HeaderAndFooterMenusInChinese)
{
    tree->PopupMenus().ColumnHeaderMenu = true;
    TcxDBTreeListColumn* beds = tree->ColumnByFieldName(QStringLiteral("Beds"));
    // Nine entries appear, in this order, once ColumnHeaderMenu is on.
    QMenu* header = tree->HeaderMenu(beds);
    EXPECT_EQ(
        MenuTexts(header),
        (QStringList{SuiteText(TSuiteText::HeaderSortAscending), SuiteText(TSuiteText::HeaderSortDescending),
                     SuiteText(TSuiteText::HeaderSortClear), SuiteText(TSuiteText::HeaderFooter),
                     SuiteText(TSuiteText::HeaderGroupFooters), SuiteText(TSuiteText::HeaderRemoveColumn),
                     SuiteText(TSuiteText::HeaderColumnChooser), SuiteText(TSuiteText::HeaderBestFit),
                     SuiteText(TSuiteText::HeaderBestFitAll)}));
    // The first entry's text contains 升序, Chinese for ascending.
    EXPECT_TRUE(MenuTexts(header).first().contains(QStringLiteral("升序")));
    // Sorting descending by beds puts 门诊 (5) above 医院 (0) among the roots.
    header->actions().at(1)->trigger(); // descending by beds
    EXPECT_EQ(tree->TreeModel()->index(0, fName).data().toString(), QStringLiteral("门诊"));
    header = tree->HeaderMenu(beds);
    // actions() counts separators, unlike MenuTexts. There is one separator among the first four
    // actions, so the footer entry is at index 4.
    header->actions().at(4)->trigger(); // the footer on
    EXPECT_TRUE(tree->OptionsView().Footer);

    // false asks for the footer's menu; the true below asks for the group footer's.
    QMenu* footer = tree->FooterMenu(beds, false);
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(MenuTexts(footer).size(), 6);
    footer->actions().at(2)->trigger(); // maximum
    EXPECT_EQ(beds->FooterSummary().Kind, grid::TSummaryKind::skMax);
    // The largest Beds value is 三病区's 20. No format was set in this test, so the plain number
    // shows.
    EXPECT_EQ(tree->TreeModel()->FooterText(fBeds), QStringLiteral("20"));
    tree->FooterMenu(beds, true)->actions().at(3)->trigger(); // group-footer count
    EXPECT_EQ(beds->GroupFooterSummary().Kind, grid::TSummaryKind::skCount);

    // Best fit takes the widest text the column shows.
    const int before = beds->Width();
    // Best fit on Name alone widens Name past 10 and leaves Beds at its earlier width.
    tree->ColumnByFieldName(QStringLiteral("Name"))->SetWidth(10);
    tree->ApplyBestFit(tree->ColumnByFieldName(QStringLiteral("Name")));
    EXPECT_GT(tree->ColumnByFieldName(QStringLiteral("Name"))->Width(), 10);
    EXPECT_EQ(beds->Width(), before);
}

TEST_F(TreeListFixture, QuickCustomisationAndColumnChooser)
{
    QMenu* quick = tree->QuickCustomizationMenu();
    // The menu has one entry per column, captioned with its display label, in column order.
    ASSERT_EQ(quick->actions().size(), 3);
    EXPECT_EQ(quick->actions().at(0)->text(), QStringLiteral("名称"));
    // Entry 1 is Code, and triggering it hides both the column and its header section.
    quick->actions().at(1)->trigger(); // Code off
    EXPECT_FALSE(tree->ColumnByFieldName(QStringLiteral("Code"))->Visible());
    EXPECT_TRUE(tree->View()->header()->isSectionHidden(fCode));
    tree->ShowColumnChooser();
    // The chooser lists hidden columns only, now just Code. Double-clicking Code shows it again
    // and removes it from the list.
    auto* list = tree->ColumnChooser()->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 1);
    Q_EMIT list->itemDoubleClicked(list->item(0));
    EXPECT_TRUE(tree->ColumnByFieldName(QStringLiteral("Code"))->Visible());
    EXPECT_EQ(list->count(), 0);
}

TEST_F(TreeListFixture, ExportsEveryNodeWithGroupFootersAndFooter)
{
    TcxDBTreeListColumn* beds = tree->ColumnByFieldName(QStringLiteral("Beds"));
    beds->SetFooterSummary(grid::TSummaryKind::skSum);
    beds->SetGroupFooterSummary(grid::TSummaryKind::skSum);
    tree->OptionsView().Footer = true;
    tree->OptionsView().GroupFooters = true;
    // With Code hidden, only Name and Beds are exported.
    tree->ColumnByFieldName(QStringLiteral("Code"))->SetVisible(false);
    tree->LayoutChanged();
    tree->SetCaption(QStringLiteral("科室"));
    const gui::IExportSource& source = tree->ExportSource();
    ASSERT_EQ(source.ColumnCount(), 2);
    EXPECT_EQ(source.Column(0).Caption, QStringLiteral("名称"));
    // Collapsed or not, every node: 7 records, group footers of 医院, 内科, 外科, and the footer.
    ASSERT_EQ(source.RowCount(), 11);
    QStringList lines;
    // Each row is flattened as kind/level:texts. From the expected lines, kind 0 is a record, 2 a
    // group footer and 3 the footer.
    for (int r = 0; r < source.RowCount(); ++r) {
        const gui::TExportRow row = source.Row(r);
        lines << QString::number(int(row.Kind)) + QLatin1Char('/') + QString::number(row.Level) +
                     QLatin1Char(':') + row.Texts.join(QLatin1Char(','));
    }
    // A group footer sits at its children's level and sums only those children: 12 + 8 = 20 under
    // 内科, 20 under 外科, and 0 + 0 for 医院's children. The footer sums every record: 45.
    EXPECT_EQ(lines,
              (QStringList{"0/0:医院,0", "0/1:内科,0", "0/2:一病区,12", "0/2:二病区,8", "2/2:,20",
                           "0/1:外科,0", "0/2:三病区,20", "2/2:,20", "2/1:,0", "0/0:门诊,5", "3/0:,45"}));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("tree.txt"));
    gui::ExportToText(source, file);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // The text file is checked only for one ward name and the total.
    EXPECT_TRUE(text.contains(QStringLiteral("二病区")));
    EXPECT_TRUE(text.contains(QStringLiteral("45")));
}

TEST_F(TreeListFixture, StylesAndDecorations)
{
    // A style whose first colour (1,2,3) is expected as the view's base colour once applied.
    gui::TcxStyle content{QStringLiteral("c"), QColor(1, 2, 3), QColor(4, 5, 6), false, QFont()};
    gui::TcxStyleSheet sheet(QStringLiteral("sheet"), QStringLiteral("test"), gui::TcxViewKind::Tree);
    sheet.SetStyle(gui::TcxStyleElement::Content, &content);
    const QColor before = tree->View()->palette().color(QPalette::Base);
    tree->ApplyStyleSheet(&sheet);
    EXPECT_EQ(tree->View()->palette().color(QPalette::Base), QColor(1, 2, 3));
    EXPECT_EQ(tree->StyleSheet(), &sheet);
    tree->ClearStyleAssignments();
    EXPECT_EQ(tree->View()->palette().color(QPalette::Base), before);

    // A decorator colours the cells of one column.
    tree->CellDecorations().AddDecorator([](const TcxCellContext& cell, TcxCellStyle& style) {
        if (cell.Column == fBeds)
            style.Background = QColor(0, 250, 0);
    });
    // 门诊 is a root, so its Beds cell is visible even with every node collapsed.
    const QRect cell = tree->View()->visualRect(Node(6, fBeds));
    QImage image(tree->View()->viewport()->size(), QImage::Format_RGB32);
    tree->View()->viewport()->render(&image);
    // The pixel two in from the left and one up from the bottom lies inside the cell's rectangle.
    EXPECT_EQ(image.pixelColor(cell.left() + 2, cell.bottom() - 1), QColor(0, 250, 0));
}

TEST_F(TreeListFixture, LoopsOfParentsStillShowEveryRecord)
{
    // 8 and 9 name each other: one of them becomes a root, nothing hangs or is lost.
    Add("8", "9", "环甲", 1);
    Add("9", "8", "环乙", 1);
    // The walk goes through rowCount on the model, so collapsed nodes count too: 7 + 2 = 9.
    int shown = 0;
    std::function<void(const QModelIndex&)> count = [&](const QModelIndex& parent) {
        for (int r = 0; r < tree->TreeModel()->rowCount(parent); ++r) {
            ++shown;
            count(tree->TreeModel()->index(r, 0, parent));
        }
    };
    count({});
    EXPECT_EQ(shown, 9);
    // The export source lists each of the nine records once as well.
    EXPECT_EQ(tree->ExportSource().RowCount(), 9);
}
