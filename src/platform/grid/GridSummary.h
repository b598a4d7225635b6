#pragma once
// Summaries of a grid column (footer, group footer and group row): the kinds by their
// class-library names, a running accumulator that takes values in and out one at a time,
// and the display text of a result.

#include "platform/rtl/Variant.h"

#include <QString>

#include <cmath>
#include <cstdint>

namespace da {
class TDAField;
}

namespace grid {

enum class TSummaryKind { skNone, skSum, skMin, skMax, skCount, skAverage };

// "skSum" and its siblings, ignoring case; false (and skNone) for anything else.
bool SummaryKindFromName(const QString& name, TSummaryKind* kind);
QString SummaryKindName(TSummaryKind kind);

// The number a cell adds to a summary: NaN for Null and for values that are no number or date.
// Dates count as milliseconds since the epoch, so their minimum and maximum order right.
double SummaryNumber(const rtl::Variant& value);
inline bool IsNoNumber(double v)
{
    return std::isnan(v);
}

// Count counts records; sum, minimum, maximum and average take the cells that hold a
// number (Null cells are left out). Taking a value out keeps sum and counts exact at once;
// when the value taken out was the minimum or maximum, those are only known again after a
// rescan of the records, which the owner does when it next reads them (Stale()).
struct TSummaryAccumulator
{
    long double sum = 0;
    std::int64_t records = 0;
    std::int64_t numbers = 0;
    double min = 0;
    double max = 0;
    bool extremesStale = false;

    void Add(double v)
    {
        ++records;
        if (IsNoNumber(v))
            return;
        sum += v;
        if (numbers++ == 0 && !extremesStale) {
            min = max = v;
        } else if (!extremesStale) {
            min = std::min(min, v);
            max = std::max(max, v);
        }
    }
    void Remove(double v)
    {
        --records;
        if (IsNoNumber(v))
            return;
        sum -= v;
        --numbers;
        if (numbers == 0) {
            sum = 0;
            extremesStale = false;
        } else if (v <= min || v >= max) {
            extremesStale = true;
        }
    }
    // After a rescan: the extremes of the numbers now held.
    void SetExtremes(double lowest, double highest)
    {
        min = lowest;
        max = highest;
        extremesStale = false;
    }
    // Null when there is no number to sum, compare or average.
    rtl::Variant Result(TSummaryKind kind) const;
};

// The text of a summary result: with a display format, the class library's FormatFloat
// picture ("合计:0.00"); without one, the field's own display of a value of its type.
// Minimum and maximum of a date field show as dates.
QString SummaryText(TSummaryKind kind, const rtl::Variant& result, const da::TDAField* field,
                    const QString& displayFormat);

} // namespace grid
