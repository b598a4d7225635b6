/*
 * Shows a data object's records in a grid, with an optional modal form for editing one record and
 * a form-or-in-place choice for insert and edit. Setting the data rebuilds the columns, hooks
 * button columns, maps filter field names to columns, restores saved widths and then reads the
 * data's custom attributes. Navigation, insert, edit, delete and query hand off to the base view
 * first and then call SyncSelection, so the grid's selection is the focused record alone. Actions
 * on the selection, the local filter and the multi-select toggle go through the grid's data
 * controller, and the toggle runs from a posted event rather than inside the click.
 */
#include "framework/App_DAView/views/CustomGridDataView.h"

#include "framework/App_Common/Action.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/views/MainView.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/dataaccess/DATableModel.h"
#include "platform/grid/GridRowFilter.h"
#include "platform/gui/GridExport.h"
#include "platform/gui/SuiteTexts.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/ui/Application.h"
#include "platform/widgets/dbeditors/EditProperties.h"
#include "platform/widgets/gridbase/Grid.h"
#include "platform/widgets/gridparts/GridPopupMenu.h"
#include "platform/widgets/layout/LayoutControl.h"
#include "platform/widgets/tableview/GridDataController.h"
#include "platform/widgets/tableview/GridTableGrouping.h"
#include "platform/widgets/tableview/GridTableView.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTableView>

#include <memory>

using da::TDADataTable;

namespace {

// Re-enables the data's controls on every path.
struct TControlsDisabled
{
    // Disables the data's controls when built and enables them when it leaves scope, so an
    // exception between the two still restores them; copying is deleted so the pair runs once.
    explicit TControlsDisabled(TCustomData* AData) : data(AData) { data->DisableControls(); }
    ~TControlsDisabled() { data->EnableControls(); }
    TControlsDisabled(const TControlsDisabled&) = delete;
    TControlsDisabled& operator=(const TControlsDisabled&) = delete;
    TCustomData* data;
};

// Reads a custom attribute as an integer: a missing, blank or non-numeric value gives ADefault,
// e.g. "Form.Width" of " 800 " gives 800 and "wide" gives 640 when 640 is the default.
int AttributeInteger(TCustomData* AData, const QString& AName, int ADefault)
{
    int value = ADefault;
    if (!rtl::TryStrToInt(AData->CustomAttributes().Values(AName).trimmed(), value))
        value = ADefault;
    return value;
}

// True when the attribute name is listed at all, even with an empty value, which lets a caller
// tell "absent" from "set to false".
bool AttributePresent(TCustomData* AData, const QString& AName)
{
    return AData->CustomAttributes().IndexOfName(AName) >= 0;
}

// Parses the trimmed attribute as a boolean through StrToBoolDef, so anything it cannot parse,
// including an absent attribute, gives ADefault.
bool AttributeBool(TCustomData* AData, const QString& AName, bool ADefault)
{
    return rtl::StrToBoolDef(AData->CustomAttributes().Values(AName).trimmed(), ADefault);
}

} // namespace

TCustomGridDataView::TCustomGridDataView(QObject* AOwner) : TCustomDataView(AOwner) {}

TCustomGridDataView::~TCustomGridDataView()
{
    // The layout is saved while the grid view and its columns still exist.
    SaveLayoutOnDestroy();
    // The form view is parented to this view but deleted here explicitly, after the layout is
    // saved.
    delete m_formView.data();
}

TcxGridDBTableView* TCustomGridDataView::TableLikeView() const
{
    // Null for views that are not a TcxGridDBTableView (such as card or chart views); every method
    // that needs columns checks this first and falls back or does nothing.
    return qobject_cast<TcxGridDBTableView*>(m_gridView);
}

TcxGridPopupMenu* TCustomGridDataView::GridPopupMenu() const
{
    TcxGridDBTableView* view = TableLikeView();
    // The popup menu hangs off the view's grouping object, so a view without grouping has no grid
    // popup menu.
    return view && view->Grouping() ? view->Grouping()->PopupMenu() : nullptr;
}

// Building -----------------------------------------------------------------------------------

void TCustomGridDataView::BuildControls()
{
    TCustomDataView::BuildControls();
    // Builds the grid only once; later calls just rerun the base build.
    if (m_grid)
        return;
    m_grid = new TcxGrid(this);
    TcxGridLevel* level = m_grid->CreateLevel(QStringLiteral("数据"));
    m_gridView = CreateGridView();
    level->SetGridView(m_gridView);
    m_gridLayoutItem = ContentGroup()->CreateItem(m_grid);
    m_gridLayoutItem->SetAlignHorz(ahClient);
    m_gridLayoutItem->SetAlignVert(avClient);
    // Hooked before the popup menu is built, so mouse and focus events already reach this view.
    HookGridView();

    m_gridViewPopupMenu = new QMenu(this);
    m_gridViewPopupMenu->addAction(gui::SuiteText(gui::TSuiteText::GroupExpandAll), this, [this] {
        if (TcxGridDBDataController* controller = DataController())
            controller->FullExpand();
    });
    m_gridViewPopupMenu->addAction(gui::SuiteText(gui::TSuiteText::GroupCollapseAll), this, [this] {
        if (TcxGridDBDataController* controller = DataController())
            controller->FullCollapse();
    });
    // Group rows and expand buttons get the expand/collapse menu above; other hit areas keep the
    // grid's own menu.
    if (TcxGridPopupMenu* menu = GridPopupMenu())
        menu->RegisterPopupMenu(m_gridViewPopupMenu, {htGroupRow, htExpandButton});
    m_formViewClass = DataViewClassOf<TFormDataView>();
}

void TCustomGridDataView::HookGridView()
{
    TcxGridDBTableView* view = TableLikeView();
    if (!view)
        return;
    // The hit test turns the release point into a hit code so GridMouseUp can choose which menu to
    // show.
    view->OnMouseUp = [this, view](Qt::MouseButton button, const QPoint& pos) {
        GridMouseUp(button, view->GetHitTest(pos).HitTestCode, view->mapToGlobal(pos));
    };
    view->OnCellDblClick = [this, view](TcxGridColumn*, int) {
        if (OnDoubleClickView)
            OnDoubleClickView(view);
    };
    view->OnCellClick = [this](TcxGridColumn* column, int) {
        SelectFieldChanged(column ? column->FieldName() : QString(), Qt::LeftButton);
    };
    // The data's scroll notification fires before the view's own OnFocusedRecordChanged handler.
    view->OnFocusedRecordChanged = [this](QObject* sender) {
        if (ViewData())
            ViewData()->TriggerScroll();
        if (OnFocusedRecordChanged)
            OnFocusedRecordChanged(sender);
    };
    // "ShowGridPopupMenu" false takes the header menu away too.
    auto headerMenu = view->OnHeaderContextMenu;
    // Wraps the previous header handler: when the grid popup menu is detached, or no handler
    // existed, it returns false without calling one.
    view->OnHeaderContextMenu = [this, headerMenu](TcxGridColumn* column, const QPoint& globalPos) {
        return m_gridPopupMenuAttached && headerMenu && headerMenu(column, globalPos);
    };
}

void TCustomGridDataView::GridMouseUp(Qt::MouseButton AButton, int AHitCode, const QPoint& AGlobalPos)
{
    // Only a right-button release opens a menu. On a cell or empty space the view's own popup
    // shows, and only when it has actions; any other hit area opens the grid popup for that hit,
    // while it is still attached.
    if (AButton != Qt::RightButton)
        return;
    if (AHitCode == htNone || AHitCode == htCell) {
        if (ViewPopupMenu() && !ViewPopupMenu()->Menu()->actions().isEmpty())
            ViewPopupMenu()->Popup(AGlobalPos);
        return;
    }
    if (m_gridPopupMenuAttached)
        if (TcxGridPopupMenu* menu = GridPopupMenu())
            menu->PopupForHit(AHitCode, AGlobalPos);
}

void TCustomGridDataView::BuildActions()
{
    TCustomDataView::BuildActions();
    // The update handler enables the form action only while CanEdit holds, i.e. the base allows
    // editing and a row is focused; the action starts hidden.
    m_formViewAction = BuildAction(
        QStringLiteral("表单视图"), QStringLiteral("form"), QString(),
        [this](QObject* sender) { static_cast<QAction*>(sender)->setEnabled(CanEdit()); },
        [this](QObject*) { ShowFormView(); }, {}, 0);
    m_formViewAction->SetImageName(QStringLiteral("form"), AppCore ? AppCore->ToolBarImage() : nullptr);
    m_formViewAction->setVisible(false);
}

void TCustomGridDataView::SetViewData(TCustomData* AData)
{
    // Old columns go before the base switches data, so no column stays bound to the previous
    // table.
    ClearGridItems();
    TCustomDataView::SetViewData(AData);
    if (!AData)
        return;
    // The order matters: button columns and filter fields need the new columns to exist, restored
    // widths need them too, and attributes are applied last.
    BuildGridItems(AData);
    HookButtonColumns();
    BuildFilterFields();
    RestoreViewLayout(AppCore ? AppCore->UserIni() : nullptr);
    ApplyGridAttributes();
}

void TCustomGridDataView::SetAutoEdit(bool AValue)
{
    TCustomDataView::SetAutoEdit(AValue);
    SetInplaceEditing(AValue);
}

bool TCustomGridDataView::CanQuery()
{
    // Asking whether a query is allowed also ends in-place editing when the table is just
    // browsing.
    const bool answer = TCustomDataView::CanQuery();
    if (answer)
        EndInplaceEditingWhenBrowsing();
    return answer;
}

QString TCustomGridDataView::GetVisibleFields()
{
    TcxGridDBTableView* view = TableLikeView();
    // Non-table views fall back to the base list; table views give their visible columns' field
    // names joined by commas, e.g. "Id,Name".
    if (!view)
        return TCustomDataView::GetVisibleFields();
    QStringList names;
    for (TcxGridColumn* column : view->VisibleColumns())
        names << column->FieldName();
    return names.join(QLatin1Char(','));
}

void TCustomGridDataView::SaveColumnWidths(rtl::TIniFile* AIniFile)
{
    TcxGridDBTableView* view = TableLikeView();
    if (!view || !ViewData())
        return;
    // One width per column, keyed by the column's field name, including hidden columns.
    for (int i = 0; i < view->ColumnCount(); ++i)
        WriteLayoutInteger(AIniFile, view->Columns(i)->FieldName(), view->Columns(i)->Width());
}

void TCustomGridDataView::RestoreColumnWidths(rtl::TIniFile* AIniFile, int AMaxWidth)
{
    TcxGridDBTableView* view = TableLikeView();
    TCustomData* data = ViewData();
    if (!view || !data || !AIniFile)
        return;
    rtl::TStringList lines;
    // Reads the section named after the data's LogicalName as field=width pairs; names with no
    // matching column are skipped.
    AIniFile->ReadSectionValues(data->LogicalName(), lines);
    view->BeginUpdate();
    for (int i = 0; i < lines.Count(); ++i) {
        TcxGridColumn* column = view->GetColumnByFieldName(lines.Names(i).trimmed());
        if (!column)
            continue;
        int width = column->Width();
        // A width that does not parse leaves the column's current width.
        if (!rtl::TryStrToInt(lines.ValueFromIndex(i).trimmed(), width))
            width = column->Width();
        // With a positive limit an over-wide stored width is reset: AMaxWidth 800 and a stored
        // 1200 give 100; a limit of 0 or less keeps any width.
        if (AMaxWidth > 0 && width > AMaxWidth)
            width = 100;
        column->SetWidth(width);
    }
    view->EndUpdate();
}

void TCustomGridDataView::DetachGridPopupMenu()
{
    // The flag also turns off the header menu through the wrapper installed by HookGridView.
    m_gridPopupMenuAttached = false;
    if (TcxGridPopupMenu* menu = GridPopupMenu())
        menu->Detach();
}

void TCustomGridDataView::ApplyGridAttributes()
{
    TCustomData* data = ViewData();
    if (!data)
        return;
    // Reset to attached on every new data, so a detach from the previous data does not carry over.
    m_gridPopupMenuAttached = true;
    if (!AttributeBool(data, QStringLiteral("ShowGridPopupMenu"), true))
        DetachGridPopupMenu();
    m_gridEditing = AttributeBool(data, QStringLiteral("OptionsData.Editing"), false);
    // Once true, UseFormForEditing stays true; the attribute is read only while it is false and
    // present.
    if (!m_useFormForEditing && AttributePresent(data, QStringLiteral("UseFormForEditing")))
        m_useFormForEditing = AttributeBool(data, QStringLiteral("UseFormForEditing"), false);
}

void TCustomGridDataView::BuildFilterFields()
{
    TCustomDataView::BuildFilterFields();
    rtl::TStringList* list = FilterFields();
    // Each filter name gets its column as the object, or null when no column has that field;
    // ApplyViewFilter reads these back.
    for (int i = 0; i < list->Count(); ++i)
        list->SetObjects(i, ItemOfField(list->Strings(i).trimmed()));
}

// Reading the grid -----------------------------------------------------------------------------

bool TCustomGridDataView::CanEdit()
{
    // The grid adds one rule to edit, delete and filter checks: a row must be focused.
    return TCustomDataView::CanEdit() && HasFocusedRecord();
}

bool TCustomGridDataView::CanDelete()
{
    return TCustomDataView::CanDelete() && HasFocusedRecord();
}

bool TCustomGridDataView::HaveDataAfterFilter()
{
    return TCustomDataView::HaveDataAfterFilter() && HasFocusedRecord();
}

bool TCustomGridDataView::HasFocusedRecord()
{
    TcxGridDBDataController* controller = DataController();
    // FocusedRowIndex is negative when nothing is focused or the focused record is hidden by the
    // view filter.
    return controller && controller->FocusedRowIndex() >= 0;
}

int TCustomGridDataView::FocusedRecordIndex()
{
    TcxGridDBDataController* controller = DataController();
    // A record index, not a row index, so it can be 0 or more while the record's row is filtered
    // out; -1 without a controller.
    return controller ? controller->FocusedRecordIndex() : -1;
}

void TCustomGridDataView::MoveFocus(TNavigateAction ANavigateAction)
{
    TcxGridDBDataController* controller = DataController();
    if (!controller)
        return;
    // Navigate actions other than these four leave the focus where it is.
    switch (ANavigateAction) {
    case naFirst:
        controller->GotoFirst();
        break;
    case naNext:
        controller->GotoNext();
        break;
    case naPrior:
        controller->GotoPrev();
        break;
    case naLast:
        controller->GotoLast();
        break;
    }
}

void TCustomGridDataView::ClearGridSelection()
{
    if (TcxGridDBDataController* controller = DataController())
        controller->ClearSelection();
}

void TCustomGridDataView::SelectFocusedRecord()
{
    TcxGridDBDataController* controller = DataController();
    // A record the view filter hides is focused but not shown: nothing to select.
    if (controller && controller->FocusedRowIndex() >= 0)
        controller->SelectRecord(controller->FocusedRecordIndex());
}

int TCustomGridDataView::SelectedCount()
{
    TcxGridDBDataController* controller = DataController();
    return controller ? controller->GetSelectedCount() : 0;
}

std::vector<da::TBookmark> TCustomGridDataView::SelectedRecords()
{
    TcxGridDBDataController* controller = DataController();
    // An empty list without a controller; records may repeat when one record spans several rows.
    return controller ? controller->Selection().Records() : std::vector<da::TBookmark>();
}

da::TDATableModel* TCustomGridDataView::GridTableModel()
{
    TcxGridDBTableView* view = TableLikeView();
    return view ? view->TableModel() : nullptr;
}

void TCustomGridDataView::SyncSelection()
{
    // Leaves exactly the focused record selected, or nothing when no record is focused.
    ClearGridSelection();
    if (FocusedRecordIndex() >= 0)
        SelectFocusedRecord();
}

void TCustomGridDataView::FocusGrid()
{
    // Table views focus their site widget; other views take the focus on the view itself.
    if (TcxGridDBTableView* view = TableLikeView())
        view->Site()->setFocus();
    else if (m_gridView)
        m_gridView->setFocus();
}

QObject* TCustomGridDataView::ItemOfField(const QString& AFieldName)
{
    TcxGridDBTableView* view = TableLikeView();
    // Null also for non-table views, so HasItemOfField and filter mapping see no columns there.
    return view ? view->GetColumnByFieldName(AFieldName) : nullptr;
}

void TCustomGridDataView::SetItemEditing(const QString& AFieldName, bool AValue)
{
    if (TcxGridDBTableView* view = TableLikeView())
        if (TcxGridColumn* column = view->GetColumnByFieldName(AFieldName))
            column->Options().Editing = AValue;
}

bool TCustomGridDataView::ShowFocusedEditor()
{
    TcxGridDBTableView* view = TableLikeView();
    if (!view)
        return false;
    // A focused record always has a focused column: the first one that can take the focus.
    if (!view->FocusedColumn())
        for (TcxGridColumn* column : view->VisibleColumns())
            if (column->CanFocus()) {
                view->SetFocusedColumn(column);
                break;
            }
    // Returns whatever ShowEditor reports, e.g. false when no column could take the focus.
    return view->ShowEditor();
}

bool TCustomGridDataView::InplaceEditing() const
{
    TcxGridDBTableView* view = TableLikeView();
    return view && view->OptionsData().Editing;
}

void TCustomGridDataView::SetInplaceEditing(bool AValue)
{
    TcxGridDBTableView* view = TableLikeView();
    // Options are reapplied only when the value actually changes.
    if (!view || view->OptionsData().Editing == AValue)
        return;
    view->OptionsData().Editing = AValue;
    view->ApplyOptions();
}

void TCustomGridDataView::EndInplaceEditingWhenBrowsing()
{
    TCustomData* data = ViewData();
    // In-place editing stays on while the table is inserting or editing, while AutoEdit is set, or
    // when the data's "OptionsData.Editing" attribute asked for it.
    if (data && data->Table()->State() == da::TDatasetState::dsBrowse && InplaceEditing() && !AutoEdit() &&
        !m_gridEditing)
        SetInplaceEditing(false);
}

void TCustomGridDataView::FocusFirstVisibleColumn()
{
    TcxGridDBTableView* view = TableLikeView();
    if (!view)
        return;
    for (TcxGridColumn* column : view->VisibleColumns()) {
        // Only a column that can both take the focus and be edited opens its editor; with none the
        // focus is left alone.
        if (column->Options().Focusing && column->Options().Editing) {
            view->SetFocusedColumn(column);
            view->ShowEditor();
            return;
        }
    }
}

void TCustomGridDataView::HookButtonColumns()
{
    TcxGridDBTableView* view = TableLikeView();
    if (!view)
        return;
    for (int i = 0; i < view->ColumnCount(); ++i) {
        TcxGridColumn* column = view->Columns(i);
        // Only button-edit columns are rewired; columns without properties are skipped.
        if (!column->Properties() || column->Properties()->Kind() != TcxEditKind::ButtonEdit)
            continue;
        // The cells' delegate keeps its own copy: the column takes a changed set.
        std::unique_ptr<TcxCustomEditProperties> properties = column->Properties()->Clone();
        static_cast<TcxButtonEditProperties*>(properties.get())->OnButtonClick =
            [self = QPointer<TCustomGridDataView>(this)](QWidget* editor, int buttonIndex) {
                if (self)
                    self->ColumnButtonClick(editor, buttonIndex);
            };
        column->SetProperties(std::move(properties));
    }
}

// Does nothing here; the clicked editor and button index arrive from every button-edit column
// hooked above.
void TCustomGridDataView::ColumnButtonClick(QObject*, int) {}

void TCustomGridDataView::ForEachSelected(const TNotifyEvent& AProc)
{
    TCustomData* data = ViewData();
    if (!data || !AProc)
        return;
    TDADataTable* table = data->Table();
    // Controls stay disabled while the table is moved through the records, and are re-enabled on
    // return or exception.
    TControlsDisabled disabled(data);
    // Key fields are separated by ';', with empty parts skipped; none at all means records are
    // found by bookmark only.
    const QStringList keyFields = data->KeyFieldNames().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    struct TSelected
    {
        da::TBookmark bookmark;
        rtl::Variant key;
    };
    std::vector<TSelected> selected;
    const std::vector<da::TBookmark> records = SelectedRecords();
    selected.reserve(records.size());
    // Reads the current record's key: a single field gives its value, several give an array of
    // values in key order.
    auto keyHere = [&]() -> rtl::Variant {
        if (keyFields.size() == 1)
            return table->FieldByName(keyFields.first().trimmed())->Value();
        rtl::VariantArray values;
        for (const QString& name : keyFields)
            values.append(table->FieldByName(name.trimmed())->Value());
        return rtl::VarArrayOf(values);
    };
    // First pass stores each selected record's bookmark and key before AProc runs, since AProc may
    // change or delete records and move the table.
    for (const da::TBookmark& record : records) {
        // A second row of the record just taken adds nothing.
        if (!selected.empty() && selected.back().bookmark == record)
            continue;
        // Bookmarks that no longer point at a record are dropped.
        if (!table->BookmarkValid(record))
            continue;
        table->GotoBookmark(record);
        selected.push_back({record, keyFields.isEmpty() ? rtl::Null() : keyHere()});
    }
    const QString keyNames = keyFields.join(QLatin1Char(';'));
    // Second pass calls AProc once per stored record with the table positioned on it; a record
    // found neither by bookmark nor by key is skipped.
    for (const TSelected& entry : selected) {
        // The record where it was, while it still holds its key; else wherever the key is now.
        // Without key fields the record is found by its bookmark alone.
        if (table->BookmarkValid(entry.bookmark)) {
            table->GotoBookmark(entry.bookmark);
            if (keyFields.isEmpty() || rtl::VarSameValue(keyHere(), entry.key)) {
                AProc(data);
                continue;
            }
        }
        if (!keyFields.isEmpty() && data->Locate(keyNames, entry.key))
            AProc(data);
    }
}

void TCustomGridDataView::ExtractNameAndKeyValue(const QString& ANameField, const QString& AKeyField,
                                                 rtl::TStrings* ADest)
{
    // The list is cleared first, so it is empty when there is no table model or data.
    ADest->Clear();
    da::TDATableModel* model = GridTableModel();
    TCustomData* data = ViewData();
    if (!model || !data)
        return;
    TDADataTable* table = data->Table();
    std::vector<int> nameColumns;
    // Name fields are comma-separated; names the table does not know are left out.
    for (const QString& name : ANameField.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (da::TDAField* field = table->FindField(name.trimmed()))
            nameColumns.push_back(field->Index());
    da::TDAField* keyField = table->FindField(AKeyField.trimmed());
    // One line per model row, with each name value followed by a space and then '=' and the key,
    // e.g. names "First,Last" and key "Id" give "Ann Lee =7"; an unknown key field leaves the
    // value empty, as "Ann Lee =".
    for (int row = 0; row < model->rowCount(); ++row) {
        QString line;
        for (int column : nameColumns)
            line += model->data(model->index(row, column)).toString() + QLatin1Char(' ');
        line += QLatin1Char('=');
        if (keyField)
            line += model->data(model->index(row, keyField->Index())).toString();
        ADest->Add(line);
    }
}

// Navigation ---------------------------------------------------------------------------------

void TCustomGridDataView::GoFirst()
{
    // When DoNavigateData reports true the move is taken as done elsewhere, and the grid's focus
    // and selection are left as they are.
    if (DoNavigateData(naFirst))
        return;
    MoveFocus(naFirst);
    SyncSelection();
}

void TCustomGridDataView::GoNext()
{
    if (DoNavigateData(naNext))
        return;
    MoveFocus(naNext);
    SyncSelection();
}

void TCustomGridDataView::GoPrior()
{
    if (DoNavigateData(naPrior))
        return;
    MoveFocus(naPrior);
    SyncSelection();
}

void TCustomGridDataView::GoLast()
{
    if (DoNavigateData(naLast))
        return;
    MoveFocus(naLast);
    SyncSelection();
}

// Editing ------------------------------------------------------------------------------------

void TCustomGridDataView::DataInsert()
{
    // With form editing the insert happens inside the form: it is bound to the data first, the
    // modal form edits the new record, and whatever is still pending is cancelled after it closes.
    if (m_useFormForEditing) {
        PrepareFormView();
        TCustomDataView::DataInsert();
        ShowFormView();
        DataCancel();
        SyncSelection();
        return;
    }
    // The grid takes the focus and drops its selection before the new row appears, so the editor
    // opens on that row.
    FocusGrid();
    ClearGridSelection();
    TCustomDataView::DataInsert();
    ShowFocusedEditor();
    FocusFirstVisibleColumn();
    SyncSelection();
    // Table views turn in-place editing on and move to the first editable column;
    // EndInplaceEditingWhenBrowsing may turn it off later.
    if (TableLike()) {
        SetInplaceEditing(true);
        FocusFirstVisibleColumn();
    }
}

void TCustomGridDataView::DataEdit()
{
    TCustomDataView::DataEdit();
    if (m_useFormForEditing) {
        ShowFormView();
        DataCancel();
        SyncSelection();
    } else {
        FocusGrid();
    }
    if (m_grid && m_gridView)
        m_grid->SetFocusedView(m_gridView);
    ClearGridSelection();
    SyncSelection();
    // Table, banded and card views edit in place until the next action update after posting.
    if (!m_useFormForEditing && TableLike()) {
        SetInplaceEditing(true);
        ShowFocusedEditor();
    }
}

bool TCustomGridDataView::DataDelete(bool AAskConfirm)
{
    // Returns the base result, but the selection is resynced either way, since the focused record
    // may have changed.
    const bool deleted = TCustomDataView::DataDelete(AAskConfirm);
    ClearGridSelection();
    SyncSelection();
    return deleted;
}

void TCustomGridDataView::DataQuery()
{
    TCustomDataView::DataQuery();
    SyncSelection();
}

void TCustomGridDataView::DataExport()
{
    if (!DevExpress || !ViewData())
        return;
    // Table views export through their own source; other views export rows from a table model.
    if (TcxGridDBTableView* view = TableLikeView()) {
        DevExpress->ExportGrid(*view->ExportSource(), true);
        return;
    }
    // Cards and charts have no rows of their own: the records of their table model.
    std::unique_ptr<da::TDATableModel> own;
    da::TDATableModel* model = GridTableModel();
    if (!model) {
        // A temporary model over the data's source, used when the view has none; it is freed when
        // the method returns.
        own = std::make_unique<da::TDATableModel>(ViewData()->Source());
        model = own.get();
    }
    DevExpress->ExportGrid(gui::TItemModelExportSource(model, Caption()), true);
}

void TCustomGridDataView::SetFieldEditing(const QStringList& AFieldNames)
{
    TCustomData* data = ViewData();
    if (!data)
        return;
    TDADataTable* table = data->Table();
    // Every field's column is made read-only first, so only the listed names end up editable.
    for (int i = 0; i < table->FieldCount(); ++i)
        SetItemEditing(table->Fields(i)->Name(), false);
    // Names are trimmed, and names without a column are ignored.
    for (const QString& name : AFieldNames)
        if (HasItemOfField(name.trimmed()))
            SetItemEditing(name.trimmed(), true);
}

// Filter -------------------------------------------------------------------------------------

void TCustomGridDataView::DoLocalFilter(const QString& AValue)
{
    if (!ViewData())
        return;
    ApplyViewFilter(AValue);
    // After filtering, the focused record is selected only when it still has a visible row.
    if (FocusedRecordIndex() >= 0)
        SelectFocusedRecord();
}

void TCustomGridDataView::ApplyViewFilter(const QString& AValue)
{
    TcxGridDBDataController* controller = DataController();
    if (!controller)
        return;
    // An empty value clears the row filter.
    if (AValue.isEmpty()) {
        controller->SetFilter(grid::TGridRowFilter());
        return;
    }
    std::vector<int> columns;
    rtl::TStringList* list = FilterFields();
    // Filters only on the model columns found by BuildFilterFields; names without a column, or
    // columns with no model column, are skipped.
    for (int i = 0; i < list->Count(); ++i)
        if (auto* column = qobject_cast<TcxGridColumn*>(list->Objects(i));
            column && column->ModelColumn() >= 0)
            columns.push_back(column->ModelColumn());
    controller->SetFilter(grid::TGridRowFilter(AValue, std::move(columns)));
}

// Form view ----------------------------------------------------------------------------------

TFormDataView* TCustomGridDataView::FormView()
{
    // Created once and reused.
    if (m_formView)
        return m_formView;
    // Without a configured class the plain TFormDataView class is used; a class that does not
    // produce a TFormDataView throws.
    const TFormDataViewClass formClass = m_formViewClass ? m_formViewClass : DataViewClassOf<TFormDataView>();
    auto* form = qobject_cast<TFormDataView*>(formClass.Create(this));
    if (!form)
        throw rtl::Exception(QStringLiteral("表单视图类不是TFormDataView: %1").arg(formClass.ClassName()));
    form->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint);
    form->SetCaption(Caption());
    // First/next/prior/last from the form run through this view's Go methods, so the grid moves
    // and the form follows the same data.
    form->OnNavigateData = [this](QObject* sender, TNavigateAction action) {
        NavigateFormView(sender, action);
    };
    form->SetAutoEdit(AutoEdit());
    form->SetDataEditing(true);
    m_formView = form;
    return form;
}

void TCustomGridDataView::PrepareFormView()
{
    TFormDataView* form = FormView();
    TCustomData* data = ViewData();
    // Size and position are set only when the data changes; a form already showing this data is
    // left as it is.
    if (form->ViewData() == data)
        return;
    form->SetViewData(data);
    form->SetCaption(Caption());
    if (!data)
        return;
    // A dialog of the size the table gives it (the form's own show handler would size it to
    // its editors).
    form->setFixedSize(AttributeInteger(data, QStringLiteral("Form.Width"), 640),
                       AttributeInteger(data, QStringLiteral("Form.Height"), 480));
    // Centred on the main window, or on the screen without one.
    QWidget* main = AppCore ? AppCore->MainView() : nullptr;
    // Uses the main window's frame when it is visible, else the primary screen's available area;
    // an empty area leaves the form where it is.
    QRect area = main && main->isVisible() ? main->frameGeometry() : QRect();
    if (area.isEmpty())
        if (QScreen* screen = QGuiApplication::primaryScreen())
            area = screen->availableGeometry();
    if (!area.isEmpty())
        form->move(area.center() - form->rect().center());
}

void TCustomGridDataView::ShowFormView()
{
    PrepareFormView();
    // After the modal form closes, any unsaved edit on the data is cancelled.
    FormView()->ExecuteModal();
    if (ViewData())
        ViewData()->Cancel();
}

void TCustomGridDataView::NavigateFormView(QObject*, TNavigateAction ANavigateAction)
{
    switch (ANavigateAction) {
    case naFirst:
        GoFirst();
        break;
    case naNext:
        GoNext();
        break;
    case naPrior:
        GoPrior();
        break;
    case naLast:
        GoLast();
        break;
    }
}

// Multi-select -------------------------------------------------------------------------------

void TCustomGridDataView::SelectFieldChanged(const QString& AFieldName, Qt::MouseButton AButton)
{
    // Reacts only to a left click on the column whose field matches MultiSelectField, ignoring
    // case, and only when that column exists.
    if (MultiSelectField().isEmpty() || AButton != Qt::LeftButton || AFieldName.isEmpty() ||
        AFieldName.compare(MultiSelectField(), Qt::CaseInsensitive) != 0 ||
        !HasItemOfField(MultiSelectField()))
        return;
    // Posted rather than run here, so the toggle happens after the grid has finished handling the
    // click.
    QCoreApplication::postEvent(this, new QEvent(ToggleSelectEvent));
}

bool TCustomGridDataView::event(QEvent* event)
{
    // Every other event goes to the base view.
    if (event->type() != ToggleSelectEvent)
        return TCustomDataView::event(event);
    // Qt carries no exception through its event loop: the failure goes to the application's
    // exception handling here, after the edit was cancelled.
    rtl::GuardedCall(this, [this] { ToggleMultiSelectField(); });
    // The event counts as handled even when the toggle failed.
    return true;
}

void TCustomGridDataView::ToggleMultiSelectField()
{
    TCustomData* data = ViewData();
    if (!data || MultiSelectField().isEmpty())
        return;
    TControlsDisabled disabled(data);
    try {
        // Edit, flip the boolean and save; any failure cancels the edit and is rethrown for
        // event() to pass on, after the controls are re-enabled.
        data->Edit();
        da::TDAField* field = data->FieldByName(MultiSelectField());
        field->SetAsBoolean(!field->AsBoolean());
        data->Save();
    } catch (...) {
        data->Cancel();
        throw;
    }
}
