#pragma once
// The outpatient data classes: registrations, prescription headers and lines, invoice headers
// with the money arithmetic of charging and refunds, invoice lines and the patients of the
// outpatient centre. Each is a TCustomData on "OzyService_Clinic" over OzyConnection; views and
// dialogs make their own instances (none is shared through the data container).
//
// "The user" below is OzyUser (its ID, office and rights). Server calls go through
// OzyClinService; the insurance smart-audit steps run only when its ZNSHClinAudit is filled.

#include "framework/App_DAModel/CustomData.h"

#include "platform/rtl/Currency.h"

#include <QDateTime>

#include <functional>
#include <vector>

class TcdRecMaster;

// A registration: "Clin_Reg", key ClinID (the date as YYYYMMDD and a four-digit sequence).
// RegSign 0 marks a registration that was not returned, BalanceID 0 one not yet handed in.
class TcdClinReg : public TCustomData
{
    Q_OBJECT
public:
    explicit TcdClinReg(QObject* AOwner, const QString& ALogicalName = QStringLiteral("Clin_Reg"));

    // ClinID of the current row.
    QString GetClinID();
    // ClinID = AClinID, RegSign = 0 and RegDate from the start of the server's today
    // (TUser::ServerNow, so a counter open past midnight sees the new day).
    void OpenTodayByClinID(const QString& AClinID);
    // ClinID = AClinID, RegSign = 0.
    void OpenValidByClinID(const QString& AClinID);
    // RegDate <= AEndDate, BalanceID = 0, OpID = AOpID: what a hand-in up to AEndDate takes in.
    void OpenForBalance(const QString& AOpID, const QDateTime& AEndDate);
    // The registration of the prescription that carries AItemApplyID (a sub-select over
    // "Clin_RecMaster").
    void OpenByItemApplyID(const QString& AItemApplyID);
    // An empty list until a number is given (OpenTodayByClinID("_")); after one of the
    // queries above (or TCustomData's condition queries, which end in Open) their condition.
    void Open() override;
};

// Prescription and application-form headers of one registration, on a stored-procedure table
// ("Pro_Clin_RecMaster_Query") or a plain one. Headers change only through their lines and the
// server: CanEdit is always false.
class TcdRecMaster : public TCustomData
{
    Q_OBJECT
public:
    explicit TcdRecMaster(QObject* AOwner,
                          const QString& ALogicalName = QStringLiteral("Pro_Clin_RecMaster_Query"));

    // The registration whose prescriptions are shown; setting it refreshes the data.
    QString ClinID() const { return m_clinID; }
    void SetClinID(const QString& AClinID);
    // Sent to the server with the table's parameters: 2 doctor station, 3 cashier, 4 visit records.
    int QueryFlag() const { return m_queryFlag; }
    void SetQueryFlag(int AQueryFlag) { m_queryFlag = AQueryFlag; }

    // Field values of the current row as text ("" without one); CountOpID is the operator who
    // made the prescription.
    QString RecTypeID();
    QString CountOpID();
    // RecTypeID begins with "10" or "11" / with "11" (Chinese herbal prescription).
    bool IsMedicineRecipe();
    bool IsHerbalRecipe();
    // Types below "20" (text comparison) are prescriptions, higher ones application forms.
    bool IsRecipeType();
    // Writes CheckSign of the current row in the client only: the review result leaves no
    // pending change.
    void SetCheckSign(int ACheckSign);

    // With table parameters: "OfficeID", "OpID", "QueryFlag" and "ClinID"; without: ClinID =
    // ClinID and RecSign = 0.
    void Open() override;
    bool CanEdit() override;
    // A registration is set.
    bool CanInsert() override;
    // Only the prescription's operator (ignoring case) or an administrator.
    bool CanDelete() override;
    // A new header gets the data's ClinID and the user as CountOpID.
    void TableBeforePost(da::TDADataTable* ATable) override;
    // Under insurance (YBExtendSign above 0) with the smart audit present: the server's
    // "Pro_Clin_RecMaster_Delete_Check", then the audit is told ClinID + RecipeID; the
    // delete goes on whatever it answers.
    void TableBeforeDelete(da::TDADataTable* ATable) override;

private:
    QString m_clinID;
    int m_queryFlag = 0;
};

// Prescription lines, bound as detail of a TcdRecMaster through RecipeID; pending changes are
// saved when the data is closed or freed (AutoSave).
class TcdRecDetail : public TCustomData
{
    Q_OBJECT
public:
    explicit TcdRecDetail(QObject* AOwner,
                          const QString& ALogicalName = QStringLiteral("Pro_Clin_RecDetail_Query"));
    // Saves a pending line while this is still a line: the base's destructor would post it
    // without the line rules.
    ~TcdRecDetail() override;

    // The bound header; nullptr when the master is no TcdRecMaster.
    TcdRecMaster* Master() const;
    // The master's RecipeID that the lines are opened for: the binding's master key as an
    // integer, -1 when it is no number.
    int MasterRecipeID() const;

    // The user made the header, and the header is a prescription (type below "20").
    bool CanEdit() override;
    bool CanInsert() override;
    // The header may be deleted, and it is a prescription.
    bool CanDelete() override;
    // Defaults, then SeqID := the highest SeqID of the lines + 1 (unique after a deletion).
    void TableAfterInsert(da::TDADataTable* ATable) override;
    // "未绑定到处方主表", "请输入项目名称", "请输入数量"; then a changed DayCount scales Quan
    // (Quan x new / old, old 0 counting as 1) in one assignment; then, under insurance with the
    // smart audit present, "Pro_Clin_RecDetail_Check" with the line and the audit's verdict.
    void TableBeforePost(da::TDADataTable* ATable) override;
    // Under insurance with the smart audit present: "Pro_Clin_RecDetail_Delete_Check" and the
    // audit's verdict on the deletion.
    void TableBeforeDelete(da::TDADataTable* ATable) override;
    // A line that reached the server changes its header's amount: the header's current record
    // is read again after every sent post and delete and after ApplyUpdates.
    void TableAfterPost(da::TDADataTable* ATable) override;
    void Delete() override;
    void ApplyUpdates() override;
    // A dictionary pick into "Dosage" sets Dosage := UnitDose x the row's RatioValue.
    void DoPopupValue(const QString& AFieldName, TCustomData* ADictData, bool& AHandled) override;
    // With table parameters by the parameter "RecipeID", otherwise RecipeID = the master's.
    void Open() override;
    void QueryAfterMasterScroll() override;

    // The names of "Pro_Clin_RecDetail_Check" in the order sent, with the type each is sent as.
    enum class TCheckParamKind { Integer, Float, Text };
    struct TCheckParam
    {
        const char* Name;
        TCheckParamKind Kind;
    };
    static const std::vector<TCheckParam>& RecDetailCheckParams();

private:
    bool UnderAudit();
    void RunRecDetailCheck();
    void ReadHeaderAgain();
};

// The changed field of an invoice header's money event.
using TFieldNotifyEvent = std::function<void(da::TDAField*)>;

// An invoice header: "Clin_FeeMaster" for charging and queries, "Clin_FeeMaster_Return" for
// refunds (its table attribute "ReturnFlag" switches to refund arithmetic). A working record:
// its table logs no changes, and its values go to the stored procedures, never to the table.
//
// Money rules, run after every assignment to the field (re-entrant, four-decimal currency,
// never rounded to cents):
//   SumPrice, YBMoney, DiscountMoney -> CashMoney := SumPrice - DiscountMoney - YBMoney -
//       PosMoney - ETCMoney1 - ETCMoney2 - ETCMoney3;
//   PosMoney -> CashMoney, then OnPosMoneyChange;
//   ETCMoney1..3 -> CashMoney, then OnOtherMoneyChange;
//   GetMoney -> ChargeMoney := GetMoney - CashMoney (refund: CashMoney + GetMoney), then
//       OnGetMoneyChange;
//   CashMoney -> refund: ChargeMoney as above; charge: GetMoney := CashMoney (running the
//       GetMoney rule), then ChargeMoney := GetMoney - CashMoney.
class TcdClinFeeMaster : public TCustomData
{
    Q_OBJECT
public:
    explicit TcdClinFeeMaster(QObject* AOwner,
                              const QString& ALogicalName = QStringLiteral("Clin_FeeMaster"));

    // Table attribute "ReturnFlag" (default false), read when the table's attributes are applied.
    bool ReturnFlag();

    // Raised with the changed field after the rules above.
    TFieldNotifyEvent OnPosMoneyChange;
    TFieldNotifyEvent OnOtherMoneyChange;
    TFieldNotifyEvent OnGetMoneyChange;

    // Reads "ReturnFlag", switches the change log off and hooks the money fields.
    void ApplyTableAttributes() override;

    rtl::Currency SumPrice();
    void SetSumPrice(rtl::Currency v);
    rtl::Currency CashMoney();
    void SetCashMoney(rtl::Currency v);
    rtl::Currency ChargeMoney();
    void SetChargeMoney(rtl::Currency v);
    rtl::Currency GetMoney();
    void SetGetMoney(rtl::Currency v);
    rtl::Currency PosMoney();
    void SetPosMoney(rtl::Currency v);
    rtl::Currency YBMoney();
    void SetYBMoney(rtl::Currency v);
    rtl::Currency DiscountMoney();
    void SetDiscountMoney(rtl::Currency v);
    rtl::Currency ETCMoney1();
    void SetETCMoney1(rtl::Currency v);
    rtl::Currency ETCMoney2();
    void SetETCMoney2(rtl::Currency v);
    rtl::Currency ETCMoney3();
    void SetETCMoney3(rtl::Currency v);
    QString ETCType1();
    void SetETCType1(const QString& v);
    QString ETCType2();
    void SetETCType2(const QString& v);
    QString ETCType3();
    void SetETCType3(const QString& v);
    QString ETCCode1();
    void SetETCCode1(const QString& v);
    QString ETCCode2();
    void SetETCCode2(const QString& v);
    QString ETCCode3();
    void SetETCCode3(const QString& v);
    // 0 ordinary charge, 10 insurance-platform charge.
    int FeeTypeID();
    void SetFeeTypeID(int v);
    // The insurance settlement number.
    int YBID();
    void SetYBID(int v);
    // "" while the table is empty.
    QString ClinFeeID();
    // The readers under the names the insurance module calls them by.
    rtl::Currency GetYBMoney() { return YBMoney(); }
    int GetFeeTypeID() { return FeeTypeID(); }
    int GetYBID() { return YBID(); }

    // ClinFeeID = AClinFeeID.
    void OpenByClinFeeID(const QString& AClinFeeID);
    // BalanceID = ABalanceID.
    void OpenByBalanceID(int ABalanceID);
    // Invoices of ABeginDate to AEndDate by their numbers (which begin with their date):
    // ClinFeeID >= ABeginDate and <= the day after AEndDate, both as "YYYYMMDD"; only the
    // user's own (OpID) unless the user holds "4050".
    void OpenForQuery(const QDateTime& ABeginDate, const QDateTime& AEndDate);
    // ClinFeeID <= the day after AEndDate as "YYYYMMDD", BalanceID = 0, OpID = AOpID.
    void OpenForBalance(const QString& AOpID, const QDateTime& AEndDate);

private:
    void MoneyChanged(da::TDAField* AField);
    void RecalcCashMoney();
    void RecalcChargeMoney();
    void CashMoneyChanged();

    bool m_returnFlag = false;
};

// Invoice lines: the stored-procedure table "Pro_Clin_FeeDetail_Query" with the parameters
// "OfficeID", "OpID", "QueryID", "Value", "BeginDate", "EndDate".
class TcdClinFeeDetail : public TCustomData
{
    Q_OBJECT
public:
    explicit TcdClinFeeDetail(QObject* AOwner,
                              const QString& ALogicalName = QStringLiteral("Pro_Clin_FeeDetail_Query"));

    // QueryID 1, Value AClinFeeID, both dates the current time.
    void OpenByClinFeeID(const QString& AClinFeeID);
    // QueryID 2 for a user holding "4050", else 3 for a clinic office, else 5 for an office
    // whose ID begins with "03", else 6; Value ''; ABeginDate; AEndDate + 1 day.
    void OpenByDate(const QDateTime& ABeginDate, const QDateTime& AEndDate);

private:
    void OpenQuery(int AQueryID, const QString& AValue, const QDateTime& ABeginDate,
                   const QDateTime& AEndDate);
};

// Patients of the outpatient centre: the stored-procedure table "Pro_Clin_Center" with the
// parameters "OfficeID", "Num" and "QueryFlag". Rows are never inserted or deleted here; the
// diagnosis is edited by a prescribing user, an administrator or a holder of "4021", on rows
// whose CanEdit is 1.
class TcdClinRegPatient : public TCustomData
{
    Q_OBJECT
public:
    explicit TcdClinRegPatient(QObject* AOwner,
                               const QString& ALogicalName = QStringLiteral("Pro_Clin_Center"));

    // ClinID of the current row.
    QString GetClinID();
    // A typed number (QueryFlag other than 7) is first resolved to its ClinID by the card
    // look-up and sent as "Num" (empty when nothing answered); QueryFlag 7 sends it as typed.
    void OpenPatients(const QString& AOfficeID, const QString& ANum, int AQueryFlag);
    void OpenByNumber(const QString& ANum) { OpenPatients(QString(), ANum, 0); }
    void OpenByOffice(const QString& AOfficeID) { OpenPatients(AOfficeID, QString(), 0); }
    // The registration history of that patient.
    void OpenHistory(const QString& ANum) { OpenPatients(QString(), ANum, 1); }
    // The patients of that doctor.
    void OpenByDoctor(const QString& AOfficeID, const QString& ADoctorID)
    {
        OpenPatients(AOfficeID, ADoctorID, 7);
    }

    bool CanEdit() override;
    bool CanInsert() override;
    bool CanDelete() override;
    // "主要诊断不能为空."; a changed SickName stamps ClinDoctorID, a changed HospOfficeName
    // HospDoctorID with the user.
    void TableBeforePost(da::TDADataTable* ATable) override;
};
