/*
 * Implements the order data: the order-type master and one patient's orders of one type, whose
 * quantity follows dosage and frequency, whose new records are stamped from the user and the
 * server, and whose stops run singly or by group. ApplyTableAttributes installs change hooks that
 * call RecalcQuan, and DoPopupValue writes Dosage and Frequency from dictionary rows, which fires
 * those hooks. QueryAfterMasterScroll queries again on each master move, so HospID, FeeDate and
 * ShowStopped must be set before the master scrolls. StopGroup gathers the group's bookmarks
 * first, stops each locally in batch mode and applies them once, querying again if anything fails.
 */
#include "client/OzyClient_Hosp/core/HospAdviceData.h"

#include "client/OzyClient_Hosp/OzyClient_Hosp.h"
#include "client/OzyClient_Hosp/core/HospDataSupport.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

#include <cmath>
#include <vector>

namespace hospadvice {

// The same field names are used to install the change hooks and to handle the popups, so the two
// always refer to the same fields.
const QString kDosage = QStringLiteral("Dosage");
const QString kFrequency = QStringLiteral("Frequency");

// Ceil of the quotient taken to 6 decimals: a binary quotient like 2.1 / 0.3 lands a hair
// above 7 and would order one unit too many.
double CeilQuotient(double ANumerator, double ADenominator)
{
    // A quotient within half a millionth of a whole number rounds to that number before the ceil.
    // For example, Dosage 2.5 and UnitDose 1 give 2.5, which rounds up to 3.
    const double quotient = std::round(ANumerator / ADenominator * 1e6) / 1e6;
    return std::ceil(quotient);
}

// Clears SkipAdviceAudit when it goes out of scope, so a refused save never leaves it set.
class TSkipAuditScope
{
public:
    // With no HospUnit, neither the constructor nor the destructor sets anything.
    TSkipAuditScope()
    {
        if (HospUnit)
            HospUnit->SkipAdviceAudit = true;
    }
    ~TSkipAuditScope()
    {
        if (HospUnit)
            HospUnit->SkipAdviceAudit = false;
    }
    // Not copyable, because each copy's destructor would clear the flag, possibly before the save
    // it guards has finished.
    TSkipAuditScope(const TSkipAuditScope&) = delete;
    TSkipAuditScope& operator=(const TSkipAuditScope&) = delete;
};

} // namespace hospadvice

TcdHospAdviceType::TcdHospAdviceType(QObject* AOwner, TDataConnection* ADataConnection,
                                     const QString& AServiceName, const QString& ALogicalName)
    : TCustomData(AOwner, ADataConnection, AServiceName, ALogicalName)
{
}

// Binds to OzyConnection on HospServiceName with the order-type logical name.
TcdHospAdviceType::TcdHospAdviceType(QObject* AOwner)
    : TcdHospAdviceType(AOwner, OzyConnection, HospServiceName, QStringLiteral("Hosp_AdviceType"))
{
}

// FeeDate starts at the beginning of today.
TcdHospAdvice::TcdHospAdvice(QObject* AOwner, TDataConnection* ADataConnection, const QString& AServiceName,
                             const QString& ALogicalName)
    : TCustomData(AOwner, ADataConnection, AServiceName, ALogicalName), FeeDate(rtl::Date().startOfDay())
{
}

// Callers pass "Hosp_AdviceExec" here for the execution view; otherwise "Hosp_Advice" is used.
TcdHospAdvice::TcdHospAdvice(QObject* AOwner, const QString& ALogicalName)
    : TcdHospAdvice(AOwner, OzyConnection, HospServiceName, ALogicalName)
{
}

void TcdHospAdvice::ApplyTableAttributes()
{
    TCustomData::ApplyTableAttributes();
    // The fields exist once the schema is in: hooked here, before any record is edited.
    da::TDADataTable* t = Table();
    // A table that lacks either field simply gets no hook for it.
    for (const QString& name : {hospadvice::kDosage, hospadvice::kFrequency})
        if (da::TDAField* f = t->FindField(name))
            f->OnChange = [this](da::TDAField*) { RecalcQuan(); };
}

void TcdHospAdvice::RecalcQuan()
{
    if (!QuanRecalc)
        return;
    // Only long-term orders get a computed quantity; temporary orders keep the Quan that was
    // entered.
    if (AsInteger(QStringLiteral("AdviceTypeID")) != 1)
        return;
    const double unitDose = AsFloat(QStringLiteral("UnitDose"));
    // A UnitDose of 0 or below returns early, so CeilQuotient is never asked to divide by zero.
    if (unitDose <= 0 || AsString(QStringLiteral("HUnit")) == QStringLiteral("盒"))
        return;
    // For example, Dosage 2.1, UnitDose 0.3 and QuanUnit 2 give ceil(7) * 2 = 14.
    SetAsFloat(QStringLiteral("Quan"),
               hospadvice::CeilQuotient(AsFloat(hospadvice::kDosage), unitDose) * QuanUnit);
}

void TcdHospAdvice::DoPopupValue(const QString& AFieldName, TCustomData* ADictData, bool& AHandled)
{
    // A null dictionary row falls through to the base handling for either field.
    if (ADictData && rtl::SameText(AFieldName, hospadvice::kDosage)) {
        // Setting Dosage fires its change hook, so Quan is recomputed. For example, UnitDose 0.5
        // and RatioValue 2 give a Dosage of 1.
        SetAsFloat(hospadvice::kDosage,
                   AsFloat(QStringLiteral("UnitDose")) * ADictData->AsFloat(QStringLiteral("RatioValue")));
        AHandled = true;
        return;
    }
    if (ADictData && rtl::SameText(AFieldName, hospadvice::kFrequency)) {
        // QuanUnit is set before Frequency because the Frequency change fires RecalcQuan, which
        // must already see the new unit.
        QuanUnit = ADictData->AsInteger(QStringLiteral("QuanUnit"));
        SetAsString(hospadvice::kFrequency, ADictData->AsString(hospadvice::kFrequency));
        AHandled = true;
        return;
    }
    TCustomData::DoPopupValue(AFieldName, ADictData, AHandled);
}

bool TcdHospAdvice::CanEdit()
{
    return TCustomData::CanEdit() && !AsBoolean(QStringLiteral("StopSign")) &&
           rtl::SameText(AsString(QStringLiteral("OfficeID")), hospdata::UserOfficeID());
}

bool TcdHospAdvice::CanDelete()
{
    // An order with any executed day cannot be deleted, even by its own office.
    return CanEdit() && AsInteger(QStringLiteral("ExecDays")) == 0;
}

void TcdHospAdvice::TableAfterInsert(da::TDADataTable* ATable)
{
    TCustomData::TableAfterInsert(ATable);
    // HospID must be set before the insert, because every new order is written for that patient.
    SetAsString(QStringLiteral("HospID"), HospID);
    SetAsString(QStringLiteral("DoctorID"), hospdata::UserID());
    SetAsString(QStringLiteral("DoctorName"), OzyUser ? OzyUser->Name() : QString());
    SetAsString(QStringLiteral("OfficeID"), hospdata::UserOfficeID());
    SetAsString(QStringLiteral("OfficeName"), OzyUser ? OzyUser->OfficeName() : QString());
    if (OzyUser && OzyUser->HasRecipeSign())
        SetAsInteger(QStringLiteral("AdviceCategory"), 1);
    // Each insert costs one server round trip for the sequence number. With no service object,
    // SeqID keeps its default.
    if (OzyHospService)
        SetAsInteger(QStringLiteral("SeqID"), OzyHospService->AdviceSeqGetID(HospID));
}

void TcdHospAdvice::TableBeforePost(da::TDADataTable* ATable)
{
    // Before the base rule: its before-post event sends the record to the server's check,
    // which must see the stamped values, and an empty item is the user's to mend first.
    if (AsInteger(QStringLiteral("FeeID")) == 0)
        throw rtl::Exception(QStringLiteral("请输入项目名称"));
    // Each stamp goes only into a field the table has, so a table without DoctorID or GroupID
    // posts without them.
    if (ATable->FindField(QStringLiteral("DoctorID")))
        SetAsString(QStringLiteral("DoctorID"), hospdata::UserID());
    // For example, GroupNum 30005 gives GroupID 3.
    if (ATable->FindField(QStringLiteral("GroupID")))
        SetAsInteger(QStringLiteral("GroupID"), CurrentGroup());
    TCustomData::TableBeforePost(ATable);
}

QString TcdHospAdvice::QueryWhereText() const
{
    // For example, HospID H1, office 05 and type 2 give "HospID='H1' and OfficeID='05' and
    // AdviceTypeID=2 and StopSign=0".
    QString text = QStringLiteral("HospID=") + rtl::QuotedStr(HospID) + QStringLiteral(" and OfficeID=") +
                   rtl::QuotedStr(hospdata::UserOfficeID()) + QStringLiteral(" and AdviceTypeID=") +
                   QString::number(AdviceTypeID);
    if (!ShowStopped)
        text += QStringLiteral(" and StopSign=0");
    return text;
}

void TcdHospAdvice::QueryAfterMasterScroll()
{
    Close();
    // Only a table with parameters, such as the execution table, receives FeeDate.
    if (Table()->Params().Count() > 0)
        SetParamValue(QStringLiteral("FeeDate"), rtl::DateTimeToSerial(FeeDate));
    const rtl::Variant key = MasterKey();
    // An empty or null master key queries type 0.
    AdviceTypeID = rtl::VarIsEmptyOrNull(key) ? 0 : rtl::VarToInt(key);
    OpenByWhereText(QueryWhereText());
}

void TcdHospAdvice::StopRecord()
{
    Edit();
    // 1, not a Boolean's -1: the server keeps StopSign as 0/1.
    SetAsInteger(QStringLiteral("StopSign"), 1);
    SetAsDateTime(QStringLiteral("StopDate"), rtl::Now());
    // The scope is created after the fields are set and is destroyed after Save returns or throws,
    // so only this save's check sees SkipAdviceAudit.
    const hospadvice::TSkipAuditScope skip;
    try {
        Save();
    } catch (...) {
        // Cancel reverts the edit, so a refused stop does not leave the record in edit state with
        // StopSign 1.
        Cancel();
        throw;
    }
}

void TcdHospAdvice::StopGroup()
{
    da::TDADataTable* t = Table();
    // A closed table, or one positioned at its end, has no current order to stop.
    if (!t->Active() || t->Eof())
        return;
    const int group = CurrentGroup();
    // Any group number of 99 or more is treated as having no group.
    if (group >= NoGroup) {
        StopRecord();
        return;
    }

    // The AdviceID is kept because bookmarks do not survive the table being reopened after a
    // failure.
    const rtl::Variant currentID = AsVariant(QStringLiteral("AdviceID"));
    std::vector<da::TBookmark> members;
    const da::TBookmark start = GetBookmark();
    DisableControls();
    // All members are gathered before any is stopped, so the scan sees the group as it was. Orders
    // already stopped are left out.
    for (First(); !Eof(); Next())
        if (CurrentGroup() == group && !AsBoolean(QStringLiteral("StopSign")))
            members.push_back(GetBookmark());

    // EnableBatchUpdate changes the remote update options, so they are saved here and restored on
    // both the success and the failure path.
    const da::TDARemoteUpdateOptions options = t->RemoteUpdateOptions();
    // In batch mode each StopRecord's Save stays local until ApplyUpdates.
    EnableBatchUpdate();
    try {
        for (const da::TBookmark& b : members) {
            GotoBookmark(b);
            try {
                StopRecord();
            } catch (const std::exception& e) {
                // The message names the order that was current when the refusal came, after its
                // own Cancel.
                throw rtl::Exception(QStringLiteral("医嘱[%1 %2]停止未通过，本组医嘱均未停止：%3")
                                         .arg(AsString(QStringLiteral("AdviceID")),
                                              AsString(QStringLiteral("FeeName")),
                                              QString::fromUtf8(e.what())));
            }
        }
        // One apply sends every stop together.
        ApplyUpdates();
    } catch (...) {
        t->SetRemoteUpdateOptions(options);
        // The stops never reached the server: the orders as stored come back.
        t->Close();
        OpenTable();
        Locate(QStringLiteral("AdviceID"), currentID);
        EnableControls();
        throw;
    }
    t->SetRemoteUpdateOptions(options);
    // The starting bookmark is used only if it is still valid after the apply.
    if (t->BookmarkValid(start))
        GotoBookmark(start);
    EnableControls();
}
