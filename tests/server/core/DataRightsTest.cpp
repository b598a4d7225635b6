// Rights the definitions declare, enforced by the data service: every built-in table read and
// written by an administrator, a holder of its code, a holder of a prefix of it and a user
// without it; undeclared tables and commands, sub-selects, schema methods, and the client's
// road through a login.

#include "tests/server/support/ServerFixture.h"
#include "tests/server/support/TestHashers.h"

#include "core/DataService.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/remote/DARemoteDataAdapter.h"
#include "platform/dataaccess/remote/DAWire.h"
#include "platform/remoting/Errors.h"
#include "platform/remoting/RemoteService.h"
#include "platform/rtl/AccessRule.h"

#include <QDate>
#include <QSqlQuery>

#include <functional>

namespace datarightstest {

using namespace testsupport;
using namespace da;
using ozyserver::CallerInfo;
using ozyserver::DatabaseKind;
using ozyserver::EDataServiceError;

namespace {

// Runs the data service and the logged-in client against the built-in and demo definitions,
// checking who is let through and what each refusal names. The helpers build callers, one-table
// read requests and deletes of rows that are not there. UsersFor turns a table's declared code
// into the users to try, each with the outcome it should get. DemoDesksTest logs each demo desk in
// and sends its changes over the channel, then reads the database directly to see which changes
// were stored. CallerAccessTest calls CallerInfo::HaveAccess on its own, with no server. System
// names the built-in service that most cases call.
const QString System = QStringLiteral("OzyService_System");

// Every test caller sits in office 01. Only the id, the admin flag and the held codes vary, and
// the codes in Accesses are what the rights are checked against.
CallerInfo Caller(const QString& id, bool admin, const QStringList& codes)
{
    CallerInfo c;
    c.OpID = id;
    c.OfficeID = QStringLiteral("01");
    c.IsAdmin = admin;
    c.Accesses = codes;
    return c;
}

// Who a case runs as, and whether the code lets it through.
struct Who
{
    // Shows up in SCOPED_TRACE so that a failure names the kind of user.
    const char* Name;
    CallerInfo Caller;
    // For reads, this is the whole expected outcome. For writes, it is combined with whether the
    // table can be written at all.
    bool Allowed;
};

// An administrator, a holder of the code, a holder of its first level (a prefix, when the
// code has more than one level) and a user holding only an unrelated code.
std::vector<Who> UsersFor(const ozyserver::RightCode& code)
{
    // The administrator always comes first and is always allowed, whatever the code.
    std::vector<Who> out;
    out.push_back({"admin", Caller(QStringLiteral("A"), true, {}), true});
    // No code declared: the administrator alone passes, the same rule the undeclared-table test
    // checks through a service of its own.
    if (!code) {
        out.push_back({"other", Caller(QStringLiteral("U"), false, {QStringLiteral("99")}), false});
        return out;
    }
    // An empty code is open to everyone. The literal Admin is reserved for administrators, so
    // neither case gets holder or prefix users.
    const bool open = code->isEmpty();
    const bool adminOnly = *code == QLatin1String("Admin");
    if (!open && !adminOnly) {
        out.push_back({"holder", Caller(QStringLiteral("H"), false, {*code}), true});
        // For a code such as 7110 the prefix holder holds 71. For a two-character code, left(2) is
        // the code itself, so this user is just a second holder.
        out.push_back({"prefix holder", Caller(QStringLiteral("P"), false, {code->left(2)}), true});
        // A holder of a longer code does not hold its prefix.
        out.push_back(
            {"deeper holder", Caller(QStringLiteral("D"), false, {*code + QStringLiteral("99")}), false});
    }
    // Holding the text Admin as a code does not make a user an administrator: this user passes
    // only where the code is open.
    out.push_back({"holder of Admin", Caller(QStringLiteral("N"), false, {QStringLiteral("Admin")}), open});
    out.push_back({"other", Caller(QStringLiteral("U"), false, {QStringLiteral("99")}), open});
    return out;
}

QByteArray AllRows(const QString& table)
{
    TDATableRequest r;
    r.LogicalName = table;
    // Only the rights decision is under test, so the request asks for at most one record.
    r.MaxRecords = 1;
    return EncodeTableRequests({r});
}

// A delete of a row that does not exist: past the rights it fails as a change result (nothing
// to delete), before them it is refused as a whole.
QByteArray DeleteNothing(const ozyserver::TableDefinition& t)
{
    TDADelta d;
    d.LogicalName = t.Name;
    TDADeltaChange c;
    c.ChangeType = TDAChangeType::ctDelete;
    // Bookmark 1 is the only change in the delta, so exactly one change result is expected back.
    c.RecID = TBookmark{1};
    // Every primary-key field gets an old value of its own kind: a text value for text types and
    // -424242 otherwise. Neither is expected to match a row, so an allowed delete finds nothing to
    // remove.
    for (const auto& f : t.Fields)
        if (f.Schema.InPrimaryKey) {
            d.FieldNames << f.Schema.Name;
            c.OldValues << (IsTextType(f.Schema.DataType) ? Variant(QStringLiteral("不存在的"))
                                                          : Variant(-424242));
        }
    d.Changes.push_back(c);
    return EncodeDelta(d);
}

} // namespace

class DataRightsTest : public ServerFixture
{
protected:
    // Shorthand for the server's data services, which all DataRightsTest cases call directly,
    // bypassing the wire.
    ozyserver::DataServices& Data() { return m_server->GetDataServices(); }
};

TEST_P(DataRightsTest, EveryBuiltInTableReadAndWrittenByEachKindOfUser)
{
    // A fresh copy of the built-in definitions is used only to list tables and their rights. The
    // requests still go to the running server.
    const ozyserver::DataDefinitions builtIn = ozyserver::DataDefinitions::BuiltIn();
    const ozyserver::ServiceDefinition* service = builtIn.FindService(System);
    ASSERT_NE(service, nullptr);
    ASSERT_FALSE(service->Tables.empty());
    for (const auto& t : service->Tables) {
        SCOPED_TRACE(t.Name.toStdString());
        // Every built-in table says who may read it.
        EXPECT_TRUE(t.Rights.Read.has_value());
        // Reads are judged against the Read right, using the same user kinds as the writes below.
        for (const Who& who : UsersFor(t.Rights.Read)) {
            SCOPED_TRACE(std::string("read as ") + who.Name);
            if (who.Allowed) {
                EXPECT_NO_THROW(Data().GetData(System, {}, AllRows(t.Name), who.Caller));
            } else {
                try {
                    Data().GetData(System, {}, AllRows(t.Name), who.Caller);
                    ADD_FAILURE() << "read allowed";
                } catch (const EDataServiceError& e) {
                    // A refusal must name the table and the read action, not just fail.
                    EXPECT_TRUE(e.Message().contains(t.Name)) << e.Message().toStdString();
                    EXPECT_TRUE(e.Message().contains(QStringLiteral("读取"))) << e.Message().toStdString();
                }
            }
        }
        // Only a select table with an update target accepts changes. Any other table must refuse
        // the delete for every user, administrator included.
        const bool writable = t.Kind == ozyserver::TableKind::Select && !t.UpdateTable.isEmpty();
        // The delta is a delete, so the Delete right decides who passes.
        for (const Who& who : UsersFor(t.Rights.Delete)) {
            SCOPED_TRACE(std::string("write as ") + who.Name);
            std::vector<TDAChangeResult> results;
            QString refusal;
            try {
                // A refusal is caught rather than propagated, so both outcomes reach the same
                // check below.
                results = DecodeChangeResults(Data().UpdateData(System, DeleteNothing(t), who.Caller));
            } catch (const EDataServiceError& e) {
                refusal = e.Message();
            }
            // An empty refusal plus one failed result shows the rights check was passed and the
            // delete then found no row.
            if (writable && who.Allowed) {
                EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
                ASSERT_EQ(results.size(), 1u);
                EXPECT_TRUE(results[0].Failed); // nothing there to delete
            } else {
                // Whether the reason is rights or a table that cannot be written, the refusal
                // names the table.
                EXPECT_TRUE(refusal.contains(t.Name)) << refusal.toStdString();
            }
        }
    }
}

TEST_P(DataRightsTest, UndeclaredTableAndCommandAreTheAdministratorsAlone)
{
    auto& db = m_server->GetDatabase();
    // The real table gives the declared update target something to write to, so the refused insert
    // can be checked by counting rows.
    db.Exec(QStringLiteral("CREATE TABLE Test_Closed (ID INTEGER NOT NULL PRIMARY KEY, Name VARCHAR(20))"));
    ozyserver::DataDefinitions d;
    // The definitions declare no rights on the table or the command, which leaves both to the
    // administrator.
    d.LoadText(QStringLiteral("closed.def"), QStringLiteral("service OzyService_Closed\n"
                                                            "table Test_Closed\n"
                                                            "  from = Test_Closed c\n"
                                                            "  update = Test_Closed\n"
                                                            "  field ID type=datInteger key\n"
                                                            "  field Name type=datString size=20\n"
                                                            "command Pro_Closed\n"
                                                            "  param X type=datInteger in\n"));
    Data().AddDefinitions(d);
    // A no-op procedure lets the administrator's execute succeed, so only the rights decide the
    // user's outcome.
    Data().RegisterProcedure(QStringLiteral("Pro_Closed"), [](ozyserver::ProcedureCall&) {});
    const QString service = QStringLiteral("OzyService_Closed");
    const CallerInfo admin = Caller(QStringLiteral("A"), true, {});
    // The user holds an ordinary code and the literal Admin code, and neither of them opens an
    // undeclared object.
    const CallerInfo user =
        Caller(QStringLiteral("U"), false, {QStringLiteral("10"), QStringLiteral("Admin")});

    EXPECT_NO_THROW(Data().GetData(service, {}, AllRows(QStringLiteral("Test_Closed")), admin));
    // Runs the call and requires an EDataServiceError whose message names both the object and the
    // action word.
    const auto refusedWith = [](const std::function<void()>& call, const QString& name,
                                const QString& right) {
        try {
            call();
            ADD_FAILURE() << "allowed";
        } catch (const EDataServiceError& e) {
            EXPECT_TRUE(e.Message().contains(name)) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(right)) << e.Message().toStdString();
        }
    };
    refusedWith([&] { Data().GetData(service, {}, AllRows(QStringLiteral("Test_Closed")), user); },
                QStringLiteral("Test_Closed"), QStringLiteral("读取"));
    TDADelta insert;
    insert.LogicalName = QStringLiteral("Test_Closed");
    insert.FieldNames = {QStringLiteral("ID"), QStringLiteral("Name")};
    // The change is an insert with bookmark 1, no old values, and new values in FieldNames order:
    // ID 1 and Name x.
    insert.Changes.push_back(
        {TDAChangeType::ctInsert, TBookmark{1}, {}, {Variant(1), Variant(QStringLiteral("x"))}, {}});
    refusedWith([&] { Data().UpdateData(service, EncodeDelta(insert), user); }, QStringLiteral("Test_Closed"),
                QStringLiteral("新增"));
    TDADataParameterArray out;
    refusedWith([&] { Data().ExecuteCommand(service, QStringLiteral("Pro_Closed"), {}, out, user); },
                QStringLiteral("Pro_Closed"), QStringLiteral("执行"));
    EXPECT_NO_THROW(Data().ExecuteCommand(service, QStringLiteral("Pro_Closed"), {}, out, admin));
    // Nothing was written by the refused insert.
    QSqlQuery q = db.Exec(QStringLiteral("SELECT COUNT(*) FROM Test_Closed"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);

    // The schema shows the user neither; naming them is refused.
    const TDASchema seen = Data().Schema(service, user);
    // Schema filters by the same rights as the data calls: the user sees an empty schema, while
    // the administrator sees the one table.
    EXPECT_TRUE(seen.Tables.empty());
    EXPECT_TRUE(seen.Commands.empty());
    EXPECT_EQ(Data().Schema(service, admin).Tables.size(), 1u);
    // CheckRead and CheckExecute refuse with the same wording as the data calls.
    refusedWith([&] { Data().CheckRead(service, QStringLiteral("Test_Closed"), user); },
                QStringLiteral("Test_Closed"), QStringLiteral("读取"));
    refusedWith([&] { Data().CheckExecute(service, QStringLiteral("Pro_Closed"), user); },
                QStringLiteral("Pro_Closed"), QStringLiteral("执行"));
}

TEST_P(DataRightsTest, SubSelectIntoAnUnreadableTableIsRefused)
{
    // Dict_Drug is open to all; Demo_Fee needs 70. A where text on the drugs that looks into
    // the fees needs both.
    TDATableRequest r;
    r.LogicalName = QStringLiteral("Dict_Drug");
    r.Where.SetText(QStringLiteral("DrugName in (select PatientName from Demo_Fee where FeeTotal > 0)"));
    const QByteArray request = EncodeTableRequests({r});
    // The reader holds 71, which is not 70 and is not a prefix of it, so only the sub-select is
    // refused. The refusal must name both the table and its code.
    const CallerInfo reader = Caller(QStringLiteral("R"), false, {QStringLiteral("71")});
    try {
        Data().GetData(System, {}, request, reader);
        ADD_FAILURE() << "the sub-select went through";
    } catch (const EDataServiceError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Demo_Fee"))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("70"))) << e.Message().toStdString();
    }
    // Holding 70 is enough because the outer table is open, which shows that the rights of the
    // sub-select table are what blocked the first call.
    EXPECT_NO_THROW(
        Data().GetData(System, {}, request, Caller(QStringLiteral("W"), false, {QStringLiteral("70")})));
}

TEST_P(DataRightsTest, DrugDictionaryIsNoLongerWritableWithoutItsCode)
{
    auto& db = m_server->GetDatabase();
    auto& accounts = m_server->GetAccounts();
    // The demo work groups: 02 (pharmacy, code 71) and 03 (ward, 72 and 70).
    accounts.AddOperator({QStringLiteral("W001"), QStringLiteral("病区"), QStringLiteral("01"), false, 0},
                         QStringLiteral("pw-W001"));
    // W001's group 03 gives it 72 and 70, and neither is a prefix of 7110, the code the refusal
    // below must name.
    accounts.AddToWorkGroup(QStringLiteral("W001"), QStringLiteral("03"));
    accounts.AddOperator({QStringLiteral("Y001"), QStringLiteral("药房"), QStringLiteral("01"), false, 0},
                         QStringLiteral("pw-Y001"));
    // Group 02 gives Y001 the code 71, a prefix of 7110, so the same write passes for this user.
    accounts.AddToWorkGroup(QStringLiteral("Y001"), QStringLiteral("02"));

    // The service sends through the client's own message and channel, so each login below decides
    // whose rights the calls run with.
    remoting::TRORemoteService service;
    service.ServiceName = System;
    service.Message = &m_client->Message();
    service.Channel = m_channel.get();
    TDARemoteDataAdapter adapter;
    adapter.SetRemoteService(&service);
    // W001 goes first and is refused. Y001 then writes its own id as the drug name, which the
    // final query checks.
    for (const auto& [user, allowed] :
         {std::pair{QStringLiteral("W001"), false}, std::pair{QStringLiteral("Y001"), true}}) {
        SCOPED_TRACE(user.toStdString());
        ASSERT_TRUE(HasOkLine(m_client->Login(user, QStringLiteral("pw-") + user)));
        TDADataTable drugs;
        drugs.SetLogicalName(QStringLiteral("Dict_Drug"));
        drugs.SetDataAdapter(&adapter);
        // With ruoOnPost, Post sends the change at once, so a refusal surfaces as an
        // rtl::Exception from Post itself.
        drugs.SetRemoteUpdateOptions(TDARemoteUpdateOption::ruoOnPost);
        drugs.Where().SetText(QStringLiteral("DrugID = 'YP000001'"));
        // The schema is fetched before Fill so the table has its fields; the where text limits it
        // to one drug.
        adapter.FillSchema(drugs);
        adapter.Fill(drugs);
        ASSERT_EQ(drugs.RecordCount(), 1); // reading is open to everyone logged in
        drugs.Edit();
        drugs.FieldByName(QStringLiteral("DrugName"))->SetAsString(user);
        if (allowed) {
            EXPECT_NO_THROW(drugs.Post());
        } else {
            try {
                drugs.Post();
                ADD_FAILURE() << "the write went through";
            } catch (const rtl::Exception& e) {
                EXPECT_TRUE(e.Message().contains(QStringLiteral("Dict_Drug"))) << e.Message().toStdString();
                EXPECT_TRUE(e.Message().contains(QStringLiteral("7110"))) << e.Message().toStdString();
            }
            // Dropping the refused edit leaves the local table unchanged before it goes out of
            // scope.
            drugs.Cancel();
        }
    }
    QSqlQuery q = db.Exec(QStringLiteral("SELECT DrugName FROM Dict_Drug WHERE DrugID = 'YP000001'"));
    ASSERT_TRUE(q.next());
    // Only Y001's write reached the database.
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("Y001"));
}

// Each test runs once against SQLite and once against PostgreSQL. BackendName names the two
// instances.
INSTANTIATE_TEST_SUITE_P(Db, DataRightsTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);

// The demo desks as the client reaches the server: logged in with the demo password, each
// change and command sent over the wire. Offices are steered by: only administrators add,
// delete, renumber them or change their use; a keeper of the dictionaries renames one. And
// every code means one thing: the demo's drug code no longer opens the inpatient commands.
class DemoDesksTest : public DataRightsTest
{
protected:
    void SetUp() override
    {
        // The hasher is set before the base SetUp runs.
        m_hasher = std::make_shared<CountingHasher>(); // many logins: no real hashing
        DataRightsTest::SetUp();
    }

    // A table of the service opened with the condition, changed by `edit` (which posts or
    // deletes, so the change travels at once).
    void Change(const QString& serviceName, const QString& table, const QString& where,
                const std::function<void(TDADataTable&)>& edit)
    {
        remoting::TRORemoteService service;
        service.ServiceName = serviceName;
        service.Message = &m_client->Message();
        service.Channel = m_channel.get();
        TDARemoteDataAdapter adapter;
        // The service and adapter live only for this call, so `edit` must finish all its work, and
        // send it, before Change returns.
        adapter.SetRemoteService(&service);
        TDADataTable t;
        t.SetLogicalName(table);
        t.SetDataAdapter(&adapter);
        // Changes travel on Post or Delete, so a refusal raised by `edit` propagates out of Change
        // to the test case.
        t.SetRemoteUpdateOptions(TDARemoteUpdateOption::ruoOnPost);
        t.Where().SetText(where);
        adapter.FillSchema(t);
        adapter.Fill(t);
        edit(t);
    }

    void Execute(const QString& serviceName, const QString& command, const TDADataParameterArray& inputs)
    {
        remoting::TRORemoteService service;
        service.ServiceName = serviceName;
        service.Message = &m_client->Message();
        service.Channel = m_channel.get();
        TDARemoteDataAdapter adapter;
        adapter.SetRemoteService(&service);
        TDADataParameterArray outputs;
        // The outputs are discarded: a case cares only whether the command ran or threw.
        adapter.ExecuteCommand(command, inputs, outputs);
    }

    QString Stored(const QString& sql)
    {
        QSqlQuery q = m_server->GetDatabase().Exec(sql);
        return q.next() ? q.value(0).toString() : QStringLiteral("<none>");
    }
};

TEST_P(DemoDesksTest, OfficesAndCodesPerDeskOverTheWire)
{
    // The shipped pharmacy group 02 has no demo member: one joins it.
    m_server->GetAccounts().AddOperator(
        {QStringLiteral("yf09"), QStringLiteral("药房甲"), QStringLiteral("4001"), false, 0}, DemoPassword);
    // yf09 is put in office 4001 and in group 02, so it carries that group's codes.
    m_server->GetAccounts().AddToWorkGroup(QStringLiteral("yf09"), QStringLiteral("02"));
    const QString onWard = QStringLiteral("2026000004"); // 在院
    // The lowest admission with sign 3 in the demo data is the stay the ward applied for. The test
    // stops if there is none.
    const QString applied =
        Stored(QStringLiteral("SELECT MIN(HospID) FROM Hosp_Patient WHERE HospSign = 3")); // 申请出院
    ASSERT_NE(applied, QStringLiteral("<none>"));
    const QString system = System, hosp = QStringLiteral("OzyService_Hosp");

    const auto rename = [&](const char* office) {
        // Each factory captures office and use as string-literal pointers, which stay valid for
        // the whole test.
        return [this, system, office]() {
            Change(system, QStringLiteral("Sys_Office"),
                   QStringLiteral("OfficeID = '%1'").arg(QLatin1String(office)), [](TDADataTable& t) {
                       t.Edit();
                       t.FieldByName(QStringLiteral("OfficeName"))->SetAsString(QStringLiteral("改名科室"));
                       t.Post();
                   });
        };
    };
    const auto setUse = [&](const char* office, const char* use) {
        return [this, system, office, use]() {
            Change(system, QStringLiteral("Sys_Office"),
                   QStringLiteral("OfficeID = '%1'").arg(QLatin1String(office)), [use](TDADataTable& t) {
                       t.Edit();
                       t.FieldByName(QStringLiteral("OfficeUse"))->SetAsString(QLatin1String(use));
                       t.Post();
                   });
        };
    };
    const auto addPharmacy = [this, system]() {
        // The condition 1 = 0 opens the table with no rows, so Append adds office 0000 without
        // touching existing offices.
        Change(system, QStringLiteral("Sys_Office"), QStringLiteral("1 = 0"), [](TDADataTable& t) {
            t.Append();
            t.FieldByName(QStringLiteral("OfficeID"))->SetAsString(QStringLiteral("0000"));
            t.FieldByName(QStringLiteral("OfficeName"))->SetAsString(QStringLiteral("自建药房"));
            t.FieldByName(QStringLiteral("OfficeUse"))->SetAsString(QStringLiteral("402"));
            t.FieldByName(QStringLiteral("UnitID"))->SetAsString(QStringLiteral("0001"));
            t.Post();
        });
    };
    const auto dropOffice = [this, system]() {
        Change(system, QStringLiteral("Sys_Office"), QStringLiteral("OfficeID = '5101'"),
               [](TDADataTable& t) { t.Delete(); });
    };
    const auto writeDrug = [this, system]() {
        Change(system, QStringLiteral("Dict_Drug"), QStringLiteral("DrugID = 'YP000001'"),
               [](TDADataTable& t) {
                   t.Edit();
                   t.FieldByName(QStringLiteral("DrugName"))->SetAsString(QStringLiteral("改名药品"));
                   t.Post();
               });
    };
    const auto payNumber = [this, hosp]() {
        // PayID goes in empty. Only whether the command is allowed matters here.
        Execute(hosp, QStringLiteral("Pro_Hosp_Payment_GetID"), {{QStringLiteral("PayID"), QString()}});
    };
    const auto openSettlement = [this, hosp](const QString& hospID) {
        return [this, hosp, hospID]() {
            // Asks to move the stay to sign 4. This is refused both by rights, for desks that lack
            // them, and by the stay's current sign.
            Execute(hosp, QStringLiteral("Pro_Hosp_Patient_ChangeSign"),
                    {{QStringLiteral("HospID"), hospID}, {QStringLiteral("NewSign"), 4}});
        };
    };

    struct TCase
    {
        const char* Desk;
        const char* What;
        std::function<void()> Do;
        QString Refusal; // empty: done
    };
    // The cases run in order against one database, so a change that goes through stays visible to
    // later cases and to the final checks.
    const TCase cases[] = {
        {"hs01", "a ward nurse adds a pharmacy", addPharmacy, QStringLiteral("没有新增表 Sys_Office 的权限")},
        {"hs01", "a ward nurse renames her ward", rename("2001"),
         QStringLiteral("没有修改表 Sys_Office 的权限")},
        {"ys01", "a ward doctor moves the inpatient pharmacy", setUse("4002", "401"),
         QStringLiteral("没有修改表 Sys_Office 的权限")},
        {"yk01", "the drug store renames itself", rename("4101"), {}},
        {"yk01", "the drug store adds a pharmacy", addPharmacy,
         QStringLiteral("没有新增表 Sys_Office 的权限")},
        {"yk01", "the drug store changes the inpatient pharmacy's use", setUse("4002", "401"),
         QStringLiteral("科室的编码、用途和单位只有管理员可以修改（OfficeUse）")},
        {"yk01", "the drug store deletes the materials store", dropOffice,
         QStringLiteral("没有删除表 Sys_Office 的权限")},
        {"wj01", "the pricing office renames a clinic", rename("1003"), {}},
        {"admin", "the administrator changes an office's use", setUse("6002", "601"), {}},
        {"ry01", "the admission clerk writes the drug dictionary", writeDrug, QStringLiteral("7110")},
        {"yf09", "the shipped pharmacy group keeps the drug dictionary", writeDrug, {}},
        {"yf09", "the shipped pharmacy group takes a prepayment number", payNumber,
         QStringLiteral("Pro_Hosp_Payment_GetID")},
        {"mz02", "a clinic doctor takes a prepayment number", payNumber,
         QStringLiteral("Pro_Hosp_Payment_GetID")},
        {"zs01", "the inpatient cashier takes a prepayment number", payNumber, {}},
        {"zs01", "the inpatient cashier opens the settlement of a stay still on the ward",
         openSettlement(onWard),
         QStringLiteral("住院号 2026000004 的状态是“在院”：请病区先申请结算，再出院结算")},
        {"zs01",
         "the inpatient cashier opens the settlement the ward applied for",
         openSettlement(applied),
         {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Desk) + ": " + c.What);
        const QString desk = QString::fromLatin1(c.Desk);
        // Every case logs its desk in first, so the call runs with that desk's codes.
        ASSERT_TRUE(HasOkLine(m_client->Login(desk, DemoPassword)));
        QString refusal;
        try {
            c.Do();
        } catch (const rtl::Exception& e) {
            refusal = e.Message();
        }
        // An empty Refusal means the call must succeed. Otherwise the refusal only has to contain
        // the given text.
        if (c.Refusal.isEmpty())
            EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
        else
            EXPECT_TRUE(refusal.contains(c.Refusal)) << "refusal: " << refusal.toStdString();
    }
    // Only what went through is stored.
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM Sys_Office WHERE OfficeID IN ('0000')")),
              QStringLiteral("0"));
    // Only yk01's rename of its own office went through.
    EXPECT_EQ(Stored(QStringLiteral("SELECT OfficeName FROM Sys_Office WHERE OfficeID = '4101'")),
              QStringLiteral("改名科室"));
    // The ward nurse's rename was refused, so the ward keeps its name.
    EXPECT_EQ(Stored(QStringLiteral("SELECT OfficeName FROM Sys_Office WHERE OfficeID = '2001'")),
              QStringLiteral("内科病区"));
    // Both use changes for 4002 were refused: one by table rights and one by the field rule that
    // leaves office uses to administrators.
    EXPECT_EQ(Stored(QStringLiteral("SELECT OfficeUse FROM Sys_Office WHERE OfficeID = '4002'")),
              QStringLiteral("402"));
    // The administrator's change of use is the only one stored.
    EXPECT_EQ(Stored(QStringLiteral("SELECT OfficeUse FROM Sys_Office WHERE OfficeID = '6002'")),
              QStringLiteral("601"));
    // The drug store's delete was refused, so the office remains.
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM Sys_Office WHERE OfficeID = '5101'")),
              QStringLiteral("1"));
    // The admission clerk's write was refused and yf09's went through.
    EXPECT_EQ(Stored(QStringLiteral("SELECT DrugName FROM Dict_Drug WHERE DrugID = 'YP000001'")),
              QStringLiteral("改名药品"));
    // The stay still on the ward keeps its sign, because the cashier's settlement of it was
    // refused.
    EXPECT_EQ(Stored(QStringLiteral("SELECT HospSign FROM Hosp_Patient WHERE HospID = '2026000004'")),
              QStringLiteral("1"));
}

TEST_P(DemoDesksTest, EachDeskHoldsTheCodesOfItsDayAndNoMore)
{
    struct TCase
    {
        const char* Desk;
        std::vector<const char*> Holds, Lacks;
    };
    const TCase cases[] = {
        // The inpatient cashier reaches prepayment and settlement, commands of the admission
        // and discharge list.
        {"zs01", {"5010", "5030", "5040"}, {"5020", "101030"}},
        {"ry01", {"5010"}, {"5030", "7110", "101030"}},
        {"hs01", {"5020", "5022"}, {"5010", "101030"}},
        {"ys01", {"5020", "5021", "5023"}, {"5030", "101030"}},
        {"yf02", {"2012", "5026"}, {"5010", "101030"}},
        {"yf01", {"4022", "2020"}, {"5030", "101030"}},
        // The offices that keep dictionaries hold the dictionary code.
        {"yk01", {"101030", "2020"}, {"5010"}},
        {"ck01", {"101030"}, {"5010"}},
        {"wj01", {"101030", "1020"}, {"5010"}},
        {"gh01", {"4010", "101021"}, {"101030", "5010"}},
        {"mz02", {"4021", "101021"}, {"101030", "5030"}},
        {"cy01", {}, {"101030", "101021"}},
        {"cw01", {"5040", "3010"}, {"101030", "5030"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Desk);
        // The login reply carries the desk's codes, so the test checks what the client is told,
        // not the server's tables.
        const QStringList lines = m_client->Login(QString::fromLatin1(c.Desk), DemoPassword);
        ASSERT_TRUE(HasOkLine(lines)) << lines.join(u' ').toStdString();
        // Codes arrive as one comma-separated value. A missing line gives an empty list, so every
        // Holds check fails instead of passing silently.
        const QStringList held =
            LineValue(lines, "Accesses").value_or(QString()).split(u',', Qt::SkipEmptyParts);
        // HaveAccessCode applies the same prefix rule as the server, so holding a shorter code can
        // satisfy a longer one in Holds.
        for (const char* code : c.Holds)
            EXPECT_TRUE(rtl::HaveAccessCode(QString::fromLatin1(code), false, held))
                << code << " of " << held.join(u',').toStdString();
        for (const char* code : c.Lacks)
            EXPECT_FALSE(rtl::HaveAccessCode(QString::fromLatin1(code), false, held))
                << code << " of " << held.join(u',').toStdString();
    }
}

TEST_P(DemoDesksTest, TheAdmissionDeskPicksTheRegistrationsSentToTheWard)
{
    ASSERT_TRUE(HasOkLine(m_client->Login(QStringLiteral("ry01"), DemoPassword)));
    remoting::TRORemoteService service;
    service.ServiceName = QStringLiteral("OzyService_Clinic");
    service.Message = &m_client->Message();
    service.Channel = m_channel.get();
    TDARemoteDataAdapter adapter;
    adapter.SetRemoteService(&service);
    TDADataTable pick;
    pick.SetLogicalName(QStringLiteral("Pro_Clin_Reg_Filter"));
    pick.SetDataAdapter(&adapter);
    adapter.FillSchema(pick);
    adapter.Fill(pick); // the pick list as it opens: nothing typed yet
    QStringList rows;
    // Each view row becomes ClinID|HospOfficeID, in the order the view shows them.
    for (int p = 0; p < pick.ViewCount(); ++p)
        rows << pick.ViewValue(p, pick.FieldByName(QStringLiteral("ClinID"))->Index()).toString() + u'|' +
                    pick.ViewValue(p, pick.FieldByName(QStringLiteral("HospOfficeID"))->Index()).toString();
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    // The comparison is ordered and exact: one registration whose id starts with today's date and
    // ends in 0002, then one with a fixed id, both sent to 2001.
    EXPECT_EQ(rows, (QStringList{today + QStringLiteral("0002|2001"), QStringLiteral("202612010004|2001")}));
}

INSTANTIATE_TEST_SUITE_P(Db, DemoDesksTest, ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL),
                         BackendName);

// A user of a large rights tree: the answers the server keeps per held list must be those of
// the rule, for each list, and a list that changes must be asked afresh.
TEST(CallerAccessTest, LargeRightSetsAnswerAsTheRule)
{
    QStringList many;
    // The first part runs from 31 to 69 with i modulo 39, and the second from 10 to 17 with i
    // divided by 39. For example, i=0 gives 3110 and i=299 gives 6817, making 300 codes, all
    // longer than two characters.
    for (int i = 0; i < 300; ++i)
        many << QStringLiteral("%1%2").arg(31 + i % 39).arg(10 + i / 39);
    // The clerk adds 30 and the other user adds 40, so the lists differ only in their last code.
    CallerInfo clerk = Caller(QStringLiteral("C"), false, many + QStringList{QStringLiteral("30")});
    CallerInfo other = Caller(QStringLiteral("C"), false, many + QStringList{QStringLiteral("40")});
    struct TCase
    {
        const char* Code;
        bool Clerk, Other;
    };
    // 3010 and 301010 pass for the clerk through 30. 3 fails for both, because a longer code does
    // not hold its prefix. 311099 passes for both through 3110. An empty code passes for everyone.
    const TCase cases[] = {
        {"30", true, false},
        {"3010", true, false},
        {"301010", true, false},
        {"3", false, false},
        {"40", false, true},
        {"4099", false, true},
        {"3110", true, true},
        {"311099", true, true},
        {"7010", false, false},
        {"Admin", false, false},
        {"", true, true},
        // A list grants what any of its codes grants.
        {"7010,3010", true, false},
        {"4099,7010", false, true},
        {"7010,7020", false, false},
        {"3010,4010", true, true},
    };
    // Twice: the second round is answered from what the first kept.
    for (int round = 0; round < 2; ++round)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.Code) + " round " + std::to_string(round));
            const QString code = QString::fromLatin1(c.Code);
            // The second round repeats every question against the same objects, so any answer kept
            // from the first round must match.
            EXPECT_EQ(clerk.HaveAccess(code), c.Clerk);
            EXPECT_EQ(other.HaveAccess(code), c.Other);
            if (!code.contains(QLatin1Char(','))) {
                // Single codes are also checked against the plain rule function over the same
                // list.
                EXPECT_EQ(clerk.HaveAccess(code), rtl::HaveAccessCode(code, false, clerk.Accesses));
            }
        }
    // The clerk's codes change (a new login): the answers follow.
    clerk.Accesses.removeLast();
    // The last code, 30, is replaced by 7010 on the same object, so answers that depended on 30
    // must change.
    clerk.Accesses << QStringLiteral("7010");
    EXPECT_FALSE(clerk.HaveAccess(QStringLiteral("3010")));
    EXPECT_TRUE(clerk.HaveAccess(QStringLiteral("7010")));
    // Holding 7010 does not grant 70, the same rule as 3 against 30 above.
    EXPECT_FALSE(clerk.HaveAccess(QStringLiteral("70")));
    // A short list is scanned rather than cached: lists of codes answer alike.
    const CallerInfo few = Caller(QStringLiteral("F"), false, {QStringLiteral("4010")});
    // With one code, a comma list passes if any entry passes: here 4010 itself.
    EXPECT_TRUE(few.HaveAccess(QStringLiteral("403010,4010")));
    // This list passes because 4010 is a prefix of 401010.
    EXPECT_TRUE(few.HaveAccess(QStringLiteral("401010,403010")));
    EXPECT_FALSE(few.HaveAccess(QStringLiteral("403010,4020")));
    // A fresh list with the clerk's old codes is answered for what it holds.
    const CallerInfo again = Caller(QStringLiteral("C"), false, many + QStringList{QStringLiteral("30")});
    EXPECT_TRUE(again.HaveAccess(QStringLiteral("3010")));
    EXPECT_FALSE(again.HaveAccess(QStringLiteral("7010")));
}

} // namespace datarightstest
