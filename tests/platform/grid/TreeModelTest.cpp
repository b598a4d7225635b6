// The tree over a self-referencing table: roots, three levels, loops, and the tree
// following edits, inserts and deletes.
#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DATableModel.h"
#include "platform/grid/GridTreeModel.h"
#include "tests/platform/grid/GridFixture.h"

using namespace da;
using namespace grid;

namespace {

// Ten records over Code, Parent and Name are turned into a tree by TGridTreeModel. A
// QAbstractItemModelTester in Warning mode watches the tree. Every Qt warning, including the
// tester's own reports, is gathered and must be empty at TearDown.
struct TreeFixture : ::testing::Test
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
        // The previous handler is kept so TearDown can put it back.
        previous = qInstallMessageHandler(gridfix::CollectWarnings);
        table.AddField(QStringLiteral("Code"), TDADataType::datString, 10);
        table.AddField(QStringLiteral("Parent"), TDADataType::datString, 10);
        table.AddField(QStringLiteral("Name"), TDADataType::datWideString, 20);
        // No key or parent field is set on the tree in code here. The tree is expected to take
        // both from these attributes when ApplyTableAttributes runs at the end of SetUp.
        table.CustomAttributes().SetValues(QStringLiteral("KeyFieldNames"), QStringLiteral("Code;Name"));
        table.CustomAttributes().SetValues(QStringLiteral("ParentField"), QStringLiteral("Parent"));
        // The table model is made before the table is opened and filled, so it sees every appended
        // record.
        tableModel = std::make_unique<TDATableModel>(&source);
        table.Open();
        // Codes, parents (nullptr: Null) and names.
        const std::vector<std::tuple<const char*, const char*, const char*>> rows = {
            {"1", nullptr, "医院"}, {"2", "1", "内科"},   {"3", "1", "外科"},  {"4", "2", "一病区"},
            {"5", "2", "二病区"},   {"6", "", "空父"},    {"7", "99", "孤儿"}, {"8", "9", "环甲"},
            {"9", "8", "环乙"},     {"10", "10", "自指"},
        };
        for (const auto& [code, parent, name] : rows)
            Add(code, parent, name);
        // The tree is built after all ten records are posted, so it starts from the full table.
        tree = std::make_unique<TGridTreeModel>(tableModel.get());
        // The tester is attached before ApplyTableAttributes, so the restructuring that call
        // causes is checked as well.
        tester = std::make_unique<QAbstractItemModelTester>(
            tree.get(), QAbstractItemModelTester::FailureReportingMode::Warning);
        tree->ApplyTableAttributes();
    }
    void TearDown() override
    {
        // The tester and the tree are destroyed before the handler is restored, so warnings raised
        // while they go are still gathered and counted.
        tester.reset();
        tree.reset();
        qInstallMessageHandler(previous);
        EXPECT_TRUE(gridfix::Warnings().isEmpty())
            << gridfix::Warnings().join(QLatin1Char('\n')).toStdString();
    }
    // A nullptr parent skips the field and leaves it Null, while "" stores an empty string. The
    // fixture has one record of each kind (1 and 6). Names go through UTF-8 because they are
    // Chinese; codes are plain Latin-1.
    void Add(const char* code, const char* parent, const char* name)
    {
        table.Append();
        table.Fields(0)->SetAsString(QLatin1String(code));
        if (parent)
            table.Fields(1)->SetAsString(QLatin1String(parent));
        table.Fields(2)->SetAsString(QString::fromUtf8(name));
        table.Post();
    }
    // The tree as "code(children...)" lines.
    QString Shape(const QModelIndex& parent = {}) const
    {
        // Recurses depth first: each node's column-0 text, then its children in parentheses when
        // it has any. For node 2 with children 4 and 5 this gives "2(4 5)", and nodes are joined
        // by spaces.
        QStringList parts;
        for (int r = 0; r < tree->rowCount(parent); ++r) {
            const QModelIndex i = tree->index(r, 0, parent);
            const QString below = Shape(i);
            parts << tree->data(i).toString() +
                         (below.isEmpty() ? QString() : QLatin1Char('(') + below + QLatin1Char(')'));
        }
        return parts.join(QLatin1Char(' '));
    }
};

} // namespace

TEST_F(TreeFixture, RootsLevelsAndLoops)
{
    // Null, empty, unmatched and self parents are roots; the loop 8 <-> 9 is cut at 8.
    EXPECT_EQ(Shape(), QStringLiteral("1(2(4 5) 3) 6 7 8(9) 10"));
    const QModelIndex hospital = tree->index(0, 0);
    const QModelIndex internal = tree->index(0, 0, hospital);
    // Row 1, column 2 under 内科 is the Name cell of record 5.
    const QModelIndex ward = tree->index(1, 2, internal);
    EXPECT_EQ(ward.data().toString(), QStringLiteral("二病区"));
    // Levels count from 0 at the roots: 医院 is 0, 内科 is 1, 二病区 is 2.
    EXPECT_EQ(ward.data(TGridTreeModel::LevelRole).toInt(), 2);
    EXPECT_EQ(tree->parent(ward), internal);
    // Record 5 was the fifth appended, so it is source row 4. IndexOfSourceRow maps that row back
    // to the tree index, given the column.
    EXPECT_EQ(tree->SourceRow(ward), 4);
    EXPECT_EQ(tree->IndexOfSourceRow(4, 2), ward);
    EXPECT_EQ(tree->columnCount(), 3);
    // A node with children must not carry ItemNeverHasChildren.
    EXPECT_FALSE(tree->flags(hospital) & Qt::ItemNeverHasChildren);
}

TEST_F(TreeFixture, FollowsEditsInsertsAndDeletes)
{
    // A renamed node stays where it is; a new parent moves it with its subtree.
    EXPECT_TRUE(tree->setData(tree->index(0, 2, tree->index(0, 0)), QStringLiteral("内科部")));
    // Commits the edit so the table model can be read back with the new name. Record 2 is table
    // row 1, column 2.
    table.Post();
    EXPECT_EQ(tableModel->data(tableModel->index(1, 2)).toString(), QStringLiteral("内科部"));
    // Reparenting record 2 under 3 moves 4 and 5 along with it.
    ASSERT_TRUE(table.Locate(QStringLiteral("Code"), QStringLiteral("2")));
    table.Edit();
    table.Fields(1)->SetAsString(QStringLiteral("3"));
    table.Post();
    EXPECT_EQ(Shape(), QStringLiteral("1(3(2(4 5))) 6 7 8(9) 10"));
    Add("11", "4", "床位");
    EXPECT_EQ(Shape(), QStringLiteral("1(3(2(4(11) 5))) 6 7 8(9) 10"));
    // Record 11 is source row 10. Its chain 1, 3, 2, 4, 11 puts it at level 4.
    EXPECT_EQ(tree->IndexOfSourceRow(10).data(TGridTreeModel::LevelRole).toInt(), 4);
    ASSERT_TRUE(table.Locate(QStringLiteral("Code"), QStringLiteral("2")));
    table.Delete(); // its children lose their parent and become roots
    // Roots keep table order, so 4 and 5 land between 1 and 6.
    EXPECT_EQ(Shape(), QStringLiteral("1(3) 4(11) 5 6 7 8(9) 10"));
    table.Close();
    // After Close the tree has no rows.
    EXPECT_EQ(tree->rowCount(), 0);
}

TEST_F(TreeFixture, WithoutKeyFieldsEveryRecordIsARoot)
{
    // A parent field the table lacks leaves no links, so all ten records are roots without
    // children.
    tree->SetKeyFields(QStringLiteral("Code"), QStringLiteral("NoSuchField"));
    EXPECT_EQ(tree->rowCount(), 10);
    for (int r = 0; r < tree->rowCount(); ++r)
        EXPECT_EQ(tree->rowCount(tree->index(r, 0)), 0);
}
