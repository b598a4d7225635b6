/*
 * TcxGridExportSource fixes its column list once at construction, in the header's visual order and
 * without hidden sections. It builds its row list lazily on the first RowCount call by walking the
 * model recursively. Row then asks the model, for each export column, for the text and value that
 * suit the row's kind: cell data, group caption or summary, or footer summary. The row list is
 * kept in mutable members and never rebuilt, so it reflects the model as it stood at that first
 * call.
 */
#include "platform/widgets/gridparts/GridGroupExport.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/dataaccess/DATableModel.h"
#include "platform/grid/GridGroupModel.h"

#include <QHeaderView>

using gui::TExportRowKind;

TcxGridExportSource::TcxGridExportSource(const grid::TGridGroupModel* model, const QHeaderView* header,
                                         TOptions options, QString caption)
    : m_model(model), m_header(header), m_options(options), m_caption(std::move(caption))
{
    if (!m_model)
        return;
    if (m_header) {
        // Visual order decides the export order. If the user dragged column 2 to the front of
        // three columns, m_columns is [2,0,1].
        for (int visual = 0; visual < m_header->count(); ++visual) {
            const int column = m_header->logicalIndex(visual);
            if (!m_header->isSectionHidden(column))
                m_columns.push_back(column);
        }
    } else {
        for (int c = 0; c < m_model->columnCount(); ++c)
            m_columns.push_back(c);
    }
}

gui::TExportColumn TcxGridExportSource::Column(int column) const
{
    gui::TExportColumn out;
    // An index outside the export columns gives a default column.
    if (!m_model || column < 0 || column >= ColumnCount())
        return out;
    const int c = m_columns[std::size_t(column)];
    out.Caption = m_model->headerData(c, Qt::Horizontal).toString();
    if (m_header)
        out.Width = m_header->sectionSize(c);
    // Alignment comes from the source field; a left-justified field or a column without a field
    // keeps the default alignment of gui::TExportColumn.
    if (const da::TDAField* f = m_model->SourceModel() ? m_model->SourceModel()->FieldOfColumn(c) : nullptr) {
        if (f->Alignment() == da::TAlignment::taRightJustify)
            out.Alignment = Qt::AlignRight;
        else if (f->Alignment() == da::TAlignment::taCenter)
            out.Alignment = Qt::AlignHCenter;
    }
    return out;
}

void TcxGridExportSource::Walk(const QModelIndex& parent, int level) const
{
    for (int r = 0; r < m_model->rowCount(parent); ++r) {
        const QModelIndex i = m_model->index(r, 0, parent);
        // The model's own group footer rows are skipped, because a GroupSummary row is appended
        // after the group's walk instead.
        if (m_model->IsGroupFooterRow(i))
            continue; // the group footer comes below, as the options say
        if (!m_model->IsGroupRow(i)) {
            m_rows.push_back({TExportRowKind::Data, QPersistentModelIndex(i), level});
            continue;
        }
        m_rows.push_back({TExportRowKind::Group, QPersistentModelIndex(i), level});
        // Children are walked before the group footer is added, so a footer follows every nested
        // row. Example: group A holding group B gives A, B, B's data rows, B's footer, A's footer,
        // with each footer at its group's level plus one.
        Walk(i, level + 1);
        if (m_options.GroupFooters && m_model->HasGroupSummaries())
            m_rows.push_back({TExportRowKind::GroupSummary, QPersistentModelIndex(i), level + 1});
    }
}

int TcxGridExportSource::RowCount() const
{
    if (!m_model)
        return 0;
    // The walk happens only once; every later call returns the cached count.
    if (!m_walked) {
        m_walked = true;
        m_rows.clear();
        Walk({}, 0);
        // The grand footer is added only if the option is on and the model has footer summaries,
        // and it always comes last, at level 0.
        if (m_options.Footer && m_model->HasFooterSummaries())
            m_rows.push_back({TExportRowKind::Footer, QPersistentModelIndex(), 0});
    }
    return int(m_rows.size());
}

gui::TExportRow TcxGridExportSource::Row(int row) const
{
    gui::TExportRow out;
    // Row calls RowCount, so it also triggers the walk when it comes first.
    if (row < 0 || row >= RowCount())
        return out;
    const Place& place = m_rows[std::size_t(row)];
    out.Kind = place.kind;
    out.Level = place.level;
    const QModelIndex index = place.index;
    for (std::size_t k = 0; k < m_columns.size(); ++k) {
        const int c = m_columns[k];
        QString text;
        QVariant value;
        switch (place.kind) {
        case TExportRowKind::Data:
            text = m_model->data(index.siblingAtColumn(c), Qt::DisplayRole).toString();
            value = m_model->data(index.siblingAtColumn(c), Qt::EditRole);
            break;
        case TExportRowKind::Group:
            // The first export column carries the caption. With aligned summaries the other
            // columns carry each group summary; otherwise they stay empty, and the caption call is
            // asked to include the summaries.
            if (k == 0) {
                text = m_model->GroupRowCaption(index, !m_options.SummariesAligned);
            } else if (m_options.SummariesAligned) {
                text = m_model->GroupSummaryText(index, c);
                value = rtl::VariantToQt(m_model->GroupSummaryValue(index, c));
            }
            break;
        case TExportRowKind::GroupSummary:
            text = m_model->GroupSummaryText(index, c);
            value = rtl::VariantToQt(m_model->GroupSummaryValue(index, c));
            break;
        case TExportRowKind::Footer:
            text = m_model->FooterText(c);
            value = rtl::VariantToQt(m_model->FooterValue(c));
            break;
        }
        out.Texts << text;
        out.Values << value;
    }
    return out;
}
