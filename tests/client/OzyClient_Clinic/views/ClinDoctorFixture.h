#pragma once
// The doctor station in the running client: the registration fixture's server, units and
// log, plus the base-data and system services with the shared tables the station reads
// (the doctors' work records, the chargeable items, the agreed prescriptions and charge groups),
// today's demo visit numbers and a few helpers to read and break the server's tables.

#include "tests/client/OzyClient_Clinic/views/ClinRegFixture.h"

#include "client/OzyClient_Base/OzyClient_Base.h"
#include "client/OzyClient_Clinic/views/ClinDoctorStation.h"

#include "framework/App_Common/Action.h"

#include "platform/rtl/Exceptions.h"

#include <functional>

namespace testsupport {

// Demo doctors: mz02 holds the prescription right, mz01 does not.
inline const QString DoctorID = QStringLiteral("mz02");

class ClinDoctorFixture : public ClinRegFixture
{
protected:
    void SetUp() override
    {
        ClinRegFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        OzyBaseService = static_cast<TOzyBaseService*>(OzyConnection->RegisterDataService(
            OzyBaseServiceName, TCustomDataService::ClassOf<TOzyBaseService>()));
        RegisterSystemData(DataContainer);
        RegisterBaseData(DataContainer);
        TActionUpdater::Instance().SetIdleUpdates(false);
        rtl::ModalSeam::SetUnattended(true);
    }
    void TearDown() override
    {
        TActionUpdater::Instance().SetIdleUpdates(true);
        ClinRegFixture::TearDown();
    }

    // The visit of today (or of the last demo day) whose number ends in ASuffix.
    QString TodayClinID(const QString& ASuffix)
    {
        return Text(QStringLiteral("SELECT MAX(ClinID) FROM Clin_Reg WHERE ClinID LIKE '%%1'").arg(ASuffix));
    }
    // A new prescription of AClinID straight in the database; its RecipeID.
    int AddRecipe(const QString& AClinID, const QString& ARecTypeID, const QString& ACountOpID,
                  double AQuan = 1)
    {
        const int id = Int(QStringLiteral("SELECT MAX(RecipeID) FROM Clin_RecMaster")) + 100;
        Exec(QStringLiteral(
                 "INSERT INTO Clin_RecMaster (RecipeID, ClinID, RecTypeID, RecType, OfficeID, DoctorID, "
                 "ExecOfficeID, CountOpID, RecTime, CheckSign, ChargeSign, ClinFeeID, RecMemo, Quan) "
                 "VALUES (%1, '%2', '%3', '处方', '1002', '%4', '4001', '%4', CURRENT_TIMESTAMP, 0, 0, "
                 "'', '', %5)")
                 .arg(id)
                 .arg(AClinID, ARecTypeID, ACountOpID)
                 .arg(AQuan));
        return id;
    }
    // A line of ARecipeID straight in the database; its RecDetailID.
    int AddLine(int ARecipeID, int ASeqID, int AFeeID, double AQuan, int ADays = 1)
    {
        const int id = Int(QStringLiteral("SELECT MAX(RecDetailID) FROM Clin_RecDetail")) + 100;
        Exec(QStringLiteral(
                 "INSERT INTO Clin_RecDetail (RecDetailID, RecipeID, SeqID, StatTypeID, FeeID, FeeName, "
                 "Specs, Quan, DayCount, SumPrice, CUnit, CPrice, ExecOfficeID) VALUES (%1, %2, %3, "
                 "'0101', %4, '项目%4', '', %5, %6, 0, '盒', 0, '4001')")
                 .arg(id)
                 .arg(ARecipeID)
                 .arg(ASeqID)
                 .arg(AFeeID)
                 .arg(AQuan)
                 .arg(ADays));
        return id;
    }
    // The lines of ARecipeID as "SeqID:RecDetailID" in SeqID order.
    QStringList Order(int ARecipeID)
    {
        QSqlQuery q = m_server->GetDatabase().Exec(
            QStringLiteral(
                "SELECT SeqID, RecDetailID FROM Clin_RecDetail WHERE RecipeID = %1 ORDER BY SeqID, "
                "RecDetailID")
                .arg(ARecipeID));
        QStringList order;
        while (q.next())
            order << q.value(0).toString() + QLatin1Char(':') + q.value(1).toString();
        return order;
    }
    // Every update of Clin_RecDetail's row ARecDetailID fails on the server with AMessage.
    void FailLineUpdates(int ARecDetailID, const QString& AMessage)
    {
        if (IsPostgres()) {
            Exec(QStringLiteral(
                     "CREATE FUNCTION test_refuse_line() RETURNS trigger AS $$ BEGIN IF NEW.RecDetailID = "
                     "%1 THEN RAISE EXCEPTION '%2'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql")
                     .arg(ARecDetailID)
                     .arg(AMessage));
            Exec(
                QStringLiteral("CREATE TRIGGER test_refuse_line BEFORE UPDATE ON Clin_RecDetail FOR EACH ROW "
                               "EXECUTE FUNCTION test_refuse_line()"));
        } else {
            Exec(QStringLiteral("CREATE TRIGGER test_refuse_line BEFORE UPDATE ON Clin_RecDetail WHEN "
                                "NEW.RecDetailID = %1 BEGIN SELECT RAISE(ABORT, '%2'); END")
                     .arg(ARecDetailID)
                     .arg(AMessage));
        }
    }
    // The station as the operation makes it, owned by the test.
    std::unique_ptr<TClinDoctorStation> NewStation()
    {
        return std::unique_ptr<TClinDoctorStation>(CreateView<TClinDoctorStation>(nullptr));
    }
    // The message of what ARun raised; "" when it raised nothing.
    static QString ErrorOf(const std::function<void()>& ARun)
    {
        try {
            ARun();
        } catch (const std::exception& e) {
            return rtl::ExceptionMessage(e);
        }
        return {};
    }
    // Messages logged with this type and code.
    QStringList LoggedTexts(int ACode) const
    {
        QStringList texts;
        for (const ClinLogLine& line : logged)
            if (line.Type == mtInfo && line.Code == ACode)
                texts << line.Text;
        return texts;
    }
};

} // namespace testsupport
