// The outpatient print routines through the unit's widget half: each report rendered by the
// server and printed on its business printer (the invoice printer "Counter B", the slip printer
// left to the default "Counter A"), the hand-in sheets previewed, and a hand-in whose sheet the
// server fails to render still giving its number after the warning.

#include "tests/client/OzyClient_Classes/views/PrintFixture.h"

#include "client/OzyClient_Clinic/OzyClient_Clinic.h"
#include "client/OzyClient_Clinic/views/ClinicUnitViews.h"
#include "client/OzyClient_System/OzyClient_System.h"

#include "framework/App_Class/BusinessPrinters.h"

using namespace printfix;

namespace {

// Adds a Sys_Param table and the two balance commands to the fake schema, registers the System and
// Clinic services on the fake connection, and routes the invoice printer kind to "Counter B"
// before the views start.
class ClinPrintTest : public PrintFixture
{
protected:
    void SetUp() override
    {
        PrintFixture::SetUp();
        // If the base fixture already failed fatally, the rest of the setup is skipped.
        if (HasFatalFailure())
            return;
        using da::TDADataType;
        schema.Tables.push_back(
            fake::Table(QStringLiteral("Sys_Param"),
                        {fake::Field(QStringLiteral("ParamName"), TDADataType::datString, 50, true),
                         fake::Field(QStringLiteral("ParamValue"), TDADataType::datWideString, 200)}));
        for (const char* name : {"Pro_Clin_Fee_Balance", "Pro_Clin_Reg_Balance"}) {
            da::TDASchemaCommand command;
            command.Name = QString::fromLatin1(name);
            schema.Commands.push_back(command);
        }
        // Both print switches are "True". With these rows, one PrintFee call in the first test
        // produces both a receipt and an invoice report.
        rows[QStringLiteral("Sys_Param")] = {{QStringLiteral("Clin.PrintBill"), QStringLiteral("True")},
                                             {QStringLiteral("Clin.PrintFee"), QStringLiteral("True")}};
        OzySysService = static_cast<TOzySysService*>(OzyConnection->RegisterDataService(
            QStringLiteral("OzyService_System"), TCustomDataService::ClassOf<TOzySysService>()));
        service = static_cast<TOzyClinService*>(OzyConnection->RegisterDataService(
            QStringLiteral("OzyService_Clinic"), TCustomDataService::ClassOf<TOzyClinService>()));
        // Asks for the Clinic adapter now. The second test expects adapters to hold it under
        // "OzyService_Clinic".
        service->DAAdapter();
        BusinessPrinters->RegisterBusinessPrinter(ClinInvoicePrinterKind);
        BusinessPrinters->RegisterBusinessPrinter(ClinRegPrinterKind);
        // Only the invoice kind gets a printer. The registration-slip kind is left unset, so its
        // reports go to the default "Counter A".
        BusinessPrinters->SetBusinessPrinter(ClinInvoicePrinterKind, QStringLiteral("Counter B"));
        // The views start after the services and printers exist. TearDown finalizes them first, in
        // the reverse order.
        InitializeOzyClient_Clinic_Views();
    }
    void TearDown() override
    {
        FinalizeOzyClient_Clinic_Views();
        OzySysService = nullptr;
        PrintFixture::TearDown();
    }
    // The report names the server was asked for since the last ClearRequests.
    QStringList Reports()
    {
        QStringList out;
        // Reports come back in request order, which the equality checks in the tests depend on.
        for (const FakeOzyServer::Recorded& r : PrintRequests())
            out << ParamOf(r, QStringLiteral("ReportName")).toString();
        return out;
    }

    TOzyClinService* service = nullptr;
};

} // namespace

TEST_F(ClinPrintTest, EachDocumentIsRenderedByTheServerAndPrintedOnItsBusinessPrinter)
{
    service->PrintFee(QStringLiteral("F2026050600017"));
    EXPECT_EQ(Reports(), QStringList({"门诊普通收据.fr3", "门诊普通发票.fr3"}));
    for (const FakeOzyServer::Recorded& r : PrintRequests()) {
        EXPECT_EQ(TextList(r, QStringLiteral("ParamNames")), QStringList{"ClinFeeID"});
        EXPECT_EQ(TextList(r, QStringLiteral("ParamValues")), QStringList{"F2026050600017"});
    }
    EXPECT_EQ(Printed("B").size(), 2);
    EXPECT_TRUE(Printed("A").isEmpty());

    // ClearRequests resets only the recorded requests. Printed counts keep accumulating, so "B"
    // still holds the two earlier pages and "A" gains the payment and registration slips.
    server.ClearRequests();
    service->PrintPayment(QStringLiteral("1007"), 2);
    service->PrintReg(QStringLiteral("202605060001"));
    EXPECT_EQ(Reports(), QStringList({"门诊其他支付收款凭证.fr3", "门诊挂号单.fr3"}));
    const auto requests = PrintRequests();
    ASSERT_EQ(requests.size(), 2);
    // PayID and PaySign travel as text, so the 2 passed to PrintPayment arrives as "2".
    EXPECT_EQ(TextList(requests[0], QStringLiteral("ParamNames")), QStringList({"PayID", "PaySign"}));
    EXPECT_EQ(TextList(requests[0], QStringLiteral("ParamValues")), QStringList({"1007", "2"}));
    EXPECT_EQ(Printed("A").size(), 2) << "the slip kind has no printer of its own: the default one";
    EXPECT_EQ(Printed("B").size(), 2);
    EXPECT_TRUE(Warnings().isEmpty());
}

TEST_F(ClinPrintTest, AHandInSheetIsPreviewedAndAFailedOneStillGivesItsNumber)
{
    fake::TFakeDataAdapter* clinic = adapters[QStringLiteral("OzyService_Clinic")];
    ASSERT_NE(clinic, nullptr);
    // The adapter's answer supplies the BalanceID that FeeBalance returns and then sends as the
    // sheet's only parameter value.
    clinic->answer = {{QStringLiteral("BalanceID"), 42}};
    int shownPages = 0;
    // The preview callback records the report's page count instead of printing.
    modfix::AnswerPreview(
        [&](report::TReportPreview& preview) { shownPages = preview.Report().PageCount(); });
    EXPECT_EQ(service->FeeBalance(QDateTime(QDate(2026, 5, 6), QTime(17, 0))), 42);
    EXPECT_EQ(shownPages, 1);
    EXPECT_EQ(Reports(), QStringList{"门诊收费缴款单.fr3"});
    EXPECT_EQ(TextList(PrintRequests()[0], QStringLiteral("ParamValues")), QStringList{"42"});
    EXPECT_TRUE(Printed("A").isEmpty() && Printed("B").isEmpty()) << "previewed, not printed";

    server.ClearRequests();
    // The modal history is cleared so Warnings() counts only the failure that follows.
    rtl::ModalSeam::ClearHistory();
    // The server refuses PrintReport with this message. RegBalance still returns 43, and the
    // message shows up as exactly one warning.
    server.Failures[QStringLiteral("PrintReport")] = QStringLiteral("报表模板 门诊挂号缴款单.fr3 不存在");
    clinic->answer = {{QStringLiteral("BalanceID"), 43}};
    EXPECT_EQ(service->RegBalance(QDateTime(QDate(2026, 5, 6), QTime(17, 0))), 43);
    EXPECT_EQ(Reports(), QStringList{"门诊挂号缴款单.fr3"});
    ASSERT_EQ(Warnings().size(), 1);
    EXPECT_TRUE(Warnings()[0].startsWith(QStringLiteral("报表模板 门诊挂号缴款单.fr3 不存在")));
}
