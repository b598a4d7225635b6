// The sample invoice template end to end: rendered with fee items, totals in figures and
// in capital numerals, and exported. With OZY_REPORT_SAMPLE_DIR set the PDF stays there.
#include "platform/report/ReportExport.h"
#include "tests/platform/report/ReportFixture.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace report;

// The test fills its own fee table instead of using MakeItems because it needs a Spec column, and
// it works out each Amount itself so the template's totals can be checked against figures made
// here.
TEST(ReportInvoice, SampleRendersItemsTotalsAndCapitalAmount)
{
    auto items = std::make_unique<da::TDADataTable>();
    items->AddField(QStringLiteral("Name"), da::TDADataType::datWideString, 40);
    items->AddField(QStringLiteral("Spec"), da::TDADataType::datWideString, 20);
    items->AddField(QStringLiteral("Qty"), da::TDADataType::datInteger);
    items->AddField(QStringLiteral("Price"), da::TDADataType::datCurrency);
    items->AddField(QStringLiteral("Amount"), da::TDADataType::datCurrency);
    items->Open();
    // Prices are kept as text so that Currency::Parse gives exact decimal amounts and no double is
    // involved.
    struct Item
    {
        const char* name;
        const char* spec;
        int qty;
        const char* price;
    };
    const Item rows[] = {{"挂号费", "次", 1, "5.00"},
                         {"阿莫西林胶囊", "0.25g×24粒", 2, "12.50"},
                         {"血常规检查（五分类）及网织红细胞计数，含静脉采血与耗材", "项", 1, "35.00"},
                         {"注射用头孢曲松钠", "1g", 3, "18.20"}};
    // Each row is Append, set every field, then Post. Amount is Price × Qty, so the last row gives
    // 18.20 × 3 = 54.60, one of the figures expected on the page.
    for (const Item& r : rows) {
        items->Append();
        items->FieldByName(QStringLiteral("Name"))->SetAsString(QString::fromUtf8(r.name));
        items->FieldByName(QStringLiteral("Spec"))->SetAsString(QString::fromUtf8(r.spec));
        items->FieldByName(QStringLiteral("Qty"))->SetAsInteger(r.qty);
        const rtl::Currency price = rtl::Currency::Parse(QString::fromLatin1(r.price));
        items->FieldByName(QStringLiteral("Price"))->SetAsCurrency(price);
        items->FieldByName(QStringLiteral("Amount"))->SetAsCurrency(price * rtl::Currency(r.qty));
        items->Post();
    }
    // The template prints its capital total through RMB, so RMB must be registered before the
    // render. Because of call_once, repeated calls do nothing more.
    reportfix::InstallRmb();
    const TReportTemplate t =
        LoadTemplate(testsupport::SourceDir() + QStringLiteral("/tests/platform/report/data/invoice.fr3"));
    // The template's first data set is filtered by the InvoiceNo parameter, and the render below
    // passes InvoiceNo among its variables.
    EXPECT_EQ(t.DataSets.at(0).Where, QStringLiteral("InvoiceNo = :InvoiceNo"));
    // The table is handed over under the data set name Items. The named values fill the header
    // fields and the cashier line.
    const TPreparedReport r = RenderReport(t, {{QStringLiteral("Items"), items.get()}},
                                           {{QStringLiteral("InvoiceNo"), QStringLiteral("2026121400017")},
                                            {QStringLiteral("PatientName"), QStringLiteral("王小明")},
                                            {QStringLiteral("ClinicNo"), QStringLiteral("MZ0012345")},
                                            {QStringLiteral("InvoiceDate"), QStringLiteral("2026-12-14")},
                                            {QStringLiteral("Cashier"), QStringLiteral("李红")}});
    // ASSERT stops the test before Pages[0] is read when the page count is wrong.
    ASSERT_EQ(r.PageCount(), 1);
    const QStringList texts = reportfix::Texts(r.Pages[0]);
    // 5 + 25 + 35 + 54.60 = 119.60
    for (const char* expected :
         {"门诊收费票据", "姓名：王小明", "票据号：2026121400017", "25.00", "54.60",
          "合计（大写）：壹佰壹拾玖元陆角", "¥119.60", "共 4 项　收款员：李红", "第 1 页 共 1 页"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
    // The long item name wraps onto more lines inside its 70 mm cell.
    bool wrapped = false;
    // A text counts as wrapped only if it starts with the long item's name and holds a line break.
    for (const QString& s : texts)
        wrapped = wrapped || (s.startsWith(QStringLiteral("血常规")) && s.contains(QLatin1Char('\n')));
    EXPECT_TRUE(wrapped);

    // QTemporaryDir deletes its folder when the test ends, so exported files survive only in the
    // directory named by the environment variable.
    QTemporaryDir temp;
    const QString dir = qEnvironmentVariableIsSet("OZY_REPORT_SAMPLE_DIR")
                            ? qEnvironmentVariable("OZY_REPORT_SAMPLE_DIR")
                            : temp.path();
    // mkpath creates the sample directory if it does not exist; the temporary one already exists.
    QDir().mkpath(dir);
    ExportPdf(r, dir + QStringLiteral("/invoice.pdf"));
    // ExportImages returns one entry per page, so a one-page report gives exactly one.
    EXPECT_EQ(ExportImages(r, dir + QStringLiteral("/invoice.png"), "PNG", 120).size(), 1);
    // A PDF over 1000 bytes is a coarse sign that page content was written and not just an empty
    // file.
    EXPECT_GT(QFileInfo(dir + QStringLiteral("/invoice.pdf")).size(), 1000);
}
