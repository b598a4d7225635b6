/*
 * Tests TdxBarManager items shown through link lists. A popup menu and a toolbar each get one
 * QAction per link, in link order, with separators, bound actions and sub-items mapped onto Qt's
 * own. Every item is created on the manager before it is linked.
 */
#include "platform/widgets/bars/BarManager.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QToolBar>

namespace {

TEST(TdxBarManager, LinksShowTheirItemsInOrder)
{
    TdxBarManager manager;
    TdxBarPopupMenu popup;
    popup.SetBarManager(&manager);
    QAction bound(QStringLiteral("Bound"));

    TdxBarButton* own = manager.AddButton();
    own->SetCaption(QStringLiteral("Own"));
    TdxBarButton* button = manager.AddButton();
    button->SetAction(&bound);
    TdxBarSubItem* sub = manager.AddSubItem();
    sub->SetCaption(QStringLiteral("Sub"));
    sub->ItemLinks().Add(manager.AddButton());
    TdxBarSeparator* separator = manager.AddSeparator();
    // The separator's caption is not shown; the link appears as a plain separator action.
    separator->SetCaption(QStringLiteral("not shown"));

    popup.ItemLinks().Add(own);
    popup.ItemLinks().Add(separator);
    popup.ItemLinks().Add(button);
    popup.ItemLinks().Add(sub);
    ASSERT_EQ(popup.ItemLinks().Count(), 4);
    const QList<QAction*> shown = popup.Menu()->actions();
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(shown[0]->text(), QStringLiteral("Own"));
    EXPECT_TRUE(shown[1]->isSeparator());
    EXPECT_EQ(shown[2], &bound) << "a bound button shows the action itself";
    EXPECT_EQ(shown[3]->menu(), sub->Menu());
    EXPECT_EQ(sub->Menu()->actions().size(), 1);

    // A bound entry follows its action.
    popup.Menu()->adjustSize();
    // Hiding the bound action leaves it no geometry in the menu.
    bound.setVisible(false);
    EXPECT_TRUE(popup.Menu()->actionGeometry(&bound).isEmpty());

    popup.ItemLinks().Clear();
    EXPECT_TRUE(popup.Menu()->actions().isEmpty());
}

TEST(TdxBarManager, BarsAreFixedToolBars)
{
    TdxBarManager manager;
    // The image size set before AddBar becomes the toolbar's icon size.
    manager.SetImageSize({24, 24});
    TdxBar* bar = manager.AddBar(QStringLiteral("Main"));
    EXPECT_EQ(manager.Bars(), QList<TdxBar*>{bar});
    EXPECT_EQ(bar->Caption(), QStringLiteral("Main"));
    EXPECT_FALSE(bar->ToolBar()->isMovable());
    EXPECT_FALSE(bar->ToolBar()->isFloatable());
    EXPECT_EQ(bar->ToolBar()->iconSize(), QSize(24, 24));
    TdxBarButton* button = manager.AddButton();
    bar->ItemLinks().Add(button);
    EXPECT_EQ(bar->ToolBar()->actions().size(), 1);
    // Deleting a bar removes it from the manager's list.
    delete bar;
    EXPECT_TRUE(manager.Bars().isEmpty());
}

} // namespace
