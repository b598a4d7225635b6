#pragma once
// The grid's own filter over the rows already loaded (the data views' filter edit): a row
// shows when any of the chosen columns contains the text, ignoring case, in the text the
// cell shows. It never touches the table's own filter.

#include <QString>
#include <QStringList>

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
    // An empty text or no column: every row shows.
    bool Active() const { return !m_text.isEmpty() && !m_columns.empty(); }
    bool Accepts(const da::TDADataTable& table, int position) const;

    bool operator==(const TGridRowFilter&) const = default;

private:
    QString m_text;
    std::vector<int> m_columns;
};

} // namespace grid
