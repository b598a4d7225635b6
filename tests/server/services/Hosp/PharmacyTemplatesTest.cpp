// The pharmacy's and the forms' prints rendered by the server from the demo hospital, as the
// pharmacist and the ward doctor print them: the dispensing list of ward 2001's pending day,
// a dispensing bill, the bill list, two forms of one picker run, a surgery application and an
// order sheet (by stay and type, and by one of its orders), in Chinese, each showing its own rows
// and no other's; the dispensing list names each line's kind of order.

#include "tests/server/support/ServerFixture.h"
#include "tests/support/TestSupport.h"

#include "platform/remoting/RemoteService.h"
#include "platform/report/PreparedReport.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>

namespace hosppharmacytest {

// Fixture that starts the server with a report folder holding copies of the six inpatient
// templates from the source tree, and prints reports through the report service as a logged-in
// user.
class PharmacyTemplatesTest : public testsupport::ServerFixture
{
protected:
    // The base setup runs first; a skipped or fatally failed base returns at once, so no folder is
    // made and no server started on a broken fixture.
    void SetUp() override
    {
        ServerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The folder lives under the fixture's m_dir, so each test renders from its own copies of
        // the templates.
        const QString folder = m_dir.filePath(QStringLiteral("report"));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QDir templates(testsupport::SourceDir() + QStringLiteral("/server/services/Hosp/templates"));
        for (const char* name : {"住院摆药单.fr3", "住院发药单.fr3", "住院发药查询.fr3", "住院申请单.fr3",
                                 "住院手术申请单.fr3", "住院医嘱单.fr3"}) {
            const QString file = QString::fromUtf8(name);
            // QFile::copy does not overwrite an existing file, so any copy already in the folder
            // is removed first; without this a second run into the same folder would fail the copy
            // assertion.
            QFile::remove(folder + QLatin1Char('/') + file);
            ASSERT_TRUE(QFile::copy(templates.filePath(file), folder + QLatin1Char('/') + file)) << name;
        }
        // The report folder is set in the settings before StartServer, so the server that renders
        // the prints reads these copies.
        m_settings.ReportFolder = folder;
        StartServer(m_settings);
    }

    // The texts of the rendered pages; "refused: " and the message when the server refuses.
    QString Print(const QString& user, const QString& report, const QStringList& names,
                  const QStringList& values)
    {
        using namespace remoting;
        // Each print logs the user in afresh with the demo password; a failed login returns the
        // refused marker instead of asserting, so the case loop reports it through its own prefix
        // check.
        if (!testsupport::HasOkLine(m_client->Login(user, testsupport::DemoPassword)))
            return QStringLiteral("refused: login");
        // The service shares the logged-in client's message and the fixture's channel, so the call
        // carries that user's session.
        TRORemoteService service;
        service.ServiceName = QStringLiteral("OzyService_Report");
        service.Message = &m_client->Message();
        service.Channel = m_channel.get();
        try {
            // ParamNames and ParamValues travel as two string arrays paired by position; Flag is
            // sent as 0, and the prepared report comes back as the binary Result.
            const Reply reply = service.Call(
                QStringLiteral("PrintReport"),
                {Param{QStringLiteral("ReportName"), rtString, fIn, report, {}},
                 Param{QStringLiteral("ParamNames"), rtArray, fIn, names, QStringLiteral("StringArray")},
                 Param{QStringLiteral("ParamValues"), rtArray, fIn, values, QStringLiteral("StringArray")},
                 Param{QStringLiteral("Flag"), rtInteger, fIn, 0, {}},
                 Param{QStringLiteral("Result"), rtBinary, fResult, QByteArray(), {}}});
            // Only text primitives are kept, page by page and item by item, joined by newlines, so
            // the cases test for pieces in one string and not for their layout.
            const auto r = report::TPreparedReport::LoadFromBytes(
                testsupport::ServerClient::Result(reply).toByteArray());
            QStringList out;
            for (const auto& page : r.Pages)
                for (const auto& p : page.Items)
                    if (p.Kind == report::TPrimitiveKind::Text)
                        out << p.Text;
            return out.join(u'\n');
        } catch (const rtl::Exception& e) {
            return QStringLiteral("refused: ") + e.Message();
        }
    }
};

// Each case prints one report as one user and checks that its own texts appear and that texts
// belonging to other rows or reports do not.
TEST_P(PharmacyTemplatesTest, PrintsShowTheirOwnRows)
{
    // One dispensing bill over 金杰's pending lines of the demo day, written straight in.
    ozyserver::Database& db = m_server->GetDatabase();
    // Lines of stay 2026000004 on the demo day that have an order and are executed by pharmacy
    // 4002 are marked as on bill 1, so the first case expects that patient absent from the pending
    // list and the second expects the patient on bill 1.
    db.Exec(QStringLiteral(
        "UPDATE Hosp_FeeDetail SET MedApplyID = '1' WHERE HospID = '2026000004' AND AdviceID > 0 "
        "AND FeeDate = '2026-12-15 00:00:00' AND ExecOfficeID = '4002'"));
    // The bill header matching those lines: bill 1, business 0, ward 2001, pharmacy 4002, booked
    // by yf02.
    db.Exec(QStringLiteral(
        "INSERT INTO Hosp_MedApply (ApplyID, BusinessType, ApplyOfficeID, ExecOfficeID, LineCount, "
        "Amount, OpID, ApplyTime) VALUES (1, 0, '2001', '4002', 1, 0, 'yf02', '2026-12-15 "
        "09:00:00')"));
    // The order editor prints the sheet naming one order: its stay and type are the sheet's.
    QSqlQuery order = db.Exec(QStringLiteral(
        "SELECT MIN(AdviceID) FROM Hosp_Advice WHERE HospID = '2026000004' AND AdviceTypeID = 2"));
    // The last case prints the order sheet by this order's id alone, so it must show the same stay
    // as the case printed by stay and type 2.
    ASSERT_TRUE(order.next());
    const QString adviceID = order.value(0).toString();
    // Parameter names for the dispensing list, shared by its two cases; each case's Values list
    // pairs with these by position, so ApplyID 0 asks for the pending day and ApplyID 1 for the
    // bill's lines.
    const QStringList medNames{QStringLiteral("ApplyID"),       QStringLiteral("DetailIDList"),
                               QStringLiteral("ApplyOfficeID"), QStringLiteral("ExecOfficeID"),
                               QStringLiteral("HospID"),        QStringLiteral("OfficeID"),
                               QStringLiteral("OpID"),          QStringLiteral("AdviceTypeID"),
                               QStringLiteral("BeginDate"),     QStringLiteral("EndDate")};
    // One row per print: Pieces must all occur in the rendered text and Absent must not occur
    // anywhere in it.
    const struct
    {
        // Shown through SCOPED_TRACE, so a failing check names its case.
        const char* Name;
        QString User;
        QString Report;
        QStringList Names;
        QStringList Values;
        QStringList Pieces;
        QStringList Absent;
    } cases[] = {
        {"the ward's pending day",
         QStringLiteral("yf02"),
         QStringLiteral("住院摆药单"),
         medNames,
         {QStringLiteral("0"), QString(), QStringLiteral("2001"), QStringLiteral("4002"), QString(),
          QStringLiteral("2001"), QStringLiteral("yf02"), QStringLiteral("1"), QStringLiteral("2026-12-15"),
          QStringLiteral("2026-12-16")},
         {QStringLiteral("住院摆药单"), QStringLiteral("内科病区"), QStringLiteral("李明"),
          QStringLiteral("长期")},
         {QStringLiteral("金杰"), QStringLiteral("韩娜"), QStringLiteral("临时")}},
        {"the bill's lines",
         QStringLiteral("yf02"),
         QStringLiteral("住院摆药单"),
         medNames,
         {QStringLiteral("1"), QString(), QStringLiteral("2001"), QStringLiteral("4002"), QString(),
          QStringLiteral("2001"), QStringLiteral("yf02"), QStringLiteral("0"), QStringLiteral("2026-12-14"),
          QStringLiteral("2026-12-16")},
         {QStringLiteral("金杰")},
         {QStringLiteral("李明")}},
        {"the dispensing bill",
         QStringLiteral("yf02"),
         QStringLiteral("住院发药单"),
         {QStringLiteral("ApplyID")},
         {QStringLiteral("1")},
         {QStringLiteral("住院发药单"), QStringLiteral("单号：1"), QStringLiteral("病区：内科病区"),
          QStringLiteral("药房：住院药房"), QStringLiteral("金杰")},
         {QStringLiteral("李明")}},
        {"the bill list",
         QStringLiteral("yf02"),
         QStringLiteral("住院发药查询"),
         {QStringLiteral("BeginDate"), QStringLiteral("EndDate"), QStringLiteral("ExecOfficeID")},
         {QStringLiteral("2026-12-15"), QStringLiteral("2026-12-16"), QStringLiteral("4002")},
         {QStringLiteral("住院发药查询"), QStringLiteral("发药"), QStringLiteral("内科病区")},
         {QStringLiteral("退药")}},
        {"two forms of one run",
         QStringLiteral("ys01"),
         QStringLiteral("住院申请单"),
         {QStringLiteral("ApplyID"), QStringLiteral("ApplyList")},
         {QStringLiteral("0"), QStringLiteral("1,2")},
         {QStringLiteral("申请单号：1"), QStringLiteral("申请单号：2"), QStringLiteral("胸部正位片"),
          QStringLiteral("肝功能"), QStringLiteral("肾功能"), QStringLiteral("金杰")},
         {QStringLiteral("申请单号：3"), QStringLiteral("血常规")}},
        {"a surgery application",
         QStringLiteral("ys01"),
         QStringLiteral("住院手术申请单"),
         {QStringLiteral("OperationID")},
         {QStringLiteral("1")},
         {QStringLiteral("手术申请单"), QStringLiteral("人工股骨头置换术"), QStringLiteral("金杰"),
          QStringLiteral("椎管内麻醉")},
         {QStringLiteral("胆囊")}},
        {"an order sheet",
         QStringLiteral("ys01"),
         QStringLiteral("住院医嘱单"),
         {QStringLiteral("HospID"), QStringLiteral("AdviceTypeID")},
         {QStringLiteral("2026000004"), QStringLiteral("2")},
         {QStringLiteral("住院医嘱单"), QStringLiteral("姓名：金杰"), QStringLiteral("病区：内科病区"),
          QStringLiteral("血常规")},
         {QStringLiteral("李明")}},
        {"an order sheet from one of its orders",
         QStringLiteral("ys01"),
         QStringLiteral("住院医嘱单"),
         {QStringLiteral("AdviceID"), QStringLiteral("UserID")},
         {adviceID, QStringLiteral("ys01")},
         {QStringLiteral("住院医嘱单"), QStringLiteral("住院号：2026000004"), QStringLiteral("姓名：金杰"),
          QStringLiteral("病区：内科病区"), QStringLiteral("血常规")},
         {QStringLiteral("李明"), QStringLiteral("吸氧")}},
    };
    // The cases run in order on one server, each logging in its own user before printing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString all = Print(c.User, c.Report, c.Names, c.Values);
        // A refusal stops the whole test here, so cases after a refused one are not checked.
        ASSERT_FALSE(all.startsWith(QStringLiteral("refused: "))) << all.toStdString();
        for (const QString& piece : c.Pieces)
            EXPECT_TRUE(all.contains(piece)) << piece.toStdString() << " not in\n" << all.toStdString();
        for (const QString& absent : c.Absent)
            EXPECT_FALSE(all.contains(absent)) << absent.toStdString() << " in\n" << all.toStdString();
    }
}

// Every case runs once on SQLite and once on PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Db, PharmacyTemplatesTest,
                         ::testing::Values(ozyserver::DatabaseKind::SQLite,
                                           ozyserver::DatabaseKind::PostgreSQL));

} // namespace hosppharmacytest
