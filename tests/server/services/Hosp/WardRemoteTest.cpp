// The ward's tables as the client's data tables use them over a real channel, on SQLite and
// PostgreSQL: a newborn inserted into the mother's list (every field of the table in the
// delta, the key left empty) is stored with the server's key, operator and time, and the
// client's record gets that key back; the credit form's table opens empty.

#include "tests/server/services/Hosp/WardFixture.h"
#include "tests/server/support/ConcurrentClients.h"
#include "tests/server/support/TestHashers.h"

#include "platform/dataaccess/DADataTable.h"

using namespace testsupport;
using ozyserver::DatabaseKind;

class WardRemoteTest : public WardHarness
{
protected:
    void SetUp() override
    {
        m_hasher = std::make_shared<CountingHasher>();
        WardHarness::SetUp();
    }
};

TEST_P(WardRemoteTest, NewbornTakesTheServersKey)
{
    LoadFixture(
        {{StayRow(QStringLiteral("2026000001"), QStringLiteral("刘芳"), QStringLiteral("2001"), 1,
                  QStringLiteral("05")),
          QStringLiteral("INSERT INTO Sys_Counter (CounterName, Period, LastValue) VALUES ('Hosp_Baby', '', "
                         "41)")},
         {}});
    ConcurrentClients ward(*m_server, 1, Service, QStringLiteral("2001"), {QStringLiteral("5022")});
    QStringList seen;
    ward.Run([&](ConcurrentClient& c) {
        da::TDADataTable babies;
        babies.SetLogicalName(QStringLiteral("Hosp_Baby"));
        babies.SetDataAdapter(&c.Adapter);
        babies.SetRemoteUpdateOptions(da::TDARemoteUpdateOption::ruoOnPost);
        c.Adapter.FillSchema(babies);
        babies.Where().SetText(QStringLiteral("HospID='2026000001'"));
        c.Adapter.Fill(babies);
        seen << QString::number(babies.RecordCount());
        babies.Insert();
        babies.FieldByName(QStringLiteral("HospID"))->SetAsString(QStringLiteral("2026000001"));
        babies.FieldByName(QStringLiteral("BedID"))->SetAsString(QStringLiteral("05"));
        babies.FieldByName(QStringLiteral("BabyName"))->SetAsString(QStringLiteral("刘芳之子"));
        babies.Post();
        seen << babies.FieldByName(QStringLiteral("BabyID"))->AsString();

        da::TDADataTable form;
        form.SetLogicalName(QStringLiteral("Hosp_CreditAdjust"));
        form.SetDataAdapter(&c.Adapter);
        c.Adapter.FillSchema(form);
        form.Where().SetText(QStringLiteral("AdjustID=-1"));
        c.Adapter.Fill(form);
        seen << QString::number(form.RecordCount());
    });
    ASSERT_TRUE(ward.Errors().isEmpty()) << ward.Errors().join(u'\n').toStdString();
    EXPECT_EQ(seen, QStringList({QStringLiteral("0"), QStringLiteral("42"), QStringLiteral("0")}));
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT BabyID, HospID, BedID, BabyName, OpID, CASE WHEN RegTime IS NULL THEN 0 "
                            "ELSE 1 END FROM Hosp_Baby")),
        QStringList{QStringLiteral("42|2026000001|05|刘芳之子|W001|1")});
}

INSTANTIATE_TEST_SUITE_P(Db, WardRemoteTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL));
