#pragma once
// The tree list's model over a self-referencing table: each record is a node, its parent
// the record whose key field equals its parent field. Roots are the records whose parent
// value is Null, empty, its own key or matches no key; a record caught in a loop of parents
// (never reached from a root) is shown as a root too, so no record is lost. The tree is
// kept in plain arrays and rebuilt whenever the records change.
//
// Children can be ordered by one column. Footer summaries run over every record; a node's
// group-footer summary over its children. An edited value moves the summaries it feeds by
// the difference; only a lost minimum or maximum is looked for again.

#include "platform/grid/GridGroupModel.h"
#include "platform/grid/GridSummary.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QPointer>

#include <vector>

namespace da {
class TDATableModel;
class TDADataTable;
} // namespace da

namespace grid {

class TGridTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum TRole {
        SourceRowRole = Qt::UserRole + 200,
        LevelRole,
        GroupFooterRole, // true on a group-footer row
    };

    explicit TGridTreeModel(da::TDATableModel* source, QObject* parent = nullptr);

    // Field names; unknown names leave every record a root.
    void SetKeyFields(const QString& keyField, const QString& parentField);
    // "KeyFieldNames" (the first name) and "ParentField" of the table's attributes.
    void ApplyTableAttributes();

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A view's own caption (display role) or alignment of a column's header, over the table's.
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    int SourceRow(const QModelIndex& index) const;
    QModelIndex IndexOfSourceRow(int sourceRow, int column = 0) const;
    // Depth of a node from 0 (roots); -1 for an invalid index.
    int Level(const QModelIndex& index) const;
    // Every node with children, depth first, as table-model rows.
    std::vector<int> ParentRows() const;

    // Children of every node in this column's order, ties in table order; -1: table order.
    void SetSortColumn(int column, Qt::SortOrder order = Qt::AscendingOrder);
    int SortColumn() const { return m_sortColumn; }
    Qt::SortOrder SortOrder() const { return m_sortOrder; }
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override { SetSortColumn(column, order); }

    // With group-footer rows, every node with children has one more child after them: a row
    // of no record whose cells show the group-footer summaries.
    void SetGroupFooterRows(bool on);
    bool GroupFooterRows() const { return m_footerRows; }
    bool IsGroupFooterRow(const QModelIndex& index) const;

    void SetFooterSummary(int column, TSummaryKind kind, const QString& format = {});
    void SetGroupSummary(int column, TSummaryKind kind, const QString& format = {});
    TColumnSummary FooterSummary(int column) const;
    TColumnSummary GroupSummary(int column) const;
    // Over every record; Null without a summary or without a number.
    rtl::Variant FooterValue(int column) const;
    QString FooterText(int column) const;
    // Over the children of `node`; Null for a node without children.
    rtl::Variant GroupSummaryValue(const QModelIndex& node, int column) const;
    QString GroupSummaryText(const QModelIndex& node, int column) const;

Q_SIGNALS:
    // A footer or group-footer result may have changed.
    void footerChanged();

private:
    struct TTree
    {
        std::vector<int> parent;      // by table-model row: its parent row, -1 for roots
        std::vector<int> rowInParent; // by table-model row
        std::vector<int> level;
        std::vector<int> childStart{0}; // by row + 1 (0: the roots): start in children; one more at the end
        std::vector<int> children;
        // The key and parent texts each row was placed by: an edit that changes neither
        // leaves the tree as it is.
        std::vector<QString> keyText, parentText;
    };
    TTree Build() const;
    // A key or parent value as the tree compares it; null for Null.
    QString KeyText(int row, const da::TDAField* field) const;
    void Reset();
    void BeginSourceChange();
    void EndSourceChange();
    void SourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    // Children of a node (-1: the roots), as table-model rows.
    int ChildCount(int node) const;
    int Child(int node, int i) const;
    da::TDADataTable* Table() const;
    void SortChildren(TTree& tree) const;
    void RebuildSummaries();
    double ReadNumber(int row, int k) const;
    const TSummaryAccumulator& Accumulator(int node, int k, TSummaryKind kind) const;
    void UpdateSummaries(int row);

    QPointer<da::TDATableModel> m_source;
    QString m_keyField, m_parentField;
    TTree m_tree;
    bool m_inReset = false;
    bool m_footerRows = false;
    QHash<int, QHash<int, QVariant>> m_headerOverrides; // by section, then role
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;

    std::vector<TColumnSummary> m_footer;                 // by column
    std::vector<TColumnSummary> m_groupSummary;           // by column
    std::vector<int> m_summaryColumns;                    // columns with either summary
    std::vector<std::vector<double>> m_values;            // [k][row]: the number the row feeds
    mutable std::vector<TSummaryAccumulator> m_footerAcc; // [k]
    std::vector<int> m_groupSlot;                         // by row: its parent slot, -1 without children
    mutable std::vector<TSummaryAccumulator> m_groupAcc;  // [slot * K + k]
};

} // namespace grid
