// The inpatient cashier end to end over loopback supertcp, on SQLite and on a throwaway
// PostgreSQL cluster, with the demo's 30-day stay of 3,000 lines: a discharge settlement
// (opening the record and the two lists, the refund split, the check and the take; cancelled
// untimed between runs), one refund-split round trip, and a hand-in of 500 prepayments.
// Medians and 90th percentiles. Options: --runs N (20)  --splits N (200)  --sqlite-only

#include "bench/support/ServerBench.h"
#include "bench/support/TimedRuns.h"

#include "core/Accounts.h"
#include "core/OzyServer.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/remote/DARemoteDataAdapter.h"
#include "platform/remoting/Channel.h"
#include "platform/remoting/ClientMessage.h"
#include "platform/remoting/RemoteService.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/Variant.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>
#include <memory>

using namespace benchsupport;
using namespace remoting;
using rtl::Currency;

namespace {

const QString Password = QStringLiteral("bench-Pass-1");
// The long stay that Settle and Split both work on.
const QString LongStay = QStringLiteral("2026000061");
// The stay's prepayment ids as one comma-separated list, sent with every split and settlement.
const QString LongStayPrepayments = QStringLiteral("202612010015,202612010016,202612010017");

struct Desk
{
    // Both services share one message object and one channel, so the session set by Login is on
    // the message the hosp calls carry.
    explicit Desk(int port)
        : channel(CreateChannel(QStringLiteral("supertcp://127.0.0.1:%1/bin").arg(port))),
          login{QStringLiteral("OzyService_Login"), QStringLiteral("OzyLibrary"), &message, channel.get()},
          hosp{QStringLiteral("OzyService_Hosp"), QStringLiteral("OzyLibrary"), &message, channel.get()},
          adapter(&hosp)
    {
    }

    bool Login(const QString& user)
    {
        const Reply r = login.Call(
            QStringLiteral("Login"),
            {Param{QStringLiteral("LoginText"),
                   rtString,
                   fIn,
                   QStringLiteral("UserID=%1\r\nPassword=%2\r\nAppID=OZY\r\nAppVer=2023.02.07\r\nResVer=1")
                       .arg(user, Password),
                   {}},
             Param{QStringLiteral("Result"), rtString, fResult, QString(), {}}});
        // Success needs both a session id on the shared message and at least one parameter in the
        // reply.
        return !message.SessionId().isEmpty() && !r.Params.isEmpty();
    }

    // Returns the procedure's output parameters. Exceptions reach the try block in Run.
    da::TDADataParameterArray Run(const QString& procedure, const da::TDADataParameterArray& in)
    {
        da::TDADataParameterArray out;
        adapter.ExecuteCommand(procedure, in, out);
        return out;
    }

    // Names are matched ignoring case. When no parameter matches, a null Variant comes back
    // instead.
    static rtl::Variant Output(const da::TDADataParameterArray& out, const QString& name)
    {
        for (const auto& p : out)
            if (p.Name.compare(name, Qt::CaseInsensitive) == 0)
                return p.Value;
        return rtl::Null();
    }

    // Opens a logical table with the parameters given, as the dialog's data objects do.
    std::unique_ptr<da::TDADataTable> Open(const QString& table,
                                           const std::vector<std::pair<QString, rtl::Variant>>& params)
    {
        auto t = std::make_unique<da::TDADataTable>();
        t->SetLogicalName(table);
        t->SetDataAdapter(&adapter);
        // The schema is filled before the parameters are set, because the table's parameters are
        // looked up only after that. A name with no matching parameter is skipped.
        adapter.FillSchema(*t);
        for (const auto& [name, value] : params)
            if (da::TDAParam* p = t->Params().FindParam(name))
                p->Value = value;
        adapter.Fill(*t);
        return t;
    }

    // The refund amount is split by the server. The four parts are read back into parts, and their
    // sum is returned so the caller can compare it with the amount asked for.
    Currency Split(const Currency& amount, std::array<Currency, 4>& parts)
    {
        const auto out = Run(QStringLiteral("Pro_Hosp_FeeMaster_RtnCalc"),
                             {{QStringLiteral("HospID"), LongStay},
                              {QStringLiteral("PrepayIDList"), LongStayPrepayments},
                              {QStringLiteral("CashFirstSign"), 1},
                              {QStringLiteral("RtnAmount"), rtl::VarFromCurrency(amount)},
                              {QStringLiteral("RtnCashAmount"), QStringLiteral("0")},
                              {QStringLiteral("RtnPosAmount"), QStringLiteral("0")},
                              {QStringLiteral("RtnWXAmount"), QStringLiteral("0")},
                              {QStringLiteral("RtnZFBAmount"), QStringLiteral("0")}});
        const char* names[] = {"RtnCashAmount", "RtnPosAmount", "RtnWXAmount", "RtnZFBAmount"};
        Currency sum;
        for (int i = 0; i < 4; ++i) {
            parts[std::size_t(i)] = rtl::VarToCurr(Output(out, QString::fromLatin1(names[i])));
            sum += parts[std::size_t(i)];
        }
        return sum;
    }

    std::unique_ptr<TROTransportChannel> channel;
    TROBinMessage message;
    TRORemoteService login;
    TRORemoteService hosp;
    da::TDARemoteDataAdapter adapter;
};

QString Xml(const std::vector<std::pair<QString, QString>>& fields)
{
    QString xml = QStringLiteral("<XMLData><Row>");
    for (const auto& [name, value] : fields)
        xml += QStringLiteral("<%1>%2</%1>").arg(name, value.toHtmlEscaped());
    return xml + QStringLiteral("</Row>\n</XMLData>");
}

// Open, split, check and take the long stay once; returns the invoice ("" when refused).
QString Settle(Desk& desk)
{
    auto record = desk.Open(QStringLiteral("Hosp_FeeMaster_Help"), {{QStringLiteral("HospID"), LongStay}});
    auto prepayments = desk.Open(QStringLiteral("Hosp_Payment"), {});
    auto invoices = desk.Open(QStringLiteral("Hosp_FeeMaster"), {});
    // The settlement is refused when the stay does not come back as exactly one record or the
    // prepayment list is empty.
    if (record->RecordCount() != 1 || prepayments->RecordCount() == 0)
        return {};
    const Currency sum = rtl::VarToCurr(record->FieldByName(QStringLiteral("SumPrice"))->Value());
    const Currency paid = rtl::VarToCurr(record->FieldByName(QStringLiteral("PayMoney"))->Value());
    // The prepaid figure is a fixed value, not read from the prepayments opened above.
    const Currency prepaid(90000);
    // With sum 1000, prepaid 900 and paid 150, cash is -50 and charge is 50. Charge is positive
    // when prepayments and payments exceed the total, and that amount is what gets split.
    const Currency cash = sum - prepaid - paid;
    const Currency charge = -cash;
    std::array<Currency, 4> back{};
    desk.Split(charge, back);
    const QString xml = Xml({{QStringLiteral("HospID"), LongStay},
                             {QStringLiteral("SumPrice"), sum.ToString()},
                             {QStringLiteral("PrepayMoney"), prepaid.ToString()},
                             {QStringLiteral("PayMoney"), paid.ToString()},
                             {QStringLiteral("CashMoney"), cash.ToString()},
                             {QStringLiteral("GetMoney"), QStringLiteral("0")},
                             {QStringLiteral("ChargeMoney"), charge.ToString()},
                             {QStringLiteral("RtnCashMoney"), back[0].ToString()},
                             {QStringLiteral("RtnPosMoney"), back[1].ToString()},
                             {QStringLiteral("RtnWXMoney"), back[2].ToString()},
                             {QStringLiteral("RtnZFBMoney"), back[3].ToString()},
                             {QStringLiteral("PrepayIDList"), LongStayPrepayments},
                             {QStringLiteral("FeeTypeID"), QStringLiteral("100")}});
    // The check's output is not read. The take returns the invoice id.
    desk.Run(QStringLiteral("Pro_Hosp_FeeMaster_Check"), {{QStringLiteral("Xml"), xml}});
    const auto out = desk.Run(QStringLiteral("Pro_Hosp_FeeMaster_TakeXml"),
                              {{QStringLiteral("HospFeeID"), QString()}, {QStringLiteral("Xml"), xml}});
    return rtl::VarToStr(Desk::Output(out, QStringLiteral("HospFeeID")));
}

void Run(const char* label, const ozyserver::ServerSettings& base, int runs, int splits)
{
    ozyserver::ServerSettings settings = base;
    settings.DemoUser = QStringLiteral("admin");
    settings.DemoPassword = Password;
    ozyserver::OzyServer server(settings, std::make_shared<PlainHasher>());
    server.Open();
    server.Listen();
    Desk desk(server.Port());
    if (!desk.Login(QStringLiteral("zs01"))) {
        std::printf("%s login refused\n", label);
        return;
    }
    try {
        // The settlement: open, split, check, take; the cancel between runs is not timed.
        Stats settle;
        // runs + 1 settlements are made, and the first one is untimed.
        for (int i = 0; i <= runs; ++i) {
            QElapsedTimer t;
            t.start();
            const QString invoice = Settle(desk);
            const double ms = Ms(t);
            if (invoice.isEmpty()) {
                std::printf("%s settlement without an invoice\n", label);
                return;
            }
            if (i > 0) // the first run prepares the statements
                settle.Add(ms);
            // Cancelling happens after the time is read, so the next run settles the same stay
            // again.
            desk.Run(QStringLiteral("Pro_Hosp_FeeMaster_Cancel"), {{QStringLiteral("HospFeeID"), invoice}});
        }
        std::printf("%s settlement of 3,000 lines (open, split, check, take): median %.1f ms, p90 %.1f ms "
                    "(%d runs)\n",
                    label, settle.Quantile(0.5), settle.Quantile(0.9), runs);

        Stats split;
        std::array<Currency, 4> parts{};
        for (int i = 0; i <= splits; ++i) {
            QElapsedTimer t;
            t.start();
            // Raw amounts step by 10000, wrap every 700 calls and add 1234: i = 3 gives 31234.
            const Currency amount = Currency::FromRaw(10000 * (i % 700) + 1234);
            // The four parts must add up exactly to the amount requested.
            if (desk.Split(amount, parts) != amount) {
                std::printf("%s split does not add up\n", label);
                return;
            }
            if (i > 0)
                split.Add(Ms(t));
        }
        std::printf("%s refund split round trip: median %.2f ms, p90 %.2f ms (%d calls)\n", label,
                    split.Quantile(0.5), split.Quantile(0.9), splits);

        // Hand-ins of 500 prepayments, each by an operator of its own whose rows are written
        // straight into the table beforehand (not timed).
        Stats handIn;
        // Payments are stamped a day back, and the cut-off is midnight at the start of tomorrow,
        // so every row falls before it.
        const QDateTime yesterday = QDateTime::currentDateTime().addDays(-1);
        const QDateTime end(QDate::currentDate().addDays(1), QTime(0, 0));
        for (int r = 0; r < runs; ++r) {
            // Each run gets its own operator (B000, B001 and so on), so each hand-in covers only
            // that run's 500 rows.
            const QString op = QStringLiteral("B%1").arg(r, 3, 10, QLatin1Char('0'));
            server.GetAccounts().AddOperator({op, op, QStringLiteral("0303"), false, 0}, Password);
            server.GetAccounts().AddToWorkGroup(op, QStringLiteral("23")); // the cashiers' codes
            auto& db = server.GetDatabase();
            db.Exec(QStringLiteral("BEGIN"));
            // PayID is "B", then the run padded to 3 digits, then n padded to 4 digits: r = 2, n =
            // 37 gives B0020037. Odd n use pay type 1 and even n type 4, for amounts of 100.25 to
            // 599.25.
            for (int n = 0; n < 500; ++n)
                db.Exec(
                    QStringLiteral(
                        "INSERT INTO Hosp_Payment (PayID, HospID, PayTypeID, PayMoney, PayTime, OpID, "
                        "OfficeID) VALUES (?, '2026000004', ?, ?, ?, ?, '0303')"),
                    {QStringLiteral("B%1%2").arg(r, 3, 10, QLatin1Char('0')).arg(n, 4, 10, QLatin1Char('0')),
                     n % 2 ? QStringLiteral("1") : QStringLiteral("4"), QStringLiteral("%1.25").arg(100 + n),
                     yesterday.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), op});
            db.Exec(QStringLiteral("COMMIT"));
            // A new connection logs in as that run's operator before the timer starts.
            Desk cashier(server.Port());
            if (!cashier.Login(op)) {
                std::printf("%s login refused\n", label);
                return;
            }
            QElapsedTimer t;
            t.start();
            // Only the balance call is timed.
            cashier.Run(QStringLiteral("Pro_Hosp_Payment_Balance"), {{QStringLiteral("EndDate"), end},
                                                                     {QStringLiteral("Memo"), QString()},
                                                                     {QStringLiteral("BalanceID"), 0}});
            handIn.Add(Ms(t));
        }
        std::printf("%s hand-in of 500 prepayments: median %.1f ms, p90 %.1f ms (%d runs)\n", label,
                    handIn.Quantile(0.5), handIn.Quantile(0.9), runs);
    } catch (const std::exception& e) {
        std::printf("%s refused: %s\n", label, e.what());
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int runs = IntArg(args, QStringLiteral("--runs"), 20);
    const int splits = IntArg(args, QStringLiteral("--splits"), 200);
    std::printf("bench_hosp_money: loopback supertcp, demo hospital, %d cores\n",
                QThread::idealThreadCount());
    ForEachDatabase(args, [&](const char* label, const ozyserver::ServerSettings& settings) {
        Run(label, settings, runs, splits);
    });
    return 0;
}
