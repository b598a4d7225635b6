/*
 * Implements the outpatient data service that the rest of the client calls to run outpatient
 * stored procedures and print outpatient documents. Each server routine builds parallel lists of
 * parameter names and values and passes them to RunProc. RunProc sends them as one command, and
 * the routine then reads its outputs through OutputInt, OutputStr or OutputCurr. Routines that
 * send an invoice header fill their money and code parameters from a TcdClinFeeMaster through a
 * name-to-accessor table. Printing goes through one process-wide report printer, which must be
 * installed through SetClinReportPrinter before any print routine runs.
 */
#include "client/OzyClient_Clinic/OzyClient_Clinic.h"

#include "client/OzyClient_Clinic/core/ClinData.h"
#include "client/OzyClient_Clinic/core/ClinDataSupport.h"
#include "client/OzyClient_System/OzyClient_System.h"

#include "framework/App_Class/BusinessPrinters.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_DAModel/DataContainer.h"

#include "platform/rtl/Exceptions.h"

#include <QHash>

// Module-wide pointer to the service object; in this code only the destructor touches it, and only
// to reset it.
TOzyClinService* OzyClinService = nullptr;

namespace {

TClinReportPrinter& ReportPrinter()
{
    // A function-local static is built on first use, so SetClinReportPrinter works even if it runs
    // during other static initialisation. The std::function stays empty until a printer is
    // assigned.
    static TClinReportPrinter printer;
    return printer;
}

QString BusinessPrinter(const QString& AKind)
{
    // Without a BusinessPrinters registry the name is empty, which PrintReport passes on as its
    // printer name.
    return BusinessPrinters ? BusinessPrinters->GetBusinessPrinter(AKind) : QString();
}

void PrintReport(const QString& AReportName, const rtl::VariantArray& AParamNames,
                 const rtl::VariantArray& AParamValues, bool APreview, const QString& APrinterName)
{
    // An empty std::function tests false, and calling it would throw std::bad_function_call.
    // Checking first turns a missing printer into this readable exception instead.
    if (!ReportPrinter())
        throw rtl::Exception(QStringLiteral("没有安装报表打印"));
    ReportPrinter()(AReportName, AParamNames, AParamValues, APreview, APrinterName);
}

// An invoice header's value by the name the procedures give it, through the header's typed
// accessor: money as currency, FeeTypeID and YBID as integers, the ETC types and codes as text.
rtl::Variant HeaderValue(TcdClinFeeMaster& AMaster, const QString& AName)
{
    using TReader = rtl::Variant (*)(TcdClinFeeMaster&);
    // Built once, on the first call. Capture-less lambdas convert to the plain function pointer
    // TReader, so the table holds no state and is shared by every header.
    static const QHash<QString, TReader> readers = {
        {QStringLiteral("SumPrice"), [](TcdClinFeeMaster& m) { return rtl::VarFromCurrency(m.SumPrice()); }},
        {QStringLiteral("CashMoney"),
         [](TcdClinFeeMaster& m) { return rtl::VarFromCurrency(m.CashMoney()); }},
        {QStringLiteral("YBMoney"), [](TcdClinFeeMaster& m) { return rtl::VarFromCurrency(m.YBMoney()); }},
        {QStringLiteral("PosMoney"), [](TcdClinFeeMaster& m) { return rtl::VarFromCurrency(m.PosMoney()); }},
        {QStringLiteral("DiscountMoney"),
         [](TcdClinFeeMaster& m) { return rtl::VarFromCurrency(m.DiscountMoney()); }},
        {QStringLiteral("ETCMoney1"),
         [](TcdClinFeeMaster& m) { return rtl::VarFromCurrency(m.ETCMoney1()); }},
        {QStringLiteral("ETCMoney2"),
         [](TcdClinFeeMaster& m) { return rtl::VarFromCurrency(m.ETCMoney2()); }},
        {QStringLiteral("ETCMoney3"),
         [](TcdClinFeeMaster& m) { return rtl::VarFromCurrency(m.ETCMoney3()); }},
        {QStringLiteral("GetMoney"), [](TcdClinFeeMaster& m) { return rtl::VarFromCurrency(m.GetMoney()); }},
        {QStringLiteral("ChargeMoney"),
         [](TcdClinFeeMaster& m) { return rtl::VarFromCurrency(m.ChargeMoney()); }},
        {QStringLiteral("FeeTypeID"), [](TcdClinFeeMaster& m) { return rtl::Variant(m.FeeTypeID()); }},
        {QStringLiteral("YBID"), [](TcdClinFeeMaster& m) { return rtl::Variant(m.YBID()); }},
        {QStringLiteral("ETCType1"), [](TcdClinFeeMaster& m) { return rtl::Variant(m.ETCType1()); }},
        {QStringLiteral("ETCType2"), [](TcdClinFeeMaster& m) { return rtl::Variant(m.ETCType2()); }},
        {QStringLiteral("ETCType3"), [](TcdClinFeeMaster& m) { return rtl::Variant(m.ETCType3()); }},
        {QStringLiteral("ETCCode1"), [](TcdClinFeeMaster& m) { return rtl::Variant(m.ETCCode1()); }},
        {QStringLiteral("ETCCode2"), [](TcdClinFeeMaster& m) { return rtl::Variant(m.ETCCode2()); }},
        {QStringLiteral("ETCCode3"), [](TcdClinFeeMaster& m) { return rtl::Variant(m.ETCCode3()); }},
    };
    // QHash::value returns a null TReader for a name not in the table. A misspelt name in a
    // routine's name list therefore fails here, before anything is sent.
    const TReader reader = readers.value(AName);
    if (!reader)
        throw rtl::EAssertionFailed(QStringLiteral("no invoice header value ") + AName);
    return reader(AMaster);
}

// Appends the header's values of ANames to the names and values of a procedure call.
void AddHeaderValues(TcdClinFeeMaster* AMaster, const QStringList& ANames, QStringList& ACallNames,
                     rtl::VariantArray& ACallValues)
{
    // A null header throws before RunProc. The caller's fixed leading names may already be in the
    // lists, but no command has begun.
    if (!AMaster)
        throw rtl::EAssertionFailed(QStringLiteral("no invoice header"));
    // Names are appended in the order ANames gives them, and that order is the order the procedure
    // receives them. For example, FeeTake sends ClinFeeID, ClinID, RecipeIDList and OpID, then
    // FeeTypeID, YBID, SumPrice and so on.
    for (const QString& name : ANames) {
        ACallNames << name;
        ACallValues << HeaderValue(*AMaster, name);
    }
}

bool SysSwitch(const QString& AParamName)
{
    // Reads as false when the system service is absent or the parameter is unset, because the
    // default passed is false.
    return OzySysService && OzySysService->GetSysParamAsBoolean(AParamName, false);
}

} // namespace

void SetClinReportPrinter(TClinReportPrinter APrinter)
{
    // Replaces any earlier printer. Assigning an empty function makes every print routine throw
    // again.
    ReportPrinter() = std::move(APrinter);
}

TOzyClinService::TOzyClinService(const QString& AServiceName, TDataConnection* ADataConnection)
    : TCustomDataService(AServiceName, ADataConnection)
{
}

TOzyClinService::~TOzyClinService()
{
    // The pointer is cleared only while it still names this object, so destroying some other
    // instance leaves a live global untouched.
    if (OzyClinService == this)
        OzyClinService = nullptr;
}

void TOzyClinService::RunProc(const QString& AProcName, const QStringList& ANames,
                              const rtl::VariantArray& AValues)
{
    // Names and values are paired by index, so every caller must build both lists with the same
    // length and order.
    Q_ASSERT(ANames.size() == AValues.size());
    // Parameters are set between BeginCommand and EndCommand. Every Output* call in this class
    // comes right after the RunProc whose outputs it reads.
    BeginCommand(AProcName);
    for (qsizetype i = 0; i < ANames.size(); ++i)
        SetCommandParam(ANames[i], AValues[i]);
    EndCommand();
}

int TOzyClinService::OutputInt(const QString& AName)
{
    const rtl::Variant v = GetCommandOutputParam(AName);
    // An output left empty or Null reads as 0; for example, a BalanceID the server did not fill
    // gives 0.
    return rtl::VarIsEmptyOrNull(v) ? 0 : rtl::VarToInt(v);
}

QString TOzyClinService::OutputStr(const QString& AName)
{
    return rtl::VarToStr(GetCommandOutputParam(AName));
}

rtl::Currency TOzyClinService::OutputCurr(const QString& AName)
{
    const rtl::Variant v = GetCommandOutputParam(AName);
    // Empty or Null gives a default-constructed Currency rather than a conversion of Null.
    return rtl::VarIsEmptyOrNull(v) ? rtl::Currency() : rtl::VarToCurr(v);
}

int TOzyClinService::Balance(const QString& AProcName, const QDateTime& EndDate,
                             void (TOzyClinService::*APrint)(int))
{
    // Memo and BalanceID are sent as empty and 0 placeholders; BalanceID is read back as the
    // procedure's output.
    RunProc(AProcName, {"OpID", "EndDate", "Memo", "BalanceID"}, {clindata::UserID(), EndDate, QString(), 0});
    const int balanceID = OutputInt(QStringLiteral("BalanceID"));
    // Printing runs only after the hand-in procedure has returned. A std::exception from the print
    // is passed to AppCore if it exists and is otherwise swallowed, so the caller always gets the
    // number.
    try {
        (this->*APrint)(balanceID);
    } catch (const std::exception& e) {
        // The hand-in is on the server already: its number must reach the caller.
        if (AppCore)
            AppCore->HandleException(this, e);
    }
    return balanceID;
}

int TOzyClinService::FeeBalance(const QDateTime& EndDate)
{
    // The member-function pointer picks which hand-in sheet Balance prints for the new BalanceID.
    return Balance(QStringLiteral("Pro_Clin_Fee_Balance"), EndDate, &TOzyClinService::PrintFeeBalance);
}

int TOzyClinService::RegBalance(const QDateTime& EndDate)
{
    return Balance(QStringLiteral("Pro_Clin_Reg_Balance"), EndDate, &TOzyClinService::PrintRegBalance);
}

rtl::Currency TOzyClinService::CalcRecipePrice(const QString& ClinID, const QString& RecipeIDList)
{
    // SumPrice is sent as 0 and read back as the computed total.
    RunProc(QStringLiteral("Pro_Clin_Fee_CalcRecipePrice"), {"ClinID", "RecipeIDList", "SumPrice"},
            {ClinID, RecipeIDList, 0});
    return OutputCurr(QStringLiteral("SumPrice"));
}

rtl::Currency TOzyClinService::CalcDiscount(const QString& ClinID, const QString& RecipeIDList,
                                            const QString& CardNum, int FeeTypeID)
{
    RunProc(QStringLiteral("Pro_Clin_Fee_CalcDiscount"),
            {"ClinID", "RecipeIDList", "CardNum", "FeeTypeID", "Discount"},
            {ClinID, RecipeIDList, CardNum, FeeTypeID, 0});
    // Discount is both a sent placeholder of 0 and the output read here.
    return OutputCurr(QStringLiteral("Discount"));
}

void TOzyClinService::FeeTakeCheckBefore(const QString& ClinID, const QString& RecipeIDList)
{
    RunProc(QStringLiteral("Pro_Clin_Fee_TakeCheck_Before"), {"ClinID", "RecipeIDList"},
            {ClinID, RecipeIDList});
}

void TOzyClinService::FeeTakeCheck(const QString& ClinID, const QString& RecipeIDList,
                                   TcdClinFeeMaster* FeeMaster)
{
    // The fixed parameters come first; AddHeaderValues then appends the header's values. This list
    // puts ETCMoney3, ETCType3 and ETCCode3 last, unlike FeeTake's list, because each list follows
    // its own procedure's order.
    QStringList names = {"ClinID", "RecipeIDList", "OpID"};
    rtl::VariantArray values = {ClinID, RecipeIDList, clindata::UserID()};
    AddHeaderValues(FeeMaster,
                    {"FeeTypeID", "YBID", "SumPrice", "CashMoney", "DiscountMoney", "YBMoney", "PosMoney",
                     "ETCMoney1", "ETCMoney2", "GetMoney", "ChargeMoney", "ETCType1", "ETCCode1", "ETCType2",
                     "ETCCode2", "ETCMoney3", "ETCType3", "ETCCode3"},
                    names, values);
    RunProc(QStringLiteral("Pro_Clin_Fee_TakeCheck"), names, values);
}

QString TOzyClinService::FeeTake(const QString& ClinID, const QString& RecipeIDList,
                                 TcdClinFeeMaster* FeeMaster)
{
    QStringList names = {"ClinFeeID", "ClinID", "RecipeIDList", "OpID"};
    // ClinFeeID is sent empty and becomes the output holding the new invoice number.
    rtl::VariantArray values = {QString(), ClinID, RecipeIDList, clindata::UserID()};
    AddHeaderValues(FeeMaster,
                    {"FeeTypeID", "YBID", "SumPrice", "CashMoney", "YBMoney", "PosMoney", "DiscountMoney",
                     "ETCMoney1", "ETCMoney2", "ETCMoney3", "GetMoney", "ChargeMoney", "ETCType1", "ETCCode1",
                     "ETCType2", "ETCCode2", "ETCType3", "ETCCode3"},
                    names, values);
    // Throws before any procedure runs if FeeMaster is null or a header name is unknown.
    RunProc(QStringLiteral("Pro_Clin_Fee_Take"), names, values);
    return OutputStr(QStringLiteral("ClinFeeID"));
}

void TOzyClinService::RecMasterLock(const QString& ClinID, const QString& RecipeIDList)
{
    RunProc(QStringLiteral("Pro_Clin_RecMaster_Lock"), {"ClinID", "RecipeIDList"}, {ClinID, RecipeIDList});
}

void TOzyClinService::RecMasterUnLock(const QString& ClinID, const QString& RecipeIDList)
{
    RunProc(QStringLiteral("Pro_Clin_RecMaster_UnLock"), {"ClinID", "RecipeIDList"}, {ClinID, RecipeIDList});
}

void TOzyClinService::FeeReturnApply(const QString& ClinFeeID, int WholeReturn)
{
    RunProc(QStringLiteral("Pro_Clin_Fee_ReturnApply"), {"ClinFeeID", "WholeReturn", "OpID"},
            {ClinFeeID, WholeReturn, clindata::UserID()});
}

void TOzyClinService::FeeDetailReturnCheck(const QString& ClinFeeID)
{
    RunProc(QStringLiteral("Pro_Clin_FeeDetail_Return_Check"), {"ClinFeeID"}, {ClinFeeID});
}

rtl::Currency TOzyClinService::CalcReturnPrice(const QString& ClinFeeID)
{
    RunProc(QStringLiteral("Pro_Clin_Fee_CalcReturnPrice"), {"ClinFeeID", "SumPrice"}, {ClinFeeID, 0});
    return OutputCurr(QStringLiteral("SumPrice"));
}

rtl::Currency TOzyClinService::CalcReturnDiscount(const QString& ClinFeeID)
{
    RunProc(QStringLiteral("Pro_Clin_Fee_CalcReturnDiscount"), {"ClinFeeID", "DiscountMoney"},
            {ClinFeeID, 0});
    return OutputCurr(QStringLiteral("DiscountMoney"));
}

void TOzyClinService::FeeReturnCheck(const QString& OldFeeID, TcdClinFeeMaster* ReturnMaster)
{
    QStringList names = {"OldFeeID"};
    rtl::VariantArray values = {OldFeeID};
    // This check sends a shorter header than FeeReturn, without GetMoney or ChargeMoney.
    AddHeaderValues(ReturnMaster,
                    {"SumPrice", "DiscountMoney", "CashMoney", "YBMoney", "PosMoney", "ETCMoney1",
                     "ETCMoney2", "ETCMoney3", "ETCType1", "ETCCode1", "ETCType2", "ETCCode2"},
                    names, values);
    // Memo follows the header values, so it must be appended after AddHeaderValues to keep its
    // position.
    names << QStringLiteral("Memo");
    values << QString();
    RunProc(QStringLiteral("Pro_Clin_Fee_ReturnCheck"), names, values);
}

QString TOzyClinService::FeeReturn(const QString& OldFeeID, TcdClinFeeMaster* ReturnMaster,
                                   const QString& PayIDList)
{
    // NewFeeID is sent empty and read back as the refund invoice's number.
    QStringList names = {"NewFeeID", "OldFeeID", "OpID"};
    rtl::VariantArray values = {QString(), OldFeeID, clindata::UserID()};
    AddHeaderValues(ReturnMaster,
                    {"SumPrice", "DiscountMoney", "CashMoney", "YBMoney", "PosMoney", "ETCMoney1",
                     "ETCMoney2", "ETCMoney3", "ETCType1", "ETCCode1", "ETCType2", "ETCCode2", "GetMoney",
                     "ChargeMoney"},
                    names, values);
    // PayIDList is the last parameter, after all header values.
    names << QStringLiteral("PayIDList");
    values << PayIDList;
    RunProc(QStringLiteral("Pro_Clin_Fee_Return"), names, values);
    return OutputStr(QStringLiteral("NewFeeID"));
}

void TOzyClinService::FeePrintAfter(const QString& ClinFeeID)
{
    RunProc(QStringLiteral("Pro_Clin_Fee_Print_After"), {"ClinFeeID"}, {ClinFeeID});
}

int TOzyClinService::CalcPrintTimes(const QString& ClinFeeID)
{
    RunProc(QStringLiteral("Pro_Clin_Fee_CalcPrintTimes"), {"ClinFeeID", "PrintTimes"}, {ClinFeeID, 0});
    // PrintTimes is sent as 0; a Null answer also reads as 0.
    return OutputInt(QStringLiteral("PrintTimes"));
}

void TOzyClinService::RegReturn(const QString& ClinID)
{
    RunProc(QStringLiteral("Pro_Clin_Reg_Return"), {"ClinID", "OpID"}, {ClinID, clindata::UserID()});
}

void TOzyClinService::RecMasterExecute(int RecipeID)
{
    // The office sent is the current user's office, not one chosen by the caller.
    RunProc(QStringLiteral("Pro_Clin_RecMaster_Execute"), {"RecipeID", "OfficeID", "OpID"},
            {RecipeID, clindata::UserOfficeID(), clindata::UserID()});
}

void TOzyClinService::MedInExecute(int RecipeID)
{
    RunProc(QStringLiteral("Pro_Clin_Med_In_Execute"), {"RecipeID", "OpID"}, {RecipeID, clindata::UserID()});
}

QString TOzyClinService::HookClinID(const QString& ClinID, int QueryFlag)
{
    RunProc(QStringLiteral("Pro_Clin_Hook_ClinID"), {"OfficeID", "OpID", "QueryFlag", "ClinID"},
            {clindata::UserOfficeID(), clindata::UserID(), QueryFlag, ClinID});
    return OutputStr(QStringLiteral("ClinID"));
}

QString TOzyClinService::HookClinIDByCard(const QString& ClinID, const QString& CardCode, int QueryFlag)
{
    RunProc(QStringLiteral("Pro_Clin_Hook_ClinID_ByCard"),
            {"ClinID", "QueryFlag", "CardCode", "OfficeID", "OpID"},
            {ClinID, QueryFlag, CardCode, clindata::UserOfficeID(), clindata::UserID()});
    return OutputStr(QStringLiteral("ClinID"));
}

void TOzyClinService::FeeBalanceCheck(int BalanceID)
{
    RunProc(QStringLiteral("Pro_Fee_Balance_Check"), {"BalanceID", "OpID"}, {BalanceID, clindata::UserID()});
}

void TOzyClinService::FeeBalanceCancel(int BalanceID)
{
    RunProc(QStringLiteral("Pro_Fee_Balance_Cancel"), {"BalanceID", "OpID"}, {BalanceID, clindata::UserID()});
}

void TOzyClinService::RecMasterDrugCheck(int RecipeID, int CheckSign)
{
    RunProc(QStringLiteral("Pro_Clin_RecMaster_DrugCheck"), {"OfficeID", "OpID", "RecipeID", "CheckSign"},
            {clindata::UserOfficeID(), clindata::UserID(), RecipeID, CheckSign});
}

void TOzyClinService::PrintFee(const QString& ClinFeeID)
{
    // Both switches are read on every call before printing. If the receipt print throws, the
    // invoice is not printed in that call.
    const bool printBill = SysSwitch(QStringLiteral("Clin.PrintBill"));
    const bool printFee = SysSwitch(QStringLiteral("Clin.PrintFee"));
    if (printBill)
        PrintReport(QStringLiteral("门诊普通收据.fr3"), {QStringLiteral("ClinFeeID")}, {ClinFeeID}, false,
                    BusinessPrinter(ClinInvoicePrinterKind));
    if (printFee)
        PrintReport(QStringLiteral("门诊普通发票.fr3"), {QStringLiteral("ClinFeeID")}, {ClinFeeID}, false,
                    BusinessPrinter(ClinInvoicePrinterKind));
}

void TOzyClinService::PrintReg(const QString& ClinID)
{
    PrintReport(QStringLiteral("门诊挂号单.fr3"), {QStringLiteral("ClinID")}, {ClinID}, false,
                BusinessPrinter(ClinRegPrinterKind));
}

void TOzyClinService::PrintPayment(const QString& PayID, int PaySign)
{
    // The payment voucher goes to the registration printer kind, not the invoice one.
    PrintReport(QStringLiteral("门诊其他支付收款凭证.fr3"),
                {QStringLiteral("PayID"), QStringLiteral("PaySign")}, {PayID, PaySign}, false,
                BusinessPrinter(ClinRegPrinterKind));
}

void TOzyClinService::PrintRegBalance(int BalanceID)
{
    // Preview is on and the printer name is empty, so the sheet is shown on the current printer.
    PrintReport(QStringLiteral("门诊挂号缴款单.fr3"), {QStringLiteral("BalanceID")}, {BalanceID}, true,
                QString());
}

void TOzyClinService::PrintFeeBalance(int BalanceID)
{
    PrintReport(QStringLiteral("门诊收费缴款单.fr3"), {QStringLiteral("BalanceID")}, {BalanceID}, true,
                QString());
}

void RegisterClinicData(TDataContainer* AContainer)
{
    // Both tables are registered on the clinic service name with flag 0 and an empty create
    // parameter. Only the first gets a data class of its own.
    AContainer->RegisterData(OzyConnection, clindata::ClinicServiceName, QStringLiteral("Clin_RegType"),
                             TCustomData::ClassOf<TcdClinicRegType>(), 0, QString());
    AContainer->RegisterData(OzyConnection, clindata::ClinicServiceName,
                             QStringLiteral("Pro_Clin_Reg_Student"), TCustomData::ClassOf<TCustomData>(), 0,
                             QString());
}

QString BalanceTypeOperation(int ABalanceTypeID)
{
    // Guards both ends: -1 and 4 give an empty string, while 1 gives "clin_fee_query".
    if (ABalanceTypeID < 0 || ABalanceTypeID >= int(BalanceTypeOperations.size()))
        return {};
    return BalanceTypeOperations[std::size_t(ABalanceTypeID)];
}

bool ClinDoctorPluginOnPatientList(const QString& APluginCategory)
{
    // The comparison is exact and case-sensitive, so "yb" does not put a control on the patient
    // list.
    return APluginCategory == ClinPatientListPluginCategory;
}

void InitializeOzyClient_Clinic()
{
    // The registration-type class is registered at start-up, before the data container can build
    // it by class.
    RegisterDataClass(TCustomData::ClassOf<TcdClinicRegType>());
    // Creates the manager only once, so a second initialisation keeps the existing manager and its
    // plug-ins.
    if (!ClinFeePlugins)
        ClinFeePlugins = new TClinFeePluginManager;
}

void FinalizeOzyClient_Clinic()
{
    // Deleting nullptr does nothing, so a repeated finalise is harmless. Resetting the pointer
    // lets a later initialise create a fresh manager.
    delete ClinFeePlugins;
    ClinFeePlugins = nullptr;
}
