// The inpatient service's routines over a recording data service: each procedure's name, its
// parameters in order with their values and client types (the byte 0, the text "0", the double
// date serial), the outputs read by name into the right result, a refusal reaching the caller;
// the settlement cancel's order of logs, procedure and hook, also when the server refuses; the
// reports of the print routines with their printers and preview; the admission card's switch;
// the smart-audit patient test; the shared patient list.

#include "tests/client/OzyClient_Hosp/HospServiceFixture.h"

#include "platform/rtl/DateTime.h"

#include <functional>

using namespace hospfix;

namespace {

using rtl::Currency;

// "Name=Type:Value", so that a wrong type shows as plainly as a wrong value.
QString Describe(const QString& AName, const rtl::Variant& AValue)
{
    // Puts the variant's type name between the name and the text, so the byte 0 and the text "0"
    // describe differently even though both show as 0.
    return AName + QLatin1Char('=') + QString::fromLatin1(AValue.typeName()) + QLatin1Char(':') +
           rtl::VarToStr(AValue);
}

// Keeps the order in which the adapter received the parameters, so comparing with a case's Sent
// list checks their order as well as their names, types and values.
QStringList Describe(const da::TDADataParameterArray& AParams)
{
    QStringList out;
    for (const da::TDADataParameter& p : AParams)
        out << Describe(p.Name, p.Value);
    return out;
}

// Gives the report name, then "preview" or "print", then "printer:" followed by the printer name
// (which stays empty when none is chosen), then each parameter name paired with the value at the
// same index.
QStringList Describe(const PrintedReport& AReport)
{
    QStringList out{AReport.Report, AReport.Preview ? QStringLiteral("preview") : QStringLiteral("print"),
                    QStringLiteral("printer:") + AReport.Printer};
    for (qsizetype i = 0; i < AReport.Names.size(); ++i)
        out << Describe(AReport.Names[i].toString(), AReport.Values.value(i));
    return out;
}

// A name with its value for an expected parameter; Value keeps exactly the variant type it was
// given, such as Byte0() or a QString.
struct In
{
    const char* Name;
    rtl::Variant Value;
};

// Describes the expected inputs through the same Describe as the received ones, so the two lists
// match line for line only when name, type and value all agree.
QStringList Params(std::initializer_list<In> AInputs)
{
    QStringList out;
    for (const In& in : AInputs)
        out << Describe(QString::fromLatin1(in.Name), in.Value);
    return out;
}

// Expected amounts are built as currency variants, the same type the routines send and return,
// because Same also compares types.
rtl::Variant Curr(const char* AText)
{
    return rtl::VarFromCurrency(Currency::Parse(QString::fromLatin1(AText)));
}

// The placeholder expected for an output-only parameter (ApplyID, BalanceID, AfterAdjust, SeqID):
// an unsigned char 0, which Same does not take as equal to an int 0.
rtl::Variant Byte0()
{
    return QVariant::fromValue(uchar(0));
}

// One row per service routine, shared by several tests. The first uses Answer, Result and Prints;
// the missing-output test uses MissingResult; the refusal test takes only rows with a Proc; the
// print-switch test takes only rows without one.
struct RoutineCase
{
    const char* Routine;
    // Wraps the routine so that every row returns a variant and is compared the same way.
    std::function<rtl::Variant(TOzyHospService&)> Call;
    QString Proc;                     // empty for a print routine
    QStringList Sent;                 // the procedure's parameters, described
    da::TDADataParameterArray Answer; // the outputs the server gives
    // Same checks the type as well as the value, so an empty variant matches only a routine that
    // returns nothing.
    rtl::Variant Result;              // with that answer (Empty: the routine has none)
    rtl::Variant MissingResult;       // with no output at all
    std::vector<QStringList> Prints;  // the reports handed over, described
};

// kFeeDate and kEndDate fall on the same day at different times and kBeginDate on an earlier day,
// so a swapped date argument shows up in the described parameters.
const QString kHospID = QStringLiteral("2026000017");
const QDateTime kFeeDate(QDate(2026, 5, 6), QTime(8, 15, 30));
const QDateTime kEndDate(QDate(2026, 5, 6), QTime(17, 30, 0));
const QDateTime kBeginDate(QDate(2026, 5, 1), QTime(0, 0, 0));

// Turns a routine with no result into a Call that always returns an empty variant.
template <class F> std::function<rtl::Variant(TOzyHospService&)> Void(F AF)
{
    return [AF](TOzyHospService& s) {
        AF(s);
        return rtl::Variant();
    };
}

// The four refund amounts joined, so that a swap of two shows.
QString Joined(Currency a, Currency b, Currency c, Currency d)
{
    // Joins the amounts with '/' in the order cash, pos, wx, zfb, the same order as the routine's
    // output arguments.
    return QStringList{a.ToString(), b.ToString(), c.ToString(), d.ToString()}.join(QLatin1Char('/'));
}

// Takes the settlement data and its XML because the FeeMasterCheck, FeeMasterTakeXml and
// FeeMasterCancel rows read them; op and office are the fixture user's ID and ward.
std::vector<RoutineCase> MakeRoutineCases(TCustomData* ASettlement, const QString& AXml)
{
    const QString op = QStringLiteral("0101"), office = QStringLiteral("2001");
    const QString list = QStringLiteral("31,32");
    return {
        {"AdviceExecuteList",
         [list](TOzyHospService& s) { return rtl::Variant(s.AdviceExecuteList(2, kHospID, kFeeDate, list)); },
         "Pro_Hosp_Advice_ExecuteList",
         Params({{"AdviceTypeID", 2},
                 {"FeeDate", rtl::DateTimeToSerial(kFeeDate)},
                 {"HospID", kHospID},
                 {"AdviceIDList", list},
                 {"OfficeID", office},
                 {"OpID", op}}),
         {{"Return_Value", 3}, {"ReturnText", QStringLiteral("药品库存不足")}},
         3,
         0,
         {}},
        {"ApplyMasterAdd",
         [list](TOzyHospService& s) {
             // Unlike FeeDate in the row above, which goes as a date serial, CheckDate is expected
             // as the date-time value itself.
             return rtl::Variant(s.ApplyMasterAdd(kHospID, 12, list, QStringLiteral("急"), kFeeDate, 1));
         },
         "Pro_Hosp_ApplyMaster_Add",
         Params({{"ApplyID", Byte0()},
                 {"HospID", kHospID},
                 {"GroupID", 12},
                 {"DetailIDList", list},
                 {"ApplyMemo", QStringLiteral("急")},
                 {"CheckDate", kFeeDate},
                 {"OfficeID", office},
                 {"OpID", op},
                 {"ApplySign", 1}}),
         {{"ApplyID", 501}},
         501,
         0,
         {}},
        {"ApplyMasterCheck",
         [list](TOzyHospService& s) {
             // An empty memo is sent as an empty string, and the negative ApplyID in the answer
             // comes back unchanged as the result.
             return rtl::Variant(s.ApplyMasterCheck(kHospID, 13, list, QString(), kEndDate, 0));
         },
         "Pro_Hosp_ApplyMaster_Check",
         Params({{"ApplyID", Byte0()},
                 {"HospID", kHospID},
                 {"GroupID", 13},
                 {"DetailIDList", list},
                 {"ApplyMemo", QString()},
                 {"CheckDate", kEndDate},
                 {"OfficeID", office},
                 {"OpID", op},
                 {"ApplySign", 0}}),
         {{"ApplyID", -2}},
         -2,
         0,
         {}},
        {"CreditAdjustAdd",
         [](TOzyHospService& s) {
             // The result is a currency variant, so MissingResult is currency zero and not the int
             // 0 used by the other rows.
             return rtl::VarFromCurrency(s.CreditAdjustAdd(kHospID, QStringLiteral("1"),
                                                           QStringLiteral("担保"),
                                                           Currency::Parse(QStringLiteral("500.0001"))));
         },
         "Pro_Hosp_CreditAdjust_Add",
         Params({{"HospID", kHospID},
                 {"AdjustType", QStringLiteral("1")},
                 {"AdjustMemo", QStringLiteral("担保")},
                 {"AdjustMoney", Curr("500.0001")},
                 {"AfterAdjust", Byte0()},
                 {"OfficeID", office},
                 {"OpID", op}}),
         {{"AfterAdjust", Curr("1500.0001")}},
         Curr("1500.0001"),
         Curr("0"),
         {}},
        {"FeeMasterBalance",
         [](TOzyHospService& s) { return rtl::Variant(s.FeeMasterBalance(kEndDate)); },
         "Pro_Hosp_FeeMaster_Balance",
         Params({{"OpID", op}, {"EndDate", kEndDate}, {"Memo", QString()}, {"BalanceID", Byte0()}}),
         {{"BalanceID", 42}},
         42,
         0,
         {{"住院收费缴款单.fr3", "preview", "printer:", Describe("BalanceID", 42)}}},
        {"PaymentBalance",
         [](TOzyHospService& s) { return rtl::Variant(s.PaymentBalance(kEndDate)); },
         "Pro_Hosp_Payment_Balance",
         Params({{"OpID", op}, {"EndDate", kEndDate}, {"Memo", QString()}, {"BalanceID", Byte0()}}),
         {{"BalanceID", 43}},
         43,
         0,
         {{"住院预收缴款单.fr3", "preview", "printer:", Describe("BalanceID", 43)}}},
        {"FeeDetailCancel",
         Void([](TOzyHospService& s) {
             // The cancelled quantity is passed as Currency and expected in CancelQuan as a
             // currency variant.
             s.FeeDetailCancel(9001, QStringLiteral("录错"), Currency::Parse(QStringLiteral("1.5")));
         }),
         "Pro_Hosp_FeeDetail_Cancel",
         Params({{"FeeDetailID", 9001},
                 {"OfficeID", office},
                 {"OpID", op},
                 {"CancelReason", QStringLiteral("录错")},
                 {"CancelQuan", Curr("1.5")}}),
         {},
         {},
         {},
         {}},
        {"FeeMasterCheck",
         Void([ASettlement](TOzyHospService& s) { s.FeeMasterCheck(ASettlement); }),
         "Pro_Hosp_FeeMaster_Check",
         Params({{"Xml", AXml}}),
         {},
         {},
         {},
         {}},
        {"FeeMasterTakeXml",
         [ASettlement](TOzyHospService& s) {
             // Preset so the test shows that the routine overwrites the argument: it becomes the
             // answered ID, or empty when the output is missing. The preset value is never sent,
             // because HospFeeID is expected as an empty string.
             QString hospFeeID = QStringLiteral("stale");
             s.FeeMasterTakeXml(ASettlement, hospFeeID);
             return rtl::Variant(hospFeeID);
         },
         "Pro_Hosp_FeeMaster_TakeXml",
         Params({{"HospFeeID", QString()}, {"Xml", AXml}}),
         {{"HospFeeID", QStringLiteral("Z2026050600003")}},
         QStringLiteral("Z2026050600003"),
         QString(),
         {}},
        {"FeeMasterCancel",
         Void([ASettlement](TOzyHospService& s) { s.FeeMasterCancel(ASettlement); }),
         "Pro_Hosp_FeeMaster_Cancel",
         Params({{"HospFeeID", QStringLiteral("Z2026050600001")}, {"OpID", op}}),
         {},
         {},
         {},
         {}},
        {"FeeMasterRtnCalc",
         [](TOzyHospService& s) {
             // The four amounts start at default Currency; the routine sends them as the text "0"
             // and sends true as CashFirstSign 1.
             Currency cash, pos, wx, zfb;
             s.FeeMasterRtnCalc(kHospID, QStringLiteral("P1,P2"), true,
                                Currency::Parse(QStringLiteral("88.8")), cash, pos, wx, zfb);
             return rtl::Variant(Joined(cash, pos, wx, zfb));
         },
         "Pro_Hosp_FeeMaster_RtnCalc",
         Params({{"HospID", kHospID},
                 {"PrepayIDList", QStringLiteral("P1,P2")},
                 {"CashFirstSign", 1},
                 {"RtnAmount", Curr("88.8")},
                 {"RtnCashAmount", QStringLiteral("0")},
                 {"RtnPosAmount", QStringLiteral("0")},
                 {"RtnWXAmount", QStringLiteral("0")},
                 {"RtnZFBAmount", QStringLiteral("0")}}),
         // Answered out of order, and one as text: each goes into its own argument as currency.
         {{"RtnZFBAmount", Curr("4.0004")},
          {"RtnWXAmount", QStringLiteral("3.5")},
          {"RtnCashAmount", Curr("1.25")},
          {"RtnPosAmount", Curr("2")}},
         Joined(Currency::Parse(QStringLiteral("1.25")), Currency::Parse(QStringLiteral("2")),
                Currency::Parse(QStringLiteral("3.5")), Currency::Parse(QStringLiteral("4.0004"))),
         Joined({}, {}, {}, {}),
         {}},
        {"FeeMasterRtnCalc without cash first",
         [](TOzyHospService& s) {
             // Only RtnPosAmount is answered here, so the other three outputs must stay at default
             // Currency, and the call with false must send CashFirstSign 0.
             Currency cash, pos, wx, zfb;
             s.FeeMasterRtnCalc(kHospID, QString(), false, Currency(), cash, pos, wx, zfb);
             return rtl::Variant(Joined(cash, pos, wx, zfb));
         },
         "Pro_Hosp_FeeMaster_RtnCalc",
         Params({{"HospID", kHospID},
                 {"PrepayIDList", QString()},
                 {"CashFirstSign", 0},
                 {"RtnAmount", Curr("0")},
                 {"RtnCashAmount", QStringLiteral("0")},
                 {"RtnPosAmount", QStringLiteral("0")},
                 {"RtnWXAmount", QStringLiteral("0")},
                 {"RtnZFBAmount", QStringLiteral("0")}}),
         {{"RtnPosAmount", Curr("7")}},
         Joined({}, Currency::Parse(QStringLiteral("7")), {}, {}),
         Joined({}, {}, {}, {}),
         {}},
        {"MedExecute",
         [list](TOzyHospService& s) { return rtl::Variant(s.MedExecute(list, QStringLiteral("2002"), 3)); },
         "Pro_Hosp_Med_Execute",
         Params({{"DetailIDList", list},
                 {"ApplyOfficeID", QStringLiteral("2002")},
                 {"ExecOfficeID", office},
                 {"BusinessType", 3},
                 {"OpID", op},
                 {"ApplyID", Byte0()}}),
         // The bill number comes back as a number and is handed on as its text.
         {{"ApplyID", 7788}},
         QStringLiteral("7788"),
         QString(),
         {}},
        {"OfficeChangeApply",
         Void([](TOzyHospService& s) { s.OfficeChangeApply(kHospID, QStringLiteral("2002")); }),
         "Pro_Hosp_OfficeChange_Apply",
         Params({{"HospID", kHospID}, {"InOfficeID", QStringLiteral("2002")}, {"OpID", op}}),
         {},
         {},
         {},
         {}},
        {"OfficeChangeAccept",
         Void([](TOzyHospService& s) { s.OfficeChangeAccept(kHospID); }),
         "Pro_Hosp_OfficeChange_Accept",
         Params({{"HospID", kHospID}, {"OfficeID", office}, {"OpID", op}}),
         {},
         {},
         {},
         {}},
        {"OfficeChangeCancel",
         Void([](TOzyHospService& s) { s.OfficeChangeCancel(kHospID); }),
         "Pro_Hosp_OfficeChange_Cancel",
         Params({{"HospID", kHospID}, {"OfficeID", office}, {"OpID", op}}),
         {},
         {},
         {},
         {}},
        {"PatientChangeSign",
         Void([](TOzyHospService& s) { s.PatientChangeSign(kHospID, 10); }),
         "Pro_Hosp_Patient_ChangeSign",
         Params({{"HospID", kHospID}, {"NewSign", 10}, {"OpID", op}}),
         {},
         {},
         {},
         {}},
        {"AdviceSeqGetID",
         [](TOzyHospService& s) { return rtl::Variant(s.AdviceSeqGetID(kHospID)); },
         "Pro_Hosp_Advice_Seq_GetID",
         Params({{"HospID", kHospID}, {"SeqID", Byte0()}}),
         // Another letter case: outputs are found by name ignoring it.
         {{"SEQID", 17}},
         17,
         0,
         {}},
        // The print routines run no procedure; "Hosp.PrintReg" is on here.
        {"PrintMedList",
         Void([list](TOzyHospService& s) {
             // The report's parameters show that OfficeID repeats the apply office "2002",
             // ExecOfficeID is the user's ward, and HospID goes empty.
             s.PrintMedList(QStringLiteral("7788"), list, QStringLiteral("2002"), 1, kBeginDate, kEndDate);
         }),
         {},
         {},
         {},
         {},
         {},
         {{"住院摆药单.fr3", "preview", "printer:", Describe("ApplyID", QStringLiteral("7788")),
           Describe("DetailIDList", list), Describe("ApplyOfficeID", QStringLiteral("2002")),
           Describe("ExecOfficeID", office), Describe("HospID", QString()),
           Describe("OfficeID", QStringLiteral("2002")), Describe("OpID", op), Describe("AdviceTypeID", 1),
           Describe("BeginDate", kBeginDate), Describe("EndDate", kEndDate)}}},
        {"PrintFeeBalance",
         Void([](TOzyHospService& s) { s.PrintFeeBalance(42); }),
         {},
         {},
         {},
         {},
         {},
         {{"住院收费缴款单.fr3", "preview", "printer:", Describe("BalanceID", 42)}}},
        {"PrintPaymentBalance",
         Void([](TOzyHospService& s) { s.PrintPaymentBalance(43); }),
         {},
         {},
         {},
         {},
         {},
         {{"住院预收缴款单.fr3", "preview", "printer:", Describe("BalanceID", 43)}}},
        {"PrintFeeInvoice",
         Void([](TOzyHospService& s) { s.PrintFeeInvoice(QStringLiteral("Z2026050600001")); }),
         {},
         {},
         {},
         {},
         {},
         {{"住院普通发票.fr3", "print", "printer:Invoice P",
           Describe("HospFeeID", QStringLiteral("Z2026050600001"))}}},
        {"PrintPrepay",
         Void([](TOzyHospService& s) { s.PrintPrepay(QStringLiteral("Y0007")); }),
         {},
         {},
         {},
         {},
         {},
         {{"住院预收单.fr3", "print", "printer:Prepay P", Describe("PayID", QStringLiteral("Y0007"))}}},
        {"PrintOtherPay",
         Void([](TOzyHospService& s) { s.PrintOtherPay(QStringLiteral("Y0008"), 2); }),
         {},
         {},
         {},
         {},
         {},
         {{"住院其他支付收款凭证.fr3", "print", "printer:Slip P", Describe("PayID", QStringLiteral("Y0008")),
           Describe("PaySign", 2)}}},
        {"PrintRegCard",
         Void([](TOzyHospService& s) { s.PrintRegCard(kHospID); }),
         {},
         {},
         {},
         {},
         {},
         {{"住院证.fr3", "print", "printer:", Describe("HospID", kHospID)}}},
    };
}

// Adds a settlement table with two invoices to the fixture, opens it through the inpatient
// service, and keeps its XML for the rows that send it.
class HospServiceTest : public HospServiceFixture
{
protected:
    void SetUp() override
    {
        HospServiceFixture::SetUp();
        // Switches the admission card on, so the PrintRegCard row expects its report.
        SetSysParams({{QStringLiteral("Hosp.PrintReg"), QStringLiteral("True")}});
        using da::TDADataType;
        schema.Tables.push_back(
            fake::Table(QStringLiteral("Hosp_FeeMaster"),
                        {fake::Field(QStringLiteral("HospFeeID"), TDADataType::datString, 20, true),
                         fake::Field(QStringLiteral("HospID"), TDADataType::datString, 10),
                         fake::Field(QStringLiteral("PayMoney"), TDADataType::datCurrency)}));
        // Two invoices for different patients; the cancel test moves to the second one, so its ID
        // can be told apart from the first.
        rows[QStringLiteral("Hosp_FeeMaster")] = {
            {QStringLiteral("Z2026050600001"), kHospID, Curr("12.5")},
            {QStringLiteral("Z2026050600002"), QStringLiteral("2026000018"), Curr("7")}};
        settlement = std::make_unique<TCustomData>(nullptr, &connection, QStringLiteral("OzyService_Hosp"),
                                                   QStringLiteral("Hosp_FeeMaster"));
        settlement->Open();
        // Both rows must load, or the XML check and the cancel test would be looking at different
        // data.
        ASSERT_EQ(settlement->RecordCount(), 2);
        xml = HospRecordXml(settlement.get());
        // The cursor is on the first row, so finding the second row's ID shows that the XML covers
        // all the rows and not only the current one.
        ASSERT_TRUE(xml.contains(QStringLiteral("Z2026050600002"))) << "every row goes";
    }
    void TearDown() override
    {
        settlement.reset();
        HospServiceFixture::TearDown();
    }
    // Built again on each call, so the lambdas capture the settlement and XML of this test run.
    std::vector<RoutineCase> RoutineCases() { return MakeRoutineCases(settlement.get(), xml); }
    // Requires the same meta type as well as the same value, so int 0 against byte 0, or a
    // currency against a plain number, fails.
    static bool Same(const rtl::Variant& a, const rtl::Variant& b)
    {
        return a.metaType() == b.metaType() && rtl::VarSameValue(a, b);
    }
    // Describes the reports in the order the printer received them.
    std::vector<QStringList> Prints() const
    {
        std::vector<QStringList> out;
        for (const PrintedReport& r : printed)
            out.push_back(Describe(r));
        return out;
    }

    std::unique_ptr<TCustomData> settlement; // positioned on its first row
    QString xml;
};

} // namespace

// Each row starts with no sent procedures, answers or prints, and its answer is stored only under
// its own procedure name. A procedure routine must run exactly one procedure, and a print routine
// none.
TEST_F(HospServiceTest, EachRoutineSendsItsProcedureReadsItsOutputAndPrintsItsReports)
{
    for (const RoutineCase& c : RoutineCases()) {
        SCOPED_TRACE(c.Routine);
        procs.Sent.clear();
        procs.Answers.clear();
        printed.clear();
        if (!c.Proc.isEmpty())
            procs.Answers[c.Proc] = c.Answer;
        const rtl::Variant result = c.Call(*service);
        EXPECT_TRUE(Same(result, c.Result)) << Describe("result", result).toStdString();
        if (c.Proc.isEmpty()) {
            EXPECT_TRUE(procs.Sent.empty());
        } else {
            // ASSERT stops the whole loop, so Sent[0] is never read when no procedure ran.
            ASSERT_EQ(procs.Sent.size(), 1u);
            EXPECT_EQ(procs.Sent[0].Name, c.Proc);
            EXPECT_EQ(Describe(procs.Sent[0].Inputs), c.Sent);
        }
        EXPECT_EQ(Prints(), c.Prints);
    }
}

// Rows with an empty Answer read no output and are skipped; for the rest the answer has only an
// unrelated output, so each routine must fall back to a zero or empty value of its own type.
TEST_F(HospServiceTest, AnOutputTheAnswerLacksReadsAsZeroOrEmpty)
{
    for (const RoutineCase& c : RoutineCases()) {
        if (c.Answer.empty())
            continue;
        SCOPED_TRACE(c.Routine);
        procs.Answers.clear();
        procs.Answers[c.Proc] = {{QStringLiteral("Result"), 7}};
        const rtl::Variant result = c.Call(*service);
        EXPECT_TRUE(Same(result, c.MissingResult)) << Describe("result", result).toStdString();
    }
}

// The refusal stays set for every call; print routines are skipped because they run no procedure.
// The empty printed list shows that the balance routines do not print once the server refuses.
TEST_F(HospServiceTest, ARefusalOfTheServerReachesTheCallerAndNothingPrints)
{
    procs.RefusalClass = QStringLiteral("EDatabaseError");
    procs.Refusal = QStringLiteral("患者状态已改变，不能操作！");
    for (const RoutineCase& c : RoutineCases()) {
        if (c.Proc.isEmpty())
            continue;
        SCOPED_TRACE(c.Routine);
        printed.clear();
        try {
            c.Call(*service);
            // Reached only when the routine returned without throwing.
            ADD_FAILURE() << "no exception";
        } catch (const remoting::EROServerException& e) {
            EXPECT_EQ(e.ClassName(), procs.RefusalClass);
            EXPECT_EQ(e.Message(), procs.Refusal);
        }
        EXPECT_TRUE(printed.empty());
    }
}

// Return_Value becomes the result, and ReturnText from the same output set stays readable through
// LastReturnText after the call.
TEST_F(HospServiceTest, TheReturnTextOfAnExecutionIsReadFromTheSameAnswer)
{
    procs.Answers[QStringLiteral("Pro_Hosp_Advice_ExecuteList")] = {
        {QStringLiteral("Return_Value"), 1}, {QStringLiteral("ReturnText"), QStringLiteral("无可执行医嘱")}};
    EXPECT_EQ(service->AdviceExecuteList(1, kHospID, kFeeDate, QStringLiteral("5")), 1);
    EXPECT_EQ(service->LastReturnText(), QStringLiteral("无可执行医嘱"));
}

namespace {

// Records the hook's calls into the fixture's event list, with the record the data is on.
struct HookRecorder
{
    // Points to the fixture's events, so hook calls interleave with the procedure and log lines.
    QStringList* Events;
    // A null data pointer still records the line "hook " without an ID.
    void operator()(TCustomData* AData) const
    {
        *Events << QStringLiteral("hook ") +
                       (AData ? AData->AsString(QStringLiteral("HospFeeID")) : QString());
    }
};

// Drops the "print " lines, so each case compares only logs, procedure and hook.
QStringList LogLines(const QStringList& AEvents)
{
    QStringList out;
    for (const QString& e : AEvents)
        if (!e.startsWith(QStringLiteral("print ")))
            out << e;
    return out;
}

} // namespace

// The log lines come before and after the procedure; on refusal the procedure line is last, with
// no success log and no hook.
TEST_F(HospServiceTest, ACancelledSettlementIsLoggedAroundTheProcedureThenTheHookIsCalled)
{
    struct Case
    {
        const char* Name;
        bool Refused;
        bool HookSet;
        QStringList Events;
    };
    const Case cases[] = {
        {"with the hook",
         false,
         true,
         {"log 消息/0 正在取消住院收费|Z2026050600002", "proc Pro_Hosp_FeeMaster_Cancel",
          "log 消息/1 取消住院收费成功|Z2026050600002", "hook Z2026050600002"}},
        {"without the hook",
         false,
         false,
         {"log 消息/0 正在取消住院收费|Z2026050600002", "proc Pro_Hosp_FeeMaster_Cancel",
          "log 消息/1 取消住院收费成功|Z2026050600002"}},
        {"refused",
         true,
         true,
         {"log 消息/0 正在取消住院收费|Z2026050600002", "proc Pro_Hosp_FeeMaster_Cancel"}},
    };
    // The log's entries join the events as they are written: "log <type>/<code> <text>" (the log
    // announces its entries while the application runs).
    AppCore->SetState(asRunning);
    // Writes each announced entry as "log type/code text".
    TObserver logObserver([this](QObject* ASender) {
        const auto* info = qobject_cast<TLogInfo*>(ASender);
        // On a sender that is not log information, the test fails and this lambda returns without
        // adding a line.
        ASSERT_NE(info, nullptr);
        events
            << QStringLiteral("log %1/%2 %3").arg(LogTypeName(info->LogType)).arg(info->Code).arg(info->Text);
    });
    AppCore->Logger()->LogSubject()->Attach(&logObserver);
    // The log lines carry the second invoice's ID too, which shows they come from the current
    // record.
    settlement->Next(); // the hook gets the data on the cancelled invoice
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        events.clear();
        // Cleared for the cases that are not refused, because procs keeps its last refusal between
        // cases.
        procs.Refusal = c.Refused ? QStringLiteral("发票已作废") : QString();
        // An empty THospFeeHook leaves the unit without a hook, which covers the case where no
        // hook is set.
        HospUnit->OnHospFeeCancelled = c.HookSet ? THospFeeHook(HookRecorder{&events}) : THospFeeHook();
        if (c.Refused)
            EXPECT_THROW(service->FeeMasterCancel(settlement.get()), remoting::EROServerException);
        else
            service->FeeMasterCancel(settlement.get());
        EXPECT_EQ(LogLines(events), c.Events);
    }
    // Detached before logObserver goes out of scope, so the subject is left without the local
    // observer.
    AppCore->Logger()->LogSubject()->Detach(&logObserver);
}

TEST_F(HospServiceTest, TheAdmissionCardPrintsOnlyWhileItsSwitchIsOnReadAnewEachTime)
{
    struct Case
    {
        const char* Value; // "Hosp.PrintReg"; nullptr: no row (default true)
        bool Prints;
    };
    // With no row the card prints; "0" and "False" turn it off, while "1" and "True" turn it on.
    const Case cases[] = {{nullptr, true}, {"False", false}, {"True", true}, {"0", false}, {"1", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Value ? c.Value : "-");
        std::vector<QVector<rtl::Variant>> params;
        if (c.Value)
            params.push_back({QStringLiteral("Hosp.PrintReg"), QString::fromLatin1(c.Value)});
        // The parameters are replaced before every call, so a routine that kept an earlier value
        // would fail a later case.
        SetSysParams(params);
        printed.clear();
        service->PrintRegCard(kHospID);
        // ASSERT, so printed[0] is read only when exactly one report was handed over.
        ASSERT_EQ(printed.size(), c.Prints ? 1u : 0u);
        if (c.Prints) {
            EXPECT_EQ(printed[0].Report, QStringLiteral("住院证.fr3"));
            EXPECT_FALSE(printed[0].Preview);
        }
    }
}

TEST_F(HospServiceTest, TheOtherPrintsPrintWhateverTheAdmissionCardSwitchSays)
{
    // The admission card switch and two more switches are all set to False.
    SetSysParams({{QStringLiteral("Hosp.PrintReg"), QStringLiteral("False")},
                  {QStringLiteral("Hosp.FeePrint"), QStringLiteral("False")},
                  {QStringLiteral("Hosp.PaymentPrint"), QStringLiteral("False")}});
    // Each print routine other than PrintRegCard must still hand over exactly one report.
    for (const RoutineCase& c : RoutineCases()) {
        if (!c.Proc.isEmpty() || QString::fromLatin1(c.Routine) == QStringLiteral("PrintRegCard"))
            continue;
        SCOPED_TRACE(c.Routine);
        printed.clear();
        c.Call(*service);
        EXPECT_EQ(printed.size(), 1u);
    }
}

// The printer records the report and then throws. Each balance routine must still return its ID,
// and the failure text must reach the log.
TEST_F(HospServiceTest, AHandInKeepsItsNumberWhenItsSheetFailsToPrint)
{
    printFailure = QStringLiteral("打印机未就绪");
    procs.Answers[QStringLiteral("Pro_Hosp_FeeMaster_Balance")] = {{QStringLiteral("BalanceID"), 51}};
    procs.Answers[QStringLiteral("Pro_Hosp_Payment_Balance")] = {{QStringLiteral("BalanceID"), 52}};
    EXPECT_EQ(service->FeeMasterBalance(kEndDate), 51);
    EXPECT_EQ(service->PaymentBalance(kEndDate), 52);
    EXPECT_EQ(printed.size(), 2u);
    EXPECT_TRUE(LastLogText().contains(printFailure)) << LastLogText().toStdString();
}

// With no report printer set, the routine throws rtl::Exception instead of returning quietly.
TEST_F(HospServiceTest, WithoutAReportPrinterAPrintRoutineRaises)
{
    SetHospReportPrinter({});
    EXPECT_THROW(service->PrintFeeInvoice(QStringLiteral("Z1")), rtl::Exception);
}

TEST_F(HospServiceTest, ASmartAuditPatientIsTypeTwoOrSixOnTheListsCurrentRecordWhateverNumberIsAsked)
{
    // The list's current patient decides; the number passed is never looked at.
    const int types[] = {0, 1, 2, 3, 5, 6, 7, 10, 26, 60};
    // Row i gets the ID "20260000" with i+10 appended, so row 2 is "2026000012" and has type 2.
    std::vector<QVector<rtl::Variant>> patients;
    for (int i = 0; i < int(std::size(types)); ++i)
        patients.push_back(
            PatientRow(QStringLiteral("20260000%1").arg(i + 10), QStringLiteral("2001"), 1, types[i]));
    SetPatients(patients);
    TcdHospPatient* list = service->Patient();
    // Asked about the type-2 patient's ID while the list is not open, the answer is still false.
    EXPECT_FALSE(service->IsZNSHPatient(QStringLiteral("2026000012"))) << "no list open, no current patient";
    list->OpenByOffice(QStringLiteral("2001"), kBeginDate, kEndDate);
    ASSERT_EQ(list->RecordCount(), int(std::size(types)));
    list->First();
    for (const int type : types) {
        SCOPED_TRACE(type);
        const bool expected = type == 2 || type == 6;
        // The current ID, another row's ID and an empty string all give the same answer for the
        // current record.
        for (const QString& asked : {list->GetHospID(), QStringLiteral("2026000010"), QString()})
            EXPECT_EQ(service->IsZNSHPatient(asked), expected) << asked.toStdString();
        list->Next();
    }
}

// Two calls return the same list, which the service parents and which is bound to Hosp_Patient on
// OzyService_Hosp.
TEST_F(HospServiceTest, ThePatientListIsMadeOnceOwnedByTheService)
{
    TcdHospPatient* first = service->GetHospPatient();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(service->Patient(), first);
    EXPECT_EQ(first->parent(), service);
    EXPECT_EQ(first->LogicalName(), QStringLiteral("Hosp_Patient"));
    EXPECT_EQ(first->ServiceName(), QStringLiteral("OzyService_Hosp"));
}
