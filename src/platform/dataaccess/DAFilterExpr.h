#pragma once
// The local filter expression of a table: field references, string and number
// literals, = <> < > <= >=, like with % and _, is [not] null, and/or/not and
// parentheses. Precedence from loose to tight: or, and, not, comparison.

#include "platform/dataaccess/DATypes.h"

#include <QStringView>

#include <memory>

namespace da {

// The record a filter looks at.
class TFilterRecord
{
public:
    virtual ~TFilterRecord() = default;
    virtual Variant Value(int field) const = 0;
    // A text field's value without copying; false when it is Null.
    virtual bool Text(int field, QStringView& out) const = 0;
};

struct TFilterNode;

class TDAFilterExpr
{
public:
    // Parses the expression against the table's fields; EDatabaseError on a syntax
    // error (with the position) or an unknown field (naming it).
    TDAFilterExpr(const QString& text, const TDADataTable& table, bool caseInsensitive);
    ~TDAFilterExpr();
    TDAFilterExpr(TDAFilterExpr&&) noexcept;
    TDAFilterExpr& operator=(TDAFilterExpr&&) noexcept;

    bool Matches(const TFilterRecord& record) const;

private:
    std::unique_ptr<TFilterNode> m_root;
    bool m_caseInsensitive = false;
};

// SQL like: % any run of characters, _ exactly one character.
bool LikeMatch(QStringView text, QStringView pattern, bool caseInsensitive);

// Compares two values of one field type (Null sorts first); used by sort and filter.
int CompareValues(TDADataType type, const Variant& a, const Variant& b);

} // namespace da
