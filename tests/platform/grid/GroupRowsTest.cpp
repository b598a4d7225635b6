// Group row captions with their record counts and summaries, checked by hand against the
// fixture's rows, through the filter and through edits.
#include "tests/platform/grid/GridFixture.h"

using namespace gridfix;

namespace {

// One table-driven case: an optional group summary, whether summaries go into the caption, and the
// captions expected for the department groups.
struct CaptionCase
{
    const char* name;
    // The test expects HasGroupSummaries to be true exactly when this is 0 or more.
    int summaryColumn; // -1: none
    TSummaryKind kind;
    const char* format;
    // Passed as the second argument of GroupRowCaption; when false, the summary part is left out
    // even though a summary is set.
    bool inCaption;
    // Internal 3, Pediatrics 1 and Surgery 2 records; a Pediatrics summary part appears only for
    // the count case.
    QStringList captions; // of the top groups, in order
};

} // namespace

TEST_F(GridFixture, GroupRowCaptionsCountAndSummarise)
{
    const std::vector<CaptionCase> cases = {
        {"plain",
         -1,
         TSummaryKind::skNone,
         "",
         true,
         {QStringLiteral("科室 : Internal (3)"), QStringLiteral("科室 : Pediatrics (1)"),
          QStringLiteral("科室 : Surgery (2)")}},
        {"formatted sum; a Null sum is left out",
         cQty,
         TSummaryKind::skSum,
         "合计:0",
         true,
         {QStringLiteral("科室 : Internal (3; 合计:6)"), QStringLiteral("科室 : Pediatrics (1)"),
          QStringLiteral("科室 : Surgery (2; 合计:6)")}},
        {"aligned summaries stay out of the caption",
         cQty,
         TSummaryKind::skSum,
         "合计:0",
         false,
         {QStringLiteral("科室 : Internal (3)"), QStringLiteral("科室 : Pediatrics (1)"),
          QStringLiteral("科室 : Surgery (2)")}},
        {"unformatted maximum",
         cQty,
         TSummaryKind::skMax,
         "",
         true,
         {QStringLiteral("科室 : Internal (3; Qty 最大值=3)"), QStringLiteral("科室 : Pediatrics (1)"),
          QStringLiteral("科室 : Surgery (2; Qty 最大值=5)")}},
        {"count",
         cID,
         TSummaryKind::skCount,
         "",
         true,
         {QStringLiteral("科室 : Internal (3; ID 计数=3)"),
          QStringLiteral("科室 : Pediatrics (1; ID 计数=1)"),
          QStringLiteral("科室 : Surgery (2; ID 计数=2)")}},
    };
    // Each case builds a fresh model, so a summary set in one case cannot leak into the next.
    for (const CaptionCase& c : cases) {
        auto m = MakeModel();
        // The summary is set before grouping by department, so the groups are built with it in
        // place.
        if (c.summaryColumn >= 0)
            m->SetGroupSummary(c.summaryColumn, c.kind, QString::fromUtf8(c.format));
        m->SetGroupColumns({cDept});
        EXPECT_EQ(m->HasGroupSummaries(), c.summaryColumn >= 0) << c.name;
        QStringList captions;
        // With one grouping column, the top-level rows are the department group rows, read in the
        // model's own order.
        for (int r = 0; r < m->rowCount(); ++r)
            captions << m->GroupRowCaption(m->index(r, 0), c.inCaption);
        EXPECT_EQ(captions, c.captions) << c.name;
    }
}

TEST_F(GridFixture, GroupCountsFollowTheFilterAndEdits)
{
    auto m = MakeModel();
    // Two levels: department, then doctor. Internal's count of 3 covers both of its doctor groups,
    // and Zhang's 2 is shown in its own caption.
    m->SetGroupColumns({cDept, cDoctor});
    const QModelIndex internal = GroupNamed(*m, QStringLiteral("Internal"));
    EXPECT_EQ(m->GroupRecordCount(internal), 3);
    const QModelIndex zhang = GroupNamed(*m, QStringLiteral("Zhang"), internal);
    EXPECT_EQ(m->GroupRowCaption(zhang, true), QStringLiteral("Doctor : Zhang (2)"));
    // Index (0, 0) under Zhang is a record, and asking a record row for a group count yields 0.
    EXPECT_EQ(m->GroupRecordCount(m->index(0, 0, zhang)), 0); // a data row is no group

    // The filter text "zhang" matches "Zhang" in the Doctor column, so Li's Internal record drops
    // out and the count falls from 3 to 2.
    m->SetRowFilter(TGridRowFilter(QStringLiteral("zhang"), {cDoctor}));
    EXPECT_EQ(m->GroupRowCaption(GroupNamed(*m, QStringLiteral("Internal")), true),
              QStringLiteral("科室 : Internal (2)"));

    // The filter is cleared first, so all records count again before regrouping by department
    // alone.
    m->SetRowFilter({});
    m->SetGroupColumns({cDept});
    // Moving record 4 to Internal makes Internal 3 + 1 = 4, and the top level shrinks from three
    // groups to two.
    SetText(4, "Dept", "Internal");
    EXPECT_EQ(m->GroupRowCaption(GroupNamed(*m, QStringLiteral("Internal")), true),
              QStringLiteral("科室 : Internal (4)"));
    EXPECT_EQ(m->rowCount(), 2); // Pediatrics went with its only record
    // Footer summaries are separate from group summaries; none exist until SetFooterSummary is
    // called.
    EXPECT_FALSE(m->HasFooterSummaries());
    m->SetFooterSummary(cFee, TSummaryKind::skSum);
    EXPECT_TRUE(m->HasFooterSummaries());
}

TEST_F(GridFixture, GroupFooterRowsCloseEachGroupWithItsSummaries)
{
    auto m = MakeModel();
    m->SetGroupSummary(cQty, TSummaryKind::skSum);
    m->SetGroupSummary(cFee, TSummaryKind::skMax, QStringLiteral("最高 0.00"));
    m->SetGroupColumns({cDept, cDoctor});
    // The footer row is added as the last child of each group, after its records or subgroups.
    m->SetGroupFooterRows(true);
    ASSERT_TRUE(m->GroupFooterRows());
    // Internal: Zhang (1, 6), Li (3); its footer after the two doctor groups.
    const QModelIndex internal = GroupNamed(*m, QStringLiteral("Internal"));
    // Internal has three children: two doctor groups and its footer at index 2.
    ASSERT_EQ(m->rowCount(internal), 3);
    const QModelIndex footer = m->index(2, 0, internal);
    EXPECT_TRUE(m->IsGroupFooterRow(footer));
    EXPECT_FALSE(m->IsGroupRow(footer));
    // A footer is backed by no table record, so its source row is -1.
    EXPECT_EQ(m->SourceRow(footer), -1);
    EXPECT_EQ(m->GroupOfFooterRow(footer), internal);
    EXPECT_EQ(m->data(footer, TGridGroupModel::RowKindRole).toInt(), int(TGridGroupModel::rkGroupFooter));
    // Qty sum over Internal's three records is 6, and its Fee maximum is 12, shown through the "最高
    // 0.00" format.
    EXPECT_EQ(m->data(footer.siblingAtColumn(cQty)).toString(), QStringLiteral("6"));
    EXPECT_EQ(m->data(footer.siblingAtColumn(cFee)).toString(), QStringLiteral("最高 12.00"));
    EXPECT_EQ(m->rowCount(footer), 0);
    const QModelIndex zhang = GroupNamed(*m, QStringLiteral("Zhang"), internal);
    // Zhang's own footer follows records 1 and 6 and sums their Qty to 3.
    ASSERT_EQ(m->rowCount(zhang), 3); // two records and the footer
    EXPECT_EQ(IdsUnder(*m, zhang).mid(0, 2), (QList<int>{1, 6}));
    EXPECT_EQ(m->data(m->index(2, cQty, zhang)).toString(), QStringLiteral("3"));

    // Edits move the footers' figures; records and groups come and go around them.
    SetFee(1, 40);
    // Raising record 1's fee to 40, above the old maximum of 12, changes Internal's footer in
    // place without rebuilding the groups.
    EXPECT_EQ(m->data(m->index(2, cFee, GroupNamed(*m, QStringLiteral("Internal")))).toString(),
              QStringLiteral("最高 40.00"));
    Delete(4); // Pediatrics goes with its only record
    EXPECT_EQ(KeysUnder(*m), (QStringList{QStringLiteral("Internal"), QStringLiteral("Surgery")}));
    // A record with a new department makes a new group holding one record plus its footer; the
    // footer's Qty sum of 4 comes from that one record.
    Add({7, "Dental", "Qian", 3, 4, 11});
    const QModelIndex dental = GroupNamed(*m, QStringLiteral("Dental"));
    ASSERT_TRUE(dental.isValid());
    EXPECT_EQ(m->rowCount(dental), 2); // Qian and the footer
    EXPECT_EQ(m->data(m->index(1, cQty, dental)).toString(), QStringLiteral("4"));
    // With footers off, Internal's children are just its two doctor groups again.
    m->SetGroupFooterRows(false);
    EXPECT_EQ(m->rowCount(GroupNamed(*m, QStringLiteral("Internal"))), 2);
}
