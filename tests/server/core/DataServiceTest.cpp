// The data services end to end: a client table on the remote adapter against the server in
// process, on each database kind.

#include "tests/server/support/ConcurrentClients.h"
#include "tests/server/support/ServerFixture.h"
#include "tests/server/support/TestHashers.h"

#include "core/DataQuery.h"
#include "core/DataService.h"
#include "core/DataValues.h"

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DATableModel.h"
#include "platform/dataaccess/DAWhereText.h"
#include "platform/dataaccess/remote/DARemoteDataAdapter.h"
#include "platform/remoting/Errors.h"
#include "platform/remoting/RemoteService.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>

#include <cstring>
#include <memory>

namespace dataservicetest {

using namespace testsupport;
using namespace da;
using ozyserver::DatabaseKind;

namespace {

// Runs the data services end to end on each database kind. SetUp creates and seeds the test's own
// tables, then loads their definitions beside the built-in ones. It also points one remote service
// and one adapter at the in-process server. Each test opens client tables through that adapter and
// checks the result on the client, and often by querying the server's database directly. Users
// with access codes are added only by the tests that need them, and each test logs in before its
// first call because calls without a login are refused. Two tests drive many concurrent clients,
// and a plain test checks how stored date-time texts read back.
const QString System = QStringLiteral("OzyService_System");

// The test's tables, added to the system service beside the built-in ones.
const char* const kDefinitions = R"(service OzyService_System

table Test_Item
  read   = ""
  write  = 2010
  from   = Test_Item i
  order  = i.ItemID
  update = Test_Item
  attr Description = 收费项目
  field ItemID   type=datInteger label=编号 key required
  field ItemName type=datWideString size=40 label=项目名称 required
  field Price    type=datFloat
  field Made     type=datString size=30 readonly
  field Stamp    type=datString size=20 nolog

table Test_Note
  read   = ""
  write  = ""
  from   = Test_Note n
  order  = n.NoteID
  update = Test_Note
  field NoteID type=datAutoInc key readonly
  field Body   type=datString size=40

table Test_Log
  read   = ""
  write  = ""
  from   = Test_Log l
  update = Test_Log
  field Line type=datString size=40

table Test_Align
  read   = ""
  from   = Test_Item i
  order  = i.ItemID
  field Number    type=datInteger expr=i.ItemID
  field Large     type=datLargeInt expr=i.ItemID
  field Amount    type=datFloat expr=i.Price
  field Money     type=datCurrency expr=i.Price
  field Ticked    type=datInteger expr=i.ItemID attr.Properties=CheckBox
  field Name      type=datString size=40 expr=i.ItemName
  field Flag      type=datBoolean expr="i.ItemID > 1"
  field Made      type=datDateTime expr=NULL
  field MoneyLeft type=datCurrency align=left expr=i.Price
  field NameRight type=datString size=40 align=right expr=i.ItemName
  field Centred   type=datInteger align=center expr=i.ItemID
)";

} // namespace

// Parameterised by DatabaseKind. Each test gets a server from ServerFixture plus the Test_Item,
// Test_Note and Test_Log tables, and two seeded items (1 priced 5, 2 priced 10) that most
// expectations count on.
class DataServiceTest : public ServerFixture
{
protected:
    // The tables are created before ServeTestTables, because CheckDefinitions compares the
    // definitions with the live database, so the tables must already exist.
    void SetUp() override
    {
        // Set before the base SetUp runs, so the counting hasher is in place before anything there
        // starts.
        m_hasher = std::make_shared<CountingHasher>();
        ServerFixture::SetUp();
        // A skipped backend, or a base SetUp that failed fatally, leaves no usable database, so
        // nothing below may run.
        if (IsSkipped() || HasFatalFailure())
            return;
        auto& db = m_server->GetDatabase();
        // Only the generated key column differs between backends. PostgreSQL uses SERIAL and
        // SQLite uses INTEGER PRIMARY KEY AUTOINCREMENT; either way the server assigns NoteID,
        // which GeneratedKeyComesBackIntoTheRecord reads back.
        const bool pg = GetParam() == DatabaseKind::PostgreSQL;
        db.Exec(QStringLiteral(
            "CREATE TABLE Test_Item (ItemID INTEGER NOT NULL PRIMARY KEY, ItemName VARCHAR(40) "
            "NOT NULL, Price NUMERIC(12,2), Made VARCHAR(30), Stamp VARCHAR(20))"));
        db.Exec(pg ? QStringLiteral("CREATE TABLE Test_Note (NoteID SERIAL PRIMARY KEY, Body VARCHAR(40))")
                   : QStringLiteral("CREATE TABLE Test_Note (NoteID INTEGER PRIMARY KEY AUTOINCREMENT, Body "
                                    "VARCHAR(40))"));
        // Has no key column; WritesThatTheDefinitionForbidsAreRefused expects inserts to pass here
        // and updates and deletes to be refused.
        db.Exec(QStringLiteral("CREATE TABLE Test_Log (Line VARCHAR(40))"));
        // Only two rows, with Made and Stamp left NULL. A ServerItems() size of 2 is the unchanged
        // state that several tests compare against.
        db.Exec(QStringLiteral("INSERT INTO Test_Item (ItemID, ItemName, Price) VALUES (1, '挂号费', 5)"));
        db.Exec(QStringLiteral("INSERT INTO Test_Item (ItemID, ItemName, Price) VALUES (2, '诊查费', 10)"));
        ServeTestTables();
    }

    // Must run after the tables exist, and again after every server start, since the definitions
    // are added to that server's data services. It also rewires m_service to the current client's
    // message and channel; the adapter keeps a pointer to m_service, so it follows without being
    // replaced.
    void ServeTestTables()
    {
        // Built-in definitions come first and the test's text is loaded on top, so the Test_*
        // tables sit in the same system service as Sys_Script and the other built-in tables.
        ozyserver::DataDefinitions definitions = ozyserver::DataDefinitions::BuiltIn();
        definitions.LoadText(QStringLiteral("test.def"), QString::fromUtf8(kDefinitions));
        ozyserver::CheckDefinitions(definitions, m_server->GetDatabase());
        m_server->GetDataServices().AddDefinitions(definitions);

        m_service.ServiceName = System;
        m_service.Message = &m_client->Message();
        m_service.Channel = m_channel.get();
        m_adapter.SetRemoteService(&m_service);
    }

    // The server started again on the same database with other settings.
    void RestartServer(const ozyserver::ServerSettings& settings)
    {
        // StartServer brings the server up with the new settings on the same database; the
        // definitions must then be served again, hence ServeTestTables right after.
        StartServer(settings);
        ServeTestTables();
    }

    // A nurse whose only access code is "20" (which holds "2010" as its prefix), and a clerk
    // with "30" only.
    void AddUsers()
    {
        auto& db = m_server->GetDatabase();
        // Two powers with no parent, a work group for each, and each group granted one power; the
        // operators then join a group, which is how each gets its access code.
        db.Exec(
            QStringLiteral("INSERT INTO Sys_Power (PowerID, PowerName, ParentID) VALUES ('20', '住院', '')"));
        db.Exec(
            QStringLiteral("INSERT INTO Sys_Power (PowerID, PowerName, ParentID) VALUES ('30', '门诊', '')"));
        db.Exec(
            QStringLiteral("INSERT INTO Sys_WorkGroup (WorkGroupID, WorkGroupName) VALUES ('05', '护士')"));
        db.Exec(
            QStringLiteral("INSERT INTO Sys_WorkGroup (WorkGroupID, WorkGroupName) VALUES ('06', '收费')"));
        db.Exec(QStringLiteral("INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID) VALUES ('05', '20')"));
        db.Exec(QStringLiteral("INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID) VALUES ('06', '30')"));
        auto& accounts = m_server->GetAccounts();
        // Passwords follow the pattern "pw-" plus the ID, which the tests rebuild when they log in
        // as these operators.
        accounts.AddOperator({QStringLiteral("N001"), QStringLiteral("护士"), QStringLiteral("01"), false, 0},
                             QStringLiteral("pw-N001"));
        accounts.AddToWorkGroup(QStringLiteral("N001"), QStringLiteral("05"));
        accounts.AddOperator(
            {QStringLiteral("C001"), QStringLiteral("收费员"), QStringLiteral("01"), false, 0},
            QStringLiteral("pw-C001"));
        accounts.AddToWorkGroup(QStringLiteral("C001"), QStringLiteral("06"));
    }

    // An ASSERT inside a helper returns only from the helper, so a test whose login failed goes on
    // and meets refusals instead of stopping.
    void LoginAdmin() { ASSERT_TRUE(HasOkLine(m_client->Login(DemoUser, DemoPassword))); }

    // With onPost set, each Post sends its change to the server at once; without it, changes stay
    // in the table until ApplyUpdates. FillSchema comes before Fill so the table has its fields
    // before rows arrive.
    std::unique_ptr<TDADataTable> OpenTable(const QString& name, bool onPost = true)
    {
        auto t = std::make_unique<TDADataTable>();
        t->SetLogicalName(name);
        t->SetDataAdapter(&m_adapter);
        if (onPost)
            t->SetRemoteUpdateOptions(TDARemoteUpdateOption::ruoOnPost);
        m_adapter.FillSchema(*t);
        m_adapter.Fill(*t);
        return t;
    }

    // Reads the server's database directly, not through the service, so it shows what was really
    // written, as "ID=Name" lines ordered by ID.
    QStringList ServerItems()
    {
        QStringList out;
        QSqlQuery q = m_server->GetDatabase().Exec(
            QStringLiteral("SELECT ItemID, ItemName FROM Test_Item ORDER BY ItemID"));
        while (q.next())
            out << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
        return out;
    }

    // Copied by the batch-schema test into services with other names; its Channel points at the
    // fixture's channel.
    remoting::TRORemoteService m_service;
    // One adapter serves every table a test opens, so its schema fetch is shared, and
    // SchemaFetchCount counts it across them.
    TDARemoteDataAdapter m_adapter;
};

// Two tables are opened but the schema is fetched only once. The second name is lower case, so
// table lookup ignores case and the loaded schema is reused.
TEST_P(DataServiceTest, SchemaOnceAndFieldsWithTheirProperties)
{
    LoginAdmin();
    auto items = OpenTable(QStringLiteral("Test_Item"));
    auto notes = OpenTable(QStringLiteral("test_note"));
    EXPECT_EQ(m_adapter.SchemaFetchCount(), 1);
    const TDAField* name = items->FieldByName(QStringLiteral("ItemName"));
    EXPECT_EQ(name->DisplayLabel(), QStringLiteral("项目名称"));
    EXPECT_TRUE(name->Required());
    EXPECT_TRUE(items->FieldByName(QStringLiteral("ItemID"))->InPrimaryKey());
    EXPECT_TRUE(items->FieldByName(QStringLiteral("Made"))->ReadOnly());
    EXPECT_FALSE(items->FieldByName(QStringLiteral("Stamp"))->LogChanges());
    // The write code 2010 from the definition reaches the client as the table's Access custom
    // attribute.
    EXPECT_EQ(items->CustomAttributes().Values(QStringLiteral("Access")), QStringLiteral("2010"));
    ASSERT_EQ(items->RecordCount(), 2);
    EXPECT_EQ(items->FieldByName(QStringLiteral("ItemName"))->AsString(), QStringLiteral("挂号费"));
    // Row 1, column 2 is the Price of item 2, seeded as 10.
    EXPECT_DOUBLE_EQ(items->ViewValue(1, 2).toDouble(), 10.0);

    // MaxRecords: 0 gives the fields and no rows, 1 one row.
    items->SetMaxRecords(0);
    m_adapter.Fill(*items);
    EXPECT_EQ(items->RecordCount(), 0);
    items->SetMaxRecords(1);
    m_adapter.Fill(*items);
    EXPECT_EQ(items->RecordCount(), 1);

    // Another adapter with copied settings fetches its own schema once.
    TDARemoteDataAdapter other(&m_service);
    // Assign copies the settings but not the loaded schema, so other fetches once for itself while
    // m_adapter's count stays at 1.
    other.Assign(m_adapter);
    other.Schema();
    // The second call is served from the schema already loaded, so the count stays at 1.
    other.Schema();
    EXPECT_EQ(other.SchemaFetchCount(), 1);
    EXPECT_EQ(m_adapter.SchemaFetchCount(), 1);
}

// Numbers and money stand right unless their definition says otherwise; everything else
// stands left. What the definition gives reaches the client's fields and its grid model.
TEST_P(DataServiceTest, AlignmentOfEachFieldTypeReachesTheClient)
{
    LoginAdmin();
    auto t = OpenTable(QStringLiteral("Test_Align"));
    ASSERT_EQ(t->RecordCount(), 2);
    TDADataSource source(nullptr, t.get());
    TDATableModel model(&source);
    // Each field's expected TAlignment and the horizontal alignment the grid model reports for it.
    // Ticked, an integer shown as a checkbox, still stands right, while Flag, a boolean, and Made,
    // a date-time, stand left.
    const struct
    {
        const char* field;
        TAlignment alignment;
        Qt::Alignment shown;
    } cases[] = {
        {"Number", TAlignment::taRightJustify, Qt::AlignRight},
        {"Large", TAlignment::taRightJustify, Qt::AlignRight},
        {"Amount", TAlignment::taRightJustify, Qt::AlignRight},
        {"Money", TAlignment::taRightJustify, Qt::AlignRight},
        {"Ticked", TAlignment::taRightJustify, Qt::AlignRight},
        {"Name", TAlignment::taLeftJustify, Qt::AlignLeft},
        {"Flag", TAlignment::taLeftJustify, Qt::AlignLeft},
        {"Made", TAlignment::taLeftJustify, Qt::AlignLeft},
        {"MoneyLeft", TAlignment::taLeftJustify, Qt::AlignLeft},
        {"NameRight", TAlignment::taRightJustify, Qt::AlignRight},
        {"Centred", TAlignment::taCenter, Qt::AlignHCenter},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const TDAField* f = t->FieldByName(QString::fromLatin1(c.field));
        EXPECT_EQ(f->Alignment(), c.alignment);
        // ColumnOfField maps the field to its model column; the alignment is read from row 0.
        const QVariant shown = model.data(model.index(0, model.ColumnOfField(f)), Qt::TextAlignmentRole);
        // Only the horizontal bits are compared, since the role's value may also carry a vertical
        // alignment.
        EXPECT_EQ(shown.value<Qt::Alignment>() & Qt::AlignHorizontal_Mask, c.shown);
    }
}

// The schemas of several services in one call: each as GetSchema shows it to that caller,
// unknown services left out.
TEST_P(DataServiceTest, ServiceSchemasInOneCallAreWhatGetSchemaShowsTheCaller)
{
    AddUsers();
    const QString clinic = QStringLiteral("OzyService_Clinic");
    std::size_t adminClinicTables = 0;
    // The admin runs first so that its clinic table count is recorded. The nurse's count is then
    // compared against it; with the order reversed, the comparison would be against zero.
    for (const QString& user : {DemoUser, QStringLiteral("N001")}) {
        SCOPED_TRACE(user.toStdString());
        const bool admin = user == DemoUser;
        ASSERT_TRUE(HasOkLine(m_client->Login(user, admin ? DemoPassword : QStringLiteral("pw-") + user)));
        std::vector<std::unique_ptr<remoting::TRORemoteService>> services;
        std::vector<std::unique_ptr<TDARemoteDataAdapter>> batched;
        // Four names: the system service, the clinic service, one that does not exist, and the
        // clinic name in lower case, which is still expected to load.
        for (const QString& name : {System, clinic, QStringLiteral("OzyService_NoSuch"), clinic.toLower()}) {
            // Each service copies m_service, keeping its message and channel, and differs only in
            // ServiceName.
            services.push_back(std::make_unique<remoting::TRORemoteService>(m_service));
            services.back()->ServiceName = name;
            batched.push_back(std::make_unique<TDARemoteDataAdapter>(services.back().get()));
        }
        // One call loads all four schemas. The batched adapters never fetch on their own, hence
        // their fetch count of 0 below.
        TDARemoteDataAdapter::LoadSchemas(
            {batched[0].get(), batched[1].get(), batched[2].get(), batched[3].get()});
        EXPECT_FALSE(batched[2]->SchemaLoaded()) << "an unknown service is left out";
        for (std::size_t i : {0u, 1u, 3u}) {
            ASSERT_TRUE(batched[i]->SchemaLoaded()) << i;
            // A fresh adapter on the same service fetches through the ordinary schema call, and
            // the two encodings must be equal.
            TDARemoteDataAdapter single(services[i].get());
            EXPECT_EQ(EncodeSchema(batched[i]->Schema()), EncodeSchema(single.Schema())) << i;
            EXPECT_EQ(batched[i]->SchemaFetchCount(), 0);
            EXPECT_EQ(single.SchemaFetchCount(), 1);
        }
        const std::size_t tables = batched[1]->Schema().Tables.size();
        if (admin)
            adminClinicTables = tables;
        else
            EXPECT_LT(tables, adminClinicTables) << "the nurse sees fewer clinic tables";
        // The test's tables sit in the system service and are visible to both the admin and the
        // nurse.
        EXPECT_TRUE(batched[0]->Schema().FindTable(QStringLiteral("Test_Item")));
    }
}

// The where clause travels either as text or as an expression tree, and both forms are applied on
// the server before rows come back.
TEST_P(DataServiceTest, ServerSideWhereInBothForms)
{
    LoginAdmin();
    auto items = OpenTable(QStringLiteral("Test_Item"));
    auto ids = [&] {
        m_adapter.Fill(*items);
        std::vector<int> out;
        for (int p = 0; p < items->ViewCount(); ++p)
            out.push_back(items->ViewValue(p, 0).toInt());
        return out;
    };
    using E = TDAWhereExpression;
    items->Where().SetText(QStringLiteral("ItemName like '诊%'"));
    // Only item 2's name matches the pattern.
    EXPECT_EQ(ids(), std::vector<int>{2});
    // Price >= 6 keeps item 2 (price 10) and drops item 1 (price 5).
    items->Where().SetExpression(E::NewBinary(TDABinaryOperator::dboGreaterOrEqual,
                                              E::NewField({}, QStringLiteral("Price")),
                                              E::NewConstant(6, TDADataType::datInteger)));
    EXPECT_EQ(ids(), std::vector<int>{2});
    items->Where().SetExpression(E::NewBinary(
        TDABinaryOperator::dboIn, E::NewField(QStringLiteral("Test_Item"), QStringLiteral("ItemID")),
        E::NewList(
            {E::NewConstant(1, TDADataType::datInteger), E::NewConstant(2, TDADataType::datInteger)})));
    // The parentheses keep the braced vector's comma from splitting the macro's arguments.
    EXPECT_EQ(ids(), (std::vector<int>{1, 2}));
    // Texts that are not the grammar, or name what the table lacks, are refused; nothing ran.
    for (const char* text :
         {"1=1; DROP TABLE Test_Item", "Secret = 1", "ItemID = (select UnitID from Sys_Unit)"}) {
        items->Where().SetText(QString::fromUtf8(text));
        // The three texts are a stacked statement, a field Test_Item does not define, and a
        // subquery on another table; each must come back from Fill as an EROException.
        EXPECT_THROW(m_adapter.Fill(*items), remoting::EROException) << text;
    }
    // Still two rows, so the stacked DROP never reached the database.
    EXPECT_EQ(ServerItems().size(), 2);
}

// The nurse goes first and must be refused; the administrator then inserts, so exactly one row
// starting with S- is expected at the end.
TEST_P(DataServiceTest, ScriptsAreWritableByAdministratorsOnly)
{
    AddUsers();
    for (const QString& user : {QStringLiteral("N001"), DemoUser}) {
        SCOPED_TRACE(user.toStdString());
        const bool admin = user == DemoUser;
        ASSERT_TRUE(HasOkLine(m_client->Login(user, admin ? DemoPassword : QStringLiteral("pw-") + user)));
        auto scripts = OpenTable(QStringLiteral("Sys_Script"));
        scripts->Append();
        // The ID carries the user's name, so the final query shows whose insert got through.
        scripts->FieldByName(QStringLiteral("ScriptID"))->SetAsString(QStringLiteral("S-") + user);
        scripts->FieldByName(QStringLiteral("ScriptName"))->SetAsString(QStringLiteral("脚本"));
        scripts->FieldByName(QStringLiteral("Category"))->SetAsString(QStringLiteral("测试"));
        if (admin) {
            scripts->Post();
            // The script left empty takes the database's default, which comes back into the record.
            EXPECT_FALSE(scripts->FieldByName(QStringLiteral("Script"))->IsNull());
            EXPECT_FALSE(scripts->HasChanges());
        } else {
            EXPECT_THROW(scripts->Post(), remoting::EROException);
            // After the refusal the insert stays open on the client, so it is cancelled.
            scripts->Cancel();
        }
    }
    QSqlQuery q = m_server->GetDatabase().Exec(
        QStringLiteral("SELECT ScriptID FROM Sys_Script WHERE ScriptID LIKE 'S-%'"));
    QStringList ids;
    while (q.next())
        ids << q.value(0).toString();
    EXPECT_EQ(ids, QStringList{QStringLiteral("S-") + DemoUser});
}

TEST_P(DataServiceTest, EveryScriptChangeIsLoggedWithItsAuthor)
{
    AddUsers();
    LoginAdmin();
    auto scripts = OpenTable(QStringLiteral("Sys_Script"));
    // The fields the client's script loader reads, under its names.
    for (const char* field : {"Caption", "Access", "ImageName", "ShortKey", "Flag", "OrderNum",
                              "CustomAttributes", "Script", "Disabled"})
        EXPECT_NE(scripts->FindField(QString::fromLatin1(field)), nullptr) << field;
    // Only the ID, name, script body and Flag 4 are set; everything else is left to the server.
    scripts->Append();
    scripts->FieldByName(QStringLiteral("ScriptID"))->SetAsString(QStringLiteral("S-LOG"));
    scripts->FieldByName(QStringLiteral("ScriptName"))->SetAsString(QStringLiteral("日志"));
    scripts->FieldByName(QStringLiteral("Script"))->SetAsString(QStringLiteral("begin end."));
    scripts->FieldByName(QStringLiteral("Flag"))->SetAsInteger(4);
    scripts->Post();
    {
        // A second table fetches from the server, showing that the insert landed; Caption reads
        // back as the ScriptName that was given.
        auto again = OpenTable(QStringLiteral("Sys_Script"));
        ASSERT_TRUE(again->Locate(QStringLiteral("ScriptID"), QStringLiteral("S-LOG")));
        EXPECT_EQ(again->FieldByName(QStringLiteral("Script"))->AsString(), QStringLiteral("begin end."));
        EXPECT_EQ(again->FieldByName(QStringLiteral("Caption"))->AsString(), QStringLiteral("日志"));
    }
    scripts->Edit();
    scripts->FieldByName(QStringLiteral("Script"))->SetAsString(QStringLiteral("begin Println(1) end."));
    scripts->Post();
    // Under ruoOnPost, Delete is sent at once, which gives the third log row.
    scripts->Delete();

    // A refused write leaves no record.
    ASSERT_TRUE(HasOkLine(m_client->Login(QStringLiteral("N001"), QStringLiteral("pw-N001"))));
    // Opened after logging in as N001, whose refused Post must add nothing to the change log.
    auto refused = OpenTable(QStringLiteral("Sys_Script"));
    refused->Append();
    refused->FieldByName(QStringLiteral("ScriptID"))->SetAsString(QStringLiteral("S-NO"));
    refused->FieldByName(QStringLiteral("ScriptName"))->SetAsString(QStringLiteral("无权"));
    EXPECT_THROW(refused->Post(), remoting::EROException);
    refused->Cancel();

    QSqlQuery q = m_server->GetDatabase().Exec(
        QStringLiteral("SELECT TableName, KeyValue, ChangeKind, OpID, ChangeTime FROM Sys_ChangeLog"));
    QStringList log;
    while (q.next()) {
        log << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                           q.value(3).toString()}
                   .join(u' ');
        // ChangeTime must be a text exactly 19 characters long.
        EXPECT_EQ(q.value(4).toString().size(), 19);
    }
    // Exactly three rows, each for key S-LOG with the admin as author; the nurse's refused insert
    // leaves no row.
    EXPECT_EQ(log, QStringList({"Sys_Script S-LOG insert " + DemoUser, "Sys_Script S-LOG update " + DemoUser,
                                "Sys_Script S-LOG delete " + DemoUser}));
}

// No login is made here, so every method is refused, and the refused schema call leaves nothing
// loaded.
TEST_P(DataServiceTest, EveryMethodNeedsALogin)
{
    EXPECT_THROW(m_adapter.Schema(), remoting::EROException);
    EXPECT_THROW(TDARemoteDataAdapter::LoadSchemas({&m_adapter}), remoting::EROException);
    TDADataParameterArray outs;
    EXPECT_THROW(m_adapter.ExecuteCommand(QStringLiteral("Pro_Demo_Calc"), {}, outs), remoting::EROException);
    EXPECT_FALSE(m_adapter.SchemaLoaded());
}

TEST_P(DataServiceTest, ApplyOnPostWritesEachChangeAndRefusalsKeepTheClientState)
{
    LoginAdmin();
    auto items = OpenTable(QStringLiteral("Test_Item"));
    items->Append();
    items->FieldByName(QStringLiteral("ItemID"))->SetAsInteger(3);
    items->FieldByName(QStringLiteral("ItemName"))->SetAsString(QStringLiteral("检查费"));
    // Stamp is nolog in the definition; the value stays on the client, and the check below expects
    // NULL on the server.
    items->FieldByName(QStringLiteral("Stamp"))->SetAsString(QStringLiteral("选中"));
    items->Post();
    // Moves to item 1, so the following edit updates an existing row.
    items->First();
    items->Edit();
    items->FieldByName(QStringLiteral("ItemName"))->SetAsString(QStringLiteral("挂号费(新)"));
    items->Post();
    EXPECT_EQ(ServerItems(), (QStringList{QStringLiteral("1=挂号费(新)"), QStringLiteral("2=诊查费"),
                                          QStringLiteral("3=检查费")}));
    // The selection tick never reaches the database.
    QSqlQuery stamp =
        m_server->GetDatabase().Exec(QStringLiteral("SELECT Stamp FROM Test_Item WHERE ItemID = 3"));
    ASSERT_TRUE(stamp.next());
    EXPECT_TRUE(stamp.value(0).isNull());

    // A duplicate key: the post fails with the server's message and the insert stays open. The
    // message is the server's one sentence, the same on both databases: the driver's words
    // (constraint, SQL, version) stay in the server's log.
    items->Append();
    items->FieldByName(QStringLiteral("ItemID"))->SetAsInteger(2);
    items->FieldByName(QStringLiteral("ItemName"))->SetAsString(QStringLiteral("重复"));
    QString refusal;
    try {
        items->Post();
    } catch (const rtl::EDatabaseError& e) {
        refusal = e.Message();
    }
    EXPECT_TRUE(refusal.contains(QStringLiteral("保存 Test_Item 失败：数据库未能完成操作，详情见服务器日志")))
        << refusal.toStdString();
    // Once the table name is removed, no Latin letter may remain, which keeps any driver text out
    // of the message the client sees.
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    EXPECT_FALSE(QString(refusal).remove(QStringLiteral("Test_Item")).contains(latin))
        << refusal.toStdString();
    // The failed Post leaves the record in insert state with its values, so only the key has to
    // change before posting again.
    EXPECT_EQ(items->State(), TDatasetState::dsInsert);
    EXPECT_EQ(items->FieldByName(QStringLiteral("ItemName"))->AsString(), QStringLiteral("重复"));
    items->FieldByName(QStringLiteral("ItemID"))->SetAsInteger(4);
    items->Post();
    // Four rows now: items 1, 2, 3 and the new 4.
    EXPECT_EQ(ServerItems().size(), 4);

    // Someone else removed record 2: deleting it fails and it comes back on screen.
    m_server->GetDatabase().Exec(QStringLiteral("DELETE FROM Test_Item WHERE ItemID = 2"));
    ASSERT_TRUE(items->Locate(QStringLiteral("ItemID"), 2));
    // The server refuses the delete of a row that is gone. The client puts the record back and
    // keeps no pending change.
    EXPECT_THROW(items->Delete(), rtl::EDatabaseError);
    EXPECT_TRUE(items->Locate(QStringLiteral("ItemID"), 2));
    EXPECT_FALSE(items->HasChanges());
    ASSERT_TRUE(items->Locate(QStringLiteral("ItemID"), 3));
    items->Delete();
    // Item 3 was deleted by the client and item 2 by the direct DELETE, so only 1 and 4 remain.
    EXPECT_EQ(ServerItems(), (QStringList{QStringLiteral("1=挂号费(新)"), QStringLiteral("4=重复")}));
}

TEST_P(DataServiceTest, BatchIsAllOrNothing)
{
    LoginAdmin();
    // Passing false leaves out ruoOnPost, so the three Posts below only queue changes on the
    // client.
    auto items = OpenTable(QStringLiteral("Test_Item"), false);
    items->First();
    items->Edit();
    items->FieldByName(QStringLiteral("ItemName"))->SetAsString(QStringLiteral("改了"));
    items->Post();
    items->Append();
    items->FieldByName(QStringLiteral("ItemID"))->SetAsInteger(7);
    items->FieldByName(QStringLiteral("ItemName"))->SetAsString(QStringLiteral("新增"));
    items->Post();
    items->Append();
    items->FieldByName(QStringLiteral("ItemID"))->SetAsInteger(1); // taken: the batch fails
    items->FieldByName(QStringLiteral("ItemName"))->SetAsString(QStringLiteral("重复"));
    items->Post();
    const QStringList before = ServerItems();
    // One failure (key 1 already exists) also undoes the edit of item 1 and the insert of item 7,
    // and the client keeps all three changes.
    EXPECT_THROW(m_adapter.ApplyUpdates(*items), rtl::EDatabaseError);
    EXPECT_EQ(ServerItems(), before);
    EXPECT_EQ(items->ChangeCount(), 3);
    // The offending record is fixed and the same batch goes through.
    ASSERT_TRUE(items->Locate(QStringLiteral("ItemName"), QStringLiteral("重复")));
    items->Edit();
    items->FieldByName(QStringLiteral("ItemID"))->SetAsInteger(8);
    items->Post();
    // With the key changed to 8, the same three queued changes now apply together.
    m_adapter.ApplyUpdates(*items);
    EXPECT_FALSE(items->HasChanges());
    EXPECT_EQ(ServerItems(), (QStringList{QStringLiteral("1=改了"), QStringLiteral("2=诊查费"),
                                          QStringLiteral("7=新增"), QStringLiteral("8=重复")}));
}

TEST_P(DataServiceTest, GeneratedKeyComesBackIntoTheRecord)
{
    LoginAdmin();
    auto notes = OpenTable(QStringLiteral("Test_Note"));
    // Neither insert sets NoteID; the server generates it.
    for (const char* body : {"第一", "第二"}) {
        notes->Append();
        notes->FieldByName(QStringLiteral("Body"))->SetAsString(QString::fromUtf8(body));
        notes->Post();
    }
    EXPECT_FALSE(notes->HasChanges());
    // The server's key lands in the record at once: 2 for the second insert into the freshly
    // created table, and 1 for the first.
    EXPECT_EQ(notes->FieldByName(QStringLiteral("NoteID"))->AsInteger(), 2);
    notes->First();
    EXPECT_EQ(notes->FieldByName(QStringLiteral("NoteID"))->AsInteger(), 1);
    // The key is usable at once: an edit of the new record finds it on the server.
    notes->Edit();
    notes->FieldByName(QStringLiteral("Body"))->SetAsString(QStringLiteral("改"));
    notes->Post();
    QSqlQuery q = m_server->GetDatabase().Exec(QStringLiteral("SELECT Body FROM Test_Note WHERE NoteID = 1"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("改"));
}

TEST_P(DataServiceTest, AccessCodeDecidesWhoMayWrite)
{
    AddUsers();
    struct Case
    {
        QString user;
        bool allowed;
    };
    // C001 goes first, so its refusal is checked against the seeded name; N001 and then the admin
    // each overwrite item 1 in turn.
    for (const Case& c :
         {Case{QStringLiteral("C001"), false}, Case{QStringLiteral("N001"), true}, Case{DemoUser, true}}) {
        SCOPED_TRACE(c.user.toStdString());
        const QString password = c.user == DemoUser ? DemoPassword : QStringLiteral("pw-") + c.user;
        ASSERT_TRUE(HasOkLine(m_client->Login(c.user, password)));
        auto items = OpenTable(QStringLiteral("Test_Item"));
        EXPECT_EQ(items->RecordCount(), 2); // reading is open to everyone logged in
        items->First();
        items->Edit();
        items->FieldByName(QStringLiteral("ItemName"))->SetAsString(c.user);
        if (c.allowed) {
            items->Post();
            EXPECT_EQ(ServerItems().first(), QStringLiteral("1=") + c.user);
        } else {
            try {
                items->Post();
                ADD_FAILURE() << "the write went through";
            } catch (const rtl::Exception& e) {
                // The refusal names both the table and the access code a writer needs.
                EXPECT_TRUE(e.Message().contains(QStringLiteral("Test_Item"))) << e.Message().toStdString();
                EXPECT_TRUE(e.Message().contains(QStringLiteral("2010"))) << e.Message().toStdString();
            }
            // The client stays in edit state with its change kept for another try, and the server
            // row is unchanged.
            EXPECT_EQ(items->State(), TDatasetState::dsEdit);
            EXPECT_EQ(ServerItems().first(), QStringLiteral("1=挂号费"));
        }
    }
}

TEST_P(DataServiceTest, WritesThatTheDefinitionForbidsAreRefused)
{
    LoginAdmin();
    auto items = OpenTable(QStringLiteral("Test_Item"));
    items->First();
    items->Edit();
    // Made is readonly in the definition, so the server refuses a change to it.
    items->FieldByName(QStringLiteral("Made"))->SetAsString(QStringLiteral("不可写"));
    EXPECT_THROW(items->Post(), remoting::EROException);
    items->Cancel();

    // A table without a key takes inserts but no updates or deletes.
    auto log = OpenTable(QStringLiteral("Test_Log"));
    log->Append();
    log->FieldByName(QStringLiteral("Line"))->SetAsString(QStringLiteral("一行"));
    // The insert into the keyless table passes; the update and delete below do not.
    log->Post();
    log->Edit();
    log->FieldByName(QStringLiteral("Line"))->SetAsString(QStringLiteral("改"));
    EXPECT_THROW(log->Post(), remoting::EROException);
    log->Cancel();
    EXPECT_THROW(log->Delete(), remoting::EROException);

    // A delta naming a column or table the definition lacks.
    auto call = [&](const TDADelta& d) {
        // Sends an encoded delta straight to UpdateData, past the client table's own handling.
        remoting::Param p{QStringLiteral("aDelta"), remoting::rtBinary, remoting::fIn, EncodeDelta(d), {}};
        return m_service.Call(QStringLiteral("UpdateData"), {p});
    };
    TDADelta bad;
    bad.LogicalName = QStringLiteral("Test_Item");
    bad.FieldNames = {QStringLiteral("ItemID"), QStringLiteral("Secret")};
    // Bookmark 1, no old values, and new values for ItemID and Secret.
    bad.Changes.push_back({TDAChangeType::ctInsert, TBookmark{1}, {}, {Variant(9), Variant(1)}, {}});
    EXPECT_THROW(call(bad), remoting::EROException);
    // The same insert, aimed at Sys_Unit with a UnitID value, must be refused as well.
    bad.LogicalName = QStringLiteral("Sys_Unit");
    bad.FieldNames = {QStringLiteral("UnitID")};
    bad.Changes[0].NewValues = {Variant(QStringLiteral("X"))};
    EXPECT_THROW(call(bad), remoting::EROException);
    // Neither raw delta changed Test_Item.
    EXPECT_EQ(ServerItems().size(), 2);
}

TEST_P(DataServiceTest, BrokenRequestsAreRefusedAndTheServerGoesOn)
{
    LoginAdmin();
    // A valid insert delta that the corrupt variants below are built from.
    const QByteArray delta = [] {
        TDADelta d;
        d.LogicalName = QStringLiteral("Test_Item");
        d.FieldNames = {QStringLiteral("ItemID"), QStringLiteral("ItemName")};
        d.KeyFieldNames = {QStringLiteral("ItemID")};
        d.Changes.push_back(
            {TDAChangeType::ctInsert, TBookmark{1}, {}, {Variant(5), Variant(QStringLiteral("x"))}, {}});
        return EncodeDelta(d);
    }();
    // The delta cut short by three bytes, the delta with junk appended, and a short hand-made byte
    // string; each must be refused as a whole.
    const QByteArray broken[] = {delta.left(delta.size() - 3), delta + QByteArray("junk"),
                                 QByteArray("OZDL\x01\xff\xff\xff\x7f", 9)};
    for (const QByteArray& bytes : broken) {
        remoting::Param p{QStringLiteral("aDelta"), remoting::rtBinary, remoting::fIn, bytes, {}};
        EXPECT_THROW(m_service.Call(QStringLiteral("UpdateData"), {p}), remoting::EROException);
    }
    // A value of the wrong type for its field.
    TDADelta typed;
    typed.LogicalName = QStringLiteral("Test_Item");
    typed.FieldNames = {QStringLiteral("ItemID"), QStringLiteral("ItemName")};
    // ItemID is given as non-numeric text.
    typed.Changes.push_back({TDAChangeType::ctInsert,
                             TBookmark{1},
                             {},
                             {Variant(QStringLiteral("十")), Variant(QStringLiteral("x"))},
                             {}});
    remoting::Param p{QStringLiteral("aDelta"), remoting::rtBinary, remoting::fIn, EncodeDelta(typed), {}};
    EXPECT_THROW(m_service.Call(QStringLiteral("UpdateData"), {p}), remoting::EROException);
    // Methods that would run client SQL are refused.
    EXPECT_THROW(m_service.Call(QStringLiteral("SQLGetData"), {}), remoting::EROException);
    EXPECT_EQ(ServerItems().size(), 2);
    // The server still serves normal requests after every refusal above.
    auto items = OpenTable(QStringLiteral("Test_Item"));
    EXPECT_EQ(items->RecordCount(), 2);
}

TEST_P(DataServiceTest, ProcedureRunsWithOutputsAndChecksItsInputs)
{
    LoginAdmin();
    TDADataParameterArray outs;
    // The command and input names differ in case from the declaration, so the server matches them
    // ignoring case.
    const int rows = m_adapter.ExecuteCommand(
        QStringLiteral("pro_demo_calc"),
        {{QStringLiteral("price"), QVariant::fromValue(rtl::Currency::Parse(QStringLiteral("12.50")))},
         {QStringLiteral("QUANTITY"), 3},
         {QStringLiteral("Discount"), 0.8}},
        outs);
    EXPECT_EQ(rows, 1);
    // Every output in declaration order, found by the client ignoring case.
    ASSERT_EQ(outs.size(), 3u);
    EXPECT_EQ(outs[0].Name, QStringLiteral("Amount"));
    // 12.50 × 3 × 0.8 = 30, and Raw 300000 is 30 × 10000, so the Currency raw value holds
    // ten-thousandths.
    EXPECT_EQ(outs[0].Value.value<rtl::Currency>().Raw(), 300000);
    // Text built by the procedure from the operator's ID, the office and the quantity.
    EXPECT_EQ(outs[1].Value.toString(), QStringLiteral("%1 为科室 01 计算 3 件").arg(DemoUser));
    // The third output is a date-time, checked only for validity.
    EXPECT_TRUE(outs[2].Value.toDateTime().isValid());
    // Discount left out: its default, 1.
    m_adapter.ExecuteCommand(QStringLiteral("Pro_Demo_Calc"),
                             {{QStringLiteral("Price"), 2}, {QStringLiteral("Quantity"), 2}}, outs);
    // 2 × 2 × 1 = 4, so the raw value is 40000.
    EXPECT_EQ(outs[0].Value.value<rtl::Currency>().Raw(), 40000);

    struct Case
    {
        const char* what;
        QString command;
        TDADataParameterArray inputs;
        QString message; // part of the server's message
    };
    // Each refused call must carry, in its message, the offending name or the handler's own text.
    // Naming another operator or office is refused; the operator's own ID is accepted below.
    const Case cases[] = {
        {"unknown procedure", QStringLiteral("Pro_Drop_All"), {}, QStringLiteral("Pro_Drop_All")},
        {"wrong type",
         QStringLiteral("Pro_Demo_Calc"),
         {{QStringLiteral("Quantity"), QStringLiteral("三")}},
         QStringLiteral("Quantity")},
        {"unknown input",
         QStringLiteral("Pro_Demo_Calc"),
         {{QStringLiteral("Bogus"), 1}},
         QStringLiteral("Bogus")},
        {"output sent as input",
         QStringLiteral("Pro_Demo_Calc"),
         {{QStringLiteral("Amount"), 1}},
         QStringLiteral("Amount")},
        {"someone else's operator",
         QStringLiteral("Pro_Demo_Calc"),
         {{QStringLiteral("OpID"), QStringLiteral("N001")}},
         QStringLiteral("OpID")},
        {"someone else's office",
         QStringLiteral("Pro_Demo_Calc"),
         {{QStringLiteral("OfficeID"), QStringLiteral("02")}},
         QStringLiteral("OfficeID")},
        {"handler's own refusal",
         QStringLiteral("Pro_Demo_Calc"),
         {{QStringLiteral("Price"), 1}, {QStringLiteral("Quantity"), 0}},
         QStringLiteral("数量必须大于零")},
    };
    for (const Case& c : cases) {
        try {
            m_adapter.ExecuteCommand(c.command, c.inputs, outs);
            ADD_FAILURE() << c.what << ": ran";
        } catch (const remoting::EROException& e) {
            EXPECT_TRUE(e.Message().contains(c.message)) << c.what << ": " << e.Message().toStdString();
        }
    }
    // The operator's own ID is accepted.
    EXPECT_EQ(m_adapter.ExecuteCommand(QStringLiteral("Pro_Demo_Calc"),
                                       {{QStringLiteral("Price"), 1},
                                        {QStringLiteral("Quantity"), 1},
                                        {QStringLiteral("OpID"), DemoUser}},
                                       outs),
              1);
    // The procedure is also listed in the schema as a command.
    EXPECT_TRUE(m_adapter.Schema().FindCommand(QStringLiteral("Pro_Demo_Calc")));
}

TEST_P(DataServiceTest, HandlerTableTakesItsParameters)
{
    auto& db = m_server->GetDatabase();
    const char* rows[][4] = {{"1", "C100", "张三", "2026-12-01"},
                             {"2", "C200", "张三丰", "2026-12-02"},
                             {"3", "C300", "李四", "2026-12-02"}};
    // Values are bound as parameters, and every row is in office 01.
    for (const auto& r : rows)
        db.Exec(QStringLiteral("INSERT INTO Demo_RecMaster (RecID, CardNo, PatientName, VisitDate, OfficeID) "
                               "VALUES (?, ?, ?, ?, '01')"),
                {QString::fromUtf8(r[0]).toInt(), QString::fromUtf8(r[1]), QString::fromUtf8(r[2]),
                 QString::fromUtf8(r[3])});
    LoginAdmin();
    auto t = std::make_unique<TDADataTable>();
    t->SetLogicalName(QStringLiteral("Pro_Demo_RecMaster_Query"));
    // Only the schema is fetched; the handler table declares three parameters.
    m_adapter.FillSchema(*t);
    ASSERT_EQ(t->Params().Count(), 3);
    struct Case
    {
        int flag;
        QString value;
        QString filter;
        std::vector<int> ids;
    };
    // Flag 0 matches a card number, flag 1 a name, and flag 2 a visit day; FilterText narrows the
    // result further, flag 3 returns every row, and a quoted OR text given as a value matches
    // nothing.
    const Case cases[] = {
        {0, QStringLiteral("C200"), {}, {2}},
        {1, QStringLiteral("张三"), {}, {1, 2}},
        {1, QStringLiteral("张三"), QStringLiteral("丰"), {2}},
        {2, QStringLiteral("2026-12-02"), QStringLiteral("C3"), {3}},
        {3, {}, {}, {1, 2, 3}},
        {0, QStringLiteral("' OR 1=1 --"), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        t->Params().FindParam(QStringLiteral("QueryFlag"))->Value = c.flag;
        t->Params().FindParam(QStringLiteral("QueryValue"))->Value = c.value;
        t->Params().FindParam(QStringLiteral("FilterText"))->Value = c.filter;
        m_adapter.Fill(*t);
        std::vector<int> ids;
        for (int p = 0; p < t->ViewCount(); ++p)
            ids.push_back(t->ViewValue(p, 0).toInt());
        EXPECT_EQ(ids, c.ids);
    }
    // Flag 9 is outside the cases above, and Fill is refused.
    t->Params().FindParam(QStringLiteral("QueryFlag"))->Value = 9;
    EXPECT_THROW(m_adapter.Fill(*t), remoting::EROException);
}

// SQLite's own busy wait is cut to a millisecond here: writers that relied on it met
// "database is locked" under twenty at once (and, with its usual ten seconds, now and then).
TEST_P(DataServiceTest, TwentyWorkstationsInsertingAtOnceNeverMeetALock)
{
    // Only SQLite is restarted with the one-millisecond busy timeout; PostgreSQL keeps the
    // settings it started with.
    if (GetParam() == DatabaseKind::SQLite) {
        ozyserver::ServerSettings s = m_settings;
        s.Database.Options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=1");
        RestartServer(s);
    }
    constexpr int Workstations = 20;
    constexpr int Rows = 40;
    // Twenty clients, each with its own adapter and operator, run the lambda at the same time.
    ConcurrentClients clients(*m_server, Workstations);
    clients.Run([](ConcurrentClient& c) {
        TDADataTable notes;
        notes.SetLogicalName(QStringLiteral("Test_Note"));
        notes.SetDataAdapter(&c.Adapter);
        notes.SetRemoteUpdateOptions(TDARemoteUpdateOption::ruoOnPost);
        c.Adapter.FillSchema(notes);
        // MaxRecords 0 fetches the fields without any rows, so the table is ready for inserts.
        notes.SetMaxRecords(0);
        c.Adapter.Fill(notes);
        for (int i = 0; i < Rows; ++i) {
            notes.Append();
            notes.FieldByName(QStringLiteral("Body"))
                ->SetAsString(QStringLiteral("%1-%2").arg(c.OpID).arg(i));
            notes.Post();
        }
    });
    // Any lock error or other failure on a client is collected here.
    EXPECT_EQ(clients.Errors(), QStringList());
    QSqlQuery q = m_server->GetDatabase().Exec(
        QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT Body), COUNT(DISTINCT NoteID) FROM Test_Note"));
    ASSERT_TRUE(q.next());
    // All three counts must be 20 × 40 = 800: every insert landed, no body was lost, and no key
    // was handed out twice.
    for (int column = 0; column < 3; ++column)
        EXPECT_EQ(q.value(column).toInt(), Workstations * Rows) << column;
}

namespace {

// This process's resident memory now, and at its highest since ResetPeakMemory, in bytes.
qint64 StatusBytes(const char* field)
{
    // Values in /proc/self/status are given in kB, hence the × 1024. The result is -1 when the
    // file cannot be opened or the field is absent.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}
qint64 ResidentBytes()
{
    return StatusBytes("VmRSS:");
}
qint64 PeakResidentBytes()
{
    return StatusBytes("VmHWM:");
}
bool ResetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // On Linux, writing "5" to clear_refs resets the peak resident size to the current one; the
    // result is true only if that one byte was written.
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// "NoteID in (null, null, ...)" of the given nodes: the in, the field, the list and its items.
// Each null is one byte on the wire, the cheapest node to send.
TDAWhereExpressionPtr InNulls(int nodes)
{
    using E = TDAWhereExpression;
    // Uses nodes - 3 nulls, so that together with the in, the field and the list the tree has
    // exactly nodes nodes; InNulls(100) holds 97 nulls.
    std::vector<TDAWhereExpressionPtr> items(std::size_t(nodes - 3), E::NewNull());
    return E::NewBinary(TDABinaryOperator::dboIn, E::NewField({}, QStringLiteral("NoteID")),
                        E::NewList(std::move(items)));
}

} // namespace

// Sixteen workstations send where trees at once: the largest a request may hold, then the
// largest the grammar allows. The server's memory stays within a few hundred MiB, and what
// the trees took goes back to the system afterwards.
TEST_P(DataServiceTest, LargestWhereTreesFromSixteenWorkstationsKeepTheServerMemoryBounded)
{
    constexpr int Workstations = 16;
    constexpr qint64 MiB = 1 << 20;
    // The budget is derived from the transport's decoded-size limit. It must be large, and it must
    // lie below the size of the atCap tree, so that tree exceeds it.
    const int budget = WhereNodeBudget(qint64(m_settings.Transport.MaxDecodedMiB) * MiB);
    ASSERT_GT(budget, 10'000);
    ASSERT_LT(budget, WhereMaxNodes - 4);
    ConcurrentClients clients(*m_server, Workstations);
    auto fill = [&clients](const TDAWhereExpressionPtr& where) {
        clients.Run([&where](ConcurrentClient& c) {
            TDADataTable notes;
            notes.SetLogicalName(QStringLiteral("Test_Note"));
            notes.SetDataAdapter(&c.Adapter);
            c.Adapter.FillSchema(notes);
            notes.Where().SetExpression(where);
            c.Adapter.Fill(notes);
        });
        return clients.Errors();
    };
    // Every workstation's thread, connection and statement cache exist before the count.
    ASSERT_EQ(fill(InNulls(100)), QStringList());
    // Both trees are built before the baseline is taken, so their own memory in the test process
    // is part of it.
    const TDAWhereExpressionPtr atBudget = InNulls(budget);
    const TDAWhereExpressionPtr atCap = InNulls(WhereMaxNodes - 4);
    const qint64 before = ResidentBytes();
    ASSERT_GT(before, 0);
    // The peak is reset after the baseline is read, so from here VmHWM tracks only the two runs.
    ASSERT_TRUE(ResetPeakMemory());

    EXPECT_EQ(fill(atBudget), QStringList());
    // Peak over the baseline during the accepted run alone.
    const qint64 atBudgetPeak = PeakResidentBytes() - before;
    const QStringList refused = fill(atCap);
    // Every one of the sixteen workstations must be refused.
    ASSERT_EQ(refused.size(), Workstations);
    for (const QString& e : refused)
        EXPECT_TRUE(e.contains(QStringLiteral("条件节点过多(最多 %1 个)").arg(budget))) << e.toStdString();
    // Covers both runs, since the peak was not reset between them.
    const qint64 peak = PeakResidentBytes() - before;
    const qint64 after = ResidentBytes() - before;
    // RecordProperty puts the measured numbers into the test report.
    RecordProperty("MemoryBeforeMiB", int(before / MiB));
    RecordProperty("PeakOverItMiB", int(peak / MiB));
    RecordProperty("AfterOverItMiB", int(after / MiB));
    // Measured on SQLite: 280 MiB at most, 114 MiB left after (the workstations' own threads
    // and connections end after the server's last request gave its memory back).
    EXPECT_LT(atBudgetPeak, 384 * MiB);
    EXPECT_LT(peak, 384 * MiB);
    EXPECT_LT(after, 192 * MiB);
}

// SQLite hands date-times back as texts: the shapes it keeps (written by the server, by Qt's
// driver, or a bare date) and anything else, read as the field's value or Null.
TEST(StoredValues, DateTimeTextsReadBackAsTheirWallClock)
{
    struct Case
    {
        const char* text;
        QDateTime expected; // invalid: Null
    };
    // A leap day in a leap year reads back, while the same day in a year that is not a leap year
    // reads as Null. So do hour 24, minute 60, month 13, a non-digit and slashes.
    const QDate day(2030, 4, 1);
    for (const Case& c : {
             Case{"2030-04-01 08:00:30", QDateTime(day, QTime(8, 0, 30))},
             Case{"2030-04-01T08:00:30.250", QDateTime(day, QTime(8, 0, 30, 250))},
             Case{"2030-04-01 23:59:59.999", QDateTime(day, QTime(23, 59, 59, 999))},
             Case{"2030-04-01T08:00:30", QDateTime(day, QTime(8, 0, 30))},
             Case{"2030-04-01", QDateTime(day, QTime(0, 0))},
             Case{"2028-02-29 12:00:00", QDateTime(QDate(2028, 2, 29), QTime(12, 0))},
             Case{"2030-02-29 12:00:00", QDateTime()}, // no such day
             Case{"2030-04-01 24:00:00", QDateTime()},
             Case{"2030-04-01 08:60:00", QDateTime()},
             Case{"2030-13-01", QDateTime()},
             Case{"2030-04-0x", QDateTime()},
             Case{"2030/04/01 08:00:30", QDateTime()},
             Case{"", QDateTime()},
         }) {
        SCOPED_TRACE(c.text);
        // FromSql parses the stored text as a value of the field's type.
        const rtl::Variant v = ozyserver::FromSql(QString::fromLatin1(c.text), TDADataType::datDateTime);
        if (!c.expected.isValid()) {
            EXPECT_TRUE(rtl::VarIsEmptyOrNull(v)) << rtl::VarToStr(v).toStdString();
            continue;
        }
        ASSERT_FALSE(rtl::VarIsEmptyOrNull(v));
        EXPECT_EQ(v.toDateTime(), c.expected);
        // Values come back as local wall-clock time.
        EXPECT_EQ(v.toDateTime().timeSpec(), Qt::LocalTime);
    }
}

// Each TEST_P runs once on SQLite and once on PostgreSQL, with the instances named by BackendName.
INSTANTIATE_TEST_SUITE_P(Db, DataServiceTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);

} // namespace dataservicetest
