/*
 * Tests paint and input handlers attached to a QTableView: an indicator header that numbers
 * records and draws selected ones in red, alternating row colours that give way to selection, and
 * a wheel filter that scrolls sideways when Shift or Ctrl is held. Table builds a filled, shown
 * view, and the paint tests grab the viewport to an image and count red pixels or read single
 * pixels.
 */
#include "platform/widgets/look/PaintHandlers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QWheelEvent>

namespace {

struct Table
{
    // The default of 40 x 30 cells is larger than the 400 x 300 view, so both scroll bars have
    // range.
    Table(int rows = 40, int columns = 30)
    {
        model.setRowCount(rows);
        model.setColumnCount(columns);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                model.setItem(r, c, new QStandardItem(QStringLiteral("%1-%2").arg(r).arg(c)));
        view.setModel(&model);
        view.resize(400, 300);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.setSelectionMode(QAbstractItemView::ExtendedSelection);
        view.show();
        QApplication::processEvents();
    }
    QStandardItemModel model;
    QTableView view;
};

// White (255,255,255) and the row colour (255,176,176) both fail because their green exceeds 90.
bool Reddish(QRgb p)
{
    return qRed(p) > 180 && qGreen(p) < 90 && qBlue(p) < 90;
}

// The bounds are inclusive, so callers clip the rectangle to the image first.
int RedPixels(const QImage& image, const QRect& rect)
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += Reddish(image.pixel(x, y));
    return count;
}

} // namespace

TEST(PaintHandlers, IndicatorNumbersRecordsAndPaintsSelectedOnesRed)
{
    Table t;
    // The indicator replaces the view's vertical header and takes the given 48 px width.
    TcxIndicatorHeader* indicator = AttachIndicator(&t.view, 48);
    QApplication::processEvents();
    EXPECT_EQ(t.view.verticalHeader(), indicator);
    EXPECT_EQ(indicator->width(), 48);
    // Record numbers are 1-based: row 0 shows "1" and row 41 shows "42".
    EXPECT_EQ(TcxIndicatorHeader::IndicatorText(0), QStringLiteral("1"));
    EXPECT_EQ(TcxIndicatorHeader::IndicatorText(41), QStringLiteral("42"));

    t.view.selectRow(2);
    QApplication::processEvents();
    EXPECT_TRUE(indicator->IsRowSelected(2));
    EXPECT_FALSE(indicator->IsRowSelected(1));
    const QImage image = indicator->viewport()->grab().toImage();
    // Intersecting with the image rectangle clips a section that is only partly in view.
    auto sectionRect = [&](int row) {
        return QRect(0, indicator->sectionViewportPosition(row), indicator->viewport()->width(),
                     indicator->sectionSize(row)) &
               image.rect();
    };
    EXPECT_GT(RedPixels(image, sectionRect(2)), 5) << "the selected record's number is red";
    // Rows next to the selected one hold no red pixels, so the red stays inside the selected
    // section.
    EXPECT_EQ(RedPixels(image, sectionRect(1)), 0);
    EXPECT_EQ(RedPixels(image, sectionRect(3)), 0);

    // Selection moves: the red goes with it.
    t.view.selectRow(4);
    QApplication::processEvents();
    const QImage after = indicator->viewport()->grab().toImage();
    EXPECT_EQ(RedPixels(after, sectionRect(2)), 0);
    EXPECT_GT(RedPixels(after, sectionRect(4)), 5);
}

TEST(PaintHandlers, OddAndEvenRowsTakeTheirColoursUnlessSelected)
{
    Table t(4, 3);
    const QColor odd(255, 176, 176), even(255, 255, 255);
    AttachRowColors(&t.view, odd, even);
    t.view.selectRow(3);
    QApplication::processEvents();
    const QImage image = t.view.viewport()->grab().toImage();
    auto colourAt = [&](int row) {
        const QRect cell = t.view.visualRect(t.model.index(row, 1));
        // Sampled 3 px in from the cell's right edge and at mid height, where only the background
        // shows.
        return QColor(image.pixel(cell.right() - 3, cell.center().y()));
    };
    EXPECT_EQ(colourAt(0), even);
    // Parity is by record number: row index 1 is the second record, so it takes the odd colour.
    EXPECT_EQ(colourAt(1), odd); // the second record
    EXPECT_EQ(colourAt(2), even);
    EXPECT_NE(colourAt(3), odd) << "selected records keep the selection colour";
    EXPECT_NE(colourAt(3), even);

    QStyleOptionViewItem option;
    // Row 5 is odd, so the brush becomes the odd colour.
    PaintRowColor(option, 5, odd, even);
    EXPECT_EQ(option.backgroundBrush.color(), odd);
    option.state |= QStyle::State_Selected;
    // The brush is reset so the next call shows that a selected row leaves it untouched as
    // NoBrush.
    option.backgroundBrush = QBrush();
    PaintRowColor(option, 5, odd, even);
    EXPECT_EQ(option.backgroundBrush.style(), Qt::NoBrush);
}

TEST(PaintHandlers, WheelWithShiftPagesAndWithCtrlStepsSideways)
{
    Table t;
    AttachWheelScroll(&t.view);
    QScrollBar* h = t.view.horizontalScrollBar();
    QScrollBar* v = t.view.verticalScrollBar();
    ASSERT_GT(h->maximum(), h->pageStep() * 2) << "the table must be wider than the view";
    auto turn = [&](int notches, Qt::KeyboardModifiers mods) {
        const QPointF at(50, 50);
        // Each notch is one standard wheel step, sent as a vertical angle delta; negative values
        // turn the wheel toward the user.
        QWheelEvent wheel(at, t.view.viewport()->mapToGlobal(at), QPoint(),
                          QPoint(0, notches * QWheelEvent::DefaultDeltasPerStep), Qt::NoButton, mods,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(t.view.viewport(), &wheel);
    };
    struct Case
    {
        int notches;
        Qt::KeyboardModifiers mods;
        int moved; // horizontal movement in units of the step below
        bool page;
    };
    // Shift moves by pageStep and Ctrl by singleStep, one unit per notch; negative notches scroll
    // right, so -2 with Shift moves two pages right.
    const Case cases[] = {
        {-1, Qt::ShiftModifier, 1, true},    {-2, Qt::ShiftModifier, 2, true},
        {1, Qt::ShiftModifier, -1, true},    {-1, Qt::ControlModifier, 1, false},
        {-3, Qt::ControlModifier, 3, false},
    };
    for (const Case& c : cases) {
        // Starting mid-range, so movement in either direction is not cut short at an end.
        h->setValue(h->maximum() / 2);
        const int before = h->value();
        const int vBefore = v->value();
        turn(c.notches, c.mods);
        const int step = c.page ? h->pageStep() : h->singleStep();
        EXPECT_EQ(h->value() - before, c.moved * step) << c.notches;
        EXPECT_EQ(v->value(), vBefore) << "no vertical scrolling with a modifier";
    }
    // Without a modifier the view scrolls vertically as usual.
    h->setValue(0);
    v->setValue(0);
    // Without a modifier, one notch down scrolls the view vertically and leaves the horizontal bar
    // at 0.
    turn(-1, Qt::NoModifier);
    EXPECT_EQ(h->value(), 0);
    EXPECT_GT(v->value(), 0);
}
