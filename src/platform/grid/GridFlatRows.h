#pragma once
// The rows of a grouped grid as one flat list, the way a table view shows them: each group
// row, then, while it is expanded, its children in order (and its group footer row when the
// group model has them). Expanding or collapsing one group inserts or removes just its rows;
// an edited cell changes its one row; other changes of the grouping rebuild the list. Without
// grouping the rows are the group model's rows one to one, with no list at all.

#include "platform/grid/GridGroupModel.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>

#include <vector>

namespace grid {

class TGridFlatGroupModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TGridFlatGroupModel(TGridGroupModel* groups, QObject* parent = nullptr);
    ~TGridFlatGroupModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // The group model's data of the row (its roles too); ExpandedRole is settable on group rows.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    TGridGroupModel* GroupModel() const { return m_groups; }
    // The group model's index of a flat row's cell, and back (invalid inside a collapsed group).
    QModelIndex ToGroupIndex(const QModelIndex& flat) const;
    QModelIndex FromGroupIndex(const QModelIndex& tree) const;
    int SourceRowOf(const QModelIndex& flat) const;                // -1 for group and group footer rows
    QModelIndex IndexOfSourceRow(int sourceRow, int column) const; // invalid when not shown
    bool IsGroupRow(const QModelIndex& flat) const;
    bool IsGroupFooterRow(const QModelIndex& flat) const;
    int GroupLevel(const QModelIndex& flat) const; // of a group row; of its group for others
    void SetExpanded(int row, bool expanded);
    void ToggleExpanded(int row);
    // With group footer rows on: whether a collapsed group still shows its footer row under
    // it (off: a footer shows only while its group is open).
    void SetFootersWhenCollapsed(bool on);
    bool FootersWhenCollapsed() const { return m_footersWhenCollapsed; }

private:
    bool Flat() const;
    void Rebuild();
    // The rows shown under an expanded tree row, in order, appended to out.
    void AppendVisible(const QModelIndex& parent, std::vector<QModelIndex>& out) const;
    // A group row and what shows under it as things stand.
    void AppendGroup(const QModelIndex& group, std::vector<QModelIndex>& out) const;
    // The footer row a collapsed group keeps; invalid when it keeps none.
    QModelIndex CollapsedFooter(const QModelIndex& group) const;
    void Reindex(int fromRow);
    static quint64 Key(const QModelIndex& tree);

    void BeginReset();
    void EndReset();
    void GroupDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                          const QList<int>& roles);
    void GroupExpandedChanged(const QModelIndex& group, bool expanded);

    QPointer<TGridGroupModel> m_groups;
    std::vector<QModelIndex> m_rows;   // grouped: the tree index (column 0) of each flat row
    std::vector<int> m_flatOfSource;   // grouped: by table-model row, its flat row or -1
    QHash<quint64, int> m_flatOfOther; // grouped: group and group footer rows by tree key
    bool m_resetting = false;
    bool m_forwarding = false; // passing an insert or a removal on one to one
    bool m_footersWhenCollapsed = false;
};

} // namespace grid
