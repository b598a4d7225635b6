// OzyService_Report end to end: the server listens on loopback, a client logs in and calls
// PrintReport through the remoting layer, and the prepared report that comes back is loaded
// and read; on each database kind.

#include "tests/server/support/ServerFixture.h"
#include "tests/support/TestSupport.h"

#include "platform/remoting/RemoteService.h"
#include "platform/report/PreparedReport.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/MoneyWords.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>

namespace reportservicetest {

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// The result of one PrintReport call: Report is filled on success, Error holds the exception
// message when the call throws.
struct Printed
{
    report::TPreparedReport Report;
    QString Error; // the server's message when the call failed
};

// Collects the text of every text primitive, page by page in item order, so tests can search and
// count printed strings.
QStringList AllTexts(const report::TPreparedReport& r)
{
    QStringList out;
    for (const auto& page : r.Pages)
        for (const auto& p : page.Items)
            if (p.Kind == report::TPrimitiveKind::Text)
                out << p.Text;
    return out;
}

} // namespace

// Each test talks to the server over a TCP connection on loopback instead of the in-process
// channel, so the remoting layer is exercised end to end.
class ReportServiceTest : public ServerFixture
{
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        // When the base setup skipped or failed there is no server to configure, so setup stops
        // here.
        if (IsSkipped() || HasFatalFailure())
            return;
        const QString folder = m_dir.filePath(QStringLiteral("report"));
        ASSERT_TRUE(QDir().mkpath(folder));
        // The two demo templates are copied from the source tree into a fresh folder inside the
        // test directory.
        for (const char* name : {"drug_prices.fr3", "order_slip.fr3"})
            ASSERT_TRUE(QFile::copy(SourceDir() + QStringLiteral("/server/services/Demo/templates/") +
                                        QLatin1String(name),
                                    folder + QLatin1Char('/') + QLatin1String(name)));
        // A template outside the folder, and a link inside it that points there.
        const QString secret = m_dir.filePath(QStringLiteral("secret.fr3"));
        // secret.fr3 sits beside the report folder, not in it, so only a path that leaves the
        // folder reaches it.
        QFile f(secret);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<report><reportTitle><text>secret</text></reportTitle></report>");
        f.close();
        // The link has a name inside the folder but resolves outside it; the error test expects it
        // to be refused.
        ASSERT_TRUE(QFile::link(secret, folder + QStringLiteral("/linked.fr3")));
        m_settings.ReportFolder = folder;
        // The server restarts so that it picks up the report folder.
        StartServer(m_settings);
        // Listen makes the server take a port, which the test reads back to build the channel URL
        // below.
        m_server->Listen();
        ASSERT_NE(m_server->Port(), 0);
        m_tcp = remoting::CreateChannel(QStringLiteral("supertcp://127.0.0.1:%1/bin").arg(m_server->Port()));
        m_netClient = std::make_unique<ServerClient>(*m_tcp);
        // Logging in through the TCP client gives its message the session that every PrintReport
        // call carries.
        ASSERT_TRUE(HasOkLine(m_netClient->Login(DemoUser, DemoPassword)));
    }

    void TearDown() override
    {
        // The client holds a reference to the channel, so it is destroyed first, and both go
        // before the base teardown stops the server.
        m_netClient.reset();
        m_tcp.reset();
        ServerFixture::TearDown();
    }

    // PrintReport takes a report name, two string arrays pairing names with values by position,
    // and a flag; flag 0 is the value the valid calls use.
    Printed Print(const QString& name, const QStringList& names, const QStringList& values, int flag = 0)
    {
        using namespace remoting;
        TRORemoteService service;
        service.ServiceName = QStringLiteral("OzyService_Report");
        // Sharing the logged-in client's message is what attaches the session to the call.
        service.Message = &m_netClient->Message();
        service.Channel = m_tcp.get();
        Printed out;
        try {
            const Reply reply = service.Call(
                QStringLiteral("PrintReport"),
                {Param{QStringLiteral("ReportName"), rtString, fIn, name, {}},
                 Param{QStringLiteral("ParamNames"), rtArray, fIn, names, QStringLiteral("StringArray")},
                 Param{QStringLiteral("ParamValues"), rtArray, fIn, values, QStringLiteral("StringArray")},
                 Param{QStringLiteral("Flag"), rtInteger, fIn, flag, {}},
                 Param{QStringLiteral("Result"), rtBinary, fResult, QByteArray(), {}}});
            out.Report = report::TPreparedReport::LoadFromBytes(ServerClient::Result(reply).toByteArray());
        } catch (const rtl::Exception& e) {
            out.Error = e.Message();
        }
        return out;
    }

    std::unique_ptr<remoting::TROTransportChannel> m_tcp;
    std::unique_ptr<ServerClient> m_netClient;
};

TEST_P(ReportServiceTest, PrintsTheDrugPriceListFromTheDatabase)
{
    // What the template should show, straight from the database.
    QSqlQuery q = m_server->GetDatabase().Exec(
        QStringLiteral("SELECT DrugID, DrugName, Price FROM Dict_Drug WHERE DrugName LIKE ? AND Category = ? "
                       "AND Disabled = 0 ORDER BY DrugID"),
        {QStringLiteral("阿莫西林%"), QStringLiteral("西药")});
    QStringList ids;
    QString firstName;
    int firstNameCount = 0;
    rtl::Currency total, firstNameTotal;
    while (q.next()) {
        ids << q.value(0).toString();
        // Going through a two-decimal string rounds each price to cents before summing, so the
        // totals match what the report shows.
        const rtl::Currency price = rtl::Currency::Parse(QString::number(q.value(2).toDouble(), 'f', 2));
        total = total + price;
        // The first name in DrugID order picks the group whose header is checked; its count and
        // total include every row bearing that name.
        if (firstName.isEmpty())
            firstName = q.value(1).toString();
        if (q.value(1).toString() == firstName) {
            ++firstNameCount;
            firstNameTotal = firstNameTotal + price;
        }
    }
    // More than 8 rows makes the checks meaningful across several groups.
    ASSERT_GT(ids.size(), 8);

    // The lowercase "category" still binds the template's Category parameter, since names ignore
    // case.
    const Printed p =
        Print(QStringLiteral("drug_prices.fr3"), {QStringLiteral("Name"), QStringLiteral("category")},
              {QStringLiteral("阿莫西林%"), QStringLiteral("西药")});
    ASSERT_TRUE(p.Error.isEmpty()) << p.Error.toStdString();
    const report::TPreparedReport& r = p.Report;
    ASSERT_GE(r.PageCount(), 1);
    EXPECT_EQ(r.Name, QStringLiteral("drug_prices"));
    const QStringList texts = AllTexts(r);
    // Each drug ID appearing exactly once shows that no row is repeated or lost across pages.
    for (const QString& id : ids)
        EXPECT_EQ(texts.count(id), 1) << id.toStdString();
    // The group header carries its group's totals; the summary the report's, with RMB.
    EXPECT_TRUE(
        texts.contains(QStringLiteral("%1　共 %2 种　单价合计 %3")
                           .arg(firstName)
                           .arg(firstNameCount)
                           .arg(rtl::FormatFloat(QStringLiteral("#,##0.00"), firstNameTotal.ToDouble()))))
        << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(
        QStringLiteral("合计 %1 种，单价合计 %2（%3）")
            .arg(ids.size())
            .arg(rtl::FormatFloat(QStringLiteral("#,##0.00"), total.ToDouble()), rtl::RMB(total))))
        << texts.join(QLatin1Char('|')).toStdString();
    // The footer counts pages against the prepared report's own PageCount.
    EXPECT_TRUE(texts.contains(QStringLiteral("第 1 页 共 %1 页").arg(r.PageCount())));
}

TEST_P(ReportServiceTest, ParametersAreBoundValuesAndDefaultsFillTheRest)
{
    // A value that would break a pasted clause is only a name that matches nothing.
    Printed p =
        Print(QStringLiteral("drug_prices"), {QStringLiteral("Name")}, {QStringLiteral("x' OR '1'='1")});
    ASSERT_TRUE(p.Error.isEmpty()) << p.Error.toStdString();
    EXPECT_TRUE(AllTexts(p.Report).contains(
        QStringLiteral("合计 0 种，单价合计 0.00（%1）").arg(rtl::RMB(rtl::Currency()))))
        << AllTexts(p.Report).join(QLatin1Char('|')).toStdString();
    // Without parameters the template's defaults apply: every active western drug.
    p = Print(QStringLiteral("drug_prices"), {}, {});
    ASSERT_TRUE(p.Error.isEmpty()) << p.Error.toStdString();
    QSqlQuery q = m_server->GetDatabase().Exec(
        QStringLiteral("SELECT COUNT(*) FROM Dict_Drug WHERE Category = '西药' AND Disabled = 0"));
    ASSERT_TRUE(q.next());
    const QString count = QStringLiteral("合计 %1 种，").arg(q.value(0).toInt());
    const QStringList texts = AllTexts(p.Report);
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const QString& t) {
        return t.startsWith(count);
    })) << count.toStdString();
    // More than ten pages shows that the whole category was printed, not a filtered subset.
    EXPECT_GT(p.Report.PageCount(), 10);
}

TEST_P(ReportServiceTest, TheOrderSlipShowsOneOrderAndThePatientsOrdersSinceTheStartDate)
{
    // Order 3 is 周杰's; the demo gives him orders 1, 2, 3, 7 and 15 on 2026-12-07, 05, 04, 08
    // and 06.
    struct Case
    {
        const char* BeginDate;
        QStringList Recent; // the order times listed under the order, in order number
    };
    // From the first start, orders 1, 7 and 15 are listed, by order number rather than by time; a
    // start equal to order 7's exact time still includes it, so the bound is inclusive; a later
    // start lists none.
    const Case cases[] = {
        {"2026-12-06", {"2026-12-07 12:14:00", "2026-12-08 11:19:00", "2026-12-06 12:52:00"}},
        {"2026-12-08 11:19:00", {"2026-12-08 11:19:00"}},
        {"2027-01-01", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.BeginDate);
        const Printed p =
            Print(QStringLiteral("order_slip"),
                  {QStringLiteral("OrderID"), QStringLiteral("UserID"), QStringLiteral("UserName"),
                   QStringLiteral("OfficeName"), QStringLiteral("BeginDate")},
                  {QStringLiteral("3"), QStringLiteral("0101"), QStringLiteral("张三"),
                   QStringLiteral("挂号室"), QString::fromLatin1(c.BeginDate)});
        ASSERT_TRUE(p.Error.isEmpty()) << p.Error.toStdString();
        // The slip for one order must fit on a single page.
        ASSERT_EQ(p.Report.PageCount(), 1);
        EXPECT_EQ(p.Report.Name, QStringLiteral("order_slip"));
        const QStringList texts = AllTexts(p.Report);
        const QStringList pieces{QStringLiteral("医嘱单"),
                                 QStringLiteral("医嘱号：3"),
                                 QStringLiteral("周杰"),
                                 QStringLiteral("外科门诊"),
                                 QStringLiteral("心电图"),
                                 QStringLiteral("60.00"),
                                 QStringLiteral("2026-12-04 08:26:00"),
                                 QStringLiteral("金额（大写）：") + rtl::RMB(rtl::Currency(60)),
                                 QStringLiteral("该病人自 %1 起的医嘱").arg(QLatin1String(c.BeginDate)),
                                 QStringLiteral("打印人：张三　科室：挂号室")};
        for (const QString& piece : pieces)
            EXPECT_TRUE(texts.contains(piece))
                << piece.toStdString() << " in " << texts.join(u'|').toStdString();
        // Texts dated in that month, minus order 3's own time, are the recent orders listed under
        // it.
        QStringList recent;
        for (const QString& t : texts)
            if (t.startsWith(QStringLiteral("2026-12-")) && t != QStringLiteral("2026-12-04 08:26:00"))
                recent << t;
        EXPECT_EQ(recent, c.Recent);
    }
}

TEST_P(ReportServiceTest, ANameSentTwiceKeepsItsFirstValue)
{
    // The same name in other case is the same parameter: the clause and the title agree.
    const Printed p = Print(
        QStringLiteral("drug_prices"),
        {QStringLiteral("Category"), QStringLiteral("Name"), QStringLiteral("category"),
         QStringLiteral("Name")},
        {QStringLiteral("中成药"), QStringLiteral("%颗粒"), QStringLiteral("西药"), QStringLiteral("%")});
    ASSERT_TRUE(p.Error.isEmpty()) << p.Error.toStdString();
    const QStringList texts = AllTexts(p.Report);
    EXPECT_TRUE(texts.contains(QStringLiteral("类别：中成药　名称：%颗粒")))
        << texts.join(u'|').toStdString();
    QSqlQuery q =
        m_server->GetDatabase().Exec(QStringLiteral("SELECT COUNT(*) FROM Dict_Drug WHERE DrugName LIKE "
                                                    "'%颗粒' AND Category = '中成药' AND Disabled = 0"));
    ASSERT_TRUE(q.next());
    // A nonzero expected count keeps the check from passing on an empty report.
    ASSERT_GT(q.value(0).toInt(), 0);
    const QString count = QStringLiteral("合计 %1 种，").arg(q.value(0).toInt());
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const QString& t) {
        return t.startsWith(count);
    })) << count.toStdString();
}

TEST_P(ReportServiceTest, BadRequestsGetClearErrors)
{
    struct Case
    {
        QString name;
        QStringList names, values;
        int flag;
        QString expected;
    };
    // Names that climb out with "..", an absolute path, a link or a backslash are all refused as
    // outside the folder; an empty name, unequal array lengths, flag 1 and a bad variable name
    // each get their own message.
    const Case cases[] = {
        {QStringLiteral("nope"), {}, {}, 0, QStringLiteral("报表模板 nope 不存在")},
        {QStringLiteral("../secret.fr3"),
         {},
         {},
         0,
         QStringLiteral("报表名称 ../secret.fr3 不在报表文件夹内")},
        {QStringLiteral("sub/../../secret"), {}, {}, 0, QStringLiteral("不在报表文件夹内")},
        {m_dir.filePath(QStringLiteral("secret.fr3")), {}, {}, 0, QStringLiteral("不在报表文件夹内")},
        {QStringLiteral("linked.fr3"), {}, {}, 0, QStringLiteral("报表名称 linked.fr3 不在报表文件夹内")},
        {QStringLiteral("..\\secret.fr3"), {}, {}, 0, QStringLiteral("不在报表文件夹内")},
        {QString(), {}, {}, 0, QStringLiteral("没有给出报表名称")},
        {QStringLiteral("drug_prices"),
         {QStringLiteral("Name")},
         {},
         0,
         QStringLiteral("参数名称 (1 个) 与参数值 (0 个) 个数不同")},
        {QStringLiteral("drug_prices"), {}, {}, 1, QStringLiteral("标志 1 不受支持")},
        {QStringLiteral("drug_prices"),
         {QStringLiteral("1st")},
         {QStringLiteral("x")},
         0,
         QStringLiteral("variable name \"1st\" is not a name")},
    };
    for (const Case& c : cases) {
        const Printed p = Print(c.name, c.names, c.values, c.flag);
        // The expected text need only be part of the error message for the case to pass.
        EXPECT_TRUE(p.Error.contains(c.expected))
            << c.name.toStdString() << " gave: " << p.Error.toStdString();
    }
    // Without a session nothing is rendered.
    m_netClient->Logout();
    EXPECT_FALSE(Print(QStringLiteral("drug_prices"), {}, {}).Error.isEmpty());
}

TEST_P(ReportServiceTest, ABrokenTemplateNamesItsPlace)
{
    QFile f(m_settings.ReportFolder + QStringLiteral("/broken.fr3"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The template reads a field Dict_Drug does not have; the error must name the report, the text
    // element, its band and the second line of the written file, where the element sits.
    f.write(R"(<report><dataset name="D" service="OzyService_System" table="Dict_Drug"/>
<data name="Rows" dataset="D"><row><text name="Cell">[D."NoSuchField"]</text></row></data></report>)");
    f.close();
    const Printed p = Print(QStringLiteral("broken"), {}, {});
    EXPECT_TRUE(p.Error.contains(QStringLiteral("报表 broken 无法生成")) &&
                p.Error.contains(QStringLiteral("Cell on band Rows (line 2)")) &&
                p.Error.contains(QStringLiteral("unknown field D.\"NoSuchField\"")))
        << p.Error.toStdString();
}

// The report tests run on the same two database kinds as the login tests.
INSTANTIATE_TEST_SUITE_P(Db, ReportServiceTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);

} // namespace reportservicetest
