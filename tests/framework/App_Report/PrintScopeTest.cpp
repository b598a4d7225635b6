// The print notification reaches the view whose scope covers the print, and nobody else.
#include "framework/App_Report/PrintScope.h"

#include <QObject>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A listening view: its handler, keyed on Object, counts prints and keeps the last sender. Object
// sits on the heap so a test can free it while the view stays.
struct TView
{
    std::unique_ptr<QObject> Object = std::make_unique<QObject>();
    int Printed = 0;
    QObject* LastSender = nullptr;
    void Listen()
    {
        // The lambda captures this; the handler belongs to Object, which the TView owns.
        SetPrintReportHandler(Object.get(), [this](QObject* sender) {
            ++Printed;
            LastSender = sender;
        });
    }
};

} // namespace

// Scopes nest: the inner scope sends prints to refund, and leaving it gives them back to cashier,
// so cashier hears 2 and refund 1.
TEST(PrintScope, OnlyTheOwnerOfTheInnermostScopeHears)
{
    QObject report;
    TView cashier, refund;
    cashier.Listen();
    // Installing a handler does not change who hears a print; only the current scope decides.
    refund.Listen(); // installed last: must not take the cashier's prints
    {
        TPrintScope scope(cashier.Object.get());
        EXPECT_EQ(CurrentPrintOwner(), cashier.Object.get());
        EXPECT_TRUE(NotifyReportPrinted(&report));
        {
            TPrintScope inner(refund.Object.get());
            EXPECT_TRUE(NotifyReportPrinted(&report));
        }
        EXPECT_TRUE(NotifyReportPrinted(&report));
    }
    EXPECT_EQ(cashier.Printed, 2);
    EXPECT_EQ(cashier.LastSender, &report);
    EXPECT_EQ(refund.Printed, 1);
}

TEST(PrintScope, APrintNoScopeCoversNotifiesNobody)
{
    QObject report;
    TView view;
    view.Listen();
    EXPECT_EQ(CurrentPrintOwner(), nullptr);
    // With no scope, nobody is notified and the call returns false.
    EXPECT_FALSE(NotifyReportPrinted(&report));
    EXPECT_EQ(view.Printed, 0);
}

TEST(PrintScope, AScopeWithoutHandlerNotifiesNobody)
{
    QObject report;
    TView listening, silent;
    listening.Listen();
    TPrintScope scope(silent.Object.get());
    // The scope's owner has no handler, so the call returns false without going to any other
    // listener.
    EXPECT_FALSE(NotifyReportPrinted(&report));
    EXPECT_EQ(listening.Printed, 0);
}

TEST(PrintScope, HandlersAreReplacedRemovedAndGoWithTheirOwner)
{
    QObject report;
    TView view;
    view.Listen();
    int replaced = 0;
    // A second handler on the same object replaces the first one.
    SetPrintReportHandler(view.Object.get(), [&](QObject*) { ++replaced; });
    {
        TPrintScope scope(view.Object.get());
        NotifyReportPrinted(&report);
    }
    EXPECT_EQ(view.Printed, 0);
    EXPECT_EQ(replaced, 1);

    // An empty function removes the handler.
    SetPrintReportHandler(view.Object.get(), {});
    EXPECT_FALSE(HasPrintReportHandler(view.Object.get()));

    view.Listen();
    QObject* gone = view.Object.get();
    TPrintScope scope(gone);
    // Freeing the owner removes its handler and clears the current owner while the scope object is
    // still alive.
    view.Object.reset(); // the view closes while its print runs
    EXPECT_FALSE(HasPrintReportHandler(gone));
    EXPECT_EQ(CurrentPrintOwner(), nullptr);
    EXPECT_FALSE(NotifyReportPrinted(&report));
}
