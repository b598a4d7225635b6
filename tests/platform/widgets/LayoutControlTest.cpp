/*
 * Tests a layout control that places captioned controls, nested groups and splitters, and checks
 * the geometry it produces. Each test builds its content through CreateItem and CreateGroup on the
 * fixture's control, shows it at a chosen size with ShowAt, and compares rectangles that RectOf
 * maps into the control's own coordinates. Changes to visibility, look and feel, alignment or
 * wrapping are followed by processing events before measuring, since some relayout happens only in
 * posted events. Shared TdxLayoutLookAndFeel objects are detached from the control before they go
 * out of scope.
 */
#include "platform/widgets/layout/LayoutControl.h"
#include "platform/widgets/layout/LayoutWrap.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>

namespace {

// A shown layout control of a fixed size, so that geometry can be checked.
struct LayoutFixture : ::testing::Test
{
    // The control under test; widgets made with new are handed to items through CreateItem and are
    // not deleted by the tests, except where a test checks deletion.
    TdxLayoutControl layout;

    // A fatal ASSERT inside this void helper returns only from the helper, so a test that calls it
    // goes on running after a failure here.
    void ShowAt(int w, int h)
    {
        layout.resize(w, h);
        layout.show();
        // Lets the show and the first layout pass finish before any rectangle is read.
        QCoreApplication::processEvents();
        ASSERT_TRUE(layout.isVisible());
    }
    // The rectangle of a widget in the layout control's coordinates.
    QRect RectOf(const QWidget* w) const { return QRect(w->mapTo(&layout, QPoint(0, 0)), w->size()); }
};

TEST_F(LayoutFixture, HidingAnItemHidesItsControlAndCaptionAndFreesItsRoom)
{
    auto* first = new QLineEdit;
    auto* second = new QLineEdit;
    auto* third = new QLineEdit;
    TdxLayoutItem* a = layout.CreateItem(first, QStringLiteral("姓名:"));
    TdxLayoutItem* b = layout.CreateItem(second, QStringLiteral("Address:"));
    layout.CreateItem(third, QStringLiteral("Phone:"));
    ShowAt(400, 300);

    // Taken before hiding, so the later check can show that the third row moved up into the freed
    // room.
    const int thirdTop = RectOf(third).top();
    b->SetVisible(false);
    // Forces the layout to recompute now, so the geometry read below already reflects the hidden
    // item.
    layout.layout()->activate();
    QCoreApplication::processEvents();
    EXPECT_FALSE(second->isVisible());
    EXPECT_FALSE(b->CaptionLabel()->isVisible());
    EXPECT_LT(RectOf(third).top(), thirdTop) << "the hidden item must not keep its room";

    b->SetVisible(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(second->isVisible());
    EXPECT_TRUE(b->CaptionLabel()->isVisible());
    // Hiding and showing one item must leave its neighbour's caption alone.
    EXPECT_TRUE(a->CaptionLabel()->isVisible());
}

TEST_F(LayoutFixture, FindItemFollowsTheControlAnItemHolds)
{
    auto* edit = new QLineEdit;
    auto* other = new QLineEdit;
    TdxLayoutItem* item = layout.CreateItem(edit, QStringLiteral("A:"));
    EXPECT_EQ(layout.FindItem(edit), item);
    EXPECT_EQ(layout.FindItem(other), nullptr);

    // Replacing the control re-keys the lookup: the old control no longer finds the item.
    item->SetControl(other);
    EXPECT_EQ(layout.FindItem(edit), nullptr);
    EXPECT_EQ(layout.FindItem(other), item);

    // Moving a control into another item takes it out of the first.
    TdxLayoutItem* second = layout.CreateItem();
    second->SetControl(other);
    EXPECT_EQ(layout.FindItem(other), second);
    EXPECT_EQ(item->Control(), nullptr);

    // Deleting a control the item holds clears the item's pointer, so the item must follow its
    // control's destruction.
    delete other;
    EXPECT_EQ(second->Control(), nullptr);
    // No item holds edit after the SetControl above, so the test deletes it itself.
    delete edit;
}

TEST_F(LayoutFixture, LeftCaptionsOfAVerticalGroupLineUpTheirControls)
{
    // A combo box grows only when nothing else takes the room: the caption must not.
    auto* shortCaption = new QComboBox;
    auto* longCaption = new QLineEdit;
    layout.CreateItem(shortCaption, QStringLiteral("ID:"));
    layout.CreateItem(longCaption, QStringLiteral("A much longer caption:"));
    ShowAt(500, 200);
    // Equal left edges and widths mean both captions share one caption column, sized by the longer
    // caption.
    EXPECT_EQ(RectOf(shortCaption).left(), RectOf(longCaption).left());
    EXPECT_EQ(RectOf(shortCaption).width(), RectOf(longCaption).width());
}

TEST_F(LayoutFixture, TopCaptionSitsAboveItsControl)
{
    auto* edit = new QLineEdit;
    TdxLayoutItem* item = layout.CreateItem(edit, QStringLiteral("Note:"));
    item->SetCaptionLayout(clTop);
    ShowAt(300, 200);
    const QRect label = RectOf(item->CaptionLabel());
    // With clTop the label's bottom is at or above the control's top, and both start at the same
    // x.
    EXPECT_LE(label.bottom(), RectOf(edit).top());
    EXPECT_EQ(label.left(), RectOf(edit).left());
}

TEST_F(LayoutFixture, HorizontalAlignmentPlacesItemsOnTheRow)
{
    TdxLayoutGroup* row = layout.Items();
    row->SetLayoutDirection(ldHorizontal);
    auto* left = new QPushButton(QStringLiteral("Left"));
    auto* client = new QLineEdit;
    auto* right = new QPushButton(QStringLiteral("Right"));
    // Created out of order: alignment, not creation order, decides the ends.
    layout.CreateItem(right)->SetAlignHorz(ahRight);
    layout.CreateItem(client)->SetAlignHorz(ahClient);
    layout.CreateItem(left)->SetAlignHorz(ahLeft);
    ShowAt(600, 60);

    // Both end items are expected 6 px in from the control's edges; right() is inclusive, so on a
    // 600 px control the right button ends at 600 - 6 - 1 = 593.
    const int offset = 6;
    EXPECT_EQ(RectOf(left).left(), offset);
    EXPECT_EQ(RectOf(right).right(), 600 - offset - 1);
    EXPECT_GT(RectOf(client).left(), RectOf(left).right());
    EXPECT_LT(RectOf(client).right(), RectOf(right).left());
    // With 600 px and two small buttons, the client item takes all width between them, which comes
    // to more than 300 px.
    EXPECT_GT(client->width(), 300) << "the client item takes the room left over";
}

TEST_F(LayoutFixture, VerticalGroupAlignmentTable)
{
    struct Case
    {
        TdxLayoutAlignHorz align;
        const char* name;
    };
    const Case cases[] = {{ahLeft, "left"}, {ahRight, "right"}, {ahCenter, "center"}, {ahClient, "client"}};
    TdxLayoutGroup* group = layout.CreateGroup();
    group->SetShowBorder(false);
    group->SetAlignHorz(ahClient);
    QList<QPushButton*> buttons;
    for (const Case& c : cases) {
        auto* b = new QPushButton(QString::fromLatin1(c.name));
        buttons.append(b);
        group->CreateItem(b)->SetAlignHorz(c.align);
    }
    ShowAt(500, 300);
    // The group's own widget bounds the area each button is aligned within.
    const QRect area = RectOf(group->Widget());
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(cases[i].name);
        const QRect r = RectOf(buttons[i]);
        switch (cases[i].align) {
        case ahLeft:
            EXPECT_EQ(r.left(), area.left());
            break;
        case ahRight:
            EXPECT_EQ(r.right(), area.right());
            break;
        case ahCenter:
            EXPECT_NEAR(r.center().x(), area.center().x(), 1);
            break;
        // Reached only by ahClient, which must fill the whole area width.
        default:
            EXPECT_EQ(r.width(), area.width());
            break;
        }
        // Without this, a button stretched to full width would also pass the left, right and
        // centre checks.
        if (cases[i].align != ahClient) {
            EXPECT_LT(r.width(), area.width());
        }
    }
}

TEST_F(LayoutFixture, HiddenGroupHidesEverythingInIt)
{
    TdxLayoutGroup* group = layout.CreateGroup(QStringLiteral("基本信息"));
    auto* edit = new QLineEdit;
    TdxLayoutItem* item = group->CreateItem(edit, QStringLiteral("姓名:"));
    ShowAt(300, 200);
    ASSERT_TRUE(edit->isVisible());
    group->SetVisible(false);
    EXPECT_FALSE(edit->isVisible());
    // ActuallyVisible reflects the hidden parent, while Visible keeps the item's own flag, which
    // stays true.
    EXPECT_FALSE(item->ActuallyVisible());
    EXPECT_TRUE(item->Visible());
    group->SetVisible(true);
    EXPECT_TRUE(edit->isVisible());
}

TEST_F(LayoutFixture, AutoSizeFollowsTheContent)
{
    layout.SetAutoSize(true);
    layout.CreateItem(new QLineEdit, QStringLiteral("One:"));
    // The requested 10 x 10 is overridden: an auto-sized control takes its size hint.
    ShowAt(10, 10);
    const QSize first = layout.size();
    EXPECT_EQ(first, layout.sizeHint());
    auto* tall = new QLabel;
    tall->setMinimumHeight(200);
    layout.CreateItem(tall);
    QCoreApplication::processEvents();
    // Adding a 200 px tall item must grow the control by at least that much without another resize
    // call.
    EXPECT_GE(layout.height(), first.height() + 200);
}

TEST_F(LayoutFixture, ItemsBuiltInsideAnUpdateShowAfterIt)
{
    // Updates nest: IsUpdating stays true until every BeginUpdate has a matching EndUpdate, as the
    // checks after the first EndUpdate show.
    layout.BeginUpdate();
    layout.BeginUpdate();
    TdxLayoutGroup* group = layout.CreateGroup(QStringLiteral("G"));
    QList<QLineEdit*> edits;
    for (int i = 0; i < 5; ++i) {
        edits.append(new QLineEdit);
        group->CreateItem(edits.last(), QStringLiteral("Item %1:").arg(i));
    }
    layout.EndUpdate();
    EXPECT_TRUE(layout.IsUpdating());
    layout.EndUpdate();
    EXPECT_FALSE(layout.IsUpdating());
    ShowAt(300, 400);
    // Each edit lies wholly below the previous one, so items created during the update keep their
    // creation order.
    for (int i = 1; i < edits.size(); ++i)
        EXPECT_GT(RectOf(edits[i]).top(), RectOf(edits[i - 1]).bottom()) << "in creation order";
    EXPECT_TRUE(edits.last()->isVisible());
}

TEST_F(LayoutFixture, LookAndFeelChangesRestyleEveryControlUsingIt)
{
    // One look and feel, shared by two controls, so a change to it must reach each control that
    // uses it.
    TdxLayoutLookAndFeel look(nullptr, QStringLiteral("page"));
    look.SetRootOffset(4);
    look.SetGroupCaptionFont(QStringLiteral("Tahoma"), true);
    TdxLayoutControl second;
    layout.SetLookAndFeel(&look);
    second.SetLookAndFeel(&look);
    TdxLayoutGroup* group = layout.CreateGroup(QStringLiteral("Group"));
    auto* edit = new QLineEdit;
    group->CreateItem(edit);
    ShowAt(300, 200);
    // The root offset of 4 becomes the group's distance from the control's left edge.
    EXPECT_EQ(RectOf(group->Widget()).left(), 4);
    auto* caption = group->Widget()->findChild<QLabel*>();
    ASSERT_NE(caption, nullptr);
    EXPECT_TRUE(caption->font().bold());
    EXPECT_FALSE(edit->font().bold()) << "the caption font must not reach the group's controls";

    // Changing the shared look after showing must reflow the control: the group moves to 12.
    look.SetRootOffset(12);
    QCoreApplication::processEvents();
    EXPECT_EQ(RectOf(group->Widget()).left(), 12);
    // look is a local that the fixture's control outlives, so the control is detached from it
    // first.
    layout.SetLookAndFeel(nullptr);
}

TEST_F(LayoutFixture, SplitterDragResizesTheItemBeforeIt)
{
    TdxLayoutGroup* row = layout.Items();
    row->SetLayoutDirection(ldHorizontal);
    auto* leftEdit = new QLineEdit;
    layout.CreateItem(leftEdit);
    // The splitter is created between the two items, so it sits after leftEdit in the row.
    TdxLayoutSplitterItem* splitter = row->CreateSplitter();
    auto* rightEdit = new QLineEdit;
    layout.CreateItem(rightEdit)->SetAlignHorz(ahClient);
    ShowAt(500, 60);
    const int before = leftEdit->width();
    QWidget* handle = splitter->Handle();
    ASSERT_NE(handle, nullptr);
    const QPoint c = handle->rect().center();
    // Sends synthetic mouse events straight to the handle, so the drag needs no real cursor;
    // positions are in handle coordinates.
    auto send = [handle](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), handle->mapToGlobal(QPointF(at)), button, buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &event);
    };
    send(QEvent::MouseButtonPress, c, Qt::LeftButton, Qt::LeftButton);
    // The move carries LeftButton in buttons, which makes it a drag rather than a hover.
    send(QEvent::MouseMove, c + QPoint(40, 0), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, c + QPoint(40, 0), Qt::LeftButton, Qt::NoButton);
    QCoreApplication::processEvents();
    // A 40 px drag adds exactly 40 px to the item before the splitter; the client item on the
    // right gives up the room.
    EXPECT_EQ(leftEdit->width(), before + 40);
}

TEST_F(LayoutFixture, RemovingItemsAndGroupsAtRunTime)
{
    TdxLayoutGroup* group = layout.CreateGroup(QStringLiteral("G"));
    TdxLayoutItem* item = group->CreateItem(new QLineEdit, QStringLiteral("A:"));
    TdxLayoutItem* kept = layout.CreateItem(new QLineEdit, QStringLiteral("B:"));
    ShowAt(300, 200);
    // The root holds the group and kept, so the count is 2.
    EXPECT_EQ(layout.Items()->Count(), 2);
    delete item;
    EXPECT_EQ(group->Count(), 0);
    // Reparenting moves kept out of the root into the group: the root is then left with only the
    // group.
    kept->SetParent(group);
    EXPECT_EQ(group->Count(), 1);
    EXPECT_EQ(layout.Items()->Count(), 1);
    EXPECT_TRUE(kept->Control()->isVisible());
    // Deleting the group also removes kept, which it now holds, leaving the root empty.
    delete group; // takes its items along
    EXPECT_EQ(layout.Items()->Count(), 0);
}

TEST_F(LayoutFixture, AHiddenGroupTakesNoRoomAndComesBackWithWhatWasShownInIt)
{
    auto* above = new QLineEdit;
    layout.CreateItem(above, QStringLiteral("上:"));
    // Hidden before it gets its items, as views build their optional rows.
    TdxLayoutGroup* period = layout.CreateGroup(QStringLiteral("时间"));
    // The group is hidden before it has any items, so items created inside it start hidden as
    // well.
    period->SetVisible(false);
    auto* begin = new QLineEdit;
    auto* end = new QLineEdit;
    period->CreateItem(begin, QStringLiteral("起始时间:"));
    TdxLayoutItem* endItem = period->CreateItem(end, QStringLiteral("结束时间:"));
    auto* below = new QLineEdit;
    layout.CreateItem(below, QStringLiteral("下:"));
    ShowAt(300, 300);

    // The distance between the two outer rows while the group is hidden; it is the baseline for
    // the later checks.
    const int gap = RectOf(below).top() - RectOf(above).bottom();
    EXPECT_FALSE(begin->isVisible());
    EXPECT_FALSE(period->Widget()->isVisible());
    EXPECT_LT(gap, begin->sizeHint().height()) << "the hidden group keeps no room";

    // endItem is hidden on its own while its group is still hidden, so showing the group must not
    // bring it back.
    endItem->SetVisible(false);
    period->SetVisible(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(begin->isVisible());
    // The caption label must exist and be hidden along with its control.
    EXPECT_TRUE(endItem->CaptionLabel() && !endItem->CaptionLabel()->isVisible());
    EXPECT_FALSE(end->isVisible()) << "an item hidden on its own stays hidden";
    EXPECT_GT(RectOf(below).top(), RectOf(begin).bottom());
    // Showing the group adds at least the height of the begin row to the gap.
    EXPECT_GT(RectOf(below).top() - RectOf(above).bottom(), gap + begin->height());

    period->SetVisible(false);
    QCoreApplication::processEvents();
    // Hiding the group again restores the original gap exactly, so it leaves no room behind.
    EXPECT_EQ(RectOf(below).top() - RectOf(above).bottom(), gap) << "and gives it back";
}

TEST_F(LayoutFixture, ContentLargerThanTheControlScrollsInsteadOfShrinking)
{
    QList<QLabel*> tall;
    for (int i = 0; i < 3; ++i) {
        tall.append(new QLabel(QStringLiteral("Item %1").arg(i)));
        tall.last()->setMinimumSize(250, 150);
        layout.CreateItem(tall.last());
    }
    ShowAt(200, 200);
    // Three labels of at least 250 x 150 exceed 200 x 200, yet the control keeps the size it was
    // given.
    EXPECT_EQ(layout.size(), QSize(200, 200)) << "the content does not force the control's size";
    for (QLabel* label : tall)
        EXPECT_GE(label->height(), 150) << "items keep their minimum size";
    ASSERT_NE(layout.VertScrollBar(), nullptr);
    ASSERT_NE(layout.HorzScrollBar(), nullptr);
    EXPECT_TRUE(layout.VertScrollBar()->isVisible());
    EXPECT_TRUE(layout.HorzScrollBar()->isVisible());
    // Scrolling moves the content; the last item can be brought into view.
    const int lastTop = RectOf(tall.last()).top();
    layout.VertScrollBar()->setValue(layout.VertScrollBar()->maximum());
    // Scrolling to the maximum moves the content up by exactly that maximum.
    EXPECT_EQ(RectOf(tall.last()).top(), lastTop - layout.VertScrollBar()->maximum());
    EXPECT_LE(RectOf(tall.last()).bottom(), layout.height());
    // The size hint still reports the whole content, three 150 px rows, not the visible area.
    EXPECT_GE(layout.sizeHint().height(), 3 * 150) << "the hint is still the content's size";

    // A control that takes the focus is scrolled into view.
    auto* edit = new QLineEdit;
    layout.CreateItem(edit, QStringLiteral("末项:"));
    QCoreApplication::processEvents();
    layout.VertScrollBar()->setValue(0);
    // Precondition: with the scroll back at 0 the new edit starts below the visible area.
    ASSERT_GT(RectOf(edit).top(), layout.height());
    // The window must be active for setFocus to give the edit focus.
    QApplication::setActiveWindow(&layout);
    edit->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(edit->hasFocus());
    // After focus the control has scrolled so the whole edit is inside the visible height.
    EXPECT_GE(RectOf(edit).top(), 0);
    EXPECT_LE(RectOf(edit).bottom(), layout.height());

    // Room enough: no scroll bars.
    layout.resize(layout.sizeHint() + QSize(40, 40));
    QCoreApplication::processEvents();
    EXPECT_FALSE(layout.VertScrollBar()->isVisible());

    // Auto-sized, the control takes the content's size and never scrolls; and back.
    layout.SetAutoSize(true);
    QCoreApplication::processEvents();
    EXPECT_GE(layout.height(), 3 * 150);
    EXPECT_FALSE(layout.VertScrollBar()->isVisible());
    // Turning auto-size off and resizing to 200 x 200 must bring back the fixed height and the
    // scroll bar.
    layout.SetAutoSize(false);
    layout.resize(200, 200);
    QCoreApplication::processEvents();
    EXPECT_EQ(layout.height(), 200);
    EXPECT_TRUE(layout.VertScrollBar()->isVisible());
    // The first label stays visible after the round trip through auto-size.
    EXPECT_TRUE(tall.first()->isVisible());
}

TEST_F(LayoutFixture, AWrappingToolBarGoesOnInRowsWithinItsWidth)
{
    // A tool bar of ten 80 px buttons over a client item, in a control narrower than the bar.
    TdxLayoutGroup* view = layout.CreateGroup();
    view->SetShowBorder(false);
    view->SetAlignHorz(ahClient);
    view->SetAlignVert(avClient);
    TdxLayoutGroup* bar = view->CreateGroup();
    bar->SetShowBorder(false);
    bar->SetLayoutDirection(ldHorizontal);
    bar->SetAlignHorz(ahClient);
    // Wrapping is set through free functions on the group rather than group members.
    SetLayoutGroupWrapsItems(bar, true);
    EXPECT_TRUE(LayoutGroupWrapsItems(bar));
    QList<QPushButton*> buttons;
    for (int i = 0; i < 10; ++i) {
        buttons.append(new QPushButton(QStringLiteral("按钮%1").arg(i)));
        buttons.last()->setFixedSize(80, 24);
        bar->CreateItem(buttons.last());
    }
    auto* grid = new QLabel(QStringLiteral("grid"));
    grid->setMinimumSize(100, 100);
    TdxLayoutItem* content = view->CreateItem(grid);
    content->SetAlignHorz(ahClient);
    content->SetAlignVert(avClient);

    struct Case
    {
        int width;
        int rows; // rows of buttons the width gives
    };
    // Ten 80 px buttons need 800 px in one row: at 1000 px they fit in one row, at 400 px four fit
    // per row giving 4+4+2 = three rows, at 200 px two fit giving five; returning to 1000 checks
    // that the rows merge back.
    for (const Case c : {Case{1000, 1}, Case{400, 3}, Case{200, 5}, Case{1000, 1}}) {
        SCOPED_TRACE(c.width);
        ShowAt(c.width, 400);
        QCoreApplication::processEvents();
        // With wrapping on, the bar's minimum width stays small, so the view does not demand the
        // full 800 px.
        EXPECT_LT(view->Widget()->minimumSizeHint().width(), 200) << "the bar does not widen the view";
        ASSERT_TRUE(layout.HorzScrollBar() == nullptr || !layout.HorzScrollBar()->isVisible());
        QList<int> tops;
        for (QPushButton* b : buttons) {
            const QRect r = RectOf(b);
            EXPECT_GE(r.left(), 0);
            EXPECT_LE(r.right(), c.width - 1) << "every button is within the width";
            // Each distinct top edge among the buttons counts as one row.
            if (!tops.contains(r.top()))
                tops.append(r.top());
        }
        EXPECT_EQ(tops.size(), c.rows);
        // The wrapped rows add height, so the client item below starts after the last button.
        EXPECT_GE(RectOf(grid).top(), RectOf(buttons.last()).bottom()) << "the rows push the content down";
    }
    // Wrapping off, the bar asks for its whole row again: the narrow control scrolls.
    SetLayoutGroupWrapsItems(bar, false);
    layout.resize(400, 400);
    for (int i = 0; i < 5; ++i) // each nested group asks its parent in a posted event
        QCoreApplication::processEvents();
    EXPECT_GE(view->Widget()->minimumSizeHint().width(), 10 * 80);
    ASSERT_NE(layout.HorzScrollBar(), nullptr);
    EXPECT_TRUE(layout.HorzScrollBar()->isVisible());
}

TEST_F(LayoutFixture, WebStylePaintsTheCaptionOnABand)
{
    TdxLayoutLookAndFeel web(nullptr, QStringLiteral("web"));
    web.SetStyle(lsWeb);
    TdxLayoutGroup* group = layout.CreateGroup(QStringLiteral("Group"));
    group->CreateItem(new QLineEdit);
    ShowAt(300, 120);
    auto* caption = group->Widget()->findChild<QLabel*>();
    ASSERT_NE(caption, nullptr);
    // A pixel of the caption row beside the text: the band's tint shows only in the web style.
    const QPoint probe(group->Widget()->width() - 4, caption->geometry().center().y());
    const QColor standard = group->Widget()->grab().toImage().pixelColor(probe);
    layout.SetLookAndFeel(&web);
    QCoreApplication::processEvents();
    const QColor banded = group->Widget()->grab().toImage().pixelColor(probe);
    // The pixel colour differs only if the web style paints a band behind the caption row.
    EXPECT_NE(standard, banded);
    // web is a local, so the control is detached from it before it is destroyed.
    layout.SetLookAndFeel(nullptr);
}

} // namespace
