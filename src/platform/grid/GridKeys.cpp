/*
 * Orders cell values for grouping and sorting, and ranks a whole column so that later comparisons
 * are between integers. The field's data type chooses text or number comparison. CompareKeys and
 * RankColumn both put Null first, use the same text order and use the same number conversion, so
 * rank order agrees with CompareKeys. Every type not listed as text compares as a number.
 */
#include "platform/grid/GridKeys.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/grid/GridSummary.h"

#include <QHash>

#include <algorithm>
#include <numeric>

namespace grid {

namespace {

// Blobs, GUIDs and unknown types count as text too, so they order by their string form.
bool IsTextKey(da::TDADataType t)
{
    switch (t) {
    case da::TDADataType::datString:
    case da::TDADataType::datWideString:
    case da::TDADataType::datFixedChar:
    case da::TDADataType::datMemo:
    case da::TDADataType::datWideMemo:
    case da::TDADataType::datGuid:
    case da::TDADataType::datUnknown:
    case da::TDADataType::datBlob:
        return true;
    default:
        return false;
    }
}

// The case-insensitive comparison decides first and the case-sensitive one breaks ties, so "abc"
// and "ABC" sit next to each other but are never equal; only identical strings give 0.
int CompareText(const QString& a, const QString& b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c : a.compare(b, Qt::CaseSensitive);
}

int Sign(int v)
{
    return (v > 0) - (v < 0);
}

// A non-Null value of a number-like column as a number to order by.
double NumberKey(const rtl::Variant& v)
{
    // Booleans become 0 and 1, so false sorts before true; a value that SummaryNumber turns into
    // NaN orders as 0, which keeps comparisons consistent.
    const double d = v.typeId() == QMetaType::Bool ? double(v.toBool()) : SummaryNumber(v);
    return std::isnan(d) ? 0.0 : d;
}

} // namespace

TKeyKind KeyKindOfField(const da::TDADataTable& table, int fieldIndex)
{
    return IsTextKey(table.Fields(fieldIndex)->DataType()) ? TKeyKind::kkText : TKeyKind::kkNumber;
}

int CompareKeys(const rtl::Variant& a, const rtl::Variant& b, TKeyKind kind)
{
    const bool an = rtl::VarIsEmptyOrNull(a), bn = rtl::VarIsEmptyOrNull(b);
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    if (kind == TKeyKind::kkText)
        return Sign(CompareText(rtl::VarToStr(a), rtl::VarToStr(b)));
    const double x = NumberKey(a), y = NumberKey(b);
    // Takes the sign of the difference without subtracting, which yields -1, 0 or 1.
    return (x > y) - (x < y);
}

std::vector<std::uint32_t> RankColumn(const da::TDADataTable& table, int fieldIndex)
{
    const int n = table.ViewCount();
    std::vector<std::uint32_t> ranks(std::size_t(n), 0);
    if (KeyKindOfField(table, fieldIndex) == TKeyKind::kkText) {
        // Distinct texts first: a column has far fewer of them than records.
        QHash<QString, std::uint32_t> ids;
        // Distinct texts are stored by id in the order they are first seen.
        std::vector<QString> texts;
        std::vector<std::uint8_t> isNull(std::size_t(n), 0);
        for (int p = 0; p < n; ++p) {
            const rtl::Variant v = table.ViewValue(p, fieldIndex);
            if (rtl::VarIsEmptyOrNull(v)) {
                isNull[std::size_t(p)] = 1;
                continue;
            }
            const QString s = rtl::VarToStr(v);
            auto it = ids.constFind(s);
            if (it == ids.constEnd()) {
                it = ids.insert(s, std::uint32_t(texts.size()));
                texts.push_back(s);
            }
            // This slot holds the text's id for now; the loop below replaces it with the sorted
            // rank.
            ranks[std::size_t(p)] = *it;
        }
        std::vector<std::uint32_t> order(texts.size());
        std::iota(order.begin(), order.end(), 0u);
        // Sorting ids by text and numbering from 1 turns "b","A","b" (ids 0,1,0) into order A then
        // b, so rankOfId is b=2, A=1 and the column becomes 2,1,2.
        std::sort(order.begin(), order.end(),
                  [&](std::uint32_t a, std::uint32_t b) { return CompareText(texts[a], texts[b]) < 0; });
        std::vector<std::uint32_t> rankOfId(texts.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            rankOfId[order[i]] = std::uint32_t(i + 1); // 0 is Null
        for (int p = 0; p < n; ++p)
            ranks[std::size_t(p)] = isNull[std::size_t(p)] ? 0 : rankOfId[ranks[std::size_t(p)]];
        return ranks;
    }
    std::vector<std::pair<double, std::uint32_t>> values;
    values.reserve(std::size_t(n));
    for (int p = 0; p < n; ++p) {
        const rtl::Variant v = table.ViewValue(p, fieldIndex);
        if (rtl::VarIsEmptyOrNull(v))
            continue; // rank 0
        values.emplace_back(NumberKey(v), std::uint32_t(p));
    }
    // Pairs sort by value and then by position, and the rank rises only on a new value, so values
    // 5,2,5 get ranks 2,1,2; Null positions keep the rank 0 they were created with.
    std::sort(values.begin(), values.end());
    std::uint32_t rank = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i == 0 || values[i].first != values[i - 1].first)
            ++rank;
        ranks[values[i].second] = rank;
    }
    return ranks;
}

} // namespace grid
