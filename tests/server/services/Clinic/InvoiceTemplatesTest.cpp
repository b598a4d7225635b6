// The receipt and invoice templates rendered by the server's report service from the demo's
// invoices, on SQLite and PostgreSQL: lines, subtotals, the total in figures and in capitals,
// for a charge and for a refund (whose amounts are negative).

#include "tests/server/support/ProcedureHarness.h"
#include "tests/support/TestSupport.h"

#include "core/ReportService.h"

#include "platform/report/PreparedReport.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/MoneyWords.h"

#include <algorithm>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

class InvoiceTemplatesTest : public ProcedureHarness
{
protected:
    // Every text of the prepared report, or the service's refusal as the only entry.
    QStringList Print(const char* templateName, const QString& clinFeeID)
    {
        ozyserver::RegisterServerReportFunctions();
        ozyserver::ReportService service(Services(),
                                         SourceDir() + QStringLiteral("/server/services/Clinic/templates"));
        const HarnessCaller cashier{
            QStringLiteral("sf01"), QStringLiteral("0302"), {QStringLiteral("403010")}};
        QByteArray bytes;
        try {
            bytes = service.PrintReport(QString::fromUtf8(templateName), {QStringLiteral("ClinFeeID")},
                                        {clinFeeID}, 0, cashier.Info());
        } catch (const rtl::Exception& e) {
            return {e.Message()};
        }
        QStringList texts;
        for (const auto& page : report::TPreparedReport::LoadFromBytes(bytes).Pages)
            for (const auto& p : page.Items)
                if (p.Kind == report::TPrimitiveKind::Text)
                    texts << p.Text;
        return texts;
    }
};

bool Has(const QStringList& texts, const QString& text)
{
    return std::any_of(texts.begin(), texts.end(), [&](const QString& t) { return t.contains(text); });
}

} // namespace

TEST_P(InvoiceTemplatesTest, ReceiptAndInvoiceOfAChargeAndOfARefund)
{
    const struct
    {
        const char* Template;
        QString ClinFeeID;
        QStringList Expected; // parts of texts that must be printed
    } cases[] = {
        {"门诊普通收据.fr3",
         QStringLiteral("202611300001"),
         {QStringLiteral("门诊收费收据"), QStringLiteral("卡托普利软膏"), QStringLiteral("尿常规"),
          QStringLiteral("54.12"), QStringLiteral("合计：¥424.23"),
          QStringLiteral("合计（大写）：") + rtl::RMB(rtl::Currency::Parse(QStringLiteral("424.227"))),
          QStringLiteral("收款：470.00　找零：45.77")}},
        {"门诊普通收据.fr3",
         QStringLiteral("202611300003"),
         {QStringLiteral("门诊退费收据"), QStringLiteral("原发票号：202611300002"),
          QStringLiteral("美托洛尔片"), QStringLiteral("-113.98"),
          QStringLiteral("合计（大写）：") + rtl::RMB(rtl::Currency::Parse(QStringLiteral("-113.9765")))}},
        {"门诊普通发票.fr3",
         QStringLiteral("202611300001"),
         // Two drugs under one statistic type, the two tests under their own.
         {QStringLiteral("门诊收费票据（收费）"), QStringLiteral("124.64"), QStringLiteral("142.90"),
          QStringLiteral("156.69"), QStringLiteral("（小写）¥424.23"),
          QStringLiteral("合计（大写）：") + rtl::RMB(rtl::Currency::Parse(QStringLiteral("424.227"))),
          QStringLiteral("打印次数：2")}},
        {"门诊普通发票.fr3",
         QStringLiteral("202612010003"),
         {QStringLiteral("门诊收费票据（退费）"), QStringLiteral("原票据号码：202612010002"),
          QStringLiteral("（小写）¥-156.69"),
          QStringLiteral("合计（大写）：") + rtl::RMB(rtl::Currency::Parse(QStringLiteral("-156.69")))}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Template) + " " + c.ClinFeeID.toStdString());
        const QStringList texts = Print(c.Template, c.ClinFeeID);
        for (const QString& e : c.Expected)
            EXPECT_TRUE(Has(texts, e)) << e.toStdString() << " not in " << texts.join(u'|').toStdString();
    }
    // A charge's receipt never says refund, nor the invoice of another number its lines.
    EXPECT_FALSE(Has(Print("门诊普通收据.fr3", QStringLiteral("202611300001")), QStringLiteral("原发票号")));
    EXPECT_FALSE(Has(Print("门诊普通发票.fr3", QStringLiteral("202611300004")), QStringLiteral("卡托普利")));
}

INSTANTIATE_TEST_SUITE_P(Db, InvoiceTemplatesTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
