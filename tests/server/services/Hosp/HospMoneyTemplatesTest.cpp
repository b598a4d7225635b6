// The cashier's sheets rendered by the server from the demo's money rows, in Chinese: the
// prepayment receipt, the invoice of an on-account settlement with its lines, the voucher of a
// card payment line, and both hand-in sheets with their totals and rows.

#include "tests/server/support/ServerFixture.h"
#include "tests/support/TestSupport.h"

#include "platform/remoting/RemoteService.h"
#include "platform/report/PreparedReport.h"

#include <QDir>
#include <QFile>

using namespace testsupport;
using ozyserver::DatabaseKind;

// Prints the five cashier templates through the report service and checks that given texts appear
// in each. SetUp copies the templates from the source tree into a fresh report folder, points the
// settings at it, starts the server and logs in as zs01. The test body adds two hand-in balances
// and links demo rows to them. Then, for each case, Print calls PrintReport, loads the returned
// prepared report and joins its text primitives, and every listed piece must occur in that text.
class HospMoneyTemplatesTest : public ServerFixture
{
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        // Stops if the base setup was skipped or failed, before touching the folder or the server.
        if (IsSkipped() || HasFatalFailure())
            return;
        const QString folder = m_dir.filePath(QStringLiteral("report"));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QDir templates(SourceDir() + QStringLiteral("/server/services/Hosp/templates"));
        for (const char* name : {"住院普通发票.fr3", "住院预收单.fr3", "住院其他支付收款凭证.fr3",
                                 "住院收费缴款单.fr3", "住院预收缴款单.fr3"}) {
            const QString file = QString::fromUtf8(name);
            // A failed copy stops setup and names the file it could not copy.
            ASSERT_TRUE(QFile::copy(templates.filePath(file), folder + QLatin1Char('/') + file)) << name;
        }
        // The folder is set before StartServer receives the settings, and login needs the running
        // server.
        m_settings.ReportFolder = folder;
        StartServer(m_settings);
        ASSERT_TRUE(HasOkLine(m_client->Login(QStringLiteral("zs01"), DemoPassword)));
    }

    QString Print(const QString& report, const QStringList& names, const QStringList& values, QString& error)
    {
        using namespace remoting;
        TRORemoteService service;
        service.ServiceName = QStringLiteral("OzyService_Report");
        // The call uses the logged-in client's message and this fixture's channel.
        service.Message = &m_client->Message();
        service.Channel = m_channel.get();
        try {
            // ParamNames and ParamValues go as parallel string arrays and Flag as 0; the rendered
            // report comes back in the binary Result.
            const Reply reply = service.Call(
                QStringLiteral("PrintReport"),
                {Param{QStringLiteral("ReportName"), rtString, fIn, report, {}},
                 Param{QStringLiteral("ParamNames"), rtArray, fIn, names, QStringLiteral("StringArray")},
                 Param{QStringLiteral("ParamValues"), rtArray, fIn, values, QStringLiteral("StringArray")},
                 Param{QStringLiteral("Flag"), rtInteger, fIn, 0, {}},
                 Param{QStringLiteral("Result"), rtBinary, fResult, QByteArray(), {}}});
            const auto r = report::TPreparedReport::LoadFromBytes(ServerClient::Result(reply).toByteArray());
            QStringList out;
            // Only text primitives are kept, page by page in item order, one per line.
            for (const auto& page : r.Pages)
                for (const auto& p : page.Items)
                    if (p.Kind == report::TPrimitiveKind::Text)
                        out << p.Text;
            return out.join(u'\n');
        } catch (const rtl::Exception& e) {
            // A service error is reported through error together with an empty string, so the
            // caller can assert on it; other exceptions are not caught.
            error = e.Message();
        }
        return {};
    }
};

TEST_P(HospMoneyTemplatesTest, CashierSheetsShowTheServersAmounts)
{
    // A hand-in of the demo's prepayments and one of a settlement, written as the procedures do.
    auto& db = m_server->GetDatabase();
    // Hand-in 9901 of type 2 covers two bills, 3000 in all: 2000 CashMoney plus 1000 PosMoney.
    db.Exec(QStringLiteral(
        "INSERT INTO Fee_Balance (BalanceID, BalanceTypeID, BalanceOpID, BalanceTime, EndDate, "
        "BillCount, SumMoney, CashMoney, PosMoney) VALUES (9901, 2, 'zs01', '2026-12-02 08:00:00', "
        "'2026-12-02 00:00:00', 2, 3000, 2000, 1000)"));
    // Links the two prepayments to 9901, so the prepayment hand-in lists both of their numbers.
    db.Exec(QStringLiteral(
        "UPDATE Hosp_Payment SET BalanceID = 9901 WHERE PayID IN ('202612010001', '202612010002')"));
    // Hand-in 9902 of type 3 covers one bill: 326.656 in all, with no cash and 100 ETCMoney.
    db.Exec(QStringLiteral(
        "INSERT INTO Fee_Balance (BalanceID, BalanceTypeID, BalanceOpID, BalanceTime, EndDate, "
        "BillCount, SumMoney, CashMoney, ETCMoney) VALUES (9902, 3, 'zs01', '2026-12-11 08:00:00', "
        "'2026-12-11 00:00:00', 1, 326.656, 0, 100)"));
    // Links the seeded settlement to 9902. Its 326.656 must print rounded to two places, 326.66,
    // as the invoice and hand-in cases expect.
    db.Exec(QStringLiteral("UPDATE Hosp_FeeMaster SET BalanceID = 9902 WHERE HospFeeID = '202612100001'"));
    // Each case names a template, its parameter names with their values in the same order, and
    // pieces that must each be a substring of the printed text.
    const struct
    {
        const char* Name;
        QString Report;
        QStringList Names, Values, Pieces;
    } cases[] = {
        {"the prepayment receipt",
         QStringLiteral("住院预收单"),
         {QStringLiteral("PayID")},
         {QStringLiteral("202612010002")},
         {QStringLiteral("住院预交金收据"), QStringLiteral("收据号：202612010002"),
          QStringLiteral("住院号：2026000023"), QStringLiteral("支付方式：银行卡"),
          QStringLiteral("1,000.00"), QStringLiteral("壹仟元整"), QStringLiteral("收款员：住院收费员")}},
        {"the invoice",
         QStringLiteral("住院普通发票"),
         {QStringLiteral("HospFeeID")},
         {QStringLiteral("202612100001")},
         {QStringLiteral("住院收费票据"), QStringLiteral("发票号：202612100001"),
          QStringLiteral("住院号：2026000027"), QStringLiteral("326.66"), QStringLiteral("预收冲抵：100.00"),
          QStringLiteral("静脉输液")}},
        {"the card payment voucher",
         QStringLiteral("住院其他支付收款凭证"),
         {QStringLiteral("PayID"), QStringLiteral("PaySign")},
         {QStringLiteral("202612010018"), QStringLiteral("1")},
         {QStringLiteral("住院其他支付收款凭证"), QStringLiteral("支付方式：银行卡"), QStringLiteral("88.88"),
          QStringLiteral("住院号：2026000023")}},
        {"the prepayment hand-in",
         QStringLiteral("住院预收缴款单"),
         {QStringLiteral("BalanceID")},
         {QStringLiteral("9901")},
         {QStringLiteral("住院预收缴款单"), QStringLiteral("缴款号：9901"), QStringLiteral("3,000.00"),
          QStringLiteral("202612010001"), QStringLiteral("202612010002"), QStringLiteral("贰仟元整")}},
        {"the settlement hand-in",
         QStringLiteral("住院收费缴款单"),
         {QStringLiteral("BalanceID")},
         {QStringLiteral("9902")},
         {QStringLiteral("住院收费缴款单"), QStringLiteral("缴款号：9902"), QStringLiteral("202612100001"),
          QStringLiteral("326.66")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QString error;
        const QString all = Print(c.Report, c.Names, c.Values, error);
        // ASSERT stops the loop at the first case that fails to print; SCOPED_TRACE names that
        // case in every failure.
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        for (const QString& piece : c.Pieces)
            EXPECT_TRUE(all.contains(piece)) << piece.toStdString() << " not in\n" << all.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Db, HospMoneyTemplatesTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL));
