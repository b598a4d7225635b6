#pragma once
// The execution tests start from the outpatient fixture (ClinicRecipeFixture.h) and add what the
// executing offices work on: the outpatient pharmacy's (4001) stock of two drugs in known lots,
// charged prescriptions of every kind and office, a partly refunded one, more visits of R1's
// patient (by card and by ID number) and patients without either.

#include "tests/server/services/Clinic/ClinicRecipeFixture.h"

namespace testsupport {

inline const HarnessCaller Pharmacist{
    QStringLiteral("yf01"), QStringLiteral("4001"), {QStringLiteral("4022")}};
inline const HarnessCaller WardPharmacist{
    QStringLiteral("yf02"), QStringLiteral("4002"), {QStringLiteral("4022")}};
inline const HarnessCaller Nurse{QStringLiteral("zl01"), QStringLiteral("1004"), {QStringLiteral("4022")}};

// R4: R1's patient by ID number on another card, R5 and R7 without card or ID number, R6 a
// patient of office 1001 today without prescriptions.
inline const QString R4 = QStringLiteral("202612100001");
inline const QString R5 = QStringLiteral("202612140003");
inline const QString R6 = QStringLiteral("202612140004");
inline const QString R7 = QStringLiteral("202612140005");

class ClinicExecutionHarness : public ClinicRecipeHarness
{
protected:
    void SetUp() override
    {
        ClinicRecipeHarness::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        const QString now = today + QStringLiteral(" 10:00:00");
        LoadFixture(
            {{
                 QStringLiteral("DELETE FROM Med_StockJournal"),
                 QStringLiteral("DELETE FROM Med_StockLot"),
                 QStringLiteral("DELETE FROM Med_Stock"),
                 // 4001 holds 12 of item 1 in an older lot of 2 and a newer one of 10, and 5 of item 2.
                 QStringLiteral(
                     "INSERT INTO Med_StockLot (OfficeID, FeeID, LotNo, Quan, InPrice, InTime) VALUES "
                     "('4001', 1, 'L1', 2, 38.79, '2026-11-01 09:00:00'), ('4001', 1, 'L2', 10, 40, "
                     "'2026-11-20 09:00:00'), ('4001', 2, 'L3', 5, 76.58, '2026-11-02 09:00:00')"),
                 QStringLiteral(
                     "INSERT INTO Med_Stock (OfficeID, FeeID, Quan, StockMoney) VALUES ('4001', 1, "
                     "12, 477.58), ('4001', 2, 5, 382.9)"),
                 QStringLiteral("INSERT INTO Med_StockJournal (OfficeID, FeeID, LotNo, Quan, InPrice, "
                                "SourceKind, SourceID, "
                                "SourceLine, OpID, ChangeTime) VALUES ('4001', 1, 'L1', 2, 38.79, 'InOut', "
                                "'B1', 1, 'yf01', "
                                "'2026-11-01 09:00:00'), ('4001', 1, 'L2', 10, 40, 'InOut', 'B2', 1, 'yf01', "
                                "'2026-11-20 "
                                "09:00:00'), ('4001', 2, 'L3', 5, 76.58, 'InOut', 'B1', 2, 'yf01', "
                                "'2026-11-02 09:00:00')"),
                 RegistrationSql(R4, 0, QStringLiteral("2026-12-10 08:00:00"), QStringLiteral("1002"),
                                 QStringLiteral("mz02"), QStringLiteral("张三"), QStringLiteral("C009")),
                 RegistrationSql(R5, 0, today + QStringLiteral(" 09:10:00"), QStringLiteral("1003"),
                                 QStringLiteral("mz03"), QStringLiteral("王五"), QString()),
                 RegistrationSql(R6, 0, today + QStringLiteral(" 09:20:00"), QStringLiteral("1001"),
                                 QStringLiteral("mz01"), QStringLiteral("赵六"), QStringLiteral("C006")),
                 RegistrationSql(R7, 0, today + QStringLiteral(" 09:30:00"), QStringLiteral("1003"),
                                 QStringLiteral("mz03"), QStringLiteral("孙七"), QString()),
                 QStringLiteral(
                     "UPDATE Clin_Reg SET IDCode = '110101199001010011' WHERE ClinID IN ('%1', '%2')")
                     .arg(R1, R4),
                 // 20 charged for the pharmacy, 21 not charged, 22 a charged treatment of the
                 // treatment room, 23 the ward pharmacy's, 24 more than the stock holds, 25
                 // refunded whole, 27 charged 4 and refunded 3; 30 on R2, 31 on R4, 32 on R5, 33 on
                 // R7 for the visit records.
                 ExecRecipeSql(20, R1, "1001", "4001", 1, now),
                 ExecRecipeSql(21, R1, "1001", "4001", 0, now),
                 ExecRecipeSql(22, R1, "5001", "1004", 1, now),
                 ExecRecipeSql(23, R3, "1001", "4002", 1, now),
                 ExecRecipeSql(24, R1, "1001", "4001", 1, now),
                 ExecRecipeSql(25, R1, "1001", "4001", 2, now),
                 ExecRecipeSql(27, R1, "1001", "4001", 1, now),
                 ExecRecipeSql(30, R2, "1001", "4001", 1, QStringLiteral("2026-12-13 07:30:00")),
                 ExecRecipeSql(31, R4, "1001", "4001", 1, QStringLiteral("2026-12-10 08:30:00")),
                 ExecRecipeSql(32, R5, "1001", "4001", 0, now),
                 ExecRecipeSql(33, R7, "1001", "4001", 0, now),
                 LineSql(201, 20, 1, 1, 3),
                 LineSql(202, 20, 2, 2, 2),
                 LineSql(211, 21, 1, 1, 1),
                 LineSql(221, 22, 1, 10006, 1),
                 LineSql(231, 23, 1, 1, 1),
                 LineSql(241, 24, 1, 2, 6),
                 LineSql(251, 25, 1, 1, 1),
                 LineSql(271, 27, 1, 1, 4),
                 QStringLiteral(
                     "INSERT INTO Clin_FeeMaster (ClinFeeID, ClinID, ReturnSign, SumPrice, CashMoney, "
                     "OpID, FeeTime) VALUES ('202612140020', '%1', 0, 0, 0, 'sf01', '%2')")
                     .arg(R1, now),
                 QStringLiteral(
                     "INSERT INTO Clin_FeeDetail (FeeDetailID, ClinFeeID, RecipeID, RecDetailID, FeeID, "
                     "Quan, ReturnedQuan, ExecOfficeID) VALUES (20, '202612140020', 20, 201, 1, 3, 0, "
                     "'4001'), (21, '202612140020', 20, 202, 2, 2, 0, '4001'), (27, '202612140020', 27, "
                     "271, 1, 4, 3, '4001')"),
             },
             {}});
    }

    static QString ExecRecipeSql(int id, const QString& clinID, const char* type, const char* execOffice,
                                 int chargeSign, const QString& time)
    {
        return QStringLiteral(
                   "INSERT INTO Clin_RecMaster (RecipeID, ClinID, RecTypeID, CountOpID, OfficeID, DoctorID, "
                   "ExecOfficeID, RecTime, ChargeSign) VALUES (%1, '%2', '%3', 'mz02', '1002', 'mz02', '%4', "
                   "'%5', "
                   "%6)")
            .arg(id)
            .arg(clinID, QLatin1String(type), QLatin1String(execOffice), time)
            .arg(chargeSign);
    }

    // What 4001 holds of the item: its total, and its lots as "LotNo:Quan" in lot order.
    QStringList Stock(int feeID)
    {
        return Rows(QStringLiteral("SELECT Quan FROM Med_Stock WHERE OfficeID = '4001' AND FeeID = ?"),
                    {feeID}) +
               Rows(QStringLiteral(
                        "SELECT LotNo, Quan FROM Med_StockLot WHERE OfficeID = '4001' AND FeeID = ? "
                        "ORDER BY LotNo"),
                    {feeID});
    }
};

} // namespace testsupport
