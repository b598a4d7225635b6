#pragma once
// The data service's values on their way between client, definitions and database: a
// client's value converted to a field's or parameter's type, a typed value as the database
// binds it and back, and the checks a value or a name passes before it enters SQL. Each
// refusal raises EDataServiceError with the message the client shows.

#include "platform/dataaccess/DATypes.h"
#include "platform/rtl/Variant.h"

#include <QString>
#include <QVariant>

namespace ozyserver {

// An identifier from the definitions, returned as is; raises unless it is a plain SQL name.
const QString& Ident(const QString& name);

// A client's value converted to the field's type (Null for empty or Null); raises naming the
// field when it does not convert.
rtl::Variant ToType(const rtl::Variant& v, da::TDADataType type, const QString& name);

// A typed value as the database takes it: Booleans 0/1, date-times and decimals as text.
QVariant ToSql(const rtl::Variant& v, da::TDADataType type);

// A value the database gave, as the field's type (Null for NULL); date-times on the wall clock.
rtl::Variant FromSql(const QVariant& v, da::TDADataType type);

// Raises when a text is longer than its declared size (what names the table or command,
// followed by a space); sizes of 0 or less and other types are not checked.
void CheckSize(const rtl::Variant& v, da::TDADataType type, int size, const QString& what,
               const QString& name);

// The NUMERIC(precision, scale) column a number goes into: at most precision - scale digits
// before the point and scale after it. Unset (Precision 0) for numbers that are not checked.
struct NumericRange
{
    int Precision = 0;
    int Scale = 0;

    bool IsSet() const { return Precision > 0; }
};
// What a field or parameter declares; money declaring nothing goes into the money columns,
// NUMERIC(14,4).
NumericRange RangeOf(da::TDADataType type, int precision, int scale);

// Raises, naming the field, when a client's number lies outside its column's range: checked
// on the value as sent, before it is converted or added to anything, so that neither database
// ever sees it (SQLite would store it, PostgreSQL refuse it in its own words). A double may
// carry the noise of binary fractions below the column's last decimal. Values that are not
// numbers are left to ToType.
void CheckRange(const rtl::Variant& given, NumericRange range, const QString& what, const QString& name);
// The refusal CheckRange raises, for amounts a procedure computes itself.
QString RangeRefusal(NumericRange range, const QString& what, const QString& name);

} // namespace ozyserver
