#pragma once
// The data-service object of the inpatient module on "OzyService_Hosp": one routine per inpatient
// stored procedure, the routines that print the inpatient documents, the shared ward patient list
// and the plug-in slots (HospPlugins.h). Also the module's shared table registration and the
// unit's start-up, which makes HospUnit. The operations' hook is in the views library
// (views/HospOperations.h).

#include "client/OzyClient_Hosp/HospPlugins.h"

#include "framework/App_DAModel/DataService.h"

#include "platform/rtl/Currency.h"
#include "platform/rtl/Variant.h"

#include <QDateTime>
#include <QPointer>
#include <QString>

#include <functional>

class TDataContainer;
class TCustomData;
class TcdHospPatient;

// Every stored-procedure routine sends its parameters by name in one fixed order, each as its
// wire type (an integer, a byte 0, a text, currency, a date-time, or a double date serial), and
// reads its outputs by name; an output the answer lacks reads as 0 or ''. "OpID" is OzyUser's ID
// and "OfficeID" its current office, read at the call. No routine catches a failure: a refusal of
// the server reaches the caller as the server's exception.
class TOzyHospService : public TCustomDataService
{
    Q_OBJECT
public:
    TOzyHospService(const QString& AServiceName, TDataConnection* ADataConnection);
    // Clears OzyHospService when it is this object.
    ~TOzyHospService() override;

    // The shared ward patient list: made on first use, owned by the service, never replaced.
    TcdHospPatient* Patient() { return GetHospPatient(); }
    TcdHospPatient* GetHospPatient();

private:
    QPointer<TcdHospPatient> m_patient;

public:
    // Plug-in slots, in their order: empty until a plug-in fills them, never owned, never
    // cleared here.
    TRecipeReviewEvent OnRecipeReview;
    IVoiceHospPrepay* VoiceHospPrepay = nullptr;
    IVoiceHospFee* VoiceHospFee = nullptr;
    IMisPosHospPrepay* MisPosHospPrepay = nullptr;
    IMisPosHospFee* MisPosHospFee = nullptr;
    IDIHHospAdviceMedExec* DIHHospAdviceMedExec = nullptr;
    IZNSHHospAdviceAudit* ZNSHHospAdviceAudit = nullptr;

    // "Return_Value": 0 on success; otherwise the caller reads "ReturnText" (LastReturnText).
    int AdviceExecuteList(int AdviceTypeID, const QString& HospID, const QDateTime& FeeDate,
                          const QString& AdviceIDList);
    // The new application form's ApplyID.
    int ApplyMasterAdd(const QString& HospID, int GroupID, const QString& DetailIDList,
                       const QString& ApplyMemo, const QDateTime& CheckDate, int ApplySign);
    // The ApplyID the check answers; -2 means refused.
    int ApplyMasterCheck(const QString& HospID, int GroupID, const QString& DetailIDList,
                         const QString& ApplyMemo, const QDateTime& CheckDate, int ApplySign);
    // The patient's credit after the adjustment.
    rtl::Currency CreditAdjustAdd(const QString& HospID, const QString& AdjustType, const QString& AdjustMemo,
                                  rtl::Currency AdjustMoney);
    // Cash hand-ins: the server makes the hand-in record; its sheet is previewed before the
    // BalanceID is returned. A failing print is reported and the BalanceID still returned: the
    // hand-in exists on the server by then.
    int FeeMasterBalance(const QDateTime& EndDate);
    int PaymentBalance(const QDateTime& EndDate);
    void FeeDetailCancel(int FeeDetailID, const QString& CancelReason, rtl::Currency CancelQuan);
    // Data's table goes as the record XML (HospRecordXml).
    void FeeMasterCheck(TCustomData* Data);
    void FeeMasterTakeXml(TCustomData* Data, QString& HospFeeID);
    // Logs "正在取消住院收费|" + the current record's HospFeeID, runs the procedure, logs
    // "取消住院收费成功|" + HospFeeID (code 1), then calls OnHospFeeCancelled with Data. A refusal
    // raises before the second entry and the hook.
    void FeeMasterCancel(TCustomData* Data);
    // CashFirstSign goes as 1 or 0; the four amounts go as the text "0" and come back as currency.
    void FeeMasterRtnCalc(const QString& HospID, const QString& PrepayIDList, bool CashFirst,
                          rtl::Currency RtnAmount, rtl::Currency& RtnCash, rtl::Currency& RtnPos,
                          rtl::Currency& RtnWX, rtl::Currency& RtnZFB);
    // The dispensing bill number, as text.
    QString MedExecute(const QString& DetailIDList, const QString& ApplyOfficeID, int BusinessType);
    void OfficeChangeApply(const QString& HospID, const QString& InOfficeID);
    void OfficeChangeAccept(const QString& HospID);
    void OfficeChangeCancel(const QString& HospID);
    void PatientChangeSign(const QString& HospID, int NewSign);
    // The patient's next order sequence number.
    int AdviceSeqGetID(const QString& HospID);

    // "ReturnText" of the last answer ('' when it has none).
    QString LastReturnText();

    // True when the current record of Patient has PatientTypeID 2 or 6. HospID is not consulted.
    bool IsZNSHPatient(const QString& HospID);

    // Prints through server-rendered printing (SetHospReportPrinter); those on a business kind
    // use that kind's printer (HospPrinterKind...), the others the default printer.
    void PrintMedList(const QString& ApplyID, const QString& DetailIDList, const QString& ApplyOfficeID,
                      int AdviceTypeID, const QDateTime& BeginDate, const QDateTime& EndDate); // previewed
    void PrintFeeBalance(int BalanceID);                                                       // previewed
    void PrintPaymentBalance(int BalanceID);                                                   // previewed
    void PrintFeeInvoice(const QString& HospFeeID);
    void PrintPrepay(const QString& PayID);
    void PrintOtherPay(const QString& PayID, int PaySign);
    // Only while the system parameter "Hosp.PrintReg" (default true), read at each call, holds.
    void PrintRegCard(const QString& HospID);

    // Runs a stored procedure with the names and values in their order (the views' direct calls).
    void RunProc(const QString& AProcName, const QStringList& ANames, const rtl::VariantArray& AValues);
    int OutputInt(const QString& AName);
    QString OutputStr(const QString& AName);
    rtl::Currency OutputCurr(const QString& AName);

private:
    int Balance(const QString& AProcName, const QDateTime& EndDate, void (TOzyHospService::*APrint)(int));
    int ApplyMaster(const QString& AProcName, const QString& HospID, int GroupID, const QString& DetailIDList,
                    const QString& ApplyMemo, const QDateTime& CheckDate, int ApplySign);
    void OfficeChange(const QString& AProcName, const QString& HospID);
};

// Set by the organizer when it makes the module's data-service object; nullptr before that
// and after the connection has freed its services.
extern TOzyHospService* OzyHospService;

// The "Xml" parameter of the procedures: every row of AData's table in the record XML, a pending
// edit posted locally first.
QString HospRecordXml(TCustomData* AData);

// The business printer kinds the print routines print on (registered by the organizer).
inline const QString HospInvoicePrinterKind = QStringLiteral("住院发票");
inline const QString HospPrepayPrinterKind = QStringLiteral("住院预收");
inline const QString HospOtherPayPrinterKind = QStringLiteral("挂号单");

// How the print routines have a server-rendered report printed: the report name, parameter names
// and values in their order, preview, printer name (empty: the default printer). The views half
// installs server-rendered printing at start-up; without a printer installed a print routine
// raises "没有安装报表打印".
using THospReportPrinter =
    std::function<void(const QString& AReportName, const rtl::VariantArray& AParamNames,
                       const rtl::VariantArray& AParamValues, bool APreview, const QString& APrinterName)>;
void SetHospReportPrinter(THospReportPrinter APrinter);
// A report printed through the installed printer, for the views that print a template of their
// own; raises "没有安装报表打印" without one.
void PrintHospReport(const QString& AReportName, const rtl::VariantArray& AParamNames,
                     const rtl::VariantArray& AParamValues, bool APreview, const QString& APrinterName);

// "Hosp_AdviceType" and "Hosp_OfficeBed" (TCustomData), "Hosp_OfficeBed_My" (TcdHospMyOfficeBed)
// on "OzyService_Hosp", "Pro_Clin_Reg_Filter" (TcdClinRegFilter) on "OzyService_Clinic"; flag 0,
// no create parameter.
void RegisterHospData(TDataContainer* AContainer);

// The unit's start-up and shut-down: the data classes registered by name and HospUnit made,
// then HospUnit freed.
void InitializeOzyClient_Hosp();
void FinalizeOzyClient_Hosp();
