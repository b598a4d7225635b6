// Rights the definitions declare, enforced by the data service: every built-in table read and
// written by an administrator, a holder of its code, a holder of a prefix of it and a user
// without it; undeclared tables and commands, sub-selects, schema methods, and the client's
// road through a login.

#include "tests/server/support/ServerFixture.h"

#include "core/DataService.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/remote/DARemoteDataAdapter.h"
#include "platform/dataaccess/remote/DAWire.h"
#include "platform/remoting/Errors.h"
#include "platform/remoting/RemoteService.h"
#include "platform/rtl/AccessRule.h"

#include <QSqlQuery>

namespace datarightstest {

using namespace testsupport;
using namespace da;
using ozyserver::CallerInfo;
using ozyserver::DatabaseKind;
using ozyserver::EDataServiceError;

namespace {

const QString System = QStringLiteral("OzyService_System");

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
    const char* Name;
    CallerInfo Caller;
    bool Allowed;
};

// An administrator, a holder of the code, a holder of its first level (a prefix, when the
// code has more than one level) and a user holding only an unrelated code.
std::vector<Who> UsersFor(const ozyserver::RightCode& code)
{
    std::vector<Who> out;
    out.push_back({"admin", Caller(QStringLiteral("A"), true, {}), true});
    if (!code) {
        out.push_back({"other", Caller(QStringLiteral("U"), false, {QStringLiteral("99")}), false});
        return out;
    }
    const bool open = code->isEmpty();
    const bool adminOnly = *code == QLatin1String("Admin");
    if (!open && !adminOnly) {
        out.push_back({"holder", Caller(QStringLiteral("H"), false, {*code}), true});
        out.push_back({"prefix holder", Caller(QStringLiteral("P"), false, {code->left(2)}), true});
        // A holder of a longer code does not hold its prefix.
        out.push_back(
            {"deeper holder", Caller(QStringLiteral("D"), false, {*code + QStringLiteral("99")}), false});
    }
    out.push_back({"holder of Admin", Caller(QStringLiteral("N"), false, {QStringLiteral("Admin")}), open});
    out.push_back({"other", Caller(QStringLiteral("U"), false, {QStringLiteral("99")}), open});
    return out;
}

QByteArray AllRows(const QString& table)
{
    TDATableRequest r;
    r.LogicalName = table;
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
    c.RecID = TBookmark{1};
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
    ozyserver::DataServices& Data() { return m_server->GetDataServices(); }
};

TEST_P(DataRightsTest, EveryBuiltInTableReadAndWrittenByEachKindOfUser)
{
    const ozyserver::DataDefinitions builtIn = ozyserver::DataDefinitions::BuiltIn();
    const ozyserver::ServiceDefinition* service = builtIn.FindService(System);
    ASSERT_NE(service, nullptr);
    ASSERT_FALSE(service->Tables.empty());
    for (const auto& t : service->Tables) {
        SCOPED_TRACE(t.Name.toStdString());
        // Every built-in table says who may read it.
        EXPECT_TRUE(t.Rights.Read.has_value());
        for (const Who& who : UsersFor(t.Rights.Read)) {
            SCOPED_TRACE(std::string("read as ") + who.Name);
            if (who.Allowed) {
                EXPECT_NO_THROW(Data().GetData(System, {}, AllRows(t.Name), who.Caller));
            } else {
                try {
                    Data().GetData(System, {}, AllRows(t.Name), who.Caller);
                    ADD_FAILURE() << "read allowed";
                } catch (const EDataServiceError& e) {
                    EXPECT_TRUE(e.Message().contains(t.Name)) << e.Message().toStdString();
                    EXPECT_TRUE(e.Message().contains(QStringLiteral("读取"))) << e.Message().toStdString();
                }
            }
        }
        const bool writable = t.Kind == ozyserver::TableKind::Select && !t.UpdateTable.isEmpty();
        for (const Who& who : UsersFor(t.Rights.Delete)) {
            SCOPED_TRACE(std::string("write as ") + who.Name);
            std::vector<TDAChangeResult> results;
            QString refusal;
            try {
                results = DecodeChangeResults(Data().UpdateData(System, DeleteNothing(t), who.Caller));
            } catch (const EDataServiceError& e) {
                refusal = e.Message();
            }
            if (writable && who.Allowed) {
                EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
                ASSERT_EQ(results.size(), 1u);
                EXPECT_TRUE(results[0].Failed); // nothing there to delete
            } else {
                EXPECT_TRUE(refusal.contains(t.Name)) << refusal.toStdString();
            }
        }
    }
}

TEST_P(DataRightsTest, UndeclaredTableAndCommandAreTheAdministratorsAlone)
{
    auto& db = m_server->GetDatabase();
    db.Exec(QStringLiteral("CREATE TABLE Test_Closed (ID INTEGER NOT NULL PRIMARY KEY, Name VARCHAR(20))"));
    ozyserver::DataDefinitions d;
    d.LoadText(QStringLiteral("closed.def"), QStringLiteral("service OzyService_Closed\n"
                                                            "table Test_Closed\n"
                                                            "  from = Test_Closed c\n"
                                                            "  update = Test_Closed\n"
                                                            "  field ID type=datInteger key\n"
                                                            "  field Name type=datString size=20\n"
                                                            "command Pro_Closed\n"
                                                            "  param X type=datInteger in\n"));
    Data().AddDefinitions(d);
    Data().RegisterProcedure(QStringLiteral("Pro_Closed"), [](ozyserver::ProcedureCall&) {});
    const QString service = QStringLiteral("OzyService_Closed");
    const CallerInfo admin = Caller(QStringLiteral("A"), true, {});
    const CallerInfo user =
        Caller(QStringLiteral("U"), false, {QStringLiteral("10"), QStringLiteral("Admin")});

    EXPECT_NO_THROW(Data().GetData(service, {}, AllRows(QStringLiteral("Test_Closed")), admin));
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
    EXPECT_TRUE(seen.Tables.empty());
    EXPECT_TRUE(seen.Commands.empty());
    EXPECT_EQ(Data().Schema(service, admin).Tables.size(), 1u);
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
    const CallerInfo reader = Caller(QStringLiteral("R"), false, {QStringLiteral("71")});
    try {
        Data().GetData(System, {}, request, reader);
        ADD_FAILURE() << "the sub-select went through";
    } catch (const EDataServiceError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Demo_Fee"))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("70"))) << e.Message().toStdString();
    }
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
    accounts.AddToWorkGroup(QStringLiteral("W001"), QStringLiteral("03"));
    accounts.AddOperator({QStringLiteral("Y001"), QStringLiteral("药房"), QStringLiteral("01"), false, 0},
                         QStringLiteral("pw-Y001"));
    accounts.AddToWorkGroup(QStringLiteral("Y001"), QStringLiteral("02"));

    remoting::TRORemoteService service;
    service.ServiceName = System;
    service.Message = &m_client->Message();
    service.Channel = m_channel.get();
    TDARemoteDataAdapter adapter;
    adapter.SetRemoteService(&service);
    for (const auto& [user, allowed] :
         {std::pair{QStringLiteral("W001"), false}, std::pair{QStringLiteral("Y001"), true}}) {
        SCOPED_TRACE(user.toStdString());
        ASSERT_TRUE(HasOkLine(m_client->Login(user, QStringLiteral("pw-") + user)));
        TDADataTable drugs;
        drugs.SetLogicalName(QStringLiteral("Dict_Drug"));
        drugs.SetDataAdapter(&adapter);
        drugs.SetRemoteUpdateOptions(TDARemoteUpdateOption::ruoOnPost);
        drugs.Where().SetText(QStringLiteral("DrugID = 'YP000001'"));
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
            drugs.Cancel();
        }
    }
    QSqlQuery q = db.Exec(QStringLiteral("SELECT DrugName FROM Dict_Drug WHERE DrugID = 'YP000001'"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("Y001"));
}

INSTANTIATE_TEST_SUITE_P(Db, DataRightsTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);

// A user of a large rights tree: the answers the server keeps per held list must be those of
// the rule, for each list, and a list that changes must be asked afresh.
TEST(CallerAccessTest, LargeRightSetsAnswerAsTheRule)
{
    QStringList many;
    for (int i = 0; i < 300; ++i)
        many << QStringLiteral("%1%2").arg(31 + i % 39).arg(10 + i / 39);
    CallerInfo clerk = Caller(QStringLiteral("C"), false, many + QStringList{QStringLiteral("30")});
    CallerInfo other = Caller(QStringLiteral("C"), false, many + QStringList{QStringLiteral("40")});
    struct TCase
    {
        const char* Code;
        bool Clerk, Other;
    };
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
            EXPECT_EQ(clerk.HaveAccess(code), c.Clerk);
            EXPECT_EQ(other.HaveAccess(code), c.Other);
            if (!code.contains(QLatin1Char(','))) {
                EXPECT_EQ(clerk.HaveAccess(code), rtl::HaveAccessCode(code, false, clerk.Accesses));
            }
        }
    // The clerk's codes change (a new login): the answers follow.
    clerk.Accesses.removeLast();
    clerk.Accesses << QStringLiteral("7010");
    EXPECT_FALSE(clerk.HaveAccess(QStringLiteral("3010")));
    EXPECT_TRUE(clerk.HaveAccess(QStringLiteral("7010")));
    EXPECT_FALSE(clerk.HaveAccess(QStringLiteral("70")));
    // A short list is scanned rather than cached: lists of codes answer alike.
    const CallerInfo few = Caller(QStringLiteral("F"), false, {QStringLiteral("4010")});
    EXPECT_TRUE(few.HaveAccess(QStringLiteral("403010,4010")));
    EXPECT_TRUE(few.HaveAccess(QStringLiteral("401010,403010")));
    EXPECT_FALSE(few.HaveAccess(QStringLiteral("403010,4020")));
    // A fresh list with the clerk's old codes is answered for what it holds.
    const CallerInfo again = Caller(QStringLiteral("C"), false, many + QStringList{QStringLiteral("30")});
    EXPECT_TRUE(again.HaveAccess(QStringLiteral("3010")));
    EXPECT_FALSE(again.HaveAccess(QStringLiteral("7010")));
}

} // namespace datarightstest
