// The prescription slip the doctor station prints (template 门诊处方.fr3, keyed by RecipeID as
// the list's print sends it with the user's fields), rendered by the server's report service
// from the demo's prescriptions on SQLite and PostgreSQL: the patient, the lines with their
// use, the total and the doctor; a reader without the outpatient rights gets the refusal.

#include "tests/server/support/ProcedureHarness.h"
#include "tests/support/TestSupport.h"

#include "core/ReportService.h"

#include "platform/report/PreparedReport.h"

#include <QDate>

#include <algorithm>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

class PrescriptionTemplateTest : public ProcedureHarness
{
protected:
    // Every text of the prepared report, or the service's refusal as the only entry.
    QStringList Print(int recipeID, const HarnessCaller& caller)
    {
        // The server's report functions are registered before each render's service is built.
        ozyserver::RegisterServerReportFunctions();
        ozyserver::ReportService service(Services(),
                                         SourceDir() + QStringLiteral("/server/services/Clinic/templates"));
        QByteArray bytes;
        try {
            // UserID and UserName both receive the caller's OpID, and OfficeName is fixed to 内科.
            // The 0 and the caller's info are passed as in the invoice tests.
            bytes = service.PrintReport(QStringLiteral("门诊处方.fr3"),
                                        {QStringLiteral("RecipeID"), QStringLiteral("UserID"),
                                         QStringLiteral("UserName"), QStringLiteral("OfficeID"),
                                         QStringLiteral("OfficeName")},
                                        {QString::number(recipeID), caller.OpID, caller.OpID, caller.OfficeID,
                                         QStringLiteral("内科")},
                                        0, caller.Info());
        } catch (const rtl::Exception& e) {
            // A refusal becomes the only text, so the no-rights case can look for the procedure's
            // name in it.
            return {e.Message()};
        }
        QStringList texts;
        // Text primitives are collected from every page in order, and other kinds of items are
        // skipped.
        for (const auto& page : report::TPreparedReport::LoadFromBytes(bytes).Pages)
            for (const auto& p : page.Items)
                if (p.Kind == report::TPrimitiveKind::Text)
                    texts << p.Text;
        return texts;
    }
};

bool Has(const QStringList& texts, const QString& text)
{
    // Matches a substring of any one text, so the expected parts need not be whole report objects.
    return std::any_of(texts.begin(), texts.end(), [&](const QString& t) { return t.contains(text); });
}

} // namespace

TEST_P(PrescriptionTemplateTest, SlipOfAPrescriptionAndOfAForm)
{
    // The doctor mz01 of office 1001, holding right 4021.
    const HarnessCaller doctor{QStringLiteral("mz01"), QStringLiteral("1001"), {QStringLiteral("4021")}};
    // Recipe 7's outpatient number is expected as today's date followed by 0001.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    const struct
    {
        const char* Name;
        int RecipeID;
        HarnessCaller Caller;
        QStringList Present; // texts some object must contain
        // Texts no object may contain. They show that another prescription's lines or another use
        // do not leak into the slip.
        QStringList Absent;
    } cases[] = {
        {"today's western prescription",
         7,
         doctor,
         {QStringLiteral("门诊处方笺"), QStringLiteral("西药处方"),
          QStringLiteral("门诊号：") + today + QStringLiteral("0001"), QStringLiteral("姓名：郑洁"),
          QStringLiteral("卡托普利软膏"), QStringLiteral("阿莫西林片"), QStringLiteral("×2盒"),
          QStringLiteral("金额合计：116.28"), QStringLiteral("医师：门诊医生甲"), QStringLiteral("饭后服")},
         {QStringLiteral("美托洛尔片")}},
        {"a charged one with its use",
         11,
         doctor,
         {QStringLiteral("姓名：马超"), QStringLiteral("口服　每日三次"), QStringLiteral("卡托普利滴眼液"),
          QStringLiteral("金额合计：159.74")},
         {QStringLiteral("雾化吸入")}},
        {"an application form",
         4,
         doctor,
         {QStringLiteral("放射检查"), QStringLiteral("姓名：刘洋"), QStringLiteral("胸部X线摄影"),
          QStringLiteral("金额合计：23.70")},
         {}},
        {"a reader without the outpatient rights",
         7,
         HarnessCaller{QStringLiteral("yk01"), QStringLiteral("4101"), {QStringLiteral("2020")}},
         {QStringLiteral("Pro_Clin_RecMaster_Query")},
         {QStringLiteral("郑洁")}},
    };
    // For the caller yk01 with right 2020, only the refusal naming Pro_Clin_RecMaster_Query is
    // expected, and the patient's name must not appear.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QStringList texts = Print(c.RecipeID, c.Caller);
        for (const QString& text : c.Present)
            EXPECT_TRUE(Has(texts, text)) << text.toStdString() << " in " << texts.join(u'|').toStdString();
        for (const QString& text : c.Absent)
            EXPECT_FALSE(Has(texts, text)) << text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Db, PrescriptionTemplateTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
