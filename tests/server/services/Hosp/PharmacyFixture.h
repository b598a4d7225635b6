#pragma once
// The pharmacy and form tests start like the other inpatient tests, with the inpatient
// pharmacy's stock, the dispensing bills, the forms, the surgery applications and the orders
// removed, so that each suite's rows are all there is. Rows are written straight into the
// tables: fee lines waiting for the pharmacy, stock lots with their totals and journal rows.

#include "tests/server/services/Hosp/HospFixture.h"

#include "services/Hosp/Fees/FeeLines.h"

#include "core/procedures/Money.h"

#include <QSqlQuery>

namespace hosppharmacytest {

inline const QString Pharmacy = QStringLiteral("4002");
inline const QString Ward1 = QStringLiteral("2001");
inline const QString Ward2 = QStringLiteral("2002");

inline testsupport::HarnessCaller Pharmacist()
{
    return testsupport::HospCaller(QStringLiteral("yf02"), Pharmacy, {QStringLiteral("2012")});
}
inline testsupport::HarnessCaller WardNurse(const QString& ward = Ward1)
{
    return testsupport::HospCaller(ward == Ward1 ? QStringLiteral("hs01") : QStringLiteral("hs02"), ward,
                                   {QStringLiteral("5020"), QStringLiteral("5022")});
}

// A fee line as the order execution books it (drug lines wait for the pharmacy).
struct LineRow
{
    int ID = 0;
    QString HospID;
    qint64 FeeID = 1;
    QString Price = QStringLiteral("44.6085");
    QString Quan = QStringLiteral("1");
    qint64 AdviceID = 11;
    QString Ward = Ward1;
    QString ExecOfficeID = Pharmacy;
    int CancelSign = 0;
    QString MedApplyID = QString();
    QString FeeDate = QStringLiteral("2026-03-02 00:00:00");

    QString Sql() const
    {
        const rtl::Currency amount =
            ozyserver::hosp::LineAmount(rtl::Currency::Parse(Price), rtl::Currency::Parse(Quan));
        return QStringLiteral(
                   "INSERT INTO Hosp_FeeDetail (FeeDetailID, HospID, OfficeID, ExecOfficeID, AdviceID, "
                   "FeeID, "
                   "FeeName, Price, Quan, Amount, FeeDate, OpID, CancelSign, MedApplyID, BookTime) SELECT "
                   "%1, "
                   "'%2', '%3', '%4', %5, FeeID, FeeName, %6, %7, %8, '%9', 'hs01', %10, '%11', '%9' FROM "
                   "Base_ItemInfo WHERE FeeID = %12")
            .arg(QString::number(ID), HospID, Ward, ExecOfficeID, QString::number(AdviceID), Price, Quan,
                 amount.ToString(), FeeDate)
            .arg(CancelSign)
            .arg(MedApplyID, QString::number(FeeID));
    }
};

inline QString FeeDetailCounter(int last)
{
    return QStringLiteral(
               "INSERT INTO Sys_Counter (CounterName, Period, LastValue) VALUES ('Hosp_FeeDetail', '', %1)")
        .arg(last);
}

struct Lot
{
    QString LotNo;
    int Quan = 0;
    QString InTime;
};

// The pharmacy's lots of an item, the item's total and one journal row per lot.
inline QStringList StockRows(qint64 feeID, const std::vector<Lot>& lots, const QString& office = Pharmacy)
{
    QStringList sql;
    int total = 0;
    for (const Lot& l : lots) {
        total += l.Quan;
        sql << QStringLiteral(
                   "INSERT INTO Med_StockLot (OfficeID, FeeID, LotNo, Quan, InPrice, InTime) VALUES "
                   "('%1', %2, '%3', %4, 10, '%5')")
                   .arg(office, QString::number(feeID), l.LotNo, QString::number(l.Quan), l.InTime);
        sql << QStringLiteral(
                   "INSERT INTO Med_StockJournal (OfficeID, FeeID, LotNo, Quan, InPrice, SourceKind, "
                   "SourceID, OpID, ChangeTime) VALUES ('%1', %2, '%3', %4, 10, 'InOut', 'T1', 'yf02', "
                   "'%5')")
                   .arg(office, QString::number(feeID), l.LotNo, QString::number(l.Quan), l.InTime);
    }
    sql << QStringLiteral(
               "INSERT INTO Med_Stock (OfficeID, FeeID, Quan, StockMoney) VALUES ('%1', %2, %3, %4)")
               .arg(office, QString::number(feeID), QString::number(total), QString::number(total * 10));
    return sql;
}

// "<root>", an id line per id and "</root>", each ended by CR LF, as the dispensing view sends it.
inline QString IdList(const std::vector<qint64>& ids)
{
    QString text = QStringLiteral("<root>\r\n");
    for (const qint64 id : ids)
        text += QStringLiteral("<id>%1</id>\r\n").arg(id);
    return text + QStringLiteral("</root>\r\n");
}

class PharmacyHarness : public testsupport::HospHarness
{
protected:
    void SetUp() override
    {
        HospHarness::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ozyserver::Database& db = m_server->GetDatabase();
        for (const char* table : {"Hosp_MedApply", "Hosp_MedLot", "Hosp_ApplyMaster", "Hosp_ApplyLine",
                                  "Hosp_Operation", "Hosp_AdviceExecDay", "Hosp_Advice"})
            db.Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        for (const char* table : {"Med_StockLot", "Med_Stock", "Med_StockJournal"})
            db.Exec(
                QStringLiteral("DELETE FROM %1 WHERE OfficeID = '%2'").arg(QLatin1String(table), Pharmacy));
        db.Exec(QStringLiteral(
            "DELETE FROM Sys_Counter WHERE CounterName IN ('Hosp_MedApply', 'Hosp_ApplyMaster', "
            "'Hosp_Operation')"));
    }

    // The pharmacy's lots that hold something: "FeeID|LotNo|Quan", and the item totals: "FeeID|Quan".
    QStringList Lots()
    {
        return Rows(QStringLiteral("SELECT FeeID, LotNo, Quan FROM Med_StockLot WHERE OfficeID = '4002' AND "
                                   "Quan <> 0 ORDER BY FeeID, LotNo"));
    }
    QStringList Totals()
    {
        return Rows(
            QStringLiteral("SELECT FeeID, Quan FROM Med_Stock WHERE OfficeID = '4002' ORDER BY FeeID"));
    }

    // Per item: lots' sum = total = journal's sum, the stock layer's invariant; "" when it holds.
    QString StockBroken()
    {
        const QStringList rows = Rows(QStringLiteral(
            "SELECT s.FeeID, s.Quan, (SELECT COALESCE(SUM(l.Quan), 0) FROM Med_StockLot l WHERE l.OfficeID = "
            "s.OfficeID AND l.FeeID = s.FeeID), (SELECT COALESCE(SUM(j.Quan), 0) FROM Med_StockJournal j "
            "WHERE "
            "j.OfficeID = s.OfficeID AND j.FeeID = s.FeeID) FROM Med_Stock s WHERE s.OfficeID = '4002' ORDER "
            "BY "
            "s.FeeID"));
        QStringList broken;
        for (const QString& r : rows) {
            const QStringList v = r.split(u'|');
            if (v[1] != v[2] || v[1] != v[3])
                broken << r;
        }
        return broken.join(u',');
    }
};

} // namespace hosppharmacytest
