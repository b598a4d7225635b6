// The platform transaction log on SQLite and PostgreSQL: msgids are unique when two servers
// issue them at once, only the session that made a msgid writes its envelope and reply, the
// platform key is never stored, the log shows outcomes and reversals to administrators only,
// sign-in rows are each operator's own, a card reading replaces the person's rows, and the
// demo's insured persons are the simulated platform's.

#include "tests/server/support/ProcedureHarness.h"

#include "core/DataDefinitions.h"
#include "core/OzyServer.h"
#include "simulators/GYBPlatform/GYBPlatformSimulator.h"

#include <QDate>
#include <QRegularExpression>

#include <mutex>
#include <thread>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// Requests and their replies live in two tables, both read and changed by msgid. The ChangeCase
// calls below name them as targets.
const QString Envelope = QStringLiteral("GYB_InParam");
const QString Reply = QStringLiteral("GYB_OutParam");

// Callers share office and operator unless told otherwise, so the session key is what tells two
// desks of one operator apart. Passing an empty access list, as the cashier callers do, gives a
// caller with no rights.
HarnessCaller Officer(const QString& session, const QString& op = QStringLiteral("yb01"),
                      QStringList accesses = {QStringLiteral("6010"), QStringLiteral("6040")})
{
    HarnessCaller c;
    c.OpID = op;
    c.OfficeID = QStringLiteral("0703");
    c.Accesses = std::move(accesses);
    // The session key is what later shows up as MakerKey on envelope rows. Sessions S0 to S7 give
    // the eight distinct MakerKey values counted in the first test.
    c.SessionKey = session;
    return c;
}

// Call builds a case that runs a procedure rather than a table change. An empty refusal means the
// call must succeed, and each After entry pairs a query with the rows it must return once the call
// is done.
HarnessCase Call(std::string name, HarnessCaller caller, QString procedure, HarnessValues inputs,
                 QString refusal = {}, std::vector<HarnessRows> after = {})
{
    HarnessCase c;
    c.Name = std::move(name);
    c.Caller = std::move(caller);
    c.Target = std::move(procedure);
    c.Inputs = std::move(inputs);
    c.Refusal = std::move(refusal);
    c.After = std::move(after);
    return c;
}

// Rows hands back each result row as its cells joined with '|', so the expected rows are built the
// same way, e.g. {"1", "2"} becomes "1|2".
QString Row(const QStringList& cells)
{
    return cells.join(u'|');
}

} // namespace

// Each test runs once per backend named in the instantiation at the end. Every procedure call and
// table change in the suite goes through the service set in SetUp.
class TransactionLogTest : public ProcedureHarness
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first; Service is set afterwards and names the service that every
        // ExecuteCommand and ChangeCase here addresses.
        ProcedureHarness::SetUp();
        Service = QStringLiteral("OzyService_GYB");
    }

    // A new msgid for the caller, as the engine asks for one.
    QString NewMsgid(const HarnessCaller& caller, const QString& infno)
    {
        // An empty msgid input leaves the procedure to issue one. OpName carries a name the client
        // picked, while the stored operator name is expected to come from the server's records.
        da::TDADataParameterArray inputs{{QStringLiteral("msgid"), QString()},
                                         {QStringLiteral("OpName"), QStringLiteral("别人的名字")},
                                         {QStringLiteral("GYBID"), infno}};
        da::TDADataParameterArray outputs;
        Services().ExecuteCommand(Service, QStringLiteral("Pro_GYB_Sys_Log_Insert"), inputs, outputs,
                                  caller.Info());
        // Outputs are searched by name without regard to case, not by position, and the first
        // msgid output found is returned.
        for (const auto& p : outputs)
            if (p.Name.compare(QStringLiteral("msgid"), Qt::CaseInsensitive) == 0)
                return rtl::VarToStr(p.Value);
        // ADD_FAILURE is not fatal, so the test goes on with an empty msgid and its later checks
        // report the failure.
        ADD_FAILURE() << "no msgid";
        return {};
    }
};

// Two servers on one database, four callers each, ten msgids a caller at once: every msgid is
// new, has the platform's form (unit, day, count) and its envelope row names the operator by
// the server's records, not by what the client sent. Sign-in rows are made once the same way,
// and card readings of one person at once replace each other whole.
TEST_P(TransactionLogTest, MsgidsAreUniqueAcrossProcesses)
{
    // A backend that is not available, or a fatal failure in SetUp, ends the test before any call
    // is made.
    if (IsSkipped() || HasFatalFailure())
        return;
    // The second server is opened with the same settings and so reaches the same database; its
    // DataServices play the part of another process.
    ozyserver::OzyServer second(m_settings, m_hasher);
    second.Open();
    // Eight threads of ten calls each give 2 * 4 * 10 = 80 expected msgids.
    constexpr int PerServer = 4;
    constexpr int Calls = 10;
    // One mutex guards both lists, because all eight threads append to them.
    std::mutex lock;
    QStringList msgids, errors;
    std::vector<std::thread> threads;
    for (int i = 0; i < 2 * PerServer; ++i)
        threads.emplace_back([&, i] {
            // Threads 0 to 3 call through the fixture's server and threads 4 to 7 through the
            // second one.
            ozyserver::DataServices& services = i < PerServer ? Services() : second.GetDataServices();
            // Each thread is its own session, S0 to S7, of the same operator.
            const ozyserver::CallerInfo caller = Officer(QStringLiteral("S%1").arg(i)).Info();
            for (int n = 0; n < Calls; ++n) {
                da::TDADataParameterArray inputs{{QStringLiteral("msgid"), QString()},
                                                 {QStringLiteral("GYBID"), QStringLiteral("1101")}};
                da::TDADataParameterArray outputs;
                // An exception is recorded and the thread carries on with its remaining calls. All
                // messages are reported together after the join.
                try {
                    services.ExecuteCommand(Service, QStringLiteral("Pro_GYB_Sys_Log_Insert"), inputs,
                                            outputs, caller);
                    const std::lock_guard<std::mutex> hold(lock);
                    // Here the msgid is taken as the first output parameter.
                    msgids << rtl::VarToStr(outputs.front().Value);
                } catch (const rtl::Exception& e) {
                    const std::lock_guard<std::mutex> hold(lock);
                    errors << e.Message();
                }
            }
        });
    // Every thread must finish before the counts are checked, or the lists could still be growing.
    for (std::thread& t : threads)
        t.join();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // A count of 80 before duplicates are removed shows that every call returned a msgid. The same
    // count after removeDuplicates shows no two are equal.
    EXPECT_EQ(msgids.size(), 2 * PerServer * Calls);
    msgids.removeDuplicates();
    EXPECT_EQ(msgids.size(), 2 * PerServer * Calls);
    // The expected form is a fixed prefix, then today's date as eight digits (yyyyMMdd), then
    // exactly ten more digits.
    const QRegularExpression form(QStringLiteral("^H42010000001%1\\d{10}$")
                                      .arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
    // Every msgid is checked against that form, and a mismatch prints the msgid that failed.
    for (const QString& msgid : msgids)
        EXPECT_TRUE(form.match(msgid).hasMatch()) << msgid.toStdString();
    // The table must hold 80 rows with 80 distinct msgids and one MakerKey per session, 8 in all.
    // The calls sent no operator, so the opter and opter_name checked here come from the server.
    EXPECT_EQ(Rows(QStringLiteral(
                  "SELECT COUNT(*), COUNT(DISTINCT msgid), MIN(opter), MAX(opter_name), "
                  "MIN(infno), COUNT(DISTINCT MakerKey) FROM GYB_InParam WHERE MakerKey LIKE 'S%'")),
              QStringList{Row({QString::number(2 * PerServer * Calls), QString::number(2 * PerServer * Calls),
                               QStringLiteral("yb01"), QStringLiteral("医保专员"), QStringLiteral("1101"),
                               QString::number(2 * PerServer)})});

    // A cashier at eight desks at once gets one sign-in row.
    threads.clear();
    // Sessions T0 to T7 all belong to operator sf02 and carry no access rights.
    for (int i = 0; i < 2 * PerServer; ++i)
        threads.emplace_back([&, i] {
            ozyserver::DataServices& services = i < PerServer ? Services() : second.GetDataServices();
            // The inputs are left empty, so the operator is taken from the caller info alone.
            da::TDADataParameterArray inputs, outputs;
            try {
                services.ExecuteCommand(
                    Service, QStringLiteral("Pro_GYB_Sys_Login_Insert"), inputs, outputs,
                    Officer(QStringLiteral("T%1").arg(i), QStringLiteral("sf02"), {}).Info());
            } catch (const rtl::Exception& e) {
                const std::lock_guard<std::mutex> hold(lock);
                errors << e.Message();
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // Exactly one row is expected, with login_sign 2, the state a freshly made sign-in row has in
    // the sign-in test below.
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT COUNT(*), MIN(login_sign) FROM GYB_Sys_Login WHERE opter_no = 'sf02'")),
        QStringList{QStringLiteral("1|2")});
    // And eight desks reading one card at once each replace the person's insurance rows whole.
    threads.clear();
    // In this round each thread sends a card reading for the same person, again split across both
    // servers.
    for (int i = 0; i < 2 * PerServer; ++i)
        threads.emplace_back([&, i] {
            ozyserver::DataServices& services = i < PerServer ? Services() : second.GetDataServices();
            // The %1 placeholder in the row template receives the insurance type, and the two
            // other fields are the same in every row.
            const QString row =
                QStringLiteral("<Row><insutype>%1</insutype><insuplc_admdvs>420100</insuplc_admdvs>"
                               "<psn_insu_stas>1</psn_insu_stas></Row>");
            // Thread i sends two rows with insurance types "31i" and "39i"; thread 3, for example,
            // sends 313 and 393.
            da::TDADataParameterArray inputs{
                {QStringLiteral("psn_no"), QStringLiteral("42010000000000000011")},
                {QStringLiteral("xml"),
                 QStringLiteral("<XMLData>%1%2</XMLData>")
                     .arg(row.arg(QStringLiteral("31%1").arg(i)), row.arg(QStringLiteral("39%1").arg(i)))}};
            da::TDADataParameterArray outputs;
            try {
                services.ExecuteCommand(
                    Service, QStringLiteral("Pro_GYB_Pat_Insu_Insert"), inputs, outputs,
                    Officer(QStringLiteral("U%1").arg(i), QStringLiteral("sf02"), {}).Info());
            } catch (const rtl::Exception& e) {
                const std::lock_guard<std::mutex> hold(lock);
                errors << e.Message();
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // The third character of insutype is the thread index. Two rows sharing one such character,
    // e.g. 315 and 395 from thread 5, show that the final rows all come from a single reading and
    // that readings never mix.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT substr(insutype, 3, 1)) FROM GYB_Pat_Insu "
                                  "WHERE psn_no = '42010000000000000011'")),
              QStringList{QStringLiteral("2|1")});
}

// The envelope and its reply belong to the session that made the msgid; both come from the
// procedure; the platform key goes nowhere; once the reply is stored the request stands.
TEST_P(TransactionLogTest, OnlyTheMakerWritesItsEnvelope)
{
    // Skipped backends and fatal SetUp failures stop the test here.
    if (IsSkipped() || HasFatalFailure())
        return;
    const HarnessCaller maker = Officer(QStringLiteral("A"));
    const HarnessCaller other = Officer(QStringLiteral("B")); // the same operator at another desk
    // The administrator copy has the maker's session but IsAdmin set, so the refusals below cover
    // administrators as well.
    HarnessCaller admin = maker; // rights aside, the rule holds for administrators too
    admin.IsAdmin = true;
    // Session A makes the msgid with infno 2201. After this call the envelope row exists with its
    // filled-in columns still empty.
    const QString msgid = NewMsgid(maker, QStringLiteral("2201"));
    const QString envelope =
        QStringLiteral("SELECT infno, opter, sign_no, fixmedins_code, psn_no, omsgid FROM "
                       "GYB_InParam WHERE msgid = '%1'")
            .arg(msgid);
    const QString reply =
        QStringLiteral("SELECT msgid, infcode, err_msg, output FROM GYB_OutParam WHERE msgid = '%1'")
            .arg(msgid);
    // The input JSON carries psn_no, which the filled row shows copied into the envelope's own
    // psn_no column.
    const QString input = QStringLiteral(R"({"data":{"psn_no":"42010000000000000011","insutype":"310"}})");
    const HarnessValues key{{"msgid", msgid}};
    // blank is the envelope right after the msgid is made. filled is how it looks after the
    // maker's update, with omsgid still empty.
    const QStringList blank{Row({"2201", "yb01", "", "", "", ""})};
    const QStringList filled{Row({"2201", "yb01", "S1", "H42010000001", "42010000000000000011", ""})};
    // The cases run in order and build on each other. A refused change must leave its After rows
    // as they were. The two Insert refusals name the procedure, so rows of either table arise only
    // through Pro_GYB_Sys_Log_Insert. The request is refused further changes only after the reply
    // has been stored.
    RunCases({
        ChangeCase("another session may not fill it", other, HarnessAction::Update, Envelope,
                   {{"sign_no", "S1"}}, key, "不是本次登录发出的", {{envelope, blank}}),
        ChangeCase("nor reply to it", other, HarnessAction::Update, Reply, {{"infcode", "0"}}, key,
                   "不是本次登录发出的", {{reply, {Row({msgid, "", "", ""})}}}),
        ChangeCase("replies come from the procedure too", admin, HarnessAction::Insert, Reply,
                   {{"msgid", "X1"}, {"infcode", "0"}}, {}, "Pro_GYB_Sys_Log_Insert",
                   {{QStringLiteral("SELECT COUNT(*) FROM GYB_OutParam WHERE msgid = 'X1'"), {"0"}}}),
        ChangeCase("the server's members are not the client's", maker, HarnessAction::Update, Envelope,
                   {{"opter", "sf01"}}, key, "只读", {{envelope, blank}}),
        ChangeCase("envelopes come from the procedure only", admin, HarnessAction::Insert, Envelope,
                   {{"msgid", "X1"}, {"sign_no", "S1"}}, {}, "Pro_GYB_Sys_Log_Insert",
                   {{QStringLiteral("SELECT COUNT(*) FROM GYB_InParam WHERE msgid = 'X1'"), {"0"}}}),
        ChangeCase("the maker fills it; the key is dropped and the person read from the input", maker,
                   HarnessAction::Update, Envelope,
                   {{"sign_no", "S1"},
                    {"fixmedins_code", "H42010000001"},
                    {"cainfo", "SECRET-KEY"},
                    {"input", input}},
                   key, "", {{envelope, filled}}),
        ChangeCase("and stores the reply", maker, HarnessAction::Update, Reply,
                   {{"infcode", "-1"}, {"err_msg", "参保人已登记"}}, key, "",
                   {{reply, {Row({msgid, "-1", "参保人已登记", ""})}}}),
        ChangeCase("and completes it", maker, HarnessAction::Update, Reply, {{"output", "{}"}}, key, "",
                   {{reply, {Row({msgid, "-1", "参保人已登记", "{}"})}}}),
        ChangeCase("a replied request stands", maker, HarnessAction::Update, Envelope, {{"sign_no", "S2"}},
                   key, "已有应答", {{envelope, filled}}),
        ChangeCase("the log is not deleted", admin, HarnessAction::Delete, Reply, {}, key, "不能删除",
                   {{reply, {Row({msgid, "-1", "参保人已登记", "{}"})}}}),
    });
    // The key the maker sent as cainfo reads back as null, so it was dropped and not stored.
    EXPECT_EQ(ReadColumn(Envelope, key, maker, QStringLiteral("cainfo")),
              QStringList{QStringLiteral("<null>")});
    // The key also appears nowhere in any stored input text.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM GYB_InParam WHERE input LIKE '%SECRET-KEY%'")),
              QStringList{QStringLiteral("0")});
    // Nor does it reach the change log, either as a new value or as an old one.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM Sys_ChangeLog WHERE NewValues LIKE '%SECRET-KEY%' OR "
                                  "OldValues LIKE '%SECRET-KEY%'")),
              QStringList{QStringLiteral("0")});
}

// The demo's week as the administrators read it: each request's outcome, and the settlement a
// later reversal took back; a reversal that failed takes nothing back. Others may not read it.
TEST_P(TransactionLogTest, LogShowsOutcomesAndReversalsToAdministrators)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // Operator admin here has access 10 and IsAdmin left unset.
    HarnessCaller admin = Officer(QStringLiteral("M"), QStringLiteral("admin"), {QStringLiteral("10")});
    const QString log = QStringLiteral("GYB_Sys_Log");
    // The lambda reads one column across every log row and joins the cells with spaces, so both
    // the order of the rows and their count matter.
    auto column = [&](const QString& name) { return ReadColumn(log, {}, admin, name).join(u' '); };
    // The demo holds 18 log rows, in this order.
    EXPECT_EQ(
        column(QStringLiteral("infno")),
        QStringLiteral("9001 1101 9001 1101 1101 9001 1101 9001 1101 2201 9001 1101 2207 9001 1101 2601 "
                       "9001 1101"));
    // The tenth row, the 2201 request, has no reply; its outcome differs from both success and
    // failure.
    EXPECT_EQ(column(QStringLiteral("Outcome")),
              QStringLiteral("成功 成功 成功 成功 失败 成功 成功 成功 成功 无应答 成功 "
                             "成功 成功 成功 成功 成功 成功 成功"));
    // Only the 13th row, the 2207 settlement, is marked as reversed.
    EXPECT_EQ(column(QStringLiteral("Reversed")), QStringLiteral("0 0 0 0 0 0 0 0 0 0 0 0 1 0 0 0 0 0"));
    // After runs of spaces are collapsed, only two cells are not empty: one error message and one
    // null, which ReadColumn renders as "<null>".
    EXPECT_EQ(column(QStringLiteral("err_msg")).simplified(), QStringLiteral("人员信息不存在 <null>"));

    // A reversal of a new settlement that the platform refused, then one it accepted.
    const HarnessCaller desk = Officer(QStringLiteral("D"));
    // A reply with infcode 0 makes this new settlement a successful one.
    const QString settled = NewMsgid(desk, QStringLiteral("2207"));
    RunCase(ChangeCase("the settlement's reply", desk, HarnessAction::Update, Reply, {{"infcode", "0"}},
                       {{"msgid", settled}}, "", {}));
    // Each reversal gets a new 2601 msgid. Its envelope input names the settlement through omsgid
    // and oinfno, and its reply then carries the given infcode.
    auto reverse = [&](const QString& infcode) {
        const QString msgid = NewMsgid(desk, QStringLiteral("2601"));
        RunCase(ChangeCase(
            "the reversal's request", desk, HarnessAction::Update, Envelope,
            {{"input",
              QStringLiteral(R"({"data":{"psn_no":"P1","omsgid":"%1","oinfno":"2207"}})").arg(settled)}},
            {{"msgid", msgid}}, "", {}));
        RunCase(ChangeCase("the reversal's reply", desk, HarnessAction::Update, Reply, {{"infcode", infcode}},
                           {{"msgid", msgid}}, "", {}));
    };
    // This query lists session D's reversal envelopes ordered by msgid, showing the omsgid and
    // psn_no the server read from each input.
    const QString reversedOf =
        QStringLiteral("SELECT omsgid, psn_no FROM GYB_InParam WHERE infno = '2601' AND "
                       "MakerKey = 'D' ORDER BY msgid");
    reverse(QStringLiteral("-1"));
    // After the refused reversal there is one reversal envelope, pointing at the settlement for
    // person P1.
    EXPECT_EQ(Rows(reversedOf), QStringList{Row({settled, "P1"})});
    // mid(18) skips the demo rows. The new settlement and its refused reversal both read 0, so a
    // failed reversal takes nothing back.
    EXPECT_EQ(ReadColumn(log, {}, admin, QStringLiteral("Reversed")).mid(18), (QStringList{"0", "0"}));
    reverse(QStringLiteral("0"));
    // Once the second reversal is accepted there are three new rows, and the first of them, the
    // settlement, reads 1.
    EXPECT_EQ(ReadColumn(log, {}, admin, QStringLiteral("Reversed")).mid(18), (QStringList{"1", "0", "0"}));

    // The two readers are an officer with the default rights and a cashier with none; both are
    // refused.
    for (const HarnessCaller& reader :
         {Officer(QStringLiteral("Y")), Officer(QStringLiteral("Z"), QStringLiteral("sf01"), {})}) {
        // A refused read returns a single cell starting with "refused: " rather than throwing.
        const QStringList refused = ReadColumn(log, {}, reader, QStringLiteral("msgid"));
        ASSERT_EQ(refused.size(), 1);
        EXPECT_TRUE(refused.front().startsWith(QStringLiteral("refused: "))) << refused.front().toStdString();
    }
}

// Every counter signs in: the row is made once, and each operator changes only their own; the
// server stamps the sign-in with its own clock.
TEST_P(TransactionLogTest, SignInRowsAreTheOperatorsOwn)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // The cashier has no access rights; the officer is a different operator, yb01.
    const HarnessCaller cashier = Officer(QStringLiteral("C"), QStringLiteral("sf01"), {});
    const HarnessCaller officer = Officer(QStringLiteral("O"));
    // The last column shows only whether sign_in_time is set, since its value comes from the
    // server's clock.
    const QString rows =
        QStringLiteral("SELECT opter_no, login_sign, sign_no, sign_time, sign_out_time, mac, "
                       "CASE WHEN sign_in_time IS NULL THEN 'no' ELSE 'stamped' END FROM "
                       "GYB_Sys_Login WHERE opter_no = 'sf01'");
    const HarnessValues own{{"opter_no", "sf01"}};
    // The cases run in order on one row. The first call creates it with login_sign 2, and the
    // second leaves it single. A third call naming another operator is refused. mac is written
    // through the sign-in input table. The officer cannot touch the cashier's row. login_sign
    // accepts only 1 or 2. The sign-in reply sets sign_no, sign_time and login_sign 1, and the
    // server stamps sign_in_time. The client may not set sign_in_time itself. Sign-out records its
    // time as sign_out_time and leaves sign_time as it was.
    RunCases({
        Call("a row for a cashier", cashier, QStringLiteral("Pro_GYB_Sys_Login_Insert"),
             {{"opter_no", "sf01"}}, {}, {{rows, {Row({"sf01", "2", "", "", "", "", "no"})}}}),
        Call("made once", cashier, QStringLiteral("Pro_GYB_Sys_Login_Insert"), {}, {},
             {{rows, {Row({"sf01", "2", "", "", "", "", "no"})}}}),
        Call("only for oneself", cashier, QStringLiteral("Pro_GYB_Sys_Login_Insert"), {{"opter_no", "yb01"}},
             "与当前登录不符", {}),
        ChangeCase("the sign-in's input", cashier, HarnessAction::Update,
                   QStringLiteral("GYB_SignIn_InParam"), {{"mac", "00-16-3E-00-00-09"}}, own, "",
                   {{rows, {Row({"sf01", "2", "", "", "", "00-16-3E-00-00-09", "no"})}}}),
        ChangeCase("not someone else's", officer, HarnessAction::Update,
                   QStringLiteral("GYB_SignIn_OutParam"), {{"sign_no", "FORGED"}, {"login_sign", "1"}}, own,
                   "只能修改本人", {{rows, {Row({"sf01", "2", "", "", "", "00-16-3E-00-00-09", "no"})}}}),
        ChangeCase("a sign state is 1 or 2", cashier, HarnessAction::Update,
                   QStringLiteral("GYB_SignIn_OutParam"), {{"login_sign", "3"}}, own, "1（签到）或 2（签退）",
                   {}),
        ChangeCase(
            "the reply of 9001, then its mark", cashier, HarnessAction::Update,
            QStringLiteral("GYB_SignIn_OutParam"),
            {{"sign_no", "420100S1"}, {"sign_time", "2026-12-16 08:00:00"}, {"login_sign", "1"}}, own, "",
            {{rows,
              {Row({"sf01", "1", "420100S1", "2026-12-16 08:00:00", "", "00-16-3E-00-00-09", "stamped"})}}}),
        ChangeCase("the client's clock is not the server's", cashier, HarnessAction::Update,
                   QStringLiteral("GYB_SignIn_OutParam"), {{"sign_in_time", "2026-01-01 00:00:00"}}, own,
                   "只读", {}),
        ChangeCase("the reply of 9002 keeps the sign-in's time", cashier, HarnessAction::Update,
                   QStringLiteral("GYB_SignOut_OutParam"),
                   {{"sign_time", "2026-12-16 18:00:00"}, {"login_sign", "2"}}, own, "",
                   {{rows,
                     {Row({"sf01", "2", "420100S1", "2026-12-16 08:00:00", "2026-12-16 18:00:00",
                           "00-16-3E-00-00-09", "stamped"})}}}),
    });
}

// A card reading replaces the person's rows of each table with the record text's; a column
// the table lacks, another person's row or a bad text changes nothing.
TEST_P(TransactionLogTest, CardReadingsReplaceThePersonsRows)
{
    // Skipped backends and fatal SetUp failures stop the test here.
    if (IsSkipped() || HasFatalFailure())
        return;
    const HarnessCaller desk = Officer(QStringLiteral("R"), QStringLiteral("sf01"), {});
    const QString person = QStringLiteral("42010000000000000011");
    // balc is multiplied by ten and cast to an integer so amounts compare as text: 1200.0 becomes
    // 12000 and 12.5 becomes 125.
    const QString insu = QStringLiteral(
        "SELECT psn_no, insutype, insuplc_admdvs, CAST(balc * 10 AS INTEGER), psn_insu_stas, emp_name "
        "FROM GYB_Pat_Insu WHERE psn_no = '42010000000000000011' ORDER BY insutype");
    // The query covers both the person the demo already has and the one the cases below create.
    const QString pat = QStringLiteral("SELECT psn_no, psn_name, gend, brdy FROM GYB_Pat WHERE psn_no IN "
                                       "('42010000000000000011', '42010000000000000099') ORDER BY psn_no");
    // This counts the identity rows of a different person, the one whose rows the last case
    // removes.
    const QString idet =
        QStringLiteral("SELECT COUNT(*) FROM GYB_Pat_Idet WHERE psn_no = '42010000000000000018'");
    // two is the demo's starting state for the person. Every refused case must leave exactly these
    // rows.
    const QStringList two{Row({person, "310", "420100", "12000", "1", "演示科技有限公司"}),
                          Row({person, "390", "420102", "0", "1", ""})};
    const QStringList one{Row({person, "310", "420100", "125", "9", "新单位"})};
    auto xml = [](const QString& rows) { return QStringLiteral("<XMLData>%1</XMLData>").arg(rows); };
    // In the row template, %1 is the row's own psn_no and %2 an extra element. psn_type is sent as
    // an explicit null element.
    const QString insuRow =
        QStringLiteral("<Row><psn_no>%1</psn_no><insutype>310</insutype><insuplc_admdvs>420100"
                       "</insuplc_admdvs><balc>12.5000</balc><psn_insu_stas>9</psn_insu_stas>"
                       "<emp_name>新单位</emp_name><psn_type null=\"true\"/>%2</Row>");
    const QString insuProc = QStringLiteral("Pro_GYB_Pat_Insu_Insert");
    // The first five cases are refused and change nothing: an unknown column, a row of another
    // person, an empty person number, unclosed text, and a balance too large for the column. Next,
    // one row replaces both. Pro_GYB_Pat_Insert then adds a person. A second reading replaces that
    // person whole: gend, which it omits, becomes empty; PSN_NAME in capitals still sets psn_name;
    // and psn_no is taken from the parameter. An empty reading removes all the person's identity
    // rows.
    RunCases({
        Call("a column the table lacks", desk, insuProc,
             {{"psn_no", person}, {"xml", xml(insuRow.arg(person, "<secret>x</secret>"))}},
             "没有的字段 secret", {{insu, two}}),
        Call("another person's row", desk, insuProc,
             {{"psn_no", person}, {"xml", xml(insuRow.arg(QStringLiteral("42010000000000000022"), ""))}},
             "属于人员 42010000000000000022", {{insu, two}}),
        Call("no person", desk, insuProc, {{"psn_no", ""}, {"xml", xml(insuRow.arg(person, ""))}},
             "缺少人员编号", {{insu, two}}),
        Call("not a record text", desk, insuProc, {{"psn_no", person}, {"xml", "<XMLData><Row>"}}, "格式错误",
             {{insu, two}}),
        Call("a number that does not fit", desk, insuProc,
             {{"psn_no", person}, {"xml", xml(insuRow.arg(person, "").replace("12.5000", "99999999999"))}},
             "超出范围", {{insu, two}}),
        Call("two insurance rows become one", desk, insuProc,
             {{"psn_no", person}, {"xml", xml(insuRow.arg(person, ""))}}, {}, {{insu, one}}),
        Call("the person, new", desk, QStringLiteral("Pro_GYB_Pat_Insert"),
             {{"psn_no", "42010000000000000099"},
              {"xml", xml("<Row><psn_no>42010000000000000099</psn_no><psn_name>新人</psn_name><gend>1</"
                          "gend></Row>")}},
             {},
             {{pat,
               {Row({person, "张伟", "1", "1981-01-01"}), Row({"42010000000000000099", "新人", "1", ""})}}}),
        Call("and again, replaced", desk, QStringLiteral("Pro_GYB_Pat_Insert"),
             {{"psn_no", "42010000000000000099"},
              {"xml", xml("<Row><PSN_NAME>新人乙</PSN_NAME><brdy>2000-01-01</brdy></Row>")}},
             {},
             {{pat,
               {Row({person, "张伟", "1", "1981-01-01"}),
                Row({"42010000000000000099", "新人乙", "", "2000-01-01"})}}}),
        Call("no identity rows any more", desk, QStringLiteral("Pro_GYB_Pat_Idet_Insert"),
             {{"psn_no", "42010000000000000018"}, {"xml", xml("")}}, {}, {{idet, {"0"}}}),
    });
}

// The demo database holds each person of the simulated platform as a card reading gives it, and
// each is a demo patient (certno the IDCode, the same sex), so a reading at a desk finds the
// person the server already knows; the card in the reader is the insured inpatient's.
TEST_P(TransactionLogTest, DemoPersonsAreThePlatformsPersons)
{
    // Skipped backends and fatal SetUp failures stop the test here.
    if (IsSkipped() || HasFatalFailure())
        return;
    // The simulated platform's demo state is the reference that the database contents are compared
    // against.
    const rtl::TJson state = TGYBPlatform::DemoState();
    // cells reads the named members in the order given. For balc the decimal point is dropped, so
    // "12.50" becomes 1250, matching the query's balc * 100.
    auto cells = [](const rtl::TJson& row, std::initializer_list<const char*> members) {
        QStringList out;
        for (const char* m : members) {
            const rtl::TJson& v = row[QString::fromUtf8(m)];
            // Amounts as hundredths, as the query below gives them.
            out << (qstrcmp(m, "balc") == 0 ? QString::number(v.Text().remove(u'.').toLongLong()) : v.Text());
        }
        return out.join(u'|');
    };
    // Rows as one sorted text, so that a difference reads as text.
    auto text = [](QStringList list) {
        // The list is taken by value, so sorting changes only the copy.
        list.sort();
        return list.join(u'\n').toStdString();
    };
    // rows turns each element of a JSON list into one joined row of the named members.
    auto rows = [&](const rtl::TJson& list, std::initializer_list<const char*> members) {
        QStringList out;
        for (const rtl::TJson& row : list.Elements())
            out << cells(row, members);
        return text(out);
    };
    int persons = 0;
    for (const rtl::TJson& person : state[QStringLiteral("persons")].Elements()) {
        const rtl::TJson& base = person[QStringLiteral("baseinfo")];
        // The person's number is bound to every ? placeholder in the queries that follow.
        const QVariantList psn{base[QStringLiteral("psn_no")].Text()};
        auto db = [&](const char* sql) { return text(Rows(QString::fromUtf8(sql), psn)); };
        // The trace names the person in any failure reported inside this loop.
        SCOPED_TRACE(base[QStringLiteral("psn_name")].Text().toStdString());
        // The count is compared afterwards with the number of GYB_Pat rows.
        ++persons;
        // The base record must match the baseinfo member for member, including age.
        EXPECT_EQ(db("SELECT psn_no, psn_cert_type, certno, psn_name, gend, naty, brdy, age FROM GYB_Pat "
                     "WHERE psn_no = ?"),
                  text({cells(base, {"psn_no", "psn_cert_type", "certno", "psn_name", "gend", "naty", "brdy",
                                     "age"})}));
        // Insurance rows are compared as sorted sets, so their order in the database does not
        // matter.
        EXPECT_EQ(
            db("SELECT insutype, insuplc_admdvs, CAST(balc * 100 AS INTEGER), psn_type, psn_insu_stas, "
               "psn_insu_date, paus_insu_date, cvlserv_flag, emp_name FROM GYB_Pat_Insu WHERE psn_no = ?"),
            rows(person[QStringLiteral("insuinfo")],
                 {"insutype", "insuplc_admdvs", "balc", "psn_type", "psn_insu_stas", "psn_insu_date",
                  "paus_insu_date", "cvlserv_flag", "emp_name"}));
        // Identity rows are compared the same way, against the idetinfo list.
        EXPECT_EQ(db("SELECT psn_idet_type, psn_type_lv, memo, begntime, endtime FROM GYB_Pat_Idet "
                     "WHERE psn_no = ?"),
                  rows(person[QStringLiteral("idetinfo")],
                       {"psn_idet_type", "psn_type_lv", "memo", "begntime", "endtime"}));
        // Rows for opsp diseases are compared against the opsp list.
        EXPECT_EQ(
            db("SELECT opsp_dise_code, opsp_dise_name, begndate, enddate FROM GYB_Pat_Opsp WHERE psn_no = ?"),
            rows(person[QStringLiteral("opsp")],
                 {"opsp_dise_code", "opsp_dise_name", "begndate", "enddate"}));
        // The demo patient of that name: registrations and stays alike.
        const QString name = base[QStringLiteral("psn_name")].Text();
        // A gend of "1" maps to the first sex label; any other value maps to the second.
        const QString sex = base[QStringLiteral("gend")].Text() == QLatin1String("1") ? QStringLiteral("男")
                                                                                      : QStringLiteral("女");
        // Registrations and inpatient records of that name are pooled, and DISTINCT must leave a
        // single pair. So every such record carries the person's certno as IDCode and the matching
        // sex. The name is bound once for each placeholder.
        EXPECT_EQ(
            text(Rows(QStringLiteral("SELECT DISTINCT IDCode, Sex FROM (SELECT IDCode, Sex FROM Clin_Reg "
                                     "WHERE PatientName = ? UNION ALL SELECT IDCode, Sex FROM Hosp_Patient "
                                     "WHERE PatientName = ?) p"),
                      {name, name})),
            text({Row({base[QStringLiteral("certno")].Text(), sex})}));
    }
    // No person that only the server knows.
    EXPECT_EQ(text(Rows(QStringLiteral("SELECT COUNT(*) FROM GYB_Pat"))), std::to_string(persons));
    // The demo state holds five persons.
    EXPECT_EQ(persons, 5);
    // Inpatient 2026000018's IDCode must equal the card member of the demo state, and its patient
    // type must be 10.
    EXPECT_EQ(text(Rows(QStringLiteral(
                  "SELECT IDCode, PatientTypeID FROM Hosp_Patient WHERE HospID = '2026000018'"))),
              text({Row({state[QStringLiteral("card")].Text(), QStringLiteral("10")})}));
}

// Replies are kept on the record they answer, detail replies are new rows the server numbers
// and never changes, inputs are read by their key, and the dictionaries read the code table.
TEST_P(TransactionLogTest, RecordsKeepRepliesAndDictionariesReadTheCodes)
{
    // Skipped backends and fatal SetUp failures stop the test here.
    if (IsSkipped() || HasFatalFailure())
        return;
    // The fixture adds registration 5 and a doctor row for it, which the cases and reads below
    // rely on.
    LoadFixture({{QStringLiteral("INSERT INTO GYB_Clin_Reg (reg_id, ClinID, psn_no, insutype) VALUES "
                                 "(5, '202611300001', '42010000000000000011', '310')"),
                  QStringLiteral("INSERT INTO GYB_Clin_Doctor (reg_id, psn_no, med_type, dise_codg) VALUES "
                                 "(5, '42010000000000000011', '14', 'M01600')")},
                 {}});
    // The desk caller and root share session K. Only root is an administrator.
    const HarnessCaller desk = Officer(QStringLiteral("K"), QStringLiteral("sf01"), {});
    HarnessCaller root = Officer(QStringLiteral("K"), QStringLiteral("admin"), {});
    root.IsAdmin = true;
    const QString reg = QStringLiteral(
        "SELECT reg_id, psn_no, mdtrt_id, ipt_otp_no, reg_sign FROM GYB_Clin_Reg ORDER BY reg_id");
    // Amounts are multiplied by ten and summed, so the two fund items 12 and 3 give (12 + 3) * 10
    // = 150.
    const QString pays =
        QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT RecID), MIN(balc_id), MIN(fund_pay_type), "
                       "CAST(SUM(fund_payamt) * 10 AS INTEGER) FROM GYB_Clin_Pay");
    const HarnessValues regKey{{"reg_id", 5}};
    // Each pay inserts a fund item with RecID left null, so the server assigns the number.
    auto pay = [&](std::string name, int amount) {
        return ChangeCase(
            std::move(name), desk, HarnessAction::Insert, QStringLiteral("GYB_Clin_BalcPay_OutData"),
            {{"RecID", rtl::Null()}, {"balc_id", 7}, {"fund_pay_type", "310100"}, {"fund_payamt", amount}},
            {}, "", {});
    };
    // The 2201 reply is written onto registration 5 and leaves reg_sign at 0. The cancel input
    // then sets reg_sign to 1, but its psn_no is read-only. The two fund items get distinct
    // RecIDs, and deleting item 1 is refused even for root, leaving both items and the sum of 150.
    RunCases({
        ChangeCase("the reply of 2201 onto the registration", desk, HarnessAction::Update,
                   QStringLiteral("GYB_Clin_Reg_OutParam"),
                   {{"mdtrt_id", "420100M5"}, {"ipt_otp_no", "202611300001"}}, regKey, "",
                   {{reg, {Row({"5", "42010000000000000011", "420100M5", "202611300001", "0"})}}}),
        ChangeCase("its mark", desk, HarnessAction::Update, QStringLiteral("GYB_Clin_RegCancel_InParam"),
                   {{"reg_sign", "1"}}, regKey, "",
                   {{reg, {Row({"5", "42010000000000000011", "420100M5", "202611300001", "1"})}}}),
        ChangeCase("but not what was sent", desk, HarnessAction::Update,
                   QStringLiteral("GYB_Clin_RegCancel_InParam"), {{"psn_no", "X"}}, regKey, "只读", {}),
        pay("a fund item", 12),
        pay("another, numbered apart", 3),
        ChangeCase("a kept item stands, for administrators too", root, HarnessAction::Delete,
                   QStringLiteral("GYB_Clin_BalcPay_OutData"), {}, {{"RecID", 1}}, "不能修改或删除",
                   {{pays, {Row({"2", "2", "7", "310100", "150"})}}}),
    });
    // codes reads the value column of a dictionary, with optional parameters, as one
    // space-separated text.
    auto codes = [&](const QString& table, HarnessValues params = {}) {
        return ReadColumn(table, params, desk, QStringLiteral("value")).join(u' ');
    };
    // The doctor row is found through the RegID parameter 5 and returns the diagnosis code the
    // fixture inserted.
    EXPECT_EQ(
        ReadColumn(QStringLiteral("GYB_Clin_Doctor"), {{"RegID", 5}}, desk, QStringLiteral("dise_codg")),
        QStringList{QStringLiteral("M01600")});
    // Codes and their labels come back in the same order, one label per code.
    EXPECT_EQ(codes(QStringLiteral("d_gend")), QStringLiteral("1 2 9"));
    EXPECT_EQ(ReadColumn(QStringLiteral("d_gend"), {}, desk, QStringLiteral("label")),
              (QStringList{"男性", "女性", "未说明性别"}));
    EXPECT_EQ(codes(QStringLiteral("d_med_type_clin")), QStringLiteral("11 14"));
    EXPECT_EQ(codes(QStringLiteral("d_med_type_hosp")), QStringLiteral("21"));
    // FilterText narrows d_base_dict to the matching codes.
    EXPECT_EQ(codes(QStringLiteral("d_base_dict"), {{"FilterText", "gen"}}), QStringLiteral("1 2 9"));
    EXPECT_EQ(codes(QStringLiteral("d_base_dict"), {{"FilterText", "居民"}}),
              QStringLiteral("390100 390 02 01 1501"));
    // A percent sign matches nothing, so the filter text does not act as a wildcard that matches
    // all codes.
    EXPECT_EQ(codes(QStringLiteral("d_base_dict"), {{"FilterText", "%"}}), QString());
}

// The tables and procedures the engine opens by name, with the parameters it sets; a field
// the platform never sees carries GYBSign=False.
TEST(GYBDefinitions, TablesTheEngineOpens)
{
    // This check needs no database, only the built-in definitions, so it is a plain test run once
    // rather than once per backend.
    const ozyserver::DataDefinitions definitions = ozyserver::DataDefinitions::BuiltIn();
    const ozyserver::ServiceDefinition* gyb = definitions.FindService(QStringLiteral("OzyService_GYB"));
    ASSERT_NE(gyb, nullptr);
    // Each entry names a table and the parameters it must declare; an empty list checks only that
    // the table exists.
    const std::vector<std::pair<const char*, QStringList>> tables = {
        {"GYB_InParam", {"msgid"}},
        {"GYB_OutParam", {"msgid"}},
        {"GYB_Sys_Login", {}},
        {"GYB_SignIn_InParam", {"opter_no"}},
        {"GYB_SignIn_OutParam", {"opter_no"}},
        {"GYB_SignOut_InParam", {"opter_no"}},
        {"GYB_SignOut_OutParam", {"opter_no"}},
        {"GYB_Sys_Log", {}},
        {"GYB_Clin_Reg", {}},
        {"GYB_Clin_Reg_OutParam", {"reg_id"}},
        {"GYB_Clin_RegCancel_InParam", {"reg_id"}},
        {"GYB_Clin_Doctor", {"regid"}},
        {"GYB_Clin_Diagn", {"regid"}},
        {"GYB_Clin_FeeDetail_InData", {"regid", "recipeidlist", "opid", "chrg_bchno"}},
        {"GYB_Clin_FeeDetail_OutData", {}},
        {"GYB_Clin_FeeDetailCancel_InParam", {"balc_id"}},
        {"GYB_Clin_BalcMaster_InParam", {"balc_id"}},
        {"GYB_Clin_BalcMaster_OutParam", {"balc_id"}},
        {"GYB_Clin_BalcPay_OutData", {}},
        {"GYB_Clin_FeeMaster_InParam", {"fee_id"}},
        {"GYB_Clin_FeeMaster_OutParam", {"fee_id"}},
        {"GYB_Clin_FeePay_OutData", {}},
        {"GYB_Clin_FeeCancel_InParam", {"fee_id"}},
        {"GYB_Clin_FeeCancel_OutParam", {"fee_id"}},
        {"GYB_Fee_Cancel_InParam", {}},
        {"GYB_Hosp_FeeDetail_InData", {"hospid", "opid"}},
        {"GYB_Hosp_FeeDetail_OutData", {}},
        {"GYB_Hosp_FeeDetailCancel_InParam", {"ipt_no"}},
        {"GYB_Hosp_BalcMaster_InParam", {"balc_id"}},
        {"GYB_Hosp_BalcMaster_OutParam", {"balc_id"}},
        {"GYB_Hosp_BalcPay_OutData", {}},
        {"GYB_Hosp_FeeMaster_InParam", {"fee_id"}},
        {"GYB_Hosp_FeeMaster_OutParam", {"fee_id"}},
        {"GYB_Hosp_FeePay_OutData", {}},
        {"GYB_Hosp_FeeCancel_InParam", {"fee_id"}},
        {"GYB_Hosp_FeeCancel_OutParam", {"fee_id"}},
        {"GYB_Hosp_Reg", {"ipt_no"}},
        {"GYB_Hosp_Diagn", {}},
        {"GYB_Hosp_Reg_OutParam", {"ipt_no"}},
        {"GYB_Hosp_RegCancel_InParam", {"ipt_no"}},
        {"GYB_Hosp_RegOut_InParam", {"ipt_no"}},
        {"GYB_Pat_InParam", {}},
        {"GYB_Pat", {}},
        {"GYB_Pat_Insu", {}},
        {"GYB_Pat_Idet", {}},
        {"GYB_Clin_FeePrint_InParam", {"fee_id"}},
        {"GYB_Hosp_FeePrint_InParam", {"fee_id"}},
        {"GYB_Txt_InParam", {"listtypeid"}},
        {"GYB_Txt_OutParam", {}},
        {"GYB_Txt_Download_InParam", {}},
        {"GYB_Fee_Apply_InData", {"applyid"}},
        {"GYB_Fee_Remote_Apply_InParam", {"applyid"}},
        {"GYB_Fee_Remote_Apply_OutParam", {"applyid"}},
        {"GYB_Fee_Remote_ApplyCancel_InParam", {"applyid"}},
        {"GYB_Pat_Opsp_InParam", {}},
        {"GYB_Pat_Opsp_OutData", {}},
        {"GYB_Sys_Log_InParam", {}},
        {"d_base_dict", {"filtertext"}}};
    // A missing table stops the test. A missing parameter is reported along with the table's name.
    for (const auto& [name, params] : tables) {
        const ozyserver::TableDefinition* table = gyb->FindTable(QString::fromLatin1(name));
        ASSERT_NE(table, nullptr) << name;
        for (const QString& p : params)
            EXPECT_NE(table->FindParam(p), nullptr) << name << " " << p.toStdString();
    }
    // Tables whose names begin with d_ are counted, and there must be 36 of them.
    int dictionaries = 0;
    for (const auto& t : gyb->Tables)
        dictionaries += t.Name.startsWith(QLatin1String("d_")) ? 1 : 0;
    EXPECT_EQ(dictionaries, 36);
    // Each listed field must carry the GYBSign attribute with the value False.
    const std::vector<std::pair<const char*, const char*>> hospitalOwn = {
        {"GYB_InParam", "input"},
        {"GYB_OutParam", "output"},
        {"GYB_OutParam", "msgid"},
        {"GYB_SignIn_OutParam", "login_sign"},
        {"GYB_SignOut_OutParam", "login_sign"},
        {"GYB_Clin_RegCancel_InParam", "reg_sign"},
        {"GYB_Clin_FeeCancel_InParam", "fee_sign"},
        {"GYB_Hosp_FeeCancel_InParam", "fee_sign"},
        {"GYB_Hosp_Reg_OutParam", "reg_sign"},
        {"GYB_Hosp_RegOut_InParam", "reg_sign"},
        {"GYB_Clin_BalcMaster_OutParam", "balc_id"},
        {"GYB_Pat_Insu", "psn_no"}};
    for (const auto& [table, field] : hospitalOwn) {
        const ozyserver::FieldDefinition* f =
            gyb->FindTable(QString::fromLatin1(table))->FindField(QString::fromLatin1(field));
        ASSERT_NE(f, nullptr) << table << "." << field;
        EXPECT_EQ(f->Schema.CustomAttributes.Values(QStringLiteral("GYBSign")), QStringLiteral("False"))
            << table << "." << field;
    }
    // The procedures the tests above call must each be defined in the service.
    for (const char* command : {"Pro_GYB_Sys_Log_Insert", "Pro_GYB_Sys_Login_Insert", "Pro_GYB_Pat_Insert",
                                "Pro_GYB_Pat_Insu_Insert", "Pro_GYB_Pat_Idet_Insert"})
        EXPECT_NE(gyb->FindCommand(QString::fromLatin1(command)), nullptr) << command;
}

// Every TEST_P of the suite runs once on SQLite and once on PostgreSQL, and BackendName names the
// two instances.
INSTANTIATE_TEST_SUITE_P(Db, TransactionLogTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
