/*
 * Keeps the agreed prescriptions' masters and their drug lines. On each scroll of its recipe type,
 * a master narrows its rows to the user's own office and the shared ones when the use mode calls
 * for it. For clinic or ward users it stamps their office on a new master and refuses to post a
 * master of another office. Lines number themselves after the largest loaded "SeqID" and derive a
 * herbal line's quantity from the master's dose count before posting. They also calculate
 * "SumPrice" and reorder themselves by swapping "SeqID" with a neighbour in one batch, then
 * reloading.
 */
#include "client/OzyClient_Base/core/BaseRecipeGroup.h"

#include "client/OzyClient_Base/OzyClient_Base.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/rtl/Exceptions.h"

using namespace da;

namespace {

// False when no user is logged in, so office filtering, stamping and the office check on post are
// all skipped then.
bool ClinicOrWardUser()
{
    return OzyUser && (OzyUser->IsClinicOffice() || OzyUser->IsHospOffice());
}

} // namespace

// Masters -----------------------------------------------------------------------------------

TcdBaseRecipeGroupMaster::TcdBaseRecipeGroupMaster(QObject* AOwner, TDataConnection* ADataConnection,
                                                   const QString& AServiceName, const QString& ALogicalName)
    : TOzyData(AOwner, ADataConnection, AServiceName, ALogicalName)
{
    SetAutoSave(true);
}

TcdBaseRecipeGroupMaster::TcdBaseRecipeGroupMaster(QObject* AOwner)
    : TcdBaseRecipeGroupMaster(AOwner, OzyConnection, OzyBaseServiceName,
                               QStringLiteral("Base_RecipeGroupMaster"))
{
}

// Worked cases: mode 1 with key "1201" gives true ("1201" < "13"), with "2001" false, and with "0"
// (no recipe type) true. Any mode other than 0, 1 or 2 falls back to the inherited query.
bool TcdBaseRecipeGroupMaster::OpensOwnOffice(int AUseMode, const QString& AMasterKey, bool AClinicOrWardUser)
{
    switch (AUseMode) {
    case 1:
        return AMasterKey < QLatin1String("13");
    case 2:
        return true;
    case 0:
        return AClinicOrWardUser;
    default:
        return false;
    }
}

// Example: office "0301", key "1101" gives "(OfficeID='0301' or OfficeID='') and
// RecTypeID='1101'"; rows with an empty "OfficeID" are the shared ones.
QString TcdBaseRecipeGroupMaster::OwnOfficeWhereText(const QString& AOfficeID, const QString& AMasterKey)
{
    return QStringLiteral("(OfficeID='%1' or OfficeID='') and RecTypeID='%2'").arg(AOfficeID, AMasterKey);
}

void TcdBaseRecipeGroupMaster::QueryAfterMasterScroll()
{
    const rtl::Variant key = MasterKey();
    // An empty or null key becomes "0", which in mode 1 still counts as below "13" and so filters
    // by office.
    const QString masterKey = rtl::VarIsEmptyOrNull(key) ? QStringLiteral("0") : rtl::VarToStr(key);
    // With no logged-in user the office is empty, so both halves of the condition match only the
    // shared prescriptions.
    if (OpensOwnOffice(m_useMode, masterKey, ClinicOrWardUser()))
        OpenByWhereText(OwnOfficeWhereText(OzyUser ? OzyUser->OfficeID() : QString(), masterKey));
    else
        TOzyData::QueryAfterMasterScroll();
}

void TcdBaseRecipeGroupMaster::TableAfterInsert(TDADataTable* ATable)
{
    // The inherited insert runs first; the office values are then written over whatever it set.
    TOzyData::TableAfterInsert(ATable);
    if (!ClinicOrWardUser())
        return;
    // OzyUser is not null here: ClinicOrWardUser returned true only because a user exists.
    ATable->FieldByName(QStringLiteral("OfficeID"))->SetAsString(OzyUser->OfficeID());
    ATable->FieldByName(QStringLiteral("OfficeName"))->SetAsString(OzyUser->OfficeName());
}

void TcdBaseRecipeGroupMaster::TableBeforePost(TDADataTable* ATable)
{
    // Checked before the inherited post, so a refused row never reaches it. A shared master (empty
    // "OfficeID") also differs from the user's office and is refused.
    if (ClinicOrWardUser() &&
        ATable->FieldByName(QStringLiteral("OfficeID"))->AsString() != OzyUser->OfficeID())
        throw rtl::Exception(QStringLiteral("科室不允许修改"));
    TOzyData::TableBeforePost(ATable);
}

// Lines -------------------------------------------------------------------------------------

TcdBaseRecipeGroupDetail::TcdBaseRecipeGroupDetail(QObject* AOwner, TDataConnection* ADataConnection,
                                                   const QString& AServiceName, const QString& ALogicalName)
    : TOzyData(AOwner, ADataConnection, AServiceName, ALogicalName)
{
    SetAutoSave(true);
}

TcdBaseRecipeGroupDetail::TcdBaseRecipeGroupDetail(QObject* AOwner)
    : TcdBaseRecipeGroupDetail(AOwner, OzyConnection, OzyBaseServiceName,
                               QStringLiteral("Base_RecipeGroupDetail"))
{
}

void TcdBaseRecipeGroupDetail::SetUseMode(int AValue)
{
    m_useMode = AValue;
    // Unlike the master's mode, this one is also stored as the data's parameter "UseMode".
    SetParamValue(QStringLiteral("UseMode"), AValue);
}

int TcdBaseRecipeGroupDetail::MaxSeqID()
{
    TDADataTable* t = Table();
    const TDAField* seq = t->FindField(QStringLiteral("SeqID"));
    // A missing "SeqID" field or a closed table gives 0, so the first new line becomes 1.
    if (!seq || !t->Active())
        return 0;
    // Read the stored rows, not the one being inserted.
    int largest = 0;
    const int column = t->IndexOfField(seq);
    for (int i = 0; i < t->ViewCount(); ++i) {
        const rtl::Variant v = t->ViewValue(i, column);
        // Null numbers are skipped; with stored numbers 1, 3 and 2 the result is 3. If all numbers
        // are negative, the result stays 0.
        if (!rtl::VarIsEmptyOrNull(v))
            largest = std::max(largest, rtl::VarToInt(v));
    }
    return largest;
}

void TcdBaseRecipeGroupDetail::ApplyTableAttributes()
{
    TOzyData::ApplyTableAttributes();
    TDADataTable* t = Table();
    // Returns early when "SumPrice" already exists, so a repeated call adds no second field.
    if (t->FindField(QStringLiteral("SumPrice")))
        return;
    const TDAField* price = t->FindField(QStringLiteral("Price"));
    // Placed right after "Price" (Price at index 5 puts SumPrice at 6), or last when there is no
    // "Price".
    const int at = price ? t->IndexOfField(price) + 1 : t->FieldCount();
    TDAField* sum =
        t->InsertField(at, QStringLiteral("SumPrice"), TDADataType::datCurrency, 0, TFieldKind::fkCalculated);
    sum->SetDisplayLabel(QStringLiteral("金额"));
    sum->SetReadOnly(true);
    sum->SetAlignment(TAlignment::taRightJustify);
}

void TcdBaseRecipeGroupDetail::TableAfterInsert(TDADataTable* ATable)
{
    // Taken before the inherited insert hook runs; with lines numbered 1 to 3 the new line gets 4.
    const int next = MaxSeqID() + 1;
    TOzyData::TableAfterInsert(ATable);
    ATable->FieldByName(QStringLiteral("SeqID"))->SetAsInteger(next);
}

void TcdBaseRecipeGroupDetail::TableBeforePost(TDADataTable* ATable)
{
    TCustomData* master = MasterData();
    // Only when the master is open and on a row. Example: "ZYQuan" 10 with a master "Quan" of 7
    // doses posts "Quan" 70, set before the inherited post so that value is saved.
    if (master && master->Table()->Active() && !master->Eof() &&
        master->AsString(QStringLiteral("RecTypeID")).startsWith(QLatin1String("11"))) {
        const double doses = master->AsFloat(QStringLiteral("Quan"));
        ATable->FieldByName(QStringLiteral("Quan"))
            ->SetAsFloat(ATable->FieldByName(QStringLiteral("ZYQuan"))->AsFloat() * doses);
    }
    TOzyData::TableBeforePost(ATable);
}

void TcdBaseRecipeGroupDetail::TableCalcFields(TDADataTable* ATable)
{
    TOzyData::TableCalcFields(ATable);
    TDAField* sum = ATable->FindField(QStringLiteral("SumPrice"));
    const TDAField* price = ATable->FindField(QStringLiteral("Price"));
    const TDAField* quan = ATable->FindField(QStringLiteral("Quan"));
    // Without any of the three fields nothing is calculated; a null price or quantity counts as 0,
    // so 2.35 x 3 gives 7.05 and a null quantity gives 0.
    if (!sum || !price || !quan)
        return;
    // The product is rounded once, at the fourth decimal; the quantity is not rounded first.
    const double p = price->IsNull() ? 0.0 : price->AsCurrency().ToDouble();
    sum->SetAsCurrency(rtl::Currency::FromDouble(p * (quan->IsNull() ? 0.0 : quan->AsFloat())));
}

void TcdBaseRecipeGroupDetail::MoveLine(int ADirection)
{
    TDADataTable* t = Table();
    const int recNo = t->RecNo();
    // Any ADirection that is not negative, 0 included, moves towards the next line.
    const int target = recNo + (ADirection < 0 ? -1 : 1);
    // RecNo counts from 1; the first line moved up (target 0) or the last moved down (target past
    // RecordCount) does nothing.
    if (recNo < 1 || target < 1 || target > RecordCount())
        return;
    const QString keyField = KeyFieldNames();
    // The key is kept because the reload below reorders the rows, and the moved line is found
    // again by it.
    const rtl::Variant key = AsVariant(keyField);
    const QString seq = QStringLiteral("SeqID");
    const int own = AsInteger(seq);
    t->SetRecNo(target);
    const int other = AsInteger(seq);
    // Equal numbers (two lines added at one moment) still end in the asked order.
    int ownNew = other, otherNew = own;
    if (own == other) {
        ownNew = ADirection < 0 ? own : own + 1;
        otherNew = ADirection < 0 ? own + 1 : own;
    }
    // Controls stay disabled while the cursor jumps between the two rows, and through the reload.
    DisableControls();
    EnableBatchUpdate();
    bool failed = false;
    QString message;
    try {
        // The neighbour is edited first because the cursor already stands on it; then the cursor
        // returns to the moved line.
        Edit();
        SetAsInteger(seq, otherNew);
        Save();
        t->SetRecNo(recNo);
        Edit();
        SetAsInteger(seq, ownNew);
        Save();
        ApplyUpdates();
    } catch (const std::exception& e) {
        // The batch goes whole or not at all: what stays in the client is read again below.
        failed = true;
        message = rtl::ExceptionMessage(e);
        // A pending edit is cancelled so the close below does not meet a row still in edit.
        if (t->State() == TDatasetState::dsEdit || t->State() == TDatasetState::dsInsert)
            t->Cancel();
    }
    DisableBatchUpdate();
    // Read again without saving what a refused batch left logged.
    t->Close();
    Open();
    Locate(keyField, key);
    EnableControls();
    // The error is raised only after the reload and EnableControls, so the grid is not left
    // disabled.
    if (failed)
        throw rtl::Exception(message);
}
