#pragma once
// The agreed-prescription views: TBaseRecipeGroupView (recipe-type tree, prescriptions, lines)
// for upkeep in mode 0 and embedded by the pick dialog in modes 1 (outpatient) and 2
// (inpatient), and its line grid TBaseRecipeGroupDetailView.

#include "client/OzyClient_Base/core/BaseRecipeGroup.h"
#include "client/OzyClient_Base/core/BaseRecipeType.h"

#include "framework/App_Class/views/BaseLayoutView.h"
#include "framework/App_DAView/views/GridDataViews.h"
#include "framework/App_DAView/views/TreeDataView.h"

#include <QPointer>

// The lines of the current prescription. Mode 0: editing in the grid, the insert action on F9,
// "SelectFlag" hidden, and "上移(F5)"/"下移(F6)" moving a line by swapping its "SeqID" with its
// neighbour's in one batch (enabled away from the ends). Modes 1 and 2: the ticks stay on the
// client (no change log) and the header row is hidden.
class TBaseRecipeGroupDetailView : public TTableGridDataView
{
    Q_OBJECT
public:
    TBaseRecipeGroupDetailView(QObject* AOwner, int AMode);

    int Mode() const { return m_mode; }
    TcdBaseRecipeGroupDetail* GroupDetail() const { return m_data; }
    TAction* UpAction() const { return m_upAction; }
    TAction* DownAction() const { return m_downAction; }
    bool CanMoveUp();
    bool CanMoveDown();

    // Mode 0 keeps "SelectFlag" hidden whatever the list names.
    void SetVisibleFields(const QString& AFieldNames) override;
    // "Quan" editable or not, the other columns as they were.
    void SetQuanEditing(bool AValue);

protected:
    void BuildView() override;
    void BuildActions() override;

private:
    int m_mode;
    QPointer<TcdBaseRecipeGroupDetail> m_data;
    TAction* m_upAction = nullptr;
    TAction* m_downAction = nullptr;
};

class TBaseRecipeGroupView : public TBaseLayoutView
{
    Q_OBJECT
public:
    explicit TBaseRecipeGroupView(QObject* AOwner = nullptr, int AMode = 0);
    // Writes the tree's width back as "RecTypeWidth".
    ~TBaseRecipeGroupView() override;

    // Made and built: a view of the mode, owned by AOwner.
    static TBaseRecipeGroupView* Create(QObject* AOwner, int AMode);

    int Mode() const { return m_mode; }
    TcdBaseRecipeType* RecipeType() const { return m_recipeType; }
    TcdBaseRecipeGroupMaster* GroupMaster() const { return m_master; }
    TcdBaseRecipeGroupDetail* GroupDetail() const
    {
        return m_detailView ? m_detailView->GroupDetail() : nullptr;
    }
    TTableGridDataView* MasterView() const { return m_masterView; }
    TBaseRecipeGroupDetailView* DetailView() const { return m_detailView; }
    // nullptr when one recipe type (or none) was loaded.
    TTreeDataView* TreeView() const { return m_treeView; }
    // "RecTypeWidth" of the section named after the class, 120 when unset.
    int RecTypeWidth() const;

    // Keeps the master's current prescription; ReturnToRememberedRow goes back to it (when it
    // is still listed) and forgets it. Nothing is remembered at the end of the list.
    void RememberMasterRow();
    void ReturnToRememberedRow();
    bool HasRememberedRow() const { return m_remembered.isValid(); }

    // What a move in the tree does: the master's filter text cleared and the columns of a
    // herbal or a normal type shown. Called by the recipe types' scroll.
    void RecipeTypeChanged();

protected:
    void BuildView() override;

private:
    void ShowColumns(bool AHerbal);

    int m_mode;
    QPointer<TcdBaseRecipeType> m_recipeType;
    QPointer<TcdBaseRecipeGroupMaster> m_master;
    QPointer<TTableGridDataView> m_masterView;
    QPointer<TBaseRecipeGroupDetailView> m_detailView;
    QPointer<TTreeDataView> m_treeView;
    rtl::Variant m_remembered;
    int m_columnsHerbal = -1; // the columns shown: -1 none yet, 0 normal, 1 herbal
};
