// The inpatient module's plug-in points: the settlement pre-handler registry (appended, the last
// match wins), the unit's start-up and shut-down of that state, the "call if filled" routines of
// every slot and hook (skipped when empty, run once when filled), the smart audit's verdict and
// its patient guard.

#include "tests/client/OzyClient_Hosp/HospServiceFixture.h"

using namespace hospfix;

namespace {

// Stand-in pre-handlers: each leaves its number in g_lastHandler.
int g_lastHandler = 0;
// Exercises the inpatient unit's plug-in state in three groups. The registry tests start and stop
// the unit themselves and check that handlers registered per settlement type keep their order,
// that a lookup returns the latest handler for its type, and that after shut-down lookups find
// nothing and registering throws. The slot tests use the service fixture and one TestPlugin that
// implements every plug-in interface and records each call as text, so FillSlots can point every
// slot and hook at it or clear them all at once. The With… and Call… helpers must return false and
// record nothing while their slot is empty, and return true with exactly one record once it is
// filled; the audit helpers return the plug-in's verdict and pass when nothing is there to ask.
bool HandlerA(TcvHospFeeDialog*)
{
    g_lastHandler = 1;
    return true;
}
bool HandlerB(TcvHospFeeDialog*)
{
    g_lastHandler = 2;
    return false;
}
bool HandlerC(TcvHospFeeDialog*)
{
    g_lastHandler = 3;
    return true;
}

} // namespace

TEST(HospFeeHandlers, TheLastHandlerRegisteredForATypeWinsAndOtherTypesFindNone)
{
    // This suite has no fixture, so the unit is started here and finalized at the end of the test.
    InitializeOzyClient_Hosp();
    ASSERT_NE(HospUnit, nullptr);
    struct Registration
    {
        int Type;
        THospFeeHandler Handler;
    };
    // Type 10 is registered twice, HandlerA then HandlerB, and type 6 once; lookups must give
    // HandlerB for 10, HandlerC for 6 and null for the unregistered types 1, 100 and 0.
    const Registration registrations[] = {{10, HandlerA}, {6, HandlerC}, {10, HandlerB}};
    for (const Registration& r : registrations)
        RegisterHospFeeHandler(r.Type, r.Handler);

    struct Case
    {
        int Type;
        THospFeeHandler Expected;
    };
    const Case cases[] = {{10, HandlerB}, {6, HandlerC}, {1, nullptr}, {100, nullptr}, {0, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Type);
        EXPECT_EQ(FindHospFeeHandler(c.Type), c.Expected);
    }
    // Nothing was replaced: every registration keeps its row, as decimal text.
    ASSERT_EQ(HospUnit->HospFeeHandlers.size(), std::size(registrations));
    QStringList texts;
    for (const THospFeeHandlerRow& row : HospUnit->HospFeeHandlers)
        texts << row.Text;
    EXPECT_EQ(texts, (QStringList{"10", "6", "10"}));
    // Reset first, so the value read afterwards can only come from the handler just called:
    // HandlerB sets 2 and returns false, which shows the lookup returned that function itself.
    g_lastHandler = 0;
    EXPECT_FALSE(FindHospFeeHandler(10)(nullptr));
    EXPECT_EQ(g_lastHandler, 2);

    // After shut-down HospUnit is null, lookups return null and registering throws rtl::Exception;
    // none of these creates new state.
    FinalizeOzyClient_Hosp();
    EXPECT_EQ(HospUnit, nullptr);
    EXPECT_EQ(FindHospFeeHandler(10), nullptr) << "nothing outlives the unit";
    EXPECT_THROW(RegisterHospFeeHandler(10, HandlerA), rtl::Exception);
}

// Whatever an earlier test registered, a newly started unit has no handler rows, no fee hooks and
// skip-audit off.
TEST(HospFeeHandlers, AFreshUnitStartsEmptyWithoutHooks)
{
    InitializeOzyClient_Hosp();
    ASSERT_NE(HospUnit, nullptr);
    EXPECT_TRUE(HospUnit->HospFeeHandlers.empty());
    EXPECT_FALSE(HospUnit->OnHospFeeCancelled);
    EXPECT_FALSE(HospUnit->OnHospFeeTaken);
    EXPECT_FALSE(HospUnit->SkipAdviceAudit);
    EXPECT_EQ(FindHospFeeHandler(10), nullptr);
    FinalizeOzyClient_Hosp();
}

namespace {

// One plug-in for every slot; each call appends "<method> <argument>" to Calls.
class TestPlugin : public IVoiceHospPrepay,
                   public IVoiceHospFee,
                   public IMisPosHospPrepay,
                   public IMisPosHospFee,
                   public IDIHHospAdviceMedExec,
                   public IZNSHHospAdviceAudit
{
public:
    // Each entry is the method name followed by the arguments the tests check; the expected texts
    // show a bool argument written as 1 or 0.
    QStringList Calls;
    // Returned by every audit method, so a test can make the smart audit approve or refuse.
    bool Verdict = true;

    void ShowOperator() override { Calls << QStringLiteral("ShowOperator"); }
    void ShowPatient(TCustomData*) override { Calls << QStringLiteral("ShowPatient"); }
    void PayMoneyChanged(TCustomData*) override { Calls << QStringLiteral("PayMoneyChanged"); }
    void PrepayFinished(TCustomData*, bool OK) override
    {
        Calls << QStringLiteral("PrepayFinished %1").arg(OK);
    }
    void FeeStarted(TCustomData*) override { Calls << QStringLiteral("FeeStarted"); }
    void DiscountMoneyChanged(TCustomData*) override {}
    void PrepayMoneyChanged(TCustomData*) override {}
    void GetMoneyChanged(TCustomData*) override {}
    void FeeFinished(TCustomData*, bool OK) override { Calls << QStringLiteral("FeeFinished %1").arg(OK); }
    void PosPay(TCustomData*, const QString& OrderNo, QString& TranID) override
    {
        Calls << QStringLiteral("PosPay ") + OrderNo;
        // Sets the out parameter so the caller gets a non-empty transaction id; the tests check
        // only the recorded order number.
        TranID = QStringLiteral("T1");
    }
    void PosPaid(const QString& HospID, const QString& PayID, int Flag) override
    {
        Calls << QStringLiteral("PosPaid %1 %2 %3").arg(HospID, PayID).arg(Flag);
    }
    void PosReverse(TCustomData*) override { Calls << QStringLiteral("PosReverse"); }
    void PosQuery(TCustomData*) override { Calls << QStringLiteral("PosQuery"); }
    void PosConfirm(TCustomData*) override { Calls << QStringLiteral("PosConfirm"); }
    void MedExecuted(const QString& ApplyOfficeID, int ApplyID) override
    {
        Calls << QStringLiteral("MedExecuted %1 %2").arg(ApplyOfficeID).arg(ApplyID);
    }
    bool AuditAdvice(const QString& HospID, TCustomData*) override
    {
        Calls << QStringLiteral("AuditAdvice ") + HospID;
        return Verdict;
    }
    void ItemsCancelled(TCustomData*) override { Calls << QStringLiteral("ItemsCancelled"); }
    bool AuditApply(const QString&, TCustomData*) override { return Verdict; }
    void AdviceExecuted(const QString&, const QString&, const QDateTime&) override {}
    bool AuditDischarge(const QString& HospID) override
    {
        Calls << QStringLiteral("AuditDischarge ") + HospID;
        return Verdict;
    }
    void ShowAudit(const QString&) override {}
};

class HospSlotsTest : public HospServiceFixture
{
protected:
    // Fills every slot of the service with the one plug-in, or empties them.
    void FillSlots(bool AFill)
    {
        // All six interface slots and all three hooks are set together, so a case sees only its
        // own record because it calls only its own slot.
        service->VoiceHospPrepay = AFill ? &plugin : nullptr;
        service->VoiceHospFee = AFill ? &plugin : nullptr;
        service->MisPosHospPrepay = AFill ? &plugin : nullptr;
        service->MisPosHospFee = AFill ? &plugin : nullptr;
        service->DIHHospAdviceMedExec = AFill ? &plugin : nullptr;
        service->ZNSHHospAdviceAudit = AFill ? &plugin : nullptr;
        if (AFill) {
            // OnRecipeReview belongs to the service and the two fee hooks to the unit; all three
            // append to the one plugin's Calls.
            service->OnRecipeReview = [this](TCustomData*) {
                plugin.Calls << QStringLiteral("OnRecipeReview");
            };
            HospUnit->OnHospFeeCancelled = [this](TCustomData*) {
                plugin.Calls << QStringLiteral("Cancelled");
            };
            HospUnit->OnHospFeeTaken = [this](TCustomData*) { plugin.Calls << QStringLiteral("Taken"); };
        } else {
            service->OnRecipeReview = {};
            HospUnit->OnHospFeeCancelled = {};
            HospUnit->OnHospFeeTaken = {};
        }
    }
    // One plug-in serves every slot, so records from all slots land in a single list.
    TestPlugin plugin;
};

struct SlotCase
{
    const char* Slot;
    // Returns the helper's own result, which is true only when the slot was filled and its body
    // ran.
    std::function<bool()> Call;
    const char* Expected; // what the plug-in records when the slot is filled
};

std::vector<SlotCase> SlotCases()
{
    return {
        {"VoiceHospPrepay",
         [] { return WithVoiceHospPrepay([](IVoiceHospPrepay& p) { p.PrepayFinished(nullptr, true); }); },
         "PrepayFinished 1"},
        {"VoiceHospFee",
         [] { return WithVoiceHospFee([](IVoiceHospFee& p) { p.FeeFinished(nullptr, false); }); },
         "FeeFinished 0"},
        {"MisPosHospPrepay",
         [] {
             return WithMisPosHospPrepay([](IMisPosHospPrepay& p) {
                 p.PosPaid(QStringLiteral("2026000017"), QStringLiteral("Y1"), 1);
             });
         },
         "PosPaid 2026000017 Y1 1"},
        {"MisPosHospFee",
         [] {
             return WithMisPosHospFee([](IMisPosHospFee& p) {
                 QString tranID;
                 p.PosPay(nullptr, QStringLiteral("3Y2"), tranID);
             });
         },
         "PosPay 3Y2"},
        {"DIHHospAdviceMedExec",
         [] {
             return WithDIHHospAdviceMedExec(
                 [](IDIHHospAdviceMedExec& p) { p.MedExecuted(QStringLiteral("2002"), 7788); });
         },
         "MedExecuted 2002 7788"},
        {"OnRecipeReview", [] { return CallOnRecipeReview(nullptr); }, "OnRecipeReview"},
        {"OnHospFeeCancelled", [] { return CallOnHospFeeCancelled(nullptr); }, "Cancelled"},
        {"OnHospFeeTaken", [] { return CallOnHospFeeTaken(nullptr); }, "Taken"},
    };
}

} // namespace

// Slots are emptied and refilled before every case, so each case starts from the same state;
// exactly one record when filled shows the body ran once and no other slot fired.
TEST_F(HospSlotsTest, EachSlotAndHookIsSkippedWhileEmptyAndCalledOnceWhenFilled)
{
    for (const SlotCase& c : SlotCases()) {
        SCOPED_TRACE(c.Slot);
        FillSlots(false);
        plugin.Calls.clear();
        EXPECT_FALSE(c.Call());
        EXPECT_TRUE(plugin.Calls.isEmpty());

        FillSlots(true);
        EXPECT_TRUE(c.Call());
        EXPECT_EQ(plugin.Calls, QStringList{QString::fromUtf8(c.Expected)});
    }
}

TEST_F(HospSlotsTest, WithoutTheServiceEveryCallIsSkipped)
{
    FillSlots(true);
    // With the global service pointer cleared, every service slot helper must skip its call even
    // though the slots are filled.
    OzyHospService = nullptr;
    for (const SlotCase& c : SlotCases()) {
        const QString slot = QString::fromLatin1(c.Slot);
        if (slot.startsWith(QStringLiteral("OnHospFee")))
            continue; // the hooks live in the unit, not in the service
        SCOPED_TRACE(c.Slot);
        plugin.Calls.clear();
        EXPECT_FALSE(c.Call());
        EXPECT_TRUE(plugin.Calls.isEmpty());
    }
    // Without a service the audit helper answers true, the same pass an empty slot gives, and the
    // body's false does not count.
    EXPECT_TRUE(WithZNSHHospAdviceAudit([](IZNSHHospAdviceAudit&) { return false; }));
    OzyHospService = service;
}

TEST_F(HospSlotsTest, TheAuditsVerdictStandsAndAnEmptySlotPasses)
{
    struct Case
    {
        bool Filled;
        bool Verdict;
        bool Passed;
    };
    // An empty slot passes without a call, a filled slot that approves passes, and a filled slot
    // that refuses fails; the count check shows the verdict came from one real AuditDischarge.
    const Case cases[] = {{false, false, true}, {true, true, true}, {true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Filled << "/" << c.Verdict);
        FillSlots(c.Filled);
        plugin.Verdict = c.Verdict;
        plugin.Calls.clear();
        EXPECT_EQ(WithZNSHHospAdviceAudit(
                      [](IZNSHHospAdviceAudit& a) { return a.AuditDischarge(QStringLiteral("2026000017")); }),
                  c.Passed);
        EXPECT_EQ(plugin.Calls.size(), c.Filled ? 1 : 0);
    }
}

TEST_F(HospSlotsTest, ThePatientAuditAsksOnlyForSmartAuditPatients)
{
    // The four patients differ only in the last PatientRow argument; by the cases below, only the
    // values 2 and 6 make the audit ask.
    SetPatients({PatientRow(QStringLiteral("2026000001"), QStringLiteral("2001"), 1, 1),
                 PatientRow(QStringLiteral("2026000002"), QStringLiteral("2001"), 1, 2),
                 PatientRow(QStringLiteral("2026000006"), QStringLiteral("2001"), 1, 6),
                 PatientRow(QStringLiteral("2026000010"), QStringLiteral("2001"), 1, 10)});
    TcdHospPatient* list = service->Patient();
    list->OpenByOffice(QStringLiteral("2001"), QDateTime::currentDateTime(), QDateTime::currentDateTime());
    ASSERT_EQ(list->RecordCount(), 4);
    FillSlots(true);
    // A refusing verdict makes an asked patient fail, so the result alone shows whether the
    // plug-in was asked, and the call count confirms it.
    plugin.Verdict = false;
    struct Case
    {
        const char* HospID;
        bool Asked;
    };
    const Case cases[] = {
        {"2026000001", false}, {"2026000002", true}, {"2026000006", true}, {"2026000010", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.HospID);
        ASSERT_TRUE(list->Locate(QStringLiteral("HospID"), QString::fromLatin1(c.HospID)));
        plugin.Calls.clear();
        const bool passed = WithZNSHPatientAudit(QString::fromLatin1(c.HospID), [](IZNSHHospAdviceAudit& a) {
            return a.AuditAdvice(QStringLiteral("asked"), nullptr);
        });
        EXPECT_EQ(passed, !c.Asked) << "a patient who is not asked passes";
        EXPECT_EQ(plugin.Calls.size(), c.Asked ? 1 : 0);
    }
}
