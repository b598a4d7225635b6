/*
 * Implements the inpatient data service. Each business action fills a stored-procedure call from
 * parallel name and value lists through RunProc, then reads output parameters, with empty or null
 * outputs turned into defaults. Printing goes through one report printer installed from outside,
 * and some reports go to the printer of a business kind when a printer registry exists. The
 * hand-in balances print right after their procedure runs, and the fee cancellation writes a log
 * line before and after the procedure and then raises the cancellation hook. The unit's start-up
 * registers the module's data classes and creates HospUnit, and shut-down frees it.
 */
#include "client/OzyClient_Hosp/OzyClient_Hosp.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Hosp/core/HospData.h"
#include "client/OzyClient_Hosp/core/HospDataSupport.h"
#include "client/OzyClient_Hosp/core/HospWardData.h"
#include "client/OzyClient_System/OzyClient_System.h"

#include "framework/App_Class/BusinessPrinters.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAModel/DataTableUtils.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"

TOzyHospService* OzyHospService = nullptr;

using hospdata::UserID;
using hospdata::UserOfficeID;

namespace {

// A function-local static, so the slot exists on first use whatever the start-up order is, and
// SetHospReportPrinter replaces it in place.
THospReportPrinter& ReportPrinter()
{
    static THospReportPrinter printer;
    return printer;
}

QString BusinessPrinter(const QString& AKind)
{
    // Gives an empty printer name when there is no printer registry, and PrintReport passes that
    // on unchanged.
    return BusinessPrinters ? BusinessPrinters->GetBusinessPrinter(AKind) : QString();
}

void PrintReport(const QString& AReportName, const rtl::VariantArray& AParamNames,
                 const rtl::VariantArray& AParamValues, bool APreview, const QString& APrinterName)
{
    // An unset printer tests false, so the report is refused with an error instead of calling an
    // empty callable.
    if (!ReportPrinter())
        throw rtl::Exception(QStringLiteral("没有安装报表打印"));
    ReportPrinter()(AReportName, AParamNames, AParamValues, APreview, APrinterName);
}

// The procedures' "0 (byte)" inputs: an unsigned byte, not an integer.
rtl::Variant ByteZero()
{
    // Used for output parameters such as ApplyID, BalanceID, SeqID and AfterAdjust, whose values
    // are read back after the call.
    return QVariant::fromValue(uchar(0));
}

void Log(const QString& AText, TLogType AType, int ACode)
{
    // The log line is dropped without error when the application core or its logger is absent.
    if (AppCore && AppCore->Logger())
        AppCore->Logger()->Write(AText, AType, ACode);
}

} // namespace

void SetHospReportPrinter(THospReportPrinter APrinter)
{
    // Moves the new printer into the static slot, and every later PrintReport uses it.
    ReportPrinter() = std::move(APrinter);
}

void PrintHospReport(const QString& AReportName, const rtl::VariantArray& AParamNames,
                     const rtl::VariantArray& AParamValues, bool APreview, const QString& APrinterName)
{
    PrintReport(AReportName, AParamNames, AParamValues, APreview, APrinterName);
}

QString HospRecordXml(TCustomData* AData)
{
    // Raises on a null record; otherwise serializes the record's table for the procedures' Xml
    // parameter.
    if (!AData)
        throw rtl::EAssertionFailed(QStringLiteral("no record data"));
    return DataTable_GetXmlText(AData->Table(), TXmlPendingEdit::xpePostLocalOnly);
}

TOzyHospService::TOzyHospService(const QString& AServiceName, TDataConnection* ADataConnection)
    : TCustomDataService(AServiceName, ADataConnection)
{
}

TOzyHospService::~TOzyHospService()
{
    // Clears the global only when it points at this object, so destroying some other service
    // object leaves a live OzyHospService set.
    if (OzyHospService == this)
        OzyHospService = nullptr;
}

TcdHospPatient* TOzyHospService::GetHospPatient()
{
    // Made on first request and kept in m_patient, so every caller shares one patient list and its
    // current row.
    if (!m_patient)
        m_patient = new TcdHospPatient(this, DAConnection(), HospServiceName, QStringLiteral("Hosp_Patient"));
    return m_patient;
}

void TOzyHospService::RunProc(const QString& AProcName, const QStringList& ANames,
                              const rtl::VariantArray& AValues)
{
    // Names and values pair by index, so ANames[2] takes AValues[2].
    Q_ASSERT(ANames.size() == AValues.size());
    // Begin, the parameters, then End, in this order; callers read output parameters only after
    // RunProc returns.
    BeginCommand(AProcName);
    for (qsizetype i = 0; i < ANames.size(); ++i)
        SetCommandParam(ANames[i], AValues[i]);
    EndCommand();
}

int TOzyHospService::OutputInt(const QString& AName)
{
    const rtl::Variant v = GetCommandOutputParam(AName);
    // An empty or null output gives 0.
    return rtl::VarIsEmptyOrNull(v) ? 0 : rtl::VarToInt(v);
}

QString TOzyHospService::OutputStr(const QString& AName)
{
    return rtl::VarToStr(GetCommandOutputParam(AName));
}

rtl::Currency TOzyHospService::OutputCurr(const QString& AName)
{
    const rtl::Variant v = GetCommandOutputParam(AName);
    // Same rule for money: a default Currency when the output is empty or null.
    return rtl::VarIsEmptyOrNull(v) ? rtl::Currency() : rtl::VarToCurr(v);
}

QString TOzyHospService::LastReturnText()
{
    // Reads ReturnText of the procedure that last ran on this service.
    return OutputStr(QStringLiteral("ReturnText"));
}

int TOzyHospService::AdviceExecuteList(int AdviceTypeID, const QString& HospID, const QDateTime& FeeDate,
                                       const QString& AdviceIDList)
{
    RunProc(QStringLiteral("Pro_Hosp_Advice_ExecuteList"),
            {"AdviceTypeID", "FeeDate", "HospID", "AdviceIDList", "OfficeID", "OpID"},
            {AdviceTypeID, rtl::DateTimeToSerial(FeeDate), HospID, AdviceIDList, UserOfficeID(), UserID()});
    return OutputInt(QStringLiteral("Return_Value"));
}

int TOzyHospService::ApplyMaster(const QString& AProcName, const QString& HospID, int GroupID,
                                 const QString& DetailIDList, const QString& ApplyMemo,
                                 const QDateTime& CheckDate, int ApplySign)
{
    // Shared by the add and check variants, which differ only in the procedure name; ApplyID goes
    // in as a byte zero and comes back as the form's number.
    RunProc(AProcName,
            {"ApplyID", "HospID", "GroupID", "DetailIDList", "ApplyMemo", "CheckDate", "OfficeID", "OpID",
             "ApplySign"},
            {ByteZero(), HospID, GroupID, DetailIDList, ApplyMemo, CheckDate, UserOfficeID(), UserID(),
             ApplySign});
    return OutputInt(QStringLiteral("ApplyID"));
}

int TOzyHospService::ApplyMasterAdd(const QString& HospID, int GroupID, const QString& DetailIDList,
                                    const QString& ApplyMemo, const QDateTime& CheckDate, int ApplySign)
{
    return ApplyMaster(QStringLiteral("Pro_Hosp_ApplyMaster_Add"), HospID, GroupID, DetailIDList, ApplyMemo,
                       CheckDate, ApplySign);
}

int TOzyHospService::ApplyMasterCheck(const QString& HospID, int GroupID, const QString& DetailIDList,
                                      const QString& ApplyMemo, const QDateTime& CheckDate, int ApplySign)
{
    return ApplyMaster(QStringLiteral("Pro_Hosp_ApplyMaster_Check"), HospID, GroupID, DetailIDList, ApplyMemo,
                       CheckDate, ApplySign);
}

rtl::Currency TOzyHospService::CreditAdjustAdd(const QString& HospID, const QString& AdjustType,
                                               const QString& AdjustMemo, rtl::Currency AdjustMoney)
{
    // The result is the AfterAdjust output of the procedure, or a default Currency when it is
    // empty.
    RunProc(QStringLiteral("Pro_Hosp_CreditAdjust_Add"),
            {"HospID", "AdjustType", "AdjustMemo", "AdjustMoney", "AfterAdjust", "OfficeID", "OpID"},
            {HospID, AdjustType, AdjustMemo, rtl::VarFromCurrency(AdjustMoney), ByteZero(), UserOfficeID(),
             UserID()});
    return OutputCurr(QStringLiteral("AfterAdjust"));
}

int TOzyHospService::Balance(const QString& AProcName, const QDateTime& EndDate,
                             void (TOzyHospService::*APrint)(int))
{
    // Memo goes in empty and BalanceID as a byte zero; the new hand-in number comes back in
    // BalanceID.
    RunProc(AProcName, {"OpID", "EndDate", "Memo", "BalanceID"}, {UserID(), EndDate, QString(), ByteZero()});
    const int balanceID = OutputInt(QStringLiteral("BalanceID"));
    // APrint is a member pointer, so both balance kinds share this flow; a print error goes to the
    // application's handler, or is dropped when AppCore is absent.
    try {
        (this->*APrint)(balanceID);
    } catch (const std::exception& e) {
        // The hand-in is on the server already: its number must reach the caller.
        if (AppCore)
            AppCore->HandleException(this, e);
    }
    return balanceID;
}

int TOzyHospService::FeeMasterBalance(const QDateTime& EndDate)
{
    // Prints with the fee hand-in slip; PaymentBalance uses the prepayment hand-in slip.
    return Balance(QStringLiteral("Pro_Hosp_FeeMaster_Balance"), EndDate, &TOzyHospService::PrintFeeBalance);
}

int TOzyHospService::PaymentBalance(const QDateTime& EndDate)
{
    return Balance(QStringLiteral("Pro_Hosp_Payment_Balance"), EndDate,
                   &TOzyHospService::PrintPaymentBalance);
}

void TOzyHospService::FeeDetailCancel(int FeeDetailID, const QString& CancelReason, rtl::Currency CancelQuan)
{
    RunProc(QStringLiteral("Pro_Hosp_FeeDetail_Cancel"),
            {"FeeDetailID", "OfficeID", "OpID", "CancelReason", "CancelQuan"},
            {FeeDetailID, UserOfficeID(), UserID(), CancelReason, rtl::VarFromCurrency(CancelQuan)});
}

void TOzyHospService::FeeMasterCheck(TCustomData* Data)
{
    RunProc(QStringLiteral("Pro_Hosp_FeeMaster_Check"), {"Xml"}, {HospRecordXml(Data)});
}

void TOzyHospService::FeeMasterTakeXml(TCustomData* Data, QString& HospFeeID)
{
    // HospFeeID is sent empty and filled by the procedure, and the caller receives it through the
    // reference.
    RunProc(QStringLiteral("Pro_Hosp_FeeMaster_TakeXml"), {"HospFeeID", "Xml"},
            {QString(), HospRecordXml(Data)});
    HospFeeID = OutputStr(QStringLiteral("HospFeeID"));
}

void TOzyHospService::FeeMasterCancel(TCustomData* Data)
{
    // The record is needed twice: its HospFeeID names the settlement, and the record itself goes
    // to the hook.
    if (!Data)
        throw rtl::EAssertionFailed(QStringLiteral("no settlement data"));
    const QString hospFeeID = Data->AsString(QStringLiteral("HospFeeID"));
    // The start and success lines both end with the HospFeeID after "|" and carry codes 0 and 1;
    // if the procedure raises, only the start line is written and the hook is not called.
    Log(QStringLiteral("正在取消住院收费|") + hospFeeID, mtInfo, 0);
    RunProc(QStringLiteral("Pro_Hosp_FeeMaster_Cancel"), {"HospFeeID", "OpID"}, {hospFeeID, UserID()});
    Log(QStringLiteral("取消住院收费成功|") + hospFeeID, mtInfo, 1);
    // Runs last, only after the server cancelled; nothing happens when no hook is set.
    CallOnHospFeeCancelled(Data);
}

void TOzyHospService::FeeMasterRtnCalc(const QString& HospID, const QString& PrepayIDList, bool CashFirst,
                                       rtl::Currency RtnAmount, rtl::Currency& RtnCash, rtl::Currency& RtnPos,
                                       rtl::Currency& RtnWX, rtl::Currency& RtnZFB)
{
    const QString zero = QStringLiteral("0");
    RunProc(
        QStringLiteral("Pro_Hosp_FeeMaster_RtnCalc"),
        {"HospID", "PrepayIDList", "CashFirstSign", "RtnAmount", "RtnCashAmount", "RtnPosAmount",
         "RtnWXAmount", "RtnZFBAmount"},
        {HospID, PrepayIDList, CashFirst ? 1 : 0, rtl::VarFromCurrency(RtnAmount), zero, zero, zero, zero});
    // The split comes back in four outputs, each a default Currency when it is empty.
    RtnCash = OutputCurr(QStringLiteral("RtnCashAmount"));
    RtnPos = OutputCurr(QStringLiteral("RtnPosAmount"));
    RtnWX = OutputCurr(QStringLiteral("RtnWXAmount"));
    RtnZFB = OutputCurr(QStringLiteral("RtnZFBAmount"));
}

QString TOzyHospService::MedExecute(const QString& DetailIDList, const QString& ApplyOfficeID,
                                    int BusinessType)
{
    // ExecOfficeID is the user's office; ApplyID comes back as text, unlike ApplyMaster's integer.
    RunProc(QStringLiteral("Pro_Hosp_Med_Execute"),
            {"DetailIDList", "ApplyOfficeID", "ExecOfficeID", "BusinessType", "OpID", "ApplyID"},
            {DetailIDList, ApplyOfficeID, UserOfficeID(), BusinessType, UserID(), ByteZero()});
    return OutputStr(QStringLiteral("ApplyID"));
}

void TOzyHospService::OfficeChangeApply(const QString& HospID, const QString& InOfficeID)
{
    RunProc(QStringLiteral("Pro_Hosp_OfficeChange_Apply"), {"HospID", "InOfficeID", "OpID"},
            {HospID, InOfficeID, UserID()});
}

void TOzyHospService::OfficeChange(const QString& AProcName, const QString& HospID)
{
    // Accept and cancel differ only in the procedure name; both send the user's office, while
    // OfficeChangeApply sends the target InOfficeID instead.
    RunProc(AProcName, {"HospID", "OfficeID", "OpID"}, {HospID, UserOfficeID(), UserID()});
}

void TOzyHospService::OfficeChangeAccept(const QString& HospID)
{
    OfficeChange(QStringLiteral("Pro_Hosp_OfficeChange_Accept"), HospID);
}

void TOzyHospService::OfficeChangeCancel(const QString& HospID)
{
    OfficeChange(QStringLiteral("Pro_Hosp_OfficeChange_Cancel"), HospID);
}

void TOzyHospService::PatientChangeSign(const QString& HospID, int NewSign)
{
    RunProc(QStringLiteral("Pro_Hosp_Patient_ChangeSign"), {"HospID", "NewSign", "OpID"},
            {HospID, NewSign, UserID()});
}

int TOzyHospService::AdviceSeqGetID(const QString& HospID)
{
    // SeqID goes in as a byte zero and comes out as the new sequence number, 0 when empty.
    RunProc(QStringLiteral("Pro_Hosp_Advice_Seq_GetID"), {"HospID", "SeqID"}, {HospID, ByteZero()});
    return OutputInt(QStringLiteral("SeqID"));
}

bool TOzyHospService::IsZNSHPatient(const QString& /*HospID*/)
{
    // The list's current patient decides: every caller has that patient current.
    const int patientTypeID = GetHospPatient()->GetPatientTypeID();
    // Patient types 2 and 6 give true and any other type false; the call to GetHospPatient also
    // creates the patient list on the first check.
    return patientTypeID == 2 || patientTypeID == 6;
}

void TOzyHospService::PrintMedList(const QString& ApplyID, const QString& DetailIDList,
                                   const QString& ApplyOfficeID, int AdviceTypeID, const QDateTime& BeginDate,
                                   const QDateTime& EndDate)
{
    // Opens in preview with no printer name; ApplyOfficeID fills both ApplyOfficeID and OfficeID,
    // and the user's office is the ExecOfficeID.
    PrintReport(QStringLiteral("住院摆药单.fr3"),
                {QStringLiteral("ApplyID"), QStringLiteral("DetailIDList"), QStringLiteral("ApplyOfficeID"),
                 QStringLiteral("ExecOfficeID"), QStringLiteral("HospID"), QStringLiteral("OfficeID"),
                 QStringLiteral("OpID"), QStringLiteral("AdviceTypeID"), QStringLiteral("BeginDate"),
                 QStringLiteral("EndDate")},
                {ApplyID, DetailIDList, ApplyOfficeID, UserOfficeID(), QString(), ApplyOfficeID, UserID(),
                 AdviceTypeID, BeginDate, EndDate},
                true, QString());
}

void TOzyHospService::PrintFeeBalance(int BalanceID)
{
    // The two hand-in slips preview, while the invoice, prepayment and other-payment slips print
    // directly to their business printers.
    PrintReport(QStringLiteral("住院收费缴款单.fr3"), {QStringLiteral("BalanceID")}, {BalanceID}, true,
                QString());
}

void TOzyHospService::PrintPaymentBalance(int BalanceID)
{
    PrintReport(QStringLiteral("住院预收缴款单.fr3"), {QStringLiteral("BalanceID")}, {BalanceID}, true,
                QString());
}

void TOzyHospService::PrintFeeInvoice(const QString& HospFeeID)
{
    // The printer is the one registered for HospInvoicePrinterKind, empty when there is no
    // registry.
    PrintReport(QStringLiteral("住院普通发票.fr3"), {QStringLiteral("HospFeeID")}, {HospFeeID}, false,
                BusinessPrinter(HospInvoicePrinterKind));
}

void TOzyHospService::PrintPrepay(const QString& PayID)
{
    PrintReport(QStringLiteral("住院预收单.fr3"), {QStringLiteral("PayID")}, {PayID}, false,
                BusinessPrinter(HospPrepayPrinterKind));
}

void TOzyHospService::PrintOtherPay(const QString& PayID, int PaySign)
{
    PrintReport(QStringLiteral("住院其他支付收款凭证.fr3"),
                {QStringLiteral("PayID"), QStringLiteral("PaySign")}, {PayID, PaySign}, false,
                BusinessPrinter(HospOtherPayPrinterKind));
}

void TOzyHospService::PrintRegCard(const QString& HospID)
{
    // Prints unless the Hosp.PrintReg parameter reads false, with true passed as its default;
    // without a system service it always prints.
    const bool printReg =
        !OzySysService || OzySysService->GetSysParamAsBoolean(QStringLiteral("Hosp.PrintReg"), true);
    if (printReg)
        PrintReport(QStringLiteral("住院证.fr3"), {QStringLiteral("HospID")}, {HospID}, false, QString());
}

void RegisterHospData(TDataContainer* AContainer)
{
    // Pro_Clin_Reg_Filter is registered against the clinic service on the same connection, and the
    // other three tables against the inpatient service; two tables use TCustomData itself and the
    // rest their own classes.
    const QString clinic = QStringLiteral("OzyService_Clinic");
    AContainer->RegisterData(OzyConnection, HospServiceName, QStringLiteral("Hosp_AdviceType"),
                             TCustomData::ClassOf<TCustomData>(), 0, QString());
    AContainer->RegisterData(OzyConnection, HospServiceName, QStringLiteral("Hosp_OfficeBed"),
                             TCustomData::ClassOf<TCustomData>(), 0, QString());
    AContainer->RegisterData(OzyConnection, HospServiceName, QStringLiteral("Hosp_OfficeBed_My"),
                             TCustomData::ClassOf<TcdHospMyOfficeBed>(), 0, QString());
    AContainer->RegisterData(OzyConnection, clinic, QStringLiteral("Pro_Clin_Reg_Filter"),
                             TCustomData::ClassOf<TcdClinRegFilter>(), 0, QString());
}

void InitializeOzyClient_Hosp()
{
    // Six classes are registered, among them the three that GetHospPatient and RegisterHospData
    // name.
    RegisterDataClass(TCustomData::ClassOf<TcdHospPatient>());
    RegisterDataClass(TCustomData::ClassOf<TcdHospMyOfficeBed>());
    RegisterDataClass(TCustomData::ClassOf<TcdClinRegFilter>());
    RegisterDataClass(TCustomData::ClassOf<TcdHospOfficeChange>());
    RegisterDataClass(TCustomData::ClassOf<TcdHospAdviceCount>());
    RegisterDataClass(TCustomData::ClassOf<TcdHospAdviceCountTemp>());
    // Created only once even if start-up runs again; RegisterHospFeeHandler raises until this has
    // run.
    if (!HospUnit)
        HospUnit = new THospUnitState;
}

void FinalizeOzyClient_Hosp()
{
    // Frees the registry and the hooks; afterwards FindHospFeeHandler returns nullptr and the hook
    // callers report false.
    delete HospUnit;
    HospUnit = nullptr;
}
