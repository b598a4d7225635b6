// What the server writes whatever a client sends: stamped columns (operator, office, the
// server's clock) on insert and update, and declared field sizes on both databases.

#include "tests/server/support/ServerFixture.h"

#include "core/DataQuery.h"
#include "core/DataService.h"
#include "platform/dataaccess/remote/DAWire.h"

#include <QDateTime>
#include <QSqlQuery>

namespace stampedcolumntest {

using namespace testsupport;
using namespace da;
using ozyserver::CallerInfo;
using ozyserver::DatabaseKind;
using ozyserver::EDataServiceError;

namespace {

// Every UpdateData and ExecuteCommand call in this suite goes through this service. It must match
// the service line that opens kDefinitions.
const QString Service = QStringLiteral("OzyService_Stamp");

// The declared sizes (Body 10, OpID 20, OfficeID 8, Text 5) match the VARCHAR widths created in
// SetUp. The session= marks bind OpID, OfficeID and Made, and Pro_Stamp's OpID and At parameters,
// to the caller and the server's clock rather than to what the client sends.
const char* const kDefinitions = R"(service OzyService_Stamp
table Test_Stamped
  read  = ""
  write = ""
  from   = Test_Stamped s
  update = Test_Stamped
  field ID       type=datInteger key required
  field Body     type=datString size=10
  field OpID     type=datString size=20 session=operator
  field OfficeID type=datString size=8 readonly session=office
  field Made     type=datDateTime session=time
command Pro_Stamp
  access = ""
  param OpID type=datString size=20 in session=operator
  param At   type=datDateTime in session=time
  param Text type=datString size=5 in
  param Seen type=datString size=60 out
)";

// This is the caller of most requests. The stamps the tests expect ("N001", "02") come from here
// and never from the delta's values.
CallerInfo Nurse()
{
    CallerInfo c;
    c.OpID = QStringLiteral("N001");
    c.OfficeID = QStringLiteral("02");
    return c;
}

} // namespace

class StampedColumnTest : public ServerFixture
{
protected:
    // SetUp returns before touching the database if the fixture skipped this backend or already
    // failed. The table is created before CheckDefinitions, which is handed the database along
    // with the definitions.
    void SetUp() override
    {
        ServerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Made is a VARCHAR(19) column, which fits the "yyyy-MM-dd hh:mm:ss" text that the insert
        // test parses back from Row().
        m_server->GetDatabase().Exec(
            QStringLiteral("CREATE TABLE Test_Stamped (ID INTEGER NOT NULL PRIMARY KEY, Body VARCHAR(10), "
                           "OpID VARCHAR(20), OfficeID VARCHAR(8), Made VARCHAR(19))"));
        ozyserver::DataDefinitions d;
        d.LoadText(QStringLiteral("stamp.def"), QString::fromUtf8(kDefinitions));
        ozyserver::CheckDefinitions(d, m_server->GetDatabase());
        Data().AddDefinitions(d);
        // The procedure echoes the operator and time it was given as "OpID@ISO time". The test can
        // then see that the session values reached it, including At, which the client never sends.
        Data().RegisterProcedure(QStringLiteral("Pro_Stamp"), [](ozyserver::ProcedureCall& call) {
            const QString seen = call.Input(QStringLiteral("OpID")).toString() + QLatin1Char('@') +
                                 call.Input(QStringLiteral("At")).toDateTime().toString(Qt::ISODate);
            call.SetOutput(QStringLiteral("Seen"), seen);
        });
    }

    ozyserver::DataServices& Data() { return m_server->GetDataServices(); }

    // Apply sends the delta encoded for the wire, always as Nurse, and decodes the per-change
    // results. The refusals these tests expect arrive as an EDataServiceError thrown through this
    // call.
    std::vector<TDAChangeResult> Apply(const TDADelta& d)
    {
        return DecodeChangeResults(Data().UpdateData(Service, EncodeDelta(d), Nurse()));
    }

    // Row reads row 1 straight from the database, bypassing the service. It returns an empty list
    // when the row is absent, which is how the size test shows that nothing was stored.
    QStringList Row()
    {
        QSqlQuery q = m_server->GetDatabase().Exec(
            QStringLiteral("SELECT Body, OpID, OfficeID, Made FROM Test_Stamped WHERE ID = 1"));
        if (!q.next())
            return {};
        return {q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()};
    }

    // The field order ID, Body, OpID, OfficeID, Made fixes the indexes used by the value vectors
    // below: 1 is Body, 2 is OpID, 3 is OfficeID and 4 is Made.
    static TDADelta Delta()
    {
        TDADelta d;
        d.LogicalName = QStringLiteral("Test_Stamped");
        d.FieldNames = {QStringLiteral("ID"), QStringLiteral("Body"), QStringLiteral("OpID"),
                        QStringLiteral("OfficeID"), QStringLiteral("Made")};
        return d;
    }
};

TEST_P(StampedColumnTest, ForgedStampsAreReplacedOnInsertAndRefusedOnUpdate)
{
    // One second of slack on each side allows for Made being stored to whole seconds and read
    // against the clock around the call.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    TDADelta insert = Delta();
    // Each stamped column carries a forged value. Body is a single non-ASCII character, well
    // within its size of 10.
    const QVector<Variant> forged = {Variant(1), Variant(QStringLiteral("一")),
                                     Variant(QStringLiteral("admin")), Variant(QStringLiteral("99")),
                                     Variant(QDateTime(QDate(2001, 1, 1), QTime(8, 0)))};
    // This is an insert at bookmark 1, with no old values and no changed-field list.
    insert.Changes.push_back({TDAChangeType::ctInsert, TBookmark{1}, {}, forged, {}});
    const auto results = Apply(insert);
    ASSERT_EQ(results.size(), 1u);
    ASSERT_FALSE(results[0].Failed) << results[0].Message.toStdString();
    QStringList row = Row();
    ASSERT_EQ(row.size(), 4);
    EXPECT_EQ(row[1], QStringLiteral("N001"));
    EXPECT_EQ(row[2], QStringLiteral("02"));
    // The text is parsed in the same format the VARCHAR(19) column holds.
    const QDateTime made = QDateTime::fromString(row[3], QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    EXPECT_GE(made, before);
    EXPECT_LE(made, QDateTime::currentDateTime().addSecs(1));
    // The reply carries the stamps back into the client's record.
    EXPECT_TRUE(results[0].FieldNames.contains(QStringLiteral("OpID")));
    EXPECT_EQ(rtl::VarToStr(results[0].Values[results[0].FieldNames.indexOf(QStringLiteral("OpID"))]),
              QStringLiteral("N001"));

    // A change of any stamp is refused, and nothing else of that delta is written.
    const QVector<Variant> stored = {Variant(1), Variant(QStringLiteral("一")),
                                     Variant(QStringLiteral("N001")), Variant(QStringLiteral("02")),
                                     Variant(made)};
    // There is one forgery per stamped field. Each is sent alone, together with a real change of
    // Body.
    const struct
    {
        const char* Field;
        Variant Value;
    } forgeries[] = {{"OpID", Variant(QStringLiteral("admin"))},
                     {"OfficeID", Variant(QStringLiteral("99"))},
                     {"Made", Variant(QDateTime(QDate(2001, 1, 1), QTime(8, 0)))}};
    for (const auto& f : forgeries) {
        SCOPED_TRACE(f.Field);
        TDADelta update = Delta();
        // Each attempt starts from the stored values, so only Body and one stamp differ.
        // IndexOfField maps the field name to its position in FieldNames.
        QVector<Variant> changed = stored;
        changed[1] = Variant(QStringLiteral("二"));
        changed[update.IndexOfField(QString::fromUtf8(f.Field))] = f.Value;
        // The changed list names both Body and the stamp, so the server sees the stamp as a change
        // the client intends.
        update.Changes.push_back({TDAChangeType::ctUpdate,
                                  TBookmark{1},
                                  stored,
                                  changed,
                                  {QStringLiteral("Body"), QString::fromUtf8(f.Field)}});
        // If Apply returns instead of throwing, the forged stamp was accepted. The thrown message
        // must name the forged field.
        try {
            Apply(update);
            ADD_FAILURE() << "the forged stamp went through";
        } catch (const EDataServiceError& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(f.Field))) << e.Message().toStdString();
        }
        // Body still holds the inserted value, so the Body change sent in the same delta was not
        // written either.
        EXPECT_EQ(Row()[0], QStringLiteral("一"));
    }

    // An honest update writes the stamps anew: the operator who changed the row.
    CallerInfo other = Nurse();
    // A second operator lets the test tell that an update rewrites OpID, rather than keeping the
    // value written at insert.
    other.OpID = QStringLiteral("N002");
    TDADelta update = Delta();
    QVector<Variant> changed = stored;
    changed[1] = Variant(QStringLiteral("三"));
    // Only Body is listed as changed, and the stamps are sent exactly as stored, so nothing here
    // is forged.
    update.Changes.push_back(
        {TDAChangeType::ctUpdate, TBookmark{1}, stored, changed, {QStringLiteral("Body")}});
    const auto updated = DecodeChangeResults(Data().UpdateData(Service, EncodeDelta(update), other));
    ASSERT_EQ(updated.size(), 1u);
    EXPECT_FALSE(updated[0].Failed) << updated[0].Message.toStdString();
    row = Row();
    EXPECT_EQ(row[0], QStringLiteral("三"));
    EXPECT_EQ(row[1], QStringLiteral("N002"));
}

TEST_P(StampedColumnTest, CommandParametersFromTheSessionRefuseAnotherValue)
{
    // out receives the command's output parameters. Only Seen is declared out, hence the single
    // entry checked below.
    TDADataParameterArray out;
    // Only OpID is sent, carrying the caller's own value, so the call is accepted. At is not sent
    // at all and still reaches the procedure.
    EXPECT_NO_THROW(Data().ExecuteCommand(Service, QStringLiteral("Pro_Stamp"),
                                          {{QStringLiteral("OpID"), Variant(QStringLiteral("N001"))}}, out,
                                          Nurse()));
    ASSERT_EQ(out.size(), 1u);
    // The prefix "N001@" proves the procedure got the session operator. The time after the "@" is
    // not checked.
    EXPECT_TRUE(rtl::VarToStr(out[0].Value).startsWith(QStringLiteral("N001@")));
    // Each forged parameter differs from its session value, and sending either one alone must
    // throw.
    for (const auto& forged : std::vector<TDADataParameter>{
             {QStringLiteral("OpID"), Variant(QStringLiteral("admin"))},
             {QStringLiteral("At"), Variant(QDateTime(QDate(2001, 1, 1), QTime(8, 0)))}}) {
        SCOPED_TRACE(forged.Name.toStdString());
        EXPECT_THROW(Data().ExecuteCommand(Service, QStringLiteral("Pro_Stamp"), {forged}, out, Nurse()),
                     EDataServiceError);
    }
}

// A value longer than its declared size, on both databases: SQLite would keep it.
TEST_P(StampedColumnTest, ValueLongerThanItsFieldIsRefused)
{
    // Only ID and Body are sent, so this check concerns Body's size alone.
    TDADelta insert = Delta();
    insert.FieldNames = {QStringLiteral("ID"), QStringLiteral("Body")};
    // The value is eleven characters against Body's size of 10. The size counts characters: the
    // ten-character value of the same non-ASCII character below is accepted.
    insert.Changes.push_back(
        {TDAChangeType::ctInsert, TBookmark{1}, {}, {Variant(1), Variant(QString(11, QChar(u'药')))}, {}});
    try {
        Apply(insert);
        ADD_FAILURE() << "the long value was stored";
    } catch (const EDataServiceError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Body"))) << e.Message().toStdString();
        // The message names both the field and its declared size.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("10"))) << e.Message().toStdString();
    }
    EXPECT_TRUE(Row().isEmpty());
    // Exactly the size is kept.
    insert.Changes[0].NewValues[1] = Variant(QString(10, QChar(u'药')));
    const auto results = Apply(insert);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].Failed) << results[0].Message.toStdString();

    // The drug dictionary's key as an administrator writes it through the built-in definition.
    CallerInfo admin = Nurse();
    // An administrator writes through the OzyService_System service's built-in Dict_Drug
    // definition, not through this suite's definitions.
    admin.IsAdmin = true;
    TDADelta drug;
    drug.LogicalName = QStringLiteral("Dict_Drug");
    drug.FieldNames = {QStringLiteral("DrugID"), QStringLiteral("DrugName")};
    // The 10007-character DrugID must be refused by the built-in definition's declared size.
    drug.Changes.push_back({TDAChangeType::ctInsert,
                            TBookmark{1},
                            {},
                            {Variant(QString(10007, QLatin1Char('X'))), Variant(QStringLiteral("长编码"))},
                            {}});
    EXPECT_THROW(Data().UpdateData(QStringLiteral("OzyService_System"), EncodeDelta(drug), admin),
                 EDataServiceError);
    // The row is looked up by its DrugName, since the long key itself must never have been stored.
    QSqlQuery q = m_server->GetDatabase().Exec(
        QStringLiteral("SELECT COUNT(*) FROM Dict_Drug WHERE DrugName = ?"), {QStringLiteral("长编码")});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);

    // A command's text parameter too.
    TDADataParameterArray out;
    // "123456" is six characters against Text's declared size of 5.
    EXPECT_THROW(Data().ExecuteCommand(Service, QStringLiteral("Pro_Stamp"),
                                       {{QStringLiteral("Text"), Variant(QStringLiteral("123456"))}}, out,
                                       Nurse()),
                 EDataServiceError);
}

// Every TEST_P above runs once on SQLite and once on PostgreSQL, and BackendName names each
// instance.
INSTANTIATE_TEST_SUITE_P(Db, StampedColumnTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);

} // namespace stampedcolumntest
