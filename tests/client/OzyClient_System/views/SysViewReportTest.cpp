// The print settings' print action: the current report goes to the server's PrintReport with
// the parameter rows configured for it, in their order, and the preview shows the answer; a
// report without rows sends empty lists.

#include "tests/client/OzyClient_Classes/views/PrintFixture.h"

#include "client/OzyClient_System/OzyClient_System.h"
#include "client/OzyClient_System/views/SysViewReport.h"

#include "framework/App_Common/views/BaseView.h"

using printfix::PrintFixture;
using printfix::TextList;

namespace {

// Adds the two report tables with their key fields and seeds two reports, one with two parameter
// rows and one with a single row. RegisterSystemData comes last so the view finds its definitions.
class SysViewReportPrint : public PrintFixture
{
protected:
    void SetUp() override
    {
        PrintFixture::SetUp();
        if (HasFatalFailure())
            return;
        using da::TDADataType;
        schema.Tables.push_back(
            fake::Table(QStringLiteral("Misc_Report"),
                        {fake::Field(QStringLiteral("ReportName"), TDADataType::datString, 60, true),
                         fake::Field(QStringLiteral("Caption"), TDADataType::datString, 100)},
                        {QStringLiteral("KeyFieldNames=ReportName")}));
        schema.Tables.push_back(
            fake::Table(QStringLiteral("Misc_ReportParam"),
                        {fake::Field(QStringLiteral("ReportName"), TDADataType::datString, 60, true),
                         fake::Field(QStringLiteral("ParamName"), TDADataType::datString, 40, true),
                         fake::Field(QStringLiteral("ParamValue"), TDADataType::datString, 200)},
                        {QStringLiteral("KeyFieldNames=ReportName;ParamName")}));
        SetRows(QStringLiteral("Misc_Report"), {{QStringLiteral("drug_prices"), QStringLiteral("药品价格表")},
                                                {QStringLiteral("order_slip"), QStringLiteral("医嘱单")}});
        SetRows(QStringLiteral("Misc_ReportParam"),
                {{QStringLiteral("drug_prices"), QStringLiteral("Name"), QStringLiteral("%")},
                 {QStringLiteral("drug_prices"), QStringLiteral("Category"), QStringLiteral("西药")},
                 {QStringLiteral("order_slip"), QStringLiteral("BeginDate"), QStringLiteral("2026-01-01")}});
        RegisterSystemData(DataContainer);
    }
};

} // namespace

// For each report: locate it, clear the recorded requests, queue a preview handler and print.
// Exactly one request must carry the report name and its parameter names and values in row order,
// the preview must show one page, and no warnings may be logged.
TEST_F(SysViewReportPrint, PrintsTheCurrentReportWithItsRowsAndPreviewsIt)
{
    std::unique_ptr<TSysViewReport> view(CreateView<TSysViewReport>(nullptr));
    struct Case
    {
        const char* Report;
        QStringList Names;
        QStringList Values;
    };
    const Case cases[] = {
        {"drug_prices", {"Name", "Category"}, {"%", "西药"}},
        {"order_slip", {"BeginDate"}, {"2026-01-01"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Report);
        server.ClearRequests();
        ASSERT_TRUE(view->ReportData()->Locate(QStringLiteral("ReportName"), QString::fromLatin1(c.Report)));
        // Starts at -1, so a preview that never appears leaves a value that fails the check below.
        int shownPages = -1;
        // The handler runs when the preview opens and records its page count.
        modfix::AnswerPreview(
            [&](report::TReportPreview& preview) { shownPages = preview.Report().PageCount(); });
        view->DoPrintReport(nullptr);
        const auto requests = PrintRequests();
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(printfix::ParamOf(requests[0], QStringLiteral("ReportName")).toString().toStdString(),
                  c.Report);
        EXPECT_EQ(TextList(requests[0], QStringLiteral("ParamNames")), c.Names);
        EXPECT_EQ(TextList(requests[0], QStringLiteral("ParamValues")), c.Values);
        EXPECT_EQ(shownPages, 1) << "previewed";
        EXPECT_TRUE(Warnings().isEmpty()) << Warnings().join(u' ').toStdString();
    }
    // A report without parameter rows sends two empty lists.
    SetRows(QStringLiteral("Misc_ReportParam"), {});
    // The parameter rows are fetched again so the emptied table is seen. The request must then
    // carry empty name and value lists.
    view->ParamData()->Refresh();
    server.ClearRequests();
    // A handler is queued again because this print opens a preview too.
    modfix::AnswerPreview([](report::TReportPreview&) {});
    view->DoPrintReport(nullptr);
    const auto requests = PrintRequests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(TextList(requests[0], QStringLiteral("ParamNames")).isEmpty());
    EXPECT_TRUE(TextList(requests[0], QStringLiteral("ParamValues")).isEmpty());
}
