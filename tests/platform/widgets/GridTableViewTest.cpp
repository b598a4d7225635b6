/*
 * Exercises the grid table view stack against an in-memory table of five records plus a hidden
 * Memo field. It covers a flat rows model that sorts and filters on its own, and the view's
 * header, data controller, columns, editing, painting, hit testing, export and footer. It also
 * covers the tabbed grid of levels. The fixtures build the table first and then a shown view with
 * one column per field, so geometry queries and simulated mouse and key input act on laid-out
 * widgets. Most checks compare display order, read through the data controller, with table order,
 * and confirm that view sorting and filtering leave the table's order, filter and record count
 * unchanged.
 */
#include "platform/widgets/tableview/GridTableView.h"

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/dataaccess/DATableModel.h"
#include "platform/gui/Styles.h"
#include "platform/widgets/gridbase/Grid.h"
#include "platform/widgets/look/PaintHandlers.h"
#include "platform/widgets/tableview/GridRowsModel.h"
#include "platform/widgets/tableview/GridTableSite.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QToolTip>

#include <algorithm>
#include <cstdlib>

using da::TDADataType;

namespace {

// Name, Dept, Fee, Age, and a hidden Memo field.
struct TableFixture : ::testing::Test
{
    // The table owns the records; the source links it to the models and views each test builds.
    da::TDADataTable table;
    da::TDADataSource source{nullptr, &table};

    // Adds five fields, hides the fifth, then appends five records; the expectations depend on
    // this exact content, e.g. fees 12.5, 3, 30, 3, 7.25 and ages 40, 25, 61, 8, 33 in record
    // order.
    void SetUp() override
    {
        table.AddField(QStringLiteral("Name"), TDADataType::datString, 20);
        table.AddField(QStringLiteral("Dept"), TDADataType::datString, 20);
        table.AddField(QStringLiteral("Fee"), TDADataType::datFloat);
        table.AddField(QStringLiteral("Age"), TDADataType::datInteger);
        table.AddField(QStringLiteral("Memo"), TDADataType::datString, 40);
        // Only the field is hidden; the View fixture copies this flag onto its column, which is
        // why header section 4 starts hidden.
        table.Fields(4)->SetVisible(false);
        table.Open();
        const QList<QStringList> rows{{"张三", "内科", "12.5", "40", ""},
                                      {"李四", "外科", "3", "25", ""},
                                      {"王五", "内科", "30", "61", ""},
                                      {"赵六", "儿科", "3", "8", ""},
                                      {"钱七", "外科", "7.25", "33", ""}};
        for (const QStringList& r : rows) {
            table.Append();
            for (int f = 0; f < r.size(); ++f)
                if (!r.at(f).isEmpty())
                    table.Fields(f)->SetAsString(r.at(f));
            table.Post();
        }
        // Leaves the cursor on the first record (RecNo 1) so every test starts from the same
        // position.
        table.First();
    }
};

// Adds a shown view bound to the table with one column per field in field order, so column index,
// model column and field index all start out equal.
struct View : TableFixture
{
    std::unique_ptr<TcxGridDBTableView> view;

    void SetUp() override
    {
        TableFixture::SetUp();
        view = std::make_unique<TcxGridDBTableView>();
        // Batches the data source and column changes so the view rebuilds once at EndUpdate.
        view->BeginUpdate();
        view->SetDataSource(&source);
        for (int f = 0; f < table.FieldCount(); ++f) {
            TcxGridDBColumn* column = view->CreateColumn();
            column->SetFieldName(table.Fields(f)->Name());
            column->SetCaption(table.Fields(f)->Name());
            // Column visibility mirrors the field: Memo's column exists but is hidden, giving five
            // columns of which four are visible.
            column->SetVisible(table.Fields(f)->Visible());
        }
        view->OptionsView().Indicator = true;
        // The indicator width is checked again in RowHeightIsFixedOrGivenByTheOptions.
        view->OptionsView().IndicatorWidth = 40;
        view->EndUpdate();
        view->resize(600, 400);
        view->show();
        // Showing the view and draining events lays out the site, header and indicator, so
        // visualRect, section positions and grabs return real geometry.
        QApplication::processEvents();
    }

    // The inner QTableView that draws the rows and receives clicks and keys.
    QTableView* Site() const { return view->Site(); }
    // The names in display order.
    QStringList Names() const
    {
        QStringList names;
        TcxGridDBDataController* dc = view->DataController();
        for (int row = 0; row < dc->RowCount(); ++row)
            names << dc->DisplayTexts(dc->RecordIndexOfRow(row), 0);
        return names;
    }
    QPoint CellCentre(int row, int column) const
    {
        const QModelIndex index = Site()->model()->index(row, column);
        // Row and column are in the site model's coordinates: display rows and model columns.
        return Site()->visualRect(index).center();
    }
    void ClickCell(int row, int column, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(Site()->viewport(), Qt::LeftButton, modifiers, CellCentre(row, column));
    }
    void ClickHeader(int logical, Qt::KeyboardModifiers modifiers = {})
    {
        QHeaderView* header = Site()->horizontalHeader();
        // Clicking a third of the way into the section stays clear of its edges, where a header
        // press starts a resize instead of a click.
        const QPoint pos(header->sectionViewportPosition(logical) + header->sectionSize(logical) / 3,
                         header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, modifiers, pos);
    }
    // GetHitTest takes points in the view's coordinates, so points inside child widgets are mapped
    // up to the view first.
    QPoint InView(QWidget* child, const QPoint& pos) const { return child->mapTo(view.get(), pos); }
};

// ---- The flat rows model --------------------------------------------------------------------

TEST_F(TableFixture, RowsModelSortsFiltersAndFollowsTheTable)
{
    // The rows model wraps the table model directly, without a view, so ordering and filtering are
    // tested alone.
    da::TDATableModel tableModel(&source);
    TcxGridRowsModel rows(&tableModel);
    // The tester watches every signal and index the model produces during the test and fails at
    // once on a broken model contract.
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // With no sort and no filter the model passes rows straight through in table order.
    EXPECT_TRUE(rows.IsIdentity());

    auto names = [&] {
        QStringList result;
        for (int r = 0; r < rows.rowCount(); ++r)
            result << rows.index(r, 0).data().toString();
        return result;
    };
    // Fee descending, then Name ascending among equal fees (3 and 3: 李四 before 赵六 by rank).
    rows.SetSortColumns({{2, Qt::DescendingOrder}, {3, Qt::AscendingOrder}});
    // Fee descending gives 30, 12.5, 7.25, then the two fees of 3; that tie is broken by column 3,
    // Age, ascending, so age 8 comes before age 25.
    EXPECT_EQ(names(), (QStringList{"王五", "张三", "钱七", "赵六", "李四"}));
    // Display row 0 comes from source row 2, the fee of 30; source row 3 (fee 3, age 8) lands on
    // display row 3.
    EXPECT_EQ(rows.SourceRowOf(rows.index(0, 0)), 2);
    EXPECT_EQ(rows.DisplayIndexOf(3, 0).row(), 3);

    // The filter matches text in column 1, Dept, and applies on top of the active sort.
    rows.SetRowFilter(grid::TGridRowFilter(QStringLiteral("外"), {1}));
    // Only the two records of that department remain, still in fee order: 7.25 before 3.
    EXPECT_EQ(names(), (QStringList{"钱七", "李四"}));
    // A source row hidden by the filter has no display index.
    EXPECT_FALSE(rows.DisplayIndexOf(0, 0).isValid()); // 张三 is filtered out
    EXPECT_EQ(table.RecordCount(), 5);                 // the table keeps every record
    EXPECT_FALSE(table.Filtered());

    // Records added and removed under an active order: the order is rebuilt.
    table.Append();
    // The appended record gets fee 100 and a matching department, so after Post it must appear
    // first in the filtered, sorted order.
    table.Fields(0)->SetAsString(QStringLiteral("孙八"));
    table.Fields(1)->SetAsString(QStringLiteral("外科"));
    table.Fields(2)->SetAsFloat(100);
    table.Post();
    EXPECT_EQ(names(), (QStringList{"孙八", "钱七", "李四"}));
    // Delete acts on the cursor record, so this confirms the cursor still sits on the new record
    // after Post.
    ASSERT_EQ(table.Fields(0)->AsString(), QStringLiteral("孙八"));
    table.Delete();
    EXPECT_EQ(names(), (QStringList{"钱七", "李四"}));

    rows.SetRowFilter({});
    rows.SetSortColumns({});
    // Clearing both the filter and the sort returns to identity, with all five rows back in table
    // order.
    EXPECT_TRUE(rows.IsIdentity());
    EXPECT_EQ(names(), (QStringList{"张三", "李四", "王五", "赵六", "钱七"}));
    table.Last();
    table.Delete(); // passes through one row at a time in identity
    EXPECT_EQ(rows.rowCount(), 4);
}

// ---- Sorting from the header ---------------------------------------------------------------

TEST_F(View, HeaderClickSortsTheViewAndShiftAddsAColumn)
{
    // The cursor position is saved to show that header sorting does not move it.
    const int recNo = table.RecNo();
    // The first click on Fee sorts ascending; the two fees of 3 keep table order, record 2 before
    // record 4.
    ClickHeader(2);
    EXPECT_EQ(Names(), (QStringList{"李四", "赵六", "钱七", "张三", "王五"}));
    ClickHeader(2); // the same column again turns the direction
    // Descending reverses the fees, but the tie still keeps table order rather than flipping.
    EXPECT_EQ(Names(), (QStringList{"王五", "张三", "钱七", "李四", "赵六"}));
    EXPECT_EQ(view->Columns(2)->SortOrder(), soDescending);

    // A plain click on another column replaces the sort, so Fee drops back to no order.
    ClickHeader(1);
    EXPECT_EQ(view->Columns(2)->SortOrder(), soNone);
    ClickHeader(3, Qt::ShiftModifier); // Dept, then Age within a department
    // Dept ascending groups the records, and Age ascending orders them within each group: 40
    // before 61, and 25 before 33.
    EXPECT_EQ(Names(), (QStringList{"赵六", "张三", "王五", "李四", "钱七"}));
    EXPECT_EQ(view->Columns(1)->SortOrder(), soAscending);
    EXPECT_EQ(view->Columns(3)->SortOrder(), soAscending);

    // The table itself is neither sorted nor moved.
    EXPECT_EQ(table.ViewValue(0, 0).toString(), QStringLiteral("张三"));
    // Record 0 is still first in the table, and the cursor has not moved.
    EXPECT_EQ(table.RecNo(), recNo);

    // With column sorting turned off, a header click leaves every column unsorted.
    view->OptionsCustomize().ColumnSorting = false;
    ClickHeader(0);
    EXPECT_EQ(view->Columns(0)->SortOrder(), soNone);
}

// ---- The data controller -------------------------------------------------------------------

TEST_F(View, FocusedRecordFollowsTheCursorBothWays)
{
    TcxGridDBDataController* dc = view->DataController();
    // Passing false gives an ascending sort, so the fee of 30 ends up on the last display row.
    view->SortByColumn(view->Columns(2), false); // display order differs from the table's
    table.SetRecNo(3);                           // 王五, the last row by fee
    // RecNo counts from 1 and record indexes from 0, so RecNo 3 is record 2, shown on display row
    // 4; the site's current row follows as well.
    EXPECT_EQ(dc->FocusedRecordIndex(), 2);
    EXPECT_EQ(dc->FocusedRowIndex(), 4);
    EXPECT_EQ(Site()->currentIndex().row(), 4);

    // Focus also flows the other way: clicking display row 0 moves the table cursor to the record
    // shown there, RecNo 2.
    ClickCell(0, 1); // 李四
    EXPECT_EQ(table.RecNo(), 2);
    // Record index 3 is RecNo 4.
    dc->SetFocusedRecordIndex(3);
    EXPECT_EQ(table.RecNo(), 4);
    // GotoFirst, GotoNext and GotoLast walk display rows, not table records; the row after the
    // first display row is the age-8 record, not RecNo 3.
    dc->GotoFirst();
    EXPECT_EQ(table.RecNo(), 2);
    dc->GotoNext();
    EXPECT_EQ(table.Fields(0)->AsString(), QStringLiteral("赵六"));
    dc->GotoLast();
    EXPECT_EQ(table.Fields(0)->AsString(), QStringLiteral("王五"));

    // The handler is installed only now, so earlier moves are not counted; one cursor move in the
    // table raises exactly one change.
    int changes = 0;
    view->OnFocusedRecordChanged = [&changes](QObject*) { ++changes; };
    table.First();
    EXPECT_EQ(changes, 1);
}

TEST_F(View, ViewFilterCountsRecordsAndLeavesTheTableAlone)
{
    TcxGridDBDataController* dc = view->DataController();
    // The view's filter hides rows in the data controller only; the table stays unfiltered with
    // all five records.
    dc->SetFilter(grid::TGridRowFilter(QStringLiteral("内"), {1}));
    EXPECT_EQ(dc->RecordCount(), 2);
    EXPECT_EQ(Names(), (QStringList{"张三", "王五"}));
    EXPECT_EQ(table.RecordCount(), 5);
    // Values takes a record index, not a display row: record 2 is the second visible row here, and
    // its Fee is 30.
    EXPECT_EQ(dc->Values(2, 2).toString(), QStringLiteral("30"));
    // An empty filter shows every record again.
    dc->SetFilter({});
    EXPECT_EQ(dc->RecordCount(), 5);
}

TEST_F(View, SelectedRecordsKeepTheOrderTheUserChose)
{
    // Multi-select takes effect only once the options are applied.
    view->OptionsSelection().MultiSelect = true;
    view->ApplyOptions();
    TcxGridDBDataController* dc = view->DataController();

    ClickCell(3, 0);
    ClickCell(0, 0, Qt::ControlModifier);
    ClickCell(2, 0, Qt::ControlModifier);
    // SelectedRecordIndexes lists records in the order they were picked, not in display order.
    EXPECT_EQ(dc->SelectedRecordIndexes(), (std::vector<int>{3, 0, 2}));
    ClickCell(0, 0, Qt::ControlModifier); // deselects
    // Control-clicking a selected row removes only that record and keeps the others in their
    // order.
    EXPECT_EQ(dc->SelectedRecordIndexes(), (std::vector<int>{3, 2}));

    // A plain click starts a new selection of one record and sets the anchor for Shift.
    ClickCell(4, 0);
    ClickCell(1, 0, Qt::ShiftModifier); // upwards from the anchor
    // Shift selects the range from the anchor to the clicked row, listed from the anchor outward:
    // 4, 3, 2, 1.
    EXPECT_EQ(dc->SelectedRecordIndexes(), (std::vector<int>{4, 3, 2, 1}));
    // The indicator column reports the same selection by row.
    EXPECT_TRUE(view->Indicator()->IsRowSelected(2));

    // Selection kept by record: sorting the view keeps it, a filter drops hidden records.
    view->SortByColumn(view->Columns(2), false);
    // Selection is kept by record, so reordering leaves the list unchanged, and the site still
    // marks four rows.
    EXPECT_EQ(dc->SelectedRecordIndexes(), (std::vector<int>{4, 3, 2, 1}));
    EXPECT_EQ(Site()->selectionModel()->selectedRows().size(), 4);
    dc->SetFilter(grid::TGridRowFilter(QStringLiteral("外"), {1}));
    // Records 1 and 4 are the only ones the department filter leaves; hidden records are dropped,
    // and the survivors keep their order.
    EXPECT_EQ(dc->SelectedRecordIndexes(), (std::vector<int>{4, 1}));

    dc->ClearSelection();
    // Clearing the data controller's selection also clears the site's selection model.
    EXPECT_TRUE(Site()->selectionModel()->selectedRows().isEmpty());
    dc->SelectRecord(1);
    // A record selected in code is marked at the display row found for that record.
    EXPECT_TRUE(Site()->selectionModel()->isRowSelected(dc->RowIndexOfRecord(1), {}));
}

// ---- Columns -------------------------------------------------------------------------------

TEST_F(View, ColumnsHideMoveAndKeepTheirWidths)
{
    QHeaderView* header = Site()->horizontalHeader();
    EXPECT_TRUE(header->isSectionHidden(4)); // Memo is no visible field
    // Five columns exist, but only four are visible.
    EXPECT_EQ(view->VisibleColumns().size(), 4u);

    // SetIndex moves a column within the view's column list, which follows header visual order;
    // its model column stays the same.
    view->Columns(3)->SetIndex(0); // Age first
    EXPECT_EQ(view->Columns(0)->FieldName(), QStringLiteral("Age"));
    // Visual position 0 now shows model column 3, Age.
    EXPECT_EQ(header->logicalIndex(0), 3);
    EXPECT_EQ(view->Columns(0)->Index(), 0);

    // After the move, Columns(1) is Name, whose model column and header section are both 0.
    view->Columns(1)->SetWidth(123);
    EXPECT_EQ(header->sectionSize(0), 123);
    header->resizeSection(1, 77); // the user drags a border
    // Widths flow back from the header: section 1 is Dept, and the lookup by field name ignores
    // case.
    EXPECT_EQ(view->GetColumnByFieldName(QStringLiteral("dept"))->Width(), 77);

    // Dragging in the header reorders the view's column list too, so Fee becomes Columns(0).
    header->moveSection(header->visualIndex(2), 0); // the user drags Fee to the front
    EXPECT_EQ(view->Columns(0)->FieldName(), QStringLiteral("Fee"));
    view->Columns(0)->SetVisible(false);
    // Hiding a column hides its model section, which is 2 for Fee.
    EXPECT_TRUE(header->isSectionHidden(2));
}

TEST_F(View, AColumnTakesItsPlaceFieldEditingAndSortFromItsView)
{
    TcxGridColumn* age = view->Columns(3);
    EXPECT_EQ(age->GridView(), view.get());
    // Index 4 is the last position because the hidden Memo column still counts; each move is
    // checked both by index and by lookup.
    for (int to : {4, 0, 2}) {
        SCOPED_TRACE(to);
        age->SetIndex(to);
        EXPECT_EQ(age->Index(), to);
        EXPECT_EQ(view->Columns(to), age);
    }

    // Editing needs both the view's option and the column's option; turning either one off forbids
    // it.
    struct TEditCase
    {
        bool viewEditing;
        bool columnEditing;
        bool canEdit;
    };
    for (const TEditCase& c :
         {TEditCase{true, true, true}, TEditCase{false, true, false}, TEditCase{true, false, false}}) {
        SCOPED_TRACE(testing::Message() << "view " << c.viewEditing << ", column " << c.columnEditing);
        view->OptionsData().Editing = c.viewEditing;
        age->Options().Editing = c.columnEditing;
        EXPECT_EQ(age->CanEdit(), c.canEdit);
    }
    age->Options().Editing = true;

    // A field name that matches no field leaves the column without a model column, and such a
    // column cannot be edited.
    age->SetFieldName(QStringLiteral("NoSuchField"));
    EXPECT_EQ(age->ModelColumn(), -1);
    EXPECT_FALSE(age->CanEdit());
    age->SetFieldName(QStringLiteral("fee")); // the field is found ignoring case
    // The column now reads the Fee field at model column 2, and editing is allowed again.
    EXPECT_EQ(age->ModelColumn(), 2);
    EXPECT_TRUE(age->CanEdit());

    // The column's own sort order drives the view: descending by Fee, with the two fees of 3 in
    // table order.
    age->SetSortOrder(soDescending);
    EXPECT_EQ(Names(), (QStringList{"王五", "张三", "钱七", "李四", "赵六"}));
    age->SetSortOrder(soNone);
    // Clearing the sort order restores table order.
    EXPECT_EQ(Names(), (QStringList{"张三", "李四", "王五", "赵六", "钱七"}));
}

// The content width shapes only the texts that may be widest; whatever their characters, the
// widest text of many rows still fits, wherever it is.
TEST_F(View, ContentWidthFitsTheWidestOfManyRows)
{
    const QString wide = QStringLiteral("宽宽宽宽宽宽宽宽宽"); // fewer characters, more pixels
    const QString narrow = QStringLiteral("iiiiiiiiiiiiiiiiiiii");
    const QString capitals = QStringLiteral("WWWWWWWWWWWW");
    // All widths below are measured with the site's font, the one the cells are drawn with.
    const QFontMetrics metrics(Site()->font());
    // The cases rely on the wide text measuring wider than the long narrow one, even though it has
    // fewer characters.
    ASSERT_GT(metrics.horizontalAdvance(wide), metrics.horizontalAdvance(narrow));
    struct Case
    {
        const char* what;
        int at; // the row of the one widest text among 3,000
        QString text;
    };
    // The widest text is placed on the first row, in the middle, on the last row, and as capitals
    // on an even row, so the result must not depend on where it sits or on its character count.
    for (const Case& c : {Case{"first row", 0, wide}, Case{"middle", 1500, wide},
                          Case{"last row", 2999, wide}, Case{"capitals", 700, capitals}}) {
        SCOPED_TRACE(c.what);
        table.DisableControls(); // one reset for the view, not one per row
        // Closing and reopening empties the table, so each case starts from zero records; the
        // count of 3,000 afterwards confirms this.
        table.Close();
        table.Open();
        for (int row = 0; row < 3000; ++row) {
            table.Append();
            // The other rows alternate: even rows hold their row number and odd rows hold the long
            // narrow text.
            table.Fields(0)->SetAsString(row == c.at ? c.text : row % 2 ? narrow : QString::number(row));
            table.Post();
        }
        table.EnableControls();
        ASSERT_EQ(Site()->model()->rowCount(), 3000);
        const int width = view->ContentWidth(view->Columns(0));
        // The width must cover the widest text plus at least 4 pixels, and also the long narrow
        // text.
        EXPECT_GE(width, metrics.horizontalAdvance(c.text) + 4);
        EXPECT_GE(width, metrics.horizontalAdvance(narrow) + 4);
        EXPECT_LT(width, metrics.horizontalAdvance(c.text) + 40) << "no wider than the widest needs";
    }
}

// A column whose every text reads as a value (a number, a date, a time) is told apart from one
// with any other text: values are widened to show whole, other texts may stay cut.
TEST_F(View, ContentWidthTellsValueTextsFromOthers)
{
    struct Case
    {
        QStringList texts; // the column's cells; empty ones are skipped
        bool values;
    };
    // Values here are plain or signed numbers with optional grouping commas and a decimal point,
    // or dates and times. A bare sign, a leading point, a space, an exponent, letters, full-width
    // digits, or only empty cells make the column text.
    const Case cases[] = {
        {{"12.50", "-3", "+1,234", "0"}, true},
        {{"2026-12-01 08:30:00", "2026/12/01", "08:30"}, true},
        {{"12.50", "", "7"}, true},
        {{"12.50", "张三"}, false},
        {{"12a"}, false},
        {{"-"}, false},
        {{".5"}, false},
        {{"1 2", "3e5"}, false},
        {{"１２"}, false}, // full-width digits are text
        {{"", ""}, false}, // no text at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texts.join(QLatin1Char('|')).toStdString());
        table.DisableControls();
        table.Close();
        table.Open();
        for (const QString& text : c.texts) {
            table.Append();
            if (!text.isEmpty())
                table.Fields(0)->SetAsString(text);
            table.Post();
        }
        table.EnableControls();
        // The flag starts at the opposite of the expected answer, so the check passes only if
        // ContentWidth writes it.
        bool values = !c.values;
        view->ContentWidth(view->Columns(0), &values);
        EXPECT_EQ(values, c.values);
    }
}

TEST_F(View, BestFitLooksAtTheGivenNumberOfRecords)
{
    // RecNo 3 is record 2, so the long name sits in the third record.
    table.SetRecNo(3);
    table.Edit();
    table.Fields(0)->SetAsString(QStringLiteral("一个很长很长很长很长很长很长的名字"));
    table.Post();
    const QFontMetrics metrics(Site()->font());
    const int longText = metrics.horizontalAdvance(QStringLiteral("一个很长很长很长很长很长很长的名字"));

    // Sampling two records, best fit sees only records 0 and 1 and stays narrower than the long
    // name.
    view->OptionsBehavior().BestFitMaxRecordCount = 2;
    view->ApplyBestFit(view->Columns(0));
    EXPECT_LT(view->Columns(0)->Width(), longText);
    // Three records reach record 2, so the column grows to at least the long name's width.
    view->OptionsBehavior().BestFitMaxRecordCount = 3;
    view->ApplyBestFit(view->Columns(0));
    EXPECT_GE(view->Columns(0)->Width(), longText);
}

TEST_F(View, RowHeightIsFixedOrGivenByTheOptions)
{
    // A data row height fixes every row and locks the vertical header against resizing.
    view->OptionsView().DataRowHeight = 31;
    view->ApplyOptions();
    EXPECT_EQ(Site()->rowHeight(0), 31);
    EXPECT_EQ(Site()->rowHeight(4), 31);
    EXPECT_EQ(Site()->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    // Allowing row sizing switches the sections to interactive resizing, while the indicator keeps
    // the width set in the fixture.
    view->OptionsCustomize().DataRowSizing = true;
    view->ApplyOptions();
    EXPECT_EQ(Site()->verticalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    EXPECT_EQ(view->Indicator()->width(), 40);
}

// ---- Editing -------------------------------------------------------------------------------

TEST_F(View, EnterMovesThroughFocusableCellsAndCycles)
{
    // Enter moves to the next cell only with this option on; the Dept column is made unfocusable.
    view->OptionsBehavior().GoToNextCellOnEnter = true;
    view->Columns(1)->Options().Focusing = false;
    Site()->setFocus();
    Site()->setCurrentIndex(Site()->model()->index(0, 0));
    QTest::keyClick(Site(), Qt::Key_Return);
    EXPECT_EQ(Site()->currentIndex().column(), 2); // Dept cannot take the focus
    QTest::keyClick(Site(), Qt::Key_Return);
    EXPECT_EQ(Site()->currentIndex().column(), 3);
    QTest::keyClick(Site(), Qt::Key_Return); // last visible cell, no cycling: stays
    EXPECT_EQ(Site()->currentIndex(), Site()->model()->index(0, 3));
    // With cycling on, Enter on the last visible cell moves to the first column of the next row.
    view->OptionsBehavior().FocusCellOnCycle = true;
    QTest::keyClick(Site(), Qt::Key_Return);
    EXPECT_EQ(Site()->currentIndex(), Site()->model()->index(1, 0));
    // Moving to row 1 also moves the table cursor to RecNo 2.
    EXPECT_EQ(table.RecNo(), 2);
}

TEST_F(View, TypedKeyGoesThroughTheKeyChainBeforeTheEditor)
{
    view->OptionsData().Editing = true;
    view->ApplyOptions();
    Site()->setFocus();
    Site()->setCurrentIndex(Site()->model()->index(1, 0));
    QStringList seen;
    bool take = true;
    // Each handler sees the key event and the current index; returning true consumes the key
    // before any editor opens.
    view->EditKeyHandlers().Add([&](const TcxEditKeyContext& key) {
        seen << key.Event->text() + QString::number(key.Index.row());
        return take;
    });
    QTest::keyClick(Site(), Qt::Key_A, Qt::NoModifier);
    // The handler saw the text a typed on row 1.
    EXPECT_EQ(seen, QStringList{"a1"});
    EXPECT_FALSE(view->IsEditing());
    take = false;
    QTest::keyClick(Site(), Qt::Key_B, Qt::NoModifier);
    // When the handler declines, the key opens the editor.
    EXPECT_TRUE(view->IsEditing());

    view->HideEditor();
    view->Columns(0)->Options().Editing = false;
    // ShowEditor returns false when either the column's or the view's editing option is off.
    EXPECT_FALSE(view->ShowEditor());
    view->OptionsData().Editing = false;
    view->Columns(0)->Options().Editing = true;
    EXPECT_FALSE(view->ShowEditor());
}

TEST_F(View, ANewRecordFocusesItsFirstCell)
{
    // Name is hidden, so the first visible cell is Dept at model column 1.
    view->OptionsBehavior().FocusFirstCellOnNewRecord = true;
    view->Columns(0)->SetVisible(false);
    Site()->setCurrentIndex(Site()->model()->index(0, 3));
    table.Append();
    // The new record becomes display row 5, after the five existing rows, and focus moves to its
    // first visible cell instead of staying in column 3.
    EXPECT_EQ(Site()->currentIndex().column(), 1);
    EXPECT_EQ(Site()->currentIndex().row(), 5);
    // Cancel drops the unposted record, so the table keeps its five records.
    table.Cancel();
}

// ---- Painting ------------------------------------------------------------------------------

TEST_F(View, CellDecorationsAndColumnStylesPaintCells)
{
    // The style lives on the stack and the column holds only its address, so it must outlive the
    // grab below.
    gui::TcxStyle content;
    content.Color = QColor(10, 200, 10);
    view->Columns(1)->Styles().Content = &content;
    // The decorator changes the background of only the cell at row 2, column 2.
    view->CellDecorations().AddDecorator([](const TcxCellContext& cell, TcxCellStyle& style) {
        if (cell.Row == 2 && cell.Column == 2)
            style.Background = QColor(200, 10, 10);
    });
    // The painter registered for column 3 fills each of its cells in blue and returns true; the
    // blue check below shows its fill is what appears on screen.
    view->CellDecorations().AddPainter(
        3, [](QPainter* painter, const QStyleOptionViewItem& option, const TcxCellContext&) {
            painter->fillRect(option.rect, QColor(10, 10, 200));
            return true;
        });
    // Selection and focus highlighting would cover the colours, so both are cleared before the
    // viewport is grabbed.
    Site()->clearSelection();
    Site()->setCurrentIndex({});
    const QImage picture = Site()->viewport()->grab().toImage();
    auto pixel = [&](int row, int column) {
        const QRect r = Site()->visualRect(Site()->model()->index(row, column));
        // Sampling 2 pixels inside the left edge at mid-height hits the background before any
        // text.
        return QColor(picture.pixel(r.left() + 2, r.center().y()));
    };
    // Row 3, column 1 carries the column's content colour.
    EXPECT_EQ(pixel(3, 1), QColor(10, 200, 10));
    EXPECT_EQ(pixel(2, 2), QColor(200, 10, 10));
    // The decorator touches only row 2, so row 1 of the same column keeps its normal background.
    EXPECT_NE(pixel(1, 2), QColor(200, 10, 10));
    EXPECT_EQ(pixel(4, 3), QColor(10, 10, 200));
}

TEST_F(View, StyleSheetColoursTheViewUntilCleared)
{
    gui::TcxStyle content, header;
    content.Color = QColor(1, 2, 3);
    header.Color = QColor(4, 5, 6);
    gui::TcxStyleSheet sheet(QStringLiteral("s"), QStringLiteral("f"), gui::TcxViewKind::Grid);
    sheet.SetStyle(gui::TcxStyleElement::Content, &content);
    sheet.SetStyle(gui::TcxStyleElement::Header, &header);
    // The base colour before the sheet is saved to prove that clearing restores it.
    const QColor before = Site()->palette().color(QPalette::Base);
    view->ApplyStyleSheet(&sheet);
    // The content style becomes the site's base colour, and the header style becomes the header's
    // button colour.
    EXPECT_EQ(Site()->palette().color(QPalette::Base), QColor(1, 2, 3));
    EXPECT_EQ(view->Header()->palette().color(QPalette::Button), QColor(4, 5, 6));
    // Clearing the assignments restores the earlier palette and detaches the sheet.
    view->ClearStyleAssignments();
    EXPECT_EQ(Site()->palette().color(QPalette::Base), before);
    EXPECT_EQ(view->StyleSheet(), nullptr);
}

TEST_F(View, BackgroundPictureFillsTheRowsArea)
{
    // A pixmap of one colour, so whatever part of it is drawn shows that colour.
    QPixmap picture(8, 8);
    picture.fill(QColor(250, 0, 250));
    view->SetBackgroundBitmap(picture);
    const QImage image = Site()->viewport()->grab().toImage();
    // A point 3 pixels in from the viewport's bottom-right corner lies past the five rows, so it
    // must show the background picture.
    EXPECT_EQ(QColor(image.pixel(image.width() - 3, image.height() - 3)), QColor(250, 0, 250));
}

// ---- Hit testing ---------------------------------------------------------------------------

TEST_F(View, HitTestNamesEveryArea)
{
    // The footer is turned on and a filter-click handler is set before the rectangles and points
    // below are measured.
    view->OptionsView().Footer = true;
    view->OnFilterButtonClick = [](TcxGridColumn*, const QRect&) {};
    view->ApplyOptions();
    QApplication::processEvents();
    QHeaderView* header = Site()->horizontalHeader();
    const auto* gridHeader = static_cast<const TcxGridHeaderView*>(header);
    const QRect button = gridHeader->FilterButtonRect(1);
    // The cases need a filter button on section 1.
    ASSERT_FALSE(button.isEmpty());
    const QRect cell = Site()->visualRect(Site()->model()->index(2, 1));
    const QRect lastRow = Site()->visualRect(Site()->model()->index(4, 0));

    struct Case
    {
        const char* what;
        QPoint pos;
        int code;
        TcxGridColumn* column;
        int record;
    };
    // Each case gives a point in view coordinates with the expected area, column and record. The
    // indicator names a record but no column, a cell names both, and the header, filter button and
    // footer name only a column.
    const Case cases[] = {
        {"group-by box", InView(view->GroupByBoxArea(), {5, 5}), htGroupByBox, nullptr, -1},
        {"header", InView(header->viewport(), {header->sectionViewportPosition(1) + 4, 5}), htColumnHeader,
         view->Columns(1), -1},
        {"filter button", InView(header->viewport(), button.center()), htColumnHeaderFilterButton,
         view->Columns(1), -1},
        {"indicator", InView(view->Indicator()->viewport(), {5, cell.center().y()}), htIndicator, nullptr, 2},
        {"cell", InView(Site()->viewport(), cell.center()), htCell, view->Columns(1), 2},
        {"below the rows", InView(Site()->viewport(), {5, lastRow.bottom() + 20}), htNone, nullptr, -1},
        {"footer", InView(view->FooterArea(), {header->sectionViewportPosition(1) + 50, 5}), htFooter,
         view->Columns(1), -1},
    };
    for (const Case& c : cases) {
        const TcxGridHitTest hit = view->GetHitTest(c.pos);
        EXPECT_EQ(hit.HitTestCode, c.code) << c.what;
        EXPECT_EQ(hit.Column, c.column) << c.what;
        // A record of -1 means the point names no record.
        EXPECT_EQ(hit.RecordIndex, c.record) << c.what;
    }
}

TEST_F(View, HeaderSeamsReachTheirHandlers)
{
    TcxGridColumn* menuColumn = nullptr;
    view->OnHeaderContextMenu = [&](TcxGridColumn* column, const QPoint&) {
        menuColumn = column;
        return true;
    };
    TcxGridColumn* filterColumn = nullptr;
    view->OnFilterButtonClick = [&](TcxGridColumn* column, const QRect&) { filterColumn = column; };
    QHeaderView* header = Site()->horizontalHeader();
    header->viewport()->update();
    const QPoint inSection(header->sectionViewportPosition(2) + 5, header->height() / 2);
    // A synthetic context-menu event at a point inside section 2 must reach the handler with
    // Columns(2).
    QContextMenuEvent menu(QContextMenuEvent::Mouse, inSection, header->viewport()->mapToGlobal(inSection));
    QApplication::sendEvent(header->viewport(), &menu);
    EXPECT_EQ(menuColumn, view->Columns(2));
    const QRect button = static_cast<TcxGridHeaderView*>(header)->FilterButtonRect(3);
    // Clicking the filter button of section 3 calls the filter handler with Columns(3) and does
    // not start a sort.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, button.center());
    EXPECT_EQ(filterColumn, view->Columns(3));
    EXPECT_EQ(view->Columns(3)->SortOrder(), soNone); // the button does not sort
}

// ---- Export --------------------------------------------------------------------------------

TEST_F(View, ExportGivesVisibleColumnsAndRowsAsShown)
{
    view->SetCaption(QStringLiteral("病人"));
    // After Age moves first, the column list is Age, Name, Dept, Fee, Memo, so Columns(2) is Dept.
    view->Columns(3)->SetIndex(0);
    view->Columns(2)->SetVisible(false); // Dept
    // Sorting by Age ascending orders the exported rows by age: 8, 25, 33, 40, 61.
    view->SortByColumn(view->GetColumnByFieldName(QStringLiteral("Age")), false);
    // Footer texts are looked up by model column; 3 is Age, which export places first.
    view->DataController()->Summary().FooterText = [](int column) {
        return column == 3 ? QStringLiteral("合计") : QString();
    };
    view->OptionsView().Footer = true;
    view->ApplyOptions();

    const std::unique_ptr<gui::IExportSource> source = view->ExportSource();
    EXPECT_EQ(source->Caption(), QStringLiteral("病人"));
    // Only visible columns are exported, in visual order: Age, Name, Fee.
    ASSERT_EQ(source->ColumnCount(), 3);
    EXPECT_EQ(source->Column(0).Caption, QStringLiteral("Age"));
    EXPECT_EQ(source->Column(1).Caption, QStringLiteral("Name"));
    EXPECT_EQ(source->Column(2).Caption, QStringLiteral("Fee"));
    // Five data rows plus one footer row.
    ASSERT_EQ(source->RowCount(), 6);
    EXPECT_EQ(source->Row(0).Texts, (QStringList{"8", "赵六", "3"}));
    EXPECT_EQ(source->Row(4).Texts, (QStringList{"61", "王五", "30"}));
    // Each row carries the raw value beside its text, so the Fee of 30 converts to a number.
    EXPECT_EQ(source->Row(4).Values.at(2).toDouble(), 30.0);
    EXPECT_EQ(source->Row(5).Kind, gui::TExportRowKind::Footer);
    // The footer row has an empty text for each column that has no footer text.
    EXPECT_EQ(source->Row(5).Texts, (QStringList{"合计", "", ""}));
}

TEST_F(View, AFooterSumWiderThanItsCellIsElidedNotCutAtTheLeft)
{
    // Model column 2 is Fee; its footer text is much too long for the 60-pixel width set below.
    view->DataController()->Summary().FooterText = [](int column) {
        return column == 2 ? QStringLiteral("1234567890.00") : QString();
    };
    view->OptionsView().Footer = true;
    view->ApplyOptions();
    TcxGridColumn* fee = view->GetColumnByFieldName(QStringLiteral("Fee"));
    fee->SetWidth(60);
    // Processing events lets the footer lay out again after the width change, before it is
    // grabbed.
    QApplication::processEvents();

    auto* footer = static_cast<TcxGridFooterArea*>(view->FooterArea());
    const QImage image = footer->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // What the cell's text area must show: the sum's leading digits, elided at the right.
    const QRect textRect = footer->CellRect(fee).adjusted(1, 1, -2, -1).adjusted(3, 0, -3, 0);
    // The expected image draws the same text on the footer's base colour, right-aligned and elided
    // at the right, inside the text rectangle. That rectangle is the cell inset by 1 at the top,
    // left and bottom and 2 at the right, then by 3 more on each side.
    QImage expected(image.size(), QImage::Format_RGB32);
    expected.fill(footer->palette().color(QPalette::Base));
    {
        QPainter painter(&expected);
        painter.setFont(footer->font());
        painter.setPen(footer->palette().color(QPalette::Text));
        const QString elided = painter.fontMetrics().elidedText(QStringLiteral("1234567890.00"),
                                                                Qt::ElideRight, textRect.width());
        // If the sum fitted, elision would not be exercised, so the case stops here.
        ASSERT_NE(elided, QStringLiteral("1234567890.00")) << "the sum must be too wide for the cell";
        painter.drawText(textRect, Qt::AlignRight | Qt::AlignVCenter, elided);
    }
    // Glyph edges may be smoothed a little differently on a widget than on an image.
    const auto far = [](QRgb a, QRgb b) {
        // Pixels count as different only when a channel differs by more than 128, so glyph
        // presence matters and antialiasing does not.
        return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                         std::abs(qBlue(a) - qBlue(b))}) > 128;
    };
    int differing = 0;
    for (int y = textRect.top(); y <= textRect.bottom(); ++y)
        for (int x = textRect.left(); x <= textRect.right(); ++x)
            differing += far(image.pixel(x, y), expected.pixel(x, y));
    // At most 8 such pixels are tolerated; text cut at the left, or not elided at all, would
    // differ over many more.
    EXPECT_LE(differing, 8);
}

TEST_F(TableFixture, AmountsAndFooterSumsShowWholeAndANarrowedCellGivesItsTextAsATooltip)
{
    // RecNo 2 is record 1, which becomes display row 1 of the unsorted view built below.
    table.SetRecNo(2);
    table.Edit();
    table.Fields(2)->SetAsFloat(1234567.25);
    table.Post();
    // A time stamp kept in a text field is a value too.
    for (int record = 1; record <= table.RecordCount(); ++record) {
        // Each record's Memo gets a date-and-time text that varies with the record number.
        table.SetRecNo(record);
        table.Edit();
        table.Fields(4)->SetAsString(QStringLiteral("2026-12-0%1 08:30:00").arg(record));
        table.Post();
    }
    const QString sum = QStringLiteral("合计 17943125.50");
    // This view is built on the stack with four columns, leaving Dept out, and each column is
    // given a width of 40.
    TcxGridDBTableView view;
    view.BeginUpdate();
    view.SetDataSource(&source);
    for (const char* name : {"Name", "Fee", "Age", "Memo"}) {
        TcxGridDBColumn* column = view.CreateColumn();
        column->SetFieldName(QLatin1String(name));
        column->SetWidth(40); // narrower than the amounts, as a builder's default can be
    }
    view.OptionsView().Footer = true;
    view.EndUpdate();
    // The summaries' own text, set once the view has its columns (as the grouping does).
    view.DataController()->Summary().FooterText = [sum](int column) {
        return column == 3 ? QStringLiteral("5") : column == 2 ? sum : QString();
    };
    view.resize(700, 300);
    view.show();
    QApplication::processEvents();

    TcxGridColumn* fee = view.GetColumnByFieldName(QStringLiteral("Fee"));
    TcxGridColumn* name = view.GetColumnByFieldName(QStringLiteral("Name"));
    QTableView* site = view.Site();
    // The site's model uses model columns, so the amount is found through Fee's ModelColumn.
    const QModelIndex amount = site->model()->index(1, fee->ModelColumn());
    ASSERT_EQ(amount.data().toString(), QStringLiteral("1234567.25"));
    auto* footer = static_cast<TcxGridFooterArea*>(view.FooterArea());
    // The cell's text and the footer's sum fit where they are drawn.
    EXPECT_GE(site->visualRect(amount).width() - 6,
              site->fontMetrics().horizontalAdvance(amount.data().toString()));
    // Value columns are widened: the amount must fit its cell with 6 pixels to spare, and the sum
    // must fit the footer's text rectangle.
    EXPECT_GE(TcxGridFooterArea::TextRect(footer->CellRect(fee)).width(),
              footer->fontMetrics().horizontalAdvance(sum));
    EXPECT_EQ(name->Width(), 40) << "texts keep the width they were given";
    const TcxGridColumn* stamp = view.GetColumnByFieldName(QStringLiteral("Memo"));
    // The Memo column holds only date-times, so it counts as values and is widened even though it
    // is a text field.
    EXPECT_GE(stamp->Width(), site->fontMetrics().horizontalAdvance(QStringLiteral("2026-12-01 08:30:00")));

    // A column the user narrowed stays narrow when the rows are laid out again, and its cut value
    // shows whole in a tooltip; a value that fits has none of its own.
    site->horizontalHeader()->resizeSection(fee->ModelColumn(), 30);
    // A width set by dragging in the header marks the column as sized by the user.
    EXPECT_TRUE(fee->UserSized());
    view.SortByColumn(name, false);
    QApplication::processEvents();
    // Resorting lays the rows out again, but the user's width of 30 is kept.
    EXPECT_EQ(fee->Width(), 30);
    QModelIndex sorted;
    // After sorting by Name the amount's row is no longer known, so it is found by its text.
    for (int row = 0; row < site->model()->rowCount(); ++row)
        if (site->model()->index(row, fee->ModelColumn()).data().toString() == QStringLiteral("1234567.25"))
            sorted = site->model()->index(row, fee->ModelColumn());
    ASSERT_TRUE(sorted.isValid());
    QHelpEvent help(QEvent::ToolTip, site->visualRect(sorted).center(),
                    site->viewport()->mapToGlobal(site->visualRect(sorted).center()));
    // The tooltip event goes to the viewport at the cell's centre, and the cut value's full text
    // becomes the tooltip.
    QApplication::sendEvent(site->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("1234567.25"));
    // Hiding the tooltip between the checks keeps the footer's tooltip apart from the cell's.
    QToolTip::hideText();
    const QPoint sumAt = footer->CellRect(fee).center();
    QHelpEvent footerHelp(QEvent::ToolTip, sumAt, footer->mapToGlobal(sumAt));
    QApplication::sendEvent(footer, &footerHelp);
    // The footer cell is just as narrow, so its tooltip gives the whole sum.
    EXPECT_EQ(QToolTip::text(), sum);
    QToolTip::hideText();
}

// ---- The grid ------------------------------------------------------------------------------

TEST(GridLevels, TabsShowOnlyWithSeveralLevels)
{
    TcxGrid grid;
    grid.resize(400, 300);
    grid.show();
    // The views created here are never deleted in the test; each is handed to its level.
    auto* first = new TcxGridDBTableView;
    TcxGridLevel* level = grid.CreateLevel(QStringLiteral("数据"));
    level->SetGridView(first);
    // With one level the tab bar stays hidden, and that level's view has focus.
    EXPECT_FALSE(grid.TabsVisible());
    EXPECT_FALSE(grid.findChild<QTabBar*>()->isVisible());
    EXPECT_EQ(grid.FocusedView(), first);
    // The view is placed two widget levels below the grid.
    EXPECT_EQ(first->parentWidget()->parentWidget(), &grid);

    auto* second = new TcxGridDBTableView;
    TcxGridLevel* other = grid.CreateLevel(QStringLiteral("明细"));
    other->SetGridView(second);
    // A second level shows the tab bar, with one tab per level labelled with its caption.
    EXPECT_TRUE(grid.findChild<QTabBar*>()->isVisible());
    EXPECT_EQ(grid.findChild<QTabBar*>()->tabText(1), QStringLiteral("明细"));
    // Selecting a tab activates its level and shows only that level's view.
    grid.findChild<QTabBar*>()->setCurrentIndex(1);
    EXPECT_EQ(grid.ActiveLevel(), other);
    EXPECT_TRUE(second->isVisible());
    EXPECT_FALSE(first->isVisible());
    // Focusing a view switches to the level that holds it.
    grid.SetFocusedView(first);
    EXPECT_EQ(grid.ActiveLevel(), level);
    // Removing a level to leave one hides the tabs again.
    grid.RemoveLevel(other);
    EXPECT_FALSE(grid.TabsVisible());
    EXPECT_EQ(grid.LevelCount(), 1);
}

} // namespace
