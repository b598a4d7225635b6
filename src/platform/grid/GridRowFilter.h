#pragma once
// The grid's own filter over the rows already loaded (the data views' filter edit): a row
// shows when any of the chosen columns contains the text, ignoring case, in the text the
// cell shows. The column filter drop-downs add conditions per column on top (all must
// hold). It never touches the table's own filter.

#include <QSet>
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

namespace da {
class TDADataTable;
}

namespace grid {

class TGridRowFilter
{
public:
    TGridRowFilter() = default;
    TGridRowFilter(const QString& text, std::vector<int> columns)
        : m_text(text), m_columns(std::move(columns))
    {
    }

    // The columns of the named fields (ignoring case; unknown names are skipped).
    static std::vector<int> ColumnsOfFields(const da::TDADataTable& table, const QStringList& fieldNames);
    // Every text field, in field order: what the filter searches when nothing is chosen.
    static std::vector<int> TextColumns(const da::TDADataTable& table);

    QString Text() const { return m_text; }
    const std::vector<int>& Columns() const { return m_columns; }
    // An empty text or no column, and no column condition: every row shows.
    bool Active() const { return (!m_text.isEmpty() && !m_columns.empty()) || !m_conditions.empty(); }
    bool Accepts(const da::TDADataTable& table, int position) const;

    // A column filter drop-down's condition: the cell's display text is one of Values (an
    // empty text matches Null and blank cells), or, for a custom condition, the cell compares
    // with Operand as Operator says ("=", "<>", "<", "<=", ">", ">=", "like": contains,
    // ignoring case). Values compare by the column's type, texts ignoring case.
    struct TColumnCondition
    {
        QSet<QString> Values;
        QString Operator;
        QString Operand;
        bool operator==(const TColumnCondition&) const = default;
    };
    void SetColumnCondition(int column, const TColumnCondition& condition);
    void SetColumnValues(int column, const QStringList& displayTexts);
    void ClearColumnCondition(int column); // the drop-down's "(全部)"
    void ClearColumnConditions();
    bool HasColumnCondition(int column) const { return m_conditions.count(column) > 0; }
    TColumnCondition ColumnCondition(int column) const;
    std::vector<int> ConditionColumns() const;
    static bool IsKnownOperator(const QString& op);

    bool operator==(const TGridRowFilter&) const = default;

private:
    bool AcceptsText(const da::TDADataTable& table, int position) const;
    static bool Meets(const da::TDADataTable& table, int position, int column, const TColumnCondition& c);

    QString m_text;
    std::vector<int> m_columns;
    std::map<int, TColumnCondition> m_conditions;
};

// The distinct display texts of a column over every loaded row, in the column's order
// (Null and blank first as an empty text), for the column filter drop-down.
QStringList DistinctColumnTexts(const da::TDADataTable& table, int column);

} // namespace grid
