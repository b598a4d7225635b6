/*
 * Builds the agreed-prescription view from three parts: a recipe-type tree, shown only with more
 * than one type, the prescription master grid and the line grid. The data is chained as type →
 * master on "RecTypeID" → lines on "GroupID". The mode decides which recipe types open and whether
 * the grids edit. Every scroll of the recipe types calls RecipeTypeChanged, which clears the
 * master filter and switches both grids between herbal and normal columns. It keeps the current
 * kind in m_columnsHerbal to skip needless redraws. The tree width is read from and written to the
 * ini file under the class name.
 */
#include "client/OzyClient_Base/views/BaseRecipeGroupViews.h"

#include "framework/App_Common/AppCore.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/rtl/IniFile.h"

#include <QKeySequence>
#include <QRegularExpression>

namespace {

// The ini key under the class-named section that holds the tree width.
const QString RecTypeWidthKey = QStringLiteral("RecTypeWidth");
constexpr int DefaultRecTypeWidth = 120;
// The tree is never narrower than this, even when a smaller width was saved.
constexpr int TreeColumnWidth = 300;

// Null data or an unset attribute gives an empty list, and ShowColumns then leaves that grid's
// columns as they are.
QString VisibleFieldsOf(TCustomData* AData, bool AHerbal)
{
    if (!AData)
        return {};
    return AData->Table()->CustomAttributes().Values(AHerbal ? QStringLiteral("ZYVisibleFields")
                                                             : QStringLiteral("NormalVisibleFields"));
}

} // namespace

// Lines --------------------------------------------------------------------------------------

TBaseRecipeGroupDetailView::TBaseRecipeGroupDetailView(QObject* AOwner, int AMode)
    : TTableGridDataView(AOwner), m_mode(AMode)
{
}

void TBaseRecipeGroupDetailView::BuildView()
{
    TTableGridDataView::BuildView();
    ViewGroup()->SetShowBorder(true);
    ViewGroup()->SetCaption(QStringLiteral("处方明细表"));
    // The line data belongs to this view, and its use mode follows the view's mode.
    m_data = new TcdBaseRecipeGroupDetail(this);
    m_data->SetUseMode(m_mode);
    // Only upkeep mode 0 edits lines in the grid.
    if (m_mode == 0) {
        SetDataEditing(true);
        SetAutoEdit(true);
    } else {
        // Ticking lines to take is the picker's own business: nothing goes to the server.
        m_data->SetLogChanges(false);
        // The pick modes show no toolbar.
        ToolBarGroup()->SetVisible(false);
    }
    SetViewData(m_data);
    if (m_mode == 0) {
        // The list passes through the override below, which drops "SelectFlag".
        SetVisibleFields(GetVisibleFields());
        SetActionsVisible({m_upAction, m_downAction}, true);
    } else {
        // The move actions exist in every mode but are shown only in mode 0.
        SetActionsVisible({m_upAction, m_downAction}, false);
    }
}

void TBaseRecipeGroupDetailView::BuildActions()
{
    TTableGridDataView::BuildActions();
    // Insert is also bound to F9.
    InsertAction()->setShortcut(QKeySequence(Qt::Key_F9));
    // Without AppCore the actions get no image list.
    TFileImageList* images = AppCore ? AppCore->ToolBarImage() : nullptr;
    // Builds one move action: direction -1 moves up and +1 moves down. The update handler sets the
    // enabled state, and the execute handler checks again before MoveLine.
    auto move = [this, images](const QString& caption, const QString& image, int key, int direction) {
        TAction* action = BuildAction(
            caption, image, QString(),
            [this, direction](QObject* sender) {
                static_cast<QAction*>(sender)->setEnabled(direction < 0 ? CanMoveUp() : CanMoveDown());
            },
            [this, direction](QObject*) {
                // The check is repeated at execution, since the state may have changed since the
                // last update.
                if (direction < 0 ? CanMoveUp() : CanMoveDown())
                    m_data->MoveLine(direction);
            },
            QKeySequence(key));
        action->SetImageName(image, images);
        ShowActionCaption(action, caption);
        return action;
    };
    m_upAction = move(QStringLiteral("上移(F5)"), QStringLiteral("up"), Qt::Key_F5, -1);
    m_downAction = move(QStringLiteral("下移(F6)"), QStringLiteral("down"), Qt::Key_F6, 1);
}

bool TBaseRecipeGroupDetailView::CanMoveUp()
{
    // The guards are mode 0, open data, at least one row and editing allowed.
    if (m_mode != 0 || !m_data || !m_data->Table()->Active() || m_data->RecordCount() == 0 ||
        !m_data->CanEdit())
        return false;
    // RecNo counts from 1, so the first row cannot move up. With three rows, row 3 can move up but
    // not down.
    return m_data->Table()->RecNo() > 1;
}

bool TBaseRecipeGroupDetailView::CanMoveDown()
{
    if (m_mode != 0 || !m_data || !m_data->Table()->Active() || m_data->RecordCount() == 0 ||
        !m_data->CanEdit())
        return false;
    const int recNo = m_data->Table()->RecNo();
    // A record number below 1 means no known position, so no move is allowed.
    return recNo >= 1 && recNo < m_data->RecordCount();
}

void TBaseRecipeGroupDetailView::SetVisibleFields(const QString& AFieldNames)
{
    // The pick modes use the list unchanged.
    if (m_mode != 0) {
        TTableGridDataView::SetVisibleFields(AFieldNames);
        return;
    }
    QStringList names;
    // Names are split on ';' or ',' and trimmed. "SelectFlag" is dropped in any case, so "A,
    // selectflag;B" becomes "A;B".
    for (const QString& name :
         AFieldNames.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts))
        if (name.trimmed().compare(QLatin1String("SelectFlag"), Qt::CaseInsensitive) != 0)
            names << name.trimmed();
    TTableGridDataView::SetVisibleFields(names.join(u';'));
}

void TBaseRecipeGroupDetailView::SetQuanEditing(bool AValue)
{
    // Nothing happens when the grid has no "Quan" column.
    if (HasItemOfField(QStringLiteral("Quan")))
        SetItemEditing(QStringLiteral("Quan"), AValue);
}

// The view -----------------------------------------------------------------------------------

TBaseRecipeGroupView::TBaseRecipeGroupView(QObject* AOwner, int AMode)
    : TBaseLayoutView(AOwner), m_mode(AMode)
{
}

TBaseRecipeGroupView::~TBaseRecipeGroupView()
{
    // The width is saved only when the tree was built.
    if (m_treeView && AppCore && AppCore->IniFile())
        AppCore->IniFile()->WriteInteger(ClassName(), RecTypeWidthKey, m_treeView->width());
}

TBaseRecipeGroupView* TBaseRecipeGroupView::Create(QObject* AOwner, int AMode)
{
    auto* view = new TBaseRecipeGroupView(AOwner, AMode);
    // The view is returned already built.
    view->InitView();
    return view;
}

int TBaseRecipeGroupView::RecTypeWidth() const
{
    // Without an ini file the default width of 120 is used.
    if (!AppCore || !AppCore->IniFile())
        return DefaultRecTypeWidth;
    return AppCore->IniFile()->ReadInteger(ClassName(), RecTypeWidthKey, DefaultRecTypeWidth);
}

void TBaseRecipeGroupView::BuildView()
{
    TBaseLayoutView::BuildView();
    m_recipeType = new TcdBaseRecipeType(this);
    m_master = new TcdBaseRecipeGroupMaster(this);
    m_master->SetUseMode(m_mode);

    // The master grid comes from CreateView; the line view is made and built here, so it owns its
    // own data.
    m_masterView = CreateView<TTableGridDataView>(this);
    m_detailView = new TBaseRecipeGroupDetailView(this, m_mode);
    m_detailView->InitView();
    for (TCustomDataView* view : {static_cast<TCustomDataView*>(m_masterView.data()),
                                  static_cast<TCustomDataView*>(m_detailView.data())}) {
        // Both grids are embedded as child widgets of this view.
        view->setParent(this, Qt::Widget);
        view->SetIsEmbedded(true);
    }
    m_masterView->ViewGroup()->SetShowBorder(true);
    m_masterView->ViewGroup()->SetCaption(QStringLiteral("处方主表"));
    m_masterView->FilterEditItem()->SetVisible(true);
    // The master grid is editable only in upkeep mode 0.
    if (m_mode == 0) {
        m_masterView->SetDataEditing(true);
        m_masterView->SetAutoEdit(true);
    }

    // Mode 1 opens the clinic types and mode 2 the hospital types. Mode 0 goes by the user's
    // office, clinic before hospital, and opens all types otherwise.
    if (m_mode == 1)
        m_recipeType->OpenClinicRecipeTypes();
    else if (m_mode == 2)
        m_recipeType->OpenHospRecipeTypes();
    else if (OzyUser && OzyUser->IsClinicOffice())
        m_recipeType->OpenClinicRecipeTypes();
    else if (OzyUser && OzyUser->IsHospOffice())
        m_recipeType->OpenHospRecipeTypes();
    else
        m_recipeType->OpenRecipeTypes();

    // Hooked before the binding, so that each prescription list is read once per move.
    m_recipeType->OnScroll = [this](QObject*) { RecipeTypeChanged(); };
    // The scroll events are switched on before the binding, so the hook set above receives them.
    m_recipeType->EnableScroll();
    m_master->EnableScroll();
    // The lines follow the master's "GroupID", and the master follows the type's "RecTypeID".
    GroupDetail()->BindMaster(m_master, QStringLiteral("GroupID"));
    m_master->BindMaster(m_recipeType, QStringLiteral("RecTypeID"));
    m_masterView->SetViewData(m_master);

    TdxLayoutGroup* root = ViewLayout()->Items();
    root->SetAlignHorz(ahClient);
    root->SetAlignVert(avClient);
    root->SetLayoutDirection(ldHorizontal);
    // With one recipe type or none, no tree is built and TreeView stays null.
    if (m_recipeType->RecordCount() > 1) {
        m_treeView = CreateView<TTreeDataView>(this);
        m_treeView->setParent(this, Qt::Widget);
        m_treeView->SetIsEmbedded(true);
        m_treeView->ToolBarGroup()->SetVisible(false);
        m_treeView->ViewGroup()->SetShowBorder(false);
        m_treeView->SetViewData(m_recipeType);
        // The larger of the saved width and 300 is used: a saved 120 gives 300.
        m_treeView->setMinimumWidth(qMax(RecTypeWidth(), TreeColumnWidth));
        TdxLayoutItem* tree = root->CreateItem(m_treeView);
        tree->SetAlignVert(avClient);
        root->CreateSplitter();
    }
    TdxLayoutGroup* right = root->CreateGroup();
    right->SetShowBorder(false);
    right->SetAlignHorz(ahClient);
    right->SetAlignVert(avClient);
    TdxLayoutItem* master = right->CreateItem(m_masterView);
    master->SetAlignHorz(ahClient);
    master->SetAlignVert(avClient);
    // A splitter sits between the master and the line grid.
    right->CreateSplitter();
    TdxLayoutItem* lines = right->CreateItem(m_detailView);
    lines->SetAlignHorz(ahClient);
    lines->SetAlignVert(avClient);
    // The scrolls above ran before the master grid had its columns.
    m_columnsHerbal = -1;
    // The forced call sets the columns for the current type.
    RecipeTypeChanged();
}

void TBaseRecipeGroupView::RecipeTypeChanged()
{
    // Nothing is done until both grids exist.
    if (!m_masterView || !m_detailView)
        return;
    m_masterView->SetFilterText(QString());
    // Inactive types or a position past the end count as normal, not herbal.
    const bool herbal = m_recipeType && m_recipeType->Table()->Active() && !m_recipeType->Eof() &&
                        m_recipeType->IsHerbalRecipe();
    // The columns change only when the kind differs; the initial -1 always forces the first
    // change.
    if (int(herbal) != m_columnsHerbal)
        ShowColumns(herbal);
}

void TBaseRecipeGroupView::ShowColumns(bool AHerbal)
{
    // The cache is updated first, so even an empty attribute list counts as shown.
    m_columnsHerbal = int(AHerbal);
    const QString masterFields = VisibleFieldsOf(m_master, AHerbal);
    if (!masterFields.isEmpty())
        m_masterView->SetVisibleFields(masterFields);
    const QString detailFields = VisibleFieldsOf(GroupDetail(), AHerbal);
    if (!detailFields.isEmpty())
        m_detailView->SetVisibleFields(detailFields);
    // A herbal line's amount follows from its dose and the prescription's doses.
    m_detailView->SetQuanEditing(!AHerbal);
}

void TBaseRecipeGroupView::RememberMasterRow()
{
    // Past the end of the list an invalid variant is stored, so nothing is remembered.
    m_remembered =
        m_master && !m_master->Eof() ? m_master->AsVariant(QStringLiteral("GroupID")) : rtl::Variant();
}

void TBaseRecipeGroupView::ReturnToRememberedRow()
{
    // Without a remembered row the current position is kept.
    if (!m_remembered.isValid())
        return;
    const rtl::Variant key = m_remembered;
    // The row is forgotten before the locate, so it is used once even if it is no longer listed.
    m_remembered = rtl::Variant();
    // A failed locate leaves the master where it is.
    if (m_master && m_master->Table()->Active())
        m_master->Locate(QStringLiteral("GroupID"), key);
}
