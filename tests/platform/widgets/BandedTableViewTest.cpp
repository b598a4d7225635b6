/*
 * Tests the banded grid view over a five-record in-memory table. The fixture builds one column per
 * field with fixed widths, and the tests place columns in bands through SetPosition. They then
 * check the computed band layout, the site's row heights and cell rectangles, scrolling beside a
 * fixed band, painting hooks, edit keys, hit testing, header sorting and resizing, grouping,
 * export and style sheets. Every test starts from SetUp, which fills the table and calls MakeView;
 * TwoBands and Show are the usual next steps. The widths 100, 80, 90, 60 and 70 of Name, Dept,
 * Fee, Age and Memo give every expected number.
 */
#include "platform/widgets/tableview/BandedTableView.h"

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/gui/Styles.h"
#include "platform/widgets/look/PaintHandlers.h"
#include "platform/widgets/tableview/BandedTableSite.h"
#include "platform/widgets/tableview/GridRowsModel.h"
#include "platform/widgets/tableview/GridTableGrouping.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <memory>
#include <vector>

using da::TDADataType;

namespace {

// Enumerators follow the order SetUp adds the fields, so each one is both the index for
// table.Fields and the model column of that field.
enum Field { Name, Dept, Fee, Age, Memo };

// Name, Dept, Fee, Age, Memo over five patients.
struct BandedFixture : ::testing::Test
{
    da::TDADataTable table;
    // The source reads the fixture's own table; both are declared before view, so they are
    // destroyed after any view made from them.
    da::TDADataSource source{nullptr, &table};
    // MakeView replaces this pointer, which destroys the earlier view together with its columns.
    std::unique_ptr<TcxGridDBBandedTableView> view;

    void SetUp() override
    {
        // The order of these calls must match the Field enum.
        table.AddField(QStringLiteral("Name"), TDADataType::datString, 20);
        table.AddField(QStringLiteral("Dept"), TDADataType::datString, 20);
        table.AddField(QStringLiteral("Fee"), TDADataType::datFloat);
        table.AddField(QStringLiteral("Age"), TDADataType::datInteger);
        table.AddField(QStringLiteral("Memo"), TDADataType::datString, 40);
        table.Open();
        // Fee values are given as text and converted by SetAsString; two records share Fee 3,
        // which the sort test relies on.
        const QList<QStringList> rows{{"张三", "内科", "12.5", "40", "a"},
                                      {"李四", "外科", "3", "25", "b"},
                                      {"王五", "内科", "30", "61", "c"},
                                      {"赵六", "儿科", "3", "8", "d"},
                                      {"钱七", "外科", "7.25", "33", "e"}};
        for (const QStringList& r : rows) {
            table.Append();
            for (int f = 0; f < r.size(); ++f)
                table.Fields(f)->SetAsString(r.at(f));
            table.Post();
        }
        // Returns the table to its first record before the view is attached.
        table.First();
        MakeView();
    }

    // Builds a fresh view with one column per field, captioned with the field name, inside a
    // single BeginUpdate/EndUpdate pair; new columns start in no band, so the layout stays empty
    // until Place is called.
    void MakeView()
    {
        view = std::make_unique<TcxGridDBBandedTableView>();
        view->BeginUpdate();
        view->SetDataSource(&source);
        // Widths are indexed by field, and every expected Left and Width in the layout cases is
        // built from them.
        const int widths[] = {100, 80, 90, 60, 70};
        for (int f = 0; f < table.FieldCount(); ++f) {
            TcxGridDBColumn* column = view->CreateColumn();
            column->SetFieldName(table.Fields(f)->Name());
            column->SetCaption(table.Fields(f)->Name());
            column->SetWidth(widths[f]);
        }
        view->OptionsView().Indicator = true;
        view->OptionsView().IndicatorWidth = 30;
        view->OptionsView().GroupByBox = false;
        view->EndUpdate();
    }

    // Looks the column up in the current view, so pointers taken before a MakeView call belong to
    // a destroyed view.
    TcxGridColumn* Column(Field field) const
    {
        return view->GetColumnByFieldName(table.Fields(field)->Name());
    }
    // The arguments are band index, column index within the band, row within the band and height
    // in lines, with row 0 and one line by default.
    void Place(Field field, int band, int col, int row = 0, int lines = 1)
    {
        view->SetPosition(Column(field), {band, col, row, lines});
    }
    // Two bands: 病人 (fixed) with Name, Dept on the first row and Age on the second; 费用
    // with Fee two lines high. Memo is in no band.
    void TwoBands()
    {
        view->BeginUpdate();
        TcxGridBand* patient = view->AddBand();
        patient->SetCaption(QStringLiteral("病人"));
        // The band is fixed on the left, so its width of 180 (Name plus Dept) becomes the layout's
        // FixedWidth.
        patient->SetFixedKind(fkLeft);
        view->AddBand()->SetCaption(QStringLiteral("费用"));
        Place(Name, 0, 0);
        Place(Dept, 0, 1);
        // Age goes on row 1 of band 0, under Name.
        Place(Age, 0, 0, 1);
        // Fee takes two lines, which is the record's whole height.
        Place(Fee, 1, 0, 0, 2);
        view->EndUpdate();
    }
    // processEvents lets the resize and show take effect before any geometry is read.
    void Show(int width = 500, int height = 300)
    {
        view->resize(width, height);
        view->show();
        QApplication::processEvents();
    }
    QTableView* Site() const { return view->Site(); }
    // Model columns follow field order, so a Field value selects the matching cell column.
    QModelIndex Cell(int row, Field field) const { return Site()->model()->index(row, int(field)); }
    // GetHitTest takes view coordinates, so positions inside child widgets are mapped to the view
    // first.
    QPoint InView(QWidget* child, const QPoint& pos) const { return child->mapTo(view.get(), pos); }
};

// ---- Layout ---------------------------------------------------------------------------------

struct ExpectedPlace
{
    Field field;
    int left, width, line, lines;
};

struct LayoutCase
{
    const char* what;
    std::function<void(BandedFixture&)> arrange;
    std::vector<ExpectedPlace> places; // in layout order
    // Lines per record; the tallest band decides it.
    int lineCount;
    // Width taken by fixed bands, laid out before the others.
    int fixedWidth;
    // Width of all placed bands together.
    int totalWidth;
};

TEST_F(BandedFixture, LayoutPlacesColumnsByBandRowAndColumnIndex)
{
    // Each case starts on a fresh view, and its places are listed in layout order. In the TwoBands
    // case, Name and Dept fill row 0 of the fixed band (0 to 100 and 100 to 180). Age, alone on
    // row 1, stretches over the band's 180, and Fee's band, one row two lines high, starts at 180.
    const std::vector<LayoutCase> cases{
        {"one row per band, fixed band first",
         [](BandedFixture& f) {
             // Band 0 is ordinary and band 1 is fixed, so band 1 is laid out first. Fee starts at
             // 0 and sets FixedWidth to 90, Dept (column 0) follows at 90, and Name (column 1) at
             // 90 + 80 = 170, ending at 270.
             f.view->AddBand();
             f.view->AddBand()->SetFixedKind(fkLeft);
             f.Place(Name, 0, 1);
             f.Place(Dept, 0, 0);
             f.Place(Fee, 1, 0);
         },
         {{Fee, 0, 90, 0, 1}, {Dept, 90, 80, 0, 1}, {Name, 170, 100, 0, 1}},
         1,
         90,
         270},
        {"rows of a band stack, the shorter band reaches down",
         [](BandedFixture& f) { f.TwoBands(); },
         {{Name, 0, 100, 0, 1}, {Dept, 100, 80, 0, 1}, {Age, 0, 180, 1, 1}, {Fee, 180, 90, 0, 2}},
         2,
         180,
         270},
        {"a tall column makes its row and the record taller",
         [](BandedFixture& f) {
             f.view->AddBand();
             f.view->AddBand();
             f.Place(Name, 0, 0, 0, 2);
             f.Place(Dept, 0, 0, 3);
             f.Place(Fee, 1, 0);
         },
         {{Name, 0, 100, 0, 2}, {Dept, 0, 100, 2, 1}, {Fee, 100, 90, 0, 3}},
         3,
         0,
         190},
        {"equal column indexes keep the columns' order",
         [](BandedFixture& f) {
             // All three ask for column index 0, so the order they were placed in decides: Fee at
             // 0, Age at 90, Name at 150, total 250.
             f.view->AddBand();
             f.Place(Fee, 0, 0);
             f.Place(Age, 0, 0);
             f.Place(Name, 0, 0);
         },
         {{Fee, 0, 90, 0, 1}, {Age, 90, 60, 0, 1}, {Name, 150, 100, 0, 1}},
         1,
         0,
         250},
        {"a wide band stretches the last column; a narrow one widens",
         [](BandedFixture& f) {
             // Band 0 is 300 wide but Name and Dept need 180, so Dept, the last column, grows to
             // 200. Band 1 is set to 10 but Age needs 60, so the band widens and the total is 300
             // + 60 = 360.
             f.view->AddBand()->SetWidth(300);
             f.view->AddBand()->SetWidth(10);
             f.Place(Name, 0, 0);
             f.Place(Dept, 0, 1);
             f.Place(Age, 1, 0);
         },
         {{Name, 0, 100, 0, 1}, {Dept, 100, 200, 0, 1}, {Age, 300, 60, 0, 1}},
         1,
         0,
         360},
        {"hidden band, hidden column, no band and a band index beyond the bands",
         [](BandedFixture& f) {
             // Only Name survives: Dept is in the hidden band 1, Fee is hidden, band 7 does not
             // exist, and -1 means no band.
             f.view->AddBand();
             f.view->AddBand()->SetVisible(false);
             f.Place(Name, 0, 0);
             f.Place(Dept, 1, 0);
             f.Place(Fee, 0, 1);
             f.Column(Fee)->SetVisible(false);
             f.Place(Age, 7, 0);
             f.Place(Memo, -1, 0);
         },
         {{Name, 0, 100, 0, 1}},
         1,
         0,
         100},
        {"negative places and an empty line count are taken as the least",
         [](BandedFixture& f) {
             // Row -3 and line count 0 become row 0 and one line. Column -5 puts Dept ahead of
             // Name's column 1, and -2 lines become one.
             f.view->AddBand();
             f.Place(Name, 0, 1, -3, 0);
             f.Place(Dept, 0, -5, 0, -2);
         },
         {{Dept, 0, 80, 0, 1}, {Name, 80, 100, 0, 1}},
         1,
         0,
         180},
    };
    for (const LayoutCase& c : cases) {
        // Replaces the view from SetUp or from the previous case, so no case sees another's bands.
        MakeView();
        c.arrange(*this);
        const TcxGridBandLayout& layout = view->Layout();
        // Stops on a count mismatch so that the indexing below stays in range.
        ASSERT_EQ(layout.Columns.size(), c.places.size()) << c.what;
        for (std::size_t i = 0; i < c.places.size(); ++i) {
            const TcxGridColumnPlace& got = layout.Columns[i];
            const ExpectedPlace& want = c.places[i];
            EXPECT_EQ(got.Column, Column(want.field)) << c.what << " #" << i;
            EXPECT_EQ(got.Left, want.left) << c.what << " #" << i;
            EXPECT_EQ(got.Width, want.width) << c.what << " #" << i;
            EXPECT_EQ(got.Line, want.line) << c.what << " #" << i;
            EXPECT_EQ(got.LineCount, want.lines) << c.what << " #" << i;
        }
        EXPECT_EQ(layout.LineCount, c.lineCount) << c.what;
        EXPECT_EQ(layout.FixedWidth, c.fixedWidth) << c.what;
        EXPECT_EQ(layout.TotalWidth, c.totalWidth) << c.what;
    }
}

TEST_F(BandedFixture, ColumnsFollowTheBandOrderAndUnplacedOnesAreNotShown)
{
    TwoBands();
    std::vector<TcxGridColumn*> order;
    // Columns(i) lists the band layout order first (Name, Dept, Age, Fee), then the columns in no
    // band (Memo).
    for (int i = 0; i < view->ColumnCount(); ++i)
        order.push_back(view->Columns(i));
    EXPECT_EQ(order, (std::vector<TcxGridColumn*>{Column(Name), Column(Dept), Column(Age), Column(Fee),
                                                  Column(Memo)}));
    // Header sections are addressed by model column, so the Field value picks the section; Memo,
    // in no band, is hidden.
    EXPECT_TRUE(view->Header()->isSectionHidden(Memo));
    EXPECT_FALSE(view->Header()->isSectionHidden(Age));
    // Freed columns lose their places; new ones start in no band.
    view->ClearItems();
    TcxGridDBColumn* again = view->CreateColumn();
    again->SetFieldName(QStringLiteral("Name"));
    EXPECT_EQ(view->Position(again).BandIndex, -1);
    EXPECT_TRUE(view->Layout().Columns.empty());
}

// ---- The site -----------------------------------------------------------------------------

TEST_F(BandedFixture, EveryRecordIsAsManyLinesHighAndCellsSitInTheirLines)
{
    TwoBands();
    Show();
    QAbstractItemModelTester tester(Site()->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    // One line is the font height plus 6 pixels, and with two lines per record every row is twice
    // that.
    const int line = Site()->fontMetrics().height() + 6;
    EXPECT_EQ(Site()->rowHeight(0), 2 * line);
    const QRect name = Site()->visualRect(Cell(1, Name));
    const QRect dept = Site()->visualRect(Cell(1, Dept));
    const QRect age = Site()->visualRect(Cell(1, Age));
    const QRect fee = Site()->visualRect(Cell(1, Fee));
    EXPECT_EQ(name.top(), Site()->rowViewportPosition(1));
    EXPECT_EQ(dept.top(), name.top());
    EXPECT_EQ(age.top(), name.top() + line);
    EXPECT_EQ(age.left(), name.left());
    // Age spans the whole band under Name and Dept, one pixel wider than their two widths added.
    EXPECT_EQ(age.width(), name.width() + dept.width() + 1);
    // Fee spans both lines less one pixel.
    EXPECT_EQ(fee.height(), 2 * line - 1);
    // Memo is in no band and gets no rectangle.
    EXPECT_TRUE(Site()->visualRect(Cell(1, Memo)).isEmpty());
    // Points map back to the cells they are in.
    for (int row = 0; row < 5; ++row)
        for (const Field field : {Name, Dept, Age, Fee}) {
            // Checked for every record, so indexAt has to find cells on both lines of each record.
            const QModelIndex index = Cell(row, field);
            EXPECT_EQ(Site()->indexAt(Site()->visualRect(index).center()), index) << row << " " << field;
        }
    // A data row height is one line.
    view->OptionsView().DataRowHeight = 30;
    view->ApplyOptions();
    EXPECT_EQ(Site()->rowHeight(0), 60);
}

TEST_F(BandedFixture, FixedBandStaysWhileTheOthersScroll)
{
    TwoBands();
    // A 900-wide Fee makes the scrolling band far wider than the 400-wide view, so the horizontal
    // bar gets a range.
    Column(Fee)->SetWidth(900);
    Show(400, 300);
    QScrollBar* bar = Site()->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    const QRect nameBefore = Site()->visualRect(Cell(0, Name));
    const QRect feeBefore = Site()->visualRect(Cell(0, Fee));
    // Scrolling by 150 leaves the fixed Name cell in place and moves Fee 150 pixels to the left.
    bar->setValue(150);
    QApplication::processEvents();
    EXPECT_EQ(Site()->visualRect(Cell(0, Name)), nameBefore);
    EXPECT_EQ(Site()->visualRect(Cell(0, Fee)), feeBefore.translated(-150, 0));
    // Under the fixed band the fixed cell is hit, not the scrolled one beneath it.
    EXPECT_EQ(Site()->indexAt(nameBefore.center()), Cell(0, Name));
    // Bringing a cell into view scrolls it out from under the fixed band, and no further
    // than its start for a cell wider than the view.
    bar->setValue(500);
    // From 500, Fee is brought back to start just after the fixed band, which is value 0. Fee is
    // wider than the view, so its start wins over its end, and a second call keeps 0.
    Site()->scrollTo(Cell(0, Fee));
    EXPECT_EQ(bar->value(), 0);
    Site()->scrollTo(Cell(0, Fee));
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(BandedFixture, CellDecorationsPaintCellsOnEveryLine)
{
    TwoBands();
    Show();
    // Only record 2's Age cell gets the red background; the checks compare it with the same column
    // on another record and another column in the same record.
    view->CellDecorations().AddDecorator([](const TcxCellContext& cell, TcxCellStyle& style) {
        if (cell.Row == 2 && cell.Column == Age)
            style.Background = QColor(200, 10, 10);
    });
    // The painter for the Fee column fills the whole cell in blue and returns true.
    view->CellDecorations().AddPainter(
        Fee, [](QPainter* painter, const QStyleOptionViewItem& option, const TcxCellContext&) {
            painter->fillRect(option.rect, QColor(10, 10, 200));
            return true;
        });
    // Clears selection and current cell so that highlight colours do not cover the sampled pixels.
    Site()->clearSelection();
    Site()->setCurrentIndex({});
    const QImage picture = Site()->viewport()->grab().toImage();
    auto pixel = [&](int row, Field field) {
        const QRect r = Site()->visualRect(Cell(row, field));
        // Samples 2 pixels in from the cell's left edge, at its vertical centre.
        return QColor(picture.pixel(r.left() + 2, r.center().y()));
    };
    EXPECT_EQ(pixel(2, Age), QColor(200, 10, 10));
    EXPECT_NE(pixel(2, Name), QColor(200, 10, 10));
    EXPECT_NE(pixel(1, Age), QColor(200, 10, 10));
    EXPECT_EQ(pixel(4, Fee), QColor(10, 10, 200));
}

TEST_F(BandedFixture, ClicksFocusTheRecordAndTypingEditsInTheCellsLine)
{
    TwoBands();
    // Editing is on without an immediate editor; the editor is expected to open on the typed key
    // below.
    view->OptionsData().Editing = true;
    view->OptionsBehavior().ImmediateEditor = false;
    view->ApplyOptions();
    Show();
    QTest::mouseClick(Site()->viewport(), Qt::LeftButton, {}, Site()->visualRect(Cell(3, Age)).center());
    EXPECT_EQ(view->DataController()->FocusedRecordIndex(), 3);
    EXPECT_EQ(view->FocusedColumn(), Column(Age));

    QStringList seen;
    view->EditKeyHandlers().Add([&](const TcxEditKeyContext& key) {
        // Records key text, row and column: key 7 in record 3, column Age (3), gives "733".
        seen << key.Event->text() + QString::number(key.Index.row()) + QString::number(key.Index.column());
        // Returning false leaves the key to the view, which then opens the editor.
        return false;
    });
    Site()->setFocus();
    QTest::keyClick(Site(), Qt::Key_7, Qt::NoModifier);
    EXPECT_EQ(seen, QStringList{"733"});
    ASSERT_TRUE(view->IsEditing());
    const QWidget* editor = Site()->indexWidget(Site()->currentIndex());
    ASSERT_NE(editor, nullptr);
    // The editor sits inside the Age cell, on the record's second line.
    EXPECT_TRUE(Site()->visualRect(Cell(3, Age)).contains(editor->geometry().center()));
    view->HideEditor();
}

// ---- Header, hit testing, sorting, grouping, export ------------------------------------------

TEST_F(BandedFixture, HitTestNamesBandsHeadersAndCells)
{
    TwoBands();
    // Turns the footer on so that there is a footer area to hit.
    view->OptionsView().Footer = true;
    view->ApplyOptions();
    Show();
    TcxGridBandHeader* header = view->BandHeader();
    const TcxGridColumnPlace* agePlace = view->Layout().PlaceOf(Column(Age));
    ASSERT_NE(agePlace, nullptr);
    const QRect ageHeader = header->ColumnRect(*agePlace);
    const QRect feeBand = header->BandRect(1);
    const QRect ageCell = Site()->visualRect(Cell(2, Age));
    // Age is on the band's second row, so its header starts below the band caption and one header
    // line.
    EXPECT_EQ(ageHeader.top(), header->CaptionHeight() + header->LineHeight());

    struct Case
    {
        const char* what;
        QPoint pos;
        int code;
        TcxGridColumn* column;
        int record;
    };
    // The indicator case uses x = 5 inside the indicator and the Age cell's y, which lies in
    // record 2.
    const Case cases[] = {
        {"band caption", InView(header, feeBand.center()), htBandHeader, nullptr, -1},
        {"column header on the second line", InView(header, ageHeader.center()), htColumnHeader, Column(Age),
         -1},
        {"cell on the second line", InView(Site()->viewport(), ageCell.center()), htCell, Column(Age), 2},
        {"indicator", InView(view->Indicator()->viewport(), {5, ageCell.center().y()}), htIndicator, nullptr,
         2},
        {"footer", InView(view->FooterArea(), {5, 5}), htFooter, nullptr, -1},
    };
    for (const Case& c : cases) {
        const TcxGridHitTest hit = view->GetHitTest(c.pos);
        EXPECT_EQ(hit.HitTestCode, c.code) << c.what;
        EXPECT_EQ(hit.Column, c.column) << c.what;
        EXPECT_EQ(hit.RecordIndex, c.record) << c.what;
    }
}

TEST_F(BandedFixture, HeaderClicksSortAndHeaderEdgesResize)
{
    TwoBands();
    Show();
    TcxGridBandHeader* header = view->BandHeader();
    const QRect fee = header->ColumnRect(*view->Layout().PlaceOf(Column(Fee)));
    // One click sorts Fee ascending as numbers; sorted as text, 12.5 would come before 3.
    QTest::mouseClick(header, Qt::LeftButton, {}, fee.center());
    EXPECT_EQ(Column(Fee)->SortOrder(), soAscending);
    QStringList fees;
    for (int row = 0; row < 5; ++row)
        fees << view->DataController()->DisplayTexts(view->DataController()->RecordIndexOfRow(row), Fee);
    EXPECT_EQ(fees, (QStringList{"3", "3", "7.25", "12.5", "30"}));

    const QRect dept = header->ColumnRect(*view->Layout().PlaceOf(Column(Dept)));
    // Presses on Dept's right edge, drags 40 pixels with the left button held, then releases.
    QTest::mousePress(header, Qt::LeftButton, {}, QPoint(dept.right(), dept.center().y()));
    QMouseEvent move(QEvent::MouseMove, QPointF(dept.right() + 40, dept.center().y()),
                     header->mapToGlobal(QPointF(dept.right() + 40, dept.center().y())), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(header, &move);
    QTest::mouseRelease(header, Qt::LeftButton, {}, QPoint(dept.right() + 40, dept.center().y()));
    // 80 + 40 = 120, which widens the fixed band and pushes Fee to 100 + 120 = 220.
    EXPECT_EQ(Column(Dept)->Width(), 120);
    EXPECT_EQ(view->Layout().PlaceOf(Column(Fee))->Left, 220);
    EXPECT_EQ(Column(Dept)->SortOrder(), soNone); // the edge resizes, it does not sort
}

TEST_F(BandedFixture, GroupedBandedViewShowsGroupRowsAcrossTheView)
{
    TwoBands();
    Column(Dept)->SetGroupIndex(0);
    view->BeginUpdate();
    view->EndUpdate();
    Show();
    QAbstractItemModel* model = Site()->model();
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Warning);
    // With grouping on, model row 0 is a group row, not a record.
    ASSERT_TRUE(view->RowMap()->IsGroupRow(model->index(0, 0)));
    const QRect groupCell = Site()->visualRect(model->index(0, Name));
    EXPECT_EQ(groupCell.top(), Site()->rowViewportPosition(0));
    // A point 40 pixels right of the group cell's centre still hits the group row.
    const TcxGridHitTest hit =
        view->GetHitTest(InView(Site()->viewport(), groupCell.center() + QPoint(40, 0)));
    EXPECT_EQ(hit.HitTestCode, htGroupRow);
    // Painting group rows and records together runs through the delegate without trouble.
    EXPECT_FALSE(Site()->viewport()->grab().isNull());
}

TEST_F(BandedFixture, ExportGoesBandByBandWithoutColumnsOutsideBands)
{
    TwoBands();
    Column(Memo)->SetVisible(false); // what the builder does with columns in no band
    Show();
    const std::unique_ptr<gui::IExportSource> source = view->ExportSource();
    // Four columns: Memo is hidden and the rest come in band order, so Age precedes Fee.
    ASSERT_EQ(source->ColumnCount(), 4);
    QStringList captions;
    for (int c = 0; c < source->ColumnCount(); ++c)
        captions << source->Column(c).Caption;
    EXPECT_EQ(captions, (QStringList{"Name", "Dept", "Age", "Fee"}));
    EXPECT_EQ(source->RowCount(), 5);
    // Record 1's texts in that same band order, with Fee in its display form.
    EXPECT_EQ(source->Row(1).Texts, (QStringList{"李四", "外科", "25", "3"}));
}

TEST_F(BandedFixture, StyleSheetColoursTheBandHeaderUntilCleared)
{
    TwoBands();
    gui::TcxStyle header, band;
    header.Color = QColor(4, 5, 6);
    band.Color = QColor(7, 8, 9);
    gui::TcxStyleSheet sheet(QStringLiteral("s"), QStringLiteral("f"), gui::TcxViewKind::Band);
    // Only the general Header style is set, and it colours the band header's button role.
    sheet.SetStyle(gui::TcxStyleElement::Header, &header);
    const QColor before = view->BandHeader()->palette().color(QPalette::Button);
    view->ApplyStyleSheet(&sheet);
    EXPECT_EQ(view->BandHeader()->palette().color(QPalette::Button), QColor(4, 5, 6));
    // A BandHeader style then takes over from the Header one.
    sheet.SetStyle(gui::TcxStyleElement::BandHeader, &band);
    view->ApplyStyleSheet(&sheet);
    EXPECT_EQ(view->BandHeader()->palette().color(QPalette::Button), QColor(7, 8, 9));
    // Clearing the assignments restores the palette read before any sheet was applied.
    view->ClearStyleAssignments();
    EXPECT_EQ(view->BandHeader()->palette().color(QPalette::Button), before);
}

} // namespace
