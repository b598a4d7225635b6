/*
 * Decides whether a visible record passes the grid's filter and lists the distinct texts that a
 * column's value filter can offer. Accepts requires every per-column condition to hold and then
 * the free-text search. A condition is either a set of display texts to match or an operator with
 * one operand. SetColumnCondition normalizes conditions before storing them, so Meets compares
 * against lower-case operator spellings. DistinctColumnTexts reuses RankColumn so that each
 * distinct value is read once, in the column's order.
 */
#include "platform/grid/GridRowFilter.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/grid/GridKeys.h"
#include "platform/rtl/Variant.h"

#include <QDateTime>

#include <algorithm>

namespace grid {

// Names are trimmed and unknown names are dropped, so the result can be shorter than the list.
std::vector<int> TGridRowFilter::ColumnsOfFields(const da::TDADataTable& table, const QStringList& fieldNames)
{
    std::vector<int> out;
    for (const QString& name : fieldNames)
        if (const da::TDAField* f = table.FindField(name.trimmed()))
            out.push_back(f->Index());
    return out;
}

// Only string and wide-string fields are collected; memo and fixed-char fields are left out.
std::vector<int> TGridRowFilter::TextColumns(const da::TDADataTable& table)
{
    std::vector<int> out;
    for (int i = 0; i < table.FieldCount(); ++i) {
        const da::TDADataType t = table.Fields(i)->DataType();
        if (t == da::TDADataType::datString || t == da::TDADataType::datWideString)
            out.push_back(i);
    }
    return out;
}

bool TGridRowFilter::Accepts(const da::TDADataTable& table, int position) const
{
    // An inactive filter passes every record.
    if (!Active())
        return true;
    // All column conditions must hold, and the text search is checked only after they do.
    for (const auto& [column, condition] : m_conditions)
        if (!Meets(table, position, column, condition))
            return false;
    return AcceptsText(table, position);
}

bool TGridRowFilter::AcceptsText(const da::TDADataTable& table, int position) const
{
    // With no search text, or no columns to search, every record passes the text test.
    if (m_text.isEmpty() || m_columns.empty())
        return true;
    for (int column : m_columns) {
        // A searched column outside the current field range is skipped and does not fail the
        // record.
        if (column < 0 || column >= table.FieldCount())
            continue;
        const da::TDAField* f = table.Fields(column);
        // A case-insensitive substring match in any one searched column's display text is enough.
        if (f->DisplayTextOf(table.ViewValue(position, column)).contains(m_text, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void TGridRowFilter::SetColumnCondition(int column, const TColumnCondition& condition)
{
    if (column < 0)
        return;
    // An unknown operator leaves the condition unchanged; a value condition with no values removes
    // the column's condition.
    const bool custom = !condition.Operator.isEmpty();
    if (custom && !IsKnownOperator(condition.Operator))
        return;
    if (!custom && condition.Values.isEmpty()) {
        m_conditions.erase(column);
        return;
    }
    TColumnCondition c = condition;
    // The operator is stored trimmed and in lower case, so Meets can compare exactly against
    // "like", "=" and the rest; an operator condition drops any value set.
    c.Operator = c.Operator.trimmed().toLower();
    if (custom)
        c.Values.clear();
    m_conditions[column] = c;
}

void TGridRowFilter::SetColumnValues(int column, const QStringList& displayTexts)
{
    TColumnCondition c;
    // Duplicate texts collapse in the set, and an empty list clears the condition through
    // SetColumnCondition.
    c.Values = QSet<QString>(displayTexts.begin(), displayTexts.end());
    SetColumnCondition(column, c);
}

void TGridRowFilter::ClearColumnCondition(int column)
{
    m_conditions.erase(column);
}

void TGridRowFilter::ClearColumnConditions()
{
    m_conditions.clear();
}

TGridRowFilter::TColumnCondition TGridRowFilter::ColumnCondition(int column) const
{
    const auto it = m_conditions.find(column);
    // A column with no condition returns a default condition.
    return it == m_conditions.end() ? TColumnCondition{} : it->second;
}

std::vector<int> TGridRowFilter::ConditionColumns() const
{
    std::vector<int> out;
    for (const auto& entry : m_conditions)
        out.push_back(entry.first);
    return out;
}

bool TGridRowFilter::IsKnownOperator(const QString& op)
{
    // The operator is trimmed and lowered before the lookup, so " LIKE " is accepted.
    static const QStringList known = {QStringLiteral("="),   QStringLiteral("<>"), QStringLiteral("<"),
                                      QStringLiteral("<="),  QStringLiteral(">"),  QStringLiteral(">="),
                                      QStringLiteral("like")};
    return known.contains(op.trimmed().toLower());
}

bool TGridRowFilter::Meets(const da::TDADataTable& table, int position, int column, const TColumnCondition& c)
{
    if (column >= table.FieldCount())
        return true; // the column went with a new layout: nothing to hold it to
    const da::TDAField* f = table.Fields(column);
    const rtl::Variant value = table.ViewValue(position, column);
    // In a value condition, Null and blank display texts both match the empty entry, the same way
    // DistinctColumnTexts lists blanks.
    if (c.Operator.isEmpty()) {
        const QString text = rtl::VarIsEmptyOrNull(value) ? QString() : f->DisplayTextOf(value);
        return c.Values.contains(text.trimmed().isEmpty() ? QString() : text);
    }
    // "like" is a case-insensitive substring test on the display text, not a pattern.
    if (c.Operator == QLatin1String("like"))
        return f->DisplayTextOf(value).contains(c.Operand, Qt::CaseInsensitive);
    // The operand is read as the column's type; a number column against a non-number
    // compares as text, so a typo filters out rather than matching everything.
    const TKeyKind kind = KeyKindOfField(table, column);
    rtl::Variant operand = c.Operand;
    // For number-like columns the operand is tried first as a number and then as an ISO date-time;
    // if both fail it stays text.
    if (kind == TKeyKind::kkNumber) {
        bool ok = false;
        const double d = c.Operand.trimmed().toDouble(&ok);
        if (ok)
            operand = d;
        else if (const QDateTime when = QDateTime::fromString(c.Operand.trimmed(), Qt::ISODate);
                 when.isValid())
            operand = when;
    }
    // A Null cell passes only "<>" with a non-empty operand; every other operator rejects it.
    if (rtl::VarIsEmptyOrNull(value))
        return c.Operator == QLatin1String("<>") && !c.Operand.isEmpty();
    // A typed operand compares through CompareKeys, so "10" against a cell value of 9 compares 9
    // with 10 as numbers; a text operand, or any text column, compares display texts
    // case-insensitively.
    const int cmp = kind == TKeyKind::kkNumber && operand.typeId() != QMetaType::QString
                        ? CompareKeys(value, operand, kind)
                        : f->DisplayTextOf(value).compare(c.Operand.trimmed(), Qt::CaseInsensitive);
    if (c.Operator == QLatin1String("="))
        return cmp == 0;
    if (c.Operator == QLatin1String("<>"))
        return cmp != 0;
    if (c.Operator == QLatin1String("<"))
        return cmp < 0;
    if (c.Operator == QLatin1String("<="))
        return cmp <= 0;
    if (c.Operator == QLatin1String(">"))
        return cmp > 0;
    // Only known operators are stored, so the remaining case is ">=".
    return cmp >= 0;
}

QStringList DistinctColumnTexts(const da::TDADataTable& table, int column)
{
    QStringList out;
    if (column < 0 || column >= table.FieldCount())
        return out;
    // Ranks give each distinct value once, in the column's order, without a text per row.
    const std::vector<std::uint32_t> ranks = RankColumn(table, column);
    // firstOfRank[r] holds the first view position with rank r, or -1 for a rank never seen; rank
    // 0 is Null.
    std::vector<int> firstOfRank;
    for (int p = 0; p < int(ranks.size()); ++p) {
        const std::uint32_t r = ranks[std::size_t(p)];
        if (r >= firstOfRank.size())
            firstOfRank.resize(std::size_t(r) + 1, -1);
        if (firstOfRank[r] < 0)
            firstOfRank[r] = p;
    }
    const da::TDAField* f = table.Fields(column);
    QSet<QString> seen;
    // Ranks are walked in order, so the output follows the column's order with Null first.
    for (int p : firstOfRank) {
        if (p < 0)
            continue;
        const rtl::Variant v = table.ViewValue(p, column);
        QString text = rtl::VarIsEmptyOrNull(v) ? QString() : f->DisplayTextOf(v);
        if (text.trimmed().isEmpty())
            text.clear();
        if (seen.contains(text))
            continue; // two values that show alike are one entry
        seen.insert(text);
        out << text;
    }
    // Blanks first, whatever rank an empty text had.
    if (const auto i = out.indexOf(QString()); i > 0)
        out.move(i, 0);
    return out;
}

} // namespace grid
