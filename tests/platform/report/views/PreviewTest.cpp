// The preview window: navigation, zoom to fit, find text, export by extension; printing
// page ranges through QPrinter.
#include "platform/report/views/ReportPreview.h"
#include "platform/report/views/ReportPrinting.h"
#include "tests/platform/report/ReportFixture.h"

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
    static auto items = reportfix::MakeItems(100);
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
    QSignalSpy changed(&preview, &TReportPreview::PageChanged);
    preview.PriorPage();
    EXPECT_EQ(preview.PageIndex(), 0);
    preview.NextPage();
    preview.NextPage();
    EXPECT_EQ(preview.PageIndex(), 2);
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
    preview.resize(900, 700);
    preview.show();
    preview.SetReport(FourPages());
    auto* scroll = preview.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    const double pxPerMm = preview.logicalDpiX() / 25.4;
    preview.FitWidth();
    EXPECT_NEAR(preview.Zoom() * 210 * pxPerMm, scroll->viewport()->width() - 24, 0.5);
    preview.FitWholePage();
    EXPECT_LE(preview.Zoom() * 297 * pxPerMm, scroll->viewport()->height() - 24 + 0.5);
    EXPECT_LE(preview.Zoom() * 210 * pxPerMm, scroll->viewport()->width() - 24 + 0.5);
    preview.SetZoom(100);
    EXPECT_EQ(preview.Zoom(), 8);
}

TEST(ReportPreview, FindMovesToTheNextMatchAndWraps)
{
    TReportPreview preview;
    preview.SetReport(FourPages());
    ASSERT_TRUE(preview.FindText(QStringLiteral("项目1")));
    EXPECT_NEAR(preview.FoundBounds().top(), 10.3, 1e-9);
    ASSERT_TRUE(preview.FindText(QStringLiteral("项目1"))); // then 项目10, nine rows down
    EXPECT_NEAR(preview.FoundBounds().top(), 10.3 + 9 * 8, 1e-9);
    ASSERT_TRUE(preview.FindText(QStringLiteral("项目70")));
    EXPECT_EQ(preview.PageIndex(), 2); // rows 65-96 are on page 3
    EXPECT_EQ(preview.FoundBounds(),
              reportfix::FindText(preview.Report().Pages[2], QStringLiteral("项目70"))->Bounds);
    ASSERT_TRUE(preview.FindText(QStringLiteral("第1页")));
    EXPECT_EQ(preview.PageIndex(), 0); // wrapped
    EXPECT_FALSE(preview.FindText(QStringLiteral("没有")));
    EXPECT_TRUE(preview.FoundBounds().isNull());
}

TEST(ReportPreview, ExportFollowsTheExtension)
{
    TReportPreview preview;
    preview.SetReport(FourPages());
    QTemporaryDir dir;
    for (const char* name : {"r.pdf", "r.csv", "r.txt", "r.html", "r.xlsx"}) {
        const QString file = dir.filePath(QString::fromLatin1(name));
        preview.ExportTo(file);
        EXPECT_GT(QFileInfo(file).size(), 0) << name;
    }
    preview.ExportTo(dir.filePath(QStringLiteral("p.png")));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("p-4.png"))));
    EXPECT_THROW(preview.ExportTo(dir.filePath(QStringLiteral("r.doc"))), EReportError);
}

TEST(ReportPrinting, PageRangesReachThePrinter)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed (poppler-utils)";
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
    EXPECT_TRUE(SelectPrinter(printer, QStringLiteral("No Such Printer")).isEmpty());
    PrintPreparedReport(FourPages(), printer, 2, 3);
    QProcess p;
    p.start(pdftotext, {printer.outputFileName(), QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_FALSE(text.contains(QStringLiteral("第1页")));
    EXPECT_TRUE(text.contains(QStringLiteral("第2页")));
    EXPECT_TRUE(text.contains(QStringLiteral("第3页")));
    EXPECT_FALSE(text.contains(QStringLiteral("第4页")));
    EXPECT_EQ(text.count(QLatin1Char('\f')), 2); // one form feed per page
}
