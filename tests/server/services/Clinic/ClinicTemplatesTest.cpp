// The registration slip and the payment voucher rendered by the server from the demo's rows,
// as the registration clerk prints them: each shows its record's fields, the amount in figures
// and in capitals, and the voucher of a refund lists the refund under the payment. The hand-in
// sheets show the hand-in's stored totals by kind and exactly the records it counted.

#include "tests/server/support/ServerFixture.h"
#include "tests/support/TestSupport.h"

#include "platform/remoting/RemoteService.h"
#include "platform/report/PreparedReport.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/MoneyWords.h"

#include <QDir>
#include <QFile>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// Walks every page's items in page order and keeps only Text primitives. Duplicate texts stay in
// the list.
QStringList AllTexts(const report::TPreparedReport& r)
{
    QStringList out;
    for (const auto& page : r.Pages)
        for (const auto& p : page.Items)
            if (p.Kind == report::TPrimitiveKind::Text)
                out << p.Text;
    return out;
}

// The expected capitals come from the same rtl::RMB the server may use, so the cases check that
// the amount is worded rather than fixing the wording itself.
QString Capitals(const char* amount)
{
    return rtl::RMB(rtl::Currency::Parse(QString::fromLatin1(amount)));
}

} // namespace

// Unlike the procedure harnesses, this one starts the real server with a report folder and calls
// it through the remote Report service.
class ClinicTemplatesTest : public ServerFixture
{
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const QString folder = m_dir.filePath(QStringLiteral("report"));
        ASSERT_TRUE(QDir().mkpath(folder));
        // Templates are read from the source tree. The two needed ones are asserted first, so a
        // missing one fails here with the folder's path.
        const QDir templates(SourceDir() + QStringLiteral("/server/services/Clinic/templates"));
        const QStringList names = templates.entryList({QStringLiteral("*.fr3")}, QDir::Files);
        ASSERT_TRUE(names.contains(QStringLiteral("门诊挂号单.fr3")) &&
                    names.contains(QStringLiteral("门诊其他支付收款凭证.fr3")))
            << templates.path().toStdString();
        // QFile::copy does not overwrite an existing file, so the report folder must start without
        // these files.
        for (const QString& name : names)
            ASSERT_TRUE(QFile::copy(templates.filePath(name), folder + QLatin1Char('/') + name));
        // The folder must be in the settings before StartServer, because the server is started
        // with these settings.
        m_settings.ReportFolder = folder;
        StartServer(m_settings);
        // Logs in as the registration clerk gh01. Print then sends its calls under that session's
        // message.
        ASSERT_TRUE(HasOkLine(m_client->Login(QStringLiteral("gh01"), DemoPassword)));
    }

    // The texts of the rendered report; the server's message when it refused.
    QStringList Print(const QString& name, const QStringList& names, const QStringList& values,
                      QString& error)
    {
        using namespace remoting;
        // A fresh service object is built for each call, sharing the client's message and channel.
        TRORemoteService service;
        service.ServiceName = QStringLiteral("OzyService_Report");
        service.Message = &m_client->Message();
        service.Channel = m_channel.get();
        try {
            // ParamNames and ParamValues are parallel arrays, name by name. The report comes back
            // as the binary Result.
            const Reply reply = service.Call(
                QStringLiteral("PrintReport"),
                {Param{QStringLiteral("ReportName"), rtString, fIn, name, {}},
                 Param{QStringLiteral("ParamNames"), rtArray, fIn, names, QStringLiteral("StringArray")},
                 Param{QStringLiteral("ParamValues"), rtArray, fIn, values, QStringLiteral("StringArray")},
                 Param{QStringLiteral("Flag"), rtInteger, fIn, 0, {}},
                 Param{QStringLiteral("Result"), rtBinary, fResult, QByteArray(), {}}});
            return AllTexts(
                report::TPreparedReport::LoadFromBytes(ServerClient::Result(reply).toByteArray()));
        } catch (const rtl::Exception& e) {
            error = e.Message();
        }
        return {};
    }
};

TEST_P(ClinicTemplatesTest, SlipAndVouchersShowTheirRecords)
{
    struct Case
    {
        const char* Name;
        QString Template;
        QStringList Names, Values;
        QStringList Pieces; // texts the report must hold
        QStringList Absent; // texts it must not
    };
    const QString slip = QStringLiteral("门诊挂号单");
    const QString voucher = QStringLiteral("门诊其他支付收款凭证");
    const QStringList payParams{QStringLiteral("PayID"), QStringLiteral("PaySign")};
    // QStringList::contains matches whole elements, so each piece must equal one text primitive
    // exactly, not be part of one. Absent pieces check that a receipt and a refund each show only
    // their own title.
    const Case cases[] = {
        {"registration slip",
         slip,
         {QStringLiteral("ClinID")},
         {QStringLiteral("202611300002")},
         {QStringLiteral("门诊挂号单"), QStringLiteral("门诊号：202611300002"),
          QStringLiteral("2026-11-30 08:15"), QStringLiteral("姓名：王芳"), QStringLiteral("性别：女"),
          QStringLiteral("挂号类别：专家门诊(内科)"), QStringLiteral("科室：内科门诊"),
          QStringLiteral("挂号费：2.00"), QStringLiteral("诊查费：18.00"), QStringLiteral("合计：20.00"),
          QStringLiteral("金额（大写）：") + Capitals("20"), QStringLiteral("支付方式：微信"),
          QStringLiteral("挂号员：挂号员甲")},
         {QStringLiteral("学号：")}},
        {"slip of a student paying cash",
         slip,
         {QStringLiteral("ClinID")},
         {QStringLiteral("202611300005")},
         {QStringLiteral("姓名：陈静"), QStringLiteral("合计：6.00"), QStringLiteral("支付方式：现金"),
          QStringLiteral("学号：S2026001")},
         {}},
        {"receipt of a payment",
         voucher,
         payParams,
         {QStringLiteral("20261130000002"), QStringLiteral("1")},
         {QStringLiteral("门诊其他支付收款凭证"), QStringLiteral("门诊号：202611300003"),
          QStringLiteral("姓名：李娜"), QStringLiteral("支付号：20261130000002"),
          QStringLiteral("支付方式：支付宝"), QStringLiteral("交易号：300002"), QStringLiteral("金额：6.00"),
          QStringLiteral("金额（大写）：") + Capitals("6")},
         {QStringLiteral("门诊其他支付退款凭证")}},
        {"voucher of a refund",
         voucher,
         payParams,
         {QStringLiteral("20261130000004"), QStringLiteral("2")},
         {QStringLiteral("门诊其他支付退款凭证"), QStringLiteral("姓名：杨磊"), QStringLiteral("金额：6.00"),
          QStringLiteral("退款支付号：20261130000005"), QStringLiteral("退款单号：R300004"),
          QStringLiteral("退款金额：-6.00"), QStringLiteral("退款金额（大写）：") + Capitals("-6")},
         {QStringLiteral("门诊其他支付收款凭证")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QString error;
        const QStringList texts = Print(c.Template, c.Names, c.Values, error);
        // An assertion inside the loop stops the whole test at the first refused report, and the
        // later cases are not run.
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        for (const QString& piece : c.Pieces)
            EXPECT_TRUE(texts.contains(piece))
                << piece.toStdString() << " in " << texts.join(u'|').toStdString();
        for (const QString& piece : c.Absent)
            EXPECT_FALSE(texts.contains(piece)) << piece.toStdString();
    }
}

TEST_P(ClinicTemplatesTest, HandInSheetsShowTotalsAndTheirRecords)
{
    struct Case
    {
        const char* Name;
        QString Template;
        QString BalanceID;
        QStringList Pieces;
        QStringList Absent;
    };
    const QString regSheet = QStringLiteral("门诊挂号缴款单");
    const QString feeSheet = QStringLiteral("门诊收费缴款单");
    // Hand-in 1 balances: 99 registered minus 6 returned leaves 93, which equals 12 + 55 + 6 + 20
    // by kind. Hand-in 3's capitals are expected from 447.927 while its figure reads 447.93.
    const Case cases[] = {
        {"registrations handed in at noon",
         regSheet,
         QStringLiteral("5"),
         {QStringLiteral("门诊挂号缴款单"), QStringLiteral("缴款号：5"), QStringLiteral("缴款人：挂号员甲"),
          QStringLiteral("挂号张数：2"), QStringLiteral("挂号金额：26.00"), QStringLiteral("退号张数：0"),
          QStringLiteral("退号金额：0.00"), QStringLiteral("现金：26.00"), QStringLiteral("微信：0.00"),
          QStringLiteral("实缴现金（大写）：") + Capitals("26"), QStringLiteral("202612020001"),
          QStringLiteral("202612020002"), QStringLiteral("林芳"), QStringLiteral("20.00")},
         {QStringLiteral("202612020003"), QStringLiteral("已退号")}},
        {"registrations with a return, paid every way",
         regSheet,
         QStringLiteral("1"),
         {QStringLiteral("挂号张数：6"), QStringLiteral("挂号金额：99.00"), QStringLiteral("退号张数：1"),
          QStringLiteral("退号金额：6.00"), QStringLiteral("现金：12.00"), QStringLiteral("银行卡：55.00"),
          QStringLiteral("支付宝：6.00"), QStringLiteral("微信：20.00"), QStringLiteral("审核人：财务员"),
          QStringLiteral("202611300006"), QStringLiteral("已退号")},
         {QStringLiteral("202612010001")}},
        {"a cashier's day with a refund",
         feeSheet,
         QStringLiteral("3"),
         {QStringLiteral("门诊收费缴款单"), QStringLiteral("缴款号：3"), QStringLiteral("发票张数：3"),
          QStringLiteral("收费金额：561.90"), QStringLiteral("退费张数：1"),
          QStringLiteral("退费金额：113.98"), QStringLiteral("现金：447.93"),
          QStringLiteral("实缴现金（大写）：") + Capitals("447.927"), QStringLiteral("202611300001"),
          QStringLiteral("202611300003"), QStringLiteral("退费"), QStringLiteral("-113.98")},
         {QStringLiteral("202612010001")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QString error;
        // Every hand-in sheet takes a single BalanceID parameter.
        const QStringList texts = Print(c.Template, {QStringLiteral("BalanceID")}, {c.BalanceID}, error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        for (const QString& piece : c.Pieces)
            EXPECT_TRUE(texts.contains(piece))
                << piece.toStdString() << " in " << texts.join(u'|').toStdString();
        for (const QString& piece : c.Absent)
            EXPECT_FALSE(texts.contains(piece)) << piece.toStdString();
    }
}

// Both test cases run once on SQLite and once on PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Db, ClinicTemplatesTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
