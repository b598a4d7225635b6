#include "platform/widgets/controls/Editors.h"

#include <gtest/gtest.h>

#include <QTest>

namespace {

TEST(TcxMaskEdit, OnlyTextMatchingTheRegularExpressionGoesIn)
{
    TcxMaskEdit edit;
    edit.SetEditMask(QStringLiteral("\\d{0,4}"));
    edit.show();
    QTest::keyClicks(&edit, QStringLiteral("12a34567"));
    EXPECT_EQ(edit.Text(), QStringLiteral("1234"));
    edit.SetEditMask(QString());
    QTest::keyClicks(&edit, QStringLiteral("x"));
    EXPECT_EQ(edit.Text(), QStringLiteral("1234x")) << "an empty mask accepts anything";
}

TEST(TcxDateEdit, StartsOnTodayWithACalendar)
{
    TcxDateEdit edit;
    EXPECT_EQ(edit.Date(), QDate::currentDate());
    EXPECT_TRUE(edit.calendarPopup());
}

TEST(TcxListBox, FixedItemHeightAndSelection)
{
    TcxListBox list;
    list.SetItems({QStringLiteral("one"), QStringLiteral("二"), QStringLiteral("three")});
    list.SetItemHeight(30);
    list.resize(200, 200);
    list.show();
    EXPECT_EQ(list.visualItemRect(list.item(1)).height(), 30);
    EXPECT_EQ(list.ItemIndex(), -1);
    list.SetItemIndex(2);
    EXPECT_EQ(list.ItemIndex(), 2);
    int doubleClicks = 0;
    list.OnDblClick = [&](QObject*) { ++doubleClicks; };
    Q_EMIT list.itemDoubleClicked(list.item(0));
    EXPECT_EQ(doubleClicks, 1);
}

TEST(TcxCheckListBox, ChecksPerLine)
{
    TcxCheckListBox list;
    list.AddItem(QStringLiteral("a"), true);
    list.AddItem(QStringLiteral("b"));
    EXPECT_EQ(list.Count(), 2);
    EXPECT_TRUE(list.Checked(0));
    EXPECT_FALSE(list.Checked(1));
    list.SetChecked(0, false);
    EXPECT_FALSE(list.Checked(0));
    EXPECT_FALSE(list.Checked(5)) << "no such line";
}

} // namespace
