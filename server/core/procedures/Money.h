#pragma once
// Money on the server is rtl::Currency from the database to the reply: amounts are read
// from the server's own rows and summed in fixed point, never taken from a client's total
// and never added up in floating point (SQLite keeps NUMERIC columns as doubles, and a SUM
// of them drifts).

#include "platform/rtl/Currency.h"

#include <QSqlDatabase>
#include <QVariant>

namespace ozyserver {

// A money value the database gave (a double from SQLite, an exact text from PostgreSQL's
// NUMERIC, an integer), rounded to Currency's four decimals; NULL gives 0.
rtl::Currency CurrencyFromSql(const QVariant& value);
// A Currency as a statement's bound value: its exact decimal text, which both databases
// store in a NUMERIC column.
QVariant CurrencyToSql(const rtl::Currency& value);

// An amount the procedure computed itself (a balance after a change, a total) before it goes
// into a money column, NUMERIC(14,4): refused like a client's amount out of range, naming the
// command and the field, when it does not fit. Returns the amount.
const rtl::Currency& CheckAmount(const rtl::Currency& value, const QString& command, const QString& field);

// Runs the query in the caller's transaction and sums its first column, a NUMERIC column of
// stored amounts, exactly: PostgreSQL adds NUMERIC exactly and sends one row; SQLite's rows are
// added here in Currency. Raises EDataServiceError when the query fails and EOverflow when the
// sum leaves Currency's range.
rtl::Currency SumCurrency(QSqlDatabase& db, const QString& sql, const QVariantList& values = {});

} // namespace ozyserver
