/*
 * Builds the charge-group view from three linked data objects: recipe types, their groups linked
 * by "RecTypeID", and each group's lines linked by "GroupID". They are shown as a tree beside two
 * stacked grids, with splitters between them. BuildView makes the data, opens the types for the
 * mode, then creates, embeds and lays out the three views. The mode decides which types are
 * opened, whether the grids edit and whether ticks on the lines are logged. The tree's width is
 * read from the settings when the view is built and written back when it is destroyed.
 */
#include "client/OzyClient_Base/views/BaseFeeGroupView.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_DAView/views/GridDataViews.h"
#include "framework/App_DAView/views/TreeDataView.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/widgets/treelist/TreeList.h"

TBaseFeeGroupView::TBaseFeeGroupView(QObject* AOwner, int AMode) : TBaseLayoutView(AOwner), m_mode(AMode) {}

TBaseFeeGroupView::~TBaseFeeGroupView()
{
    // The width is written only while the guarded tree pointer is still set and the settings file
    // is reachable; otherwise nothing is saved.
    if (m_typeView && AppCore && AppCore->IniFile())
        AppCore->IniFile()->WriteInteger(ClassName(), QString::fromLatin1(RecTypeWidthKey),
                                         m_typeView->width());
}

void TBaseFeeGroupView::OpenRecipeTypes()
{
    switch (m_mode) {
    case 1:
        m_recipeType->OpenClinicApplyTypes();
        break;
    case 2:
        m_recipeType->OpenHospApplyTypes();
        break;
    // Any mode other than 1 or 2, mode 0 included, opens every application-form type.
    default:
        m_recipeType->OpenApplyTypes();
        break;
    }
}

void TBaseFeeGroupView::BuildView()
{
    TBaseLayoutView::BuildView();
    setWindowTitle(QStringLiteral("收费组合项目维护"));
    m_recipeType = new TcdBaseRecipeType(this);
    m_groupMaster = new TcdBaseFeeGroupMaster(this);
    m_groupDetail = new TcdBaseFeeGroupDetail(this);
    // The chain runs type to group by "RecTypeID", then group to line by "GroupID", and it is
    // bound before the types are opened.
    m_groupMaster->BindMaster(m_recipeType, QStringLiteral("RecTypeID"));
    m_groupDetail->BindMaster(m_groupMaster, QStringLiteral("GroupID"));
    OpenRecipeTypes();
    // Every move, by the user or by code, lists the groups and lines that belong to it.
    m_recipeType->EnableScroll();
    m_groupMaster->EnableScroll();
    if (m_mode != 0) {
        // A doctor's ticks choose the lines to take; they are never written back.
        m_groupDetail->SetLogChanges(false);
    }

    m_typeView = CreateView<TTreeDataView>(this);
    m_masterView = CreateView<TTableGridDataView>(this);
    m_detailView = CreateView<TTableGridDataView>(this);
    // The three views are made by CreateView, then reparented here as plain child widgets with no
    // window of their own.
    for (TCustomDataView* view : {static_cast<TCustomDataView*>(m_typeView.data()),
                                  static_cast<TCustomDataView*>(m_masterView.data()),
                                  static_cast<TCustomDataView*>(m_detailView.data())}) {
        view->setParent(this, Qt::Widget); // embedded, without a frame of its own
        view->SetIsEmbedded(true);
    }

    m_typeView->ToolBarGroup()->SetVisible(false);
    m_typeView->SetViewData(m_recipeType);
    // A narrow column: the type's ID and name only.
    for (int i = 0; i < m_typeView->TreeView()->ColumnCount(); ++i) {
        TcxDBTreeListColumn* column = m_typeView->TreeView()->Columns(i);
        // The name checks ignore case, so a column named "rectype" or "RECTYPEID" also stays
        // visible; every other column is hidden.
        column->SetVisible(column->FieldName().compare(QLatin1String("RecTypeID"), Qt::CaseInsensitive) ==
                               0 ||
                           column->FieldName().compare(QLatin1String("RecType"), Qt::CaseInsensitive) == 0);
    }
    // Moving to another type clears the group list's filter text, so a filter typed for one type
    // does not hide the groups of the next. The guarded pointer skips this once the grid is gone.
    m_typeView->OnFocusedNodeChanged = [this](QObject*) {
        if (m_masterView)
            m_masterView->SetFilterText(QString());
    };
    // Without the app core or its settings file the default of 120 is used. A stored width of zero
    // or less also falls back to it, so a saved 0 gives 120.
    const int width = AppCore && AppCore->IniFile()
                          ? AppCore->IniFile()->ReadInteger(ClassName(), QString::fromLatin1(RecTypeWidthKey),
                                                            DefaultRecTypeWidth)
                          : DefaultRecTypeWidth;
    // The splitter sizes the tree by its fixed width.
    m_typeView->setFixedWidth(width > 0 ? width : DefaultRecTypeWidth);

    m_masterView->SetViewData(m_groupMaster);
    m_masterView->ViewGroup()->SetShowBorder(true);
    m_masterView->ViewGroup()->SetCaption(QStringLiteral("组合列表"));
    m_masterView->FilterEditItem()->SetVisible(true);

    m_detailView->SetViewData(m_groupDetail);
    m_detailView->ViewGroup()->SetShowBorder(true);
    m_detailView->ViewGroup()->SetCaption(QStringLiteral("组合明细"));
    m_detailView->InsertAction()->setShortcut(QKeySequence(Qt::Key_F9));
    // Only mode 0 lets both grids edit; in the pick modes the detail grid's toolbar is hidden as
    // well.
    if (m_mode == 0) {
        m_masterView->SetDataEditing(true);
        m_detailView->SetDataEditing(true);
    } else {
        m_detailView->ToolBarGroup()->SetVisible(false);
    }

    // The root runs left to right: the tree at its fixed width, a splitter, then a filling group
    // with the groups above a second splitter and the lines below it.
    TdxLayoutGroup* root = ViewLayout()->Items();
    root->SetLayoutDirection(ldHorizontal);
    root->SetAlignHorz(ahClient);
    root->SetAlignVert(avClient);
    m_typeItem = root->CreateItem(m_typeView);
    m_typeItem->SetAlignHorz(ahLeft);
    m_typeItem->SetAlignVert(avClient);
    m_typeItem->SetShowCaption(false);
    root->CreateSplitter();
    TdxLayoutGroup* right = root->CreateGroup();
    right->SetShowBorder(false);
    right->SetAlignHorz(ahClient);
    right->SetAlignVert(avClient);
    TdxLayoutItem* master = right->CreateItem(m_masterView);
    master->SetAlignHorz(ahClient);
    master->SetAlignVert(avClient);
    master->SetShowCaption(false);
    right->CreateSplitter();
    TdxLayoutItem* detail = right->CreateItem(m_detailView);
    detail->SetAlignHorz(ahClient);
    detail->SetAlignVert(avClient);
    detail->SetShowCaption(false);
}
