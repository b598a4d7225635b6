// Twenty registration desks at once on SQLite and PostgreSQL: each registers a patient, draws
// a payment number and pays the registration by WeChat, while twenty more draws come from the
// cashiers. Every outpatient number and every payment number is handed out once, each in its
// day's format, and the payments add up to the registrations' prices.

#include "tests/server/services/Clinic/ClinicFixture.h"
#include "tests/server/support/ConcurrentClients.h"
#include "tests/server/support/TestHashers.h"

#include "core/procedures/Money.h"

#include "platform/remoting/Errors.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>

#include <mutex>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

constexpr int Desks = 20;

QString OutputText(const da::TDADataParameterArray& outputs, const char* name)
{
    return rtl::VarToStr(ConcurrentClient::Output(outputs, QString::fromLatin1(name)));
}

} // namespace

class RegistrationConcurrencyTest : public ClinicHarness
{
protected:
    void SetUp() override
    {
        m_hasher = std::make_shared<CountingHasher>(); // the desks log in one after another
        ClinicHarness::SetUp();
    }
};

TEST_P(RegistrationConcurrencyTest, NumbersAreUniqueAndPaymentsAddUp)
{
    ConcurrentClients desks(*m_server, 2 * Desks, Service, QStringLiteral("0301"),
                            {QStringLiteral("4010"), QStringLiteral("403010")});
    std::mutex lock;
    QStringList clinIDs, payIDs;
    desks.Run([&](ConcurrentClient& c) {
        da::TDADataParameterArray out;
        if (c.Index >= Desks) {
            c.Execute(QStringLiteral("Pro_Clin_Payment_GetID"), {{QStringLiteral("PayID"), QString()}}, out);
            const std::lock_guard<std::mutex> guard(lock);
            payIDs << OutputText(out, "PayID");
            return;
        }
        const QString xml = RecordXml({{QStringLiteral("PatientName"), QStringLiteral("病人%1").arg(c.Index)},
                                       {QStringLiteral("RegType"), QStringLiteral("03")},
                                       {QStringLiteral("RegPrice"), QStringLiteral("0")},
                                       {QStringLiteral("PayTypeID"), QStringLiteral("11")}});
        c.Execute(QStringLiteral("Pro_Clin_Reg"),
                  {{QStringLiteral("ClinID"), QString()}, {QStringLiteral("Xml"), xml}}, out);
        const QString clinID = OutputText(out, "ClinID");
        out.clear();
        c.Execute(QStringLiteral("Pro_Clin_Payment_GetID"), {{QStringLiteral("PayID"), QString()}}, out);
        const QString payID = OutputText(out, "PayID");
        const QString pay = RecordXml({{QStringLiteral("PayID"), payID},
                                       {QStringLiteral("ClinID"), clinID},
                                       {QStringLiteral("PayTypeID"), QStringLiteral("11")},
                                       {QStringLiteral("PayMoney"), QStringLiteral("20.0000")},
                                       {QStringLiteral("RegSign"), QStringLiteral("1")},
                                       {QStringLiteral("PowerTranID"), QString::number(9000 + c.Index)}});
        out.clear();
        c.Execute(QStringLiteral("Pro_Clin_Payment_Add"),
                  {{QStringLiteral("PayID"), payID}, {QStringLiteral("Xml"), pay}}, out);
        const std::lock_guard<std::mutex> guard(lock);
        clinIDs << clinID;
        payIDs << payID;
    });
    ASSERT_TRUE(desks.Errors().isEmpty()) << desks.Errors().join(u'\n').toStdString();

    ASSERT_EQ(clinIDs.size(), Desks);
    ASSERT_EQ(payIDs.size(), 2 * Desks);
    EXPECT_EQ(QSet<QString>(clinIDs.begin(), clinIDs.end()).size(), Desks);
    EXPECT_EQ(QSet<QString>(payIDs.begin(), payIDs.end()).size(), 2 * Desks);
    const QRegularExpression clinForm(QStringLiteral("^%1[0-9]{4}$").arg(Today()));
    const QRegularExpression payForm(QStringLiteral("^%1[0-9]{6}$").arg(Today()));
    for (const QString& id : clinIDs)
        EXPECT_TRUE(clinForm.match(id).hasMatch()) << id.toStdString();
    for (const QString& id : payIDs)
        EXPECT_TRUE(payForm.match(id).hasMatch()) << id.toStdString();
    // No gap: the desks took the day's first twenty numbers of each counter.
    clinIDs.sort();
    payIDs.sort();
    EXPECT_EQ(clinIDs.last(), QString(Today() + QStringLiteral("0020")));
    EXPECT_EQ(payIDs.last(), QString(Today() + QStringLiteral("000040")));

    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*), MIN(RegTypeID), MAX(RegTypeID) FROM Clin_Reg")),
              QStringList{QStringLiteral("20|03|03")});
    rtl::Currency prices, paid;
    QSqlQuery q = m_server->GetDatabase().Exec(QStringLiteral("SELECT SumPrice FROM Clin_Reg"));
    while (q.next())
        prices += ozyserver::CurrencyFromSql(q.value(0));
    q = m_server->GetDatabase().Exec(
        QStringLiteral("SELECT PayMoney FROM Clin_Payment WHERE CancelSign = 0"));
    while (q.next())
        paid += ozyserver::CurrencyFromSql(q.value(0));
    EXPECT_EQ(prices, rtl::Currency::Parse(QStringLiteral("400")));
    EXPECT_EQ(paid, prices);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM Clin_PayIDDraw WHERE UsedSign = 1")),
              QStringList{QString::number(Desks)});
}

INSTANTIATE_TEST_SUITE_P(Db, RegistrationConcurrencyTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
