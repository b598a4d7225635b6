#include "client/OzyClient_Clinic/OzyClient_Clinic.h"

#include "client/OzyClient_System/OzyClient_System.h"

#include "framework/App_Class/BusinessPrinters.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_DAModel/DataContainer.h"

#include "platform/rtl/Exceptions.h"

TOzyClinService* OzyClinService = nullptr;

namespace {

const QString kClinicService = QStringLiteral("OzyService_Clinic");

TClinReportPrinter& ReportPrinter()
{
    static TClinReportPrinter printer;
    return printer;
}

QString UserID()
{
    return OzyUser ? OzyUser->ID() : QString();
}

QString UserOfficeID()
{
    return OzyUser ? OzyUser->OfficeID() : QString();
}

QString BusinessPrinter(const QString& AKind)
{
    return BusinessPrinters ? BusinessPrinters->GetBusinessPrinter(AKind) : QString();
}

void PrintReport(const QString& AReportName, const QString& AParamName, const rtl::Variant& AValue,
                 bool APreview, const QString& APrinterName)
{
    if (!ReportPrinter())
        throw rtl::Exception(QStringLiteral("没有安装报表打印"));
    ReportPrinter()(AReportName, {AParamName}, {AValue}, APreview, APrinterName);
}

bool SysSwitch(const QString& AParamName)
{
    return OzySysService && OzySysService->GetSysParamAsBoolean(AParamName, false);
}

} // namespace

void SetClinReportPrinter(TClinReportPrinter APrinter)
{
    ReportPrinter() = std::move(APrinter);
}

TOzyClinService::TOzyClinService(const QString& AServiceName, TDataConnection* ADataConnection)
    : TCustomDataService(AServiceName, ADataConnection)
{
}

TOzyClinService::~TOzyClinService()
{
    if (OzyClinService == this)
        OzyClinService = nullptr;
}

void TOzyClinService::RunProc(const QString& AProcName, const QStringList& ANames,
                              const rtl::VariantArray& AValues)
{
    Q_ASSERT(ANames.size() == AValues.size());
    BeginCommand(AProcName);
    for (qsizetype i = 0; i < ANames.size(); ++i)
        SetCommandParam(ANames[i], AValues[i]);
    EndCommand();
}

int TOzyClinService::OutputInt(const QString& AName)
{
    const rtl::Variant v = GetCommandOutputParam(AName);
    return rtl::VarIsEmptyOrNull(v) ? 0 : rtl::VarToInt(v);
}

QString TOzyClinService::OutputStr(const QString& AName)
{
    return rtl::VarToStr(GetCommandOutputParam(AName));
}

rtl::Currency TOzyClinService::OutputCurr(const QString& AName)
{
    const rtl::Variant v = GetCommandOutputParam(AName);
    return rtl::VarIsEmptyOrNull(v) ? rtl::Currency() : rtl::VarToCurr(v);
}

int TOzyClinService::Balance(const QString& AProcName, const QDateTime& EndDate,
                             void (TOzyClinService::*APrint)(int))
{
    RunProc(AProcName, {"OpID", "EndDate", "Memo", "BalanceID"}, {UserID(), EndDate, QString(), 0});
    const int balanceID = OutputInt(QStringLiteral("BalanceID"));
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
    return Balance(QStringLiteral("Pro_Clin_Fee_Balance"), EndDate, &TOzyClinService::PrintFeeBalance);
}

int TOzyClinService::RegBalance(const QDateTime& EndDate)
{
    return Balance(QStringLiteral("Pro_Clin_Reg_Balance"), EndDate, &TOzyClinService::PrintRegBalance);
}

rtl::Currency TOzyClinService::CalcRecipePrice(const QString& ClinID, const QString& RecipeIDList)
{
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
    return OutputCurr(QStringLiteral("Discount"));
}

void TOzyClinService::FeeTakeCheckBefore(const QString& ClinID, const QString& RecipeIDList)
{
    RunProc(QStringLiteral("Pro_Clin_Fee_TakeCheck_Before"), {"ClinID", "RecipeIDList"},
            {ClinID, RecipeIDList});
}

void TOzyClinService::FeeTakeCheck(const QString&, const QString&, TcdClinFeeMaster*)
{
    throw rtl::Exception(QStringLiteral("not built"));
}

QString TOzyClinService::FeeTake(const QString&, const QString&, TcdClinFeeMaster*)
{
    throw rtl::Exception(QStringLiteral("not built"));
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
            {ClinFeeID, WholeReturn, UserID()});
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

void TOzyClinService::FeeReturnCheck(const QString&, TcdClinFeeMaster*)
{
    throw rtl::Exception(QStringLiteral("not built"));
}

QString TOzyClinService::FeeReturn(const QString&, TcdClinFeeMaster*, const QString&)
{
    throw rtl::Exception(QStringLiteral("not built"));
}

void TOzyClinService::FeePrintAfter(const QString& ClinFeeID)
{
    RunProc(QStringLiteral("Pro_Clin_Fee_Print_After"), {"ClinFeeID"}, {ClinFeeID});
}

int TOzyClinService::CalcPrintTimes(const QString& ClinFeeID)
{
    RunProc(QStringLiteral("Pro_Clin_Fee_CalcPrintTimes"), {"ClinFeeID", "PrintTimes"}, {ClinFeeID, 0});
    return OutputInt(QStringLiteral("PrintTimes"));
}

void TOzyClinService::RegReturn(const QString& ClinID)
{
    RunProc(QStringLiteral("Pro_Clin_Reg_Return"), {"ClinID", "OpID"}, {ClinID, UserID()});
}

void TOzyClinService::RecMasterExecute(int RecipeID)
{
    RunProc(QStringLiteral("Pro_Clin_RecMaster_Execute"), {"RecipeID", "OfficeID", "OpID"},
            {RecipeID, UserOfficeID(), UserID()});
}

void TOzyClinService::MedInExecute(int RecipeID)
{
    RunProc(QStringLiteral("Pro_Clin_Med_In_Execute"), {"RecipeID", "OpID"}, {RecipeID, UserID()});
}

QString TOzyClinService::HookClinID(const QString& ClinID, int QueryFlag)
{
    RunProc(QStringLiteral("Pro_Clin_Hook_ClinID"), {"OfficeID", "OpID", "QueryFlag", "ClinID"},
            {UserOfficeID(), UserID(), QueryFlag, ClinID});
    return OutputStr(QStringLiteral("ClinID"));
}

QString TOzyClinService::HookClinIDByCard(const QString& ClinID, const QString& CardCode, int QueryFlag)
{
    RunProc(QStringLiteral("Pro_Clin_Hook_ClinID_ByCard"),
            {"ClinID", "QueryFlag", "CardCode", "OfficeID", "OpID"},
            {ClinID, QueryFlag, CardCode, UserOfficeID(), UserID()});
    return OutputStr(QStringLiteral("ClinID"));
}

void TOzyClinService::FeeBalanceCheck(int BalanceID)
{
    RunProc(QStringLiteral("Pro_Fee_Balance_Check"), {"BalanceID", "OpID"}, {BalanceID, UserID()});
}

void TOzyClinService::FeeBalanceCancel(int BalanceID)
{
    RunProc(QStringLiteral("Pro_Fee_Balance_Cancel"), {"BalanceID", "OpID"}, {BalanceID, UserID()});
}

void TOzyClinService::RecMasterDrugCheck(int RecipeID, int CheckSign)
{
    RunProc(QStringLiteral("Pro_Clin_RecMaster_DrugCheck"), {"OfficeID", "OpID", "RecipeID", "CheckSign"},
            {UserOfficeID(), UserID(), RecipeID, CheckSign});
}

void TOzyClinService::PrintFee(const QString& ClinFeeID)
{
    const bool printBill = SysSwitch(QStringLiteral("Clin.PrintBill"));
    const bool printFee = SysSwitch(QStringLiteral("Clin.PrintFee"));
    if (printBill)
        PrintReport(QStringLiteral("门诊普通收据.fr3"), QStringLiteral("ClinFeeID"), ClinFeeID, false,
                    BusinessPrinter(ClinInvoicePrinterKind));
    if (printFee)
        PrintReport(QStringLiteral("门诊普通发票.fr3"), QStringLiteral("ClinFeeID"), ClinFeeID, false,
                    BusinessPrinter(ClinInvoicePrinterKind));
}

void TOzyClinService::PrintReg(const QString& ClinID)
{
    PrintReport(QStringLiteral("门诊挂号单.fr3"), QStringLiteral("ClinID"), ClinID, false,
                BusinessPrinter(ClinRegPrinterKind));
}

void TOzyClinService::PrintPayment(const QString& PayID, int PaySign)
{
    if (!ReportPrinter())
        throw rtl::Exception(QStringLiteral("没有安装报表打印"));
    ReportPrinter()(QStringLiteral("门诊其他支付收款凭证.fr3"),
                    {QStringLiteral("PayID"), QStringLiteral("PaySign")}, {PayID, PaySign}, false,
                    BusinessPrinter(ClinRegPrinterKind));
}

void TOzyClinService::PrintRegBalance(int BalanceID)
{
    PrintReport(QStringLiteral("门诊挂号缴款单.fr3"), QStringLiteral("BalanceID"), BalanceID, true,
                QString());
}

void TOzyClinService::PrintFeeBalance(int BalanceID)
{
    PrintReport(QStringLiteral("门诊收费缴款单.fr3"), QStringLiteral("BalanceID"), BalanceID, true,
                QString());
}

void RegisterClinicData(TDataContainer* AContainer)
{
    AContainer->RegisterData(OzyConnection, kClinicService, QStringLiteral("Clin_RegType"),
                             TCustomData::ClassOf<TcdClinicRegType>(), 0, QString());
    AContainer->RegisterData(OzyConnection, kClinicService, QStringLiteral("Pro_Clin_Reg_Student"),
                             TCustomData::ClassOf<TCustomData>(), 0, QString());
}

QString BalanceTypeOperation(int ABalanceTypeID)
{
    if (ABalanceTypeID < 0 || ABalanceTypeID >= int(BalanceTypeOperations.size()))
        return {};
    return BalanceTypeOperations[std::size_t(ABalanceTypeID)];
}

bool ClinDoctorPluginOnPatientList(const QString& APluginCategory)
{
    return APluginCategory == ClinPatientListPluginCategory;
}

void InitializeOzyClient_Clinic()
{
    RegisterDataClass(TCustomData::ClassOf<TcdClinicRegType>());
    if (!ClinFeePlugins)
        ClinFeePlugins = new TClinFeePluginManager;
}

void FinalizeOzyClient_Clinic()
{
    delete ClinFeePlugins;
    ClinFeePlugins = nullptr;
}
