#include "platform/grid/GridRowFilter.h"

#include "platform/dataaccess/DADataTable.h"

namespace grid {

std::vector<int> TGridRowFilter::ColumnsOfFields(const da::TDADataTable& table, const QStringList& fieldNames)
{
    std::vector<int> out;
    for (const QString& name : fieldNames)
        if (const da::TDAField* f = table.FindField(name.trimmed()))
            out.push_back(f->Index());
    return out;
}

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
    if (!Active())
        return true;
    for (int column : m_columns) {
        if (column < 0 || column >= table.FieldCount())
            continue;
        const da::TDAField* f = table.Fields(column);
        if (f->DisplayTextOf(table.ViewValue(position, column)).contains(m_text, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace grid
