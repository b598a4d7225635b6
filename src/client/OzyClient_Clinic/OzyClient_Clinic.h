#pragma once
// The data-service object of the outpatient module on "OzyService_Clinic": one routine per
// outpatient stored procedure and the routines that print the outpatient documents, with the
// plug-in fields through which outside plug-ins take part. Also the module's shared table
// registration, its view commands, the plug-in bits of its views and the unit's start-up, which
// makes ClinFeePlugins. The operations' hook is in the views library (views/ClinicOperations.h).

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Clinic/ClinPlugins.h"

#include "framework/App_DAModel/DataService.h"

#include "platform/rtl/Currency.h"
#include "platform/rtl/Variant.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <functional>

class TDataContainer;
class TcdClinFeeMaster;

// Every stored-procedure routine sends its parameters by name in one fixed order and reads its
// outputs by name; an output the answer lacks (or gives as Null) reads as 0 or ''. "OpID" is
// OzyUser's ID and "OfficeID" its current office on every call. No routine tests a result code:
// a refusal of the server propagates unchanged as the server's exception.
class TOzyClinService : public TCustomDataService
{
    Q_OBJECT
public:
    TOzyClinService(const QString& AServiceName, TDataConnection* ADataConnection);
    // Clears OzyClinService when it is this object.
    ~TOzyClinService() override;

    // Cash hand-ins: the server makes the hand-in record; its sheet is previewed on the current
    // printer before the BalanceID is returned. A failing print is reported and the BalanceID
    // still returned: the hand-in exists on the server by then.
    int FeeBalance(const QDateTime& EndDate);
    int RegBalance(const QDateTime& EndDate);
    rtl::Currency CalcRecipePrice(const QString& ClinID, const QString& RecipeIDList);
    rtl::Currency CalcDiscount(const QString& ClinID, const QString& RecipeIDList, const QString& CardNum,
                               int FeeTypeID);
    void FeeTakeCheckBefore(const QString& ClinID, const QString& RecipeIDList);
    // The invoice header's values come from FeeMaster's typed accessors.
    void FeeTakeCheck(const QString& ClinID, const QString& RecipeIDList, TcdClinFeeMaster* FeeMaster);
    // The new invoice number as the server gives it (possibly empty).
    QString FeeTake(const QString& ClinID, const QString& RecipeIDList, TcdClinFeeMaster* FeeMaster);
    void RecMasterLock(const QString& ClinID, const QString& RecipeIDList);
    void RecMasterUnLock(const QString& ClinID, const QString& RecipeIDList);
    void FeeReturnApply(const QString& ClinFeeID, int WholeReturn);
    void FeeDetailReturnCheck(const QString& ClinFeeID);
    rtl::Currency CalcReturnPrice(const QString& ClinFeeID);
    rtl::Currency CalcReturnDiscount(const QString& ClinFeeID);
    void FeeReturnCheck(const QString& OldFeeID, TcdClinFeeMaster* ReturnMaster);
    // The refund invoice's number as the server gives it (possibly empty).
    QString FeeReturn(const QString& OldFeeID, TcdClinFeeMaster* ReturnMaster, const QString& PayIDList);
    void FeePrintAfter(const QString& ClinFeeID);
    int CalcPrintTimes(const QString& ClinFeeID);
    void RegReturn(const QString& ClinID);
    void RecMasterExecute(int RecipeID);
    void MedInExecute(int RecipeID);
    // The outpatient number the typed number stands for.
    QString HookClinID(const QString& ClinID, int QueryFlag);
    QString HookClinIDByCard(const QString& ClinID, const QString& CardCode, int QueryFlag);
    void FeeBalanceCheck(int BalanceID);
    void FeeBalanceCancel(int BalanceID);
    void RecMasterDrugCheck(int RecipeID, int CheckSign);

    // Prints: "门诊普通收据.fr3" when "Clin.PrintBill", then "门诊普通发票.fr3" when
    // "Clin.PrintFee" (both read anew on each call, default false), on the invoice printer.
    void PrintFee(const QString& ClinFeeID);
    void PrintReg(const QString& ClinID);                 // registration slip printer
    void PrintPayment(const QString& PayID, int PaySign); // 1 payment receipt, 2 refund voucher
    void PrintRegBalance(int BalanceID);                  // previewed on the current printer
    void PrintFeeBalance(int BalanceID);                  // previewed on the current printer

    // Plug-in fields, in their order: empty until a plug-in fills them, never owned, never
    // cleared here.
    TRecipeReviewEvent OnRecipeReview;
    IVoiceClinReg* VoiceClinReg = nullptr;
    IVoiceClinFee* VoiceClinFee = nullptr;
    IMisPosClinFee* MisPosClinFee = nullptr;
    IMDISClinRecExec* MDISClinRecExec = nullptr;
    IZNSHClinAudit* ZNSHClinAudit = nullptr;
    ISKClinFee* SKClinFee = nullptr;

private:
    // Sends the procedure with the names and values in their order.
    void RunProc(const QString& AProcName, const QStringList& ANames, const rtl::VariantArray& AValues);
    int OutputInt(const QString& AName);
    QString OutputStr(const QString& AName);
    rtl::Currency OutputCurr(const QString& AName);
    int Balance(const QString& AProcName, const QDateTime& EndDate, void (TOzyClinService::*APrint)(int));
};

// Set by the organizer when it makes the module's data-service object; nullptr before that
// and after the connection has freed its services.
extern TOzyClinService* OzyClinService;

// The business printer kinds the print routines print on (registered by the organizer).
inline const QString ClinInvoicePrinterKind = QStringLiteral("发票");
inline const QString ClinRegPrinterKind = QStringLiteral("挂号单");

// How the print routines have a server-rendered report printed: the report name, parameter names
// and values in their order, preview, printer name (empty: the current printer). The views half
// installs server-rendered printing at start-up; without a printer installed a print routine
// raises "没有安装报表打印".
using TClinReportPrinter =
    std::function<void(const QString& AReportName, const rtl::VariantArray& AParamNames,
                       const rtl::VariantArray& AParamValues, bool APreview, const QString& APrinterName)>;
void SetClinReportPrinter(TClinReportPrinter APrinter);

// Registration types: business data that adds nothing of its own.
class TcdClinicRegType : public TOzyData
{
    Q_OBJECT
public:
    using TOzyData::TOzyData;
};

// "Clin_RegType" (TcdClinicRegType) and "Pro_Clin_Reg_Student" (TCustomData) on
// "OzyService_Clinic", flag 0, no create parameter.
void RegisterClinicData(TDataContainer* AContainer);

// The operation of each cash hand-in kind, indexed by BalanceTypeID (0 registration, 1 charging,
// 2 inpatient prepayment, 3 inpatient settlement); the finance check opens it with
// ExecOpenByBalanceID.
inline const std::array<QString, 4> BalanceTypeOperations = {
    QStringLiteral("clin_reg_query"), QStringLiteral("clin_fee_query"), QStringLiteral("hosp_payment"),
    QStringLiteral("hosp_feemaster_query")};
// '' for a BalanceTypeID outside 0 to 3.
QString BalanceTypeOperation(int ABalanceTypeID);

// The module's view commands (parameter 0 carries the key). iOperationCommand_Notify (3) opens
// the calling data view's current patient at the stations.
constexpr int ExecOpenByClinID = 511;    // the ClinID
constexpr int ExecOpenByBalanceID = 512; // the BalanceID, an integer
constexpr int ExecOpenByClinFeeID = 513; // the ClinFeeID

// Plug-in bits (GetPluginFlag) of the module's views; an operation whose flag shares a bit
// becomes a command of that view.
constexpr int iClinCenterPluginFlag = 0x100;        // its data view's tool bar
constexpr int iClinCashierPluginFlag = 0x200;       // its prescription list's tool bar
constexpr int iClinRegPluginFlag = 0x400;           // the registration dialog's bottom group
constexpr int iClinDoctorPluginFlag = 0x800;        // see ClinDoctorPluginOnPatientList
constexpr int iClinFeeQueryPluginFlag = 0x20000000; // its data view's tool bar
constexpr int iClinFeeTakePluginFlag = 0x40000000;  // its prescription list's tool bar

// The doctor station puts a plug-in operation's control on the patient list's tool bar when the
// operation's attribute "PluginCategory" is "YB", else on the prescription list's tool bar.
inline const QString ClinPluginCategoryAttribute = QStringLiteral("PluginCategory");
inline const QString ClinPatientListPluginCategory = QStringLiteral("YB");
bool ClinDoctorPluginOnPatientList(const QString& APluginCategory);

// The unit's start-up and shut-down: ClinFeePlugins made, then freed with its plug-ins.
void InitializeOzyClient_Clinic();
void FinalizeOzyClient_Clinic();
