#pragma once
// The grid's data core over the table model: the view-side filter, sorting, grouping by one
// or more columns (group rows are the parents of the data rows, so it is a tree model), the
// expanded state of each group, and the footer and group summaries of each column, kept up to
// date record by record as the table changes: an edited cell moves each summary it feeds by
// the difference, so a footer sum never rescans the table.
//
// Memory is plain arrays: per visible record its place in the display order, its group and
// the number it feeds each summarised column; per group a node and its accumulators. No
// object per row or cell.

#include "platform/grid/GridKeys.h"
#include "platform/grid/GridRowFilter.h"
#include "platform/grid/GridSummary.h"

#include <QAbstractItemModel>
#include <QPointer>
#include <QSet>

#include <vector>

namespace da {
class TDATableModel;
class TDADataTable;
} // namespace da

namespace grid {

struct TColumnSummary
{
    TSummaryKind kind = TSummaryKind::skNone;
    QString format; // FormatFloat picture; empty: the field's own display
    bool operator==(const TColumnSummary&) const = default;
};

struct TSortColumn
{
    int column = 0;
    Qt::SortOrder order = Qt::AscendingOrder;
    bool operator==(const TSortColumn&) const = default;
};

class TGridGroupModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum TRole {
        RowKindRole = Qt::UserRole + 100, // TRowKind
        SourceRowRole,                    // the data row's row in the table model; -1 for a group row
        GroupLevelRole,                   // a group row's level from 0; the number of levels for a data row
        ExpandedRole,                     // a group row's expanded state (settable)
        GroupKeyRole,                     // a group row's value of its group column
    };
    enum TRowKind { rkData, rkGroup, rkGroupFooter };

    explicit TGridGroupModel(da::TDATableModel* source, QObject* parent = nullptr);
    ~TGridGroupModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Data rows write through the table model; group rows take ExpandedRole.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // Sorting within the groups by one column (a header click).
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    da::TDATableModel* SourceModel() const;

    // Groups, outermost first; an empty list shows the rows flat.
    void SetGroupColumns(const std::vector<int>& columns);
    const std::vector<int>& GroupColumns() const { return m_groupColumns; }
    void SetSortColumns(const std::vector<TSortColumn>& columns);
    const std::vector<TSortColumn>& SortColumns() const { return m_sortColumns; }
    void SetRowFilter(const TGridRowFilter& filter);
    const TGridRowFilter& RowFilter() const { return m_filter; }
    // The fields' attributes: "GroupIndex" (the initial grouping, in index order),
    // "Summary.FooterKind" / "Summary.FooterFormat" and "Summary.GroupFooterKind" /
    // "Summary.GroupFooterFormat". Unknown kind names and non-numbers are ignored.
    void ApplyFieldAttributes();

    bool IsGroupRow(const QModelIndex& index) const { return GroupOf(index) >= 0; }
    int SourceRow(const QModelIndex& index) const; // -1 for group rows and invalid indexes
    // The index of a table-model row; invalid when the filter hides it.
    QModelIndex IndexOfSourceRow(int sourceRow, int column = 0) const;
    int ShownRowCount() const { return int(m_order.size()); }
    int GroupCount() const { return int(m_groups.size()); }

    // Expanded state, per group, kept across regrouping for groups that stay. Groups start collapsed.
    void SetExpanded(const QModelIndex& group, bool expanded);
    bool IsExpanded(const QModelIndex& group) const;
    void ExpandAll();
    void CollapseAll();

    void SetFooterSummary(int column, TSummaryKind kind, const QString& format = {});
    void SetGroupSummary(int column, TSummaryKind kind, const QString& format = {});
    TColumnSummary FooterSummary(int column) const;
    TColumnSummary GroupSummary(int column) const;
    // Over the rows the filter lets through; Null when the column has no summary or no number.
    rtl::Variant FooterValue(int column) const;
    QString FooterText(int column) const;
    // A group row's summary (the group footer shows the same).
    rtl::Variant GroupSummaryValue(const QModelIndex& group, int column) const;
    QString GroupSummaryText(const QModelIndex& group, int column) const;

    // Group rows as views, menus and exports show them (GridGroupRows.cpp).
    // The records under a group row that the filter lets through; 0 for other indexes.
    int GroupRecordCount(const QModelIndex& group) const;
    // "科室 : 内科 (3)": the group column's caption, the key's display text and the record
    // count. With summariesInCaption the group summaries follow the count, each as its
    // formatted text or, without a format, "caption kind=value" ("(3; 费用 求和=27.50)"),
    // for views that do not align them under their columns.
    QString GroupRowCaption(const QModelIndex& group, bool summariesInCaption) const;
    bool HasGroupSummaries() const;
    bool HasFooterSummaries() const;
    // Group footers as rows: each group gets one more child, last, whose cells show the
    // group's summaries (RowKindRole rkGroupFooter). Off by default.
    void SetGroupFooterRows(bool on);
    bool GroupFooterRows() const { return m_groupFooterRows; }
    bool IsGroupFooterRow(const QModelIndex& index) const { return FooterGroupOf(index) >= 0; }
    // The group row a group footer row sums up; invalid for other rows.
    QModelIndex GroupOfFooterRow(const QModelIndex& index) const;

Q_SIGNALS:
    void footerChanged();
    void expandedChanged(const QModelIndex& group, bool expanded);

private:
    struct TGroup
    {
        int parent = -1;
        int level = 0;
        int begin = 0, end = 0; // slots in m_order
        int firstChild = -1, childCount = 0;
        rtl::Variant key;
        bool expanded = false;
    };

    da::TDADataTable* Table() const;
    int Levels() const { return int(m_groupColumns.size()); }
    int GroupOf(const QModelIndex& index) const;
    int SlotOf(const QModelIndex& index) const;
    int FooterGroupOf(const QModelIndex& index) const; // the group of a group footer row, else -1
    int RecordRows(int group) const;                   // its children before the footer row
    QModelIndex IndexOfFooter(int group, int column) const;
    QModelIndex IndexOfGroup(int group, int column) const;
    QModelIndex IndexOfSlot(int slot, int column) const;
    QString KeyPath(int group) const;
    void ChildRange(int group, int* first, int* last) const; // child groups of a group (-1: root)

    void Regroup(); // a model reset around Rebuild
    void Rebuild();
    void RebuildSummaryLayout();
    double ReadNumber(int position, int k) const;
    void AddToSummaries(int position, int leaf, bool add);
    void EmitGroupChainChanged(int leaf);
    // group -1: the footer. A minimum or maximum whose record left is found again here.
    const TSummaryAccumulator& Accumulator(int group, int k, TSummaryKind kind) const;
    int CompareForSort(int a, int b) const;
    bool KeysMoved(int position) const;
    // Incremental moves; false when groups of several levels would appear or vanish (the
    // caller regroups then).
    bool Detach(int position);
    bool Attach(int position);
    void RemoveEmptyGroup(int group);
    int InsertGroup(int position);     // a new top group for the record's key, with no rows yet
    int FindGroup(int position) const; // the leaf group of the record's keys; -1 when missing

    void SourceAboutToReset();
    void SourceReset();
    void SourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                           const QList<int>& roles);
    void SourceRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last);
    void SourceRowsRemoved(const QModelIndex& parent, int first, int last);
    void SourceRowsInserted(const QModelIndex& parent, int first, int last);
    void RecordChanged(int position);

    QPointer<da::TDATableModel> m_source;
    std::vector<int> m_groupColumns;
    std::vector<TSortColumn> m_sortColumns;
    TGridRowFilter m_filter;
    std::vector<TColumnSummary> m_footer; // by column
    std::vector<TColumnSummary> m_groupSummary;

    std::vector<int> m_order;     // table-model rows shown, in display order
    std::vector<int> m_slot;      // by table-model row: its place in m_order, -1 when hidden
    std::vector<int> m_leaf;      // by table-model row: its innermost group, -1 when none
    std::vector<TGroup> m_groups; // level 0 first, then level 1...; a group's children are contiguous
    int m_topGroups = 0;

    std::vector<int> m_summaryColumns;                    // columns with a footer or group summary
    std::vector<int> m_kOfColumn;                         // by column: index into m_summaryColumns, -1
    std::vector<std::vector<double>> m_values;            // [k][table-model row]: the number it feeds
    mutable std::vector<TSummaryAccumulator> m_footerAcc; // [k]
    mutable std::vector<TSummaryAccumulator> m_groupAcc;  // [group * K + k]
    QSet<QString> m_expandedPaths;                        // kept while regrouping
    bool m_resetPending = false;
    bool m_inSourceReset = false;
    bool m_groupFooterRows = false;
};

} // namespace grid
