// Doctor orders end to end over loopback supertcp, on SQLite and on a throwaway PostgreSQL
// cluster, on the demo hospital:
//  - a 40-bed ward's day: 40 stays with 15 long-term orders each, one
//    "Pro_Hosp_Advice_ExecuteList" per stay for the day (600 fee lines); median and 90th
//    percentile of the whole day over --days days, each a new accounting date;
//  - one order posted as the order editor posts it: "Pro_Hosp_Advice_Check" with its 35
//    inputs, the insert through UpdateData, "Pro_Hosp_Advice_Hint"; median and 90th percentile
//    over --orders orders.
// Options: --days N (20)  --orders N (200)  --sqlite-only

#include "bench/support/ServerBench.h"
#include "bench/support/TimedRuns.h"

#include "core/Accounts.h"
#include "core/OzyServer.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/dataaccess/remote/DARemoteDataAdapter.h"
#include "platform/remoting/Channel.h"
#include "platform/remoting/ClientMessage.h"
#include "platform/remoting/RemoteService.h"
#include "platform/rtl/DateTime.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>
#include <exception>
#include <memory>

namespace benchorders {

// The one password used throughout: Run gives it to the demo admin and to both operators it adds,
// and each Login sends it in the login text.
const QString Password = QStringLiteral("bench-Pass-1");
// Beds and OrdersEach drive the loops in AddWard, IDsOf and WardDay, so a ward's day is 40 x 15 =
// 600 executed orders.
constexpr int Beds = 40;
constexpr int OrdersEach = 15;

// One ward workstation on its own loopback connection.
struct WardDesk
{
    // Members are built in declaration order, and login and hosp take channel.get() and &message
    // while adapter takes &hosp, so the members must stay declared in this order. Both services
    // share the one message object that the login call fills with a session id.
    explicit WardDesk(int port)
        : channel(remoting::CreateChannel(QStringLiteral("supertcp://127.0.0.1:%1/bin").arg(port))),
          login{QStringLiteral("OzyService_Login"), QStringLiteral("OzyLibrary"), &message, channel.get()},
          hosp{QStringLiteral("OzyService_Hosp"), QStringLiteral("OzyLibrary"), &message, channel.get()},
          adapter(&hosp)
    {
    }

    bool Login(const QString& user)
    {
        const remoting::Reply r = login.Call(
            QStringLiteral("Login"),
            {remoting::Param{
                 QStringLiteral("LoginText"),
                 remoting::rtString,
                 remoting::fIn,
                 QStringLiteral("UserID=%1\r\nPassword=%2\r\nAppID=OZY\r\nAppVer=2023.02.07\r\nResVer=1")
                     .arg(user, Password),
                 {}},
             remoting::Param{
                 QStringLiteral("Result"), remoting::rtString, remoting::fResult, QString(), {}}});
        // Counts as logged in only when the shared message now has a session id and the reply
        // carried parameters; the caller stops the run otherwise.
        return !message.SessionId().isEmpty() && !r.Params.isEmpty();
    }

    std::unique_ptr<remoting::TROTransportChannel> channel;
    remoting::TROBinMessage message;
    remoting::TRORemoteService login;
    remoting::TRORemoteService hosp;
    da::TDARemoteDataAdapter adapter;
};

QString Stay(int bed)
{
    // The stay number is "2099" followed by the bed zero-padded to six digits, for example bed 7
    // gives "2099000007".
    return QStringLiteral("2099%1").arg(bed, 6, 10, QLatin1Char('0'));
}

// 40 stays on ward 2001 with 15 long-term orders each (ten drugs, five treatments), straight
// into the tables.
void AddWard(ozyserver::Database& db)
{
    // Each bed gets one Hosp_Patient row on office 2001, admitted 2026-11-01 08:00, followed by
    // its OrdersEach advice rows, all through direct SQL.
    for (int bed = 1; bed <= Beds; ++bed) {
        db.Exec(
            QStringLiteral("INSERT INTO Hosp_Patient (HospID, ClinID, PatientName, OfficeID, BedID, InDate, "
                           "HospSign, PatientTypeID, RegOpID, RegOfficeID, OpID) VALUES ('%1', '', '床%2', "
                           "'2001', '', '2026-11-01 08:00:00', 1, 1, 'ry01', '0401', 'ry01')")
                .arg(Stay(bed))
                .arg(bed));
        for (int n = 1; n <= OrdersEach; ++n) {
            // Orders 1 to 10 take fees n*7 (7 to 70) and execute in office 4002. Orders 11 to 15
            // take fees 10001 to 10005 and execute in 2001. For example, n = 12 gives 10002.
            const int fee = n <= 10 ? n * 7 : 10000 + n - 10;
            // AdviceID is 900000 + bed*100 + n, for example bed 40 and order 15 give 904015. This
            // stays unique because n never reaches 100.
            db.Exec(QStringLiteral(
                        "INSERT INTO Hosp_Advice (AdviceID, HospID, SeqID, AdviceTypeID, DoctorID, "
                        "BeginDate, FeeID, FeeName, Quan, GroupNum, GroupID, OfficeID, ExecOfficeID) "
                        "VALUES (%1, '%2', %3, 1, 'ys01', '2026-11-01 08:00:00', %4, '', 2, 990000, 99, "
                        "'2001', '%5')")
                        .arg(900000 + bed * 100 + n)
                        .arg(Stay(bed))
                        .arg(n)
                        .arg(fee)
                        .arg(n <= 10 ? QStringLiteral("4002") : QStringLiteral("2001")));
        }
    }
}

QString IDsOf(int bed)
{
    // Rebuilds the same AdviceIDs that AddWard inserted, so both formulas must change together.
    // Bed 1 gives "900101,900102,...,900115".
    QStringList ids;
    for (int n = 1; n <= OrdersEach; ++n)
        ids << QString::number(900000 + bed * 100 + n);
    return ids.join(u',');
}

void WardDay(WardDesk& nurse, const char* label, int days)
{
    benchsupport::Stats day, call;
    // The loop covers days + 1 days. Day 0 is a warm-up and is left out of both statistics, so
    // each statistic holds only the timed days.
    for (int d = 0; d <= days; ++d) { // the first day prepares the statements
        // Each day is one calendar day after the previous one, starting 2026-11-02, so every day's
        // executions fall on a date that has no fees yet.
        const double date = rtl::DateToSerial(QDate(2026, 11, 2).addDays(d));
        QElapsedTimer whole;
        whole.start();
        for (int bed = 1; bed <= Beds; ++bed) {
            QElapsedTimer t;
            t.start();
            da::TDADataParameterArray out;
            nurse.adapter.ExecuteCommand(QStringLiteral("Pro_Hosp_Advice_ExecuteList"),
                                         {{QStringLiteral("AdviceTypeID"), 1},
                                          {QStringLiteral("FeeDate"), date},
                                          {QStringLiteral("HospID"), Stay(bed)},
                                          {QStringLiteral("AdviceIDList"), IDsOf(bed)}},
                                         out);
            // Any output parameter named Return_Value, matched case-insensitively, with a non-zero
            // value aborts the benchmark through the exception that Run catches.
            for (const auto& p : out)
                if (p.Name.compare(QStringLiteral("Return_Value"), Qt::CaseInsensitive) == 0 &&
                    p.Value.toInt() != 0)
                    throw std::runtime_error("an execution was declined");
            if (d > 0)
                call.Add(benchsupport::Ms(t));
        }
        if (d > 0)
            day.Add(benchsupport::Ms(whole));
    }
    // The per-call median is taken over days x 40 samples, and the day figures over days samples.
    std::printf("%s ward's day (%d stays x %d orders): median %.0f ms, p90 %.0f ms; one stay's call: median "
                "%.1f ms (%d days)\n",
                label, Beds, OrdersEach, day.Quantile(0.5), day.Quantile(0.9), call.Quantile(0.5), days);
}

void OrderPosted(WardDesk& doctor, const char* label, int orders)
{
    da::TDADataTable table;
    // With ruoOnPost each Post sends its insert to the server at once, which is why the timed span
    // below covers the write.
    table.SetLogicalName(QStringLiteral("Hosp_Advice"));
    table.SetDataAdapter(&doctor.adapter);
    table.SetRemoteUpdateOptions(da::TDARemoteUpdateOption::ruoOnPost);
    table.SetMaxRecords(0);
    // The schema must be fetched before Fill so that the table has the fields FieldByName looks up
    // later.
    doctor.adapter.FillSchema(table);
    doctor.adapter.Fill(table);
    const QDateTime begin(QDate(2026, 12, 16), QTime(9, 0));
    benchsupport::Stats posted;
    // Runs orders + 1 times. Order 0 is untimed, so posted holds exactly orders samples.
    for (int i = 0; i <= orders; ++i) { // the first order prepares the statements
        // Orders cycle through the 40 stays: i = 0 goes to bed 1, i = 39 to bed 40, and i = 40
        // back to bed 1.
        const QString hospID = Stay(i % Beds + 1);
        // Even orders use fee 401 and odd orders use fee 10004.
        const qint64 fee = i % 2 == 0 ? 401 : 10004; // the narcotic gets its hint
        QElapsedTimer t;
        t.start();
        da::TDADataParameterArray out;
        // The check's output parameters are not inspected; only an exception from the call would
        // stop the run.
        doctor.adapter.ExecuteCommand(QStringLiteral("Pro_Hosp_Advice_Check"),
                                      {{QStringLiteral("Old_AdviceID"), 0},
                                       {QStringLiteral("HospID"), hospID},
                                       {QStringLiteral("AdviceTypeID"), 2},
                                       {QStringLiteral("AdviceCategory"), 0},
                                       {QStringLiteral("DoctorID"), QString()},
                                       {QStringLiteral("BeginDate"), begin},
                                       {QStringLiteral("LastDate"), rtl::Null()},
                                       {QStringLiteral("FeeID"), fee},
                                       {QStringLiteral("FeeName"), QString()},
                                       {QStringLiteral("YBFeeID"), 0},
                                       {QStringLiteral("StatTypeID"), QString()},
                                       {QStringLiteral("StatType"), QString()},
                                       {QStringLiteral("YBStatTypeID"), QString()},
                                       {QStringLiteral("YBStatType"), QString()},
                                       {QStringLiteral("YBTypeID"), QString()},
                                       {QStringLiteral("YBType"), QString()},
                                       {QStringLiteral("Specs"), QString()},
                                       {QStringLiteral("HUnit"), QString()},
                                       {QStringLiteral("UnitDose"), 0.0},
                                       {QStringLiteral("DoseUnit"), QString()},
                                       {QStringLiteral("Dosage"), 0.0},
                                       {QStringLiteral("Frequency"), QString()},
                                       {QStringLiteral("DrugUse"), QString()},
                                       {QStringLiteral("Quan"), 1.0},
                                       {QStringLiteral("SumDays"), 0},
                                       {QStringLiteral("ExecDays"), 0},
                                       {QStringLiteral("StopSign"), 0},
                                       {QStringLiteral("StopDate"), rtl::Null()},
                                       {QStringLiteral("Memo"), QString()},
                                       {QStringLiteral("GroupNum"), 990000},
                                       {QStringLiteral("SelfExecSign"), 0},
                                       {QStringLiteral("HPrice"), 0.0},
                                       {QStringLiteral("DoctorName"), QString()},
                                       {QStringLiteral("OfficeID"), QStringLiteral("2001")},
                                       {QStringLiteral("OfficeName"), QString()}},
                                      out);
        // Only six fields are set on the new row. AdviceID is left unset here and is read back
        // after Post.
        table.Append();
        table.FieldByName(QStringLiteral("HospID"))->SetAsString(hospID);
        // SeqID is i + 1, so it keeps rising across all stays rather than per stay.
        table.FieldByName(QStringLiteral("SeqID"))->SetAsInteger(i + 1);
        table.FieldByName(QStringLiteral("AdviceTypeID"))->SetAsInteger(2);
        table.FieldByName(QStringLiteral("BeginDate"))->SetAsDateTime(begin);
        table.FieldByName(QStringLiteral("FeeID"))->SetAsInteger(int(fee));
        table.FieldByName(QStringLiteral("Quan"))->SetAsFloat(1.0);
        table.Post(); // applied at once
        // This is the number the server assigned during Post. It feeds the Hint call and the check
        // below.
        const qint64 adviceID = table.FieldByName(QStringLiteral("AdviceID"))->AsLargeInt();
        // Reuses out, so it now holds the Hint's output, which is not inspected either.
        doctor.adapter.ExecuteCommand(QStringLiteral("Pro_Hosp_Advice_Hint"),
                                      {{QStringLiteral("AdviceID"), adviceID},
                                       {QStringLiteral("Value"), QStringLiteral("0")},
                                       {QStringLiteral("Hint"), QString()},
                                       {QStringLiteral("NeedPrint"), QStringLiteral("0")}},
                                      out);
        // This check runs after the Hint call, so a missing number has already been sent to Hint
        // before the exception is thrown.
        if (adviceID <= 0)
            throw std::runtime_error("the posted order came back without its number");
        // Each sample spans the check, the insert and the hint together.
        if (i > 0)
            posted.Add(benchsupport::Ms(t));
    }
    std::printf("%s one order posted (check, write, hint): median %.1f ms, p90 %.1f ms (%d orders)\n", label,
                posted.Quantile(0.5), posted.Quantile(0.9), orders);
}

void Run(const char* label, const ozyserver::ServerSettings& base, int days, int orders)
{
    // Works on a copy, so the caller's settings stay unchanged for the next database.
    ozyserver::ServerSettings settings = base;
    settings.DemoUser = QStringLiteral("admin");
    settings.DemoPassword = Password;
    ozyserver::OzyServer server(settings, std::make_shared<benchsupport::PlainHasher>());
    // The order matters: the server opens and listens first, the ward rows and operators are then
    // added through it, and only then do the desks connect to its port.
    server.Open();
    server.Listen();
    AddWard(server.GetDatabase());
    // N1 is the nurse on office 2001, who runs the day's executions. D1 below, also on 2001, posts
    // the orders.
    server.GetAccounts().AddOperator(
        {QStringLiteral("N1"), QStringLiteral("N1"), QStringLiteral("2001"), false, 0}, Password);
    server.GetAccounts().AddToWorkGroup(QStringLiteral("N1"), QStringLiteral("21")); // ward nurses
    server.GetAccounts().AddOperator(
        {QStringLiteral("D1"), QStringLiteral("D1"), QStringLiteral("2001"), false, 0}, Password);
    server.GetAccounts().AddToWorkGroup(QStringLiteral("D1"), QStringLiteral("22")); // ward doctors
    WardDesk nurse(server.Port()), doctor(server.Port());
    // If either login fails, the database gets a one-line message and no timings.
    if (!nurse.Login(QStringLiteral("N1")) || !doctor.Login(QStringLiteral("D1"))) {
        std::printf("%s login refused\n", label);
        return;
    }
    // An exception in WardDay also skips OrderPosted, and the failure is printed under this
    // database's label.
    try {
        WardDay(nurse, label, days);
        OrderPosted(doctor, label, orders);
    } catch (const std::exception& e) {
        std::printf("%s failed: %s\n", label, e.what());
    }
}

} // namespace benchorders

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Both counts fall back to the defaults, 20 days and 200 orders.
    const int days = benchsupport::IntArg(args, QStringLiteral("--days"), 20);
    const int orders = benchsupport::IntArg(args, QStringLiteral("--orders"), 200);
    std::printf("bench_hosp_orders: loopback supertcp, demo hospital, %d cores\n",
                QThread::idealThreadCount());
    // Run is called once for each database setting that ForEachDatabase yields, with the same day
    // and order counts.
    benchsupport::ForEachDatabase(args, [&](const char* label, const ozyserver::ServerSettings& settings) {
        benchorders::Run(label, settings, days, orders);
    });
    // Always returns 0, even when a run printed a failure.
    return 0;
}
