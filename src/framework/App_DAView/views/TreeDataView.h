#pragma once
// TTreeDataView: a self-referencing table shown as a tree list; the first level opens
// expanded. The tree is built once and its columns are rebuilt by the view builder on every
// binding. In-place editing follows the grid views: on while the data edits, off again at
// the next action update once the record is posted, unless AutoEdit or the table attribute
// "OptionsData.Editing" keeps it on.

#include "framework/App_DAView/views/CustomDataView.h"

#include "platform/widgets/treelist/TreeList.h"

#include <QPointer>

#include <vector>

class TTreeDataView : public TCustomDataView
{
    Q_OBJECT
public:
    explicit TTreeDataView(QObject* AOwner = nullptr);

    TcxDBTreeList* TreeView() const { return m_treeView; }
    TdxLayoutItem* TreeLayoutItem() const { return m_treeLayoutItem; }
    // The table attribute "OptionsData.Editing" of the bound data (false when absent).
    bool TreeEditing() const { return m_treeEditing; }
    // The tree column of FilterFields()'s entry at AIndex; nullptr when the field has none.
    // (Tree columns are not QObjects, so they are kept beside the list, not in its objects.)
    TcxDBTreeListColumn* FilterColumn(int AIndex) const;

    void SetViewData(TCustomData* AData) override;
    void BuildFilterFields() override;
    void SetAutoEdit(bool AValue) override;
    bool CanQuery() override;
    bool CanExport() override;
    void DataInsert() override;
    void DataEdit() override;
    // Always asks, whatever the caller says.
    bool DataDelete(bool AAskConfirm = true) override;
    void DataExport() override;

    // Raised after the focused node changed (Sender: the tree list).
    TNotifyEvent OnFocusedNodeChanged;

protected:
    void BuildControls() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetInPlaceEditing(bool AValue);
    void SelectFocusedNode();

    QPointer<TcxDBTreeList> m_treeView;
    TdxLayoutItem* m_treeLayoutItem = nullptr;
    bool m_treeEditing = false;
    std::vector<TcxDBTreeListColumn*> m_filterColumns;
};
