// The grouped rows as one flat list for table views: which rows show as groups open and
// close, the mapping both ways, and edits, inserts and deletes under the model tester.
#include "tests/platform/grid/GridFixture.h"

#include "platform/grid/GridFlatRows.h"

#include <QSignalSpy>

using namespace gridfix;

namespace {

// Each flat row as "G<level>:<key>", "F" (a group footer) or the record's ID.
QStringList Layout(const TGridFlatGroupModel& flat)
{
    QStringList out;
    for (int r = 0; r < flat.rowCount(); ++r) {
        const QModelIndex i = flat.index(r, 0);
        if (flat.IsGroupRow(i))
            out << QStringLiteral("G%1:%2")
                       .arg(flat.GroupLevel(i))
                       .arg(flat.data(i, TGridGroupModel::GroupKeyRole).toString());
        else if (flat.IsGroupFooterRow(i))
            out << QStringLiteral("F");
        else
            out << flat.data(flat.index(r, cID), Qt::EditRole).toString();
    }
    return out;
}

struct LayoutCase
{
    const char* name;
    std::vector<int> groups;
    bool footers;
    QStringList expand; // group keys opened in order ("Internal/Zhang" for a second level)
    QStringList rows;
};

QModelIndex GroupPath(const TGridGroupModel& m, const QString& path)
{
    QModelIndex at;
    for (const QString& key : path.split(QLatin1Char('/')))
        at = GroupNamed(m, key, at);
    return at;
}

} // namespace

TEST_F(GridFixture, FlatRowsShowOpenGroupsContents)
{
    const std::vector<LayoutCase> cases = {
        {"no grouping", {}, false, {}, {"1", "2", "3", "4", "5", "6"}},
        {"closed groups", {cDept}, false, {}, {"G0:Internal", "G0:Pediatrics", "G0:Surgery"}},
        {"one open",
         {cDept},
         false,
         {"Internal"},
         {"G0:Internal", "1", "3", "6", "G0:Pediatrics", "G0:Surgery"}},
        {"two open",
         {cDept},
         false,
         {"Surgery", "Internal"},
         {"G0:Internal", "1", "3", "6", "G0:Pediatrics", "G0:Surgery", "2", "5"}},
        {"with footers",
         {cDept},
         true,
         {"Pediatrics"},
         {"G0:Internal", "G0:Pediatrics", "4", "F", "G0:Surgery"}},
        {"two levels",
         {cDept, cDoctor},
         false,
         {"Internal", "Internal/Zhang"},
         {"G0:Internal", "G1:Li", "G1:Zhang", "1", "6", "G0:Pediatrics", "G0:Surgery"}},
        {"inner opened first",
         {cDept, cDoctor},
         true,
         {"Surgery/Wang", "Surgery"},
         {"G0:Internal", "G0:Pediatrics", "G0:Surgery", "G1:Wang", "2", "5", "F", "F"}},
    };
    for (const LayoutCase& c : cases) {
        auto m = MakeModel();
        m->SetGroupColumns(c.groups);
        m->SetGroupFooterRows(c.footers);
        TGridFlatGroupModel flat(m.get());
        Watch(&flat);
        for (const QString& path : c.expand)
            m->SetExpanded(GroupPath(*m, path), true);
        EXPECT_EQ(Layout(flat), c.rows) << c.name;
        // Every shown record maps both ways.
        for (int r = 0; r < flat.rowCount(); ++r) {
            const QModelIndex i = flat.index(r, cFee);
            const int source = flat.SourceRowOf(i);
            if (source >= 0) {
                EXPECT_EQ(flat.IndexOfSourceRow(source, cFee), i) << c.name << r;
            }
            EXPECT_EQ(flat.FromGroupIndex(flat.ToGroupIndex(i)), i) << c.name << r;
        }
        testers.clear(); // the flat model goes before the group model
    }
}

TEST_F(GridFixture, FlatRowsCloseAndFollowEdits)
{
    auto m = MakeModel();
    m->SetGroupColumns({cDept, cDoctor});
    m->SetGroupSummary(cFee, TSummaryKind::skSum);
    TGridFlatGroupModel flat(m.get());
    Watch(&flat);
    m->ExpandAll();
    EXPECT_EQ(Layout(flat), (QStringList{"G0:Internal", "G1:Li", "3", "G1:Zhang", "1", "6", "G0:Pediatrics",
                                         "G1:Zhang", "4", "G0:Surgery", "G1:Wang", "2", "5"}));
    EXPECT_EQ(flat.IndexOfSourceRow(4, 0).row(), 12); // the record with ID 5 is table row 4
    flat.ToggleExpanded(0);
    EXPECT_EQ(Layout(flat), (QStringList{"G0:Internal", "G0:Pediatrics", "G1:Zhang", "4", "G0:Surgery",
                                         "G1:Wang", "2", "5"}));
    EXPECT_FALSE(flat.IndexOfSourceRow(0, 0).isValid()); // ID 1 is inside a closed group
    EXPECT_FALSE(m->IsExpanded(GroupNamed(*m, QStringLiteral("Internal"))));
    flat.SetExpanded(0, true); // the inner groups open as they were
    EXPECT_EQ(flat.rowCount(), 13);

    // An edit changes its row and its groups' rows.
    QSignalSpy changed(&flat, &QAbstractItemModel::dataChanged);
    SetFee(5, 35);
    EXPECT_EQ(flat.data(flat.index(12, cFee)).toString(), QStringLiteral("35.00"));
    EXPECT_EQ(flat.data(flat.index(9, cFee)).toString(), QStringLiteral("55.00")); // Surgery's sum
    QList<int> rows;
    for (const QList<QVariant>& args : changed)
        rows << args.at(0).toModelIndex().row();
    EXPECT_TRUE(rows.contains(12));
    EXPECT_TRUE(rows.contains(9));
    EXPECT_TRUE(rows.contains(10));

    // A record moving to another group, a new one, a deleted one: the list follows.
    SetText(3, "Doctor", "Zhang");
    EXPECT_EQ(Layout(flat).mid(0, 5), (QStringList{"G0:Internal", "G1:Zhang", "1", "3", "6"}));
    Delete(2);
    Add({8, "Surgery", "Wang", 1, 1, 1});
    EXPECT_EQ(Layout(flat).mid(8), (QStringList{"G0:Surgery", "G1:Wang", "5", "8"}));
    m->SetGroupColumns({});
    EXPECT_EQ(Layout(flat), (QStringList{"1", "3", "4", "5", "6", "8"}));
    SetFee(6, 1);
    EXPECT_EQ(flat.data(flat.index(4, cFee)).toString(), QStringLiteral("1.00"));
}
