// The preview window: navigation, zoom to fit, find text, export by extension, saved pages;
// printing page ranges through QPrinter, on installed printers only.
#include "platform/report/views/ReportPreview.h"
#include "platform/report/views/ReportPrinters.h"
#include "platform/report/views/ReportPrinting.h"
#include "platform/rtl/ui/ModalSeam.h"
#include "tests/platform/report/ReportFixture.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace report;

namespace {

// 100 rows of 8 mm: four pages.
TPreparedReport FourPages()
{
    // The dataset is built once and kept for the whole test run, so the raw pointer passed to
    // Render points at live rows on every call.
    static auto items = reportfix::MakeItems(100);
    // Rows are 8 mm high and each page footer prints 第N页. The expectations below put rows 65–96 on
    // the third page, so a page holds 32 rows and the 100 rows end with four rows on page 4.
    return reportfix::Render(QStringLiteral(R"X(<report>
        <data name="M" dataset="Items" height="8"><row><text x="0" y="0" width="60" height="8">[Items."Name"]</text></row></data>
        <pageFooter height="10"><text x="0" y="0" width="60" height="8">第[Page]页</text></pageFooter></report>)X"),
                             {{QStringLiteral("Items"), items.get()}});
}

} // namespace

TEST(ReportPreview, NavigationStaysWithinThePages)
{
    TReportPreview preview;
    preview.SetReport(FourPages());
    ASSERT_EQ(preview.Report().PageCount(), 4);
    // The spy counts PageChanged emissions across all the moves below.
    QSignalSpy changed(&preview, &TReportPreview::PageChanged);
    // PriorPage on the first page leaves the index at 0.
    preview.PriorPage();
    EXPECT_EQ(preview.PageIndex(), 0);
    preview.NextPage();
    preview.NextPage();
    EXPECT_EQ(preview.PageIndex(), 2);
    // LastPage jumps to index 3, and the NextPage after it can go no further. The four signals
    // come from the two NextPage calls, LastPage and FirstPage.
    preview.LastPage();
    preview.NextPage();
    EXPECT_EQ(preview.PageIndex(), 3);
    preview.FirstPage();
    EXPECT_EQ(preview.PageIndex(), 0);
    EXPECT_EQ(changed.count(), 4); // moves that stayed put are not signalled
}

TEST(ReportPreview, FitWidthAndWholePageFollowTheViewport)
{
    TReportPreview preview;
    // The preview is sized and shown so the scroll area's viewport has real geometry for the fit
    // calculations.
    preview.resize(900, 700);
    preview.show();
    preview.SetReport(FourPages());
    auto* scroll = preview.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // Pixels per millimetre come from the logical DPI: at 96 dpi that is 96 / 25.4 ≈ 3.78.
    const double pxPerMm = preview.logicalDpiX() / 25.4;
    preview.FitWidth();
    // Fit width sizes the 210 mm page to the viewport width minus 24 px, within half a pixel. With
    // a viewport 874 px wide at 96 dpi, the zoom would be 850 / (210 × 3.78) ≈ 1.07.
    EXPECT_NEAR(preview.Zoom() * 210 * pxPerMm, scroll->viewport()->width() - 24, 0.5);
    // The whole 210 × 297 mm page must fit inside both viewport sides, minus the same 24 px.
    preview.FitWholePage();
    EXPECT_LE(preview.Zoom() * 297 * pxPerMm, scroll->viewport()->height() - 24 + 0.5);
    EXPECT_LE(preview.Zoom() * 210 * pxPerMm, scroll->viewport()->width() - 24 + 0.5);
    // A zoom of 100 is clamped and comes back as 8.
    preview.SetZoom(100);
    EXPECT_EQ(preview.Zoom(), 8);
}

TEST(ReportPreview, FindMovesToTheNextMatchAndWraps)
{
    TReportPreview preview;
    preview.SetReport(FourPages());
    // The first match for 项目1 is the first row, 10.3 mm from the page top.
    ASSERT_TRUE(preview.FindText(QStringLiteral("项目1")));
    EXPECT_NEAR(preview.FoundBounds().top(), 10.3, 1e-9);
    // Searching the same text again continues after the current match. Rows 2–9 don't contain 项目1,
    // so the next match is 项目10, at 10.3 + 9 × 8 = 82.3 mm.
    ASSERT_TRUE(preview.FindText(QStringLiteral("项目1"))); // then 项目10, nine rows down
    EXPECT_NEAR(preview.FoundBounds().top(), 10.3 + 9 * 8, 1e-9);
    ASSERT_TRUE(preview.FindText(QStringLiteral("项目70")));
    EXPECT_EQ(preview.PageIndex(), 2); // rows 65-96 are on page 3
    // The preview's match bounds must equal those found directly in the third page's items.
    EXPECT_EQ(preview.FoundBounds(),
              reportfix::FindText(preview.Report().Pages[2], QStringLiteral("项目70"))->Bounds);
    // Searching from page 3, the only 第1页 is the footer of page 1, so the search wraps around to
    // index 0.
    ASSERT_TRUE(preview.FindText(QStringLiteral("第1页")));
    EXPECT_EQ(preview.PageIndex(), 0); // wrapped
    // A search with no match returns false and clears the previous bounds.
    EXPECT_FALSE(preview.FindText(QStringLiteral("没有")));
    EXPECT_TRUE(preview.FoundBounds().isNull());
}

TEST(ReportPreview, ExportFollowsTheExtension)
{
    TReportPreview preview;
    preview.SetReport(FourPages());
    QTemporaryDir dir;
    // The extension picks the export format, and each format must write a non-empty file.
    for (const char* name : {"r.pdf", "r.csv", "r.txt", "r.html", "r.xlsx"}) {
        const QString file = dir.filePath(QString::fromLatin1(name));
        preview.ExportTo(file);
        EXPECT_GT(QFileInfo(file).size(), 0) << name;
    }
    // PNG export writes one image per page, with -N added to the name; p-4.png is the fourth and
    // last page.
    preview.ExportTo(dir.filePath(QStringLiteral("p.png")));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("p-4.png"))));
    // An extension no export handles raises EReportError.
    EXPECT_THROW(preview.ExportTo(dir.filePath(QStringLiteral("r.doc"))), EReportError);
}

// The 导出 button: a name typed without an extension takes the chosen filter's (PDF, the first);
// an extension no export knows is refused in the user's words.
TEST(ReportPreview, ExportButtonAddsTheFilterExtension)
{
    TReportPreview preview;
    preview.SetReport(FourPages());
    // The button is found by its visible text, since the test has no other handle on it.
    QAction* exportButton = nullptr;
    for (QAction* a : preview.findChildren<QAction*>())
        if (a->text() == QStringLiteral("导出"))
            exportButton = a;
    ASSERT_NE(exportButton, nullptr);
    QTemporaryDir dir;
    // Clearing the history lets the size check below count only the dialogs opened by this test.
    rtl::ModalSeam::ClearHistory();
    // The queued answer accepts the save dialog with a name that has no extension.
    rtl::ModalSeam::PushResult(QDialog::Accepted, dir.filePath(QStringLiteral("住院清单")));
    exportButton->trigger();
    EXPECT_GT(QFileInfo(dir.filePath(QStringLiteral("住院清单.pdf"))).size(), 0);
    // The file is written only under the name with the filter's extension added.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("住院清单"))));

    rtl::ModalSeam::PushResult(QDialog::Accepted, dir.filePath(QStringLiteral("r.doc")));
    // The second trigger takes two queued answers: the file dialog returns r.doc, then the refusal
    // message box is answered Ok.
    rtl::ModalSeam::PushResult(QMessageBox::Ok);
    exportButton->trigger();
    const QList<rtl::ModalRequest>& seen = rtl::ModalSeam::History();
    // The history holds three entries: two file dialogs and the refusal message last.
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen.last().kind, rtl::ModalKind::Message);
    EXPECT_TRUE(seen.last().text.startsWith(QStringLiteral("不能导出为“r.doc”")))
        << seen.last().text.toStdString();
    // No queued answer is left over, so the message box really was shown and consumed its Ok.
    EXPECT_EQ(rtl::ModalSeam::Pending(), 0);
}

TEST(ModalSeam, AddFilterSuffix)
{
    struct Case
    {
        const char* name;
        const char* filter;
        const char* expected;
    };
    // The filter's first pattern is added only to a name without an extension. A trailing dot
    // already counts as one, "*" adds nothing, a filter listing several patterns uses its first,
    // and an empty name stays empty.
    for (const Case& c : {Case{"a", "PDF (*.pdf)", "a.pdf"}, Case{"a.csv", "PDF (*.pdf)", "a.csv"},
                          Case{"a", "Excel (*.xlsx *.xls)", "a.xlsx"}, Case{"a", "All (*)", "a"},
                          Case{"a.", "PDF (*.pdf)", "a."}, Case{"", "PDF (*.pdf)", ""}})
        EXPECT_EQ(rtl::AddFilterSuffix(QString::fromUtf8(c.name), QString::fromUtf8(c.filter)),
                  QString::fromUtf8(c.expected))
            << c.name << " " << c.filter;
}

TEST(ReportPrinting, PageRangesReachThePrinter)
{
    // The printed PDF is read back as text with pdftotext, so the test is skipped when the tool is
    // missing.
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed (poppler-utils)";
    QTemporaryDir dir;
    // The printer writes a PDF file, so the pages it received can be checked.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
    // The test expects an empty result when asked for a printer that isn't installed.
    EXPECT_TRUE(SelectPrinter(printer, QStringLiteral("No Such Printer")).isEmpty());
    // Pages 2 to 3 are requested; the footers below show the range counts from 1 and includes both
    // ends.
    PrintPreparedReport(FourPages(), printer, 2, 3);
    QProcess p;
    // The "-" argument makes pdftotext write to standard output.
    p.start(pdftotext, {printer.outputFileName(), QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_FALSE(text.contains(QStringLiteral("第1页")));
    EXPECT_TRUE(text.contains(QStringLiteral("第2页")));
    EXPECT_TRUE(text.contains(QStringLiteral("第3页")));
    EXPECT_FALSE(text.contains(QStringLiteral("第4页")));
    // pdftotext ends each page with a form feed, so two printed pages give exactly two.
    EXPECT_EQ(text.count(QLatin1Char('\f')), 2); // one form feed per page
}

TEST(ReportPreview, SavedPagesLoadBackAsTheyWere)
{
    TReportPreview preview;
    preview.SetReport(FourPages());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("r.ozr"));
    // Saving and then loading into a second preview must reproduce equal prepared pages.
    preview.SaveToFile(file);
    TReportPreview other;
    other.LoadFromFile(file);
    EXPECT_EQ(other.Report(), preview.Report());
    QFile damaged(file);
    ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
    // Cutting the file to half its length makes it unreadable.
    damaged.resize(damaged.size() / 2);
    damaged.close();
    EXPECT_THROW(other.LoadFromFile(file), EReportError);
    // A failed load leaves the pages already loaded in place.
    EXPECT_EQ(other.Report(), preview.Report()); // a damaged file leaves the pages shown
    EXPECT_THROW(other.LoadFromFile(dir.filePath(QStringLiteral("none.ozr"))), EReportError);
}

namespace {

// An empty printer list. Prepare must never be reached, because there is no printer to choose; if
// it is called, the test fails.
class TNoPrinters : public TPrinterList
{
public:
    QStringList PrinterNames() const override { return {}; }
    QString DefaultPrinterName() const override { return {}; }
    void Prepare(QPrinter&, const QString&, const QString&) const override
    {
        ADD_FAILURE() << "no printer to prepare";
    }
};

} // namespace

TEST(ReportPreview, PrintsOnlyPagesOnAnInstalledPrinter)
{
    QTemporaryDir dir;
    TReportPreview preview;
    // This list offers one printer named "PDF", which writes each report as a PDF into the
    // temporary folder.
    preview.SetPrinterList(std::make_shared<TPdfFolderPrinterList>(QStringLiteral("PDF"), dir.path()));
    preview.SetPrinterName(QStringLiteral("Not Here"));
    QSignalSpy printed(&preview, &TReportPreview::Printed);
    // With no report set, Print returns false and does not throw.
    EXPECT_FALSE(preview.Print(false)); // no pages yet
    TPreparedReport pages = FourPages();
    // The report's name becomes the output file name, 清单.pdf.
    pages.Name = QStringLiteral("清单");
    preview.SetReport(pages);
    // A printer name the list doesn't know falls back to the list's default printer instead of
    // failing.
    EXPECT_TRUE(preview.Print(false)); // the unknown name went to the list's default
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("清单.pdf"))));
    EXPECT_EQ(printed.count(), 1);

    preview.SetPrinterList(std::make_shared<TNoPrinters>());
    try {
        // With no printers at all, Print raises EReportError carrying the report's no-printer
        // message, and Printed is not emitted again.
        preview.Print(false);
        ADD_FAILURE() << "printed without a printer";
    } catch (const EReportError& e) {
        EXPECT_EQ(e.Message(), NoPrinterMessage(QStringLiteral("清单")));
    }
    EXPECT_EQ(printed.count(), 1);
}
