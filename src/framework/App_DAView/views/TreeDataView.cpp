/*
 * Shows a data as a tree list that the DevExpress module builds. BuildControls creates the tree
 * once and wires its events: a change of focused node first moves the data (TriggerScroll) and
 * then calls OnFocusedNodeChanged, a double click calls OnDoubleClickView, and right-clicks open
 * the view's pop-up menu. SetViewData rebuilds the columns and the filter-column cache for each
 * data. In-place editing is switched on by insert, edit and SetAutoEdit. CanQuery switches it off
 * again while browsing, unless auto-edit or the data's "OptionsData.Editing" attribute keeps it
 * on.
 */
#include "framework/App_DAView/views/TreeDataView.h"

#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/rtl/SysUtils.h"
#include "platform/widgets/bars/BarManager.h"

#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QTreeView>

TCustomDataViewClass TreeDataViewClass()
{
    return DataViewClassOf<TTreeDataView>();
}

TTreeDataView::TTreeDataView(QObject* AOwner) : TCustomDataView(AOwner) {}

void TTreeDataView::BuildControls()
{
    TCustomDataView::BuildControls();
    if (m_treeView)
        return;
    m_treeView = new TcxDBTreeList(this);
    // Right-clicks the tree leaves alone (cells, empty space) reach the list and open the
    // view's menu; the header and footer keep their own menus.
    m_treeView->installEventFilter(this);
    m_treeView->OnFocusedNodeChanged = [this](QObject* sender) {
        if (ViewData())
            ViewData()->TriggerScroll();
        if (OnFocusedNodeChanged)
            OnFocusedNodeChanged(sender);
    };
    connect(m_treeView->View(), &QAbstractItemView::doubleClicked, this, [this] {
        if (OnDoubleClickView)
            OnDoubleClickView(m_treeView);
    });
    m_treeLayoutItem = ContentGroup()->CreateItem(m_treeView);
    m_treeLayoutItem->SetAlignHorz(ahClient);
    m_treeLayoutItem->SetAlignVert(avClient);
}

bool TTreeDataView::eventFilter(QObject* watched, QEvent* event)
{
    // Only context-menu events of the tree itself are taken. An empty or missing menu lets the
    // event go on to the base class.
    if (watched == m_treeView && event->type() == QEvent::ContextMenu) {
        TdxBarPopupMenu* menu = ViewPopupMenu();
        if (menu && menu->ItemLinks().Count() > 0) {
            menu->Popup(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
    }
    return TCustomDataView::eventFilter(watched, event);
}

void TTreeDataView::SetViewData(TCustomData* AData)
{
    // The tree is unbound and emptied before the base class binds the new data, so no column or
    // filter column of the previous data survives.
    m_treeView->SetDataSource(nullptr);
    m_treeView->DeleteAllColumns();
    m_filterColumns.clear();
    TCustomDataView::SetViewData(AData);
    // The flag is reset first, so binding nil leaves the attribute's editing off.
    m_treeEditing = false;
    if (!AData)
        return;
    // The attribute text is trimmed and read as a boolean. A missing or unreadable value gives
    // false.
    m_treeEditing = rtl::StrToBoolDef(
        AData->CustomAttributes().Values(QStringLiteral("OptionsData.Editing")).trimmed(), false);
    if (DevExpress)
        DevExpress->BuildTreeView(m_treeView, AData->Source());
    // The builder follows AutoEdit; the attribute keeps the tree editable from the start.
    if (m_treeEditing)
        SetInPlaceEditing(true);
    BuildFilterFields();
    m_treeView->ExpandFirstLevel();
}

void TTreeDataView::BuildFilterFields()
{
    TCustomDataView::BuildFilterFields();
    rtl::TStringList* list = FilterFields();
    // There is one slot per filter field, at the same index as in the list. A slot is null where
    // the tree has no column of that field. For example, the fields "Name" and " Code", where only
    // Name has a column, give {Name column, nullptr}.
    m_filterColumns.assign(std::size_t(list->Count()), nullptr);
    for (int i = 0; i < list->Count(); ++i)
        m_filterColumns[std::size_t(i)] = m_treeView->ColumnByFieldName(list->Strings(i).trimmed());
}

TcxDBTreeListColumn* TTreeDataView::FilterColumn(int AIndex) const
{
    // An index outside the cache gives nullptr instead of failing.
    return AIndex >= 0 && AIndex < int(m_filterColumns.size()) ? m_filterColumns[std::size_t(AIndex)]
                                                               : nullptr;
}

void TTreeDataView::SetInPlaceEditing(bool AValue)
{
    m_treeView->OptionsData().Editing = AValue;
}

void TTreeDataView::SetAutoEdit(bool AValue)
{
    TCustomDataView::SetAutoEdit(AValue);
    // On whatever the value: the next action update switches it off again when nothing
    // keeps it on (CanQuery).
    SetInPlaceEditing(true);
}

bool TTreeDataView::CanQuery()
{
    const bool answer = TCustomDataView::CanQuery();
    // Editing is turned off only while the table is browsing and nothing keeps it on. The answer
    // itself is not changed.
    if (answer && ViewData()->Table()->State() == da::TDatasetState::dsBrowse &&
        m_treeView->OptionsData().Editing && !AutoEdit() && !m_treeEditing)
        SetInPlaceEditing(false);
    return answer;
}

bool TTreeDataView::CanExport()
{
    // Exporting also needs at least one record.
    return CanQuery() && ViewData()->RecordCount() > 0;
}

void TTreeDataView::SelectFocusedNode()
{
    QTreeView* view = m_treeView->View();
    const QModelIndex current = view->currentIndex();
    // Without a current index, the selection is left as it is.
    if (current.isValid())
        view->selectionModel()->select(current,
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TTreeDataView::DataInsert()
{
    // The tree takes the keyboard focus, then the base class inserts, then the current node
    // becomes the only selected row and editing is enabled.
    m_treeView->View()->setFocus();
    TCustomDataView::DataInsert();
    SelectFocusedNode();
    SetInPlaceEditing(true);
}

void TTreeDataView::DataEdit()
{
    m_treeView->View()->setFocus();
    TCustomDataView::DataEdit();
    SetInPlaceEditing(true);
    SelectFocusedNode();
}

bool TTreeDataView::DataDelete(bool)
{
    // The base class is always called with true, whatever the caller passes. Selection follows
    // only while a record is still focused, which is not the case when the last node was deleted.
    const bool deleted = TCustomDataView::DataDelete(true);
    if (deleted && m_treeView->FocusedRecord() >= 0)
        SelectFocusedNode();
    return deleted;
}

void TTreeDataView::DataExport()
{
    // Without the module, nothing is exported.
    if (DevExpress)
        DevExpress->ExportTreeList(m_treeView->ExportSource());
}
