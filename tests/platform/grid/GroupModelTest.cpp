// Grouping, sorting within groups, the view-side filter and the footer and group
// summaries, checked against figures worked out by hand from the fixture's rows, and after
// edits, inserts and deletes against a model built afresh over the same table.
#include "tests/platform/grid/GridFixture.h"

#include <QSignalSpy>

using namespace gridfix;

namespace {

// Everything a view could read from the model, as one text: the tree with each group's
// key and summaries, the data rows' IDs, and the footer.
QString Snapshot(const TGridGroupModel& m, const QModelIndex& parent = {}, int depth = 0)
{
    // Each level indents two spaces, so two snapshots match only if keys, summaries, record order
    // and nesting all match.
    QString out;
    for (int r = 0; r < m.rowCount(parent); ++r) {
        const QModelIndex row = m.index(r, 0, parent);
        if (m.IsGroupRow(row)) {
            out += QString(depth * 2, QLatin1Char(' ')) +
                   m.data(row, TGridGroupModel::GroupKeyRole).toString() + QLatin1Char(':');
            // Every column's group summary is written, empty ones too, so a summary present in one
            // model and missing in the other shows up.
            for (int c = 0; c < m.columnCount(); ++c)
                out += QLatin1Char('|') + rtl::VarToStr(m.GroupSummaryValue(row, c));
            // The children are listed whether or not the group is open.
            out += QLatin1Char('\n') + Snapshot(m, row, depth + 1);
        } else {
            out += QString(depth * 2, QLatin1Char(' ')) +
                   m.data(m.index(r, cID, parent), Qt::EditRole).toString() + QLatin1Char('\n');
        }
    }
    // The footer is written once, after the whole tree, by the top-level call only.
    if (depth == 0) {
        out += QStringLiteral("footer");
        for (int c = 0; c < m.columnCount(); ++c)
            out += QLatin1Char('|') + rtl::VarToStr(m.FooterValue(c));
    }
    return out;
}

// Every summary kind on Fee and Qty, footer and group, the same as the live model's.
void ConfigureAll(TGridGroupModel& m, const std::vector<int>& groups)
{
    // Summaries go in before the grouping columns. Live and fresh models both pass through here,
    // so they differ only in how they got their rows.
    m.SetFooterSummary(cFee, TSummaryKind::skSum);
    m.SetFooterSummary(cQty, TSummaryKind::skAverage);
    m.SetFooterSummary(cID, TSummaryKind::skCount);
    m.SetFooterSummary(cVisit, TSummaryKind::skMax);
    m.SetGroupSummary(cFee, TSummaryKind::skMax);
    m.SetGroupSummary(cQty, TSummaryKind::skSum);
    m.SetGroupSummary(cID, TSummaryKind::skCount);
    m.SetGroupSummary(cVisit, TSummaryKind::skMin);
    m.SetGroupColumns(groups);
}

} // namespace

TEST_F(GridFixture, GroupsByOneColumnInKeyOrderAndSortsWithinGroups)
{
    auto m = MakeModel();
    // Seven columns, the hidden Note included.
    EXPECT_EQ(m->columnCount(), 7);
    EXPECT_EQ(IdsUnder(*m), (QList<int>{1, 2, 3, 4, 5, 6})); // flat, in table order
    m->SetGroupColumns({cDept});
    // Group keys come sorted ascending, not in table order.
    ASSERT_EQ(KeysUnder(*m), (QStringList{QStringLiteral("Internal"), QStringLiteral("Pediatrics"),
                                          QStringLiteral("Surgery")}));
    const QModelIndex internal = m->index(0, 0);
    EXPECT_TRUE(m->IsGroupRow(internal));
    // RowKindRole tells group rows from record rows, as the kind's int value.
    EXPECT_EQ(m->data(internal, TGridGroupModel::RowKindRole).toInt(), int(TGridGroupModel::rkGroup));
    // A group row's text is the field's display label, a spaced colon and the key.
    EXPECT_EQ(m->data(internal).toString(), QStringLiteral("科室 : Internal"));
    // Records inside a group keep table order until a sort is set.
    EXPECT_EQ(IdsUnder(*m, internal), (QList<int>{1, 3, 6}));
    EXPECT_EQ(IdsUnder(*m, m->index(2, 0)), (QList<int>{2, 5}));
    const QModelIndex third = m->index(2, cDoctor, internal);
    EXPECT_EQ(m->data(third).toString(), QStringLiteral("Zhang"));
    // The third record under Internal is ID 6, table row 5 counting from 0; SourceRow and
    // IndexOfSourceRow map between the two in both directions.
    EXPECT_EQ(m->SourceRow(third), 5);
    EXPECT_EQ(m->IndexOfSourceRow(5, cDoctor), third);
    EXPECT_EQ(m->parent(third), internal);

    // Sorting applies inside each group: Internal's fees 12, 10.5 and 5 put IDs 6, 1 and 3 in
    // descending order.
    m->sort(cFee, Qt::DescendingOrder);
    EXPECT_EQ(IdsUnder(*m, m->index(0, 0)), (QList<int>{6, 1, 3}));
    // Doctor first, then fee: Li's ID 3, then Zhang's 10.5 (ID 1) and 12 (ID 6).
    m->SetSortColumns({{cDoctor, Qt::AscendingOrder}, {cFee, Qt::AscendingOrder}});
    EXPECT_EQ(IdsUnder(*m, m->index(0, 0)), (QList<int>{3, 1, 6}));
    // The sort outlives the grouping. Flat, the order is Li's 3, Wang's 20 and 30 (IDs 2 and 5),
    // then Zhang's 7.25, 10.5 and 12 (IDs 4, 1 and 6).
    m->SetGroupColumns({});
    EXPECT_EQ(IdsUnder(*m), (QList<int>{3, 2, 5, 4, 1, 6}));
}

TEST_F(GridFixture, GroupsByTwoColumnsAsATree)
{
    auto m = MakeModel();
    // The first group column is the outer level, so doctors come at the top and departments under
    // them.
    m->SetGroupColumns({cDoctor, cDept});
    ASSERT_EQ(KeysUnder(*m),
              (QStringList{QStringLiteral("Li"), QStringLiteral("Wang"), QStringLiteral("Zhang")}));
    const QModelIndex zhang = m->index(2, 0);
    EXPECT_EQ(KeysUnder(*m, zhang), (QStringList{QStringLiteral("Internal"), QStringLiteral("Pediatrics")}));
    const QModelIndex zhangInternal = m->index(0, 0, zhang);
    // GroupLevelRole counts from 0 at the outer level.
    EXPECT_EQ(m->data(zhangInternal, TGridGroupModel::GroupLevelRole).toInt(), 1);
    EXPECT_EQ(IdsUnder(*m, zhangInternal), (QList<int>{1, 6}));
    EXPECT_EQ(IdsUnder(*m, m->index(1, 0, zhang)), (QList<int>{4}));
    // GroupCount counts groups of every level: three doctors, plus Li/Internal, Wang/Surgery,
    // Zhang/Internal and Zhang/Pediatrics.
    EXPECT_EQ(m->GroupCount(), 3 + 4);
}

namespace {

// One summary kind on one column, with its format and the texts expected in the footer and in each
// department group, empty where nothing shows.
struct SummaryCase
{
    const char* what;
    int column;
    TSummaryKind kind;
    const char* format;
    const char* footer;                          // over all six rows
    const char *internal, *pediatrics, *surgery; // the Dept groups
};

} // namespace

TEST_F(GridFixture, SummariesMatchHandComputedFigures)
{
    // Worked: the fees average 84.75/6 = 14.125, and Internal's 27.5/3 = 9.1666 shows as 9.167.
    // With the picture 0.0, a sum of 84.75 shows 84.8 and 7.25 shows 7.3. Pediatrics' only
    // quantity is Null, so its sum and average are empty while its count is still 1.
    const std::vector<SummaryCase> cases = {
        {"sum of a currency", cFee, TSummaryKind::skSum, "", "84.75", "27.50", "7.25", "50.00"},
        {"sum with a picture", cFee, TSummaryKind::skSum, "合计:0.0", "合计:84.8", "合计:27.5", "合计:7.3",
         "合计:50.0"},
        {"minimum", cFee, TSummaryKind::skMin, "", "5.00", "5.00", "7.25", "20.00"},
        {"maximum", cFee, TSummaryKind::skMax, "0", "30", "12", "7", "30"},
        {"average of a currency", cFee, TSummaryKind::skAverage, "0.000", "14.125", "9.167", "7.250",
         "25.000"},
        {"count counts records, Null too", cQty, TSummaryKind::skCount, "", "6", "3", "1", "2"},
        {"sum leaves Null out", cQty, TSummaryKind::skSum, "", "12", "6", "", "6"},
        {"average over the numbers only", cQty, TSummaryKind::skAverage, "", "2.4", "2", "", "3"},
        {"minimum of a date", cVisit, TSummaryKind::skMin, "", "2024-01-01", "2024-01-01", "2024-01-09",
         "2024-01-02"},
        {"maximum of a date with a format", cVisit, TSummaryKind::skMax, "mm/dd", "01/09", "01/07", "01/09",
         "01/05"},
        {"no summary", cFee, TSummaryKind::skNone, "", "", "", "", ""},
    };
    // The cases share one model grouped by Dept.
    auto m = MakeModel();
    m->SetGroupColumns({cDept});
    for (const SummaryCase& c : cases) {
        m->SetFooterSummary(c.column, c.kind, QString::fromUtf8(c.format));
        m->SetGroupSummary(c.column, c.kind, QString::fromUtf8(c.format));
        // With an empty format, currency shows two decimals and dates show year-month-day.
        EXPECT_EQ(m->FooterText(c.column), QString::fromUtf8(c.footer)) << c.what;
        const char* groups[] = {c.internal, c.pediatrics, c.surgery};
        for (int g = 0; g < 3; ++g)
            EXPECT_EQ(m->GroupSummaryText(m->index(g, 0), c.column), QString::fromUtf8(groups[g]))
                << c.what << " group " << g;
        // Each case sets its column back to no summary, so the next case starts from none.
        m->SetFooterSummary(c.column, TSummaryKind::skNone);
        m->SetGroupSummary(c.column, TSummaryKind::skNone);
    }
    // A group row shows its summaries in their columns, the first column after the key.
    m->SetGroupSummary(cFee, TSummaryKind::skSum);
    m->SetGroupSummary(cID, TSummaryKind::skCount);
    // Surgery is the third group. Its row shows the fee sum 20+30 in the Fee column and the ID
    // count after its key.
    EXPECT_EQ(m->data(m->index(2, cFee)).toString(), QStringLiteral("50.00"));
    EXPECT_EQ(m->data(m->index(2, 0)).toString(), QStringLiteral("科室 : Surgery (2)"));
}

TEST_F(GridFixture, SummariesFollowEditsInsertsAndDeletes)
{
    auto m = MakeModel();
    m->SetGroupColumns({cDept});
    m->SetFooterSummary(cFee, TSummaryKind::skSum);
    m->SetGroupSummary(cFee, TSummaryKind::skSum);
    m->SetFooterSummary(cQty, TSummaryKind::skMax);
    m->SetGroupSummary(cQty, TSummaryKind::skMin);
    // A department's fee sum, read from its group row. The row is found by key on each call, since
    // rows can move.
    const auto fee = [&](const char* dept) {
        return rtl::VarToFloat(m->GroupSummaryValue(GroupNamed(*m, QLatin1String(dept)), cFee));
    };
    QSignalSpy footer(m.get(), &TGridGroupModel::footerChanged);
    // Edits must update summaries and signal the footer without resetting the model.
    QSignalSpy resets(m.get(), &QAbstractItemModel::modelReset);

    // Record 5's fee falls from 30 to 3: the footer drops to 84.75-27 = 57.75 and Surgery to 23,
    // with Internal untouched.
    SetFee(5, 3); // Surgery 20 + 3
    EXPECT_DOUBLE_EQ(rtl::VarToFloat(m->FooterValue(cFee)), 57.75);
    EXPECT_DOUBLE_EQ(fee("Surgery"), 23);
    EXPECT_DOUBLE_EQ(fee("Internal"), 27.5);
    EXPECT_FALSE(footer.isEmpty());

    // The maximum's record changes: the footer finds the next largest.
    GoTo(5);
    table.Edit();
    table.FieldByName(QStringLiteral("Qty"))->SetAsInteger(0);
    table.Post();
    // Record 5 held the largest quantity, 5. Now 0, the maximum must be found again among the
    // rest, giving ID 3's 3, and Surgery's minimum becomes 0.
    EXPECT_EQ(rtl::VarToInt(m->FooterValue(cQty)), 3);
    EXPECT_EQ(rtl::VarToInt(m->GroupSummaryValue(GroupNamed(*m, QStringLiteral("Surgery")), cQty)), 0);
    EXPECT_EQ(resets.count(), 0); // values in place never regroup

    // A new record in an existing group joins it.
    Add({7, "Internal", "Li", 100, 9, 4});
    // Internal becomes 27.5+100 and the footer 57.75+100; the new quantity 9 becomes the maximum.
    // The record goes last in its group, in table order.
    EXPECT_DOUBLE_EQ(fee("Internal"), 127.5);
    EXPECT_DOUBLE_EQ(rtl::VarToFloat(m->FooterValue(cFee)), 157.75);
    EXPECT_EQ(rtl::VarToInt(m->FooterValue(cQty)), 9);
    EXPECT_EQ(IdsUnder(*m, GroupNamed(*m, QStringLiteral("Internal"))), (QList<int>{1, 3, 6, 7}));
    // A record in a group of its own, and one moved to another group.
    Add({8, "Dental", "Zhou", 1.5, 1, 6});
    // Dental is a new group of its own.
    EXPECT_DOUBLE_EQ(fee("Dental"), 1.5);
    SetText(1, "Dept", "Surgery");
    // Record 1 takes its 10.5 from Internal (127.5 to 117) to Surgery (23 to 33.5), and shows
    // before 2 and 5 by table order.
    EXPECT_DOUBLE_EQ(fee("Internal"), 117);
    EXPECT_DOUBLE_EQ(fee("Surgery"), 33.5);
    EXPECT_EQ(IdsUnder(*m, GroupNamed(*m, QStringLiteral("Surgery"))), (QList<int>{1, 2, 5}));

    // Deleting ID 7 takes its 100 from Internal, leaving 5+12 = 17, and takes its 9 out of the
    // quantity maximum, which falls back to 3.
    Delete(7);
    EXPECT_DOUBLE_EQ(fee("Internal"), 17);
    EXPECT_EQ(rtl::VarToInt(m->FooterValue(cQty)), 3);
    Delete(4); // the last record of its group: the group goes
    // ID 4 was Pediatrics' only record, so deleting it removes the group.
    EXPECT_FALSE(GroupNamed(*m, QStringLiteral("Pediatrics")).isValid());
    // The remaining fees, 10.5+20+5+3+12+1.5, make 52.
    EXPECT_DOUBLE_EQ(rtl::VarToFloat(m->FooterValue(cFee)), 52);
    EXPECT_EQ(KeysUnder(*m),
              (QStringList{QStringLiteral("Dental"), QStringLiteral("Internal"), QStringLiteral("Surgery")}));
    EXPECT_EQ(resets.count(), 0); // with one level, groups come and go in place too
}

// A longer run of changes; after each, the live model must read exactly as a model built
// afresh over the same table.
TEST_F(GridFixture, IncrementalUpdatesAgreeWithARebuild)
{
    struct Step
    {
        const char* what;
        bool regroups; // two levels: groups appear or vanish, the model resets; else rows move in place
        std::function<void(GridFixture&)> run;
    };
    // The steps run in order on one table, so each sees what the earlier ones left. Deleting ID 2
    // leaves Wang with IDs 5 and 10, so no group goes and nothing resets.
    const std::vector<Step> steps = {
        {"edit a fee", false, [](GridFixture& f) { f.SetFee(2, 99.5); }},
        {"edit the group's maximum down", false, [](GridFixture& f) { f.SetFee(2, 1); }},
        {"move a record between groups", true, [](GridFixture& f) { f.SetText(3, "Dept", "Pediatrics"); }},
        {"move a record between second-level groups", true,
         [](GridFixture& f) { f.SetText(6, "Doctor", "Li"); }},
        {"insert into a group", true,
         [](GridFixture& f) {
             f.Add({10, "Surgery", "Wang", 4, 2, 8});
         }},
        {"insert a new group", true,
         [](GridFixture& f) {
             f.Add({11, "Eye", "Sun", 2, -1, 11});
         }},
        {"delete from a group", false, [](GridFixture& f) { f.Delete(2); }},
        {"delete a group's last record", true, [](GridFixture& f) { f.Delete(11); }},
        {"empty a record's group value", true,
         [](GridFixture& f) {
             // Clearing Dept moves ID 5 out of Surgery; whatever group the empty value gets, the
             // fresh build must agree.
             f.GoTo(5);
             f.table.Edit();
             f.table.FieldByName(QStringLiteral("Dept"))->Clear();
             f.table.Post();
         }},
        {"cancel an insert", true,
         [](GridFixture& f) {
             f.table.Append();
             f.Set({12, "Internal", "Li", 8, 1, 12});
             // The appended record is cancelled before it is posted, so the table's records end as
             // they began.
             f.table.Cancel();
         }},
        {"sort the table itself", true,
         [](GridFixture& f) { f.table.SetIndexFieldNames(QStringLiteral("Fee")); }},
        {"edit within the sorted table", true, [](GridFixture& f) { f.SetFee(1, 0.5); }},
        {"delete everything but one", true,
         [](GridFixture& f) {
             // Deletes from the first record until one is left.
             while (f.table.RecordCount() > 1) {
                 f.table.First();
                 f.table.Delete();
             }
         }},
    };
    // One model with two levels of groups, one with one level (which never regroups unless
    // the table itself resets).
    const std::vector<std::vector<int>> groupings = {{cDept, cDoctor}, {cDept}};
    // Live models and their reset spies, index for index with the groupings.
    std::vector<std::unique_ptr<TGridGroupModel>> live;
    std::vector<std::unique_ptr<QSignalSpy>> resets;
    for (const auto& groups : groupings) {
        live.push_back(MakeModel());
        ConfigureAll(*live.back(), groups);
        // The fresh models get the same fee sort, since the snapshot lists records in display
        // order.
        live.back()->SetSortColumns({{cFee, Qt::DescendingOrder}});
        resets.push_back(std::make_unique<QSignalSpy>(live.back().get(), &QAbstractItemModel::modelReset));
    }
    for (const Step& s : steps) {
        // Cleared per step, so each check sees only this step's resets.
        for (auto& spy : resets)
            spy->clear();
        s.run(*this);
        // Re-sorting the table itself is the only step expected to reset the one-level model too.
        const bool tableReset = s.what == std::string("sort the table itself");
        // A reset where none is expected fails here, and so does a missing one.
        EXPECT_EQ(!resets[0]->isEmpty(), s.regroups) << s.what;
        EXPECT_EQ(!resets[1]->isEmpty(), tableReset) << s.what;
        for (std::size_t i = 0; i < groupings.size(); ++i) {
            // A model built afresh over the same table model, configured the same way, gives the
            // expected reading for each step and grouping.
            TGridGroupModel fresh(tableModel.get());
            ConfigureAll(fresh, groupings[i]);
            fresh.SetSortColumns({{cFee, Qt::DescendingOrder}});
            EXPECT_EQ(Snapshot(*live[i]).toStdString(), Snapshot(fresh).toStdString())
                << s.what << " levels " << groupings[i].size();
        }
    }
}

TEST_F(GridFixture, ExpandedStateIsKeptPerGroup)
{
    auto m = MakeModel();
    m->SetGroupColumns({cDept});
    const QModelIndex surgery = GroupNamed(*m, QStringLiteral("Surgery"));
    // Groups start closed.
    EXPECT_FALSE(m->IsExpanded(surgery));
    QSignalSpy expanded(m.get(), &TGridGroupModel::expandedChanged);
    // Opening through setData with ExpandedRole is accepted and signals once.
    EXPECT_TRUE(m->setData(surgery, true, TGridGroupModel::ExpandedRole));
    EXPECT_EQ(expanded.count(), 1);
    EXPECT_TRUE(m->data(surgery, TGridGroupModel::ExpandedRole).toBool());
    // A new group comes in; and sorting regroups: Surgery stays open, the others closed.
    Add({9, "Anaesthesia", "Qian", 3, 1, 4});
    // Anaesthesia sorts first and shifts Surgery down a row, yet Surgery stays open, because the
    // state goes with the group and not the row.
    EXPECT_TRUE(m->IsExpanded(GroupNamed(*m, QStringLiteral("Surgery"))));
    QSignalSpy resets(m.get(), &QAbstractItemModel::modelReset);
    // Sorting regroups with one reset, and each group's open or closed state survives it by key.
    m->sort(cFee);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_TRUE(m->IsExpanded(GroupNamed(*m, QStringLiteral("Surgery"))));
    EXPECT_FALSE(m->IsExpanded(GroupNamed(*m, QStringLiteral("Internal"))));
    EXPECT_FALSE(m->IsExpanded(GroupNamed(*m, QStringLiteral("Anaesthesia"))));
    // ExpandAll and CollapseAll reach every top-level group.
    m->ExpandAll();
    for (int r = 0; r < m->rowCount(); ++r)
        EXPECT_TRUE(m->IsExpanded(m->index(r, 0)));
    m->CollapseAll();
    for (int r = 0; r < m->rowCount(); ++r)
        EXPECT_FALSE(m->IsExpanded(m->index(r, 0)));
    EXPECT_FALSE(m->setData(surgery, true, Qt::EditRole)); // a group row is no cell
}

TEST_F(GridFixture, ViewFilterHidesRowsButNotTheTablesRecords)
{
    auto m = MakeModel();
    m->SetGroupColumns({cDept});
    m->SetFooterSummary(cFee, TSummaryKind::skSum);
    // The text matches part of Doctor, ignoring case: "zha" finds Zhang in IDs 1, 4 and 6.
    m->SetRowFilter(TGridRowFilter(QStringLiteral("zha"),
                                   TGridRowFilter::ColumnsOfFields(table, {QStringLiteral("Doctor")})));
    EXPECT_EQ(table.RecordCount(), 6);
    // ShownRowCount counts the records that pass, not group rows.
    EXPECT_EQ(m->ShownRowCount(), 3);
    // No Surgery record passes, so no group is made for it.
    EXPECT_EQ(KeysUnder(*m), (QStringList{QStringLiteral("Internal"), QStringLiteral("Pediatrics")}));
    // The footer covers shown rows only: 10.5+7.25+12 = 29.75.
    EXPECT_DOUBLE_EQ(rtl::VarToFloat(m->FooterValue(cFee)), 29.75);
    // Table row 1 is ID 2, Wang, which is filtered out and so has no index.
    EXPECT_FALSE(m->IndexOfSourceRow(1).isValid()); // Wang

    // A record edited into the filter's reach shows, one edited out of it goes.
    SetText(2, "Doctor", "Zhao");
    // Renamed Zhao, ID 2 now passes and brings Surgery back, so the footer becomes 29.75+20.
    EXPECT_EQ(IdsUnder(*m, GroupNamed(*m, QStringLiteral("Surgery"))), (QList<int>{2}));
    EXPECT_DOUBLE_EQ(rtl::VarToFloat(m->FooterValue(cFee)), 49.75);
    SetText(1, "Doctor", "Li");
    // Renamed Li, ID 1 fails, so the footer becomes 49.75-10.5.
    EXPECT_EQ(IdsUnder(*m, GroupNamed(*m, QStringLiteral("Internal"))), (QList<int>{6}));
    EXPECT_DOUBLE_EQ(rtl::VarToFloat(m->FooterValue(cFee)), 39.25);

    // Every text field when none is chosen; the hidden one counts too.
    SetText(3, "Note", "zhang's patient");
    // TextColumns includes the hidden Note: ID 3 passes by its note, ID 6 by its doctor and ID 4
    // in Pediatrics, three in all.
    m->SetRowFilter(TGridRowFilter(QStringLiteral("ZHANG"), TGridRowFilter::TextColumns(table)));
    EXPECT_EQ(IdsUnder(*m, GroupNamed(*m, QStringLiteral("Internal"))), (QList<int>{3, 6}));
    EXPECT_EQ(m->ShownRowCount(), 3);
    // An empty text hides nothing.
    m->SetRowFilter(TGridRowFilter(QString(), TGridRowFilter::TextColumns(table)));
    EXPECT_EQ(m->ShownRowCount(), 6);
    EXPECT_DOUBLE_EQ(rtl::VarToFloat(m->FooterValue(cFee)), 84.75);
}

TEST_F(GridFixture, FieldAttributesGiveGroupingAndSummaries)
{
    // Attributes are set while the table is closed. The footer total of 84.75 below shows the
    // reopened table holds just the six records added again.
    table.Close();
    table.FieldByName(QStringLiteral("Doctor"))
        ->CustomAttributes()
        .SetValues(QStringLiteral("GroupIndex"), QStringLiteral("1"));
    table.FieldByName(QStringLiteral("Dept"))
        ->CustomAttributes()
        .SetValues(QStringLiteral("GroupIndex"), QStringLiteral("0"));
    // "x" is no number, so Qty gets no group level.
    table.FieldByName(QStringLiteral("Qty"))
        ->CustomAttributes()
        .SetValues(QStringLiteral("GroupIndex"), QStringLiteral("x"));
    TDAAttributes& fee = table.FieldByName(QStringLiteral("Fee"))->CustomAttributes();
    fee.SetValues(QStringLiteral("Summary.FooterKind"), QStringLiteral("skSum"));
    fee.SetValues(QStringLiteral("Summary.FooterFormat"), QStringLiteral("合计:0.00"));
    fee.SetValues(QStringLiteral("Summary.GroupFooterKind"), QStringLiteral("skAverage"));
    // The field's picture serves the group summary, which has none of its own.
    fee.SetValues(QStringLiteral("Properties.DisplayFormat"), QStringLiteral("0.00元"));
    // An unknown kind name leaves the ID footer with none.
    table.FieldByName(QStringLiteral("ID"))
        ->CustomAttributes()
        .SetValues(QStringLiteral("Summary.FooterKind"), QStringLiteral("skBogus"));
    table.Open();
    for (const Charge& c : Charges())
        Add(c);
    auto m = MakeModel();
    // ApplyFieldAttributes reads the attributes into the model. The group columns follow
    // GroupIndex, 0 before 1, not field order.
    m->ApplyFieldAttributes();
    EXPECT_EQ(m->GroupColumns(), (std::vector<int>{cDept, cDoctor}));
    EXPECT_EQ(m->FooterText(cFee), QStringLiteral("合计:84.75"));
    EXPECT_EQ(m->FooterSummary(cID).kind, TSummaryKind::skNone);
    const QModelIndex surgery = GroupNamed(*m, QStringLiteral("Surgery"));
    // Surgery averages 20 and 30 to 25, shown with the field's picture; the Wang group under it
    // holds the same two records.
    EXPECT_EQ(m->GroupSummaryText(surgery, cFee), QStringLiteral("25.00元"));
    EXPECT_EQ(m->GroupSummaryText(GroupNamed(*m, QStringLiteral("Wang"), surgery), cFee),
              QStringLiteral("25.00元"));
}

TEST(SummaryKinds, NamesRoundTripAndUnknownNamesAreNone)
{
    const std::vector<std::pair<const char*, TSummaryKind>> known = {
        {"skNone", TSummaryKind::skNone},   {"skSum", TSummaryKind::skSum},
        {"skMin", TSummaryKind::skMin},     {"skMax", TSummaryKind::skMax},
        {"skCount", TSummaryKind::skCount}, {"skAverage", TSummaryKind::skAverage},
    };
    for (const auto& [name, kind] : known) {
        // Starts from another kind, so a read that wrote nothing would show.
        TSummaryKind read = TSummaryKind::skSum;
        EXPECT_TRUE(SummaryKindFromName(QLatin1String(name), &read)) << name;
        EXPECT_EQ(read, kind) << name;
        EXPECT_EQ(SummaryKindName(kind), QLatin1String(name));
    }
    TSummaryKind read = TSummaryKind::skSum;
    // Names are read ignoring case and surrounding blanks.
    EXPECT_TRUE(SummaryKindFromName(QStringLiteral(" SKSUM "), &read));
    EXPECT_FALSE(SummaryKindFromName(QStringLiteral("Sum"), &read));
    // A refused name still writes skNone into the output.
    EXPECT_EQ(read, TSummaryKind::skNone);
}
