// Totals printed in group and data headers: known before the rows under them print.
#include "tests/platform/report/ReportFixture.h"

#include <gtest/gtest.h>

using namespace report;
using reportfix::MakeItems;
using reportfix::Render;
using reportfix::Texts;

namespace {

// Wraps band markup in a version 1 report element.
QString Wrap(const QString& bands)
{
    return QStringLiteral("<report version=\"1\">%1</report>").arg(bands);
}

} // namespace

TEST(ReportGroupTotals, HeadersShowTheSumsOfTheRowsBelowThem)
{
    // Ten items, four per department: D1 holds 1-4, D2 holds 5-8 and D3 holds 9-10.
    auto items = MakeItems(10, 4); // D1: 1-4, D2: 5-8, D3: 9-10
    // The group header sums the rows of its group and the data header sums all rows. Both print
    // before the rows they total.
    const auto r = Render(Wrap(QStringLiteral(R"X(
        <data name="Master" dataset="Items" height="6">
          <group condition='Items."Dept"'>
            <header height="6"><text x="0" y="0" width="20" height="6">[Items."Dept"]</text>
              <text x="20" y="0" width="100" height="6" format="number" picture="0.00">[SUM(Items."Amount")] [COUNT(Master)] [MAX(Items."Qty")]</text></header>
          </group>
          <header height="6"><text x="0" y="0" width="80" height="6" format="number" picture="0.00">[SUM(Items."Amount")] [AVG(Items."Qty")]</text></header>
          <row><text x="0" y="0" width="40" height="6">[Items."ID"]</text></row>
        </data>)X")),
                          {{QStringLiteral("Items"), items.get()}});
    ASSERT_EQ(r.PageCount(), 1);
    // Amount of row i is (i + 0.25) * (i mod 3 + 1): D1 2.5 + 6.75 + 3.25 + 8.5 = 21,
    // D2 15.75 + 6.25 + 14.5 + 24.75 = 61.25, D3 9.25 + 20.5 = 29.75; all 112.
    // Qty i mod 3 + 1 over 1..10: 2 3 1 2 3 1 2 3 1 2, average 2.
    EXPECT_EQ(Texts(r.Pages[0]),
              (QStringList{"112.00 2.00", "D1", "21.00 4.00 3.00", "1", "2", "3", "4", "D2",
                           "61.25 4.00 3.00", "5", "6", "7", "8", "D3", "29.75 2.00 2.00", "9", "10"}));
}

TEST(ReportGroupTotals, ARepeatedHeaderOnTheNextPageKeepsTheGroupTotal)
{
    // Sixty items, all in one department, so one group covers both pages.
    auto items = MakeItems(60, 60);
    // Body 277 mm: the header and 45 rows of 6 mm on the first page, the rest on the second.
    const auto r = Render(Wrap(QStringLiteral(R"X(
        <data name="Master" dataset="Items" height="6">
          <group condition='Items."Dept"'>
            <header height="6" repeat="true"><text x="0" y="0" width="120" height="6">合计 [COUNT(Master)] [SUM(Items."Qty")]</text></header>
          </group>
          <row><text x="0" y="0" width="40" height="6">[Items."ID"]</text></row>
        </data>)X")),
                          {{QStringLiteral("Items"), items.get()}});
    ASSERT_EQ(r.PageCount(), 2);
    // Qty cycles 2, 3, 1 over 60 rows, twenty of each, so the total is 120.
    int qty = 0;
    for (int i = 1; i <= 60; ++i)
        qty += i % 3 + 1;
    const QString header = QStringLiteral("合计 60 %1").arg(qty);
    EXPECT_EQ(Texts(r.Pages[0]).first(), header);
    // The header repeated on page 2 still totals the whole group, not just the rows left on that
    // page.
    EXPECT_EQ(Texts(r.Pages[1]).first(), header);
}

TEST(ReportGroupTotals, AHeaderTotalOverAnotherBandIsRefused)
{
    auto items = MakeItems(3);
    try {
        // Header totals count only their own data band, so summing over band B in A's header must
        // be refused.
        Render(Wrap(QStringLiteral(R"X(
            <data name="A" dataset="Items" height="6">
              <header height="6"><text name="T1" x="0" y="0" width="40" height="6">[SUM(Items."Qty", B)]</text></header>
              <row/>
            </data>
            <data name="B" dataset="Items" height="6"><row/></data>)X")),
               {{QStringLiteral("Items"), items.get()}});
        ADD_FAILURE() << "no error";
    } catch (const EReportError& e) {
        // The message names the object T1 and the band it counts.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("T1 on band")) &&
                    e.Message().contains(QStringLiteral("counts the header's own data band, not B")))
            << e.Message().toStdString();
    }
}
