/*
 * Checks both arguments, then hands the walk to da::WalkRecords, which calls AEnumProc with the
 * current dataset and the bound AParam for each record.
 */
#include "framework/App_Function/DataSetEnum.h"

#include "platform/dataaccess/DATableWalk.h"
#include "platform/rtl/Exceptions.h"

void EnumDataSet(da::TDADataTable* ADataSet, const TDatasetEnumProc& AEnumProc, const QVariant& AParam)
{
    if (!ADataSet)
        throw rtl::EAssertionFailed(QStringLiteral("EnumDataSet: no dataset"));
    if (!AEnumProc)
        throw rtl::EAssertionFailed(QStringLiteral("EnumDataSet: no procedure"));
    da::WalkRecords(ADataSet, [&](da::TDADataTable* table) { AEnumProc(table, AParam); });
}
