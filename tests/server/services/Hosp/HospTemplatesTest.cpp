// The admission card rendered by the server from a demo stay, as the admission office prints
// it: the number, the patient, the ward and doctor by name, the diagnosis, the admission time,
// the patient type and the clerk, in Chinese; a number without a stay prints no patient.

#include "tests/server/support/ServerFixture.h"
#include "tests/support/TestSupport.h"

#include "platform/remoting/RemoteService.h"
#include "platform/report/PreparedReport.h"

#include <QDir>
#include <QFile>

using namespace testsupport;
using ozyserver::DatabaseKind;

// Prints the admission card through the report service for three stay numbers and checks which
// texts appear and which do not. SetUp confirms the card template exists in the source tree,
// copies it into a fresh report folder, points the settings at it, starts the server and logs in
// as ry01. PrintCard sends the stay number as the only parameter and returns the rendered text
// primitives, or sets error on a service exception. Each case must print without error, contain
// all its pieces and contain none of its absent texts.
class HospTemplatesTest : public ServerFixture
{
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const QString folder = m_dir.filePath(QStringLiteral("report"));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QDir templates(SourceDir() + QStringLiteral("/server/services/Hosp/templates"));
        const QString card = QStringLiteral("住院证.fr3");
        // Checked separately, so a missing template reports the folder that was searched rather
        // than only a failed copy.
        ASSERT_TRUE(templates.exists(card)) << templates.path().toStdString();
        ASSERT_TRUE(QFile::copy(templates.filePath(card), folder + QLatin1Char('/') + card));
        m_settings.ReportFolder = folder;
        // The report folder is set in the settings before StartServer receives them, and login
        // needs the running server.
        StartServer(m_settings);
        ASSERT_TRUE(HasOkLine(m_client->Login(QStringLiteral("ry01"), DemoPassword)));
    }

    // Returns the texts unjoined, in page and item order; the caller joins them.
    QStringList PrintCard(const QString& hospID, QString& error)
    {
        using namespace remoting;
        TRORemoteService service;
        service.ServiceName = QStringLiteral("OzyService_Report");
        service.Message = &m_client->Message();
        service.Channel = m_channel.get();
        try {
            const Reply reply = service.Call(
                QStringLiteral("PrintReport"),
                {Param{QStringLiteral("ReportName"), rtString, fIn, QStringLiteral("住院证"), {}},
                 Param{QStringLiteral("ParamNames"), rtArray, fIn, QStringList{QStringLiteral("HospID")},
                       QStringLiteral("StringArray")},
                 Param{QStringLiteral("ParamValues"), rtArray, fIn, QStringList{hospID},
                       QStringLiteral("StringArray")},
                 Param{QStringLiteral("Flag"), rtInteger, fIn, 0, {}},
                 Param{QStringLiteral("Result"), rtBinary, fResult, QByteArray(), {}}});
            const auto r = report::TPreparedReport::LoadFromBytes(ServerClient::Result(reply).toByteArray());
            QStringList out;
            for (const auto& page : r.Pages)
                for (const auto& p : page.Items)
                    if (p.Kind == report::TPrimitiveKind::Text)
                        out << p.Text;
            return out;
        } catch (const rtl::Exception& e) {
            // On a service error the message goes to error and an empty list comes back.
            error = e.Message();
        }
        return {};
    }
};

TEST_P(HospTemplatesTest, AdmissionCardShowsTheStay)
{
    const struct
    {
        const char* Name;
        QString HospID;
        QStringList Pieces;
        // Texts that must not appear. The number without a stay has no pieces, so it passes when
        // the print succeeds and lacks the name label. The insured stay must lack the first case's
        // patient type.
        QStringList Absent;
    } cases[] = {
        {"a new admission",
         QStringLiteral("2026000001"),
         {QStringLiteral("住院证"), QStringLiteral("住院号：2026000001"),
          QStringLiteral("入院时间：2026-12-01 08:00"), QStringLiteral("姓名：王敏"),
          QStringLiteral("性别：男"), QStringLiteral("年龄：33岁"), QStringLiteral("入院病区：内科病区"),
          QStringLiteral("主管医生：内科医生"), QStringLiteral("入院诊断：J18.9 肺炎"),
          QStringLiteral("病人类型：自费"), QStringLiteral("登记人：入院登记员")},
         {}},
        {"an insured patient",
         QStringLiteral("2026000006"),
         {QStringLiteral("住院号：2026000006"), QStringLiteral("姓名：褚霞"),
          QStringLiteral("病人类型：职工医保")},
         {QStringLiteral("自费")}},
        {"a number without a stay", QStringLiteral("2026999999"), {}, {QStringLiteral("姓名：")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QString error;
        const QStringList texts = PrintCard(c.HospID, error);
        // ASSERT stops the loop at the first card that fails to print.
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        const QString all = texts.join(u'\n');
        for (const QString& piece : c.Pieces)
            EXPECT_TRUE(all.contains(piece)) << piece.toStdString() << " not in\n" << all.toStdString();
        for (const QString& absent : c.Absent)
            EXPECT_FALSE(all.contains(absent)) << absent.toStdString() << " in\n" << all.toStdString();
    }
}

// Each case runs once on SQLite and once on PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Db, HospTemplatesTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL));
