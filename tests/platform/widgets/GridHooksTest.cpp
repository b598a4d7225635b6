/*
 * Tests the grid's hook chains and the custom view's update lock. A cell decoration chain runs its
 * decorators in the order they were added, each writing into the same style, and keeps painters
 * per column that are tried in turn until one returns true. The edit key chain passes a key to its
 * handlers in order and stops at the first that takes it, even when a handler removes itself
 * during dispatch. A data source set on a view while it is locked takes effect only when the
 * outermost EndUpdate runs.
 */
#include "platform/widgets/gridbase/GridHooks.h"
#include "platform/widgets/gridbase/CustomGridView.h"

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QStyleOptionViewItem>

namespace {

TEST(GridHooksTest, DecoratorsRunInOrderAndRemoveOnlyTheirOwn)
{
    TcxCellDecorationChain chain;
    int changes = 0;
    // OnChanged fires once for each add and each remove that succeeds: two adds give 2, then two
    // successful removes give 4, and the failed second remove of red adds nothing.
    chain.OnChanged = [&] { ++changes; };
    const auto red =
        chain.AddDecorator([](const TcxCellContext&, TcxCellStyle& s) { s.Background = Qt::red; });
    const auto odd = chain.AddDecorator([](const TcxCellContext& c, TcxCellStyle& s) {
        if (c.Row % 2 == 1)
            s.Background = Qt::yellow;
    });
    EXPECT_EQ(changes, 2);

    TcxCellStyle even, oddRow;
    // The third field of the context selects the column, which the painter test below relies on;
    // the second is the row the odd-row decorator reads.
    chain.Decorate(TcxCellContext{{}, 0, 0}, even);
    chain.Decorate(TcxCellContext{{}, 1, 0}, oddRow);
    EXPECT_EQ(even.Background, QColor(Qt::red));
    // Both decorators run in the order they were added, so on row 1 yellow overwrites the red set
    // before it.
    EXPECT_EQ(oddRow.Background, QColor(Qt::yellow)); // the later decorator wins

    EXPECT_TRUE(chain.Remove(red));
    // A handle that was already removed returns false, so removing twice cannot take out another
    // entry.
    EXPECT_FALSE(chain.Remove(red));
    TcxCellStyle after;
    chain.Decorate(TcxCellContext{{}, 0, 0}, after);
    // No decorator is left that sets Background, so the style keeps its default, invalid colour.
    EXPECT_FALSE(after.Background.isValid());
    EXPECT_TRUE(chain.Remove(odd));
    EXPECT_TRUE(chain.IsEmpty());
    EXPECT_EQ(changes, 4);
}

TEST(GridHooksTest, PaintersServeTheirColumnUntilOnePaints)
{
    TcxCellDecorationChain chain;
    QStringList calls;
    chain.AddPainter(2, [&](QPainter*, const QStyleOptionViewItem&, const TcxCellContext& c) {
        calls << QStringLiteral("declines");
        return false;
    });
    const auto paints =
        chain.AddPainter(2, [&](QPainter*, const QStyleOptionViewItem&, const TcxCellContext&) {
            calls << QStringLiteral("paints");
            return true;
        });
    chain.AddPainter(2, [&](QPainter*, const QStyleOptionViewItem&, const TcxCellContext&) {
        calls << QStringLiteral("never");
        return true;
    });
    const QStyleOptionViewItem option;
    // Column 1 has no painter, so Paint returns false without calling anything.
    EXPECT_FALSE(chain.Paint(nullptr, option, TcxCellContext{{}, 0, 1}));
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(chain.Paint(nullptr, option, TcxCellContext{{}, 0, 2}));
    // The first painter returns false, so the next one is tried; it returns true, which stops the
    // chain before the third.
    EXPECT_EQ(calls, QStringList({"declines", "paints"}));
    EXPECT_TRUE(chain.HasPainter(2));
    EXPECT_FALSE(chain.HasPainter(1));
    chain.Remove(paints);
    calls.clear();
    // With the painting one gone, the third becomes the first to return true.
    EXPECT_TRUE(chain.Paint(nullptr, option, TcxCellContext{{}, 0, 2}));
    EXPECT_EQ(calls, QStringList({"declines", "never"}));
}

TEST(GridHooksTest, KeyChainStopsAtTheFirstTakerAndSurvivesSelfRemoval)
{
    TcxEditKeyChain chain;
    QStringList seen;
    TcxEditKeyChain::THandle self = 0;
    // The lambda captures self by reference, so it reads the handle Add assigns here, not the zero
    // it started with.
    self = chain.Add([&](const TcxEditKeyContext& k) {
        seen << QStringLiteral("first:") + k.Event->text();
        chain.Remove(self); // a wrapper unhooking while it runs
        return false;
    });
    chain.Add([&](const TcxEditKeyContext& k) {
        seen << QStringLiteral("taker:") + k.Event->text();
        return k.Event->text() == QLatin1String("a");
    });
    chain.Add([&](const TcxEditKeyContext&) {
        seen << QStringLiteral("late");
        return true;
    });

    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // The first handler removes itself and declines, the second takes "a", and the third is never
    // reached; two handlers remain.
    EXPECT_TRUE(chain.Dispatch(TcxEditKeyContext{{}, &a, nullptr}));
    EXPECT_EQ(seen, QStringList({"first:a", "taker:a"}));
    EXPECT_EQ(chain.Count(), 2);

    seen.clear();
    QKeyEvent b(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    EXPECT_TRUE(chain.Dispatch(TcxEditKeyContext{{}, &b, nullptr}));
    // The removed handler no longer sees keys; the second declines "b", so the last takes it and
    // Dispatch returns true.
    EXPECT_EQ(seen, QStringList({"taker:b", "late"}));

    TcxEditKeyChain empty;
    EXPECT_FALSE(empty.Dispatch(TcxEditKeyContext{{}, &b, nullptr}));
}

TEST(GridHooksTest, SourceBoundWhileLockedIsAppliedOnceAtTheOutermostEnd)
{
    struct TProbeView : TcxCustomGridView
    {
        int sourceChanges = 0, updatesEnded = 0;
        void DataSourceChanged() override { ++sourceChanges; }
        void UpdateEnded() override { ++updatesEnded; }
    } view;
    QObject owner;
    auto* source = new da::TDADataSource(&owner);
    // Two nested locks: only the second EndUpdate below is the outermost one.
    view.BeginUpdate();
    view.BeginUpdate();
    view.SetDataSource(source);
    view.EndUpdate();
    // The inner EndUpdate leaves one lock open, so the pending source is not applied yet.
    EXPECT_EQ(view.sourceChanges, 0);
    EXPECT_EQ(view.updatesEnded, 0);
    view.EndUpdate();
    EXPECT_EQ(view.sourceChanges, 1);
    EXPECT_EQ(view.updatesEnded, 1);
    view.EndUpdate(); // unbalanced: ignored
    EXPECT_EQ(view.updatesEnded, 1);
    // Setting the same source again is no change; setting nullptr is, which raises the count to 2.
    view.SetDataSource(source);
    EXPECT_EQ(view.sourceChanges, 1);
    view.SetDataSource(nullptr);
    EXPECT_EQ(view.sourceChanges, 2);
}

} // namespace
