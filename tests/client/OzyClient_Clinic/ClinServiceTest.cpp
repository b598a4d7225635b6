// The outpatient service's routines over a recording data service: each procedure's name, its
// parameters in order with their values and types (the in/out parameters' start values
// included), the outputs read by name, a missing output read as 0 or '', a server refusal
// reaching the caller unchanged; the reports each print routine hands over; the invoice
// switches read on every call; a hand-in's number surviving a failed print.

#include "tests/client/OzyClient_Clinic/ClinServiceFixture.h"

#include <functional>

using namespace clinfix;

namespace {

using rtl::Currency;

// "Name=Type:Value", so that a wrong type shows as plainly as a wrong value.
QString Describe(const QString& AName, const rtl::Variant& AValue)
{
    // Builds, for example, "BalanceID=" + the variant's type name + ":42", so an int and the text
    // "42" describe differently.
    return AName + QLatin1Char('=') + QString::fromLatin1(AValue.typeName()) + QLatin1Char(':') +
           rtl::VarToStr(AValue);
}

// Keeps the parameters in order, so the same parameters sent in another order fail the comparison.
QStringList Describe(const da::TDADataParameterArray& AParams)
{
    QStringList out;
    for (const da::TDADataParameter& p : AParams)
        out << Describe(p.Name, p.Value);
    return out;
}

// The first three entries are the report name, "preview" or "print", and "printer:" with the
// printer name. After them comes one Name=Type:Value entry per parameter name, paired by index
// with the values.
QStringList Describe(const PrintedReport& AReport)
{
    QStringList out{AReport.Report, AReport.Preview ? QStringLiteral("preview") : QStringLiteral("print"),
                    QStringLiteral("printer:") + AReport.Printer};
    for (qsizetype i = 0; i < AReport.Names.size(); ++i)
        out << Describe(AReport.Names[i].toString(), AReport.Values.value(i));
    return out;
}

struct In
{
    const char* Name;
    rtl::Variant Value;
};

// Gives the expected parameters in the same format that Describe produces for the sent ones, so a
// test compares two string lists.
QStringList Params(std::initializer_list<In> AInputs)
{
    QStringList out;
    for (const In& in : AInputs)
        out << Describe(QString::fromLatin1(in.Name), in.Value);
    return out;
}

// One row of the routine table. The print routines leave Proc, Sent, Answer, Result and
// MissingResult empty.
struct RoutineCase
{
    const char* Routine;
    // Returns the routine's result as a variant. Void wraps the routines that return nothing, so
    // they yield an Empty variant.
    std::function<rtl::Variant(TOzyClinService&)> Call;
    QString Proc;                     // empty for a print routine
    QStringList Sent;                 // the procedure's parameters, described
    da::TDADataParameterArray Answer; // the outputs the server gives
    rtl::Variant Result;              // with that answer (Empty: the routine has none)
    // The result expected when the answer lacks the output or gives it as null, for example
    // Curr("0") for a currency or QString() for a ClinID.
    rtl::Variant MissingResult;       // with no output at all
    std::vector<QStringList> Prints;  // the reports handed over with the answer, described
};

const QString kClinID = QStringLiteral("202605060001");
const QDateTime kEndDate(QDate(2026, 5, 6), QTime(17, 30, 0));

// Parses the text into a currency variant, so that Same compares both the currency type and the
// value.
rtl::Variant Curr(const char* AText)
{
    return rtl::VarFromCurrency(Currency::Parse(QString::fromLatin1(AText)));
}

// Discards the routine's return and yields an Empty variant, which matches the Result `{}` given
// for these rows.
template <class F> std::function<rtl::Variant(TOzyClinService&)> Void(F AF)
{
    return [AF](TOzyClinService& s) {
        AF(s);
        return rtl::Variant();
    };
}

// `op` and `office` are the fixture user's ID and office. The expected parameters include each
// in/out parameter with its start value, such as SumPrice 0 or Memo empty.
std::vector<RoutineCase> RoutineCases()
{
    const QString op = QStringLiteral("0101"), office = QStringLiteral("0301");
    const QString list = QStringLiteral("31,32");
    const QString fee = QStringLiteral("F2026050600017");
    return {
        {"FeeBalance",
         [](TOzyClinService& s) { return rtl::Variant(s.FeeBalance(kEndDate)); },
         "Pro_Clin_Fee_Balance",
         Params({{"OpID", op}, {"EndDate", kEndDate}, {"Memo", QString()}, {"BalanceID", 0}}),
         {{"BalanceID", 42}},
         42,
         0,
         {{"门诊收费缴款单.fr3", "preview", "printer:", Describe("BalanceID", 42)}}},
        {"RegBalance",
         [](TOzyClinService& s) { return rtl::Variant(s.RegBalance(kEndDate)); },
         "Pro_Clin_Reg_Balance",
         Params({{"OpID", op}, {"EndDate", kEndDate}, {"Memo", QString()}, {"BalanceID", 0}}),
         {{"BalanceID", 43}},
         43,
         0,
         {{"门诊挂号缴款单.fr3", "preview", "printer:", Describe("BalanceID", 43)}}},
        {"CalcRecipePrice",
         [list](TOzyClinService& s) { return rtl::VarFromCurrency(s.CalcRecipePrice(kClinID, list)); },
         "Pro_Clin_Fee_CalcRecipePrice",
         Params({{"ClinID", kClinID}, {"RecipeIDList", list}, {"SumPrice", 0}}),
         {{"SumPrice", Curr("123.4567")}},
         Curr("123.4567"),
         Curr("0"),
         {}},
        {"CalcDiscount",
         [list](TOzyClinService& s) {
             // The expected parameters show the empty card number sent as an empty string. The
             // answer's 0.0050 and the expected 0.005 are the same currency value.
             return rtl::VarFromCurrency(s.CalcDiscount(kClinID, list, QString(), 3));
         },
         "Pro_Clin_Fee_CalcDiscount",
         Params({{"ClinID", kClinID},
                 {"RecipeIDList", list},
                 {"CardNum", QString()},
                 {"FeeTypeID", 3},
                 {"Discount", 0}}),
         {{"Discount", Curr("0.0050")}},
         Curr("0.005"),
         Curr("0"),
         {}},
        {"FeeTakeCheckBefore",
         Void([list](TOzyClinService& s) { s.FeeTakeCheckBefore(kClinID, list); }),
         "Pro_Clin_Fee_TakeCheck_Before",
         Params({{"ClinID", kClinID}, {"RecipeIDList", list}}),
         {},
         {},
         {},
         {}},
        {"RecMasterLock",
         Void([list](TOzyClinService& s) { s.RecMasterLock(kClinID, list); }),
         "Pro_Clin_RecMaster_Lock",
         Params({{"ClinID", kClinID}, {"RecipeIDList", list}}),
         {},
         {},
         {},
         {}},
        {"RecMasterUnLock",
         Void([list](TOzyClinService& s) { s.RecMasterUnLock(kClinID, list); }),
         "Pro_Clin_RecMaster_UnLock",
         Params({{"ClinID", kClinID}, {"RecipeIDList", list}}),
         {},
         {},
         {},
         {}},
        {"FeeReturnApply",
         Void([fee](TOzyClinService& s) { s.FeeReturnApply(fee, 0); }),
         "Pro_Clin_Fee_ReturnApply",
         Params({{"ClinFeeID", fee}, {"WholeReturn", 0}, {"OpID", op}}),
         {},
         {},
         {},
         {}},
        {"FeeDetailReturnCheck",
         Void([fee](TOzyClinService& s) { s.FeeDetailReturnCheck(fee); }),
         "Pro_Clin_FeeDetail_Return_Check",
         Params({{"ClinFeeID", fee}}),
         {},
         {},
         {},
         {}},
        {"CalcReturnPrice",
         [fee](TOzyClinService& s) { return rtl::VarFromCurrency(s.CalcReturnPrice(fee)); },
         "Pro_Clin_Fee_CalcReturnPrice",
         Params({{"ClinFeeID", fee}, {"SumPrice", 0}}),
         {{"SumPrice", Curr("-18.0001")}},
         Curr("-18.0001"),
         Curr("0"),
         {}},
        {"CalcReturnDiscount",
         [fee](TOzyClinService& s) { return rtl::VarFromCurrency(s.CalcReturnDiscount(fee)); },
         "Pro_Clin_Fee_CalcReturnDiscount",
         Params({{"ClinFeeID", fee}, {"DiscountMoney", 0}}),
         // Another letter case: outputs are found by name ignoring it.
         {{"DISCOUNTMONEY", Curr("2.5")}},
         Curr("2.5"),
         Curr("0"),
         {}},
        {"FeePrintAfter",
         Void([fee](TOzyClinService& s) { s.FeePrintAfter(fee); }),
         "Pro_Clin_Fee_Print_After",
         Params({{"ClinFeeID", fee}}),
         {},
         {},
         {},
         {}},
        {"CalcPrintTimes",
         [fee](TOzyClinService& s) { return rtl::Variant(s.CalcPrintTimes(fee)); },
         "Pro_Clin_Fee_CalcPrintTimes",
         Params({{"ClinFeeID", fee}, {"PrintTimes", 0}}),
         // A number the server sends as text still reads as the integer.
         {{"PrintTimes", QStringLiteral("2")}},
         2,
         0,
         {}},
        {"RegReturn",
         Void([](TOzyClinService& s) { s.RegReturn(kClinID); }),
         "Pro_Clin_Reg_Return",
         Params({{"ClinID", kClinID}, {"OpID", op}}),
         {},
         {},
         {},
         {}},
        {"RecMasterExecute",
         Void([](TOzyClinService& s) { s.RecMasterExecute(31); }),
         "Pro_Clin_RecMaster_Execute",
         Params({{"RecipeID", 31}, {"OfficeID", office}, {"OpID", op}}),
         {},
         {},
         {},
         {}},
        {"MedInExecute",
         Void([](TOzyClinService& s) { s.MedInExecute(31); }),
         "Pro_Clin_Med_In_Execute",
         Params({{"RecipeID", 31}, {"OpID", op}}),
         {},
         {},
         {},
         {}},
        {"HookClinID",
         [](TOzyClinService& s) { return rtl::Variant(s.HookClinID(QStringLiteral("17"), 3)); },
         "Pro_Clin_Hook_ClinID",
         Params({{"OfficeID", office}, {"OpID", op}, {"QueryFlag", 3}, {"ClinID", QStringLiteral("17")}}),
         {{"ClinID", kClinID}},
         kClinID,
         QString(),
         {}},
        {"HookClinIDByCard",
         [](TOzyClinService& s) {
             // Unlike HookClinID, this procedure takes ClinID first and OfficeID and OpID last,
             // and the expected parameters check that order.
             return rtl::Variant(s.HookClinIDByCard(QString(), QStringLiteral("C0099"), 0));
         },
         "Pro_Clin_Hook_ClinID_ByCard",
         Params({{"ClinID", QString()},
                 {"QueryFlag", 0},
                 {"CardCode", QStringLiteral("C0099")},
                 {"OfficeID", office},
                 {"OpID", op}}),
         {{"ClinID", kClinID}},
         kClinID,
         QString(),
         {}},
        {"FeeBalanceCheck",
         Void([](TOzyClinService& s) { s.FeeBalanceCheck(42); }),
         "Pro_Fee_Balance_Check",
         Params({{"BalanceID", 42}, {"OpID", op}}),
         {},
         {},
         {},
         {}},
        {"FeeBalanceCancel",
         Void([](TOzyClinService& s) { s.FeeBalanceCancel(42); }),
         "Pro_Fee_Balance_Cancel",
         Params({{"BalanceID", 42}, {"OpID", op}}),
         {},
         {},
         {},
         {}},
        {"RecMasterDrugCheck",
         Void([](TOzyClinService& s) { s.RecMasterDrugCheck(31, 1); }),
         "Pro_Clin_RecMaster_DrugCheck",
         Params({{"OfficeID", office}, {"OpID", op}, {"RecipeID", 31}, {"CheckSign", 1}}),
         {},
         {},
         {},
         {}},
        // The print routines run no procedure. Both invoice switches are on here.
        {"PrintFee",
         Void([fee](TOzyClinService& s) { s.PrintFee(fee); }),
         {},
         {},
         {},
         {},
         {},
         {{"门诊普通收据.fr3", "print", "printer:Invoice P", Describe("ClinFeeID", fee)},
          {"门诊普通发票.fr3", "print", "printer:Invoice P", Describe("ClinFeeID", fee)}}},
        {"PrintReg",
         Void([](TOzyClinService& s) { s.PrintReg(kClinID); }),
         {},
         {},
         {},
         {},
         {},
         {{"门诊挂号单.fr3", "print", "printer:Slip P", Describe("ClinID", kClinID)}}},
        {"PrintPayment",
         Void([](TOzyClinService& s) { s.PrintPayment(QStringLiteral("1007"), 2); }),
         {},
         {},
         {},
         {},
         {},
         {{"门诊其他支付收款凭证.fr3", "print", "printer:Slip P", Describe("PayID", QStringLiteral("1007")),
           Describe("PaySign", 2)}}},
        {"PrintRegBalance",
         Void([](TOzyClinService& s) { s.PrintRegBalance(43); }),
         {},
         {},
         {},
         {},
         {},
         {{"门诊挂号缴款单.fr3", "preview", "printer:", Describe("BalanceID", 43)}}},
        {"PrintFeeBalance",
         Void([](TOzyClinService& s) { s.PrintFeeBalance(42); }),
         {},
         {},
         {},
         {},
         {},
         {{"门诊收费缴款单.fr3", "preview", "printer:", Describe("BalanceID", 42)}}},
    };
}

class ClinServiceTest : public ClinServiceFixture
{
protected:
    // Turns both invoice switches on, which is why the PrintFee row in the table expects both the
    // receipt and the invoice.
    void SetUp() override
    {
        ClinServiceFixture::SetUp();
        SetSysParams({{QStringLiteral("Clin.PrintBill"), QStringLiteral("True")},
                      {QStringLiteral("Clin.PrintFee"), QStringLiteral("1")}});
    }
    // Requires the same meta type as well as the same value. An int 2 therefore fails against the
    // text "2", and so the CalcPrintTimes row proves that the text answer was converted.
    static bool Same(const rtl::Variant& a, const rtl::Variant& b)
    {
        return a.metaType() == b.metaType() && rtl::VarSameValue(a, b);
    }
    // Describes the recorded prints in the format of RoutineCase::Prints.
    std::vector<QStringList> Prints() const
    {
        std::vector<QStringList> out;
        for (const PrintedReport& r : printed)
            out.push_back(Describe(r));
        return out;
    }
};

} // namespace

// Runs every row against one service.
TEST_F(ClinServiceTest, EachRoutineSendsItsProcedureReadsItsOutputAndPrintsItsReports)
{
    for (const RoutineCase& c : RoutineCases()) {
        SCOPED_TRACE(c.Routine);
        // `procs` is shared by all rows, so it is reset (log, answers and refusal) before each
        // one.
        procs = {};
        printed.clear();
        // Only a routine that runs a procedure gets an answer; a print routine must leave Sent
        // empty.
        if (!c.Proc.isEmpty())
            procs.Answers[c.Proc] = c.Answer;
        const rtl::Variant result = c.Call(*service);
        EXPECT_TRUE(Same(result, c.Result)) << Describe("result", result).toStdString();
        if (c.Proc.isEmpty()) {
            EXPECT_TRUE(procs.Sent.empty());
        } else {
            // A failing ASSERT returns from the whole test, so the rows after it are not run.
            ASSERT_EQ(procs.Sent.size(), 1u);
            EXPECT_EQ(procs.Sent[0].Name, c.Proc);
            EXPECT_EQ(Describe(procs.Sent[0].Inputs), c.Sent);
        }
        // Only the two balance routines and the print routines expect reports; every other row
        // expects none.
        EXPECT_EQ(Prints(), c.Prints);
    }
}

// Only rows whose answer has an output are checked, since the routines without one have nothing to
// default.
TEST_F(ClinServiceTest, AnOutputTheAnswerLacksOrGivesAsNullReadsAsZeroOrEmpty)
{
    for (const RoutineCase& c : RoutineCases()) {
        if (c.Answer.empty())
            continue;
        SCOPED_TRACE(c.Routine);
        // Two rounds per row: an Empty `given` means the output is absent from the answer, and
        // Null means it is present but null.
        for (const rtl::Variant& given : {rtl::Variant(), rtl::Null()}) {
            procs = {};
            // For Null, every output in the answer is nulled. For Empty, the answer has only an
            // unrelated "Result" output.
            if (!rtl::VarIsEmpty(given)) {
                da::TDADataParameterArray nulls = c.Answer;
                for (da::TDADataParameter& p : nulls)
                    p.Value = given;
                procs.Answers[c.Proc] = nulls;
            } else {
                // Another output is there, the one read is not.
                procs.Answers[c.Proc] = {{QStringLiteral("Result"), 7}};
            }
            const rtl::Variant result = c.Call(*service);
            EXPECT_TRUE(Same(result, c.MissingResult)) << Describe("result", result).toStdString();
        }
    }
}

// `procs` is not reset inside the loop, so the refusal stays set for every row.
TEST_F(ClinServiceTest, ARefusalOfTheServerReachesTheCallerUnchanged)
{
    procs.RefusalClass = QStringLiteral("EDatabaseError");
    procs.Refusal = QStringLiteral("处方已被其他收费员锁定，不能收费！");
    for (const RoutineCase& c : RoutineCases()) {
        // The print routines are skipped because they reach no adapter.
        if (c.Proc.isEmpty())
            continue;
        SCOPED_TRACE(c.Routine);
        printed.clear();
        try {
            c.Call(*service);
            // Reached only if the routine returned without throwing.
            ADD_FAILURE() << "no exception";
        } catch (const remoting::EROServerException& e) {
            EXPECT_EQ(e.ClassName(), procs.RefusalClass);
            EXPECT_EQ(e.Message(), procs.Refusal);
        }
        // Covers FeeBalance and RegBalance in particular, which would otherwise print their sheet.
        EXPECT_TRUE(printed.empty()) << "nothing is printed after a refusal";
    }
}

TEST_F(ClinServiceTest, PrintFeeFollowsBothSwitchesReadAnewOnEachCall)
{
    struct Case
    {
        const char* Bill; // "Clin.PrintBill"; nullptr: no row (default false)
        const char* Fee;  // "Clin.PrintFee"
        QStringList Reports;
    };
    // Per the expectations, "True", "TRUE", "true", "1" and "-1" count as on, "False" and "0" as
    // off, and a missing row as off.
    const Case cases[] = {
        {nullptr, nullptr, {}},
        {"False", "0", {}},
        {"True", nullptr, {"门诊普通收据.fr3"}},
        {nullptr, "true", {"门诊普通发票.fr3"}},
        {"1", "False", {"门诊普通收据.fr3"}},
        {"TRUE", "-1", {"门诊普通收据.fr3", "门诊普通发票.fr3"}},
    };
    // One service for the whole table: a change of the parameters shows at the next invoice.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.Bill ? c.Bill : "-") << "/" << (c.Fee ? c.Fee : "-"));
        std::vector<QVector<rtl::Variant>> params;
        if (c.Bill)
            params.push_back({QStringLiteral("Clin.PrintBill"), QString::fromLatin1(c.Bill)});
        if (c.Fee)
            params.push_back({QStringLiteral("Clin.PrintFee"), QString::fromLatin1(c.Fee)});
        // Replaces the whole Sys_Param table, so a switch given in an earlier row does not carry
        // over into a row that omits it.
        SetSysParams(params);
        printed.clear();
        // The same service runs every row, so a correct result on a row shows that the switches
        // were read at this call.
        service->PrintFee(QStringLiteral("F1"));
        QStringList reports;
        for (const PrintedReport& r : printed) {
            reports << r.Report;
            EXPECT_EQ(r.Printer, QStringLiteral("Invoice P"));
            EXPECT_FALSE(r.Preview);
        }
        EXPECT_EQ(reports, c.Reports);
    }
}

// The service must read both switches before it prints either report. Otherwise the receipt for
// "True" would print before "yes" fails, and `printed` would not be empty.
TEST_F(ClinServiceTest, AnInvoiceSwitchThatIsNoFlagFailsBeforeAnythingPrints)
{
    SetSysParams({{QStringLiteral("Clin.PrintBill"), QStringLiteral("True")},
                  {QStringLiteral("Clin.PrintFee"), QStringLiteral("yes")}});
    EXPECT_THROW(service->PrintFee(QStringLiteral("F1")), rtl::EVariantTypeCastError);
    EXPECT_TRUE(printed.empty());
}

TEST_F(ClinServiceTest, AHandInKeepsItsNumberWhenItsSheetFailsToPrint)
{
    // Makes the printer hook throw after it records the sheet.
    printFailure = QStringLiteral("打印机未就绪");
    for (const bool registration : {false, true}) {
        SCOPED_TRACE(registration ? "RegBalance" : "FeeBalance");
        procs = {};
        printed.clear();
        // Clears the log, so LastLogText shows what this round wrote.
        AppCore->Logger()->LogList().Clear();
        procs.Answers[registration ? QStringLiteral("Pro_Clin_Reg_Balance")
                                   : QStringLiteral("Pro_Clin_Fee_Balance")] = {
            {QStringLiteral("BalanceID"), 77}};
        // Per the expectations, the routine returns the new ID even though printing threw, and the
        // failure is only logged.
        const int id = registration ? service->RegBalance(kEndDate) : service->FeeBalance(kEndDate);
        EXPECT_EQ(id, 77);
        ASSERT_EQ(printed.size(), 1u);
        // The sheet was asked for with the new BalanceID as its single value.
        EXPECT_EQ(printed[0].Values, rtl::VariantArray{77});
        EXPECT_TRUE(LastLogText().contains(printFailure)) << LastLogText().toStdString();
    }
}

TEST_F(ClinServiceTest, WithoutAReportPrinterAPrintRoutineRaises)
{
    // With no hook installed, each print routine throws rtl::Exception and records nothing.
    SetClinReportPrinter({});
    EXPECT_THROW(service->PrintReg(kClinID), rtl::Exception);
    EXPECT_THROW(service->PrintPayment(QStringLiteral("1"), 1), rtl::Exception);
}
