/*
 * Implements the charge-group master and line data classes. Their edit, insert and delete rights
 * are narrowed to the office that carries out the group's recipe type. The master reads that
 * office from its own master data's current row. The lines ask their master through HasWriteRight,
 * so a line right needs the line table's inherited right plus the group's access code and office
 * right. The lines also get a calculated "SumPrice" field, inserted once after "Quan" and filled
 * with Price times Quan on every calculation.
 */
#include "client/OzyClient_Base/core/BaseFeeGroup.h"

#include "client/OzyClient_Base/OzyClient_Base.h"

#include "framework/App_DAModel/DataTableUtils.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/rtl/Exceptions.h"

using namespace da;

namespace {

const QString SumPriceField = QStringLiteral("SumPrice");

} // namespace

// Groups ------------------------------------------------------------------------------------

TcdBaseFeeGroupMaster::TcdBaseFeeGroupMaster(QObject* AOwner)
    : TOzyData(AOwner, OzyConnection, OzyBaseServiceName, QStringLiteral("Base_FeeGroupMaster"))
{
    SetAutoSave(true);
}

int TcdBaseFeeGroupMaster::GroupID()
{
    // Eof is checked first, so no field is read when there is no current row.
    return Eof() ? 0 : AsInteger(QStringLiteral("GroupID"));
}

bool TcdBaseFeeGroupMaster::HasOfficeRight()
{
    // With no logged-in user there is no right at all, not even for administrators' tables.
    if (!OzyUser)
        return false;
    if (OzyUser->IsAdmin())
        return true;
    // The master data is the recipe-type row. If it is missing or at its end, there is no office
    // to compare against.
    TCustomData* type = MasterData();
    if (!type || type->Eof())
        return false;
    const QString office = type->AsString(QStringLiteral("ExecOfficeID"));
    // An empty ExecOfficeID never matches, even when the user's OfficeID is empty as well.
    return !office.isEmpty() && office == OzyUser->OfficeID();
}

bool TcdBaseFeeGroupMaster::HasWriteRight()
{
    // Without a user, only a table with no access code passes. With a user, HaveAccess decides.
    // Either way the office right must hold too.
    const QString access = Access();
    const bool holds = OzyUser ? OzyUser->HaveAccess(access) : access.isEmpty();
    return holds && HasOfficeRight();
}

bool TcdBaseFeeGroupMaster::CanEdit()
{
    return TOzyData::CanEdit() && HasOfficeRight();
}

bool TcdBaseFeeGroupMaster::CanInsert()
{
    return TOzyData::CanInsert() && HasOfficeRight();
}

bool TcdBaseFeeGroupMaster::CanDelete()
{
    return TOzyData::CanDelete() && HasOfficeRight();
}

// Group lines -------------------------------------------------------------------------------

TcdBaseFeeGroupDetail::TcdBaseFeeGroupDetail(QObject* AOwner)
    : TCustomData(AOwner, OzyConnection, OzyBaseServiceName, QStringLiteral("Base_FeeGroupDetail"))
{
    SetAutoSave(true);
}

QString TcdBaseFeeGroupDetail::SelectedDetailIDs()
{
    QStringList ids;
    TDADataTable* t = Table();
    // An inactive table gives an empty string, the same result as an active table with no selected
    // row.
    if (!t->Active())
        return QString();
    EnumDataTable(
        t,
        [&ids](TDADataTable* ATable, const rtl::Variant&) {
            if (ATable->FieldByName(QStringLiteral("SelectFlag"))->AsInteger() == 1)
                ids << ATable->FieldByName(QStringLiteral("DetailID"))->AsString();
        },
        rtl::Variant());
    return ids.join(QLatin1Char(','));
}

bool TcdBaseFeeGroupDetail::MasterAllows()
{
    // qobject_cast yields null when the master is not a fee-group master, and then every line
    // right is refused.
    auto* group = qobject_cast<TcdBaseFeeGroupMaster*>(MasterData());
    return group && group->HasWriteRight();
}

bool TcdBaseFeeGroupDetail::CanEdit()
{
    return TCustomData::CanEdit() && MasterAllows();
}

bool TcdBaseFeeGroupDetail::CanInsert()
{
    return TCustomData::CanInsert() && MasterAllows();
}

bool TcdBaseFeeGroupDetail::CanDelete()
{
    return TCustomData::CanDelete() && MasterAllows();
}

void TcdBaseFeeGroupDetail::ApplyTableAttributes()
{
    // The base attributes are applied first so the field list exists. The SumPrice check makes
    // repeated calls add the field only once.
    TCustomData::ApplyTableAttributes();
    TDADataTable* t = Table();
    if (t->FindField(SumPriceField))
        return;
    const TDAField* quan = t->FindField(QStringLiteral("Quan"));
    // With fields ID, ItemID, Quan, Price, Quan is at index 2, so SumPrice goes to index 3,
    // between Quan and Price. Without a Quan field, SumPrice goes last.
    const int at = quan ? t->IndexOfField(quan) + 1 : t->FieldCount();
    TDAField* sum = t->InsertField(at, SumPriceField, TDADataType::datCurrency, 0, TFieldKind::fkCalculated);
    sum->SetDisplayLabel(QStringLiteral("金额"));
    sum->SetReadOnly(true);
}

void TcdBaseFeeGroupDetail::TableCalcFields(TDADataTable* ATable)
{
    TCustomData::TableCalcFields(ATable);
    TDAField* sum = ATable->FindField(SumPriceField);
    const TDAField* price = ATable->FindField(QStringLiteral("Price"));
    const TDAField* quan = ATable->FindField(QStringLiteral("Quan"));
    // If any of the three fields is missing, SumPrice keeps whatever it held.
    if (!sum || !price || !quan)
        return;
    try {
        // Quan is read as a float and converted to currency before multiplying, e.g. Price 12.50
        // times Quan 3 gives 37.50.
        sum->SetAsCurrency(price->AsCurrency() * rtl::Currency::FromDouble(quan->AsFloat()));
    } catch (const rtl::Exception&) {
        sum->Clear(); // a product past the currency's range shows no amount
    }
}
