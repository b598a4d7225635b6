#pragma once
// The outpatient module's extension points: the interfaces that outside plug-ins (voice
// terminal, payment terminal, insurance audit, VAT invoices, prescription review) implement and
// install into the fields of OzyClinService, and the charging plug-ins of ClinFeePlugins. The
// module implements none of the interfaces itself; every caller tests the field first and skips
// the step while it is empty. Method order is the interfaces' slot order.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TCustomData;
class TcdClinReg;
class TcdClinFeeMaster;
class TcdRecMaster;
class TcdRecDetail;
class TClinCashierView;

// The interfaces' identifiers, as outside plug-ins know them.
inline constexpr char IID_IVoiceClinReg[] = "{65D23F80-C2BD-467B-852D-9AE058DEFAA8}";
inline constexpr char IID_IVoiceClinFee[] = "{267FFE35-465E-4F91-AEFF-B3428EB66AF4}";
inline constexpr char IID_IMisPosClinFee[] = "{B55A7AC6-C88F-4D91-8909-AA0543073C16}";
inline constexpr char IID_IMDISClinRecExec[] = "{3A7E67D5-CED3-4813-9EB8-1FAAF7172503}";
inline constexpr char IID_IZNSHClinAudit[] = "{2FF05DF3-5CD1-47CE-A5EB-1AE0A9DA1D27}";
inline constexpr char IID_ISKClinFee[] = "{2AF12977-2277-43E0-A857-E7C942E2FB8E}";

// The counter voice terminal at registration. ARegData is the registration dialog's
// "Clin_Reg_Help" record.
class IVoiceClinReg
{
public:
    static constexpr const char* IID = IID_IVoiceClinReg;
    virtual ~IVoiceClinReg() = default;
    virtual void ShowOperator() = 0; // the dialog is built
    virtual void BeginService() = 0; // built, after a registration, after a cancel
    virtual void PatientNameChanged(TCustomData* ARegData) = 0;
    virtual void RegTypeChanged(TCustomData* ARegData) = 0;
    virtual void RegFinished(TCustomData* ARegData) = 0; // before the record is reset
};

// The voice terminal at the cashier.
class IVoiceClinFee
{
public:
    static constexpr const char* IID = IID_IVoiceClinFee;
    virtual ~IVoiceClinFee() = default;
    virtual void ShowOperator() = 0;                     // a cashier view is built
    virtual void ShowPatient(TcdClinReg* AReg) = 0;      // the view opened or cleared a patient
    virtual void FeeStarted(TcdClinFeeMaster* AFee) = 0; // the charging dialog is about to show
    virtual void PosMoneyChanged(TcdClinFeeMaster* AFee) = 0;
    virtual void OtherMoneyChanged(TcdClinFeeMaster* AFee) = 0; // ETCMoney1 to ETCMoney3
    virtual void GetMoneyChanged(TcdClinFeeMaster* AFee) = 0;   // cash received
    virtual void FeeFinished(TcdClinFeeMaster* AFee) = 0;       // the dialog closed, whatever its result
};

// Bank-card and mobile payments through a payment terminal. A payment record is the one-row
// "Pro_Clin_Payment_Help" data being paid; a payment line is the current row of a list of stored
// payments. An empty TranID or RefundOrderID after a call means the terminal refused.
class IMisPosClinFee
{
public:
    static constexpr const char* IID = IID_IMisPosClinFee;
    virtual ~IMisPosClinFee() = default;
    virtual void ClinFeePay(TCustomData* APayment, const QString& APayID, QString& ATranID) = 0;
    virtual void ClinFeePayFinish(const QString& AClinID, const QString& APayID, int AFlag) = 0;
    virtual void ClinFeePayRollback(TCustomData* APayment) = 0; // storing failed: give the money back
    virtual void ClinFeePayCommit(TCustomData* APayment) = 0;   // stored, before ClinFeePayFinish
    virtual void ClinFeeRefund(TCustomData* APaymentLine, QString& ARefundOrderID) = 0;
    // False: the caller shows that the refund could not be confirmed.
    virtual bool ClinFeeRefundCommit(TCustomData* APaymentLine, const QString& ARefundOrderID,
                                     const QString& ANewPayID) = 0;
    virtual void ClinFeePayQuery(TCustomData* APayments) = 0;
    virtual void ClinRegPay(TCustomData* APayment, const QString& APayID, QString& ATranID) = 0;
    virtual void ClinRegPayFinish(const QString& AClinID, const QString& APayID, int AFlag) = 0;
    virtual void ClinRegPayRollback(TCustomData* APayment) = 0;
    // Slot 11 is kept empty: outside plug-ins count their methods from this layout and nothing
    // here calls it.
    virtual void ReservedSlot11() {}
    virtual void ClinRegPayCommit(TCustomData* APayment) = 0;
    virtual void ClinRegRefund(TCustomData* APaymentLine, QString& ARefundOrderID) = 0;
    virtual bool ClinRegRefundCommit(TCustomData* APaymentLine, const QString& ARefundOrderID,
                                     const QString& ANewPayID) = 0;
    // Asked right after a successful ClinFeeRefund or ClinRegRefund; stored as IsTranCancel.
    virtual int GetIsTranCancel() = 0;
};

// Hooks of an outside prescription-execution system. The module never calls them.
class IMDISClinRecExec
{
public:
    static constexpr const char* IID = IID_IMDISClinRecExec;
    virtual ~IMDISClinRecExec() = default;
    virtual void BeforeRecipeExecute(TcdRecMaster* ARecMaster) = 0;
    virtual void AfterRecipeExecute(TcdRecMaster* ARecMaster) = 0;
    virtual void ShowRecipeExecutions(const QString& AClinID) = 0;
};

// Insurance smart audit. The first three are asked only for prescriptions whose YBExtendSign is
// above 0; a false answer rejects the line or the delete.
class IZNSHClinAudit
{
public:
    static constexpr const char* IID = IID_IZNSHClinAudit;
    virtual ~IZNSHClinAudit() = default;
    virtual bool AuditRecDetail(const QString& AClinID, int ASeqID, TcdRecDetail* ADetail,
                                TcdRecMaster* AMaster) = 0;
    virtual bool AuditRecDetailDelete(const QString& AClinID, TcdRecDetail* ADetail) = 0;
    // AClinIDRecipeID: the ClinID immediately followed by the RecipeID digits.
    virtual void AuditRecMasterDelete(const QString& AClinIDRecipeID) = 0;
    // AFlag "1" after a charge, "2" after a refund; false fails the caller.
    virtual bool UpdateFeeSign(const QString& AClinFeeID, const QString& AFlag) = 0;
};

// VAT invoices for the current row of the invoice query's data.
class ISKClinFee
{
public:
    static constexpr const char* IID = IID_ISKClinFee;
    virtual ~ISKClinFee() = default;
    virtual void IssueVATInvoice(TCustomData* AInvoice) = 0;
};

// The prescription-review routine: it reads RecipeID from the prescription header data.
using TRecipeReviewEvent = std::function<void(TCustomData* AData)>;

// A charging plug-in: told of the cashier view and of each charge and refund. Abstract.
class TClinBaseFeePlugin : public QObject
{
    Q_OBJECT
public:
    explicit TClinBaseFeePlugin(QObject* AOwner = nullptr) : QObject(AOwner) {}

    virtual void PluginName(QString& AName) = 0; // never asked by the module itself
    virtual void AttachCashierView(TClinCashierView* AView) = 0;
    // The charging dialog's OK, after the server's take check, before the invoice is taken.
    virtual void BeforeFeeTake(TcdClinReg* AReg, TcdClinFeeMaster* AFeeMaster) = 0;
    // The invoice was taken and printed.
    virtual void AfterFeeTake(TcdClinReg* AReg, const QString& AClinFeeID) = 0;
    // AOrigMaster: the invoice being refunded; AReturnMaster: the refund header about to be sent.
    virtual void BeforeFeeReturn(TcdClinFeeMaster* AOrigMaster, TcdClinFeeMaster* AReturnMaster) = 0;
    virtual void AfterFeeReturn(TcdClinFeeMaster* AOrigMaster, const QString& ANewClinFeeID) = 0;
};

// The charging plug-ins, owned. Each broadcast calls its operation on every plug-in in
// registration order with the same arguments; a plug-in that raises stops the broadcast and the
// exception reaches the caller. With no plug-in a broadcast does nothing.
class TClinFeePluginManager
{
public:
    TClinFeePluginManager();
    ~TClinFeePluginManager();
    TClinFeePluginManager(const TClinFeePluginManager&) = delete;
    TClinFeePluginManager& operator=(const TClinFeePluginManager&) = delete;

    // Takes APlugin over (it leaves any parent) and appends it; nullptr is ignored.
    void RegisterPlugin(TClinBaseFeePlugin* APlugin);
    int Count() const { return int(m_plugins.size()); }
    TClinBaseFeePlugin* Plugin(int AIndex) const { return m_plugins.at(std::size_t(AIndex)).get(); }

    void AttachCashierView(TClinCashierView* AView);
    void BeforeFeeTake(TcdClinReg* AReg, TcdClinFeeMaster* AFeeMaster);
    void AfterFeeTake(TcdClinReg* AReg, const QString& AClinFeeID);
    void BeforeFeeReturn(TcdClinFeeMaster* AOrigMaster, TcdClinFeeMaster* AReturnMaster);
    void AfterFeeReturn(TcdClinFeeMaster* AOrigMaster, const QString& ANewClinFeeID);

private:
    std::vector<std::unique_ptr<TClinBaseFeePlugin>> m_plugins;
};

// The module's charging plug-ins: made by InitializeOzyClient_Clinic, freed with its plug-ins by
// FinalizeOzyClient_Clinic; nullptr outside that span. Later units register into it while they
// start.
extern TClinFeePluginManager* ClinFeePlugins;
