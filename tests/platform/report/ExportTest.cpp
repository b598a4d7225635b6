// Exports of a rendered report: the PDF gives its Chinese text back to pdftotext, pictures
// have the page's size, and the tabular exports keep rows and cells.
#include "platform/report/ReportExport.h"
#include "tests/platform/report/ReportFixture.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace report;

namespace {

// Renders a fixed invoice: a title, three framed item rows and a summary with the RMB-worded
// total. The data set is static, so it is built once and shared by every call.
TPreparedReport Invoice()
{
    static auto items = reportfix::MakeItems(3);
    return reportfix::Render(QStringLiteral(R"X(<report>
        <reportTitle height="12"><text x="0" y="0" width="190" height="10" family="黑体" size="16pt" align="center">门诊收费票据</text></reportTitle>
        <data name="M" dataset="Items" height="6">
          <row><text x="0" y="0" width="40" height="6" frame="all">[Items."Name"]</text>
               <text x="40" y="0" width="30" height="6" frame="all" align="right">[Items."Amount"]</text></row>
        </data>
        <reportSummary height="8"><text x="0" y="0" width="190" height="8">合计：[RMB(SUM(Items."Amount"))]; 完 MZ0012345 0.25g</text></reportSummary>
      </report>)X"),
                             {{QStringLiteral("Items"), items.get()}});
}

} // namespace

TEST(ReportExport, PdfTextComesBackThroughPdftotext)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed (poppler-utils)";
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("invoice.pdf"));
    ExportPdf(Invoice(), pdf);
    QProcess p;
    // -layout keeps each printed line on one line, and "-" sends the text to standard output.
    p.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // The items cost 2.50 + 6.75 + 3.25 = 12.50, which RMB writes as 壹拾贰元伍角. The Latin codes in
    // the summary check that mixed text comes back intact.
    for (const char* expected : {"门诊收费票据", "项目1", "6.75", "合计：壹拾贰元伍角; 完 MZ0012345 0.25g"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << " not in:\n"
                                                                << text.toStdString();
}

TEST(ReportExport, PicturesHaveThePageSizeAndInk)
{
    QTemporaryDir dir;
    // The one-page report gives one file at 100 dpi.
    const QStringList files = ExportImages(Invoice(), dir.filePath(QStringLiteral("p.png")), "PNG", 100);
    ASSERT_EQ(files.size(), 1);
    const QImage image(files[0]);
    // A4 is 210 by 297 mm: 210 / 25.4 * 100 = 826.8 rounds up to 827, and 297 / 25.4 * 100 =
    // 1169.3 rounds up to 1170.
    EXPECT_EQ(image.size(), QSize(827, 1170)); // A4 at 100 dots per inch, rounded up
    // The title's ink is in the top band, the page corner stays white.
    int dark = 0;
    // Pixel rows 39 to 85 cover 10 mm to 22 mm from the top, where the title band sits.
    for (int y = int(10 / 25.4 * 100); y < int(22 / 25.4 * 100); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    EXPECT_GT(dark, 100);
    EXPECT_EQ(image.pixel(2, 2), qRgb(255, 255, 255));
    // JPEG is only checked when that image format is available.
    if (ImageFormatAvailable("JPEG")) {
        EXPECT_EQ(ExportImages(Invoice(), dir.filePath(QStringLiteral("p.jpg")), "JPEG", 50).size(), 1);
    }
    // An unknown format throws instead of writing a file.
    EXPECT_THROW(ExportImages(Invoice(), dir.filePath(QStringLiteral("p.xyz")), "XYZ"), EReportError);
}

TEST(ReportExport, TabularExportsKeepRowsAndCells)
{
    const TPreparedReport r = Invoice();
    // One line per row, with cells joined by ';'. The summary contains ';', so it is quoted.
    EXPECT_EQ(ReportToCsv(r), QStringLiteral("门诊收费票据\n项目1;2.50\n项目2;6.75\n项目3;3."
                                             "25\n\"合计：壹拾贰元伍角; 完 MZ0012345 0.25g\"\n"));
    const QStringList lines = ReportToText(r).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 4);
    // lines[1] is the first item row, and its leading spaces come from the cell's distance from
    // the left edge.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("     项目1"))) << lines[1].toStdString(); // 10.5 mm in
    EXPECT_TRUE(lines[1].trimmed().endsWith(QStringLiteral("2.50")));
    const QString html = ReportToHtml(r);
    EXPECT_TRUE(html.contains(QStringLiteral(">门诊收费票据</div>")));
    // Cell frames appear in the HTML as rect elements.
    EXPECT_TRUE(html.contains(QStringLiteral("<rect ")));

    QTemporaryDir dir;
    const QString xlsx = dir.filePath(QStringLiteral("r.xlsx"));
    ExportXlsx(r, xlsx);
    QFile f(xlsx);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // An xlsx file is a zip archive, and zip archives begin with "PK".
    EXPECT_EQ(f.read(2), QByteArray("PK")); // a zip container
    // A write into a missing directory is reported as an EReportError.
    EXPECT_THROW(ExportCsv(r, dir.filePath(QStringLiteral("no/such/dir/r.csv"))), EReportError);
}
