// The card view over a small patient table: layers and categories, the focused record
// following the table both ways, editing with one editor, Enter, the key chain, selection,
// scrolling, decorations, styles and the background picture.
#include "platform/widgets/cardview/CardView.h"

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DATableModel.h"
#include "platform/widgets/dbeditors/DBCheckDateMemoEdits.h"
#include "platform/widgets/dbeditors/DBGroupEdits.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

using da::TDADataType;

namespace {

// Field indexes in the order SetUp adds the fields. Card rows are numbered separately (row 0 Name,
// 1 Dept, 2 Fee, 3 Note), so CellRect takes row numbers while model indexes take these values.
enum { fID, fName, fDept, fFee, fNote };

struct CardFixture : ::testing::Test
{
    da::TDADataTable table;
    da::TDADataSource source{nullptr, &table};
    std::unique_ptr<TcxGridDBCardView> view;
    // Checks the view's table model for consistency; Fatal mode aborts on any breach.
    std::unique_ptr<QAbstractItemModelTester> tester;

    void SetUp() override
    {
        table.AddField(QStringLiteral("ID"), TDADataType::datInteger);
        table.AddField(QStringLiteral("Name"), TDADataType::datString, 20)
            ->SetDisplayLabel(QStringLiteral("姓名"));
        table.AddField(QStringLiteral("Dept"), TDADataType::datString, 20);
        table.AddField(QStringLiteral("Fee"), TDADataType::datCurrency);
        table.AddField(QStringLiteral("Note"), TDADataType::datString, 40);
        table.Open();
        // Six records with IDs 1 to 6 and Fee 10 to 60; odd IDs get one department and even IDs
        // the other, three records each.
        for (int i = 1; i <= 6; ++i)
            Add(i, QStringLiteral("病人%1").arg(i), i % 2 ? QStringLiteral("内科") : QStringLiteral("外科"),
                i * 10.0);
        table.First();
        source.SetAutoEdit(true);

        view = std::make_unique<TcxGridDBCardView>();
        view->resize(700, 400);
        view->BeginUpdate();
        view->SetDataSource(&source);
        // There is no row for ID, so each card shows four rows.
        for (const char* name : {"Name", "Dept", "Fee", "Note"}) {
            TcxGridDBCardViewRow* row = view->CreateRow();
            row->SetFieldName(QLatin1String(name));
        }
        view->Rows(1)->Position().BeginsLayer = false; // Dept beside Name
        // Fee takes two lines, so its cell is twice the height of a one-line cell.
        view->Rows(2)->Position().LineCount = 2;
        view->OptionsView().CardWidth = 300;
        view->OptionsView().CaptionWidth = 60;
        view->EndUpdate();
        tester = std::make_unique<QAbstractItemModelTester>(
            view->TableModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        view->show();
        // Card and cell rectangles are read from the laid-out view, so the test waits until the
        // window is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    void TearDown() override
    {
        // The tester goes first, so it never outlives the view whose model it watches.
        tester.reset();
        view.reset();
    }
    void Add(int id, const QString& name, const QString& dept, double fee)
    {
        table.Append();
        table.Fields(fID)->SetAsInteger(id);
        table.Fields(fName)->SetAsString(name);
        table.Fields(fDept)->SetAsString(dept);
        table.Fields(fFee)->SetAsFloat(fee);
        table.Post();
    }
    // Uses record and card-row numbers, not field indexes, and returns viewport coordinates.
    QPoint CenterOf(int record, int row) const { return view->CellRect(record, row).center(); }
    QImage Shot() const
    {
        // Renders the viewport off screen so that pixel colours can be sampled from the image.
        QImage image(view->Viewport()->size(), QImage::Format_RGB32);
        view->Viewport()->render(&image);
        return image;
    }
    // Counts live editor widgets; painted cells add none.
    int EditorCount() const { return int(view->Viewport()->findChildren<TcxCustomEdit*>().size()); }
};

} // namespace

TEST_F(CardFixture, RowsLieInLayers)
{
    const QRect name = view->CellRect(0, 0), dept = view->CellRect(0, 1), fee = view->CellRect(0, 2);
    ASSERT_FALSE(name.isEmpty());
    // Dept begins no layer, so it shares Name's top and sits to its right.
    EXPECT_EQ(dept.top(), name.top());
    EXPECT_GT(dept.left(), name.right());
    EXPECT_GE(fee.top(), name.bottom());
    EXPECT_EQ(fee.height(), 2 * name.height()); // two lines
    // Note starts on the pixel after Fee ends.
    EXPECT_EQ(view->CellRect(0, 3).top(), fee.bottom() + 1);

    // Without layers every row stands on its own line.
    view->OptionsCustomize().LayeredRows = false;
    view->LayoutChanged();
    EXPECT_GT(view->CellRect(0, 1).top(), view->CellRect(0, 0).top());

    // Vertical row layout: the layers stand side by side.
    view->OptionsCustomize().LayeredRows = true;
    // In the vertical layout the layers become side-by-side columns: Fee's layer starts at Name's
    // top, to its right.
    view->SetRowLayout(TcxCardRowLayout::rlVertical);
    EXPECT_EQ(view->CellRect(0, 2).top(), view->CellRect(0, 0).top());
    EXPECT_GT(view->CellRect(0, 2).left(), view->CellRect(0, 0).left());
}

TEST_F(CardFixture, AmountsShowWholeBesideOtherRows)
{
    // A large fee in a layer with two texts, on a card narrower than they need: the card
    // widens for the amount (its option stays), in both row layouts.
    table.First();
    table.Edit();
    table.Fields(fFee)->SetAsFloat(12345678.9);
    table.Post();
    view->Rows(2)->Position().BeginsLayer = false; // Fee beside Name and Dept
    view->OptionsView().CardWidth = 150;
    for (TcxCardRowLayout layout : {TcxCardRowLayout::rlHorizontal, TcxCardRowLayout::rlVertical}) {
        view->SetRowLayout(layout);
        for (int record = 0; record < 2; ++record) {
            // Builds the option the delegate would get, holding the Fee cell's rectangle.
            QStyleOptionViewItem option;
            option.initFrom(view->Viewport());
            option.rect = view->CellRect(record, 2);
            ASSERT_FALSE(option.rect.isEmpty());
            // TableModel columns are field indexes, so fFee picks the Fee column.
            const QModelIndex fee = view->TableModel()->index(record, fFee);
            EXPECT_TRUE(view->Delegate()->TextFits(option, fee))
                << int(layout) << " " << record << ": " << qPrintable(view->Delegate()->CellText(fee))
                << " in " << option.rect.width() << " px";
        }
        EXPECT_GT(view->CardRect(0).width(), 150) << int(layout);
        EXPECT_EQ(view->CardRect(1).width(), view->CardRect(0).width()) << "cards keep one width";
        // The card has widened, but the CardWidth option keeps 150.
        EXPECT_EQ(view->OptionsView().CardWidth, 150);
    }
    // A card wide enough keeps its width.
    view->SetRowLayout(TcxCardRowLayout::rlHorizontal);
    view->OptionsView().CardWidth = 500;
    view->LayoutChanged();
    EXPECT_EQ(view->CardRect(0).width(), 500);
}

TEST_F(CardFixture, CardsFillColumnsAndScrollSideways)
{
    // Cards go down a column, then on to the next column to the right.
    const QRect first = view->CardRect(0), second = view->CardRect(1);
    ASSERT_FALSE(second.isEmpty());
    EXPECT_EQ(second.left(), first.left());
    EXPECT_GT(second.top(), first.bottom());
    int nextColumn = -1;
    // Looks among cards 2 to 5 for the first one placed to the right of the first column.
    for (int r = 2; r < 6 && nextColumn < 0; ++r)
        if (!view->CardRect(r).isEmpty() && view->CardRect(r).left() > first.left())
            nextColumn = r;
    ASSERT_GT(nextColumn, 0);
    EXPECT_EQ(view->CardRect(nextColumn).top(), first.top());
    // In a narrow view the last card comes into sight by scrolling; a wheel notch back goes
    // one column back.
    view->resize(340, 260);
    QApplication::processEvents();
    EXPECT_TRUE(view->CardRect(5).isEmpty());
    // MakeRecordVisible scrolls, so TopCard moves past 0.
    view->MakeRecordVisible(5);
    EXPECT_FALSE(view->CardRect(5).isEmpty());
    EXPECT_GT(view->TopCard(), 0);
    const int top = view->TopCard();
    // A positive 120 delta, one notch, scrolls back one column, and the horizontal bar's value
    // tracks TopCard.
    QWheelEvent wheel(QPointF(10, 10), view->Viewport()->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->Viewport(), &wheel);
    EXPECT_LT(view->TopCard(), top);
    EXPECT_EQ(view->Site()->horizontalScrollBar()->value(), view->TopCard());
}

TEST_F(CardFixture, VerticalDirectionFillsRowsAndScrollsDownwards)
{
    view->SetLayoutDirection(TcxCardLayoutDirection::ldVertical);
    view->OptionsView().CardWidth = 200;
    view->LayoutChanged();
    // Cards go along a row (three of 200 fit in 700), then on to the next row below the
    // tallest card of the row and the separator.
    const QRect first = view->CardRect(0);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(view->FirstLineCardCount(), 3);
    for (int r = 1; r < 3; ++r) {
        EXPECT_EQ(view->CardRect(r).top(), first.top()) << r;
        EXPECT_GT(view->CardRect(r).left(), view->CardRect(r - 1).right()) << r;
    }
    const QRect below = view->CardRect(3);
    ASSERT_FALSE(below.isEmpty());
    EXPECT_EQ(below.left(), first.left());
    const int indent = view->OptionsView().CardIndent, separator = view->OptionsView().SeparatorWidth;
    // The next row starts one pixel after the first card's bottom, plus an indent on each side and
    // the separator.
    EXPECT_EQ(below.top(), first.bottom() + 1 + 2 * indent + separator);
    // The vertical bar scrolls, a row of cards per step; the horizontal one stays off.
    EXPECT_EQ(view->Site()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    view->resize(640, first.height() + 10); // room for one row of cards
    QApplication::processEvents();
    EXPECT_TRUE(view->CardRect(5).isEmpty());
    view->MakeRecordVisible(5);
    EXPECT_FALSE(view->CardRect(5).isEmpty());
    // Card 5 is in the second row, which starts with card 3, so TopCard and the vertical bar both
    // become 3.
    EXPECT_EQ(view->TopCard(), 3);
    EXPECT_EQ(view->Site()->verticalScrollBar()->value(), 3);
    QWheelEvent wheel(QPointF(10, 10), view->Viewport()->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->Viewport(), &wheel);
    // One notch back returns to the first row, card 0.
    EXPECT_EQ(view->TopCard(), 0);
    // And back: columns again, the horizontal bar in charge.
    view->SetLayoutDirection(TcxCardLayoutDirection::ldHorizontal);
    EXPECT_EQ(view->Site()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    view->resize(700, 400);
    QApplication::processEvents();
    // Cards 0 and 1 share a left edge again, one above the other.
    EXPECT_EQ(view->CardRect(1).left(), view->CardRect(0).left());
}

TEST_F(CardFixture, CategoryRowsFoldTheirRows)
{
    // The category goes in as row 1, between Name and Dept, which moves Dept to row 2, Fee to 3
    // and Note to 4.
    TcxGridDBCardViewRow* category = view->InsertRow(1);
    category->SetKind(TcxCardRowKind::rkCategory);
    category->SetCaption(QStringLiteral("就诊"));
    // Dept now starts its own layer instead of sitting beside the category.
    view->Rows(2)->Position().BeginsLayer = true;
    EXPECT_FALSE(category->Options().Editing);
    EXPECT_FALSE(category->Options().Filtering);
    // Cell 1, the category, cannot be edited.
    EXPECT_FALSE(view->CanEditCell(1));
    // Only the data rows' columns are searched.
    EXPECT_EQ(view->FilterColumns(), (std::vector<int>{fName, fDept, fFee, fNote}));
    // Row 4 is Note, so turning its filtering off drops fNote.
    view->Rows(4)->Options().Filtering = false;
    EXPECT_EQ(view->FilterColumns(), (std::vector<int>{fName, fDept, fFee}));

    const QRect heading = view->CellRect(0, 1);
    EXPECT_FALSE(view->CellRect(0, 2).isEmpty());
    // A click on its button folds the rows up to the next category (all of them here).
    const TcxGridDBCardViewRow* before = view->Rows(0);
    // A point 8 pixels in from the heading's left edge lands on the expand button.
    QPoint button(heading.left() + 8, heading.center().y());
    EXPECT_EQ(view->HitTest(button).Part, TcxCardHitInfo::hpExpandButton);
    QTest::mouseClick(view->Viewport(), Qt::LeftButton, {}, button);
    EXPECT_FALSE(category->Expanded());
    // Once folded, Dept and Fee (rows 2 and 3) lose their rectangles, while Name above the
    // category stays.
    EXPECT_TRUE(view->CellRect(0, 2).isEmpty());
    EXPECT_TRUE(view->CellRect(0, 3).isEmpty());
    EXPECT_FALSE(view->CellRect(0, 0).isEmpty());
    // Folding changes no row order.
    EXPECT_EQ(view->Rows(0), before);
}

TEST_F(CardFixture, FocusFollowsTheTableBothWays)
{
    int changes = 0;
    view->OnFocusedRecordChanged = [&](QObject* sender) {
        EXPECT_EQ(sender, view.get());
        ++changes;
    };
    // ID 4 is the fourth record, index 3; the view follows the table and brings that card into
    // sight.
    ASSERT_TRUE(table.Locate(QStringLiteral("ID"), 4));
    EXPECT_EQ(view->FocusedRecord(), 3);
    EXPECT_GT(changes, 0);
    EXPECT_FALSE(view->CardRect(3).isEmpty());

    // Clicks the Note cell (row 3) of the top card; the table moves to that record, and it becomes
    // the only selected one.
    QTest::mouseClick(view->Viewport(), Qt::LeftButton, {}, CenterOf(view->TopCard(), 3));
    EXPECT_EQ(table.CurrentPosition(), view->TopCard());
    EXPECT_EQ(view->FocusedRecord(), view->TopCard());
    EXPECT_EQ(view->FocusedRow(), 3);
    EXPECT_TRUE(view->IsRecordSelected(view->TopCard()));
    EXPECT_EQ(view->SelectedRecordCount(), 1);
}

TEST_F(CardFixture, OneEditorAndEnterMovesOn)
{
    EXPECT_EQ(EditorCount(), 0); // cards and cells are painted
    // With editing off, ShowEditor refuses to open.
    view->OptionsData().Editing = false;
    view->SetFocusedRow(0);
    EXPECT_FALSE(view->ShowEditor());

    view->OptionsData().Editing = true;
    view->Site()->setFocus();
    ASSERT_TRUE(view->ShowEditor());
    EXPECT_EQ(EditorCount(), 1);
    auto* line = view->ActiveEditor()->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    line->selectAll();
    // Types over the selected text. Return then goes to whatever holds focus, which posts the
    // value into record 0's Name.
    QTest::keyClicks(line, QStringLiteral("WangWu"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(table.ViewValue(0, fName).toString(), QStringLiteral("WangWu"));
    // On to Dept, with its editor open: still one editor.
    EXPECT_EQ(view->FocusedRow(), 1);
    EXPECT_TRUE(view->IsEditing());
    // Flushes deferred deletes so that a closed editor is not counted; one editor remains, on
    // Dept.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(EditorCount(), 1);
    view->HideEditor(true);

    // Past the last cell Enter goes to the first cell of the next card.
    view->SetFocusedRow(3);
    QTest::keyClick(view->Site(), Qt::Key_Return);
    EXPECT_EQ(view->FocusedRecord(), 1);
    EXPECT_EQ(view->FocusedRow(), 0);
    EXPECT_EQ(table.CurrentPosition(), 1);
}

TEST_F(CardFixture, TypedKeysGoThroughTheKeyChain)
{
    view->OptionsData().Editing = true;
    view->SetFocusedRow(0);
    view->Site()->setFocus();
    QString seen;
    // The handler takes only an x typed in the Name column, by returning true; it stays registered
    // until Remove is called with the returned handle.
    const auto handle = view->EditKeyHandlers().Add([&](const TcxEditKeyContext& key) {
        seen = key.Event->text();
        return key.Index.column() == fName && key.Event->text() == QStringLiteral("x");
    });
    QTest::keyClick(view->Site(), Qt::Key_X);
    EXPECT_EQ(seen, QStringLiteral("x"));
    EXPECT_FALSE(view->IsEditing()); // taken by the handler

    view->EditKeyHandlers().Remove(handle);
    // Without the handler, z opens the editor and lands at the end of the text.
    QTest::keyClicks(view->Site(), QStringLiteral("z"));
    ASSERT_TRUE(view->IsEditing());
    auto* line = view->ActiveEditor()->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->text().endsWith(QLatin1Char('z')));
}

TEST_F(CardFixture, NewRecordFocusesItsFirstCell)
{
    view->Rows(0)->Options().Focusing = false; // the first focusable cell is Dept
    view->SetFocusedRow(3);
    // Appending focuses the new record on its first focusable row, not on the earlier row 3.
    table.Append();
    EXPECT_EQ(view->FocusedRecord(), table.CurrentPosition());
    EXPECT_EQ(view->FocusedRow(), 1);
    // Cancel drops the appended record.
    table.Cancel();
}

TEST_F(CardFixture, MultiSelectKeepsTheUsersOrder)
{
    view->OptionsSelection().MultiSelect = true;
    // A plain SelectRecord starts a new selection, and Control adds or toggles records, keeping
    // the order of clicks: 2, 0, 4.
    view->SelectRecord(2);
    view->SelectRecord(0, Qt::ControlModifier);
    view->SelectRecord(4, Qt::ControlModifier);
    std::vector<da::TBookmark> expected{table.ViewBookmark(2), table.ViewBookmark(0), table.ViewBookmark(4)};
    EXPECT_EQ(view->SelectedRecords(), expected);
    view->SelectRecord(0, Qt::ControlModifier); // toggled off
    EXPECT_EQ(view->SelectedRecordCount(), 2);
    // A plain selection of record 1 replaces the others and becomes where the Shift range starts.
    view->SelectRecord(1);
    view->SelectRecord(3, Qt::ShiftModifier); // 1 to 3
    expected = {table.ViewBookmark(1), table.ViewBookmark(2), table.ViewBookmark(3)};
    EXPECT_EQ(view->SelectedRecords(), expected);
    view->SelectAll();
    // All six records.
    EXPECT_EQ(view->SelectedRecordCount(), 6);
}

TEST_F(CardFixture, DecorationsStylesAndBackground)
{
    const QRect note = view->CellRect(0, 3);
    const QPoint probe(note.right() - 2, note.bottom() - 2); // away from the text
    // The decorator colours every Note cell's background; the returned handle removes it again.
    const auto handle =
        view->CellDecorations().AddDecorator([](const TcxCellContext& cell, TcxCellStyle& style) {
            if (cell.Column == fNote)
                style.Background = QColor(250, 0, 0);
        });
    EXPECT_EQ(Shot().pixelColor(probe), QColor(250, 0, 0));
    view->CellDecorations().Remove(handle);
    EXPECT_NE(Shot().pixelColor(probe), QColor(250, 0, 0));

    // A painter of one column paints its cells instead of the view.
    view->CellDecorations().AddPainter(
        fNote, [](QPainter* painter, const QStyleOptionViewItem& option, const TcxCellContext&) {
            painter->fillRect(option.rect, QColor(0, 0, 250));
            return true;
        });
    EXPECT_EQ(Shot().pixelColor(probe), QColor(0, 0, 250));

    // The card sheet's background and the background picture behind the cards.
    gui::TcxStyle back{QStringLiteral("back"), QColor(0, 200, 0), QColor(), false, QFont()};
    gui::TcxStyleSheet sheet(QStringLiteral("sheet"), QStringLiteral("test"), gui::TcxViewKind::Card);
    sheet.SetStyle(gui::TcxStyleElement::Background, &back);
    view->ApplyStyleSheet(&sheet);
    // The bottom-right corner of the viewport, outside any card once only card 5 is shown.
    const QPoint empty(view->Viewport()->width() - 2, view->Viewport()->height() - 2);
    view->SetTopCard(5); // one card: the rest is background
    EXPECT_EQ(Shot().pixelColor(empty), QColor(0, 200, 0));
    QPixmap picture(8, 8);
    picture.fill(QColor(10, 20, 30));
    // An 8 by 8 picture of one colour covers the sheet's background at that point.
    view->SetBackgroundBitmap(picture);
    EXPECT_EQ(Shot().pixelColor(empty), QColor(10, 20, 30));
    view->SetBackgroundBitmap({});
    // With neither picture nor sheet, the corner loses the green.
    view->ClearStyleAssignments();
    EXPECT_NE(Shot().pixelColor(empty), QColor(0, 200, 0));
}

TEST_F(CardFixture, ARowCaptionDraggedOntoAnotherRowMovesIt)
{
    TcxGridDBCardViewRow* note = view->Rows(3);
    const QRect from = view->CellRect(0, 3);
    const QPoint caption(from.left() - 20, from.center().y()); // left of the value: its caption
    ASSERT_EQ(view->HitTest(caption).Part, TcxCardHitInfo::hpRowCaption);
    QTest::mousePress(view->Viewport(), Qt::LeftButton, {}, caption);
    // Released on Name's cell in record 0, which moves Note to row 0.
    QTest::mouseRelease(view->Viewport(), Qt::LeftButton, {}, CenterOf(0, 0));
    EXPECT_EQ(view->Rows(0), note);
    // Rows that may not move stay.
    note->Options().Moving = false;
    const QRect at = view->CellRect(0, 0);
    // Note, now row 0, is dragged by its caption onto row 2 and stays where it is.
    QTest::mousePress(view->Viewport(), Qt::LeftButton, {}, QPoint(at.left() - 20, at.center().y()));
    QTest::mouseRelease(view->Viewport(), Qt::LeftButton, {}, CenterOf(0, 2));
    EXPECT_EQ(view->Rows(0), note);
}

TEST_F(CardFixture, RowFilterShowsMatchingCards)
{
    // Only even IDs have this department, records 1, 3 and 5 by index, so the first shown is
    // record 1 and card 0 gets no rectangle.
    view->SetRowFilter(QStringLiteral("外科"));
    EXPECT_EQ(view->ShownCount(), 3);
    EXPECT_EQ(view->ShownRecord(0), 1);
    EXPECT_TRUE(view->CardRect(0).isEmpty());
    // An empty filter shows all six again.
    view->SetRowFilter(QString());
    EXPECT_EQ(view->ShownCount(), 6);
}
