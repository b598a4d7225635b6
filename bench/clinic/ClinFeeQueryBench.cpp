// The invoice query end to end: the reference server on a loopback port (SQLite, demo data) with
// a month of 30,000 invoices of the demo cashier, the client's units that the view needs over
// supertcp, the cashier logged in:
// - "clin_fee_query" over the month: from the query until the grid is painted (target < 300 ms),
//   and until the events the query posted (the columns' fit to their values) are handled, when
//   the view takes input again.
// The figure is the median (and the 90th percentile) of the runs; the first opening (the view
// made, then the first query) is shown apart with its parts, and the login, which now takes the
// schemas of the registered services, before it. Run offscreen:
//   QT_QPA_PLATFORM=offscreen build/bin/bench_clin_fee_query [runs]
#include "bench/support/ClientBenchApp.h"
#include "bench/support/TimedRuns.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Classes/views/OzyClientViews.h"
#include "client/OzyClient_Clinic/OzyClient_Clinic.h"
#include "client/OzyClient_Clinic/core/ClinData.h"
#include "client/OzyClient_Clinic/views/ClinFeeQueryView.h"
#include "client/OzyClient_System/OzyClient_System.h"
#include "client/OzyLibrary_Intf/OzyLibrary_Intf.h"

#include "core/OzyServer.h"

#include "framework/App_Class/views/ClassUnit.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAModel/DataService.h"
#include "framework/App_DAView/views/DictIMEDialog.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/HeapTuning.h"
#include "platform/rtl/ui/ModalSeam.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

const QString kAdmin = QStringLiteral("admin");
const QString kPassword = QStringLiteral("bench-Pass-1");
const QString kCashier = QStringLiteral("sf01");
constexpr int kDays = 30;
constexpr int kPerDay = 1000;

class PlainHasher : public ozyserver::PasswordHasher
{
public:
    QString Hash(const QString& password) override { return QStringLiteral("plain$") + password; }
    bool Verify(const QString& stored, const QString& password) override
    {
        return stored == QStringLiteral("plain$") + password;
    }
};

using benchsupport::Ms;
using benchsupport::Stats;

// 1,000 invoices a day through April 2030: a month nobody's demo data touches.
void FillMonth(ozyserver::OzyServer& AServer)
{
    AServer.GetDatabase().InTransaction([](QSqlDatabase& db) {
        QSqlQuery q(db);
        q.prepare(
            QStringLiteral("INSERT INTO Clin_FeeMaster (ClinFeeID, ClinID, SumPrice, CashMoney, GetMoney, "
                           "OpID, OfficeID, FeeTime) VALUES (?, ?, ?, ?, ?, ?, '0302', ?)"));
        for (int day = 0; day < kDays; ++day) {
            const QDate date = QDate(2030, 4, 1).addDays(day);
            const QString prefix = date.toString(QStringLiteral("yyyyMMdd"));
            for (int n = 1; n <= kPerDay; ++n) {
                const QString id = prefix + QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
                const double money = 10 + n % 90;
                q.addBindValue(id);
                q.addBindValue(id.left(12));
                q.addBindValue(money);
                q.addBindValue(money);
                q.addBindValue(money);
                q.addBindValue(kCashier);
                // The text the server itself writes (a bound QDateTime would be kept in Qt's shape).
                q.addBindValue(QDateTime(date, QTime(8, 0))
                                   .addSecs(n * 30)
                                   .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
                if (!q.exec())
                    throw rtl::Exception(q.lastError().text());
            }
        }
    });
}

struct QueryTimes
{
    double Query = 0; // rows in the table
    double Paint = 0; // the grid painted
    double Idle = 0;  // the events it posted handled
};

// The month's query, the grid painted, then the events handled.
int QueryMonth(TClinFeeQueryView* AView, QueryTimes* ATimes = nullptr)
{
    QElapsedTimer t;
    t.start();
    AView->DataQuery();
    const double query = Ms(t);
    AView->grab();
    const double paint = Ms(t);
    QApplication::processEvents();
    if (ATimes)
        *ATimes = {query, paint, Ms(t)};
    return AView->FeeData()->RecordCount();
}

} // namespace

int main(int argc, char** argv)
{
    rtl::KeepLargeBlocksOnHeap();
    rtl::PinLocalTimeZone(); // no zone-file check on every local-time conversion
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(3, atoi(argv[1])) : 15;
    rtl::ModalSeam::SetUnattended(true);

    QTemporaryDir dir;
    ozyserver::ServerSettings s;
    s.Database.File = dir.filePath(QStringLiteral("bench.db"));
    s.DemoUser = kAdmin;
    s.DemoPassword = kPassword;
    s.Port = 0;
    s.ServerName = QStringLiteral("bench");
    ozyserver::OzyServer server(s, std::make_shared<PlainHasher>());
    server.Open();
    server.Listen();
    FillMonth(server);

    const QString root = dir.filePath(QStringLiteral("app")) + QLatin1Char('/');
    auto core = StartClientBenchApp(root, server.Port());
    OzyClinService = static_cast<TOzyClinService*>(OzyConnection->RegisterDataService(
        QStringLiteral("OzyService_Clinic"), TCustomDataService::ClassOf<TOzyClinService>()));
    RegisterClinicData(DataContainer);
    int rc = 0;
    std::unique_ptr<TClinFeeQueryView> view;
    try {
        QElapsedTimer login;
        login.start();
        if (!OzyUser->DoLogin(kCashier, kPassword))
            throw rtl::Exception(QStringLiteral("login refused"));
        const double loginMs = Ms(login);
        std::printf("bench_clin_fee_query: %d runs, %d cores, %d invoices in the month, SQLite over loopback "
                    "supertcp\n",
                    runs, QThread::idealThreadCount(), kDays * kPerDay);

        QElapsedTimer first;
        first.start();
        view.reset(CreateView<TClinFeeQueryView>(nullptr));
        view->resize(1280, 800);
        view->show();
        view->SetBeginDate(QDateTime(QDate(2030, 4, 1), QTime(0, 0)));
        view->SetEndDate(QDateTime(QDate(2030, 4, kDays), QTime(0, 0)));
        const double made = Ms(first);
        QueryTimes firstTimes;
        const int listed = QueryMonth(view.get(), &firstTimes);
        if (listed != kDays * kPerDay)
            throw rtl::Exception(QStringLiteral("listed %1 invoices").arg(listed));

        // Every opening: the first one's figure counts as one of the runs.
        Stats query, fetch, idle;
        query.Add(made + firstTimes.Paint);
        idle.Add(made + firstTimes.Idle);
        for (int i = 0; i < runs; ++i) {
            QueryTimes times;
            QueryMonth(view.get(), &times);
            query.Add(times.Paint);
            fetch.Add(times.Query);
            idle.Add(times.Idle);
        }
        // The same query into data no view shows: the fetch's share without the grid.
        TcdClinFeeMaster bare(nullptr);
        Stats bareFetch;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            bare.OpenForQuery(view->BeginDate(), view->EndDate());
            bareFetch.Add(Ms(t));
        }
        std::printf("  %-44s %8.1f ms\n", "login, the services' schemas with it", loginMs);
        std::printf("  %-44s %8.1f ms\n", "first opening to first paint", made + firstTimes.Paint);
        std::printf("  %-44s %8.1f ms made, %.1f ms query, %.1f ms paint, %.1f ms idle\n", "  of which", made,
                    firstTimes.Query, firstTimes.Paint - firstTimes.Query,
                    firstTimes.Idle - firstTimes.Paint);
        std::printf("  %-44s %8.1f ms median %8.1f ms p90   (target < 300)\n",
                    "month of invoices, query to first paint", query.Quantile(0.5), query.Quantile(0.9));
        std::printf("  %-44s %8.1f ms median %8.1f ms p90\n", "month of invoices, query until idle",
                    idle.Quantile(0.5), idle.Quantile(0.9));
        std::printf("  %-44s %8.1f ms median %8.1f ms p90\n", "  of which the query (rows in the table)",
                    fetch.Quantile(0.5), fetch.Quantile(0.9));
        std::printf("  %-44s %8.1f ms median %8.1f ms p90\n", "  the query into data no view shows",
                    bareFetch.Quantile(0.5), bareFetch.Quantile(0.9));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_clin_fee_query: %s\n", qPrintable(rtl::ExceptionMessage(e)));
        rc = 1;
    }
    view.reset();
    FinalizeOzyClient_Classes_Views();
    FinalizeOzyClient_Classes();
    FinalizeOzyLibrary_Intf();
    FinalizeApp_DAView();
    FinalizeApp_Class();
    FinalizeApp_DevExpress();
    FinalizeApp_DAModel();
    core.reset();
    return rc;
}
