// Other payments on SQLite and PostgreSQL: a payment number serves its drawer once, a
// registration is paid once and in full, a refund names a payment of its registration,
// negates it and refunds it once, and the uncancelled rows of a registration always add up
// to the money the hospital holds. Refusals leave no half-written money record.

#include "tests/server/services/Clinic/ClinicFixture.h"

#include "services/Clinic/Registration/BalanceReleases.h"

#include "core/procedures/Money.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/remote/DAWire.h"

#include <QSqlQuery>
#include <QtEndian>

#include <cstring>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// The registration numbers double as the ClinID values that refusal texts quote; for example, the
// refund under another registration is refused as "原支付 P1 不属于门诊号 202601050003", which is Reg3.
const QString Reg1 = QStringLiteral("202601050001"); // valid, 20 to pay
const QString Reg2 = QStringLiteral("202601050002"); // returned
const QString Reg3 = QStringLiteral("202601050003"); // valid, another patient

// Builds an INSERT that marks payID as drawn by opID and still unused (UsedSign 0). The default
// operator gh01 is the one Clerk() calls with, so PX, drawn by sf01, reads to that caller as never
// drawn.
QString Drawn(const QString& payID, const QString& opID = QStringLiteral("gh01"))
{
    return QStringLiteral("INSERT INTO Clin_PayIDDraw (PayID, OpID, DrawTime, UsedSign) VALUES ('%1', '%2', "
                          "'2026-01-05 08:00:00', 0)")
        .arg(payID, opID);
}

// The fields of one payment record that PayXml turns into the Xml input of Pro_Clin_Payment_Add.
struct Pay
{
    QString Original; // the PayID the record carries (a refund: the refunded payment's)
    QString ClinID;
    QString Type;
    QString Money;
    // 1 marks a registration-fee payment, which Held(…, 1) sums. The charge cases pass 0.
    int RegSign = 1;
    // A nonzero value also sets RefundOrderID to RF-1 and IsTranCancel to 1 in the XML, marking a
    // refund cancelled on the terminal.
    int CancelSign = 0;
    // The expected rows show this value in both PowerTranID and TrID, although PayXml always sends
    // TrID 0.
    QString TranID = QStringLiteral("880001");
};

// ClinFeeID is always empty, so every record sent here is a payment not yet taken by an invoice.
QString PayXml(const Pay& p)
{
    return RecordXml(
        {{QStringLiteral("PayID"), p.Original},
         {QStringLiteral("ClinID"), p.ClinID},
         {QStringLiteral("ClinFeeID"), QString()},
         {QStringLiteral("PatientName"), QStringLiteral("张三")},
         {QStringLiteral("PayTypeID"), p.Type},
         {QStringLiteral("PayMoney"), p.Money},
         {QStringLiteral("RegSign"), QString::number(p.RegSign)},
         {QStringLiteral("CancelSign"), QString::number(p.CancelSign)},
         {QStringLiteral("PowerTranID"), p.TranID},
         {QStringLiteral("TrID"), QStringLiteral("0")},
         {QStringLiteral("RefundOrderID"), p.CancelSign ? QStringLiteral("RF-1") : QStringLiteral("0")},
         {QStringLiteral("IsTranCancel"), QString::number(p.CancelSign)},
         {QStringLiteral("OpID"), QStringLiteral("gh01")}});
}

// An empty refusal expects success. Each entry of after is a query whose rows are compared once
// the call returns, whether it succeeded or was refused.
HarnessCase Add(std::string name, const QString& payID, const Pay& p, const QString& refusal = {},
                std::vector<HarnessRows> after = {})
{
    HarnessCase c;
    c.Name = std::move(name);
    c.Caller = Clerk();
    c.Target = QStringLiteral("Pro_Clin_Payment_Add");
    // The PayID input is the drawn number the new row is stored under, while the XML's PayID names
    // the original. A refund sent as P4 with Original P1 is stored as P4 with OrigPayID P1.
    c.Inputs = {{QStringLiteral("PayID"), payID}, {QStringLiteral("Xml"), PayXml(p)}};
    c.Refusal = refusal;
    c.After = std::move(after);
    return c;
}

// Ordered by PayID, so a refunded payment (P1) is listed before its refund (P4). NULL or empty
// columns show as nothing between the pipes.
const QString Payments = QStringLiteral("SELECT PayID, ClinID, PayTypeID, PayMoney, RegSign, CancelSign, "
                                        "PowerTranID, TrID, OrigPayID, RefundPayID, "
                                        "RefundOrderID, OpID, OpOfficeID FROM Clin_Payment ORDER BY PayID");
// A successful Add consumes its input number, so that number drops out of this list.
const QString Unused = QStringLiteral("SELECT PayID FROM Clin_PayIDDraw WHERE UsedSign = 0 ORDER BY PayID");

} // namespace

class PaymentTest : public ClinicHarness
{
protected:
    // The registration's uncancelled payments of one kind (RegSign), added up in Currency.
    rtl::Currency Held(const QString& clinID, int regSign)
    {
        // With no matching rows the default-constructed Currency is returned.
        rtl::Currency sum;
        // The two placeholders bind clinID and then regSign. CancelSign = 0 leaves out both halves
        // of a refund cancelled on the terminal.
        QSqlQuery q = m_server->GetDatabase().Exec(
            QStringLiteral(
                "SELECT PayMoney FROM Clin_Payment WHERE ClinID = ? AND RegSign = ? AND CancelSign = 0"),
            {clinID, regSign});
        while (q.next())
            sum += ozyserver::CurrencyFromSql(q.value(0));
        return sum;
    }

    // The paid list as the dialogs open it: PayID and the three per-type amounts of each row
    // the where text selects.
    QStringList PaidList(const QString& where)
    {
        // The request is built from the served schema's own Clin_Payment table, so the field list
        // and the logical name match what the client dialogs use.
        const da::TDASchema schema = Services().Schema(Service);
        const da::TDASchemaTable* table = schema.FindTable(QStringLiteral("Clin_Payment"));
        da::TDATableRequest request;
        request.LogicalName = table->Name;
        request.Where.SetText(where);
        // A cashier with right 403010 reads the list, the same right the report tests print with.
        HarnessCaller cashier = Clerk(QStringLiteral("sf01"));
        cashier.Accesses = {QStringLiteral("403010")};
        const QByteArray reply =
            Services().GetData(Service, {table->Name}, da::EncodeTableRequests({request}), cashier.Info());
        // The reply carries a 64-bit little-endian length at bytes 4 to 11, and the row stream
        // follows from byte 12. memcpy reads the length without an aligned access before
        // qFromLittleEndian puts it in host order.
        quint64 length = 0;
        std::memcpy(&length, reply.constData() + 4, 8);
        da::TDADataTable rows;
        // Fields are added in schema order so the decoded stream's columns line up with the
        // table's.
        for (const auto& f : table->Fields)
            rows.AddField(f.Name, f.DataType, f.Size);
        rows.Open();
        da::LoadRowStream(reply.mid(12, qsizetype(qFromLittleEndian(length))), rows);
        QStringList out;
        for (int p = 0; p < rows.ViewCount(); ++p) {
            QStringList row;
            // The expectations show PayMoney split by type into these columns: type 4 goes to
            // PayPOSMoney, 10 to PayZFBMoney, 11 to PayWXMoney, and the others stay 0.
            for (const char* name : {"PayID", "PayPOSMoney", "PayZFBMoney", "PayWXMoney"})
                row << HarnessText(
                    rows.ViewValue(p, rows.IndexOfField(rows.FieldByName(QLatin1String(name)))));
            out << row.join(u'|');
        }
        return out;
    }
};

TEST_P(PaymentTest, RegistrationPaymentsAndRefunds)
{
    // Reg2 is loaded returned. P1 to P5 are drawn by gh01, the caller of every Add, and PX by
    // sf01.
    LoadFixture(
        {{RegistrationRow(Reg1, QStringLiteral("张三")), RegistrationRow(Reg2, QStringLiteral("李四"), 1),
          RegistrationRow(Reg3, QStringLiteral("王五")), Drawn(QStringLiteral("P1")),
          Drawn(QStringLiteral("P2")), Drawn(QStringLiteral("P3")), Drawn(QStringLiteral("P4")),
          Drawn(QStringLiteral("P5")), Drawn(QStringLiteral("PX"), QStringLiteral("sf01"))},
         {}});
    // Twenty matches Reg1's registration fee. The wrongAmount variant of 19.99 is refused as "与挂号费
    // 20 不符".
    const Pay wechat{QStringLiteral("P1"), Reg1, QStringLiteral("11"), QStringLiteral("20.0000")};
    // The columns follow the Payments query: no OrigPayID or RefundPayID, RefundOrderID 0, and the
    // office 0301 filled in by the procedure rather than sent in the XML.
    const QString paid = QStringLiteral("P1|%1|11|20|1|0|880001|880001|||0|gh01|0301").arg(Reg1);
    // After the refund, P1 itself becomes cancelled and points at its refund P4 through
    // RefundPayID.
    const QString refunded = QStringLiteral("P1|%1|11|20|1|1|880001|880001||P4|0|gh01|0301").arg(Reg1);
    // The refund row is stored under its drawn number P4 with the money negated, OrigPayID P1, and
    // the terminal transaction 880009 taken from back.
    const QString refund = QStringLiteral("P4|%1|11|-20|1|1|880009|880009|P1||RF-1|gh01|0301").arg(Reg1);
    Pay wrongAmount = wechat;
    wrongAmount.Money = QStringLiteral("19.9900");
    Pay cash = wechat;
    cash.Type = QStringLiteral("1");
    Pay zero = wechat;
    zero.Money = QStringLiteral("0");
    Pay returned = wechat;
    returned.ClinID = Reg2;
    Pay unknownReg = wechat;
    unknownReg.ClinID = QStringLiteral("209901010001");
    // The refund template names P1 as the original, carries -20, and is cancelled on the terminal
    // with transaction 880009.
    Pay back{QStringLiteral("P1"),    Reg1, QStringLiteral("11"), QStringLiteral("-20.0000"), 1, 1,
             QStringLiteral("880009")};
    Pay partBack = back;
    partBack.Money = QStringLiteral("-10.0000");
    Pay otherPatient = back;
    otherPatient.ClinID = Reg3;
    Pay unnamed = back;
    unnamed.Original.clear();
    Pay missing = back;
    missing.Original = QStringLiteral("P404");
    Pay ofRefund = back;
    ofRefund.Original = QStringLiteral("P4");
    // The expected refusal text is the procedure's name.
    HarnessCase noRight =
        Add("no right", QStringLiteral("P2"), wechat, QStringLiteral("Pro_Clin_Payment_Add"));
    // The clerk's rights are replaced by 4040 alone.
    noRight.Caller.Accesses = {QStringLiteral("4040")};
    const QStringList unusedAfterPay{QStringLiteral("P2"), QStringLiteral("P3"), QStringLiteral("P4"),
                                     QStringLiteral("P5"), QStringLiteral("PX")};
    // The cases share one database and run in order. The first consumes P1, which makes "number
    // used again" and "paid twice" refusals. The refusals all reuse P2, which stays unused and is
    // only consumed by the last case. The refund takes P4, and the refused second refunds try P5.
    RunCases({
        Add("registration paid", QStringLiteral("P1"), wechat, {},
            {{Payments, {paid}}, {Unused, unusedAfterPay}}),
        Add("number used again", QStringLiteral("P1"), wechat, QStringLiteral("支付号 P1 未领取或已使用")),
        Add("number never drawn", QStringLiteral("P404"), wechat,
            QStringLiteral("支付号 P404 未领取或已使用")),
        Add("number another operator drew", QStringLiteral("PX"), wechat,
            QStringLiteral("支付号 PX 未领取或已使用")),
        Add("no number", QString(), wechat, QStringLiteral("没有支付号")),
        Add("paid twice", QStringLiteral("P2"), wechat, QStringLiteral("挂号费已支付")),
        Add("not the registration's price", QStringLiteral("P2"), wrongAmount,
            QStringLiteral("与挂号费 20 不符")),
        Add("cash is no other payment", QStringLiteral("P2"), cash, QStringLiteral("支付方式 1 不是")),
        Add("nothing to pay", QStringLiteral("P2"), zero, QStringLiteral("支付金额不能为零")),
        Add("returned registration", QStringLiteral("P2"), returned, QStringLiteral("已退号，不能收款")),
        Add("unknown registration", QStringLiteral("P2"), unknownReg,
            QStringLiteral("门诊号 209901010001 不存在")),
        noRight,
        Add("refund of part of it", QStringLiteral("P2"), partBack, QStringLiteral("与原支付金额 20 不符")),
        Add("refund under another registration", QStringLiteral("P2"), otherPatient,
            QStringLiteral("原支付 P1 不属于门诊号 202601050003")),
        Add("refund naming no payment", QStringLiteral("P2"), unnamed, QStringLiteral("退款应指明原支付号")),
        Add("refund of an unknown payment", QStringLiteral("P2"), missing,
            QStringLiteral("原支付 P404 不存在")),
        // Every refusal above rolled back with its number unused and no money row.
        Add("refund on the terminal", QStringLiteral("P4"), back, {},
            {{Payments, {refunded, refund}},
             {Unused,
              {QStringLiteral("P2"), QStringLiteral("P3"), QStringLiteral("P5"), QStringLiteral("PX")}}}),
        Add("second refund", QStringLiteral("P5"), back, QStringLiteral("支付 P1 已退款"),
            {{Payments, {refunded, refund}}}),
        Add("refund of a refund", QStringLiteral("P5"), ofRefund, QStringLiteral("支付 P4 是退款，不能再退")),
        // Refunded, the registration may be paid again.
        Add("paid again after the refund", QStringLiteral("P2"), wechat),
    });
    // P1 (20) and P4 (-20) are both cancelled, so only the repayment P2 counts: 20.
    EXPECT_EQ(Held(Reg1, 1), rtl::Currency::Parse(QStringLiteral("20")));
}

TEST_P(PaymentTest, ChargePaymentsAndALaterDaysRefundKeepTheSum)
{
    // One registration and six numbers, C1 to C6, all drawn by gh01.
    QStringList sql{RegistrationRow(Reg1, QStringLiteral("张三"))};
    for (int i = 1; i <= 6; ++i)
        sql << Drawn(QStringLiteral("C%1").arg(i));
    LoadFixture({sql, {}});
    // A charge payment (RegSign 0) stored under the same number it names as PayID.
    const auto charge = [](const char* payID, const char* money, const char* type) {
        return Add(
            std::string("charge ") + payID, QString::fromLatin1(payID),
            Pay{QString::fromLatin1(payID), Reg1, QString::fromLatin1(type), QString::fromLatin1(money), 0});
    };
    // A refund of an earlier day: nothing cancelled on the terminal, the finance office confirms.
    const Pay later{QStringLiteral("C2"), Reg1, QStringLiteral("11"), QStringLiteral("-10.5000"), 0, 0};
    // A same-day refund cancelled on the terminal.
    const Pay sameDay{QStringLiteral("C3"), Reg1, QStringLiteral("10"), QStringLiteral("-0.0001"), 0, 1};
    // "later" is an uncancelled -10.5 naming C2, paid under C5. "sameDay" is a cancelled -0.0001
    // naming C3, paid under C6, so C3 and C6 end up cancelled and linked both ways.
    RunCases({
        charge("C1", "30.0000", "11"),
        charge("C2", "10.5000", "11"),
        charge("C3", "0.0001", "10"),
        charge("C4", "99.9999", "4"),
        Add("later refund", QStringLiteral("C5"), later),
        Add("same-day refund", QStringLiteral("C6"), sameDay, {},
            {{QStringLiteral(
                  "SELECT PayID, CancelSign, RefundPayID, OrigPayID FROM Clin_Payment WHERE PayTypeID = "
                  "'10' ORDER BY PayID"),
              {QStringLiteral("C3|1|C6|"), QStringLiteral("C6|1||C3")}}}),
    });
    // The sum is C1 30 + C2 10.5 + C4 99.9999 + C5 -10.5 = 129.9999. C3 and C6 are cancelled and
    // do not count.
    EXPECT_EQ(Held(Reg1, 0), rtl::Currency::Parse(QStringLiteral("129.9999")));
    // The uncancelled rows by type: the later refund stays beside its payment.
    const QStringList byType = Rows(
        QStringLiteral("SELECT PayTypeID, COUNT(*) FROM Clin_Payment WHERE CancelSign = 0 GROUP BY PayTypeID "
                       "ORDER BY PayTypeID"));
    // Type 11 counts C1, C2 and C5, and type 4 counts C4. Type 10 is absent because both its rows
    // are cancelled. The order is by text, so "11" precedes "4".
    EXPECT_EQ(byType, (QStringList{QStringLiteral("11|3"), QStringLiteral("4|1")}));
}

// The where texts of the registration refund and of the payment dialog, as the client writes
// them, select the uncancelled payments of one kind not yet taken by an invoice.
TEST_P(PaymentTest, TheDialogsPaidListsSelectTheirRows)
{
    // Money and the two signs are placed unquoted as numbers. ClinFeeID is quoted, so an empty one
    // is stored as an empty string.
    const QString row =
        QStringLiteral("INSERT INTO Clin_Payment (PayID, ClinID, ClinFeeID, PayTypeID, PayMoney, "
                       "RegSign, CancelSign, OpID, PayTime) VALUES ('%1', '%2', '%3', '%4', %5, %6, "
                       "%7, 'gh01', '2026-01-05 08:00:00')");
    // P1 is a registration payment. C1 (type 11) and C2 (type 10) are open charges, C3 is
    // cancelled, C4 is taken by invoice F1, and C5 belongs to Reg3.
    LoadFixture(
        {{RegistrationRow(Reg1, QStringLiteral("张三")), RegistrationRow(Reg3, QStringLiteral("王五")),
          row.arg(QStringLiteral("P1"), Reg1, QString(), QStringLiteral("11")).arg(20).arg(1).arg(0),
          row.arg(QStringLiteral("C1"), Reg1, QString(), QStringLiteral("11")).arg(30).arg(0).arg(0),
          row.arg(QStringLiteral("C2"), Reg1, QString(), QStringLiteral("10")).arg(5).arg(0).arg(0),
          row.arg(QStringLiteral("C3"), Reg1, QString(), QStringLiteral("11")).arg(7).arg(0).arg(1),
          row.arg(QStringLiteral("C4"), Reg1, QStringLiteral("F1"), QStringLiteral("11"))
              .arg(9)
              .arg(0)
              .arg(0),
          row.arg(QStringLiteral("C5"), Reg3, QString(), QStringLiteral("4")).arg(4).arg(0).arg(0)},
         {}});
    // RegSign is qualified with the alias cp, as in the client's text.
    const QString reg =
        QStringLiteral("ClinID = '%1' and ClinFeeID = '' and CancelSign = 0 and cp.RegSign = 1 ");
    const QString dialog = QStringLiteral(
        "ClinID = '%1' and ClinFeeID = '' and CancelSign = 0 and cp.RegSign = 0 and PayTypeID = '%2'");
    EXPECT_EQ(PaidList(reg.arg(Reg1)), QStringList{QStringLiteral("P1|0|0|20")});
    // C3 is filtered out by CancelSign and C4 by its ClinFeeID, leaving C1.
    EXPECT_EQ(PaidList(dialog.arg(Reg1, QStringLiteral("11"))), QStringList{QStringLiteral("C1|0|0|30")});
    EXPECT_EQ(PaidList(dialog.arg(Reg1, QStringLiteral("10"))), QStringList{QStringLiteral("C2|0|5|0")});
    EXPECT_EQ(PaidList(dialog.arg(Reg3, QStringLiteral("4"))), QStringList{QStringLiteral("C5|4|0|0")});
    // Reg3 has no registration payment, only the charge C5.
    EXPECT_TRUE(PaidList(reg.arg(Reg3)).isEmpty());
}

TEST_P(PaymentTest, PaymentFormRows)
{
    LoadFixture(
        {{RegistrationRow(Reg1, QStringLiteral("张三")), RegistrationRow(Reg2, QStringLiteral("李四"), 1)},
         {}});
    // Reads the rows Pro_Clin_Payment_Help returns for a ClinID and a payment type, compared with
    // rows in the order the comment below lists the columns.
    const auto form = [](std::string name, const QString& clinID, const QString& type, QStringList rows) {
        HarnessCase c;
        c.Name = std::move(name);
        c.Caller = Clerk();
        c.Action = HarnessAction::Read;
        c.Target = QStringLiteral("Pro_Clin_Payment_Help");
        c.Inputs = {{QStringLiteral("ClinID"), clinID}, {QStringLiteral("PayTypeID"), type}};
        c.ReadRows = std::move(rows);
        return c;
    };
    // PayID ClinID ClinFeeID PatientName PayTypeID PayMoney RegSign CancelSign PowerTranID TrID
    // RefundOrderID IsTranCancel OpID Memo
    RunCases({
        form("valid registration", Reg1, QStringLiteral("11"),
             {QStringLiteral("|%1||张三|11|0|0|0||0|0|0|gh01|").arg(Reg1)}),
        form("returned registration", Reg2, QStringLiteral("11"), {}),
        form("unknown registration", QStringLiteral("209901010001"), QStringLiteral("4"), {}),
        form("cash is not paid here", Reg1, QStringLiteral("1"), {}),
        form("blank record for a refund", QString(), QString(), {QStringLiteral("|||||0|0|0||0|0|0|gh01|")}),
    });
}

// Numbers are today's date followed by a six-digit sequence. The sequence continues across
// operators (gh01 gets 000001, sf01 gets 000002), and each draw records the caller with UsedSign
// 0.
TEST_P(PaymentTest, PaymentNumbersAreDrawnForTheCaller)
{
    const QString first = Today() + QStringLiteral("000001");
    HarnessCase draw;
    draw.Name = "draw";
    draw.Caller = Clerk();
    draw.Target = QStringLiteral("Pro_Clin_Payment_GetID");
    draw.Inputs = {{QStringLiteral("PayID"), QString()}};
    draw.Outputs = {{QStringLiteral("PayID"), first}};
    draw.After = {{QStringLiteral("SELECT PayID, OpID, UsedSign FROM Clin_PayIDDraw"),
                   {first + QStringLiteral("|gh01|0")}}};
    // After is cleared because once the second draw is made, the table holds two rows.
    HarnessCase again = draw;
    again.Name = "the cashier draws the next";
    again.Caller.OpID = QStringLiteral("sf01");
    again.Caller.Accesses = {QStringLiteral("403010")};
    again.Outputs = {{QStringLiteral("PayID"), QString(Today() + QStringLiteral("000002"))}};
    again.After.clear();
    RunCases({draw, again});
}

TEST_P(PaymentTest, CancelledHandInReleasesItsRegistrations)
{
    // Hand-in 7 holds Reg1 and Reg2, and also Reg2's return. Reg3 belongs to hand-in 8. R1 is a
    // registration payment and F1 a charge payment, both carrying BalanceID 7.
    LoadFixture(
        {{RegistrationRow(Reg1, QStringLiteral("张三")), RegistrationRow(Reg2, QStringLiteral("李四"), 1),
          RegistrationRow(Reg3, QStringLiteral("王五")),
          QStringLiteral("UPDATE Clin_Reg SET BalanceID = 7 WHERE ClinID IN ('%1', '%2')").arg(Reg1, Reg2),
          QStringLiteral("UPDATE Clin_Reg SET ReturnBalanceID = 7 WHERE ClinID = '%1'").arg(Reg2),
          QStringLiteral("UPDATE Clin_Reg SET BalanceID = 8 WHERE ClinID = '%1'").arg(Reg3),
          QStringLiteral(
              "INSERT INTO Clin_Payment (PayID, ClinID, PayTypeID, PayMoney, RegSign, OpID, PayTime, "
              "BalanceID) VALUES ('R1', '%1', '11', 20, 1, 'gh01', '2026-01-05 08:00:00', 7)")
              .arg(Reg1),
          // A charge payment belongs to the charging hand-in, whatever its number.
          QStringLiteral(
              "INSERT INTO Clin_Payment (PayID, ClinID, PayTypeID, PayMoney, RegSign, OpID, PayTime, "
              "BalanceID) VALUES ('F1', '%1', '11', 5, 0, 'sf01', '2026-01-05 09:00:00', 7)")
              .arg(Reg1)},
         {}});
    auto& releases = ozyserver::clinic::BalanceReleases();
    ASSERT_TRUE(releases.Has(0));
    // Releasing type 0 for hand-in 7 clears the registrations' BalanceID and ReturnBalanceID where
    // they equal 7 and frees the registration payment R1. It leaves F1 and Reg3's 8 untouched.
    m_server->GetDatabase().InTransaction([&](QSqlDatabase& db) { releases.Release(db, 0, 7); });
    EXPECT_EQ(Rows(QStringLiteral("SELECT ClinID, BalanceID, ReturnBalanceID FROM Clin_Reg ORDER BY ClinID")),
              (QStringList{Reg1 + QStringLiteral("|0|0"), Reg2 + QStringLiteral("|0|0"),
                           Reg3 + QStringLiteral("|8|0")}));
    EXPECT_EQ(Rows(QStringLiteral("SELECT PayID, BalanceID FROM Clin_Payment ORDER BY PayID")),
              (QStringList{QStringLiteral("F1|7"), QStringLiteral("R1|0")}));
    // The inpatient hand-ins register types 2 and 3; types outside 0 to 3 cannot be cancelled.
    EXPECT_TRUE(releases.Has(2));
    EXPECT_TRUE(releases.Has(3));
    // Each invalid type must throw EDataServiceError with the exact message. If the call returns
    // instead, the failure is recorded.
    for (const auto& [type, message] : {std::pair{4, "缴款类别 4 无效"}, std::pair{-1, "缴款类别 -1 无效"}}) {
        try {
            m_server->GetDatabase().InTransaction([&](QSqlDatabase& db) { releases.Release(db, type, 7); });
            ADD_FAILURE() << "released type " << type;
        } catch (const ozyserver::EDataServiceError& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(message));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Db, PaymentTest, ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL),
                         BackendName);
