#pragma once
// The tree list's model over a self-referencing table: each record is a node, its parent
// the record whose key field equals its parent field. Roots are the records whose parent
// value is Null, empty, its own key or matches no key; a record caught in a loop of parents
// (never reached from a root) is shown as a root too, so no record is lost. The tree is
// kept in plain arrays and rebuilt whenever the records change.

#include <QAbstractItemModel>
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
    enum TRole { SourceRowRole = Qt::UserRole + 200, LevelRole };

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
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    int SourceRow(const QModelIndex& index) const;
    QModelIndex IndexOfSourceRow(int sourceRow, int column = 0) const;

private:
    struct TTree
    {
        std::vector<int> parent;      // by table-model row: its parent row, -1 for roots
        std::vector<int> rowInParent; // by table-model row
        std::vector<int> level;
        std::vector<int> childStart{0}; // by row + 1 (0: the roots): start in children; one more at the end
        std::vector<int> children;
    };
    TTree Build() const;
    void Reset();
    void BeginSourceChange();
    void EndSourceChange();
    void SourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    // Children of a node (-1: the roots), as table-model rows.
    int ChildCount(int node) const;
    int Child(int node, int i) const;

    QPointer<da::TDATableModel> m_source;
    QString m_keyField, m_parentField;
    TTree m_tree;
    bool m_inReset = false;
};

} // namespace grid
