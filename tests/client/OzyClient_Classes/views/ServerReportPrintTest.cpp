// PrintServerReport: what the request carries (names and values as text in order, the printed
// report's print parameters, Flag 0, the log line), where the answer goes (the preview, a
// printer, nowhere for an empty report), which print scope hears of it, and that every failure
// ends in the warning box with the caller carrying on.

#include "tests/client/OzyClient_Classes/views/PrintFixture.h"

#include "framework/App_Report/PrintScope.h"

#include "platform/rtl/Currency.h"

#include <QDate>
#include <QDateTime>

using namespace printfix;

namespace {

using Params = rtl::VariantArray;

} // namespace

TEST_F(PrintFixture, ParametersGoAsTextInOrderWithThePrintedReportsRowsAfterThem)
{
    // One case per shape of parameters. SentNames and SentValues are what the request must carry.
    struct Case
    {
        const char* Name;
        Params Names;
        Params Values;
        std::initializer_list<const char*> ParamRows; // report/name/value/editor; none: no data
        bool WithData;
        QString Filter; // the rows the data shows, as the report dialog narrows them
        QStringList SentNames;
        QStringList SentValues;
    };
    const QDate day(2026, 3, 9);
    // In the row case, the given names come first, followed by the slip's rows sorted by
    // ParamName. "SLIP" matches "slip" regardless of case and "other" is left out. A DateEdit row
    // at midnight is sent as a bare date, a ckDateTime row keeps its time, and a row without
    // DateEdit is sent unchanged.
    const Case cases[] = {
        {"nothing to send", {}, {}, {}, false, {}, {}, {}},
        {"empty parameter data", {}, {}, {}, true, {}, {}, {}},
        {"given order kept",
         {QStringLiteral("Zeta"), QStringLiteral("Alpha"), QStringLiteral("Mid")},
         {QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("2")},
         {},
         false,
         {},
         {"Zeta", "Alpha", "Mid"},
         {"3", "1", "2"}},
        {"dates with and without a time of day",
         {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")},
         {QDateTime(day, QTime(0, 0)), QDateTime(day, QTime(14, 5, 6)), day},
         {},
         false,
         {},
         {"A", "B", "C"},
         {"2026-03-09", "2026-03-09 14:05:06", "2026-03-09"}},
        {"empty, numbers, Booleans and Null",
         {QStringLiteral("E"), QStringLiteral("I"), QStringLiteral("N"), QStringLiteral("F"),
          QStringLiteral("M"), QStringLiteral("T"), QStringLiteral("Fa"), QStringLiteral("Nu"),
          QStringLiteral("Em")},
         {QString(), 12, -3, 12.5, QVariant::fromValue(rtl::Currency::Parse(QStringLiteral("0.01"))), true,
          false, rtl::Null(), QVariant()},
         {},
         false,
         {},
         {"E", "I", "N", "F", "M", "T", "Fa", "Nu", "Em"},
         {"", "12", "-3", "12.5", "0.01", "True", "False", "", ""}},
        {"only the printed report's rows, case ignored, dates rewritten",
         {QStringLiteral("OrderID")},
         {7},
         {"slip/BeginDate/2026-01-05 00:00:00/Properties=DateEdit", "other/BeginDate/1999-01-01/",
          "SLIP/Note/备注/", "slip/At/2026-01-05 08:30:00/Properties=DateEdit;Properties.Kind=ckDateTime",
          "slip/Blank//Properties=DateEdit", "slip/Raw/2026-01-05 00:00:00/"},
         true,
         {},
         {"OrderID", "At", "BeginDate", "Blank", "Note", "Raw"},
         {"7", "2026-01-05 08:30:00", "2026-01-05", "", "备注", "2026-01-05 00:00:00"}},
        {"rows the data does not show are not sent",
         {},
         {},
         {"slip/BeginDate/2026-01-05/Properties=DateEdit", "other/Since/2026-01-06/"},
         true,
         QStringLiteral("ReportName='other'"),
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<TCustomData> params;
        // Parameter data is built only when the case asks for it. Indexing on ParamName gives the
        // order the rows are sent in, and the filter hides rows the same way the dialog would.
        if (c.WithData) {
            params = PrintParams(c.ParamRows);
            params->SetIndexFieldNames(QStringLiteral("ParamName"));
            if (!c.Filter.isEmpty())
                params->SetFilterText(c.Filter);
        }
        // Clears the requests so the checks below see only this call.
        server.ClearRequests();
        PrintServerReport(QStringLiteral("slip"), c.Names, c.Values, params.get(), false, {});
        EXPECT_TRUE(Warnings().isEmpty()) << Warnings().join(u'\n').toStdString();
        const auto requests = PrintRequests();
        // Every call, including one with nothing to send, makes exactly one request.
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(ParamOf(requests[0], QStringLiteral("ReportName")).toString(), QStringLiteral("slip"));
        EXPECT_EQ(TextList(requests[0], QStringLiteral("ParamNames")), c.SentNames);
        EXPECT_EQ(TextList(requests[0], QStringLiteral("ParamValues")), c.SentValues);
        EXPECT_EQ(ParamOf(requests[0], QStringLiteral("Flag")).toInt(), 0);
    }
}

TEST_F(PrintFixture, EachPrintIsLoggedByNameBeforeTheServerIsAsked)
{
    // The refused first print must still write its log line, and the lines follow the order of the
    // calls.
    server.Failures[QStringLiteral("PrintReport")] = QStringLiteral("报表模板 挂号单 不存在");
    PrintServerReport(QStringLiteral("挂号单"), {}, {}, nullptr, false, {});
    server.Failures.clear();
    PrintServerReport(QStringLiteral("slip"), {}, {}, nullptr, false, {});
    EXPECT_EQ(LogLines(),
              QStringList({QStringLiteral("消息 0 正在打印挂号单"), QStringLiteral("消息 0 正在打印slip")}));
}

TEST_F(PrintFixture, AFailureShowsTheWarningPrintsNothingAndReturns)
{
    struct Case
    {
        const char* Name;
        QString Failure;   // the server refuses with this
        QByteArray Answer; // else it answers this
        std::initializer_list<const char*> ParamRows;
        const char* Warning; // the start of the warning's text
        bool Asked;          // the server was asked
    };
    // The two refusals must come back as the warning's opening text. The 15-byte answer is not a
    // valid stream and must give a warning that starts with "prepared report". A date row that
    // cannot be read gives some warning before the server is ever asked.
    const Case cases[] = {
        {"unknown template",
         QStringLiteral("报表模板 nothing 不存在"),
         {},
         {},
         "报表模板 nothing 不存在",
         true},
        {"name outside the folder",
         QStringLiteral("报表名称 ../x 不在报表文件夹内"),
         {},
         {},
         "报表名称 ../x 不在报表文件夹内",
         true},
        {"damaged stream", {}, QByteArray("OZRP\x01\x00\x00\x00garbage", 15), {}, "prepared report", true},
        {"a date parameter that is no date",
         {},
         SlipStream(1),
         {"slip/BeginDate/昨天/Properties=DateEdit"},
         "",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Failures are cleared on every pass, so a case without one falls back to the answer set
        // in Results.
        server.Failures.clear();
        if (!c.Failure.isEmpty())
            server.Failures[QStringLiteral("PrintReport")] = c.Failure;
        else
            server.Results[QStringLiteral("PrintReport")] = c.Answer;
        std::unique_ptr<TCustomData> params = c.ParamRows.size() ? PrintParams(c.ParamRows) : nullptr;
        server.ClearRequests();
        rtl::ModalSeam::ClearHistory();
        // A failure must not throw; the caller carries on after the warning.
        EXPECT_NO_THROW(PrintServerReport(QStringLiteral("slip"), {}, {}, params.get(), false, {}));
        ASSERT_EQ(Warnings().size(), 1);
        EXPECT_TRUE(Warnings()[0].startsWith(QString::fromUtf8(c.Warning))) << Warnings()[0].toStdString();
        EXPECT_EQ(PrintRequests().size(), c.Asked ? 1 : 0);
        EXPECT_TRUE(Printed("A").isEmpty());
        // The warning must be the only modal window, so no preview was shown.
        EXPECT_EQ(rtl::ModalSeam::History().size(), 1) << "no preview either";
    }
}

TEST_F(PrintFixture, ALostConnectionIsAWarningToo)
{
    // The connection points at an address where no server answers, and the attempt must end in a
    // non-empty warning even though a preview was requested.
    OzyConnection->SetTargetUrl(QStringLiteral("supertcp://127.0.0.1:1/bin"));
    EXPECT_NO_THROW(PrintServerReport(QStringLiteral("slip"), {}, {}, nullptr, true, {}));
    ASSERT_EQ(Warnings().size(), 1);
    EXPECT_FALSE(Warnings()[0].isEmpty());
    EXPECT_TRUE(Printed("A").isEmpty());
}

TEST_F(PrintFixture, ThePreviewShowsTheServersPagesAndADirectPrintGoesToThePrinterNamed)
{
    server.Results[QStringLiteral("PrintReport")] = SlipStream(2, QStringLiteral("挂号单"));
    int shownPages = 0;
    QString shownLine;
    // Records what the preview shows: the page count and the first text on its first page.
    modfix::AnswerPreview([&](report::TReportPreview& preview) {
        shownPages = preview.Report().PageCount();
        shownLine = reportfix::Texts(preview.Report().Pages[0]).value(0);
    });
    PrintServerReport(QStringLiteral("挂号单"), {}, {}, nullptr, true, QStringLiteral("Counter B"));
    EXPECT_EQ(shownPages, 2);
    EXPECT_EQ(shownLine, QStringLiteral("第 1 页"));
    // Showing the preview must not print anything on its own.
    EXPECT_TRUE(Printed("A").isEmpty() && Printed("B").isEmpty()) << "the preview prints only when asked";

    struct Case
    {
        QString Printer;
        const char* Folder;
    };
    // The named printer "Counter B" writes to folder B. An empty name and an unknown one both go
    // to folder A.
    const Case cases[] = {
        {QStringLiteral("Counter B"), "B"}, {QString(), "A"}, {QStringLiteral("Ward 9"), "A"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Printer.toStdString());
        const QStringList before = Printed(c.Folder);
        rtl::ModalSeam::ClearHistory();
        PrintServerReport(QStringLiteral("挂号单"), {}, {}, nullptr, false, c.Printer);
        EXPECT_TRUE(rtl::ModalSeam::History().isEmpty()) << "no dialog for a direct print";
        EXPECT_EQ(Printed(c.Folder).size(), before.size() + 1);
    }
    // Folder B holds exactly one job, named after the report.
    EXPECT_EQ(Printed("B"), QStringList{QStringLiteral("挂号单.pdf")}) << "the job bears the report's name";
}

TEST_F(PrintFixture, AReportWithoutPagesPrintsNothingAndNotifiesNoOne)
{
    server.Results[QStringLiteral("PrintReport")] = SlipStream(0);
    QObject view;
    int printed = 0;
    // A handler and an open scope are set up, so any notification would be counted.
    SetPrintReportHandler(&view, [&](QObject*) { ++printed; });
    TPrintScope scope(&view);
    for (bool preview : {true, false}) {
        PrintServerReport(QStringLiteral("slip"), {}, {}, nullptr, preview, {});
        EXPECT_TRUE(rtl::ModalSeam::History().isEmpty()) << "neither a preview nor a warning";
    }
    EXPECT_EQ(printed, 0);
    EXPECT_TRUE(Printed("A").isEmpty());
    // Both calls still asked the server; only the empty answer stopped the preview, the print and
    // the notice.
    EXPECT_EQ(PrintRequests().size(), 2);
}

TEST_F(PrintFixture, OnlyTheCallersPrintScopeHearsOfThePrint)
{
    QObject cashier, refund;
    QList<QObject*> heard;
    SetPrintReportHandler(&cashier, [&](QObject*) { heard << &cashier; });
    SetPrintReportHandler(&refund, [&](QObject*) { heard << &refund; });

    // With no scope open, a registered handler is not called.
    PrintServerReport(QStringLiteral("slip"), {}, {}, nullptr, false, {});
    EXPECT_TRUE(heard.isEmpty()) << "no scope of its own";
    {
        // With scopes nested, only the innermost one, the cashier's, is told of the print.
        TPrintScope outer(&refund);
        TPrintScope inner(&cashier);
        PrintServerReport(QStringLiteral("slip"), {}, {}, nullptr, false, {});
    }
    EXPECT_EQ(heard, QList<QObject*>{&cashier});
    {
        TPrintScope scope(&refund);
        // The preview prints for itself, and that print also notifies the scope that is open.
        modfix::AnswerPreview([](report::TReportPreview& preview) { preview.Print(false); });
        PrintServerReport(QStringLiteral("slip"), {}, {}, nullptr, true, {});
    }
    EXPECT_EQ(heard, (QList<QObject*>{&cashier, &refund})) << "printed from the preview";
    // Three jobs in total: the unscoped print, the one inside nested scopes, and the one from the
    // preview.
    EXPECT_EQ(Printed("A").size(), 3);
}
