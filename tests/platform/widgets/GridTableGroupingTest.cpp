// The table view with its grouping wired in: columns' GroupIndex and summaries at build,
// group rows in the view's rows, the footer hook, the header menu acting on the view's
// columns, the filter drop-down on the view only, and the export source.
#include "tests/platform/widgets/GridGroupsFixture.h"

#include "platform/grid/GridFlatRows.h"
#include "platform/widgets/gridparts/GridColumnFilter.h"
#include "platform/widgets/tableview/GridTableGrouping.h"
#include "platform/widgets/tableview/GridTableView.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QImage>
#include <QSignalSpy>
#include <QTableView>

using namespace gridwidgets;

namespace {

// A table view over the charge table, with a column for every field, Dept grouped through its
// GroupIndex and Fee summed in the footer and in group footers. All of this is set inside one
// update lock, so grouping and summaries are built once, at EndUpdate.
struct TableViewFixture : GridFixture
{
    std::unique_ptr<TcxGridDBTableView> view;

    void SetUp() override
    {
        GridFixture::SetUp();
        view = std::make_unique<TcxGridDBTableView>();
        view->BeginUpdate();
        view->SetDataSource(&source);
        for (int c = 0; c < table.FieldCount(); ++c)
            view->CreateColumn()->SetFieldName(table.Fields(c)->Name());
        TcxGridColumn* dept = view->GetColumnByFieldName(QStringLiteral("Dept"));
        dept->SetGroupIndex(0);
        TcxGridColumn* fee = view->GetColumnByFieldName(QStringLiteral("Fee"));
        fee->Summary().FooterKind = TSummaryKind::skSum;
        fee->Summary().FooterFormat = QStringLiteral("合计:0.00");
        fee->Summary().GroupFooterKind = TSummaryKind::skSum;
        view->OptionsView().Footer = true;
        view->OptionsView().GroupSummaryLayout = gslAlignWithColumns;
        view->EndUpdate();
        view->resize(700, 400);
    }
    void TearDown() override
    {
        view.reset();
        Warnings().removeIf(
            [](const QString& w) { return w.startsWith(QLatin1String("This plugin does not support")); });
        GridFixture::TearDown();
    }
    // The model behind the view's table, which holds group rows and records in one flat list.
    QAbstractItemModel* Rows() const { return view->Site()->model(); }
};

} // namespace

TEST_F(TableViewFixture, BuildGroupsByGroupIndexAndSumsInTheFooter)
{
    TcxGridTableGrouping* grouping = view->Grouping();
    ASSERT_NE(grouping, nullptr);
    Watch(grouping->Rows());
    EXPECT_EQ(grouping->Groups()->GroupColumns(), std::vector<int>{cDept});
    EXPECT_EQ(grouping->GroupByBox()->GroupColumns(), std::vector<int>{cDept});
    // Collapsed, only the three Dept groups are rows, and row 0 is a group row.
    ASSERT_EQ(Rows()->rowCount(), 3);
    EXPECT_TRUE(view->RowMap()->IsGroupRow(Rows()->index(0, 0)));
    EXPECT_EQ(view->DataController()->Summary().FooterText(cFee), QStringLiteral("合计:84.75"));
    EXPECT_EQ(grouping->Groups()->GroupRowCaption(grouping->Rows()->ToGroupIndex(Rows()->index(2, 0)), false),
              QStringLiteral("科室 : Surgery (2)"));

    view->DataController()->FullExpand();
    // Expanded: three group rows plus six records give 9, and row 1 is the first record under
    // Internal.
    EXPECT_EQ(Rows()->rowCount(), 9);
    EXPECT_EQ(view->RowMap()->SourceRowOf(Rows()->index(1, 0)), 0); // ID 1 under Internal
    SetFee(1, 11.5);
    // Changing record ID 1's fee to 11.5 raises the total from 84.75 to 85.75, so the footer
    // follows edits; Internal's group row sums its records under Fee.
    EXPECT_EQ(view->DataController()->Summary().FooterText(cFee), QStringLiteral("合计:85.75"));
    EXPECT_EQ(Rows()->data(Rows()->index(0, cFee)).toString(), QStringLiteral("28.50")); // Internal's sum
    view->DataController()->FullCollapse();
    EXPECT_EQ(Rows()->rowCount(), 3);
    view->show();
    QCoreApplication::processEvents();
    view->grab(); // group rows painted through the view's hook
}

TEST_F(TableViewFixture, HeaderMenuActsOnTheViewsColumns)
{
    TcxGridPopupMenu* popup = view->Grouping()->PopupMenu();
    // ASSERT_NE inside the lambda returns only from the lambda, not from the test.
    auto trigger = [&](int column, const char* entry) {
        std::unique_ptr<QMenu> menu(popup->BuildHeaderMenu(column));
        QAction* a = GridWidgetsFixture::Find(menu.get(), QString::fromUtf8(entry));
        ASSERT_NE(a, nullptr) << entry;
        a->trigger();
    };
    trigger(cFee, "降序排序");
    // The menu's sort reaches both the view's column, as its SortOrder, and the group model.
    EXPECT_EQ(view->GetColumnByFieldName(QStringLiteral("Fee"))->SortOrder(), soDescending);
    EXPECT_EQ(view->Grouping()->Groups()->SortColumns(),
              (std::vector<TSortColumn>{{cFee, Qt::DescendingOrder}}));
    trigger(cFee, "清除排序");
    EXPECT_EQ(view->GetColumnByFieldName(QStringLiteral("Fee"))->SortOrder(), soNone);
    // The new group is appended after Dept, which came from GroupIndex.
    trigger(cDoctor, "按此列分组");
    EXPECT_EQ(view->Grouping()->Groups()->GroupColumns(), (std::vector<int>{cDept, cDoctor}));
    trigger(cNote, "移除此列");
    EXPECT_FALSE(view->GetColumnByFieldName(QStringLiteral("Note"))->Visible());
    // The footer entry toggles the option the fixture turned on.
    trigger(cID, "页脚");
    EXPECT_FALSE(view->OptionsView().Footer);
    trigger(cQty, "计数");
    // The count entry counts the six records shown in the footer.
    EXPECT_EQ(view->DataController()->Summary().FooterText(cQty), QStringLiteral("6"));
}

TEST_F(TableViewFixture, FilterDropDownAndExportGoThroughTheViewsRows)
{
    TcxGridTableGrouping* grouping = view->Grouping();
    // The drop-down works on the group model, so the choice filters the view's rows, not the
    // table.
    auto* popup = new TcxColumnFilterPopup(grouping->Groups(), cDept);
    popup->ChooseEntry(popup->Entries().indexOf(QStringLiteral("Surgery")));
    EXPECT_EQ(view->DataController()->RecordCount(), 2);
    // Two Surgery records remain, under one collapsed group row, while the table still holds six.
    EXPECT_EQ(Rows()->rowCount(), 1);
    EXPECT_EQ(table.RecordCount(), 6);
    EXPECT_EQ(view->DataController()->Summary().FooterText(cFee), QStringLiteral("合计:50.00"));

    // The view's own export is the grouped one once it groups.
    const std::unique_ptr<gui::IExportSource> source = view->ExportSource();
    // Once the view groups, its export source walks the grouped rows with their group footer and
    // the view footer.
    ASSERT_EQ(source->RowCount(), 5); // the group, its two records, its group footer, the footer
    EXPECT_EQ(source->Row(0).Kind, gui::TExportRowKind::Group);
    EXPECT_EQ(source->Row(1).Kind, gui::TExportRowKind::Data);
    EXPECT_EQ(source->Row(3).Kind, gui::TExportRowKind::GroupSummary);
    EXPECT_EQ(source->Row(4).Kind, gui::TExportRowKind::Footer);
    EXPECT_TRUE(source->Row(4).Texts.contains(QStringLiteral("合计:50.00")));
}

TEST_F(TableViewFixture, GroupFootersShowAsTheOptionSaysAndFollowEdits)
{
    TcxGridTableGrouping* grouping = view->Grouping();
    grid::TGridFlatGroupModel* flat = grouping->Rows();
    Watch(flat);
    // Three groups of 3, 1 and 2 records; a footer per group where the option shows one.
    struct Case
    {
        TcxGridGroupFootersMode mode;
        int collapsedRows, expandedRows;
    };
    // Groups of 3, 1 and 2 records: shown only when expanded, three footers make 3+6+3=12 rows;
    // always shown, collapsed gives 3 groups plus 3 footers = 6. The last case repeats the first
    // to show the footers go again.
    for (const Case& c : {Case{gfInvisible, 3, 9}, Case{gfVisibleWhenExpanded, 3, 12},
                          Case{gfAlwaysVisible, 6, 12}, Case{gfInvisible, 3, 9}}) {
        // The option is set inside an update lock so the rows are rebuilt at EndUpdate.
        view->BeginUpdate();
        view->OptionsView().GroupFooters = c.mode;
        view->EndUpdate();
        view->DataController()->FullCollapse();
        EXPECT_EQ(Rows()->rowCount(), c.collapsedRows) << c.mode;
        view->DataController()->FullExpand();
        EXPECT_EQ(Rows()->rowCount(), c.expandedRows) << c.mode;
    }

    view->BeginUpdate();
    view->OptionsView().GroupFooters = gfAlwaysVisible;
    view->EndUpdate();
    // Internal's footer follows its three records, with their sum under Fee.
    const QModelIndex footer = Rows()->index(4, cFee);
    ASSERT_TRUE(flat->IsGroupFooterRow(footer));
    // A footer row maps to no source record.
    EXPECT_EQ(view->RowMap()->SourceRowOf(footer), -1);
    EXPECT_EQ(footer.data().toString(), QStringLiteral("27.50"));
    QSignalSpy changed(Rows(), &QAbstractItemModel::dataChanged);
    SetFee(1, 11.5);
    EXPECT_EQ(Rows()->index(4, cFee).data().toString(), QStringLiteral("28.50"));
    bool footerTold = false;
    // Looks for a dataChanged range that covers row 4 in the Fee column.
    for (const QList<QVariant>& args : changed) {
        const auto from = args.at(0).value<QModelIndex>(), to = args.at(1).value<QModelIndex>();
        footerTold |= from.row() <= 4 && to.row() >= 4 && from.column() <= cFee && to.column() >= cFee;
    }
    EXPECT_TRUE(footerTold) << "the view is not told to repaint the footer";

    // A group that opens puts its records above its footer; one that closes keeps it.
    view->DataController()->FullCollapse();
    ASSERT_EQ(Rows()->rowCount(), 6);
    ASSERT_TRUE(view->RowMap()->IsGroupRow(Rows()->index(2, 0))); // Pediatrics
    // SetExpanded takes a flat row number; opening Pediatrics adds its one record, so 6 rows
    // become 7.
    flat->SetExpanded(2, true);
    ASSERT_EQ(Rows()->rowCount(), 7);
    // The record lands at row 3, pushing the group's footer down to row 4.
    EXPECT_EQ(view->RowMap()->SourceRowOf(Rows()->index(3, 0)), 3); // ID 4
    EXPECT_TRUE(flat->IsGroupFooterRow(Rows()->index(4, 0)));
    flat->SetExpanded(2, false);
    ASSERT_EQ(Rows()->rowCount(), 6);
    // Collapsing leaves the footer in place at row 3, right under its group row.
    EXPECT_TRUE(flat->IsGroupFooterRow(Rows()->index(3, 0)));
    EXPECT_EQ(Rows()->index(3, cFee).data().toString(), QStringLiteral("7.25"));
    EXPECT_TRUE(view->RowMap()->IsGroupRow(Rows()->index(4, 0))); // Surgery
}

TEST_F(TableViewFixture, GroupRowsAndFootersPaintAcrossTheGridLines)
{
    view->BeginUpdate();
    view->OptionsView().GroupFooters = gfVisibleWhenExpanded;
    view->EndUpdate();
    view->DataController()->FullExpand();
    view->show();
    QCoreApplication::processEvents();
    QTableView* site = view->Site();
    ASSERT_TRUE(site->showGrid());
    const QImage image = site->viewport()->grab().toImage();
    // The grid line right of the first shown column, one pixel below each row's top.
    const QHeaderView* header = view->Header();
    // Dept is grouped and so its section is hidden; if it sits first visually, the next section is
    // used.
    const int first = header->logicalIndex(0) == cDept ? header->logicalIndex(1) : header->logicalIndex(0);
    // The last pixel column of that section, where the grid line is drawn.
    const int line = header->sectionViewportPosition(first) + header->sectionSize(first) - 1;
    auto pixel = [&](int row, int x) { return image.pixel(x, site->rowViewportPosition(row) + 1); };
    ASSERT_EQ(view->RowMap()->SourceRowOf(Rows()->index(1, 0)), 0);
    // On a record row the line pixel differs from one three pixels to its left.
    EXPECT_NE(pixel(1, line), pixel(1, line - 3)) << "a record row shows the grid line";
    ASSERT_TRUE(view->RowMap()->IsGroupRow(Rows()->index(0, 0)));
    EXPECT_EQ(pixel(0, line), pixel(0, line - 3)) << "the grid line crosses the group row";
    ASSERT_TRUE(view->Grouping()->Rows()->IsGroupFooterRow(Rows()->index(4, 0)));
    EXPECT_EQ(pixel(4, line), pixel(4, line - 3)) << "the grid line crosses the group footer";
}

TEST_F(TableViewFixture, GroupedColumnsLeaveTheRowsWhileTheyGroup)
{
    QHeaderView* header = view->Header();
    TcxGroupByBox* box = view->Grouping()->GroupByBox();
    // Hiding grouped columns is on by default, so Dept's section is hidden from the start.
    ASSERT_TRUE(view->OptionsCustomize().ColumnHidingOnGrouping);
    EXPECT_TRUE(header->isSectionHidden(cDept));
    // Only the header section is hidden; the column itself still counts as visible.
    EXPECT_TRUE(view->GetColumnByFieldName(QStringLiteral("Dept"))->Visible()); // the column stays shown
    box->GroupByColumn(cDoctor);
    EXPECT_TRUE(header->isSectionHidden(cDoctor));
    box->ClearGrouping();
    // Clearing the grouping shows both sections again.
    EXPECT_FALSE(header->isSectionHidden(cDept));
    EXPECT_FALSE(header->isSectionHidden(cDoctor));
    box->GroupByColumn(cDept);
    EXPECT_TRUE(header->isSectionHidden(cDept));
    // Off: a grouped column keeps its place in the rows.
    view->BeginUpdate();
    view->OptionsCustomize().ColumnHidingOnGrouping = false;
    view->EndUpdate();
    // Turning the option off shows Dept's section while the grouping stays as it was.
    EXPECT_FALSE(header->isSectionHidden(cDept));
    EXPECT_EQ(view->Grouping()->Groups()->GroupColumns(), std::vector<int>{cDept});
}
