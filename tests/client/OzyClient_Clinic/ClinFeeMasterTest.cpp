// The invoice header's money arithmetic for charging and refunds: what each assignment
// recomputes, which events it raises and how often, and that the working record never reaches
// the server.

#include "tests/client/OzyClient_Clinic/ClinDataFixture.h"

using namespace clintest;

namespace {

// Parses a decimal string into rtl::Currency, so every amount in the cases below is written as
// text, such as "12.3456", and keeps all its decimals.
rtl::Currency Money(const char* text)
{
    return rtl::Currency::Parse(QString::fromLatin1(text));
}

// One assignment, made through SetAsCurrency by field name. The steps of a case run in order, so
// each later step sees the amounts the earlier steps produced.
struct TAssign
{
    const char* Field;
    const char* Value;
};

// One scenario. Refund picks the table, and the three amounts plus the full event journal are
// checked only after every step has run.
struct TMoneyCase
{
    const char* What;
    bool Refund;
    std::vector<TAssign> Steps;
    const char* CashMoney;
    const char* GetMoney;
    const char* ChargeMoney;
    // Every event in order, as "<event>:<sender field>".
    QStringList Events;
};

} // namespace

class ClinFeeMasterTest : public ClinDataFixture
{
protected:
    // A header on its table with a fresh working row; the defaults' own events are not counted.
    std::unique_ptr<TcdClinFeeMaster> Header(bool ARefund)
    {
        // The table name alone decides refund or charge, and the test then expects ReturnFlag to
        // agree with the Refund it asked for.
        auto header = std::make_unique<TcdClinFeeMaster>(
            nullptr, ARefund ? QStringLiteral("Clin_FeeMaster_Return") : QStringLiteral("Clin_FeeMaster"));
        header->SetMaxRecords(0);
        header->Open();
        // Builds a handler for each event name. Each handler appends "<event>:<name of the field
        // it was given>" to the shared journal. AEvent is a string literal, so the captured
        // pointer stays valid as long as the header lives.
        auto record = [this](const char* AEvent) {
            return [this, AEvent](TDAField* AField) {
                events << QString::fromLatin1(AEvent) + u':' + AField->Name();
            };
        };
        header->OnPosMoneyChange = record("Pos");
        header->OnOtherMoneyChange = record("Other");
        header->OnGetMoneyChange = record("Get");
        // The row is inserted only after the handlers are attached, and the journal is cleared
        // only after Insert, so whatever Insert raises is thrown away.
        header->Insert();
        events.clear();
        return header;
    }
    // The journal shared by all three handlers. Each call to Header clears it.
    QStringList events;
};

TEST_F(ClinFeeMasterTest, EveryAssignmentRecomputesTheAmountsAndRaisesItsEvents)
{
    // Worked case 1: 100 - 10 discount - 30 card leaves 60 cash, received follows it, so change is
    // 0. Each assignment raises Get, and PosMoney raises Pos after its Get. Case 4: 50 - 80
    // insurance gives -30 cash; receiving 0 makes the charge 30. In the first refund case,
    // SumPrice and DiscountMoney raise nothing and leave received at 5, and the charge comes out
    // as 95 next to 90 cash.
    const TMoneyCase cases[] = {
        {"discount and card: the rest is cash",
         false,
         {{"SumPrice", "100"}, {"DiscountMoney", "10"}, {"PosMoney", "30"}},
         "60",
         "60",
         "0",
         {"Get:GetMoney", "Get:GetMoney", "Get:GetMoney", "Pos:PosMoney"}},
        {"WeChat beyond the rest makes the cash negative",
         false,
         {{"SumPrice", "100"}, {"DiscountMoney", "10"}, {"PosMoney", "30"}, {"ETCMoney2", "70"}},
         "-10",
         "-10",
         "0",
         {"Get:GetMoney", "Get:GetMoney", "Get:GetMoney", "Pos:PosMoney", "Get:GetMoney", "Other:ETCMoney2"}},
        {"cash received gives change",
         false,
         {{"SumPrice", "58.5"}, {"GetMoney", "100"}},
         "58.5",
         "100",
         "41.5",
         {"Get:GetMoney", "Get:GetMoney"}},
        {"all paid by insurance: nothing received, the overpaid part handed back",
         false,
         {{"SumPrice", "50"}, {"YBMoney", "80"}, {"GetMoney", "0"}},
         "-30",
         "0",
         "30",
         {"Get:GetMoney", "Get:GetMoney", "Get:GetMoney"}},
        {"the same value again still raises",
         false,
         {{"PosMoney", "0"}, {"ETCMoney1", "0"}, {"ETCMoney3", "0"}},
         "0",
         "0",
         "0",
         {"Get:GetMoney", "Pos:PosMoney", "Get:GetMoney", "Other:ETCMoney1", "Get:GetMoney",
          "Other:ETCMoney3"}},
        {"four decimals, never cents",
         false,
         {{"SumPrice", "12.3456"}, {"DiscountMoney", "0.0001"}, {"ETCMoney1", "0.0050"}},
         "12.3405",
         "12.3405",
         "0",
         {"Get:GetMoney", "Get:GetMoney", "Get:GetMoney", "Other:ETCMoney1"}},
        {"refund: cash changes leave what was received alone",
         true,
         {{"GetMoney", "5"}, {"SumPrice", "100"}, {"DiscountMoney", "10"}},
         "90",
         "5",
         "95",
         {"Get:GetMoney"}},
        {"refund by card and Alipay",
         true,
         {{"SumPrice", "100"}, {"PosMoney", "30"}, {"ETCMoney3", "20.5"}},
         "49.5",
         "0",
         "49.5",
         {"Pos:PosMoney", "Other:ETCMoney3"}},
    };
    // Each case gets a fresh header, so no amounts or events carry over between cases.
    for (const TMoneyCase& c : cases) {
        SCOPED_TRACE(c.What);
        auto header = Header(c.Refund);
        EXPECT_EQ(header->ReturnFlag(), c.Refund);
        for (const TAssign& step : c.Steps)
            header->SetAsCurrency(QString::fromLatin1(step.Field), Money(step.Value));
        EXPECT_EQ(header->CashMoney(), Money(c.CashMoney));
        EXPECT_EQ(header->GetMoney(), Money(c.GetMoney));
        EXPECT_EQ(header->ChargeMoney(), Money(c.ChargeMoney));
        EXPECT_EQ(events, c.Events);
        // Discards the working row before the next case opens its own header.
        header->Cancel();
    }
}

TEST_F(ClinFeeMasterTest, AHandlerMayAssignAgainWhileTheRulesRun)
{
    auto header = Header(false);
    // The voice terminal's kind of handler: reads the amounts, and here also rounds the cash
    // received up to a whole yuan, which runs the GetMoney rule inside its own event.
    header->OnGetMoneyChange = [&](TDAField*) {
        events << QStringLiteral("Get");
        const rtl::Currency got = header->GetMoney();
        // Rounds up to a whole yuan on a raw value of ten-thousandths: 9.3 is 93000, plus 9999
        // gives 102999, divided by 10000 gives 10, times 10000 gives 100000, which is 10. A value
        // that is already whole, such as 100000, comes back unchanged.
        const rtl::Currency whole = rtl::Currency::FromRaw((got.Raw() + 9999) / 10000 * 10000);
        // Assigning only when the value differs ends the nesting. The inner event sees 10, makes
        // no new assignment, and so the journal holds exactly two "Get" entries.
        if (got != whole)
            header->SetGetMoney(whole);
    };
    header->SetSumPrice(Money("9.3"));
    EXPECT_EQ(header->CashMoney(), Money("9.3"));
    EXPECT_EQ(header->GetMoney(), Money("10"));
    EXPECT_EQ(header->ChargeMoney(), Money("0.7"));
    EXPECT_EQ(events, QStringList({"Get", "Get"}));
}

TEST_F(ClinFeeMasterTest, TheWorkingRecordNeverReachesTheServer)
{
    auto header = Header(false);
    header->SetFeeTypeID(10);
    header->SetYBID(77);
    header->SetETCType2(QStringLiteral("11"));
    header->SetSumPrice(Money("20"));
    // No fee ID is assigned before saving.
    EXPECT_EQ(header->ClinFeeID(), QString());
    // Save must neither send an apply to the adapter nor leave the record logging changes. The
    // fields set beforehand must survive it.
    header->Save();
    EXPECT_FALSE(header->LogChanges());
    EXPECT_EQ(Adapter().applyCalls, 0);
    EXPECT_EQ(header->FeeTypeID(), 10);
    EXPECT_EQ(header->YBID(), 77);
    EXPECT_EQ(header->ETCType2(), QStringLiteral("11"));
}
