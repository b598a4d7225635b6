/*
 * Implements the insurance-mapping data of one charge item and two helpers that reset the
 * insurance catalogue's search parameters. Open rebuilds the where clause whenever the table is
 * not yet active, so the master key at that moment decides which rows come back. CanStop and
 * StopMapping act on the current row, and StopMapping saves straight away. Both helpers close the
 * data after setting parameters, so the new values apply when it is opened again.
 */
#include "client/OzyClient_Base/core/BaseGYB.h"

#include "platform/dataaccess/DADataTable.h"

using namespace da;

bool TcdBaseItemYB::CanEdit()
{
    // The base answers false without a current row, so the row read here exists.
    return TOzyData::CanEdit() && Table()->FieldByName(QStringLiteral("MapSign"))->AsInteger() == 0;
}

void TcdBaseItemYB::Open()
{
    TDADataTable* t = Table();
    // An already open table keeps its old filter, so a changed master key takes effect only after
    // a Close.
    if (t->Active())
        return;
    const TDAField* fee = t->FieldByName(QStringLiteral("FeeID"));
    t->Where().Clear();
    t->Where().SetExpression(TDAWhereExpression::NewBinary(
        TDABinaryOperator::dboEqual, TDAWhereExpression::NewField(t->LogicalName(), fee->Name()),
        rtl::VarIsEmptyOrNull(MasterKey()) ? TDAWhereExpression::NewNull()
                                           : TDAWhereExpression::NewConstant(MasterKey(), fee->DataType())));
    TOzyData::Open();
}

bool TcdBaseItemYB::CanStop()
{
    TDADataTable* t = Table();
    // An inactive or empty table, or a row still being inserted, cannot be stopped.
    if (!t->Active() || t->RecordCount() == 0 || t->State() == TDatasetState::dsInsert)
        return false;
    const TDAField* stop = t->FieldByName(QStringLiteral("StopSign"));
    return stop->IsNull() || stop->AsInteger() == 0;
}

void TcdBaseItemYB::StopMapping()
{
    TDADataTable* t = Table();
    // Only the browse state switches to edit. A row already in edit or insert gets the flag on its
    // pending values.
    if (t->State() == TDatasetState::dsBrowse)
        t->Edit();
    t->FieldByName(QStringLiteral("StopSign"))->SetAsInteger(1);
    // The save follows immediately, so the stop is not left pending in the row.
    Save();
}

void SetFeeGYBFilterSign(TCustomData* AData, const rtl::Variant& AFeeSign)
{
    AData->SetParamValue(QStringLiteral("FilterSign"), AFeeSign);
    AData->SetParamValue(QStringLiteral("FilterText"), QString());
    AData->Close();
}

void SetFeeGYBStatType(TCustomData* AData, const rtl::Variant& AStatTypeID)
{
    AData->SetParamValue(QStringLiteral("StatTypeID"), AStatTypeID);
    AData->SetParamValue(QStringLiteral("FilterText"), QString());
    AData->Close();
}
