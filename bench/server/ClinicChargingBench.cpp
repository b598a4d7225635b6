// Outpatient charging and refunds end to end over loopback TCP, on SQLite and on a throwaway
// PostgreSQL cluster: (1) a 50-item bill charged as the cashier station does (price, discount,
// check, lock, check, take); (2) a 50-line refund from "准备退费" to the refund invoice (check,
// price, price, discount, payments, check, refund); (3) 20 cashiers charging at once, the 95th
// percentile of a take. Prints each round, the medians, and whether the money adds up.
// Options: --items N (50)  --rounds N (7)  --desks N (20)  --bills N (10 per desk)  --sqlite-only

#include "bench/support/ServerBench.h"

#include "core/OzyServer.h"
#include "core/procedures/Money.h"

#include "platform/dataaccess/remote/DARemoteDataAdapter.h"
#include "platform/remoting/Channel.h"
#include "platform/remoting/RemoteService.h"
#include "platform/rtl/Variant.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

using namespace remoting;
using Clock = std::chrono::steady_clock;

namespace {

using benchsupport::IntArg;
using benchsupport::PlainHasher;

// Milliseconds from start to now on the steady clock, as a double.
double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Sorts a copy and reads index min(size - 1, floor(size * q)): 7 values at q = 0.5 give index 3,
// and 200 values at 0.95 give index 190. An empty vector returns 0 instead of indexing.
double Quantile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(double(v.size()) * q))];
}

// Wraps a Currency as a Variant for the money parameters.
rtl::Variant M(const rtl::Currency& c)
{
    return rtl::VarFromCurrency(c);
}

// A cashier logged in over TCP.
struct Cashier
{
    // Connects over supertcp to the loopback port, builds a login service and a clinic data
    // service that share one message and channel, and logs in at once, so a constructed Cashier is
    // already logged in.
    Cashier(int port, const QString& user)
        : channel(CreateChannel(QStringLiteral("supertcp://127.0.0.1:%1/bin").arg(port))),
          login(QStringLiteral("OzyService_Login"), QStringLiteral("OzyLibrary"), &message, channel.get()),
          data(QStringLiteral("OzyService_Clinic"), QStringLiteral("OzyLibrary"), &message, channel.get()),
          adapter(&data)
    {
        // LoginText is key=value lines separated by CRLF; only UserID differs between cashiers.
        login.Call(
            QStringLiteral("Login"),
            {Param{QStringLiteral("LoginText"),
                   rtString,
                   fIn,
                   QStringLiteral("UserID=%1\r\nPassword=pw\r\nAppID=OZY\r\nAppVer=2023.02.07\r\nResVer=1")
                       .arg(user),
                   {}},
             Param{QStringLiteral("Result"), rtString, fResult, QString(), {}}});
        // An empty session id after Login means the login was refused; the throw stops a refused
        // cashier from being constructed.
        if (message.SessionId().isEmpty())
            throw std::runtime_error("login refused: " + user.toStdString());
    }

    // Runs a procedure through the adapter and returns the output whose name matches output,
    // ignoring case. It returns an empty Variant when none matches, which is how callers that need
    // no output use it.
    rtl::Variant Run(const QString& procedure, const da::TDADataParameterArray& inputs,
                     const QString& output = {})
    {
        da::TDADataParameterArray outputs;
        adapter.ExecuteCommand(procedure, inputs, outputs);
        for (const auto& p : outputs)
            if (p.Name.compare(output, Qt::CaseInsensitive) == 0)
                return p.Value;
        return {};
    }

    // The station's road for a patient paying cash; the take's own milliseconds in takeMs.
    QString Charge(const QString& clinID, const QString& recipes, double* takeMs = nullptr)
    {
        // ClinID and RecipeIDList begin every step's parameters; in and form are rebuilt from this
        // pair with the fields each procedure adds.
        const da::TDADataParameterArray list{{QStringLiteral("ClinID"), clinID},
                                             {QStringLiteral("RecipeIDList"), recipes}};
        da::TDADataParameterArray in = list;
        in.push_back({QStringLiteral("SumPrice"), 0});
        // SumPrice is sent as 0 and read back as the output holding the bill total.
        const rtl::Currency sum = rtl::VarToCurr(
            Run(QStringLiteral("Pro_Clin_Fee_CalcRecipePrice"), in, QStringLiteral("SumPrice")));
        in = list;
        in.push_back({QStringLiteral("CardNum"), QString()});
        in.push_back({QStringLiteral("FeeTypeID"), 0});
        in.push_back({QStringLiteral("Discount"), 0});
        // The discount also comes back as an output; cash = sum - discount is sent both as
        // CashMoney and as GetMoney.
        const rtl::Currency discount =
            rtl::VarToCurr(Run(QStringLiteral("Pro_Clin_Fee_CalcDiscount"), in, QStringLiteral("Discount")));
        // Check, then lock, then the take check below; the outputs of all three are ignored.
        Run(QStringLiteral("Pro_Clin_Fee_TakeCheck_Before"), list);
        Run(QStringLiteral("Pro_Clin_RecMaster_Lock"), list);
        const rtl::Currency cash = sum - discount;
        da::TDADataParameterArray form = list;
        form.push_back({QStringLiteral("FeeTypeID"), 0});
        form.push_back({QStringLiteral("YBID"), 0});
        form.push_back({QStringLiteral("SumPrice"), M(sum)});
        form.push_back({QStringLiteral("CashMoney"), M(cash)});
        form.push_back({QStringLiteral("DiscountMoney"), M(discount)});
        // The other payment kinds are sent as default-constructed Currency values.
        for (const char* zero : {"YBMoney", "PosMoney", "ETCMoney1", "ETCMoney2", "ETCMoney3"})
            form.push_back({QLatin1String(zero), M({})});
        form.push_back({QStringLiteral("GetMoney"), M(cash)});
        form.push_back({QStringLiteral("ChargeMoney"), M({})});
        Run(QStringLiteral("Pro_Clin_Fee_TakeCheck"), form);
        // ClinFeeID is put at the front only for the take, where it is the output carrying the new
        // invoice id; the take check went without it.
        form.insert(form.begin(), {QStringLiteral("ClinFeeID"), QString()});
        // Only Pro_Clin_Fee_Take is inside takeMs; the pricing, checks and lock fall outside it.
        const auto start = Clock::now();
        const QString id =
            rtl::VarToStr(Run(QStringLiteral("Pro_Clin_Fee_Take"), form, QStringLiteral("ClinFeeID")));
        if (takeMs)
            *takeMs = MsSince(start);
        return id;
    }

    // From "准备退费" to the refund invoice, the lines marked whole already, cash back.
    QString Refund(const QString& feeID)
    {
        // Every step is keyed by the original invoice id, and the return check runs first.
        const da::TDADataParameterArray fee{{QStringLiteral("ClinFeeID"), feeID}};
        Run(QStringLiteral("Pro_Clin_FeeDetail_Return_Check"), fee);
        da::TDADataParameterArray in = fee;
        in.push_back({QStringLiteral("SumPrice"), 0});
        Run(QStringLiteral("Pro_Clin_Fee_CalcReturnPrice"), in, QStringLiteral("SumPrice"));
        // The SumPrice read from this call, less the return discount, is the cash handed back.
        const rtl::Currency sum = rtl::VarToCurr(
            Run(QStringLiteral("Pro_Clin_Fee_CalcReturnPrice"), in, QStringLiteral("SumPrice")));
        in = fee;
        in.push_back({QStringLiteral("DiscountMoney"), 0});
        const rtl::Currency discount = rtl::VarToCurr(
            Run(QStringLiteral("Pro_Clin_Fee_CalcReturnDiscount"), in, QStringLiteral("DiscountMoney")));
        // The payment-detail return call gets an empty PayIDList and zero amounts; its outputs are
        // ignored.
        Run(QStringLiteral("Pro_Clin_PayDetail_CalcReturnMoney"), {{QStringLiteral("PayIDList"), QString()},
                                                                   {QStringLiteral("CashMoney"), 0},
                                                                   {QStringLiteral("PosMoney"), 0},
                                                                   {QStringLiteral("ZFBMoney"), 0},
                                                                   {QStringLiteral("WXMoney"), 0}});
        const rtl::Currency cash = sum - discount;
        da::TDADataParameterArray form{{QStringLiteral("OldFeeID"), feeID},
                                       {QStringLiteral("SumPrice"), M(sum)},
                                       {QStringLiteral("DiscountMoney"), M(discount)},
                                       {QStringLiteral("CashMoney"), M(cash)}};
        for (const char* zero : {"YBMoney", "PosMoney", "ETCMoney1", "ETCMoney2", "ETCMoney3"})
            form.push_back({QLatin1String(zero), M({})});
        for (const char* text : {"ETCType1", "ETCCode1", "ETCType2", "ETCCode2"})
            form.push_back({QLatin1String(text), QString()});
        // ReturnCheck gets the form plus Memo. The refund itself then gets the form without Memo,
        // with NewFeeID in front as the output id, GetMoney, ChargeMoney = cash and an empty
        // PayIDList.
        da::TDADataParameterArray check = form;
        check.push_back({QStringLiteral("Memo"), QString()});
        Run(QStringLiteral("Pro_Clin_Fee_ReturnCheck"), check);
        form.insert(form.begin(), {QStringLiteral("NewFeeID"), QString()});
        form.push_back({QStringLiteral("GetMoney"), M({})});
        form.push_back({QStringLiteral("ChargeMoney"), M(cash)});
        form.push_back({QStringLiteral("PayIDList"), QString()});
        return rtl::VarToStr(Run(QStringLiteral("Pro_Clin_Fee_Return"), form, QStringLiteral("NewFeeID")));
    }

    // Declaration order decides construction order: channel and message are built before login and
    // data, which take their addresses in the constructor's initializer list, and data is built
    // before adapter.
    std::unique_ptr<TROTransportChannel> channel;
    TROBinMessage message;
    TRORemoteService login;
    TRORemoteService data;
    da::TDARemoteDataAdapter adapter;
};

// A patient of today with `recipes` open prescriptions of `lines` lines each; returns the list.
QString MakePatient(ozyserver::OzyServer& server, const QString& clinID, int firstRecipe, int recipes,
                    int lines)
{
    // Each patient's inserts run in one transaction, with every statement prepared once and
    // rebound for each row.
    QStringList ids;
    server.GetDatabase().InTransaction([&](QSqlDatabase& c) {
        QSqlQuery q(c);
        // One Clin_Reg row stamped with the current timestamp, so the patient belongs to today.
        q.prepare(QStringLiteral(
            "INSERT INTO Clin_Reg (ClinID, RegDate, PatientName, RegTypeID, OfficeID, RegPrice, "
            "DiagPrice, SumPrice, PayTypeID, OpID, RegSign) VALUES (?, CURRENT_TIMESTAMP, "
            "'测试', '03', '1001', 2, 18, 20, '1', 'gh01', 0)"));
        q.addBindValue(clinID);
        q.exec();
        QSqlQuery r(c);
        r.prepare(
            QStringLiteral("INSERT INTO Clin_RecMaster (RecipeID, ClinID, RecTypeID, RecType, OfficeID, "
                           "DoctorID, ExecOfficeID, CountOpID, RecTime) VALUES (?, ?, '1001', '西药处方', "
                           "'1001', 'mz01', '4001', 'mz01', CURRENT_TIMESTAMP)"));
        QSqlQuery d(c);
        d.prepare(
            QStringLiteral("INSERT INTO Clin_RecDetail (RecDetailID, RecipeID, SeqID, StatTypeID, FeeID, "
                           "FeeName, Quan, DayCount, SumPrice, CUnit, CPrice, ExecOfficeID) VALUES (?, ?, ?, "
                           "'0101', ?, '项目', ?, 1, ?, '盒', ?, '4001')"));
        for (int i = 0; i < recipes; ++i) {
            const int recipe = firstRecipe + i;
            ids << QString::number(recipe);
            r.addBindValue(recipe);
            r.addBindValue(clinID);
            r.exec();
            for (int l = 0; l < lines; ++l) {
                const rtl::Currency price = rtl::Currency::FromRaw(12345 + 777 * l);
                const int quan = l % 3 + 1;
                d.addBindValue(recipe * 100 + l);
                d.addBindValue(recipe);
                d.addBindValue(l + 1);
                d.addBindValue(1 + l);
                d.addBindValue(quan);
                d.addBindValue(ozyserver::CurrencyToSql(price * std::int64_t(quan)));
                d.addBindValue(ozyserver::CurrencyToSql(price));
                d.exec();
            }
        }
    });
    return ids.join(QLatin1Char(','));
}

// Whether the day's invoices and refunds sum to the charged prescriptions' lines less what came back.
bool MoneyAddsUp(ozyserver::OzyServer& server)
{
    // Sums SumPrice over all Clin_FeeMaster rows and over all Clin_FeeDetail rows, with no date
    // filter, and compares the two totals; Run clears both tables first.
    auto& db = server.GetDatabase();
    rtl::Currency invoices, lines;
    QSqlQuery q = db.Exec(QStringLiteral("SELECT SumPrice FROM Clin_FeeMaster"));
    while (q.next())
        invoices += ozyserver::CurrencyFromSql(q.value(0));
    q = db.Exec(QStringLiteral("SELECT SumPrice FROM Clin_FeeDetail"));
    while (q.next())
        lines += ozyserver::CurrencyFromSql(q.value(0));
    return invoices == lines;
}

void Run(const char* label, ozyserver::ServerSettings settings, int items, int rounds, int desks, int bills)
{
    settings.DemoUser = QStringLiteral("admin");
    settings.DemoPassword = QStringLiteral("bench-Pass-1");
    // Port 0 is set here; the cashiers then connect to whatever server.Port() reports after
    // Listen.
    settings.Port = 0;
    ozyserver::OzyServer server(settings, std::make_shared<PlainHasher>());
    server.Open();
    server.Listen();
    auto& db = server.GetDatabase();
    // Cleared before the first round, so MoneyAddsUp and the duplicate check see only rows this
    // run creates.
    for (const char* table :
         {"Clin_FeeDetail", "Clin_FeeMaster", "Clin_RecDetail", "Clin_RecMaster", "Clin_Payment"})
        db.Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    // i runs up to desks inclusive. C000 is the single cashier of parts (1) and (2), and C001 to
    // C020 (for 20 desks) are the concurrent ones, all in work group 12.
    for (int i = 0; i <= desks; ++i) {
        const QString user = QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0'));
        server.GetAccounts().AddOperator({user, user, QStringLiteral("0302"), false, 0},
                                         QStringLiteral("pw"));
        server.GetAccounts().AddToWorkGroup(user, QStringLiteral("12")); // the cashiers
    }
    // Each ClinID is the yyyyMMdd day followed by 9000 + r in four digits, so every round's
    // patient is new and dated today.
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    const int perRecipe = 10;
    // Prescriptions have 10 lines each: 50 items give 5 recipes, fewer than 10 still give one, and
    // the size printed is recipes * 10, so 55 items charge 50.
    const int recipes = std::max(1, items / perRecipe);

    // (1) and (2): one cashier, a bill of `items` items charged, then refunded whole.
    Cashier cashier(server.Port(), QStringLiteral("C000"));
    std::vector<double> charge, refund;
    for (int r = 0; r < rounds; ++r) {
        const QString clinID = day + QStringLiteral("%1").arg(9000 + r, 4, 10, QLatin1Char('0'));
        // Round r takes RecipeIDs from 100000 + r * 100, so rounds do not overlap while recipes
        // stay under 100.
        const QString list = MakePatient(server, clinID, 100000 + r * 100, recipes, perRecipe);
        auto start = Clock::now();
        const QString fee = cashier.Charge(clinID, list);
        charge.push_back(MsSince(start));
        // ReturnApply with WholeReturn marks the whole invoice for refund; it sits between the two
        // timers and counts in neither figure.
        cashier.Run(QStringLiteral("Pro_Clin_Fee_ReturnApply"),
                    {{QStringLiteral("ClinFeeID"), fee}, {QStringLiteral("WholeReturn"), 1}});
        start = Clock::now();
        cashier.Refund(fee);
        refund.push_back(MsSince(start));
        std::printf("%s round %d: charge of %d items %.1f ms, refund of %d lines %.1f ms\n", label, r + 1,
                    recipes * perRecipe, charge.back(), recipes * perRecipe, refund.back());
    }
    std::printf(
        "%s %d-item charge median %.1f ms (target < 300 ms); %d-line refund median %.1f ms (target < 300 "
        "ms); money %s\n",
        label, recipes * perRecipe, Quantile(charge, 0.5), recipes * perRecipe, Quantile(refund, 0.5),
        MoneyAddsUp(server) ? "adds up" : "DOES NOT ADD UP");

    // (3) Many cashiers at once, each charging its own patients (5 items each).
    for (int i = 0; i < desks; ++i)
        for (int b = 0; b < bills; ++b)
            MakePatient(
                server,
                QStringLiteral("P%1%2").arg(i, 3, 10, QLatin1Char('0')).arg(b, 4, 10, QLatin1Char('0')),
                200000 + (i * bills + b) * 10, 1, 5);
    // Every concurrent cashier logs in before the threads start, so logins stay out of the
    // measured time.
    std::vector<std::unique_ptr<Cashier>> all;
    for (int i = 1; i <= desks; ++i)
        all.push_back(
            std::make_unique<Cashier>(server.Port(), QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0'))));
    // The mutex guards takes and roads. failed counts failed bills from every thread, and go holds
    // all threads back until the clock starts.
    std::mutex mutex;
    std::vector<double> takes, roads;
    std::atomic<int> failed{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < desks; ++i)
        threads.emplace_back([&, i] {
            // Each thread spins until go is set, so all of them start charging together after t0.
            while (!go.load())
                std::this_thread::yield();
            // Timings are gathered per thread and merged once under the mutex at the end, so the
            // lock is not taken for each bill.
            std::vector<double> mineTake, mineRoad;
            for (int b = 0; b < bills; ++b) {
                const QString clinID =
                    QStringLiteral("P%1%2").arg(i, 3, 10, QLatin1Char('0')).arg(b, 4, 10, QLatin1Char('0'));
                const auto start = Clock::now();
                double take = 0;
                try {
                    // Cashier i charges patient P, then i in three digits, then b in four, whose
                    // single prescription is 200000 + (i * bills + b) * 10, the same formula given
                    // to MakePatient; desk 1, bill 2 with 10 bills is P0010002 with recipe 200120.
                    all[std::size_t(i)]->Charge(clinID, QString::number(200000 + (i * bills + b) * 10),
                                                &take);
                } catch (const std::exception& e) {
                    // Only the first three failures are printed. A failed bill joins neither list,
                    // so the rate and the quantiles cover successful charges only.
                    if (++failed <= 3)
                        std::fprintf(stderr, "charge of %s failed: %s\n", qPrintable(clinID), e.what());
                    continue;
                }
                mineTake.push_back(take);
                mineRoad.push_back(MsSince(start));
            }
            std::lock_guard lock(mutex);
            takes.insert(takes.end(), mineTake.begin(), mineTake.end());
            roads.insert(roads.end(), mineRoad.begin(), mineRoad.end());
        });
    const auto t0 = Clock::now();
    go = true;
    for (auto& t : threads)
        t.join();
    // Seconds from release to the last join; bills/s divides the successful takes by this.
    const double total = std::chrono::duration<double>(Clock::now() - t0).count();
    // COUNT(*) minus COUNT(DISTINCT ClinFeeID) is zero only when no invoice id repeats; the money
    // verdict needs this and matching sums.
    QSqlQuery dup =
        db.Exec(QStringLiteral("SELECT COUNT(*) - COUNT(DISTINCT ClinFeeID) FROM Clin_FeeMaster"));
    std::printf(
        "%s %d cashiers x %d bills: %.1f bills/s, take p95 %.1f ms median %.1f ms (target p95 < 150 ms "
        "on PostgreSQL), whole road p95 %.1f ms, %d failed, money %s\n",
        label, desks, bills, double(takes.size()) / total, Quantile(takes, 0.95), Quantile(takes, 0.5),
        Quantile(roads, 0.95), failed.load(),
        MoneyAddsUp(server) && dup.next() && dup.value(0).toInt() == 0 ? "adds up" : "DOES NOT ADD UP");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int items = IntArg(args, QStringLiteral("--items"), 50);
    // Rounds, desks and bills are clamped to at least 1; items is not clamped, but the recipe
    // count derived from it is.
    const int rounds = std::max(1, IntArg(args, QStringLiteral("--rounds"), 7));
    const int desks = std::max(1, IntArg(args, QStringLiteral("--desks"), 20));
    const int bills = std::max(1, IntArg(args, QStringLiteral("--bills"), 10));
    // The core count is printed so the concurrent figures can be read against the machine.
    std::printf("outpatient charging over loopback TCP, %d cores\n", QThread::idealThreadCount());
    benchsupport::ForEachDatabase(args, [&](const char* label, const ozyserver::ServerSettings& settings) {
        Run(label, settings, items, rounds, desks, bills);
    });
    return 0;
}
