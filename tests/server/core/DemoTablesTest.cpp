// The demo tables that show each view kind: they load through the data service on each
// database kind, carry the attributes the views are built from, and hold data those views
// can show (a tree without dangling parents, a full year for the pivot, colour thresholds
// that split the orders).

#include "tests/server/support/ServerFixture.h"

#include "core/DataService.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/dataaccess/remote/DARemoteDataAdapter.h"
#include "platform/remoting/RemoteService.h"

#include <QSet>

namespace demotablestest {

using namespace testsupport;
using namespace da;
using ozyserver::DatabaseKind;

// Fixture that logs in as the demo user and reads tables by logical name through a remote data
// adapter, so each table arrives as a client would receive it.
class DemoTablesTest : public ServerFixture
{
protected:
    // Order matters: the base SetUp supplies m_client and m_channel, the service is wired to them
    // before the adapter is given it, and the login runs before any test opens a table.
    void SetUp() override
    {
        ServerFixture::SetUp();
        // When the base fixture skipped this backend or failed fatally, the wiring and login are
        // not attempted.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_service.ServiceName = QStringLiteral("OzyService_System");
        m_service.Message = &m_client->Message();
        m_service.Channel = m_channel.get();
        // The adapter holds the address of m_service; both are fixture members, so they live
        // equally long.
        m_adapter.SetRemoteService(&m_service);
        ASSERT_TRUE(HasOkLine(m_client->Login(DemoUser, DemoPassword)));
    }

    // Loads the schema before the rows so that FieldByName and the table and field attributes are
    // available to the tests; the returned table points at m_adapter and must not outlive the
    // fixture.
    std::unique_ptr<TDADataTable> Open(const QString& name)
    {
        auto t = std::make_unique<TDADataTable>();
        t->SetLogicalName(name);
        t->SetDataAdapter(&m_adapter);
        m_adapter.FillSchema(*t);
        m_adapter.Fill(*t);
        return t;
    }

    // Returns one field of every row as text, in view order; a null value becomes an empty string
    // through QVariant::toString, which the tree check reads as "no parent".
    static QStringList Column(TDADataTable& t, const QString& field)
    {
        QStringList out;
        const int index = t.FieldByName(field)->Index();
        for (int p = 0; p < t.ViewCount(); ++p)
            out << t.ViewValue(p, index).toString();
        return out;
    }

    remoting::TRORemoteService m_service;
    TDARemoteDataAdapter m_adapter;
};

// Each case names the table, the view kind its DefaultViewType attribute must give, and a lower
// bound on its rows; the default grid expects the empty string.
TEST_P(DemoTablesTest, EachViewKindHasATableWithItsAttributes)
{
    struct Case
    {
        const char* table;
        const char* viewType; // "" for the default grid
        int minRows;
    };
    const Case cases[] = {
        {"Dict_Dept", "dvTree", 10}, {"Stat_DailyCharge", "dvChart", 100}, {"Stat_DrugSales", "dvPivot", 200},
        {"Demo_Fee", "dvBand", 10},  {"Demo_Patient", "dvCard", 5},        {"Demo_Order", "", 10},
        {"Misc_Report", "", 1},      {"Misc_ReportParam", "", 2},          {"Demo_RecipeLine", "", 10},
    };
    for (const Case& c : cases) {
        // Marks failures with the table name, since all cases share one test.
        SCOPED_TRACE(c.table);
        auto t = Open(QString::fromLatin1(c.table));
        EXPECT_GE(t->ViewCount(), c.minRows);
        EXPECT_EQ(t->CustomAttributes().Values(QStringLiteral("DefaultViewType")),
                  QString::fromLatin1(c.viewType));
    }
}

TEST_P(DemoTablesTest, TreeParentsExistAndFieldAttributesArrive)
{
    auto dept = Open(QStringLiteral("Dict_Dept"));
    // The tree is built from ParentField, so it must name the column checked below.
    EXPECT_EQ(dept->CustomAttributes().Values(QStringLiteral("ParentField")), QStringLiteral("ParentID"));
    const QStringList ids = Column(*dept, QStringLiteral("DeptID"));
    const QSet<QString> known(ids.begin(), ids.end());
    int roots = 0, maxDepth = 0;
    for (const QString& parent : Column(*dept, QStringLiteral("ParentID"))) {
        // An empty parent marks a root; any other parent must be a DeptID of the same table, so no
        // node dangles.
        if (parent.isEmpty())
            ++roots;
        else
            EXPECT_TRUE(known.contains(parent)) << parent.toStdString();
    }
    for (const QString& id : ids)
        maxDepth = std::max(maxDepth, int(id.size() / 2));
    EXPECT_EQ(roots, 3);
    EXPECT_GE(maxDepth, 3); // three levels for the tree list to show

    auto sales = Open(QStringLiteral("Stat_DrugSales"));
    const QStringList months = Column(*sales, QStringLiteral("SaleMonth"));
    // Twelve distinct SaleMonth values give the pivot a full year.
    EXPECT_EQ(QSet<QString>(months.begin(), months.end()).size(), 12);
    // Amount must be placed in the pivot's data area, while DrugName carries no PivotArea of its
    // own.
    EXPECT_EQ(
        sales->FieldByName(QStringLiteral("Amount"))->CustomAttributes().Values(QStringLiteral("PivotArea")),
        QStringLiteral("faData"));
    EXPECT_TRUE(sales->FieldByName(QStringLiteral("DrugName"))
                    ->CustomAttributes()
                    .Values(QStringLiteral("PivotArea"))
                    .isEmpty());

    auto charges = Open(QStringLiteral("Stat_DailyCharge"));
    // The chart must sum Amount within each group.
    EXPECT_EQ(charges->FieldByName(QStringLiteral("Amount"))
                  ->CustomAttributes()
                  .Values(QStringLiteral("ChartSeries.GroupSummaryKind")),
              QStringLiteral("skSum"));
}

TEST_P(DemoTablesTest, OrdersFallIntoEveryColourBand)
{
    auto orders = Open(QStringLiteral("Demo_Order"));
    const TDAAttributes& a = orders->CustomAttributes();
    EXPECT_EQ(a.Values(QStringLiteral("MultiSelectField")), QStringLiteral("SelectFlag"));
    EXPECT_EQ(a.Values(QStringLiteral("ReporterNames")), QStringLiteral("order_slip;drug_prices"));
    // ColorNodes and ColorArray are ';'-separated lists that must have equal lengths; the band
    // checks below use the first two nodes.
    const QStringList nodes = a.Values(QStringLiteral("ColorNodes")).split(QLatin1Char(';'));
    ASSERT_EQ(nodes.size(), a.Values(QStringLiteral("ColorArray")).split(QLatin1Char(';')).size());
    int below = 0, middle = 0, above = 0;
    // With nodes "100;500", an amount of 50 counts as below, 100 as middle, and 500 as above; the
    // upper bound of each band is exclusive.
    for (const QString& amount : Column(*orders, QStringLiteral("Amount"))) {
        const double v = amount.toDouble();
        (v < nodes[0].toDouble() ? below : v < nodes[1].toDouble() ? middle : above)++;
    }
    EXPECT_GT(below, 0);
    EXPECT_GT(middle, 0);
    EXPECT_GT(above, 0);

    // The report the orders print exists with the parameters its template declares.
    auto params = Open(QStringLiteral("Misc_ReportParam"));
    // Both parameters must belong to drug_prices and come back in this row order.
    EXPECT_EQ(Column(*params, QStringLiteral("ParamName")), QStringList({"Category", "Name"}));
    EXPECT_EQ(Column(*params, QStringLiteral("ReportName")), QStringList({"drug_prices", "drug_prices"}));
}

// GroupNum packs group, size and position as group*10000 + size*100 + position; for example, 20302
// is group 2, size 3, position 2. The value 990000 counts as taken out, and 0 as never grouped.
TEST_P(DemoTablesTest, RecipeLinesHoldEveryKindOfGroupNumber)
{
    auto lines = Open(QStringLiteral("Demo_RecipeLine"));
    EXPECT_EQ(lines->FieldByName(QStringLiteral("GroupNum"))->DataType(), TDADataType::datInteger);
    int grouped = 0, singles = 0, takenOut = 0, never = 0;
    // Position of the previous line in the group still open, or 0 when none is open.
    int expectedPosition = 0;
    for (const QString& text : Column(*lines, QStringLiteral("GroupNum"))) {
        const int value = text.toInt();
        if (value == 990000) {
            ++takenOut;
        } else if (value == 0) {
            ++never;
        } else {
            // A group's lines follow each other with positions 1..size.
            const int group = value / 10000, size = value / 100 % 100, position = value % 100;
            EXPECT_GE(group, 1);
            EXPECT_LE(group, 98);
            EXPECT_EQ(position, expectedPosition + 1) << value;
            expectedPosition = position == size ? 0 : position;
            (size == 1 ? singles : grouped)++;
        }
    }
    // A group cut short leaves expectedPosition above 0 at the end.
    EXPECT_EQ(expectedPosition, 0) << "every group is complete";
    EXPECT_GE(grouped, 3);
    EXPECT_GE(singles, 1);
    EXPECT_GE(takenOut, 1);
    EXPECT_GE(never, 1);
}

// Runs every test once on SQLite and once on PostgreSQL, with BackendName naming each instance.
INSTANTIATE_TEST_SUITE_P(Db, DemoTablesTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);

} // namespace demotablestest
