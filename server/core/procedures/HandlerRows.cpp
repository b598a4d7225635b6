/*
 * Fills a handler call's rows from a query, one row per record, putting fixed leading values ahead
 * of the query's columns.
 */
#include "core/procedures/HandlerRows.h"

#include "core/DataValues.h"
#include "core/procedures/Money.h"

namespace ozyserver {

void AddQueryRows(HandlerTableCall& ACall, QSqlQuery& AQuery, const std::vector<rtl::Variant>& ALeading)
{
    const auto& fields = ACall.Table.Fields;
    const int leading = int(ALeading.size());
    int rows = 0;
    // A negative MaxRecords means no limit. The limit is tested before next(), so no record past
    // it is fetched.
    while ((ACall.MaxRecords < 0 || rows < ACall.MaxRecords) && AQuery.next()) {
        for (const rtl::Variant& value : ALeading)
            ACall.Rows.AddValue(value);
        for (int i = leading; i < int(fields.size()); ++i) {
            const da::TDADataType type = fields[std::size_t(i)].Schema.DataType;
            // Field i reads query column i - leading: with one leading value, field 1 takes column
            // 0.
            const QVariant value = AQuery.value(i - leading);
            ACall.Rows.AddValue(type == da::TDADataType::datCurrency
                                    ? rtl::VarFromCurrency(CurrencyFromSql(value))
                                    : FromSql(value, type));
        }
        ACall.Rows.EndRow();
        ++rows;
    }
}

} // namespace ozyserver
