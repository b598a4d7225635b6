#pragma once
// The charge groups by recipe type: the application-form types as a tree on the left, the
// groups of the selected type ("组合列表") above their lines ("组合明细") on the right. Mode 0
// maintains them; modes 1 (outpatient) and 2 (inpatient) are the pick lists of the charge-group
// dialog, in which ticking a line's "SelectFlag" stays on the client.

#include "client/OzyClient_Base/core/BaseFeeGroup.h"
#include "client/OzyClient_Base/core/BaseRecipeType.h"
#include "framework/App_Class/views/BaseLayoutView.h"
#include "framework/App_DAView/views/GridDataViews.h"
#include "framework/App_DAView/views/TreeDataView.h"

#include <QPointer>

class TBaseFeeGroupView : public TBaseLayoutView
{
    Q_OBJECT
public:
    // The settings key of the tree's width, in the section named after the view's class.
    static constexpr const char* RecTypeWidthKey = "RecTypeWidth";
    static constexpr int DefaultRecTypeWidth = 120;

    // AMode: 0 maintenance, 1 outpatient, 2 inpatient. Make it with CreateView (mode 0) or
    // with new and InitView.
    explicit TBaseFeeGroupView(QObject* AOwner = nullptr, int AMode = 0);
    // Writes the tree's width to the settings.
    ~TBaseFeeGroupView() override;

    int Mode() const { return m_mode; }
    TcdBaseRecipeType* RecipeType() const { return m_recipeType; }
    TcdBaseFeeGroupMaster* GroupMaster() const { return m_groupMaster; }
    TcdBaseFeeGroupDetail* GroupDetail() const { return m_groupDetail; }
    TTreeDataView* TypeView() const { return m_typeView; }
    TTableGridDataView* MasterView() const { return m_masterView; }
    TTableGridDataView* DetailView() const { return m_detailView; }
    TdxLayoutItem* TypeItem() const { return m_typeItem; }

protected:
    void BuildView() override;

private:
    // Mode 0 all application-form types, 1 the outpatient ones, 2 the inpatient ones.
    void OpenRecipeTypes();

    int m_mode;
    TcdBaseRecipeType* m_recipeType = nullptr;
    TcdBaseFeeGroupMaster* m_groupMaster = nullptr;
    TcdBaseFeeGroupDetail* m_groupDetail = nullptr;
    QPointer<TTreeDataView> m_typeView;
    QPointer<TTableGridDataView> m_masterView;
    QPointer<TTableGridDataView> m_detailView;
    TdxLayoutItem* m_typeItem = nullptr;
};
