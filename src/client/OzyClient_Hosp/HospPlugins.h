#pragma once
// The inpatient module's extension points: the interfaces that the insurance module and the
// voice, payment-terminal and prescription-review plug-ins implement and install into the slots
// of OzyHospService, the settlement pre-handlers keyed by patient type, the two settlement hooks,
// the plug-in bits of the module's views with where each puts its plug-in commands, and the view
// commands the module's views answer. The module implements none of the interfaces: every call
// goes through one of the "call if filled" routines below, which skip an empty slot or hook.
// Method order is the interfaces' slot order.

#include <QDateTime>
#include <QString>

#include <functional>
#include <vector>

class TCustomData;
class TcvHospFeeDialog; // the settlement dialog; the inpatient money views build it

// The interfaces' identifiers, as outside plug-ins know them.
inline constexpr char IID_IVoiceHospPrepay[] = "{CBB8B1A4-AA24-406A-90B5-65EF87864BB2}";
inline constexpr char IID_IVoiceHospFee[] = "{BEA227A1-157D-4EC0-A152-45EEFB047A8D}";
inline constexpr char IID_IMisPosHospPrepay[] = "{C72F0065-D08C-46AC-AF69-FCD60AF3BFE4}";
inline constexpr char IID_IMisPosHospFee[] = "{A689A5CF-6AF5-4743-9716-0A714958423C}";
inline constexpr char IID_IDIHHospAdviceMedExec[] = "{06FB0E3E-D528-41BA-B8D0-22DAD2862BA7}";
inline constexpr char IID_IZNSHHospAdviceAudit[] = "{9929423C-A682-4533-BD0C-5D922C9028E7}";

// The voice terminal at the prepayment dialog. Data is the one-row prepayment record.
class IVoiceHospPrepay
{
public:
    static constexpr const char* IID = IID_IVoiceHospPrepay;
    virtual ~IVoiceHospPrepay() = default;
    virtual void ShowOperator() = 0;                 // the dialog is built
    virtual void ShowPatient(TCustomData* Data) = 0; // before the dialog shows
    virtual void PayMoneyChanged(TCustomData* Data) = 0;
    virtual void PrepayFinished(TCustomData* Data, bool OK) = 0; // the dialog closed
};

// The voice terminal at the settlement dialog. Data is the settlement record.
class IVoiceHospFee
{
public:
    static constexpr const char* IID = IID_IVoiceHospFee;
    virtual ~IVoiceHospFee() = default;
    virtual void ShowOperator() = 0;                    // the dialog is built
    virtual void ShowPatient(TCustomData* Patient) = 0; // opened for a patient, before the pre-handler
    virtual void FeeStarted(TCustomData* Data) = 0;     // just before the dialog shows
    // After the money split was recomputed for a change of that money.
    virtual void DiscountMoneyChanged(TCustomData* Data) = 0;
    virtual void PrepayMoneyChanged(TCustomData* Data) = 0;
    virtual void PayMoneyChanged(TCustomData* Data) = 0; // PayMoney, PosMoney, ZFBMoney or WXMoney
    virtual void GetMoneyChanged(TCustomData* Data) = 0;
    virtual void FeeFinished(TCustomData* Data, bool OK) = 0; // the dialog closed
};

// A payment terminal at the prepayment dialog. The module calls only PosPaid, PosReverse and
// PosConfirm; the other two keep their places for outside plug-ins and do nothing by default.
class IMisPosHospPrepay
{
public:
    static constexpr const char* IID = IID_IMisPosHospPrepay;
    virtual ~IMisPosHospPrepay() = default;
    virtual void PosPay(TCustomData* /*Data*/, const QString& /*OrderNo*/, QString& /*TranID*/) {}
    virtual void PosPaid(const QString& HospID, const QString& PayID, int Flag) = 0;
    virtual void PosReverse(TCustomData* Data) = 0; // storing failed: give the money back
    virtual void PosQuery(TCustomData* /*Lines*/) {}
    virtual void PosConfirm(TCustomData* Data) = 0; // stored, before PosPaid
};

// A payment terminal at the settlement's payment dialog. An empty TranID after PosPay means the
// payment failed. The last three slots keep their places for outside plug-ins; the module never
// calls them.
class IMisPosHospFee
{
public:
    static constexpr const char* IID = IID_IMisPosHospFee;
    virtual ~IMisPosHospFee() = default;
    virtual void PosPay(TCustomData* Data, const QString& OrderNo, QString& TranID) = 0;
    virtual void PosPaid(const QString& HospID, const QString& PayID, int Flag) = 0;
    virtual void PosReverse(TCustomData* Data) = 0; // storing failed: the money goes back
    virtual void PosQuery(TCustomData* Lines) = 0;
    virtual void PosConfirm(TCustomData* Data) = 0; // stored, before PosPaid
    virtual void ReservedSlot6() {}
    virtual void ReservedSlot7() {}
    virtual void ReservedSlot8() {}
};

// Told of every dispensing run that was stored.
class IDIHHospAdviceMedExec
{
public:
    static constexpr const char* IID = IID_IDIHHospAdviceMedExec;
    virtual ~IDIHHospAdviceMedExec() = default;
    virtual void MedExecuted(const QString& ApplyOfficeID, int ApplyID) = 0;
};

// The insurance smart audit of orders, application forms and discharges. A false verdict stops
// the caller's step.
class IZNSHHospAdviceAudit
{
public:
    static constexpr const char* IID = IID_IZNSHHospAdviceAudit;
    virtual ~IZNSHHospAdviceAudit() = default;
    virtual bool AuditAdvice(const QString& HospID, TCustomData* Advice) = 0;
    virtual void ItemsCancelled(TCustomData* Data) = 0;
    virtual bool AuditApply(const QString& HospID, TCustomData* Items) = 0;
    virtual void AdviceExecuted(const QString& HospID, const QString& AdviceIDList,
                                const QDateTime& FeeDate) = 0;
    virtual bool AuditDischarge(const QString& HospID) = 0;
    virtual void ShowAudit(const QString& HospID) = 0;
};

// Replaces the ordinary settlement for one patient type; the result is the dialog's.
using THospFeeHandler = bool (*)(TcvHospFeeDialog* Dialog);
// Data: the settlement record (OnHospFeeTaken) or the settlement list positioned on the
// cancelled invoice (OnHospFeeCancelled).
using THospFeeHook = std::function<void(TCustomData* Data)>;
// Called in the middle of the settlement's OK road.
using THospFeeTakeEvent = std::function<void(TcvHospFeeDialog* Dialog)>;
// The prescription-review routine; the module never raises it.
using TRecipeReviewEvent = std::function<void(TCustomData* Data)>;

// One row of the pre-handler registry: the decimal PatientTypeID and its handler.
struct THospFeeHandlerRow
{
    QString Text;
    THospFeeHandler Handler = nullptr;
};

// The unit's state, made by InitializeOzyClient_Hosp and freed by FinalizeOzyClient_Hosp. The
// insurance module registers into it and sets the hooks while it starts, after this unit; this
// module never resets a hook.
struct THospUnitState
{
    std::vector<THospFeeHandlerRow> HospFeeHandlers; // in registration order, never replaced
    THospFeeHook OnHospFeeCancelled;                 // after a settlement was cancelled and logged
    THospFeeHook OnHospFeeTaken;                     // after an insurance settlement was taken
    bool SkipAdviceAudit = false;                    // set by stopping an order, cleared by the check
};

// nullptr outside the unit's start-up and shut-down.
extern THospUnitState* HospUnit;

// Appends a row, also when the type has one already. Raises when the unit has not started.
void RegisterHospFeeHandler(int PatientTypeID, THospFeeHandler Handler);
// The handler of the last row whose text reads as PatientTypeID; nullptr when none does (or
// before the unit starts).
THospFeeHandler FindHospFeeHandler(int PatientTypeID);

// "Call if filled": each runs ACall on the slot of OzyHospService when the service exists and
// the slot is filled, and says whether it ran.
bool WithVoiceHospPrepay(const std::function<void(IVoiceHospPrepay&)>& ACall);
bool WithVoiceHospFee(const std::function<void(IVoiceHospFee&)>& ACall);
bool WithMisPosHospPrepay(const std::function<void(IMisPosHospPrepay&)>& ACall);
bool WithMisPosHospFee(const std::function<void(IMisPosHospFee&)>& ACall);
bool WithDIHHospAdviceMedExec(const std::function<void(IDIHHospAdviceMedExec&)>& ACall);
// The audit's verdict; true (passed) when the slot is empty. The fee reversal calls this one.
bool WithZNSHHospAdviceAudit(const std::function<bool(IZNSHHospAdviceAudit&)>& ACall);
// As above, asked only for a smart-audit patient (OzyHospService->IsZNSHPatient); every other
// audit call of the module goes through this one.
bool WithZNSHPatientAudit(const QString& HospID, const std::function<bool(IZNSHHospAdviceAudit&)>& ACall);
bool CallOnRecipeReview(TCustomData* Data);
bool CallOnHospFeeCancelled(TCustomData* Data);
bool CallOnHospFeeTaken(TCustomData* Data);

// Plug-in bits (GetPluginFlag) of the module's views; an operation whose flag shares a bit
// becomes a command of that view.
constexpr int iHospRegPluginFlag = 0x10000;           // TcvHospReg, TcvHospRegChange
constexpr int iHospPatientPluginFlag = 0x20000;       // TcvHospPatient
constexpr int iHospPatientInOutPluginFlag = 0x40000;  // TcvHospPatientInOut
constexpr int iHospMiscBusinessPluginFlag = 0x80000;  // TcvHospMiscBusiness
constexpr int iHospMedExecPluginFlag = 0x200000;      // TcvHospMedExec
constexpr int iHospAdviceExecPluginFlag = 0x400000;   // TcvHospAdviceExec
constexpr int iHospMedExecQueryPluginFlag = 0x800000; // TcvHospMedExecQuery
constexpr int iHospFeeMasterPluginFlag = 0x2000000;   // TcvHospFeeMaster

// Where a view puts the plug-in commands it collects.
enum class THospPluginGroup {
    DialogBottom,  // the dialog's bottom group
    None,          // nowhere
    Category,      // the category group rule (views/HospPluginGroups.h)
    OwnHorizontal, // a horizontal borderless group of its own, made on first use
    ToolBar,       // the data view's tool bar
};

struct THospPluginHost
{
    const char* ViewClass;
    int Flag;
    THospPluginGroup Group;
};

// The module's plug-in hosts, one row per view class.
inline constexpr THospPluginHost HospPluginHosts[] = {
    {"TcvHospReg", iHospRegPluginFlag, THospPluginGroup::DialogBottom},
    {"TcvHospRegChange", iHospRegPluginFlag, THospPluginGroup::None},
    {"TcvHospPatient", iHospPatientPluginFlag, THospPluginGroup::Category},
    {"TcvHospPatientInOut", iHospPatientInOutPluginFlag, THospPluginGroup::Category},
    {"TcvHospMiscBusiness", iHospMiscBusinessPluginFlag, THospPluginGroup::OwnHorizontal},
    {"TcvHospMedExec", iHospMedExecPluginFlag, THospPluginGroup::Category},
    {"TcvHospAdviceExec", iHospAdviceExecPluginFlag, THospPluginGroup::Category},
    {"TcvHospMedExecQuery", iHospMedExecQueryPluginFlag, THospPluginGroup::Category},
    {"TcvHospFeeMaster", iHospFeeMasterPluginFlag, THospPluginGroup::ToolBar},
};

// A plug-in operation's custom attribute naming its category, and the module's two categories.
inline const QString HospPluginCategoryAttribute = QStringLiteral("PluginCategory");
inline const QString HospPluginCategoryBusiness = QStringLiteral("Business");
inline const QString HospPluginCategoryBusiness2 = QStringLiteral("Business2");

// The view commands of the module (DoExecute's command; parameter 0 carries the key). The
// framework's iOperationCommand_Notify (3) opens for the calling view (parameter 0) and its
// current patient; iOperationCommand_Custom (255) shows the inpatient number given;
// iOperationCommand_PluginControl and _PluginClose (4, 5) hand an embedded panel out and back.
namespace hospcmd {
constexpr int ExecOpenByClinID = 511;    // admit from an outpatient registration number
constexpr int ExecOpenByBalanceID = 512; // the rows of a hand-in bill (an integer)
constexpr int ExecOpenByHospID = 520;    // an inpatient number
constexpr int ExecOpenByHospFeeID = 521; // HospID and HospFeeID of a settlement
} // namespace hospcmd
