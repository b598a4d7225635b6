// The item model over a table, checked by Qt's model tester through every kind of change.
#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DATableModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace da;

namespace {

QStringList g_warnings;

void CollectWarnings(QtMsgType type, const QMessageLogContext&, const QString& msg)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings << msg;
}

struct ModelFixture : ::testing::Test
{
    TDADataTable table;
    TDADataSource source{nullptr, &table};
    std::unique_ptr<TDATableModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
    QtMessageHandler previous = nullptr;

    void SetUp() override
    {
        g_warnings.clear();
        previous = qInstallMessageHandler(CollectWarnings);
        table.AddField(QStringLiteral("ID"), TDADataType::datInteger);
        table.AddField(QStringLiteral("Name"), TDADataType::datWideString, 20)
            ->SetDisplayLabel(QStringLiteral("姓名"));
        table.AddField(QStringLiteral("Fee"), TDADataType::datCurrency);
        table.AddField(QStringLiteral("Hidden"), TDADataType::datInteger)->SetVisible(false);
        model = std::make_unique<TDATableModel>(&source);
        tester = std::make_unique<QAbstractItemModelTester>(
            model.get(), QAbstractItemModelTester::FailureReportingMode::Warning);
        table.Open();
    }
    void TearDown() override
    {
        tester.reset();
        model.reset();
        qInstallMessageHandler(previous);
        EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join(QLatin1Char('\n')).toStdString();
    }
    void Add(int id, const QString& name)
    {
        table.Append();
        table.FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
        table.FieldByName(QStringLiteral("Name"))->SetAsString(name);
        table.FieldByName(QStringLiteral("Fee"))->SetAsCurrency(rtl::Currency::Parse(QStringLiteral("12.5")));
        table.Post();
    }
    QStringList Column(int c) const
    {
        QStringList out;
        for (int r = 0; r < model->rowCount(); ++r)
            out << model->data(model->index(r, c)).toString();
        return out;
    }
};

} // namespace

TEST_F(ModelFixture, FollowsInsertsEditsSortFilterAndDeletes)
{
    EXPECT_EQ(model->columnCount(), 3);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("姓名"));
    Add(3, QStringLiteral("c"));
    Add(1, QStringLiteral("a"));
    Add(2, QStringLiteral("b"));
    EXPECT_EQ(Column(1), (QStringList{QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(model->data(model->index(0, 2)).toString(), QStringLiteral("12.50"));
    EXPECT_EQ(model->data(model->index(0, 2), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
              Qt::AlignRight);

    table.SetIndexFieldNames(QStringLiteral("Name"));
    EXPECT_EQ(Column(1), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));

    QSignalSpy current(model.get(), &TDATableModel::currentRowChanged);
    table.Append(); // the new row shows while inserting
    EXPECT_EQ(model->rowCount(), 4);
    EXPECT_FALSE(current.isEmpty());
    table.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("ab"));
    EXPECT_EQ(model->data(model->index(3, 1)).toString(), QStringLiteral("ab"));
    table.Post(); // moves into its sorted place
    EXPECT_EQ(Column(1), (QStringList{QStringLiteral("a"), QStringLiteral("ab"), QStringLiteral("b"),
                                      QStringLiteral("c")}));
    EXPECT_EQ(model->CurrentRow(), 1);

    table.Append();
    table.Cancel();
    EXPECT_EQ(model->rowCount(), 4);

    table.SetFilter(QStringLiteral("Name like 'a%'"));
    table.SetFiltered(true);
    EXPECT_EQ(Column(1), (QStringList{QStringLiteral("a"), QStringLiteral("ab")}));
    table.First();
    table.Delete();
    EXPECT_EQ(Column(1), QStringList{QStringLiteral("ab")});
    table.SetFiltered(false);

    table.DisableControls();
    Add(9, QStringLiteral("z"));
    table.First();
    table.Delete();
    table.EnableControls();
    EXPECT_EQ(Column(1), (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("z")}));

    table.Close();
    EXPECT_EQ(model->rowCount(), 0);
}

TEST_F(ModelFixture, EditingThroughTheModelHonoursAutoEdit)
{
    Add(1, QStringLiteral("a"));
    Add(2, QStringLiteral("b"));
    const QModelIndex cell = model->index(0, 1);
    source.SetAutoEdit(false);
    EXPECT_FALSE(model->setData(cell, QStringLiteral("x")));
    EXPECT_EQ(table.State(), TDatasetState::dsBrowse);
    source.SetAutoEdit(true);
    EXPECT_TRUE(model->setData(cell, QStringLiteral("x")));
    EXPECT_EQ(table.State(), TDatasetState::dsEdit);
    EXPECT_EQ(table.RecNo(), 1);
    EXPECT_FALSE(model->setData(model->index(0, 0), QStringLiteral("not a number")));
    EXPECT_TRUE(model->LastError().contains(QStringLiteral("'ID'")));
    // Writing into another row posts the pending edit first, as moving the cursor does.
    EXPECT_TRUE(model->setData(model->index(1, 1), QStringLiteral("y")));
    EXPECT_EQ(model->data(cell).toString(), QStringLiteral("x"));
    table.Post();
    EXPECT_EQ(Column(1), (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
    table.FieldByName(QStringLiteral("Name"))->SetReadOnly(true);
    EXPECT_FALSE(model->flags(cell) & Qt::ItemIsEditable);
}
