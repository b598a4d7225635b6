// The tree's footer and group-footer summaries against hand-worked figures, kept up to date
// through edits and moves, and siblings ordered by a column.
#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DATableModel.h"
#include "platform/grid/GridTreeModel.h"
#include "tests/platform/grid/GridFixture.h"

using namespace da;
using namespace grid;

namespace {

// Field positions, in the order SetUp adds the fields.
enum { cCode, cParent, cBeds };

// Six records with integer Beds, one of them Null. Unlike the tree fixture, no table attributes
// are set. The key and parent fields are given to the tree directly, after the tester is attached.
struct TreeSummaryFixture : ::testing::Test
{
    TDADataTable table;
    TDADataSource source{nullptr, &table};
    std::unique_ptr<TDATableModel> tableModel;
    std::unique_ptr<TGridTreeModel> tree;
    std::unique_ptr<QAbstractItemModelTester> tester;
    QtMessageHandler previous = nullptr;

    void SetUp() override
    {
        gridfix::Warnings().clear();
        previous = qInstallMessageHandler(gridfix::CollectWarnings);
        table.AddField(QStringLiteral("Code"), TDADataType::datString, 10);
        table.AddField(QStringLiteral("Parent"), TDADataType::datString, 10);
        table.AddField(QStringLiteral("Beds"), TDADataType::datInteger);
        tableModel = std::make_unique<TDATableModel>(&source);
        table.Open();
        // 1(2(4 5) 3) 6: beds 0, 10, 20, 5, Null, 7.
        Add("1", nullptr, 0);
        Add("2", "1", 10);
        Add("3", "1", 20);
        Add("4", "2", 5);
        // A negative count leaves Beds Null.
        Add("5", "2", -1);
        // "x" matches no code, so record 6 is a root.
        Add("6", "x", 7);
        tree = std::make_unique<TGridTreeModel>(tableModel.get());
        tester = std::make_unique<QAbstractItemModelTester>(
            tree.get(), QAbstractItemModelTester::FailureReportingMode::Warning);
        tree->SetKeyFields(QStringLiteral("Code"), QStringLiteral("Parent"));
    }
    void TearDown() override
    {
        tester.reset();
        tree.reset();
        qInstallMessageHandler(previous);
        EXPECT_TRUE(gridfix::Warnings().isEmpty())
            << gridfix::Warnings().join(QLatin1Char('\n')).toStdString();
    }
    // A nullptr parent or a negative count leaves that field Null.
    void Add(const char* code, const char* parent, int beds)
    {
        table.Append();
        table.Fields(cCode)->SetAsString(QLatin1String(code));
        if (parent)
            table.Fields(cParent)->SetAsString(QLatin1String(parent));
        if (beds >= 0)
            table.Fields(cBeds)->SetAsInteger(beds);
        table.Post();
    }
    // Finds the record by Code, sets one field from text and posts it. A failed ASSERT here ends
    // only this helper, not the calling test.
    void Set(const char* code, int field, const QString& value)
    {
        ASSERT_TRUE(table.Locate(QStringLiteral("Code"), QLatin1String(code)));
        table.Edit();
        table.Fields(field)->SetAsString(value);
        table.Post();
    }
    // Scans the table's view rows for the code and maps that row to its tree index. An unknown
    // code gives an invalid index.
    QModelIndex Node(const char* code) const
    {
        for (int row = 0; row < table.ViewCount(); ++row)
            if (rtl::VarToStr(table.ViewValue(row, cCode)) == QLatin1String(code))
                return tree->IndexOfSourceRow(row);
        return {};
    }
    // Footer and group values are read as doubles, so Null reads as a number here. Tests that
    // expect Null check the variant itself instead.
    double Footer() const { return rtl::VarToFloat(tree->FooterValue(cBeds)); }
    double Group(const char* code) const
    {
        return rtl::VarToFloat(tree->GroupSummaryValue(Node(code), cBeds));
    }
};

} // namespace

TEST_F(TreeSummaryFixture, FooterKindsOverEveryRecord)
{
    // Beds 0 + 10 + 20 + 5 + 7 = 42 over five numbers and six records.
    struct Case
    {
        TSummaryKind kind;
        double expected;
    };
    // Count is six because it counts records, the Null one too. Average divides the sum by the
    // five numbers only: 42 / 5 = 8.4. Min is 0, so the Null record is not read as a zero below
    // it.
    for (const Case& c :
         {Case{TSummaryKind::skSum, 42}, Case{TSummaryKind::skCount, 6}, Case{TSummaryKind::skMin, 0},
          Case{TSummaryKind::skMax, 20}, Case{TSummaryKind::skAverage, 8.4}}) {
        tree->SetFooterSummary(cBeds, c.kind);
        EXPECT_DOUBLE_EQ(Footer(), c.expected) << SummaryKindName(c.kind).toStdString();
    }
    // The same sum, 42, is shown through the given pattern as "合计:42.00".
    tree->SetFooterSummary(cBeds, TSummaryKind::skSum, QStringLiteral("合计:0.00"));
    EXPECT_EQ(tree->FooterText(cBeds), QStringLiteral("合计:42.00"));
    // skNone clears both the value and the text.
    tree->SetFooterSummary(cBeds, TSummaryKind::skNone);
    EXPECT_TRUE(rtl::VarIsEmptyOrNull(tree->FooterValue(cBeds)));
    EXPECT_TRUE(tree->FooterText(cBeds).isEmpty());
}

TEST_F(TreeSummaryFixture, GroupFootersSumTheChildren)
{
    // A group sum covers the children only: node 1's own 0 beds are left out.
    tree->SetGroupSummary(cBeds, TSummaryKind::skSum);
    EXPECT_DOUBLE_EQ(Group("1"), 30);                                              // 10 + 20
    EXPECT_DOUBLE_EQ(Group("2"), 5);                                               // 5 + Null
    EXPECT_TRUE(rtl::VarIsEmptyOrNull(tree->GroupSummaryValue(Node("3"), cBeds))); // no children
    EXPECT_TRUE(tree->GroupSummaryText(Node("4"), cBeds).isEmpty());
    // Count gives 2 for node 2 even though one of its children has Null beds.
    tree->SetGroupSummary(cBeds, TSummaryKind::skCount);
    EXPECT_DOUBLE_EQ(Group("2"), 2);
    // Source rows 0 and 1 are records 1 and 2, the only records with children.
    EXPECT_EQ(tree->ParentRows(), (std::vector<int>{0, 1}));

    // As rows: one more child after the children of each parent, none elsewhere.
    tree->SetGroupSummary(cBeds, TSummaryKind::skSum);
    // Node 1 now has its two children plus a footer row at row 2, whose beds cell shows their sum,
    // 30.
    tree->SetGroupFooterRows(true);
    const QModelIndex hospital = Node("1");
    ASSERT_EQ(tree->rowCount(hospital), 3);
    const QModelIndex footer = tree->index(2, cBeds, hospital);
    EXPECT_TRUE(tree->IsGroupFooterRow(footer));
    EXPECT_TRUE(footer.data(TGridTreeModel::GroupFooterRole).toBool());
    EXPECT_EQ(footer.data().toString(), QStringLiteral("30"));
    // The footer row has no record behind it, so its source row is -1.
    EXPECT_EQ(tree->SourceRow(footer), -1);
    EXPECT_EQ(tree->rowCount(footer.siblingAtColumn(0)), 0);
    EXPECT_EQ(tree->rowCount(Node("3")), 0);
    // The roots are 1 and 6 only; no footer row is added among them.
    EXPECT_EQ(tree->rowCount(), 2); // the roots have the view's footer instead
    EXPECT_FALSE(tree->IsGroupFooterRow(tree->index(1, 0, hospital)));
}

TEST_F(TreeSummaryFixture, SummariesFollowEditsAndMoves)
{
    tree->SetFooterSummary(cBeds, TSummaryKind::skMax);
    tree->SetGroupSummary(cBeds, TSummaryKind::skSum);
    // Counts footerChanged signals, which an edit to a counted value must raise.
    int changes = 0;
    QObject::connect(tree.get(), &TGridTreeModel::footerChanged, [&] { ++changes; });

    Set("3", cBeds, QStringLiteral("1")); // the maximum leaves: 10 is the new one
    EXPECT_GT(changes, 0);
    EXPECT_DOUBLE_EQ(Footer(), 10);
    // Node 1's children now sum to 10 + 1.
    EXPECT_DOUBLE_EQ(Group("1"), 11);

    tree->SetFooterSummary(cBeds, TSummaryKind::skSum);
    EXPECT_DOUBLE_EQ(Footer(), 23); // 0 + 10 + 1 + 5 + 7

    Set("4", cParent, QStringLiteral("3")); // 4 moves under 3 with its five beds
    // Node 2 keeps only record 5, whose beds are Null, so its sum is Null.
    EXPECT_TRUE(rtl::VarIsEmptyOrNull(tree->GroupSummaryValue(Node("2"), cBeds)));
    EXPECT_DOUBLE_EQ(Group("3"), 5);
    // The footer covers every record whatever the tree's shape, so the move leaves it at 23.
    EXPECT_DOUBLE_EQ(Footer(), 23);

    Add("7", "6", 3); // a new child of the root 6
    EXPECT_DOUBLE_EQ(Group("6"), 3);
    // The new child adds to both node 6's group and the footer: 23 + 3 = 26.
    EXPECT_DOUBLE_EQ(Footer(), 26);
}

TEST_F(TreeSummaryFixture, SiblingsOrderedByAColumn)
{
    // The Code texts of a node's children, in row order.
    auto codes = [this](const QModelIndex& parent) {
        QStringList out;
        for (int r = 0; r < tree->rowCount(parent); ++r)
            out << tree->index(r, cCode, parent).data().toString();
        return out;
    };
    // Persistent, so it must keep pointing at record 3 while sorting moves rows.
    const QPersistentModelIndex three = Node("3");
    tree->sort(cBeds, Qt::DescendingOrder);
    // Descending by beds, and only among siblings: 3 (20) comes before 2 (10).
    EXPECT_EQ(codes(Node("1")), (QStringList{"3", "2"}));
    EXPECT_EQ(codes({}), (QStringList{"6", "1"})); // roots: 7 beds before 0
    EXPECT_EQ(three.row(), 0);                     // persistent indexes follow their records
    tree->sort(cBeds, Qt::AscendingOrder);
    EXPECT_EQ(codes(Node("2")), (QStringList{"5", "4"})); // Null first
    Set("2", cBeds, QStringLiteral("30"));                // a changed sort value reorders
    // With 2 at 30 and 3 at 20, ascending order now puts 3 first.
    EXPECT_EQ(codes(Node("1")), (QStringList{"3", "2"}));
    tree->SetSortColumn(-1);
    // Sort column -1 gives the table's own order back.
    EXPECT_EQ(codes(Node("1")), (QStringList{"2", "3"}));
}
