// PrintCustomData as the data views' print handler: the selected records of a table view
// printed with one report dialog, a cancel that ends the run without a word, the type field
// that needs no dialog, the dialog's template list following the data, and the seven
// parameters with the print parameters after them.

#include "tests/client/OzyClient_Classes/views/PrintFixture.h"

#include "framework/App_DAView/views/CustomDataView.h"
#include "framework/App_DAView/views/GridDataViews.h"

#include "platform/widgets/controls/Editors.h"
#include "platform/widgets/tableview/GridDataController.h"

#include <QDialog>
#include <QListWidget>

using namespace printfix;

namespace {

// Demo_Order lists two report names, so printing it shows the report dialog. Demo_Bill names Kind
// as its type field and maps kinds 1 and 2 to reports, so its bills need no dialog. Bill 3 has
// kind 9, which has no report line. The print parameters give order_slip a date-edited BeginDate
// and drug_prices a Category.
class PrintCustomDataTest : public PrintFixture
{
protected:
    void SetUp() override
    {
        PrintFixture::SetUp();
        // A fatal failure in the base SetUp, such as a failed login, ends SetUp before anything is
        // added to a half-built state.
        if (HasFatalFailure())
            return;
        using da::TDADataType;
        schema.Tables.push_back(
            fake::Table(QStringLiteral("Demo_Order"),
                        {fake::Field(QStringLiteral("OrderID"), TDADataType::datInteger, 0, true),
                         fake::Field(QStringLiteral("PatientName"), TDADataType::datWideString, 40)},
                        {QStringLiteral("KeyFieldNames=OrderID"),
                         QStringLiteral("ReporterNames=order_slip;drug_prices")}));
        schema.Tables.push_back(
            fake::Table(QStringLiteral("Demo_Bill"),
                        {fake::Field(QStringLiteral("BillID"), TDADataType::datInteger, 0, true),
                         fake::Field(QStringLiteral("Kind"), TDADataType::datString, 4)},
                        {QStringLiteral("KeyFieldNames=BillID"), QStringLiteral("ReporterTypeField=Kind"),
                         QStringLiteral("ReporterNames=1=挂号单;2=发票")}));
        for (int id = 1; id <= 4; ++id)
            rows[QStringLiteral("Demo_Order")].push_back({id, QStringLiteral("病人%1").arg(id)});
        rows[QStringLiteral("Demo_Bill")] = {
            {1, QStringLiteral("1")}, {2, QStringLiteral("2")}, {3, QStringLiteral("9")}};
        // Each parameter row is "report/name/value/editor". The print-parameter source returns
        // this dataset, so whatever a test edits in it is what the dialog and the print request
        // see.
        m_params = PrintParams(
            {"order_slip/BeginDate/2026-11-16/Properties=DateEdit", "drug_prices/Category/西药/"});
        // The lambda reads m_params on every call, so a test that later assigns a new dataset to
        // m_params is followed.
        SetPrintParamsSource([this] { return m_params.get(); });
    }
    void TearDown() override
    {
        // The view goes before the base TearDown shuts down the units it was created under.
        m_view.reset();
        PrintFixture::TearDown();
    }

    // A table view over the data with the records at these rows selected, in this order.
    TTableGridDataView* ViewOf(TCustomData* AData, std::initializer_list<int> ASelected)
    {
        // Only one view is alive at a time; reset destroys the previous one.
        m_view.reset(CreateView<TTableGridDataView>(nullptr));
        m_view->SetViewData(AData);
        // The selection is cleared first, then rows are selected in the given order. SentKeys
        // expects the keys in that order, so {2, 0, 3} prints OrderIDs 3, 1 and 4.
        m_view->DataController()->ClearSelection();
        for (int row : ASelected)
            m_view->DataController()->SelectRecord(row);
        return m_view.get();
    }
    // The next report dialog: fill runs on it, then it ends with result.
    static void AnswerReporterDialog(std::function<void(TReporterSelectDialog&)> fill,
                                     int result = QDialog::Accepted)
    {
        // Queues one answer on the seam, used by the next modal window. An answer left unused
        // makes TearDown fail.
        rtl::ModalSeam::Push([fill = std::move(fill), result](rtl::ModalRequest& request) {
            auto* dialog = qobject_cast<TReporterSelectDialog*>(request.window);
            EXPECT_NE(dialog, nullptr) << "not the report dialog: " << request.caption.toStdString();
            if (dialog && fill)
                fill(*dialog);
            // The given result (Accepted or Rejected) becomes the dialog's result, with no further
            // data.
            return rtl::ModalAnswer{result, {}};
        });
    }
    static int ReportDialogsShown()
    {
        int shown = 0;
        // Report dialogs are counted by their caption in the seam's history. Warnings and previews
        // have other captions.
        for (const rtl::ModalRequest& r : rtl::ModalSeam::History())
            shown += r.caption == QStringLiteral("选择打印模板") ? 1 : 0;
        return shown;
    }
    QStringList SentReports()
    {
        QStringList out;
        for (const auto& r : PrintRequests())
            out << ParamOf(r, QStringLiteral("ReportName")).toString();
        return out;
    }
    QStringList SentKeys()
    {
        QStringList out;
        // The first ParamValues entry is the record's key field, as
        // SevenParametersThenThePrintedReportsParameters shows.
        for (const auto& r : PrintRequests())
            out << TextList(r, QStringLiteral("ParamValues")).value(0);
        return out;
    }

    std::unique_ptr<TCustomData> m_params;
    std::unique_ptr<TTableGridDataView> m_view;
};

} // namespace

// The handler is stored in a std::function. target<TProc>() is non-null only if it holds a plain
// function pointer, and the pointer must be PrintCustomData itself.
TEST_F(PrintCustomDataTest, TheStartUpInstallsItAsTheDataViewsPrintHandler)
{
    ASSERT_TRUE(CustomDataPrintProc);
    using TProc = void (*)(TCustomData*, bool);
    ASSERT_NE(CustomDataPrintProc.target<TProc>(), nullptr);
    EXPECT_EQ(*CustomDataPrintProc.target<TProc>(), &PrintCustomData);
}

TEST_F(PrintCustomDataTest, ThreeSelectedRecordsShowTheDialogOnceAndPrintWithItsChoice)
{
    auto orders = Data(QStringLiteral("Demo_Order"));
    TTableGridDataView* view = ViewOf(orders.get(), {2, 0, 3});
    QStringList shownParams;
    AnswerReporterDialog([&](TReporterSelectDialog& dialog) {
        EXPECT_EQ(dialog.ParamData(), m_params.get());
        for (m_params->First(); !m_params->Eof(); m_params->Next())
            shownParams << m_params->AsString(QStringLiteral("ParamName"));
        dialog.SetPrinterName(QStringLiteral("Counter B"));
        dialog.SetPrintPreview(false);
    });
    view->DataPrint();
    EXPECT_EQ(ReportDialogsShown(), 1);
    EXPECT_EQ(shownParams, QStringList{QStringLiteral("BeginDate")}) << "the chosen template's rows only";
    EXPECT_EQ(SentReports(), QStringList({"order_slip", "order_slip", "order_slip"}));
    EXPECT_EQ(SentKeys(), QStringList({"3", "1", "4"})) << "in selection order";
    // Three PDFs reach the "Counter B" folder and none reach the default "Counter A".
    EXPECT_EQ(Printed("B").size(), 3);
    EXPECT_TRUE(Printed("A").isEmpty());
    EXPECT_TRUE(Warnings().isEmpty());
}

// The parameters are the key, then the six user fields from the login reply (seven in all), then
// the report's own print parameters. Locating OrderID 3 makes "3" the key.
TEST_F(PrintCustomDataTest, SevenParametersThenThePrintedReportsParameters)
{
    auto orders = Data(QStringLiteral("Demo_Order"));
    orders->Locate(QStringLiteral("OrderID"), 3);
    AnswerReporterDialog([](TReporterSelectDialog& dialog) { dialog.SetPrintPreview(false); });
    PrintCustomData(orders.get(), true);
    const QStringList userNames{"UserID", "UserName", "OfficeID", "OfficeName", "UnitID", "UnitName"};
    const QStringList userValues{"0101", "张三", "0301", "挂号室", "0001", "演示医院"};
    ASSERT_EQ(PrintRequests().size(), 1);
    EXPECT_EQ(TextList(PrintRequests()[0], QStringLiteral("ParamNames")),
              QStringList{"OrderID"} + userNames + QStringList{"BeginDate"});
    EXPECT_EQ(TextList(PrintRequests()[0], QStringLiteral("ParamValues")),
              QStringList{"3"} + userValues + QStringList{"2026-11-16"});

    // An empty table sends a Null key; the choice of the first record is used again.
    SetRows(QStringLiteral("Demo_Order"), {});
    // The empty table is printed again without a dialog. The choice made for the earlier call on
    // this table is reused, and the key is sent as empty text.
    auto empty = Data(QStringLiteral("Demo_Order"));
    // Only the server's requests are cleared. The seam history keeps the first dialog, so the
    // count stays 1.
    server.ClearRequests();
    PrintCustomData(empty.get(), false);
    ASSERT_EQ(PrintRequests().size(), 1);
    EXPECT_EQ(ParamOf(PrintRequests()[0], QStringLiteral("ReportName")).toString(),
              QStringLiteral("order_slip"));
    EXPECT_EQ(TextList(PrintRequests()[0], QStringLiteral("ParamValues")),
              QStringList{""} + userValues + QStringList{"2026-11-16"});
    EXPECT_EQ(ReportDialogsShown(), 1);
}

// A rejected dialog ends the whole DataPrint with rtl::EAbort. Nothing is printed, and the one
// dialog is the only entry in the history, so no message box was shown.
TEST_F(PrintCustomDataTest, ACancelledDialogEndsTheRunWithoutAWord)
{
    auto orders = Data(QStringLiteral("Demo_Order"));
    TTableGridDataView* view = ViewOf(orders.get(), {0, 1, 2});
    AnswerReporterDialog({}, QDialog::Rejected);
    EXPECT_THROW(view->DataPrint(), rtl::EAbort);
    EXPECT_EQ(ReportDialogsShown(), 1) << "the other records ask no more";
    EXPECT_TRUE(PrintRequests().isEmpty());
    EXPECT_EQ(rtl::ModalSeam::History().size(), 1) << "no message";
}

// Rows {1, 0} give bills 2 then 1, whose kinds pick the two mapped reports in that order. No
// dialog sets the preview off, so each report opens a preview titled with its name; the two
// AnswerPreview answers cover them.
TEST_F(PrintCustomDataTest, TheTypeFieldChoosesTheReportWithThePreviewAndNoDialog)
{
    m_params = PrintParams({"发票/Copies/2/", "order_slip/BeginDate/2026-11-16/Properties=DateEdit"});
    auto bills = Data(QStringLiteral("Demo_Bill"));
    TTableGridDataView* view = ViewOf(bills.get(), {1, 0});
    QStringList previews;
    for (int i = 0; i < 2; ++i)
        modfix::AnswerPreview(
            [&](report::TReportPreview& preview) { previews << preview.window()->windowTitle(); });
    view->DataPrint();
    EXPECT_EQ(ReportDialogsShown(), 0);
    EXPECT_EQ(SentReports(), QStringList({"发票", "挂号单"}));
    EXPECT_EQ(previews, QStringList({"发票", "挂号单"}));
    EXPECT_TRUE(Printed("A").isEmpty());
    // Each carries the print parameters of its own report only.
    ASSERT_EQ(PrintRequests().size(), 2);
    // mid(7) skips the seven fixed parameters. The first report adds only its Copies row; the
    // second has no row in m_params, so it sends exactly seven.
    EXPECT_EQ(TextList(PrintRequests()[0], QStringLiteral("ParamNames")).mid(7), QStringList{"Copies"});
    EXPECT_EQ(TextList(PrintRequests()[1], QStringLiteral("ParamNames")).size(), 7);

    // A type without a report line sends an empty name; the server's refusal is the warning.
    server.ClearRequests();
    // The server is set to refuse PrintReport with this text.
    server.Failures[QStringLiteral("PrintReport")] = QStringLiteral("没有给出报表名称");
    bills->Locate(QStringLiteral("BillID"), 3);
    // Bill 3 has kind 9 with no report line, so an empty name is sent. The server's refusal is
    // shown as a warning and not thrown.
    EXPECT_NO_THROW(PrintCustomData(bills.get(), true));
    EXPECT_EQ(SentReports(), QStringList{QString()});
    EXPECT_EQ(Warnings(), QStringList{QStringLiteral("没有给出报表名称")});
    EXPECT_EQ(ReportDialogsShown(), 0);
}

TEST_F(PrintCustomDataTest, TheDialogsListFollowsTheDataAndKeepsTheChoiceWhileItIsTheSame)
{
    TReporterSelectDialog* shared = ReporterDialog();
    shared->SetSelections({QStringLiteral("收费单"), QStringLiteral("明细")});
    shared->SetSelectIndex(1);
    auto orders = Data(QStringLiteral("Demo_Order"));
    struct Case
    {
        int SelectedWhenShown;
        int Choose; // the line the user picks
        const char* Printed;
    };
    // The first run replaces the list and starts on its first line; the second finds the same
    // list and the line picked last time.
    const Case cases[] = {{0, 1, "drug_prices"}, {1, 1, "drug_prices"}, {1, 0, "order_slip"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Printed);
        server.ClearRequests();
        AnswerReporterDialog([&](TReporterSelectDialog& dialog) {
            EXPECT_EQ(dialog.Selections(), QStringList({"order_slip", "drug_prices"}));
            EXPECT_EQ(dialog.SelectIndex(), c.SelectedWhenShown);
            dialog.SetSelectIndex(c.Choose);
            dialog.SetPrintPreview(false);
        });
        PrintCustomData(orders.get(), true);
        EXPECT_EQ(SentReports(), QStringList{QString::fromLatin1(c.Printed)});
    }
    // Every run used the one dialog instance made before the loop.
    EXPECT_EQ(ReporterDialog(), shared);
}

TEST_F(PrintCustomDataTest, AValueTypedInTheDialogIsTheOneSent)
{
    auto orders = Data(QStringLiteral("Demo_Order"));
    AnswerReporterDialog([&](TReporterSelectDialog& dialog) {
        dialog.SetPrintPreview(false);
        ASSERT_TRUE(m_params->Locate(QStringLiteral("ParamName"), QStringLiteral("BeginDate")));
        m_params->Edit();
        // The value is a date-time text in a row still in edit mode. The request must carry the
        // posted value as the date text alone.
        m_params->SetAsString(QStringLiteral("ParamValue"), QStringLiteral("2026-02-03 00:00:00"));
        // left in edit mode, as a grid cell the user has not left yet
    });
    PrintCustomData(orders.get(), true);
    ASSERT_EQ(PrintRequests().size(), 1);
    EXPECT_EQ(TextList(PrintRequests()[0], QStringLiteral("ParamValues")).last(),
              QStringLiteral("2026-02-03"));
    // No apply reaches the system service's adapter, so the edited parameter is not written back
    // to the server.
    EXPECT_EQ(adapters[QStringLiteral("OzyService_System")]->applyCalls, 0) << "stays on this workstation";
}
