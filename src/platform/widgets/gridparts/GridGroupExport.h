#pragma once
// The export source of a grouped table grid: its shown columns in header order, then every
// row in display order with all groups walked (expanded or not): group rows with their
// caption and, when aligned, their summaries under the columns; a group footer after each
// group's rows when group footers are on; the footer last when it is on. Every text is the
// one the grid shows.

#include "platform/gui/GridExport.h"

#include <QPointer>

#include <vector>

class QHeaderView;

namespace grid {
class TGridGroupModel;
}

class TcxGridExportSource : public gui::IExportSource
{
public:
    struct TOptions
    {
        bool SummariesAligned = true; // group summaries under their columns, else in the caption
        bool GroupFooters = false;
        bool Footer = false;
    };
    // header: which columns show and in what order; nullptr exports every column.
    TcxGridExportSource(const grid::TGridGroupModel* model, const QHeaderView* header, TOptions options,
                        QString caption = QString());

    QString Caption() const override { return m_caption; }
    int ColumnCount() const override { return int(m_columns.size()); }
    gui::TExportColumn Column(int column) const override;
    int RowCount() const override;
    gui::TExportRow Row(int row) const override;

private:
    struct Place
    {
        gui::TExportRowKind kind;
        QPersistentModelIndex index; // the row, or the group of a group footer
        int level;
    };
    void Walk(const QModelIndex& parent, int level) const;

    QPointer<const grid::TGridGroupModel> m_model;
    QPointer<const QHeaderView> m_header;
    TOptions m_options;
    QString m_caption;
    std::vector<int> m_columns; // model columns, in export order
    mutable std::vector<Place> m_rows;
    mutable bool m_walked = false;
};
