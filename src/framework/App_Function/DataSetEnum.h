#pragma once
// Walking every record of a dataset.

#include "platform/dataaccess/DADataTable.h"

#include <QVariant>

#include <functional>

using TDatasetEnumProc = std::function<void(da::TDADataTable* ADataSet, const QVariant& AParam)>;

// Calls AEnumProc(dataset, AParam) for every record from the first, with data-aware
// controls disabled; returns to the record that was current (when it still exists) and
// re-enables the controls on every path. EAssertionFailed without dataset or procedure.
void EnumDataSet(da::TDADataTable* ADataSet, const TDatasetEnumProc& AEnumProc, const QVariant& AParam);
