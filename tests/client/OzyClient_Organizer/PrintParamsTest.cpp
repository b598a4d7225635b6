// The organizer's print parameters: made on first use and kept, owned by the organizer, with
// their defaults evaluated once (a failing one logged and left alone), values typed before a
// print kept on the workstation, and handed to the data views' print handler.

#include "tests/client/OzyClient_Classes/views/PrintFixture.h"
#include "tests/client/OzyClient_Organizer/OrganizerFixture.h"

#include "framework/App_DAView/views/CustomDataView.h"
#include "framework/App_Function/FunctionText.h"

#include <QDate>

namespace {

class PrintParamsTest : public OrganizerFixture
{
protected:
    // The print-parameter table is added to the schema only after the base fixture's setup and
    // before Start, so the server knows it from the first call; the failed-open test pops it back
    // off.
    void SetUp() override
    {
        OrganizerFixture::SetUp();
        schema.Tables.push_back(printfix::PrintParamTable());
    }
    // Rows "report/name/value/editor/default".
    void ParamRows(std::initializer_list<const char*> ARows)
    {
        // Each row is split on '/' into report, name, value, editor and default, and
        // QStringList::value fills a missing part with an empty string: "order_slip/Title/固定//"
        // gives an empty editor and an empty default, and "drug_prices/Blank/x//   " gives a
        // default of three spaces.
        auto& list = rows[QStringLiteral("Misc_PrintParam")];
        for (const char* row : ARows) {
            const QStringList parts = QString::fromUtf8(row).split(QLatin1Char('/'));
            list.push_back({parts.value(0), parts.value(1), parts.value(2), parts.value(3), parts.value(4)});
        }
    }
    // Walks the dataset from First to Eof, so it leaves the cursor past the last row, and returns
    // one "name=value" per row in the dataset's current order.
    static QStringList Values(TCustomData* AData)
    {
        QStringList out;
        for (AData->First(); !AData->Eof(); AData->Next())
            out << AData->AsString(QStringLiteral("ParamName")) + QLatin1Char('=') +
                       AData->AsString(QStringLiteral("ParamValue"));
        return out;
    }
    // A log line is kept when the text from column 20 starts with the error marker followed by
    // code 1. That marker is five characters long, so 20 + 5 = 25 is where the message begins, and
    // only the message is returned.
    QStringList ErrorLines() const
    {
        QStringList out;
        for (const QString& line : AppCore->Logger()->LogList().ToStringList())
            if (line.mid(20).startsWith(QStringLiteral("错误 1 ")))
                out << line.mid(25);
        return out;
    }
    // findChildren searches the organizer's children recursively. The check is whether any dataset
    // named Misc_PrintParam is still attached after an open fails.
    bool HasPrintParamsChild() const
    {
        for (TCustomData* data : ClientOrganizer->findChildren<TCustomData*>())
            if (data->LogicalName() == QStringLiteral("Misc_PrintParam"))
                return true;
        return false;
    }

    FakeOzyServer server; // outlives the connection, which Stop frees
};

// The value expected from the default IncMonth(Date, -1), as the date one month before today in
// yyyy-MM-dd form.
QString MonthAgo()
{
    return QDate::currentDate().addMonths(-1).toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

TEST_F(PrintParamsTest, MadeOnceWithEachDefaultEvaluatedOnceAndAFailureLogged)
{
    // Rows come in key order: drug_prices first.
    ParamRows({"drug_prices/Blank/x//   ", "drug_prices/Category/西药//'中' + '成药'",
               "order_slip/BeginDate//Properties=DateEdit/IncMonth(Date, -1)",
               "order_slip/Broken/旧值//NoSuch(1)", "order_slip/Title/固定//"});
    // The organizer exists only after Start, so PrintParams can be asked for only after it.
    Start();
    TCustomData* params = ClientOrganizer->PrintParams();
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->parent(), ClientOrganizer);
    EXPECT_EQ(params->LogicalName(), QStringLiteral("Misc_PrintParam"));
    EXPECT_EQ(params->ServiceName(), QStringLiteral("OzyService_System"));
    EXPECT_FALSE(params->LogChanges());
    ASSERT_TRUE(params->Table()->Active());
    const QStringList evaluated = Values(params);
    ASSERT_EQ(evaluated.size(), 5);
    EXPECT_EQ(evaluated[0], QStringLiteral("Blank=x")) << "a blank default is no default";
    EXPECT_EQ(evaluated[1], QStringLiteral("Category=中成药")) << "evaluated after the failing row too";
    ASSERT_TRUE(evaluated[2].startsWith(QStringLiteral("BeginDate=")));
    // Only the date part is compared. FormatDateTimeText converts the stored text after
    // "BeginDate=" (10 characters) to the same yyyy-MM-dd form that MonthAgo produces.
    EXPECT_EQ(FormatDateTimeText(evaluated[2].mid(10)), MonthAgo());
    EXPECT_EQ(evaluated[3], QStringLiteral("Broken=旧值"));
    EXPECT_EQ(evaluated[4], QStringLiteral("Title=固定"));
    const QStringList errors = ErrorLines();
    // Only the Broken row's NoSuch(1) fails, so exactly one error is logged, and that row keeps
    // its stored value.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("order_slip")) &&
                errors[0].contains(QStringLiteral("Broken")))
        << errors[0].toStdString();

    // What the user typed stays; the server is told nothing, then or later.
    ASSERT_TRUE(params->Locate(QStringLiteral("ParamName"), QStringLiteral("BeginDate")));
    params->Edit();
    params->SetAsString(QStringLiteral("ParamValue"), QStringLiteral("2020-01-01"));
    params->Save();
    // The fetch count is taken after the edit, so a second PrintParams call can be shown to reuse
    // the object without reading it again.
    const int fetches = SysAdapter()->fillCalls;
    EXPECT_EQ(ClientOrganizer->PrintParams(), params);
    EXPECT_EQ(SysAdapter()->fillCalls, fetches) << "not read again";
    EXPECT_EQ(Values(params)[2], QStringLiteral("BeginDate=2020-01-01")) << "not evaluated again";
    EXPECT_EQ(ErrorLines().size(), 1);
    EXPECT_EQ(SysAdapter()->applyCalls, 0);
}

TEST_F(PrintParamsTest, AFailedOpenLeavesNothingBehindAndTheNextPrintTriesAgain)
{
    // This removes the print-parameter table that SetUp pushed last.
    schema.Tables.pop_back(); // the server does not know the table yet
    Start();
    EXPECT_THROW(ClientOrganizer->PrintParams(), rtl::Exception);
    EXPECT_FALSE(HasPrintParamsChild());
    // The table is added to the running adapter's schema, so the retry succeeds without
    // restarting.
    SysAdapter()->schema.Tables.push_back(printfix::PrintParamTable());
    TCustomData* params = ClientOrganizer->PrintParams();
    ASSERT_NE(params, nullptr);
    EXPECT_TRUE(params->Table()->Active());
}

TEST_F(PrintParamsTest, TheDataViewsPrintWithTheOrganizersPrintParameters)
{
    ParamRows(
        {"drug_prices/Category/西药//", "order_slip/BeginDate//Properties=DateEdit/IncMonth(Date, -1)"});
    schema.Tables.push_back(fake::Table(
        QStringLiteral("Demo_Order"),
        {fake::Field(QStringLiteral("OrderID"), da::TDADataType::datInteger, 0, true)},
        {QStringLiteral("KeyFieldNames=OrderID"), QStringLiteral("ReporterNames=order_slip;drug_prices")}));
    rows[QStringLiteral("Demo_Order")] = {{5}};
    QTemporaryDir printers;
    // Reports are written through two printers into the temporary directory. The final check
    // counts the PDF files in its "A" folder.
    SetFastReport(new TReportModule(nullptr, std::make_shared<modfix::TTwoPrinters>(printers.path())));
    Start();
    server.Results[QStringLiteral("PrintReport")] = printfix::SlipStream(1);
    OzyConnection->ConnectLocalServer(&server.local);
    ASSERT_TRUE(OzyUser->DoLogin(QStringLiteral("0101"), QStringLiteral("1")));
    TCustomData orders(nullptr, OzyConnection, QStringLiteral("OzyService_System"),
                       QStringLiteral("Demo_Order"));
    orders.Open();

    // Printing twice checks that both runs get the same parameter object and that BeginDate still
    // holds its once-evaluated default.
    for (int run = 0; run < 2; ++run) {
        // The handler answers the reporter selection dialog. It checks that the dialog was given
        // the organizer's parameters, turns preview off so the run prints, and accepts.
        rtl::ModalSeam::Push([&](rtl::ModalRequest& request) {
            auto* dialog = qobject_cast<TReporterSelectDialog*>(request.window);
            EXPECT_NE(dialog, nullptr);
            if (dialog) {
                EXPECT_EQ(dialog->ParamData(), ClientOrganizer->PrintParams());
                dialog->SetPrintPreview(false);
            }
            return rtl::ModalAnswer{QDialog::Accepted, {}};
        });
        ASSERT_TRUE(CustomDataPrintProc);
        CustomDataPrintProc(&orders, true);
    }
    const auto requests = server.RequestsOf(QStringLiteral("PrintReport"));
    ASSERT_EQ(requests.size(), 2);
    for (const auto& request : requests) {
        // After the first seven entries, each request carries only BeginDate with its evaluated
        // default. The drug_prices parameter Category does not appear.
        EXPECT_EQ(printfix::TextList(request, QStringLiteral("ParamNames")).mid(7), QStringList{"BeginDate"});
        EXPECT_EQ(printfix::TextList(request, QStringLiteral("ParamValues")).mid(7), QStringList{MonthAgo()});
    }
    // Each of the two runs leaves one PDF in printer A's folder.
    EXPECT_EQ(QDir(printers.path() + QStringLiteral("/A")).entryList({QStringLiteral("*.pdf")}).size(), 2);
    EXPECT_EQ(SysAdapter()->applyCalls, 0);
}
