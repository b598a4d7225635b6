/*
 * Supplies the money suites with fixed stay numbers, caller factories, SQL text builders and a
 * harness base. HospMoneyHarness::SetUp lets HospHarness prepare the server, then wipes payments,
 * settlements, their hand-in balances and counters. Each test therefore writes its own rows with
 * FeeLineRow, PrepaymentRow and CounterRow before calling procedures. SettlementRecord holds the
 * dialog's fields as text and serializes them through RecordXml. Take and Check wrap that XML in
 * HarnessCase values for the take and check procedures, Exec builds any other case, and Output
 * bypasses the case runner to return one named output directly.
 */
#pragma once
// The money tests start from the inpatient harness with the demo's money rows removed too, and
// write their stays, fee lines, prepayments and settlements straight into the tables.

#include "tests/server/services/Hosp/HospFixture.h"

#include "platform/rtl/Currency.h"

namespace testsupport {

// Demo stays both money suites use: on the ward, and with the discharge applied.
inline const QString OnWard = QStringLiteral("2026000001");
inline const QString Leaving = QStringLiteral("2026000002"); // 1000.0000 of unsettled lines

// Deletes every row of the four payment and settlement tables. From Fee_Balance it deletes only
// types 2 and 3, the types the template test gives to prepayment and settlement hand-ins. It also
// deletes the three counters; other balance types and counters stay.
inline void ClearDemoMoney(ozyserver::Database& db)
{
    for (const char* table : {"Hosp_PayDetail", "Hosp_Payment", "Hosp_PayIssue", "Hosp_FeeMaster"})
        db.Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    db.Exec(QStringLiteral("DELETE FROM Fee_Balance WHERE BalanceTypeID IN (2, 3)"));
    // With these counter rows gone, no numbering state is left over from the deleted rows;
    // CounterRow can seed a counter again.
    db.Exec(QStringLiteral(
        "DELETE FROM Sys_Counter WHERE CounterName IN ('HospPayID', 'HospFee', 'Hosp_PayDetail')"));
}

// The cashier with the settlement list's code too; a second cashier; a finance officer with the
// code for other operators' settlements.
inline HarnessCaller MoneyCashier()
{
    return HospCaller(QStringLiteral("zs01"), QStringLiteral("0303"),
                      {QStringLiteral("5030"), QStringLiteral("5040")});
}
// Same office and codes as MoneyCashier, with only the ID different, so two cashiers with equal
// rights can be told apart.
inline HarnessCaller OtherCashier()
{
    return HospCaller(QStringLiteral("sf02"), QStringLiteral("0303"),
                      {QStringLiteral("5030"), QStringLiteral("5040")});
}
// A different ID and office, with code 5050 on top of the cashier's two.
inline HarnessCaller Supervisor()
{
    return HospCaller(QStringLiteral("cw01"), QStringLiteral("0701"),
                      {QStringLiteral("5030"), QStringLiteral("5040"), QStringLiteral("5050")});
}

// A fee line straight into the table; Amount is Price x Quan as the server books it.
inline QString FeeLineRow(int id, const QString& hospID, const QString& price, const QString& quan,
                          const QString& settlement = QString(), const QString& ward = QStringLiteral("2001"),
                          const QString& feeDate = QStringLiteral("2026-03-02 10:00:00"))
{
    // Amount is computed here with Currency and written as text next to the raw price and
    // quantity: a price of 12.5 and a quantity of 2 give 25.
    const rtl::Currency amount = rtl::Currency::Parse(price) * rtl::Currency::Parse(quan);
    // arg(id) fills both %1 markers, the ID and the fee name's suffix, before the seven-argument
    // arg fills %2 to %8. %7 appears twice, so FeeDate and BookTime match. An empty settlement
    // writes HospFeeID '', which the demo test counts as unsettled.
    return QStringLiteral(
               "INSERT INTO Hosp_FeeDetail (FeeDetailID, HospID, OfficeID, ExecOfficeID, SeqID, FeeID, "
               "FeeName, Price, Quan, Amount, FeeDate, OpID, HospFeeID, BookTime) VALUES (%1, '%2', '%3', "
               "'4002', 0, 1, '项目%1', %4, %5, %6, '%7', 'hs01', '%8', '%7')")
        .arg(id)
        .arg(hospID, ward, price, quan, amount.ToString(), feeDate, settlement);
}

inline QString PrepaymentRow(const QString& payID, const QString& hospID, const QString& payType,
                             const QString& money, const QString& settlement = QString(),
                             const QString& op = QStringLiteral("zs01"),
                             const QString& time = QStringLiteral("2026-03-01 09:00:00"), int balance = 0)
{
    // The text values fill %1 to %7 in one call, and the integer fills the only marker left, %8,
    // so BalanceID defaults to 0. OfficeID is fixed at 0303, the cashiers' office, and an empty
    // settlement leaves HospFeeID ''.
    return QStringLiteral(
               "INSERT INTO Hosp_Payment (PayID, HospID, PayTypeID, PayMoney, PayTime, OpID, OfficeID, "
               "HospFeeID, BalanceID) VALUES ('%1', '%2', '%3', %4, '%5', '%6', '0303', '%7', %8)")
        .arg(payID, hospID, payType, money, time, op, settlement)
        .arg(balance);
}

inline QString CounterRow(const QString& name, const QString& period, int last)
{
    // Name and period pick the counter row, and last is written as its LastValue unchanged.
    return QStringLiteral("INSERT INTO Sys_Counter (CounterName, Period, LastValue) VALUES ('%1', '%2', %3)")
        .arg(name, period)
        .arg(last);
}

// The settlement record the dialog sends: every field named, money as text.
struct SettlementRecord
{
    QString HospID;
    // Every money field starts as the text 0, so a test sets only the amounts its case needs while
    // the record still names them all.
    QString SumPrice = QStringLiteral("0"), DiscountMoney = QStringLiteral("0"),
            YBMoney = QStringLiteral("0"), XNHMoney = QStringLiteral("0"), PrepayMoney = QStringLiteral("0"),
            PayMoney = QStringLiteral("0"), PosMoney = QStringLiteral("0"), ZFBMoney = QStringLiteral("0"),
            WXMoney = QStringLiteral("0"), CashMoney = QStringLiteral("0"), GetMoney = QStringLiteral("0"),
            ChargeMoney = QStringLiteral("0"), RtnCashMoney = QStringLiteral("0"),
            RtnPosMoney = QStringLiteral("0"), RtnWXMoney = QStringLiteral("0"),
            RtnZFBMoney = QStringLiteral("0");
    // A comma-separated list of numbers, as Settle passes it; empty by default.
    QString PrepayIDList;
    QString HospFeeIDList;
    int YBID = 0;
    int XNHID = 0;
    // FeeTypeID defaults to 100, and YBID and XNHID to 0; all three are sent as decimal text.
    int FeeTypeID = 100;

    // Fields go out in declaration order, and OpID is always zs01 whichever caller sends the
    // record.
    QString Xml() const
    {
        return RecordXml({{QStringLiteral("HospID"), HospID},
                          {QStringLiteral("SumPrice"), SumPrice},
                          {QStringLiteral("DiscountMoney"), DiscountMoney},
                          {QStringLiteral("YBMoney"), YBMoney},
                          {QStringLiteral("XNHMoney"), XNHMoney},
                          {QStringLiteral("PrepayMoney"), PrepayMoney},
                          {QStringLiteral("PayMoney"), PayMoney},
                          {QStringLiteral("PosMoney"), PosMoney},
                          {QStringLiteral("ZFBMoney"), ZFBMoney},
                          {QStringLiteral("WXMoney"), WXMoney},
                          {QStringLiteral("CashMoney"), CashMoney},
                          {QStringLiteral("GetMoney"), GetMoney},
                          {QStringLiteral("ChargeMoney"), ChargeMoney},
                          {QStringLiteral("RtnCashMoney"), RtnCashMoney},
                          {QStringLiteral("RtnPosMoney"), RtnPosMoney},
                          {QStringLiteral("RtnWXMoney"), RtnWXMoney},
                          {QStringLiteral("RtnZFBMoney"), RtnZFBMoney},
                          {QStringLiteral("PrepayIDList"), PrepayIDList},
                          {QStringLiteral("HospFeeIDList"), HospFeeIDList},
                          {QStringLiteral("YBID"), QString::number(YBID)},
                          {QStringLiteral("XNHID"), QString::number(XNHID)},
                          {QStringLiteral("FeeTypeID"), QString::number(FeeTypeID)},
                          {QStringLiteral("OpID"), QStringLiteral("zs01")}});
    }
};

// Base for the money suites: it adds the money wipe to HospHarness's setup, plus builders for
// cases and a way to call a procedure directly.
class HospMoneyHarness : public HospHarness
{
protected:
    void SetUp() override
    {
        HospHarness::SetUp();
        // The wipe runs only after a base setup that neither skipped nor failed fatally, since it
        // needs the started server's database.
        if (IsSkipped() || HasFatalFailure())
            return;
        ClearDemoMoney(m_server->GetDatabase());
    }

    // Moves the arguments into a HarnessCase; refusal, outputs and after stay empty unless they
    // are given.
    static HarnessCase Exec(std::string name, HarnessCaller caller, const QString& procedure,
                            HarnessValues inputs, QString refusal = {}, HarnessValues outputs = {},
                            std::vector<HarnessRows> after = {})
    {
        HarnessCase c;
        c.Name = std::move(name);
        c.Caller = std::move(caller);
        c.Target = procedure;
        c.Inputs = std::move(inputs);
        c.Outputs = std::move(outputs);
        c.Refusal = std::move(refusal);
        c.After = std::move(after);
        return c;
    }

    // Runs the take procedure as the given caller with an empty HospFeeID input, the same way
    // Settle does in the demo test.
    static HarnessCase Take(std::string name, HarnessCaller caller, const SettlementRecord& r,
                            QString refusal = {}, HarnessValues outputs = {},
                            std::vector<HarnessRows> after = {})
    {
        return Exec(std::move(name), std::move(caller), QStringLiteral("Pro_Hosp_FeeMaster_TakeXml"),
                    {{QStringLiteral("HospFeeID"), QString()}, {QStringLiteral("Xml"), r.Xml()}},
                    std::move(refusal), std::move(outputs), std::move(after));
    }

    // Checks always run as MoneyCashier, with the record's XML as the only input.
    static HarnessCase Check(std::string name, const SettlementRecord& r, QString refusal = {})
    {
        return Exec(std::move(name), MoneyCashier(), QStringLiteral("Pro_Hosp_FeeMaster_Check"),
                    {{QStringLiteral("Xml"), r.Xml()}}, std::move(refusal));
    }

    // Runs a procedure as the caller and gives its named output as text; a refusal raises.
    QString Output(const HarnessCaller& caller, const QString& procedure, const HarnessValues& inputs,
                   const QString& output)
    {
        // Calls the service directly, so nothing is compared. The output name is matched ignoring
        // case, and the first match is returned as text. If no output has that name, a
        // runtime_error naming it is thrown.
        da::TDADataParameterArray in, out;
        for (const auto& [name, value] : inputs)
            in.push_back({name, value});
        Services().ExecuteCommand(Service, procedure, in, out, caller.Info());
        for (const auto& p : out)
            if (p.Name.compare(output, Qt::CaseInsensitive) == 0)
                return HarnessText(p.Value);
        throw std::runtime_error("no output " + output.toStdString());
    }

    // The local date as eight digits, for example 20261210.
    QString Today() const { return QDate::currentDate().toString(QStringLiteral("yyyyMMdd")); }
};

} // namespace testsupport
