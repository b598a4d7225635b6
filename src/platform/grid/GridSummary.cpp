/*
 * Translates summary kinds to and from their names through one table, turns a cell value into the
 * double a TSummaryAccumulator takes, builds the accumulator's result for a kind, and formats that
 * result for display. SummaryNumber feeds Add and Remove, Result reads the totals, and SummaryText
 * turns a result into footer or group text, so a date minimum goes in as milliseconds and comes
 * back out as a date.
 */
#include "platform/grid/GridSummary.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/rtl/Format.h"

#include <QDateTime>

namespace grid {

namespace {

struct TKindName
{
    TSummaryKind kind;
    const char* name;
};
// Both lookups below scan this table in order; a kind left out of it would never parse and would
// print as skNone.
constexpr TKindName kKindNames[] = {
    {TSummaryKind::skNone, "skNone"},   {TSummaryKind::skSum, "skSum"},
    {TSummaryKind::skMin, "skMin"},     {TSummaryKind::skMax, "skMax"},
    {TSummaryKind::skCount, "skCount"}, {TSummaryKind::skAverage, "skAverage"},
};

} // namespace

bool SummaryKindFromName(const QString& name, TSummaryKind* kind)
{
    // Surrounding blanks are dropped first, so " skSum " parses; on no match the out value is
    // still written as skNone, so callers may read it either way.
    const QString n = name.trimmed();
    for (const TKindName& k : kKindNames)
        if (n.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0) {
            *kind = k.kind;
            return true;
        }
    *kind = TSummaryKind::skNone;
    return false;
}

QString SummaryKindName(TSummaryKind kind)
{
    for (const TKindName& k : kKindNames)
        if (k.kind == kind)
            return QLatin1String(k.name);
    return QStringLiteral("skNone");
}

double SummaryNumber(const rtl::Variant& value)
{
    // The kinds a table's number columns hold first: a summary reads every record of them.
    switch (value.typeId()) {
    // Fast paths read the stored value directly by its exact type; anything else falls through to
    // the general checks below.
    case QMetaType::Double:
        return *static_cast<const double*>(value.constData());
    case QMetaType::Int:
        return *static_cast<const int*>(value.constData());
    case QMetaType::LongLong:
        return double(*static_cast<const qlonglong*>(value.constData()));
    default:
        if (value.metaType() == QMetaType::fromType<rtl::Currency>())
            return static_cast<const rtl::Currency*>(value.constData())->ToDouble();
        break;
    }
    if (rtl::VarIsEmptyOrNull(value))
        return std::nan("");
    // A date becomes milliseconds since the epoch; SummaryText turns a minimum or maximum back
    // into a date from this number.
    if (rtl::VarIsDateTime(value))
        return double(rtl::VarToDateTime(value).toMSecsSinceEpoch());
    if (rtl::VarIsNumeric(value))
        return rtl::VarToFloat(value);
    return std::nan("");
}

rtl::Variant TSummaryAccumulator::Result(TSummaryKind kind) const
{
    switch (kind) {
    case TSummaryKind::skNone:
        return rtl::Null();
    case TSummaryKind::skCount:
        return qlonglong(records);
    case TSummaryKind::skSum:
        // Count reports records even when none held a number; the other kinds need at least one
        // number. Average divides the long double sum, e.g. a sum of 10 over 4 numbers gives 2.5.
        return numbers > 0 ? rtl::Variant(double(sum)) : rtl::Null();
    case TSummaryKind::skAverage:
        return numbers > 0 ? rtl::Variant(double(sum / numbers)) : rtl::Null();
    case TSummaryKind::skMin:
        return numbers > 0 ? rtl::Variant(min) : rtl::Null();
    case TSummaryKind::skMax:
        return numbers > 0 ? rtl::Variant(max) : rtl::Null();
    }
    return rtl::Null();
}

QString SummaryText(TSummaryKind kind, const rtl::Variant& result, const da::TDAField* field,
                    const QString& displayFormat)
{
    if (kind == TSummaryKind::skNone || rtl::VarIsEmptyOrNull(result))
        return QString();
    // Only the minimum and maximum of a date field go back to a date; a date sum or average falls
    // through to number formatting.
    const bool isDate = field && field->DataType() == da::TDADataType::datDateTime &&
                        (kind == TSummaryKind::skMin || kind == TSummaryKind::skMax);
    if (isDate) {
        const QDateTime when = QDateTime::fromMSecsSinceEpoch(qint64(rtl::VarToFloat(result)));
        return field->DisplayTextOf(when, displayFormat);
    }
    // A display format wins over the field's own display, count included, because it is checked
    // before the count case.
    if (!displayFormat.isEmpty())
        return rtl::FormatFloat(displayFormat, rtl::VarToFloat(result));
    if (kind == TSummaryKind::skCount || !field)
        return rtl::VarToStr(result);
    switch (field->DataType()) {
    case da::TDADataType::datCurrency:
    case da::TDADataType::datFloat:
    case da::TDADataType::datSingleFloat:
        return field->DisplayTextOf(result);
    default:
        // Other field types, such as integers, print with up to 15 significant digits, so a sum of
        // 42 shows as 42 with no decimals.
        return QString::number(rtl::VarToFloat(result), 'g', 15);
    }
}

} // namespace grid
