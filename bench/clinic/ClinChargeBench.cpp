// A cashier's bill of 50 items charged end to end: the reference server on a loopback port
// (SQLite, demo data), the client's units the cashier station needs connected over supertcp with
// the outpatient, system and base-data services, the demo cashier logged in, printing off. Each
// run puts a new prescription of 50 lines on the demo patient (untimed) and opens the patient;
// the timed part is the charge action from the selection to the taken invoice: the check list
// priced and accepted, the server's pre-check and lock, the dialog's amounts (price, discount),
// OK with the server's check and take, and the cleared station.
// The figure is the median (and the 90th percentile) of the runs (target < 300 ms). Run offscreen:
//   QT_QPA_PLATFORM=offscreen build/bin/bench_clin_charge [runs]
#include "bench/support/ClientBenchApp.h"
#include "bench/support/TimedRuns.h"

#include "client/OzyClient_Base/OzyClient_Base.h"
#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Classes/views/ClinicNoInput.h"
#include "client/OzyClient_Classes/views/OzyClientViews.h"
#include "client/OzyClient_Clinic/OzyClient_Clinic.h"
#include "client/OzyClient_Clinic/core/ClinData.h"
#include "client/OzyClient_Clinic/views/ClinCashierView.h"
#include "client/OzyClient_Clinic/views/ClinFeeTakeDialog.h"
#include "client/OzyClient_System/OzyClient_System.h"
#include "client/OzyLibrary_Intf/OzyLibrary_Intf.h"

#include "core/OzyServer.h"

#include "framework/App_Class/views/ClassUnit.h"
#include "framework/App_Common/Action.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAModel/DataService.h"
#include "framework/App_DAView/views/DictIMEDialog.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/HeapTuning.h"
#include "platform/rtl/ui/ModalSeam.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

const QString kAdmin = QStringLiteral("admin");
const QString kPassword = QStringLiteral("bench-Pass-1");
const QString kCashier = QStringLiteral("sf01");
constexpr int kItems = 50;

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

int Int(ozyserver::OzyServer& server, const QString& sql)
{
    QSqlQuery q = server.GetDatabase().Exec(sql);
    return q.next() ? q.value(0).toInt() : 0;
}

// A new uncharged prescription of kItems lines on AClinID, priced as the server prices them.
void AddBill(ozyserver::OzyServer& server, const QString& AClinID)
{
    const int recipe = Int(server, QStringLiteral("SELECT MAX(RecipeID) FROM Clin_RecMaster")) + 1;
    int line = Int(server, QStringLiteral("SELECT MAX(RecDetailID) FROM Clin_RecDetail"));
    server.GetDatabase().Exec(
        QStringLiteral(
            "INSERT INTO Clin_RecMaster (RecipeID, ClinID, RecTypeID, RecType, OfficeID, DoctorID, "
            "ExecOfficeID, CountOpID, RecTime, CheckSign, ChargeSign, ClinFeeID, RecMemo) VALUES (%1, "
            "'%2', '1001', '西药处方', '1001', 'mz01', '4001', 'mz01', CURRENT_TIMESTAMP, 0, 0, '', '')")
            .arg(recipe)
            .arg(AClinID));
    const int items[] = {1, 207, 208, 209};
    for (int l = 1; l <= kItems; ++l)
        server.GetDatabase().Exec(
            QStringLiteral(
                "INSERT INTO Clin_RecDetail (RecDetailID, RecipeID, SeqID, StatTypeID, FeeID, FeeName, "
                "Specs, Quan, DayCount, SumPrice, CUnit, CPrice, ExecOfficeID) SELECT %1, %2, %3, "
                "'0101', FeeID, FeeName, '', 1, 1, CPrice, '盒', CPrice, '4001' FROM "
                "Base_ItemInfo WHERE FeeID = %4")
                .arg(++line)
                .arg(recipe)
                .arg(l)
                .arg(items[l % 4]));
}

} // namespace

int main(int argc, char** argv)
{
    rtl::KeepLargeBlocksOnHeap();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(3, atoi(argv[1])) : 30;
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
    server.GetDatabase().Exec(QStringLiteral("UPDATE Sys_Param SET ParamValue = 'False' WHERE ParamName IN "
                                             "('Clin.PrintBill', 'Clin.PrintFee')"));
    QSqlQuery visit = server.GetDatabase().Exec(
        QStringLiteral("SELECT MAX(ClinID) FROM Clin_Reg WHERE ClinID LIKE '%0003'"));
    const QString clinID = visit.next() ? visit.value(0).toString() : QString();
    visit.finish(); // an open read would keep this connection on an old snapshot

    const QString root = dir.filePath(QStringLiteral("app")) + QLatin1Char('/');
    auto core = StartClientBenchApp(root, server.Port());
    TActionUpdater::Instance().SetIdleUpdates(false);
    OzyClinService = static_cast<TOzyClinService*>(OzyConnection->RegisterDataService(
        QStringLiteral("OzyService_Clinic"), TCustomDataService::ClassOf<TOzyClinService>()));
    OzyBaseService = static_cast<TOzyBaseService*>(OzyConnection->RegisterDataService(
        OzyBaseServiceName, TCustomDataService::ClassOf<TOzyBaseService>()));
    RegisterClinicData(DataContainer);
    RegisterSystemData(DataContainer);
    RegisterBaseData(DataContainer);
    int rc = 0;
    std::unique_ptr<TClinCashierView> view;
    try {
        if (!OzyUser->DoLogin(kCashier, kPassword))
            throw rtl::Exception(QStringLiteral("login refused"));
        std::printf("bench_clin_charge: %d runs, %d cores, SQLite over loopback supertcp\n", runs,
                    QThread::idealThreadCount());
        view.reset(CreateView<TClinCashierView>(nullptr));
        view->resize(1200, 800);
        view->show();
        QApplication::processEvents();
        Stats charge;
        QString lastInvoice;
        for (int i = 0; i <= runs; ++i) {
            AddBill(server, clinID);
            view->OpenPatient(clinID);
            QString refusal;
            // The selection as it starts (every prescription ticked), then OK on the charging dialog:
            // each dialog is shown for real and OK pressed once it runs.
            for (int d = 0; d < 2; ++d)
                rtl::ModalSeam::Push([&refusal](rtl::ModalRequest& request) -> rtl::ModalAnswer {
                    auto* dialog = qobject_cast<TBaseDialog*>(request.window);
                    QTimer::singleShot(0, dialog, [dialog, &refusal] {
                        try {
                            dialog->DialogOKClick();
                        } catch (const std::exception& e) {
                            refusal = rtl::ExceptionMessage(e);
                            dialog->DialogCancelClick();
                        }
                    });
                    return {request.run(), {}};
                });
            QElapsedTimer t;
            t.start();
            view->Charge();
            QApplication::processEvents();
            const double ms = Ms(t);
            if (i > 0) // the first run fetches the schemas
                charge.Add(ms);
            const QString invoice = view->GetFeeTakeDialog()->ClinFeeID();
            // Read back as the client sees the server: the invoice of this run, with its total.
            TcdClinFeeMaster taken(nullptr);
            taken.OpenByClinFeeID(invoice);
            if (invoice.isEmpty() || invoice == lastInvoice || view->Reg()->RecordCount() != 0 ||
                taken.RecordCount() != 1 || taken.SumPrice() <= rtl::Currency())
                throw rtl::Exception(QStringLiteral("run %1: no invoice was taken [%2] [%3] %4 %5 %6 %7")
                                         .arg(i)
                                         .arg(refusal, invoice, lastInvoice)
                                         .arg(view->Reg()->RecordCount())
                                         .arg(taken.RecordCount())
                                         .arg(taken.SumPrice().ToString()));
            lastInvoice = invoice;
        }
        std::printf("  %-50s %8.1f ms median %8.1f ms p90   (target < 300)\n",
                    "charge of 50 items, selection to invoice", charge.Quantile(0.5), charge.Quantile(0.9));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_clin_charge: %s\n", qPrintable(rtl::ExceptionMessage(e)));
        rc = 1;
    }
    view.reset();
    FreeClinicNoDialog();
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
