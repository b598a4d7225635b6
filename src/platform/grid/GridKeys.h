#pragma once
// Ordering of cell values for grouping and sorting: Null first, numbers and dates by value,
// Booleans false before true, texts ignoring case (then by code point, so distinct texts
// never compare equal). Ranking a whole column at once is what makes grouping a million
// records fast: after it, records compare by plain integers.

#include "platform/rtl/Variant.h"

#include <cstdint>
#include <vector>

namespace da {
class TDADataTable;
}

namespace grid {

enum class TKeyKind { kkNumber, kkText };

TKeyKind KeyKindOfField(const da::TDADataTable& table, int fieldIndex);
int CompareKeys(const rtl::Variant& a, const rtl::Variant& b, TKeyKind kind);

// For each visible record of the table (by view position), its value's rank in the column:
// equal values get equal ranks and ranks order as CompareKeys does.
std::vector<std::uint32_t> RankColumn(const da::TDADataTable& table, int fieldIndex);

} // namespace grid
