#pragma once
// The rows of a handler table read from a query whose columns are the table's fields in field
// order: money fields in fixed point (CurrencyFromSql), the others converted to their field's
// type (FromSql).

#include "core/DataService.h"

#include "platform/rtl/Variant.h"

#include <QSqlQuery>

#include <vector>

namespace ozyserver {

// One row per record left in AQuery. The first ALeading.size() fields take those values on
// every row (a selection tick the query does not read); the query's columns 0, 1, ... fill the
// fields after them. Stops after the call's MaxRecords rows when it sets a limit.
void AddQueryRows(HandlerTableCall& ACall, QSqlQuery& AQuery, const std::vector<rtl::Variant>& ALeading = {});

} // namespace ozyserver
