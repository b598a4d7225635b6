// The in/out operations made at asBeginning from the business types of the user's office, for
// the pharmacy and the materials store, against the reference server in process on both
// databases: one operation per type row with the row's fields, none for an office without types.

#include "tests/client/OzyClient_Medicine/InOutFixture.h"

#include "client/OzyClient_Material/views/InOutMatViews.h"

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// Fixture that adds one direct SQL read of the type rows, so that each loaded operation can be
// checked against the database rows it should come from.
class InOutOperations : public InOutServer
{
protected:
    // The types the server keeps for the office and module, in the type table's order.
    struct Row
    {
        QString id, name, accept, access, order, image, schema;
        int sign = 0;
    };
    // Joins the office's type links to the type table for one office and one module. Rows are
    // ordered by OrderNum, then InOutTypeID, and the test compares the i-th operation of a module
    // with the i-th row here. An office with no links gives an empty list.
    QList<Row> TypesOf(const QString& office, const QString& module)
    {
        QList<Row> rows;
        QSqlQuery q =
            Exec(QStringLiteral("SELECT t.InOutTypeID, t.InOutName, t.AcceptOfficeID, t.Access, "
                                "t.OrderNum, t.ImageName, t.SchemaTable, t.InOutSign FROM "
                                "Base_StockInOutTypeOffice o JOIN Base_StockInOutType t ON "
                                "t.InOutTypeID = o.InOutTypeID WHERE o.OfficeID = ? AND t.Module = ? "
                                "ORDER BY t.OrderNum, t.InOutTypeID"),
                 {office, module});
        // Columns are read by position in SELECT order. The sign is read with toInt and every
        // other column as a string, so the emptiness checks below see a NULL accept office as an
        // empty string.
        while (q.next())
            rows << Row{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                        q.value(3).toString(), q.value(4).toString(), q.value(5).toString(),
                        q.value(6).toString(), q.value(7).toInt()};
        return rows;
    }
};

// One login, the office that login must end up in, and the operation count expected in each
// module.
struct OfficeCase
{
    const char* user;
    const char* office;
    int medTypes; // the demo's type rows of the office, as the demo data lists them
    int matTypes;
};

} // namespace

TEST_P(InOutOperations, EachTypeRowOfTheOfficeGivesOneOperationWithItsFields)
{
    // The cases cover offices with types in only one module, in both, and in neither.
    const OfficeCase cases[] = {
        {"yk01", "4101", 4, 0}, // the drug store: purchase, loss, and the two it accepts
        {"yf01", "4001", 3, 0}, // a pharmacy: loss, requisition, return
        {"hs01", "2001", 1, 1}, // a ward: the drug and the materials requisition
        {"ck01", "5101", 0, 3}, // the materials store
        {"mz02", "1002", 0, 0}, // an outpatient office: none
    };
    for (const OfficeCase& c : cases) {
        SCOPED_TRACE(c.user);
        // TearDown and SetUp restart the fixture, so each user starts from fresh fixture state and
        // not from the previous case's login and operations.
        TearDown();
        SetUp();
        Start(QString::fromLatin1(c.user));
        // TypesOf queries by c.office, so the comparison is only meaningful if the login really
        // lands in that office.
        ASSERT_EQ(OzyUser->OfficeID(), QString::fromLatin1(c.office));
        const QList<TInOutOperation*> ops = LoadedOperations();
        QList<TInOutOperation*> med, mat;
        // Anything whose module prefix is not "Med" counts as materials. Loading order is kept
        // within each list, because the lists are compared by position.
        for (TInOutOperation* op : ops)
            (op->Module().Prefix == QStringLiteral("Med") ? med : mat) << op;
        EXPECT_EQ(med.size(), c.medTypes);
        EXPECT_EQ(mat.size(), c.matTypes);
        // Each tuple pairs a module with its operations, its GUID prefix and its category text, so
        // one loop checks both modules.
        for (const auto& [module, list, prefix, category] :
             {std::tuple{QStringLiteral("Med"), med, QStringLiteral("MedInOut_"), QStringLiteral("药品管理")},
              std::tuple{QStringLiteral("Mat"), mat, QStringLiteral("MatInOut_"),
                         QStringLiteral("物资管理")}}) {
            const QList<Row> rows = TypesOf(QString::fromLatin1(c.office), module);
            // The counts must agree before list[i] is indexed; the ASSERT stops this case if they
            // do not.
            ASSERT_EQ(list.size(), rows.size()) << module.toStdString();
            for (int i = 0; i < rows.size(); ++i) {
                const Row& r = rows[i];
                TInOutOperation* op = list[i];
                SCOPED_TRACE(r.id.toStdString());
                // The GUID is the prefix followed by the type id, for example "MedInOut_" + "0201"
                // gives "MedInOut_0201". SearchOperation must return this very object for that
                // GUID.
                EXPECT_EQ(op->GUID(), prefix + r.id);
                EXPECT_EQ(AppCore->Operations()->SearchOperation(prefix + r.id), op);
                EXPECT_EQ(op->Caption(), r.name);
                EXPECT_EQ(op->InOutTypeID(), r.id);
                EXPECT_EQ(op->InOutName(), r.name);
                EXPECT_EQ(op->InOutSign(), r.sign);
                EXPECT_EQ(op->AcceptOfficeID(), r.accept);
                EXPECT_EQ(op->SchemaTable(), r.schema);
                EXPECT_EQ(op->Access(), r.access);
                EXPECT_EQ(op->Order(), r.order);
                EXPECT_EQ(op->ImageName(), r.image);
                EXPECT_EQ(op->Flag(), 0);
                // A non-empty accept office makes the type an apply type. It is the accept office
                // only when that ID equals the user's own office.
                EXPECT_EQ(op->IsApplyType(), !r.accept.isEmpty());
                EXPECT_EQ(op->IsAcceptOffice(), r.accept == OzyUser->OfficeID());
                // The category is the module's text followed by one of two suffixes, chosen by
                // whether the row has an accept office.
                EXPECT_EQ(op->Category(), category + (r.accept.isEmpty() ? QStringLiteral(",出入库")
                                                                         : QStringLiteral(",申请单")));
                // An accept office name is present exactly when an accept office ID is.
                EXPECT_EQ(op->AcceptOfficeName().isEmpty(), r.accept.isEmpty());
                EXPECT_EQ(op->GetViewClass().ClassName(), module == QStringLiteral("Med")
                                                              ? QStringLiteral("TcvMedInOutView")
                                                              : QStringLiteral("TcvMatInOutView"));
            }
        }
    }
}

TEST_P(InOutOperations, TheAcceptOfficeTellsItselfApartIgnoringCase)
{
    // yk01 logs into office 4101. Type 0201 names that office as its accept office, while type
    // 0101 has no accept office.
    Start(QStringLiteral("yk01"));
    TInOutOperation* requisition = Operation(QStringLiteral("MedInOut_0201"));
    TInOutOperation* purchase = Operation(QStringLiteral("MedInOut_0101"));
    ASSERT_NE(requisition, nullptr);
    ASSERT_NE(purchase, nullptr);
    EXPECT_TRUE(requisition->IsApplyType());
    EXPECT_TRUE(requisition->IsAcceptOffice());
    EXPECT_FALSE(purchase->IsApplyType());
    EXPECT_FALSE(purchase->IsAcceptOffice());
    // A copy of the requisition's type is changed row by row, and its predicates are asked
    // directly.
    TInOutType lower = requisition->InOutType();
    // A trailing blank in "4101 " already makes IsAcceptOffice false, so IDs are not trimmed. An
    // empty ID makes both predicates false.
    const struct
    {
        QString accept;
        bool apply, acceptOffice;
    } table[] = {{QStringLiteral("4101"), true, true},
                 {QStringLiteral("4101 "), true, false},
                 {QStringLiteral("4001"), true, false},
                 {QString(), false, false}};
    for (const auto& row : table) {
        lower.AcceptOfficeID = row.accept;
        EXPECT_EQ(lower.IsApplyType(), row.apply) << row.accept.toStdString();
        EXPECT_EQ(lower.IsAcceptOffice(), row.acceptOffice) << row.accept.toStdString();
    }
    // Office IDs are compared ignoring case.
    OzyUser->SetOfficeID(QStringLiteral("x101"));
    // The user's office is lowercase and the accept office uppercase, yet they must match.
    lower.AcceptOfficeID = QStringLiteral("X101");
    EXPECT_TRUE(lower.IsAcceptOffice());
}

TEST_P(InOutOperations, LoadingIsLoggedAsDebugWithCodeZero)
{
    ASSERT_TRUE(OzyUser->DoLogin(QStringLiteral("yf01"), DemoPassword));
    // The log level is set to 0 before the state change, so the debug line counted below is
    // written.
    AppCore->Logger()->SetLogLevel(0);
    // Only lines written after this point, by the switch to asBeginning, are searched.
    const int from = LogCount();
    AppCore->SetState(asBeginning);
    int loaded = 0;
    // A match must end with the debug type name, code 0 and the loading text.
    for (const QString& line : LogSince(from))
        if (line.endsWith(QStringLiteral(" %1 0 正在加载出入库业务操作...").arg(LogTypeName(mtDebug))))
            ++loaded;
    EXPECT_EQ(loaded, 2) << "once for the pharmacy, once for the materials store";
}

// Every test runs once on SQLite and once on PostgreSQL, named by BackendName.
INSTANTIATE_TEST_SUITE_P(Db, InOutOperations,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
