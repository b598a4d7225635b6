// A walk through the pharmacy's bills against a running server, through the client's own bill
// views with every question answered Yes: the drug store books a purchase, the outpatient
// pharmacist requisitions, the store accepts (giving less than asked) and the pharmacist signs.
// Usage: ozy-inout-walk <app dir> <server url> <password> <FeeID>. Prints each bill and state.

#include "tests/client/support/OrganizerUnits.h"

#include "client/OzyClient_Medicine/views/InOutViews.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Operations.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/ui/Application.h"
#include "platform/rtl/ui/ModalSeam.h"

#include <QDir>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

QString g_app, g_url, g_password;

// Starts the client's units as the user, runs `step` on the operation's view, stops them.
void AsUser(const QString& user, const QString& operationID, const std::function<void(TcvInOutView*)>& step)
{
    // The core exists only for this one user's run and is destroyed when AsUser returns, after the
    // units have stopped, so each AsUser call starts from a new core.
    auto core = std::make_unique<TAppCore>(g_app + QStringLiteral("/bin/ozy-walk"));
    // The target url is set in the callback given to start-up, so the connection points at g_url
    // before the login below runs.
    testsupport::StartUnitsUpToOrganizer([] { OzyConnection->SetTargetUrl(g_url); });
    // A refused login throws, which ends the whole walk at the catch in main.
    if (!OzyUser->DoLogin(user, g_password))
        throw rtl::Exception(QStringLiteral("login refused: ") + user);
    AppCore->SetState(asBeginning);
    TBaseOperation* op = AppCore->Operations()->SearchOperation(operationID);
    // The operation lookup gives null for an unknown ID, and qobject_cast gives null when the view
    // is not a bill view; either case ends the walk at the next line.
    auto* view = op ? qobject_cast<TcvInOutView*>(static_cast<TInOutOperation*>(op)->View()) : nullptr;
    if (!view)
        throw rtl::Exception(QStringLiteral("no bill view: ") + operationID);
    step(view);
    AppCore->SetState(asEnding);
    testsupport::StopUnitsUpToOrganizer();
}

void Yes()
{
    // Queues one Yes for the next question the client asks; each step calls this just before its
    // submit, accept or receive.
    rtl::ModalSeam::PushResult(QMessageBox::Yes);
}

// The empty header is saved first so the bill has its InOutID, and then a single line is added
// with the item and the same plan and actual quantity. The price is written only when it is
// positive, so the requisition's 0 leaves whatever price the line already holds.
QString NewBill(TcvInOutView* view, int item, double quan, double inPrice)
{
    TcdInOutMaster* header = view->MasterView()->HeaderData();
    TcdInOutDetail* lines = view->DetailView()->LinesData();
    header->Insert();
    header->Save();
    const QString id = header->AsString(QStringLiteral("InOutID"));
    lines->Insert();
    lines->SetAsInteger(QStringLiteral("FeeID"), item);
    lines->SetAsFloat(QStringLiteral("PlanQuan"), quan);
    lines->SetAsFloat(QStringLiteral("Quan"), quan);
    if (inPrice > 0)
        lines->SetAsFloat(QStringLiteral("InPrice"), inPrice);
    lines->Save();
    return id;
}

void Report(const char* step, TcvInOutView* view)
{
    TcdInOutMaster* header = view->MasterView()->HeaderData();
    // Prints, for example, "purchase: <InOutID> <InOutName> state <n>", read from the header that
    // is current after the step.
    std::printf("%s: %s %s state %d\n", step, qPrintable(header->AsString(QStringLiteral("InOutID"))),
                qPrintable(header->AsString(QStringLiteral("InOutName"))),
                header->AsInteger(QStringLiteral("InOutState")));
}

} // namespace

int main(int argc, char** argv)
{
    rtl::TApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: ozy-inout-walk <app dir> <server url> <password> <FeeID>\n");
        return 2;
    }
    g_app = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    g_url = QString::fromLocal8Bit(argv[2]);
    g_password = QString::fromLocal8Bit(argv[3]);
    const int item = QString::fromLocal8Bit(argv[4]).toInt();
    rtl::ModalSeam::SetUnattended(true);
    // Holds the requisition's ID from the second step, so the store's accept and the pharmacist's
    // receive can locate the same bill.
    QString requisition;
    try {
        AsUser(QStringLiteral("yk01"), QStringLiteral("MedInOut_0101"), [&](TcvInOutView* view) {
            // The store books 50 of the item at a price of 2.5.
            NewBill(view, item, 50, 2.5);
            Yes();
            view->MasterView()->DoSubmit();
            Report("purchase", view);
        });
        AsUser(QStringLiteral("yf01"), QStringLiteral("MedInOut_0201"), [&](TcvInOutView* view) {
            // The pharmacist asks for 10 with no price of their own.
            requisition = NewBill(view, item, 10, 0);
            Yes();
            view->MasterView()->DoSubmit();
            Report("requisition", view);
        });
        AsUser(QStringLiteral("yk01"), QStringLiteral("MedInOut_0201"), [&](TcvInOutView* view) {
            // The store finds the pharmacist's bill by its ID before editing its line.
            view->MasterView()->HeaderData()->Locate(QStringLiteral("InOutID"), requisition);
            TcdInOutDetail* lines = view->DetailView()->LinesData();
            lines->Edit();
            // The store gives 8 of the 10 that were asked for, then accepts.
            lines->SetAsFloat(QStringLiteral("Quan"), 8);
            Yes();
            view->MasterView()->DoAccept();
            Report("accept", view);
        });
        AsUser(QStringLiteral("yf01"), QStringLiteral("MedInOut_0201"), [&](TcvInOutView* view) {
            // The pharmacist signs for the same bill the store accepted.
            view->MasterView()->HeaderData()->Locate(QStringLiteral("InOutID"), requisition);
            Yes();
            view->MasterView()->DoReceive();
            Report("receive", view);
        });
    } catch (const std::exception& e) {
        std::printf("failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
