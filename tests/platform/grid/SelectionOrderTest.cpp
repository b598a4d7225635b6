// The selected records in the order the user picked them, through clicks of each kind and
// through changes of the table around them.
#include "platform/grid/SelectionOrder.h"
#include "platform/dataaccess/DADataTable.h"

#include <gtest/gtest.h>

using namespace da;
using namespace grid;

namespace {

struct SelectionFixture : ::testing::Test
{
    TDADataTable table;
    void SetUp() override
    {
        table.AddField(QStringLiteral("ID"), TDADataType::datInteger);
        table.Open();
        for (int id = 1; id <= 6; ++id) {
            table.Append();
            table.Fields(0)->SetAsInteger(id);
            table.Post();
        }
    }
    TBookmark Of(int id)
    {
        EXPECT_TRUE(table.Locate(QStringLiteral("ID"), id));
        return table.GetBookmark();
    }
    QList<int> Ids(const TSelectionOrder& s)
    {
        QList<int> out;
        for (const TBookmark& b : s.Records())
            out << IdOf(b);
        return out;
    }
    int IdOf(TBookmark b)
    {
        table.GotoBookmark(b);
        return table.Fields(0)->AsInteger();
    }
};

} // namespace

TEST_F(SelectionFixture, KeepsTheOrderOfSelecting)
{
    TSelectionOrder s;
    s.Select(Of(4));
    s.Select(Of(2));
    s.Toggle(Of(5)); // Ctrl+click adds at the end
    s.Select(Of(4)); // already there: keeps its place
    EXPECT_EQ(Ids(s), (QList<int>{4, 2, 5}));
    s.Toggle(Of(2)); // Ctrl+click on a selected one drops it
    EXPECT_EQ(Ids(s), (QList<int>{4, 5}));
    EXPECT_FALSE(s.IsSelected(Of(2)));
    // Shift+click from 3 up to 1 adds them in that direction, skipping the ones held.
    s.SelectRange({Of(3), Of(2), Of(1)});
    EXPECT_EQ(Ids(s), (QList<int>{4, 5, 3, 2, 1}));
    s.Select(TBookmark{}); // no record
    EXPECT_EQ(s.Count(), 5);
    s.SelectOnly(Of(6));
    EXPECT_EQ(Ids(s), QList<int>{6});
    s.Clear();
    EXPECT_EQ(s.Count(), 0);
    EXPECT_FALSE(s.IsSelected(Of(6)));
}

TEST_F(SelectionFixture, SurvivesSortingAndDropsDeletedRecords)
{
    TSelectionOrder s;
    s.Select(Of(5));
    s.Select(Of(1));
    s.Select(Of(3));
    table.SetIndexFieldNames(QStringLiteral("ID"));
    table.Last();
    table.Delete(); // 6, not selected
    EXPECT_TRUE(table.Locate(QStringLiteral("ID"), 1));
    table.Delete();
    s.Prune(table);
    EXPECT_EQ(Ids(s), (QList<int>{5, 3}));
    EXPECT_FALSE(s.IsSelected(Of(2)));
    s.Select(Of(2));
    EXPECT_EQ(Ids(s), (QList<int>{5, 3, 2}));
}
