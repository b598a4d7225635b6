// The refund station end to end: the reference server on a loopback port (SQLite, demo data),
// the client's units the view needs connected over supertcp, the demo cashier logged in. Each
// run refunds a fresh invoice of 50 lines (five laboratory prescriptions of ten lines each,
// charged through the outpatient procedures beforehand): the invoice is entered and every
// prescription marked by a double-click, then
// - "准备退费" to the refund invoice: from the preparation (the server's check and prices, the
//   refund dialog with its payments) through OK (the check, the refund) until the view is
//   cleared with the refund invoice's number, printing off (target < 300 ms).
// The marking is shown apart. The figures are the median (and the 90th percentile) of the runs.
// Run offscreen:
//   QT_QPA_PLATFORM=offscreen build/bin/bench_clin_fee_return [runs] [--shots DIR]
// With --shots, the first run also saves pictures of the marked view and of the refund dialog
// with its payment ticked (DIR/r39-refund-view.png, DIR/r39-refund-dialog.png) for a look at
// the screens; those runs are not timed apart.
#include "bench/support/ClientBenchApp.h"
#include "bench/support/TimedRuns.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Classes/views/OzyClientViews.h"
#include "client/OzyClient_Clinic/OzyClient_Clinic.h"
#include "client/OzyClient_Clinic/core/ClinData.h"
#include "client/OzyClient_Clinic/views/ClinFeeReturnView.h"
#include "client/OzyClient_System/OzyClient_System.h"
#include "client/OzyLibrary_Intf/OzyLibrary_Intf.h"

#include "core/OzyServer.h"

#include "framework/App_Class/views/ClassUnit.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAModel/DataService.h"
#include "framework/App_DAView/views/DictIMEDialog.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/HeapTuning.h"
#include "platform/rtl/ui/ModalSeam.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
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
constexpr int kRecipes = 5;
constexpr int kLinesPerRecipe = 10;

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

int Int(ozyserver::OzyServer& AServer, const QString& ASql)
{
    QSqlQuery q = AServer.GetDatabase().Exec(ASql);
    return q.next() ? q.value(0).toInt() : 0;
}

// Five laboratory prescriptions of ten lines for the registration; their RecipeIDs.
QString AddRecipes(ozyserver::OzyServer& AServer, const QString& AClinID, int& ARecipe, int& ALine)
{
    QStringList ids;
    // The demo's blood and urine tests at their outpatient prices (raw rows get no server pricing).
    const int items[] = {10010, 10011};
    const char* prices[] = {"142.9", "156.69"};
    for (int r = 0; r < kRecipes; ++r) {
        const int recipe = ++ARecipe;
        ids << QString::number(recipe);
        AServer.GetDatabase().Exec(
            QStringLiteral(
                "INSERT INTO Clin_RecMaster (RecipeID, ClinID, RecTypeID, RecType, OfficeID, DoctorID, "
                "ExecOfficeID, CountOpID, RecTime, CheckSign, ChargeSign, ClinFeeID, RecMemo) VALUES (%1, "
                "'%2', '3001', '临床检验', '1001', 'mz01', '6001', 'mz01', CURRENT_TIMESTAMP, 0, 0, '', '')")
                .arg(recipe)
                .arg(AClinID));
        for (int l = 1; l <= kLinesPerRecipe; ++l)
            AServer.GetDatabase().Exec(
                QStringLiteral(
                    "INSERT INTO Clin_RecDetail (RecDetailID, RecipeID, SeqID, StatTypeID, FeeID, "
                    "FeeName, Specs, Quan, DayCount, SumPrice, CUnit, CPrice, ExecOfficeID) VALUES "
                    "(%1, %2, %3, '0203', %4, '检验', '', 1, 1, %5, '项', %5, '6001')")
                    .arg(++ALine)
                    .arg(recipe)
                    .arg(l)
                    .arg(items[l % 2])
                    .arg(QString::fromLatin1(prices[l % 2])));
    }
    return ids.join(QLatin1Char(','));
}

// Charges the prescriptions through the outpatient routines, as the charging dialog does.
QString Charge(const QString& AClinID, const QString& ARecipes)
{
    TOzyClinService* service = OzyClinService;
    service->FeeTakeCheckBefore(AClinID, ARecipes);
    service->RecMasterLock(AClinID, ARecipes);
    TcdClinFeeMaster fee(nullptr);
    fee.SetMaxRecords(0);
    fee.SetLogChanges(false);
    fee.Open();
    fee.Insert();
    fee.SetSumPrice(service->CalcRecipePrice(AClinID, ARecipes));
    fee.SetDiscountMoney(service->CalcDiscount(AClinID, ARecipes, QString(), 0));
    fee.SetGetMoney(fee.CashMoney());
    service->FeeTakeCheck(AClinID, ARecipes, &fee);
    return service->FeeTake(AClinID, ARecipes, &fee);
}

// The invoice entered and each prescription marked whole by a double-click on its first line.
void MarkAll(TClinFeeReturnView* AView, const QString& AClinFeeID)
{
    AView->OpenInvoice(AClinFeeID);
    TCustomData* lines = AView->Lines();
    if (lines->RecordCount() != kRecipes * kLinesPerRecipe)
        throw rtl::Exception(QStringLiteral("%1 lines to refund").arg(lines->RecordCount()));
    QList<int> recipes;
    for (lines->First(); !lines->Eof(); lines->Next())
        if (!recipes.contains(lines->AsInteger(QStringLiteral("RecipeID"))))
            recipes << lines->AsInteger(QStringLiteral("RecipeID"));
    for (int recipe : recipes) {
        lines->Locate(QStringLiteral("RecipeID"), recipe);
        AView->ToggleRecipeReturn();
    }
}

} // namespace

int main(int argc, char** argv)
{
    rtl::KeepLargeBlocksOnHeap();
    rtl::PinLocalTimeZone(); // no zone-file check on every local-time conversion
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    const int runs = args.size() > 1 && args[1].toInt() > 0 ? std::max(3, args[1].toInt()) : 15;
    const int shotsAt = int(args.indexOf(QStringLiteral("--shots")));
    const QString shots = shotsAt > 0 && shotsAt + 1 < args.size() ? args[shotsAt + 1] : QString();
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
    // Printing off: the figure is the refund's, not the printer's.
    server.GetDatabase().Exec(
        QStringLiteral("UPDATE Sys_Param SET ParamValue = 'False' WHERE ParamName IN ('Clin.PrintFee', "
                       "'Clin.PrintBill')"));
    QSqlQuery visit = server.GetDatabase().Exec(
        QStringLiteral("SELECT MAX(ClinID) FROM Clin_Reg WHERE ClinID LIKE '%0003'"));
    const QString clinID = visit.next() ? visit.value(0).toString() : QString();
    visit.finish(); // an open read would keep this connection on an old snapshot
    int recipe = Int(server, QStringLiteral("SELECT MAX(RecipeID) FROM Clin_RecMaster")) + 1000;
    int line = Int(server, QStringLiteral("SELECT MAX(RecDetailID) FROM Clin_RecDetail")) + 1000;

    const QString root = dir.filePath(QStringLiteral("app")) + QLatin1Char('/');
    auto core = StartClientBenchApp(root, server.Port());
    InitializeOzyClient_Clinic();
    OzyClinService = static_cast<TOzyClinService*>(OzyConnection->RegisterDataService(
        QStringLiteral("OzyService_Clinic"), TCustomDataService::ClassOf<TOzyClinService>()));
    RegisterClinicData(DataContainer);
    int rc = 0;
    std::unique_ptr<TClinFeeReturnView> view;
    try {
        if (!OzyUser->DoLogin(kCashier, kPassword))
            throw rtl::Exception(QStringLiteral("login refused"));
        std::printf("bench_clin_fee_return: %d runs, %d cores, %d-line invoices, SQLite over loopback "
                    "supertcp\n",
                    runs, QThread::idealThreadCount(), kRecipes * kLinesPerRecipe);
        // One invoice more than the runs: the first refund also fetches the schemas.
        QStringList invoices;
        for (int i = 0; i <= runs; ++i)
            invoices << Charge(clinID, AddRecipes(server, clinID, recipe, line));

        view.reset(CreateView<TClinFeeReturnView>(nullptr));
        view->resize(1280, 800);
        view->show();
        // The refund dialog is answered with OK at once, as a clerk who gives back cash only.
        auto answerOK = [](const QString& AShot) {
            rtl::ModalSeam::Push([AShot](rtl::ModalRequest& request) -> rtl::ModalAnswer {
                auto* dialog = qobject_cast<TClinFeeReturnDialog*>(request.window);
                if (!dialog)
                    return {QDialog::Rejected, {}};
                dialog->SetModalResult(mrNone);
                dialog->show();
                if (!AShot.isEmpty()) {
                    QApplication::processEvents();
                    dialog->grab().save(AShot);
                }
                dialog->DialogOKClick();
                const bool ok = dialog->ModalResult() == mrOk;
                dialog->hide();
                return {ok ? QDialog::Accepted : QDialog::Rejected, {}};
            });
        };
        Stats mark, refund;
        double first = 0;
        for (int i = 0; i <= runs; ++i) {
            QElapsedTimer m;
            m.start();
            MarkAll(view.get(), invoices[i]);
            const double marked = Ms(m);
            const bool shoot = i == 0 && !shots.isEmpty();
            if (shoot) {
                QApplication::processEvents();
                view->grab().save(shots + QStringLiteral("/r39-refund-view.png"));
            }
            answerOK(shoot ? shots + QStringLiteral("/r39-refund-dialog.png") : QString());
            QElapsedTimer t;
            t.start();
            view->PrepareReturn();
            const double took = Ms(t);
            if (view->NewFeeID().isEmpty() || view->Lines()->Table()->Active())
                throw rtl::Exception(QStringLiteral("refund %1 did not finish").arg(invoices[i]));
            if (i == 0) {
                first = took;
                continue;
            }
            mark.Add(marked);
            refund.Add(took);
            QApplication::processEvents();
        }
        std::printf("  %-44s %8.1f ms\n", "first refund (schemas fetched)", first);
        std::printf("  %-44s %8.1f ms median %8.1f ms p90   (target < 300)\n",
                    "50 lines, 准备退费 to the refund invoice", refund.Quantile(0.5), refund.Quantile(0.9));
        std::printf("  %-44s %8.1f ms median %8.1f ms p90\n", "  before it: entered and 5 double-clicks",
                    mark.Quantile(0.5), mark.Quantile(0.9));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_clin_fee_return: %s\n", qPrintable(rtl::ExceptionMessage(e)));
        rc = 1;
    }
    view.reset();
    FinalizeOzyClient_Clinic();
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
