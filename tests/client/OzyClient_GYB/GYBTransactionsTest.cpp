// The platform transactions against the simulated platform and the reference server in
// process, on both databases, as the insurance officer: one table of every transaction method
// in a day's order (the number sent, the input's nodes and their shapes, what the server keeps,
// the marks), the inputs that send nothing, the person read with and without a person number,
// refusals that leave every mark alone, a settlement whose reply never came, reversed, and the
// insurance row picked for a person with two.

#include "tests/server/support/ClientLogin.h"
#include "tests/server/support/ServerFixture.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_GYB/GYBCore.h"
#include "client/OzyClient_GYB/GYBPatData.h"
#include "client/OzyClient_GYB/OzyClient_GYB.h"
#include "client/OzyClient_System/OzyClient_System.h"
#include "client/OzyLibrary_Intf/OzyLibrary_Intf.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/os/Automation.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Json.h"

#include "simulators/GYBPlatform/GYBPlatformSimulator.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

#include <functional>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// Used as the expected person number after the card reading by name, and as the person named by
// the direct outpatient cancellation and by both reversals; she stays the person whose account the
// lost-reply test watches.
const QString Wang = QStringLiteral("42010000000000000022"); // 王芳, one insurance row (310)
// The person named by the direct inpatient cancellation; the stay prepared below belongs to this
// person number.
const QString Tao = QStringLiteral("42010000000000000018");  // 陶涛, the stay 2026000018
// The card reading by identity card in the transaction table must come back as this person, and
// PatOpsp asks for this person's chronic diseases.
const QString Wu = QStringLiteral("42010000000000000020");   // 吴霞, two chronic diseases
// The stay number every inpatient method receives; it matches the ipt_no that Prepared and the
// After arrays write and query.
const QString Stay = QStringLiteral("2026000018");

// The records later procedures prepare from the hospital's own: an outpatient registration 1
// with two fee lines of batch B0001, its pre-settlement 1 and settlement 1; the stay's
// registration, diagnoses and two fee lines, its pre-settlement 1 and settlement 1; clearing
// applications 1 (direct) and 2 (remote); the chronic-disease file's version. 王芳 is not yet
// stored, so that her card reading stores her.
const char* const Prepared[] = {
    "DELETE FROM GYB_Pat_Insu WHERE psn_no = '42010000000000000022'",
    "DELETE FROM GYB_Pat WHERE psn_no = '42010000000000000022'",
    "INSERT INTO GYB_Clin_Reg (reg_id, psn_no, insutype, begntime, mdtrt_cert_type, mdtrt_cert_no, "
    "ipt_otp_no, atddr_no, dr_name, dept_code, dept_name, caty, ClinID, reg_sign) VALUES (1, "
    "'42010000000000000022', '310', '2026-12-17 09:00:00', '02', '110101199402020022', '202611300002', "
    "'mz01', '门诊医生', '1001', '内科门诊', 'A03', '202611300002', '0')",
    "INSERT INTO GYB_Clin_Doctor (reg_id, psn_no, med_type, begntime, main_cond_dscr) VALUES (1, "
    "'42010000000000000022', '11', '2026-12-17 09:00:00', '头痛两天')",
    "INSERT INTO GYB_Clin_Diagn (reg_id, diag_srt_no, diag_type, diag_code, diag_name, diag_dept, "
    "dise_dor_no, dise_dor_name, diag_time, vali_flag) VALUES (1, '1', '1', 'R51', '头痛', '1001', 'mz01', "
    "'门诊医生', '2026-12-17 09:10:00', '1')",
    "INSERT INTO GYB_Clin_FeeDetail (reg_id, feedetl_sn, psn_no, chrg_bchno, rxno, fee_ocur_time, "
    "med_list_codg, medins_list_codg, det_item_fee_sumamt, cnt, pric, bilg_dept_codg, bilg_dept_name, "
    "bilg_dr_codg, bilg_dr_name) VALUES (1, 'C0001', '42010000000000000022', 'B0001', '1', "
    "'2026-12-17 09:20:00', 'XJ01CAA', '5', 30, 1, 30, '1001', '内科门诊', 'mz01', '门诊医生'), (1, 'C0002', "
    "'42010000000000000022', 'B0001', '1', '2026-12-17 09:20:00', 'XN02BEA', '6', 14.61, 1, 14.61, '1001', "
    "'内科门诊', 'mz01', '门诊医生')",
    "INSERT INTO GYB_Clin_Balc (balc_id, psn_no, mdtrt_cert_type, mdtrt_cert_no, med_type, medfee_sumamt, "
    "psn_setlway, chrg_bchno, insutype, acct_used_flag) VALUES (1, '42010000000000000022', '02', "
    "'110101199402020022', '11', 44.61, '01', 'B0001', '310', '1')",
    "INSERT INTO GYB_Clin_Fee (fee_id, psn_no, mdtrt_cert_type, mdtrt_cert_no, med_type, medfee_sumamt, "
    "psn_setlway, chrg_bchno, insutype, acct_used_flag) VALUES (1, '42010000000000000022', '02', "
    "'110101199402020022', '11', 44.61, '01', 'B0001', '310', '1')",
    "INSERT INTO GYB_Hosp_Reg (ipt_no, psn_no, insutype, begntime, mdtrt_cert_type, mdtrt_cert_no, med_type, "
    "atddr_no, chfpdr_name, adm_dept_codg, adm_dept_name, adm_bed, dscg_maindiag_code, dscg_maindiag_name, "
    "reg_sign) VALUES ('2026000018', '42010000000000000018', '310', '2026-12-10 10:00:00', '02', "
    "'110101128007128008', '21', 'ys01', '住院医生', '2001', '内科病区', '12', 'E11.9', '2型糖尿病', '0')",
    "INSERT INTO GYB_Hosp_Diagn (ipt_no, inout_diag_type, diag_srt_no, psn_no, diag_type, maindiag_flag, "
    "diag_code, diag_name, diag_dept, dise_dor_no, dise_dor_name, diag_time) VALUES ('2026000018', '1', '1', "
    "'42010000000000000018', '1', '1', 'E11.9', '2型糖尿病', '2001', 'ys01', '住院医生', "
    "'2026-12-10 10:00:00'), ('2026000018', '2', '1', '42010000000000000018', '1', '1', 'E11.9', "
    "'2型糖尿病', '2001', 'ys01', '住院医生', '2026-12-17 10:00:00'), ('2026000018', '2', '2', "
    "'42010000000000000018', '1', '0', 'I10', '高血压', '2001', 'ys01', '住院医生', '2026-12-17 10:00:00')",
    "INSERT INTO GYB_Hosp_FeeDetail (ipt_no, feedetl_sn, psn_no, med_list_codg, medins_list_codg, "
    "det_item_fee_sumamt, cnt, pric, fee_ocur_time, bilg_dept_codg, bilg_dept_name, bilg_dr_codg, "
    "bilg_dr_name, upload_sign) VALUES ('2026000018', 'H0001', '42010000000000000018', 'XJ01CAA', '5', "
    "44.61, "
    "1, 44.61, '2026-12-11 08:00:00', '2001', '内科病区', 'ys01', '住院医生', '0'), ('2026000018', 'H0002', "
    "'42010000000000000018', 'XN02BEA', '6', 100, 2, 50, '2026-12-12 08:00:00', '2001', '内科病区', 'ys01', "
    "'住院医生', '0')",
    "INSERT INTO GYB_Hosp_Balc (balc_id, psn_no, mdtrt_cert_type, mdtrt_cert_no, medfee_sumamt, psn_setlway, "
    "insutype, mid_setl_flag, acct_used_flag) VALUES (1, '42010000000000000018', '02', '110101128007128008', "
    "144.61, '01', '310', '0', '1')",
    "INSERT INTO GYB_Hosp_Fee (fee_id, psn_no, mdtrt_cert_type, mdtrt_cert_no, medfee_sumamt, psn_setlway, "
    "insutype, mid_setl_flag, acct_used_flag) VALUES (1, '42010000000000000018', '02', '110101128007128008', "
    "144.61, '01', '310', '0', '1')",
    "INSERT INTO GYB_Fee_Apply (apply_id, clr_type, clr_way, setlym, psn_list_cnt, medfee_sumamt, "
    "fund_appy_sum, begndate, enddate, remote_sign) VALUES (1, '11', '1', '202612', '1', 44.61, 26.77, "
    "'2026-12-01', '2026-12-31', 0), (2, '21', '1', '202612', '1', 144.61, 115.69, '2026-12-01', "
    "'2026-12-31', 1)",
    "INSERT INTO GYB_Txt (ListTypeID, ver) VALUES ('1309', '0')",
};

// What the server procedures of the later screens would do between two transactions: the
// visit's platform number onto the records that follow, and marks the screens set.
const char* const AfterClinReg[] = {
    "UPDATE GYB_Clin_Reg SET reg_sign = '1' WHERE reg_id = 1",
    "UPDATE GYB_Clin_Doctor SET mdtrt_id = (SELECT mdtrt_id FROM GYB_Clin_Reg WHERE reg_id = 1) WHERE reg_id "
    "= 1",
    "UPDATE GYB_Clin_FeeDetail SET mdtrt_id = (SELECT mdtrt_id FROM GYB_Clin_Reg WHERE reg_id = 1) "
    "WHERE reg_id = 1",
    "UPDATE GYB_Clin_Balc SET mdtrt_id = (SELECT mdtrt_id FROM GYB_Clin_Reg WHERE reg_id = 1) WHERE balc_id "
    "= 1",
    "UPDATE GYB_Clin_Fee SET mdtrt_id = (SELECT mdtrt_id FROM GYB_Clin_Reg WHERE reg_id = 1) WHERE fee_id = "
    "1",
};
// No reg_sign is set here, because HospReg itself leaves the mark at 1 (the table expects "M|1");
// only the visit's platform number is copied onto the diagnoses, fee lines, pre-settlement and
// settlement of the stay.
const char* const AfterHospReg[] = {
    "UPDATE GYB_Hosp_Diagn SET mdtrt_id = (SELECT mdtrt_id FROM GYB_Hosp_Reg WHERE ipt_no = '2026000018') "
    "WHERE ipt_no = '2026000018'",
    "UPDATE GYB_Hosp_FeeDetail SET mdtrt_id = (SELECT mdtrt_id FROM GYB_Hosp_Reg WHERE ipt_no = "
    "'2026000018') "
    "WHERE ipt_no = '2026000018'",
    "UPDATE GYB_Hosp_Balc SET mdtrt_id = (SELECT mdtrt_id FROM GYB_Hosp_Reg WHERE ipt_no = '2026000018') "
    "WHERE balc_id = 1",
    "UPDATE GYB_Hosp_Fee SET mdtrt_id = (SELECT mdtrt_id FROM GYB_Hosp_Reg WHERE ipt_no = '2026000018') "
    "WHERE fee_id = 1",
};
// With every line of the stay marked as uploaded, the following HospFeeDetail step must find
// nothing to send, which is what its empty Sent list checks.
const char* const AfterHospFeeDetail[] = {
    "UPDATE GYB_Hosp_FeeDetail SET upload_sign = '1' WHERE ipt_no = '2026000018'",
};

} // namespace

// Each test runs against a fresh server database seeded with Prepared, a connection logged in as
// yb01, and an in-process simulated platform reached through the automation registry; the
// process-wide OzyConnection, OzySysService and OzyUser are pointed at this fixture's objects for
// the test and restored afterwards.
class GYBTransactionsTest : public ServerFixture
{
protected:
    // The order matters: the seed rows must be in the database before any method reads them, the
    // globals must point at the new connection and user before TGYBCore is built, and the platform
    // must be registered as a control before the core can call it.
    void SetUp() override
    {
        // If the base fixture skips this database or fails, the remaining setup is left out, so
        // each test repeats the same check before touching the members.
        ServerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Executed straight on the server's database, so the rows exist before the client
        // connects; the DELETEs come first so that the INSERTs start from a person that is not yet
        // stored.
        for (const char* sql : Prepared)
            m_server->GetDatabase().Exec(QString::fromUtf8(sql));
        InitializeOzyLibrary_Intf();
        // ASSERT_NE below ends SetUp if the login gave no connection, before anything dereferences
        // it.
        connection = LoggedInConnection(*m_server, QStringLiteral("yb01"));
        ASSERT_NE(connection, nullptr);
        connection->RegisterDataService(QStringLiteral("OzyService_GYB"),
                                        TCustomDataService::ClassOf<TGYBService>());
        // The returned service is kept so it can be installed as the global system service; the
        // GYB service registered above is not kept, as nothing here calls it directly.
        sysService = static_cast<TOzySysService*>(connection->RegisterDataService(
            QStringLiteral("OzyService_System"), TCustomDataService::ClassOf<TOzySysService>()));
        // Each global is saved before being replaced, so TearDown can put back exactly what an
        // earlier fixture or the process had.
        savedConnection = OzyConnection;
        OzyConnection = connection.get();
        savedSys = OzySysService;
        OzySysService = sysService;
        savedUser = OzyUser;
        user = std::make_unique<TOzyUser>(connection.get());
        user->SetID(QStringLiteral("yb01"));
        user->SetName(QStringLiteral("医保专员"));
        OzyUser = user.get();
        // Shared with the registered control, so the test reads the same simulator's call log and
        // state that the core's calls reach.
        platform = std::make_shared<TGYBPlatform>();
        // The registry must be installed before RegisterGYBControl fills it, and stays installed
        // until TearDown clears it.
        os::SetAutomationRegistry(&registry);
        RegisterGYBControl(registry, platform);
        core = std::make_unique<TGYBCore>(nullptr);
    }
    // Teardown runs in the reverse order of SetUp: the core goes first because it uses the
    // control, the registry and the globals.
    void TearDown() override
    {
        core.reset();
        os::SetAutomationRegistry(nullptr);
        // The global user is restored before the fixture's user is freed, so OzyUser never points
        // at a destroyed object; the connection is handled in the same order two lines later.
        OzyUser = savedUser;
        user.reset();
        OzySysService = savedSys;
        OzyConnection = savedConnection;
        connection.reset();
        // Finalized only after every object built on the library is gone.
        FinalizeOzyLibrary_Intf();
        ServerFixture::TearDown();
    }

    // Runs each statement straight on the server's database, with no client transaction, to stand
    // in for the server procedures of later screens.
    void Exec(const char* const* ASql, std::size_t ACount)
    {
        for (std::size_t i = 0; i < ACount; ++i)
            m_server->GetDatabase().Exec(QString::fromUtf8(ASql[i]));
    }
    // Deduces the count from an array or a braced list, so Exec(AfterClinReg) and Exec({...}) need
    // no explicit size.
    template <std::size_t N> void Exec(const char* const (&ASql)[N]) { Exec(ASql, N); }

    // The rows of a query, cells joined by "|", rows by ";"; decimals without trailing zeros, so
    // that both databases read alike.
    QString Rows(const QString& ASql)
    {
        // Built once for all calls; only cells shaped like an optional minus, digits, a dot and
        // digits count as decimals, so whole numbers and text stay untouched.
        static const QRegularExpression decimal(QStringLiteral("^-?\\d+\\.\\d+$"));
        QStringList rows;
        // Rows are read in the order the database returns them, so a query with several rows needs
        // its own ORDER BY to compare alike on both databases.
        QSqlQuery q = m_server->GetDatabase().Exec(ASql);
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i) {
                QString v = q.value(i).toString();
                // Trims trailing zeros and then a bare dot: "800.00" becomes "800", "14.610"
                // becomes "14.61", "-0.50" becomes "-0.5", while "2" or "B0001" pass through
                // unchanged.
                if (decimal.match(v).hasMatch()) {
                    while (v.endsWith(u'0'))
                        v.chop(1);
                    if (v.endsWith(u'.'))
                        v.chop(1);
                }
                cells << v;
            }
            // A query with no rows yields an empty string, and a NULL cell yields an empty cell,
            // so "|0" means an empty first column and a zero second one.
            rows << cells.join(u'|');
        }
        return rows.join(u';');
    }
    // Only a name that marks a single-row query; it returns exactly what Rows does.
    QString One(const QString& ASql) { return Rows(ASql); }

    // The calls the platform received since AFrom, without the sign-ins.
    QList<TGYBCall> CallsSince(qsizetype AFrom) const
    {
        // AFrom is a position in the platform's whole call log, taken before a step, so only the
        // calls that step caused are returned.
        QList<TGYBCall> out;
        const QList<TGYBCall>& all = platform->Calls();
        for (qsizetype i = AFrom; i < all.size(); ++i)
            if (all[i].InfNo != QLatin1String("9001"))
                out << all[i];
        return out;
    }

    // The members of a request's "input": "name:object", "name:array[n]", or the XML text's
    // first element for the XML forms.
    static QString Shape(const TGYBCall& ACall)
    {
        // The call's recorded Input is parsed as a whole request, and only its "input" member is
        // described.
        const rtl::TJson request = rtl::TJson::Parse(ACall.Input);
        const rtl::TJson& input = request[QStringLiteral("input")];
        // The XML forms carry their input as text, so their first line is used, e.g. "<DATA>" for
        // the remote clearing calls.
        if (input.IsString())
            return input.Text().section(u'\n', 0, 0).trimmed();
        QStringList nodes;
        // Members are joined in the order Members() yields them; an array gives its element count,
        // an object gives "object", anything else gives "text", e.g. "mdtrtinfo:object
        // diseinfo:array[1]".
        for (const auto& m : input.Members())
            nodes << (m.second.IsArray() ? QStringLiteral("%1:array[%2]").arg(m.first).arg(m.second.Count())
                                         : QStringLiteral("%1:%2").arg(
                                               m.first, m.second.IsObject() ? QStringLiteral("object")
                                                                            : QStringLiteral("text")));
        // An input with no members yields an empty shape, which is why the password and
        // print-application rows expect "YH04 " and "3205a " with a trailing space.
        return nodes.join(u' ');
    }

    // The input of a card reading by identity card, as the person dialog fills it.
    static std::unique_ptr<TGYBData> ReadingByCertNo(const QString& ACertNo)
    {
        // The dataset is opened on "1=0" so it starts with no rows from the database and holds
        // only the one row appended here.
        auto card = std::make_unique<TGYBData>(nullptr, QStringLiteral("GYB_Pat_InParam"));
        // Changes are not logged, so the appended row stays local to the dataset.
        card->SetLogChanges(false);
        card->OpenByWhereText(QStringLiteral("1=0"));
        card->Table()->Append();
        // The card type "02" with a certificate number is the input that ReadPatData receives in
        // the table's ReadPatData steps.
        card->SetAsString(QStringLiteral("mdtrt_cert_type"), QStringLiteral("02"));
        card->SetAsString(QStringLiteral("mdtrt_cert_no"), ACertNo);
        card->Table()->Post();
        return card;
    }
    // The account balance of the person's employee insurance on the platform.
    QString Account(const QString& APsnNo) const
    {
        // Reads the simulator's state directly: the first person whose baseinfo carries the person
        // number, then that person's insurance row "310", whose balance is returned as text, e.g.
        // "800.00".
        for (const rtl::TJson& p : platform->State()[QStringLiteral("persons")].Elements())
            if (p[QStringLiteral("baseinfo")][QStringLiteral("psn_no")].Text() == APsnNo)
                for (const rtl::TJson& row : p[QStringLiteral("insuinfo")].Elements())
                    if (row[QStringLiteral("insutype")].Text() == QLatin1String("310"))
                        return row[QStringLiteral("balc")].Text();
        // An empty string means no such person or no such row, which a comparison with a balance
        // would report as a failure.
        return {};
    }
    // The reply's infcode of a msgid ("" when none came) and how many successful reversals
    // name it, as the transaction log shows them.
    QString Outcome(const QString& AMsgid)
    {
        // The first column is the reply's infcode, empty when the message has no reply row; the
        // second counts 2601 messages naming the msgid as omsgid whose own reply has infcode 0.
        // Before the reversal a lost reply gives "|0", after it "|1".
        return One(
            QStringLiteral("SELECT o.infcode, (SELECT COUNT(*) FROM GYB_InParam r JOIN GYB_OutParam ro ON "
                           "ro.msgid = r.msgid WHERE r.omsgid = o.msgid AND r.infno = '2601' AND "
                           "ro.infcode = '0') FROM GYB_OutParam o WHERE o.msgid = '%1'")
                .arg(AMsgid));
    }
    // A person the platform describes without a person number.
    void AddPersonWithoutNumber()
    {
        // Built with a name and a certificate number but no psn_no, and with empty insurance,
        // identity and chronic-disease lists.
        rtl::TJson base = rtl::TJson::Object();
        base.Set(QStringLiteral("psn_name"), QStringLiteral("无号人员"));
        base.Set(QStringLiteral("certno"), QStringLiteral("110101199001010099"));
        rtl::TJson p = rtl::TJson::Object();
        p.Set(QStringLiteral("baseinfo"), base);
        p.Set(QStringLiteral("insuinfo"), rtl::TJson::Array());
        p.Set(QStringLiteral("idetinfo"), rtl::TJson::Array());
        p.Set(QStringLiteral("opsp"), rtl::TJson::Array());
        // Appended to the simulator's persons, so the next card reading by that certificate number
        // finds this person.
        platform->MutableState().Find(QStringLiteral("persons"))->Append(p);
    }

    // Owned here and freed in TearDown after the global pointing at it is restored.
    std::unique_ptr<TDataConnection> connection;
    // Points at the service the connection registered; the connection owns it, so it is not freed
    // here.
    TOzySysService* sysService = nullptr;
    TOzySysService* savedSys = nullptr;
    TDataConnection* savedConnection = nullptr;
    std::unique_ptr<TOzyUser> user;
    TOzyUser* savedUser = nullptr;
    std::shared_ptr<TGYBPlatform> platform;
    // Installed as the process's automation registry from SetUp to TearDown; the core reaches the
    // simulated platform through it.
    os::TAutomationRegistry registry;
    std::unique_ptr<TGYBCore> core;
};

// Every transaction method in the order of a day: an outpatient visit registered, uploaded,
// settled, its sheet printed, cancelled directly and through its settlement, its lines and
// visit cancelled; a stay the same way with its discharge; the person, the chronic diseases,
// the files, the password, the clearing applications and a reversal. Each row says what the
// platform received (number, the input's nodes and shapes), what the server keeps after it and
// the marks; rows with nothing sent are the inputs that must send nothing.
TEST_P(GYBTransactionsTest, EveryMethodSendsItsNodesAndKeepsTheReply)
{
    // Covers a skipped database or a SetUp that stopped early, so the steps never touch null
    // members.
    if (IsSkipped() || HasFatalFailure())
        return;
    TGYBCore& gyb = *core;
    // The query runs when the lambda is called, inside a step, so it reads the row as the earlier
    // steps left it.
    auto value = [this](const char* sql) { return One(QString::fromUtf8(sql)); };
    // Filled by the FeeApplyCancel step and read by the two Reverse steps later, so the table's
    // order is needed.
    QString reversed; // the msgid the reversal undoes
    std::unique_ptr<TcdGYBPat> person;
    std::unique_ptr<TGYBData> opsp, txt;
    // A step's Run may throw only when Raises names the expected message; Kept may be null to skip
    // the database check, and Then runs last for checks of what Run returned.
    struct Step
    {
        const char* Method;
        std::function<void()> Run;
        QStringList Sent; // "InfNo shape" per call; empty: nothing sent
        const char* Kept; // a query of what the server holds after the step
        QString Expected; // its rows
        std::function<void()> Then = {};
        QString Raises = {};
    };
    // The steps share state through the captured variables and the database, so they must run in
    // this order: each relies on the records and marks the steps before it left.
    const std::vector<Step> steps = {
        {"ReadPat",
         [&] { person.reset(gyb.ReadPat(QStringLiteral("王芳"))); },
         {QStringLiteral("1101 data:object")},
         "SELECT p.psn_name, i.insutype, i.balc FROM GYB_Pat p JOIN GYB_Pat_Insu i ON i.psn_no = p.psn_no "
         "WHERE p.psn_no = '42010000000000000022'",
         QStringLiteral("王芳|310|800"),
         [&] {
             // ASSERT ends only this lambda, so a missing person skips the field checks instead of
             // dereferencing null.
             ASSERT_TRUE(person);
             EXPECT_EQ(person->AsString(QStringLiteral("psn_no")), Wang);
             EXPECT_EQ(person->GetInsu()->AsString(QStringLiteral("insutype")), QStringLiteral("310"));
         }},
        {"ReadPatData",
         [&] {
             // The dataset is freed at the end of the lambda, after ReadPatData has used it.
             const std::unique_ptr<TGYBData> card = ReadingByCertNo(QStringLiteral("110101196010100020"));
             person.reset(gyb.ReadPatData(card.get()));
         },
         {QStringLiteral("1101 data:object")},
         "SELECT COUNT(*) FROM GYB_Pat_Idet WHERE psn_no = '42010000000000000020'",
         QStringLiteral("1"),
         [&] {
             EXPECT_EQ(person->AsString(QStringLiteral("psn_no")), Wu);
             EXPECT_EQ(person->GetInsu()->AsString(QStringLiteral("insutype")), QStringLiteral("310"));
         }},
        {"ReadPatData of a person without number",
         [&] {
             // Added just before the reading, so only this step and later ones see the person.
             AddPersonWithoutNumber();
             const std::unique_ptr<TGYBData> card = ReadingByCertNo(QStringLiteral("110101199001010099"));
             person.reset(gyb.ReadPatData(card.get()));
         },
         {QStringLiteral("1101 data:object")},
         "SELECT COUNT(*) FROM GYB_Pat WHERE psn_name = '无号人员' OR certno = '110101199001010099'",
         QStringLiteral("0"),
         [&] {
             EXPECT_EQ(person->AsString(QStringLiteral("psn_name")), QStringLiteral("无号人员"));
             // The returned person still carries the platform's name but an empty person number.
             EXPECT_EQ(person->AsString(QStringLiteral("psn_no")), QString());
         }},
        {"PatOpsp",
         [&] {
             opsp = std::make_unique<TGYBData>(nullptr, QStringLiteral("GYB_Pat_Opsp_OutData"));
             opsp->SetLogChanges(false);
             opsp->OpenByParam({QStringLiteral("psn_no")}, {Wang});
             // This row is added before the call; the Then check expects only the two codes from
             // the reply, so the row does not survive PatOpsp.
             opsp->Table()->Append(); // a row of an earlier person goes before the reply comes
             opsp->SetAsString(QStringLiteral("opsp_dise_code"), QStringLiteral("OLD"));
             opsp->Table()->Post();
             gyb.PatOpsp(Wu, opsp.get());
         },
         {QStringLiteral("5301 data:object")},
         nullptr,
         {},
         [&] {
             QStringList codes;
             for (opsp->First(); !opsp->Eof(); opsp->Next())
                 codes << opsp->AsString(QStringLiteral("opsp_dise_code"));
             EXPECT_EQ(codes, (QStringList{QStringLiteral("M01600"), QStringLiteral("M03900")}));
         }},
        {"ClinReg",
         [&] { gyb.ClinReg(1); },
         {QStringLiteral("2201 data:object")},
         "SELECT CASE WHEN mdtrt_id LIKE 'M%' THEN 'M' ELSE mdtrt_id END, reg_sign FROM GYB_Clin_Reg "
         "WHERE reg_id = 1",
         QStringLiteral("M|0"),
         [&] { Exec(AfterClinReg); }},
        {"ClinDoctor",
         [&] { gyb.ClinDoctor(1); },
         {QStringLiteral("2203 mdtrtinfo:object diseinfo:array[1]")},
         nullptr,
         {}},
        {"ClinFeeDetail of a batch without lines",
         [&] { gyb.ClinFeeDetail(1, QString(), QStringLiteral("B0009")); },
         {},
         "SELECT COUNT(*) FROM GYB_Clin_FeeDetail_Result",
         QStringLiteral("0"),
         {},
         QStringLiteral("查询可上传收费明细不存在.")},
        {"ClinFeeDetail",
         [&] { gyb.ClinFeeDetail(1, QStringLiteral("1"), QStringLiteral("B0001")); },
         {QStringLiteral("2204 feedetail:array[2]")},
         "SELECT chrg_bchno, feedetl_sn, det_item_fee_sumamt FROM GYB_Clin_FeeDetail_Result ORDER BY "
         "feedetl_sn",
         QStringLiteral("B0001|C0001|30;B0001|C0002|14.61")},
        {"ClinBalance",
         [&] { gyb.ClinBalance(1); },
         {QStringLiteral("2206 data:object")},
         "SELECT b.fund_pay_sumamt, b.acct_pay, p.fund_pay_type, p.fund_pay_type_name, p.fund_payamt "
         "FROM GYB_Clin_Balc b JOIN GYB_Clin_Pay p ON p.balc_id = b.balc_id WHERE b.balc_id = 1",
         QStringLiteral("26.77|17.84|310100|职工基本医疗保险统筹基金|26.77")},
        {"ClinFee",
         [&] { gyb.ClinFee(1); },
         {QStringLiteral("2207 data:object")},
         "SELECT CASE WHEN f.setl_id <> '' THEN 'S' END, f.fund_pay_sumamt, f.fee_sign, p.fund_payamt "
         "FROM GYB_Clin_Fee f JOIN GYB_Clin_Pay p ON p.fee_id = f.fee_id WHERE f.fee_id = 1",
         QStringLiteral("S|26.77|0|26.77")},
        {"ClinFeePrint", [&] { gyb.ClinFeePrint(1); }, {QStringLiteral("YH03 data:object")}, nullptr, {}},
        {"ClinFeeCancelDirect",
         [&] {
             // Both numbers are read from the settlement stored by ClinFee, so the direct
             // cancellation names the settlement the platform made.
             gyb.ClinFeeCancelDirect(value("SELECT setl_id FROM GYB_Clin_Fee WHERE fee_id = 1"),
                                     value("SELECT mdtrt_id FROM GYB_Clin_Fee WHERE fee_id = 1"), Wang);
         },
         {QStringLiteral("2208 data:object")},
         "SELECT f.fee_sign, COUNT(*) FROM GYB_Clin_Fee f JOIN GYB_Clin_Pay p ON p.fee_id = f.fee_id "
         "WHERE f.fee_id = 1 GROUP BY f.fee_sign",
         QStringLiteral("0|1")},
        {"ClinFee again",
         [&] { gyb.ClinFee(1); },
         {QStringLiteral("2207 data:object")},
         "SELECT COUNT(*) FROM GYB_Clin_Pay WHERE fee_id = 1",
         QStringLiteral("2")},
        {"ClinFeeCancel of an invoice without settlement", [&] { gyb.ClinFeeCancel(9); }, {}, nullptr, {}},
        {"ClinFeeCancel",
         [&] { gyb.ClinFeeCancel(1); },
         {QStringLiteral("2208 data:object")},
         "SELECT fee_sign FROM GYB_Clin_Fee WHERE fee_id = 1",
         QStringLiteral("-1")},
        {"ClinFeeDetailCancel",
         [&] { gyb.ClinFeeDetailCancel(1); },
         {QStringLiteral("2205 data:object")},
         nullptr,
         {}},
        {"ClinRegCancel",
         [&] { gyb.ClinRegCancel(1); },
         {QStringLiteral("2202 data:object")},
         "SELECT reg_sign FROM GYB_Clin_Reg WHERE reg_id = 1",
         QStringLiteral("0")},
        {"HospReg",
         [&] { gyb.HospReg(Stay); },
         {QStringLiteral("2401 mdtrtinfo:object diseinfo:array[1]")},
         "SELECT CASE WHEN mdtrt_id LIKE 'M%' THEN 'M' ELSE mdtrt_id END, reg_sign FROM GYB_Hosp_Reg "
         "WHERE ipt_no = '2026000018'",
         QStringLiteral("M|1"),
         [&] { Exec(AfterHospReg); }},
        {"HospFeeDetail",
         [&] { gyb.HospFeeDetail(Stay); },
         {QStringLiteral("2301 feedetail:array[2]")},
         "SELECT ipt_no, feedetl_sn, det_item_fee_sumamt FROM GYB_Hosp_FeeDetail_Result ORDER BY feedetl_sn",
         QStringLiteral("2026000018|H0001|44.61;2026000018|H0002|100"),
         [&] { Exec(AfterHospFeeDetail); }},
        {"HospFeeDetail with every line uploaded",
         [&] { gyb.HospFeeDetail(Stay); },
         {},
         "SELECT COUNT(*) FROM GYB_Hosp_FeeDetail_Result",
         QStringLiteral("2")},
        {"HospBalance",
         [&] { gyb.HospBalance(1); },
         {QStringLiteral("2303 data:object")},
         "SELECT b.fund_pay_sumamt, p.fund_pay_type, p.fund_payamt FROM GYB_Hosp_Balc b "
         "JOIN GYB_Hosp_Pay p ON p.balc_id = b.balc_id WHERE b.balc_id = 1",
         QStringLiteral("115.69|310100|115.69")},
        {"HospFee",
         [&] { gyb.HospFee(1); },
         {QStringLiteral("2304 data:object")},
         "SELECT CASE WHEN f.setl_id <> '' THEN 'S' END, f.fund_pay_sumamt, p.fund_payamt FROM GYB_Hosp_Fee "
         "f "
         "JOIN GYB_Hosp_Pay p ON p.fee_id = f.fee_id WHERE f.fee_id = 1",
         QStringLiteral("S|115.69|115.69")},
        {"HospFeePrint", [&] { gyb.HospFeePrint(1); }, {QStringLiteral("YH03 data:object")}, nullptr, {}},
        {"HospFeeCancelDirect",
         [&] {
             // As for the outpatient visit, both numbers come from the stored settlement; Tao is
             // the stay's person.
             gyb.HospFeeCancelDirect(value("SELECT setl_id FROM GYB_Hosp_Fee WHERE fee_id = 1"),
                                     value("SELECT mdtrt_id FROM GYB_Hosp_Fee WHERE fee_id = 1"), Tao);
         },
         {QStringLiteral("2305 data:object")},
         "SELECT fee_sign FROM GYB_Hosp_Fee WHERE fee_id = 1",
         QStringLiteral("0")},
        {"HospFee again",
         [&] { gyb.HospFee(1); },
         {QStringLiteral("2304 data:object")},
         "SELECT COUNT(*) FROM GYB_Hosp_Pay WHERE fee_id = 1",
         QStringLiteral("2")},
        {"HospFeeCancel of a settlement not stored", [&] { gyb.HospFeeCancel(9); }, {}, nullptr, {}},
        {"HospFeeCancel",
         [&] { gyb.HospFeeCancel(1); },
         {QStringLiteral("2305 data:object")},
         "SELECT fee_sign FROM GYB_Hosp_Fee WHERE fee_id = 1",
         QStringLiteral("-1")},
        {"HospFeeDetailCancel",
         [&] { gyb.HospFeeDetailCancel(Stay); },
         {QStringLiteral("2302 data:array[2]")},
         nullptr,
         {}},
        {"HospRegOut",
         [&] { gyb.HospRegOut(Stay); },
         {QStringLiteral("2402 dscginfo:object diseinfo:array[2]")},
         "SELECT reg_sign FROM GYB_Hosp_Reg WHERE ipt_no = '2026000018'",
         QStringLiteral("2")},
        {"HospRegOutCancel",
         [&] { gyb.HospRegOutCancel(Stay); },
         {QStringLiteral("2405 data:object")},
         nullptr,
         {}},
        {"HospRegCancel",
         [&] { gyb.HospRegCancel(Stay); },
         {QStringLiteral("2404 data:object")},
         nullptr,
         {}},
        {"QueryTxt",
         [&] { txt.reset(gyb.QueryTxt(QStringLiteral("1309"), QStringLiteral("1309"))); },
         {QStringLiteral("1309 data:object")},
         nullptr,
         {},
         [&] { EXPECT_FALSE(txt->AsString(QStringLiteral("file_qury_no")).isEmpty()); }},
        {"DownloadTxt",
         [&] { gyb.DownloadTxt(QStringLiteral("1309"), QStringLiteral("1309")); },
         {QStringLiteral("1309 data:object"), QStringLiteral("1309 fsDownloadIn:object")},
         nullptr,
         {},
         [&] {
             // The download names the file the query found, "plc" and the unit.
             const QList<TGYBCall>& calls = platform->Calls();
             ASSERT_GE(calls.size(), 2);
             // The number the query's reply found is read from the simulator's recorded output of
             // that call.
             const QString found = rtl::TJson::Parse(calls[calls.size() - 2].Output)[QStringLiteral(
                 "output")][QStringLiteral("data")][QStringLiteral("file_qury_no")]
                                       .Text();
             const rtl::TJson& download = rtl::TJson::Parse(
                 calls.last().Input)[QStringLiteral("input")][QStringLiteral("fsDownloadIn")];
             EXPECT_FALSE(found.isEmpty());
             EXPECT_EQ(download[QStringLiteral("file_qury_no")].Text(), found);
             EXPECT_EQ(download[QStringLiteral("filename")].Text(), QStringLiteral("plc"));
             EXPECT_EQ(download[QStringLiteral("fixmedins_code")].Text(), QStringLiteral("H42010000001"));
         }},
        {"ChangeGYBPassword",
         [&] { EXPECT_TRUE(gyb.ChangeGYBPassword()); },
         {QStringLiteral("YH04 ")},
         nullptr,
         {}},
        {"FeeApplyUpload",
         [&] { gyb.FeeApplyUpload(1); },
         {QStringLiteral("3202a clrdata:array[1]")},
         nullptr,
         {}},
        {"FeeApplyCancel",
         [&] { gyb.FeeApplyCancel(1); },
         {QStringLiteral("3204a clrdata:array[1]")},
         nullptr,
         {},
         [&] { reversed = value("SELECT msgid FROM GYB_InParam WHERE infno = '3204a'"); }},
        {"FeeApplyPrint", [&] { EXPECT_TRUE(gyb.FeeApplyPrint()); }, {QStringLiteral("3205a ")}, nullptr, {}},
        {"FeeRemoteApply",
         [&] { gyb.FeeRemoteApply(2); },
         {QStringLiteral("1608 <DATA>")},
         "SELECT CASE WHEN CLR_APPY_EVT_ID LIKE 'Q%' THEN 'Q' ELSE CLR_APPY_EVT_ID END FROM GYB_Fee_Apply "
         "WHERE apply_id = 2",
         QStringLiteral("Q"),
         [&] {
             // The control's XML names the application, the unit read afresh and the operator.
             const QString xml =
                 rtl::TJson::Parse(platform->Calls().last().Input)[QStringLiteral("input")].Text();
             // Each line is checked on its own, and a missing one is reported with the whole XML.
             for (const char* line : {"<APPLY_ID>2</APPLY_ID>", "<FIXMEDINS_NO>H42010000001</FIXMEDINS_NO>",
                                      "<OPTER_NAME>医保专员</OPTER_NAME>"})
                 EXPECT_TRUE(xml.contains(QString::fromUtf8(line))) << line << "\n" << xml.toStdString();
         }},
        {"FeeRemoteApplyCancel",
         [&] { gyb.FeeRemoteApplyCancel(2); },
         {QStringLiteral("1618 <DATA>")},
         nullptr,
         {}},
        {"Reverse without a person",
         [&] { gyb.Reverse(QString(), reversed, QStringLiteral("3204a")); },
         {},
         nullptr,
         {}},
        {"Reverse",
         [&] { gyb.Reverse(Wang, reversed, QStringLiteral("3204a")); },
         {QStringLiteral("2601 data:object")},
         "SELECT COUNT(*) FROM GYB_InParam r JOIN GYB_InParam o ON o.msgid = r.omsgid JOIN GYB_OutParam a "
         "ON a.msgid = r.msgid WHERE r.infno = '2601' AND o.infno = '3204a' AND a.infcode = '0'",
         QStringLiteral("1"),
         [&] { EXPECT_TRUE(platform->IsReversed(reversed)); }},
    };
    // Collects each step's first word, so repeated rows such as "ClinFee again" count once.
    QStringList methods;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.Method);
        // The log size before the step, so CallsSince returns only this step's calls.
        const qsizetype from = platform->Calls().size();
        if (step.Raises.isEmpty()) {
            // ASSERT stops the whole test if an unexpected exception is thrown, since later steps
            // rely on this one's records.
            ASSERT_NO_THROW(step.Run());
        } else {
            try {
                step.Run();
                // Reached only when a step meant to raise returned normally.
                ADD_FAILURE() << "no error";
            } catch (const rtl::Exception& e) {
                EXPECT_EQ(e.Message(), step.Raises);
            }
        }
        QStringList sent;
        for (const TGYBCall& call : CallsSince(from)) {
            sent << call.InfNo + u' ' + Shape(call);
            // Every call a step makes must have been answered with infcode 0.
            EXPECT_TRUE(rtl::TJson::Parse(call.Output)[QStringLiteral("infcode")].Text() ==
                        QLatin1String("0"))
                << call.Output.toStdString();
        }
        // The calls are compared as one joined string, so both their order and their count matter;
        // an empty Sent list expects no calls at all.
        EXPECT_EQ(sent.join(u',').toStdString(), step.Sent.join(u',').toStdString());
        if (step.Kept) {
            EXPECT_EQ(One(QString::fromUtf8(step.Kept)).toStdString(), step.Expected.toStdString());
        }
        if (step.Then)
            step.Then();
        // A step's first word is the method name, so "ReadPatData of a person without number"
        // counts as ReadPatData.
        methods << QString::fromLatin1(step.Method).section(u' ', 0, 0);
    }
    methods.removeDuplicates();
    // 33 is the number of distinct method names in the table above; adding or renaming a method's
    // steps changes it.
    EXPECT_EQ(methods.size(), 33) << methods.join(u' ').toStdString();
}

// A refusal fails the method before its mark, whether the platform answers -1 (the engine
// raises) or a positive code (the engine answers false): the error names the transaction and
// carries the platform's message, and nothing is marked.
TEST_P(GYBTransactionsTest, ARefusalLeavesEveryMarkAlone)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // These stand in for the earlier transactions: visit and settlement numbers, and the
    // outpatient registration already marked 1, so each method below has what it needs to send.
    Exec({"UPDATE GYB_Clin_Reg SET reg_sign = '1', mdtrt_id = 'M1' WHERE reg_id = 1",
          "UPDATE GYB_Clin_Fee SET setl_id = 'S1', mdtrt_id = 'M1' WHERE fee_id = 1",
          "UPDATE GYB_Hosp_Fee SET setl_id = 'S2', mdtrt_id = 'M2' WHERE fee_id = 1",
          "UPDATE GYB_Hosp_Reg SET mdtrt_id = 'M2' WHERE ipt_no = '2026000018'"});
    TGYBCore& gyb = *core;
    struct Case
    {
        // Faults are attached by this transaction number, and the error message must name it.
        const char* InfNo;
        std::function<void()> Run;
        const char* Mark; // the mark the method sets on success
        // The mark's value as seeded, expected unchanged after the failure; a null Mark skips the
        // check.
        const char* Unmarked;
    };
    const Case cases[] = {
        {"2202", [&] { gyb.ClinRegCancel(1); }, "SELECT reg_sign FROM GYB_Clin_Reg WHERE reg_id = 1", "1"},
        {"2208", [&] { gyb.ClinFeeCancel(1); }, "SELECT fee_sign FROM GYB_Clin_Fee WHERE fee_id = 1", "0"},
        {"2305", [&] { gyb.HospFeeCancel(1); }, "SELECT fee_sign FROM GYB_Hosp_Fee WHERE fee_id = 1", "0"},
        {"2401", [&] { gyb.HospReg(Stay); }, "SELECT reg_sign FROM GYB_Hosp_Reg WHERE ipt_no = '2026000018'",
         "0"},
        {"2402", [&] { gyb.HospRegOut(Stay); },
         "SELECT reg_sign FROM GYB_Hosp_Reg WHERE ipt_no = '2026000018'", "0"},
        {"YH04", [&] { gyb.ChangeGYBPassword(); }, nullptr, nullptr},
    };
    // Each case runs under both kinds of refusal; the faults of the first pass are set again for
    // the second.
    const TGYBFaultKind kinds[] = {TGYBFaultKind::Refuse, TGYBFaultKind::Decline};
    for (const TGYBFaultKind kind : kinds)
        for (const Case& c : cases) {
            const QString infno = QString::fromLatin1(c.InfNo);
            SCOPED_TRACE(infno.toStdString() + (kind == TGYBFaultKind::Refuse ? " refused" : " declined"));
            // The fault uses the same message that the expected error text must carry.
            platform->AddFault(infno, TGYBFault(kind, 1, QStringLiteral("参保人信息不符"), 2));
            const qsizetype from = platform->Calls().size();
            try {
                c.Run();
                ADD_FAILURE() << "no error";
            } catch (const rtl::Exception& e) {
                // The same message text is expected whether the platform answers -1 or a positive
                // code.
                EXPECT_EQ(e.Message(),
                          QStringLiteral("医保平台调用出错|交易编号=%1|消息:参保人信息不符").arg(infno));
            }
            QStringList sent;
            for (const TGYBCall& call : CallsSince(from))
                sent << call.InfNo;
            // Exactly one call is expected, so a refusal is sent once and is not retried.
            EXPECT_EQ(sent, QStringList{infno});
            if (c.Mark) {
                EXPECT_EQ(One(QString::fromLatin1(c.Mark)), QString::fromLatin1(c.Unmarked));
            }
        }
}

// A settlement whose reply is lost on every attempt was made on the platform: the engine
// raises its no-reply error with the message's msgid (the same envelope was sent each time),
// the server keeps no settlement, and the reversal of that msgid undoes it on the platform, so
// that nothing stands there and the account holds what it held.
TEST_P(GYBTransactionsTest, ASettlementWithoutReplyIsReversedAndNothingStands)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    TGYBCore& gyb = *core;
    // The visit is registered, its numbers copied and its lines uploaded, so the settlement below
    // has everything but its reply.
    gyb.ClinReg(1);
    Exec(AfterClinReg);
    gyb.ClinFeeDetail(1, QStringLiteral("1"), QStringLiteral("B0001"));
    // The balance before the settlement, as the simulator holds it.
    EXPECT_EQ(Account(Wang), QStringLiteral("800.00"));
    // The three lost replies match the three attempts expected below.
    platform->AddFault(QStringLiteral("2207"), TGYBFault(TGYBFaultKind::ReplyLost, 3));
    const qsizetype from = platform->Calls().size();
    QString msgid;
    try {
        gyb.ClinFee(1);
        ADD_FAILURE() << "no error";
    } catch (const EGYBNoReply& e) {
        // The exception carries the msgid of the lost message; an empty msgid after the catch
        // fails the ASSERT below.
        msgid = e.Msgid();
        EXPECT_EQ(e.InfNo(), QStringLiteral("2207"));
    }
    ASSERT_FALSE(msgid.isEmpty());
    QStringList attempts;
    for (const TGYBCall& call : CallsSince(from))
        attempts << call.InfNo + u' ' + rtl::TJson::Parse(call.Input)[QStringLiteral("msgid")].Text();
    // Every attempt must carry the same msgid, so a single reversal of that msgid undoes whatever
    // the platform settled.
    EXPECT_EQ(attempts, QStringList(3, QStringLiteral("2207 ") + msgid));
    // The platform took the account share from the balance: 800.00 − 17.84 = 782.16.
    EXPECT_EQ(Account(Wang), QStringLiteral("782.16")) << "the platform settled";
    // No setl_id is stored and fee_sign stays 0, since the server never saw a reply.
    EXPECT_EQ(One(QStringLiteral("SELECT setl_id, fee_sign FROM GYB_Clin_Fee WHERE fee_id = 1")),
              QStringLiteral("|0"));
    EXPECT_EQ(Outcome(msgid), QStringLiteral("|0")) << "no reply, not reversed";

    // Reversing the 2207 message by its msgid restores the balance and leaves every settlement in
    // the simulator with state "0".
    gyb.Reverse(Wang, msgid, QStringLiteral("2207"));
    EXPECT_TRUE(platform->IsReversed(msgid));
    EXPECT_EQ(Account(Wang), QStringLiteral("800.00"));
    // Every settlement the simulator holds is checked, and the failing one is printed whole.
    for (const rtl::TJson& s : platform->State()[QStringLiteral("settlements")].Elements())
        EXPECT_EQ(s[QStringLiteral("state")].Text(), QStringLiteral("0")) << s.ToString().toStdString();
    EXPECT_EQ(Outcome(msgid), QStringLiteral("|1")) << "no reply, reversed";
}

// A person with two insurance rows: GetInsu offers both in "参保信息" and keeps the one picked;
// a cancelled pick or no picker keeps none, and a new call empties what an earlier one kept.
TEST_P(GYBTransactionsTest, GetInsuKeepsThePickedInsuranceRow)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // Read by name; the ASSERT stops the test if the reading did not give the expected person
    // number.
    const std::unique_ptr<TcdGYBPat> person(core->ReadPat(QStringLiteral("张伟")));
    ASSERT_EQ(person->AsString(QStringLiteral("psn_no")), QStringLiteral("42010000000000000011"));
    struct Case
    {
        const char* Name;
        // The cases run in this order on purpose: a cancelled pick after a kept row, and no picker
        // after another kept row, check that each new call empties what the earlier one kept.
        int Pick; // the row picked (0: cancelled, -1: no picker)
        const char* Insutype;
    };
    const Case cases[] = {
        {"second row", 2, "390"}, {"cancelled", 0, ""}, {"first row", 1, "310"}, {"no picker", -1, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QStringList offered;
        // Cleared on each case, so a picker from an earlier case cannot answer for the no-picker
        // case.
        core->OnPickRow = nullptr;
        if (c.Pick >= 0)
            core->OnPickRow = [&](TCustomData* AData, const QString& ACaption) {
                // The caption and every row's insurance type are recorded, giving {"参保信息", "310",
                // "390"} for this person.
                offered << ACaption;
                for (AData->First(); !AData->Eof(); AData->Next())
                    offered << AData->AsString(QStringLiteral("insutype"));
                // Returning false is the cancelled pick, which keeps no row.
                if (c.Pick == 0)
                    return false;
                // The cursor is moved to the picked row before true is returned: a Pick of 2 moves
                // from the first row once, to "390".
                AData->First();
                for (int i = 1; i < c.Pick; ++i)
                    AData->Next();
                return true;
            };
        TcdGYBPatInsu* insu = person->GetInsu();
        // Nothing is offered when there is no picker, so the offered list is checked only when one
        // was set.
        if (c.Pick >= 0) {
            EXPECT_EQ(offered, (QStringList{QStringLiteral("参保信息"), QStringLiteral("310"),
                                            QStringLiteral("390")}));
        }
        // One row is kept only after a pick; a cancel or no picker leaves none, and the insurance
        // type then reads as empty.
        EXPECT_EQ(insu->RecordCount(), c.Pick > 0 ? 1 : 0);
        EXPECT_EQ(insu->AsString(QStringLiteral("insutype")), QString::fromLatin1(c.Insutype));
    }
}

// Every test above runs once on SQLite and once on PostgreSQL, with BackendName naming each run.
INSTANTIATE_TEST_SUITE_P(Databases, GYBTransactionsTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
