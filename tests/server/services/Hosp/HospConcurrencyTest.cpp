// Workstations at once on SQLite and PostgreSQL: twenty admission desks get twenty distinct,
// consecutive inpatient numbers; two ward workstations accepting one patient: exactly one
// succeeds; two nurses putting two patients into one bed: exactly one succeeds.

#include "tests/server/services/Hosp/HospFixture.h"
#include "tests/server/support/ConcurrentClients.h"
#include "tests/server/support/TestHashers.h"

#include "platform/dataaccess/DADataTable.h"

#include <QSet>

#include <algorithm>
#include <mutex>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

constexpr int Desks = 20;
constexpr int Rounds = 8;

QString Stay(int n)
{
    return QStringLiteral("2026%1").arg(n, 6, 10, QLatin1Char('0'));
}

} // namespace

class HospConcurrencyTest : public HospHarness
{
protected:
    void SetUp() override
    {
        m_hasher = std::make_shared<CountingHasher>(); // the desks log in one after another
        HospHarness::SetUp();
    }
};

TEST_P(HospConcurrencyTest, AdmissionsGetConsecutiveNumbers)
{
    ConcurrentClients desks(*m_server, Desks, Service, QStringLiteral("0401"), {QStringLiteral("5010")});
    std::mutex lock;
    QStringList numbers;
    desks.Run([&](ConcurrentClient& c) {
        da::TDADataParameterArray out;
        const QString xml = RecordXml(
            {{QStringLiteral("PatientName"), QStringLiteral("病人%1").arg(c.Index)},
             {QStringLiteral("OfficeID"), c.Index % 2 ? QStringLiteral("2001") : QStringLiteral("2002")}});
        c.Execute(QStringLiteral("Pro_Hosp_Patient_Reg"),
                  {{QStringLiteral("HospID"), QString()}, {QStringLiteral("Xml"), xml}}, out);
        const std::lock_guard<std::mutex> guard(lock);
        numbers << rtl::VarToStr(ConcurrentClient::Output(out, QStringLiteral("HospID")));
    });
    EXPECT_TRUE(desks.Errors().isEmpty()) << desks.Errors().join(u'\n').toStdString();
    std::sort(numbers.begin(), numbers.end());
    QStringList expected;
    for (int i = 1; i <= Desks; ++i)
        expected << ThisYear() + QString::number(i).rightJustified(6, QLatin1Char('0'));
    EXPECT_EQ(numbers.join(u',').toStdString(), expected.join(u',').toStdString());
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT HospID) FROM Hosp_Patient")),
              QStringList{QStringLiteral("%1|%1").arg(Desks)});
}

TEST_P(HospConcurrencyTest, OneWorkstationAcceptsAPatient)
{
    QStringList rows;
    for (int i = 1; i <= Rounds; ++i)
        rows << StayRow(Stay(i), QStringLiteral("病人%1").arg(i), QStringLiteral("2001"), 0);
    LoadFixture({rows, {}});
    ConcurrentClients ward(*m_server, 2, Service, QStringLiteral("2001"), {QStringLiteral("5020")});
    for (int i = 1; i <= Rounds; ++i) {
        SCOPED_TRACE(i);
        ward.Run([&](ConcurrentClient& c) {
            da::TDADataParameterArray out;
            c.Execute(QStringLiteral("Pro_Hosp_Patient_ChangeSign"),
                      {{QStringLiteral("HospID"), Stay(i)}, {QStringLiteral("NewSign"), 1}}, out);
        });
        ASSERT_EQ(ward.Errors().size(), 1) << ward.Errors().join(u'\n').toStdString();
        EXPECT_TRUE(ward.Errors().front().contains(QStringLiteral("不能接收入院")))
            << ward.Errors().front().toStdString();
    }
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*), MIN(HospSign), MAX(HospSign) FROM Hosp_Patient")),
              QStringList{QStringLiteral("%1|1|1").arg(Rounds)});
    EXPECT_EQ(Rows(QStringLiteral(
                  "SELECT COUNT(*), COUNT(DISTINCT HospID) FROM Hosp_PatientSign WHERE NewSign = 1")),
              QStringList{QStringLiteral("%1|%1").arg(Rounds)});
}

TEST_P(HospConcurrencyTest, OneBedOnePatient)
{
    QStringList rows;
    for (int i = 1; i <= 2 * Rounds; ++i)
        rows << StayRow(Stay(i), QStringLiteral("病人%1").arg(i), QStringLiteral("2001"), 1);
    for (int b = 1; b <= Rounds; ++b)
        rows << BedRow(QStringLiteral("2001"), QString::number(b).rightJustified(2, QLatin1Char('0')));
    LoadFixture({rows, {}});
    ConcurrentClients nurses(*m_server, 2, Service, QStringLiteral("2001"), {QStringLiteral("5020")});
    for (int b = 1; b <= Rounds; ++b) {
        SCOPED_TRACE(b);
        const QString bed = QString::number(b).rightJustified(2, QLatin1Char('0'));
        nurses.Run([&](ConcurrentClient& c) {
            // Each nurse opens her own patient as the ward list does and assigns the bed.
            da::TDADataTable t;
            t.SetLogicalName(QStringLiteral("Hosp_Patient"));
            t.SetDataAdapter(&c.Adapter);
            t.SetRemoteUpdateOptions(da::TDARemoteUpdateOption::ruoOnPost);
            c.Adapter.FillSchema(t);
            da::TDAParam* query = t.Params().FindParam(QStringLiteral("QueryID"));
            da::TDAParam* value = t.Params().FindParam(QStringLiteral("Value"));
            if (!query || !value)
                throw std::runtime_error("the table's parameters are missing");
            query->Value = 2;
            value->Value = Stay(2 * b - 1 + c.Index);
            c.Adapter.Fill(t);
            if (t.RecordCount() != 1)
                throw std::runtime_error("patient not found");
            t.Edit();
            t.FieldByName(QStringLiteral("BedID"))->SetAsString(bed);
            t.Post();
        });
        ASSERT_EQ(nurses.Errors().size(), 1) << nurses.Errors().join(u'\n').toStdString();
        EXPECT_TRUE(nurses.Errors().front().contains(QStringLiteral("已有病人")))
            << nurses.Errors().front().toStdString();
    }
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT BedID) FROM Hosp_Patient WHERE BedID <> ''")),
        QStringList{QStringLiteral("%1|%1").arg(Rounds)});
}

INSTANTIATE_TEST_SUITE_P(Db, HospConcurrencyTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL));
