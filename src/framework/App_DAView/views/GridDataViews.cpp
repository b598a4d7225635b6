/*
 * Holds the grid-based data views: a table, a banded table, a card view and a chart, each over one
 * kind of grid view. GridDataViewClass maps a view type to its class. Each class creates its grid
 * view, clears and builds its items through the DevExpress builders, and saves and restores its
 * layout in an ini file. The card view routes its own mouse hits, navigation, selection and
 * filtering through the card grid. The table view prints the selected records, skipping a record
 * whose group field repeats the last printed value.
 */
#include "framework/App_DAView/views/GridDataViews.h"

#include "framework/App_Common/Action.h"
#include "framework/App_DevExpress/views/BuildRoutines.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/dataaccess/DATableModel.h"
#include "platform/widgets/cardview/CardView.h"
#include "platform/widgets/chartview/ChartView.h"
#include "platform/widgets/dbeditors/EditProperties.h"
#include "platform/widgets/layout/LayoutControl.h"
#include "platform/widgets/tableview/BandedTableView.h"
#include "platform/widgets/tableview/GridDataController.h"
#include "platform/widgets/tableview/GridTableView.h"

#include <QMouseEvent>

#include <algorithm>

TCustomDataViewClass GridDataViewClass(TDataViewType ADataViewType)
{
    // Any view type other than these four gives an empty class.
    switch (ADataViewType) {
    case TDataViewType::dvGrid:
        return DataViewClassOf<TTableGridDataView>();
    case TDataViewType::dvBand:
        return DataViewClassOf<TBandGridDataView>();
    case TDataViewType::dvCard:
        return DataViewClassOf<TCardGridDataView>();
    case TDataViewType::dvChart:
        return DataViewClassOf<TChartGridDataView>();
    default:
        return {};
    }
}

// The table view ---------------------------------------------------------------------------

TTableGridDataView::TTableGridDataView(QObject* AOwner) : TCustomGridDataView(AOwner) {}

TTableGridDataView::~TTableGridDataView()
{
    // The table, band and card views save their layout when destroyed; the chart view defines no
    // destructor here.
    SaveLayoutOnDestroy();
}

TcxCustomGridView* TTableGridDataView::CreateGridView()
{
    return new TcxGridDBTableView;
}

TcxGridDBDataController* TTableGridDataView::GetDataController()
{
    return TableView() ? TableView()->DataController() : nullptr;
}

void TTableGridDataView::ClearGridItems()
{
    // The data source is detached before the columns are cleared.
    TableView()->SetDataSource(nullptr);
    TableView()->ClearItems();
}

void TTableGridDataView::BuildGridItems(TCustomData* AData)
{
    // Without the DevExpress module no columns are built and the view stays empty.
    if (DevExpress)
        DevExpress->BuildTableView(TableView(), AData->Source());
}

void TTableGridDataView::SetVisibleFields(const QString& AFieldNames)
{
    // Each column's visibility is set from FieldNameListed against its field name. The update
    // bracket applies all the changes at once.
    TcxGridDBTableView* view = TableView();
    view->BeginUpdate();
    for (int i = 0; i < view->ColumnCount(); ++i)
        view->Columns(i)->SetVisible(FieldNameListed(AFieldNames, view->Columns(i)->FieldName()));
    view->EndUpdate();
}

void TTableGridDataView::SaveViewLayout(rtl::TIniFile* AIniFile)
{
    SaveColumnWidths(AIniFile);
}

void TTableGridDataView::RestoreViewLayout(rtl::TIniFile* AIniFile)
{
    RestoreColumnWidths(AIniFile);
}

void TTableGridDataView::EnableMultiSelect()
{
    // The option change takes effect only through ApplyOptions; the band and multi-select methods
    // below follow the same pattern.
    TableView()->OptionsSelection().MultiSelect = true;
    TableView()->ApplyOptions();
}

void TTableGridDataView::DisableMultiSelect()
{
    TableView()->OptionsSelection().MultiSelect = false;
    TableView()->ApplyOptions();
}

// The banded view ---------------------------------------------------------------------------

TBandGridDataView::TBandGridDataView(QObject* AOwner) : TCustomGridDataView(AOwner) {}

TBandGridDataView::~TBandGridDataView()
{
    SaveLayoutOnDestroy();
}

TcxGridDBBandedTableView* TBandGridDataView::BandView() const
{
    return qobject_cast<TcxGridDBBandedTableView*>(TableLikeView());
}

TcxCustomGridView* TBandGridDataView::CreateGridView()
{
    return new TcxGridDBBandedTableView;
}

TcxGridDBDataController* TBandGridDataView::GetDataController()
{
    return BandView() ? BandView()->DataController() : nullptr;
}

void TBandGridDataView::ClearGridItems()
{
    BandView()->SetDataSource(nullptr);
    BandView()->ClearItems();
    // A banded view also drops its bands, so BuildGridItems starts from none.
    BandView()->ClearBands();
}

void TBandGridDataView::BuildGridItems(TCustomData* AData)
{
    if (DevExpress)
        DevExpress->BuildBandView(BandView(), AData->Source());
}

void TBandGridDataView::SaveViewLayout(rtl::TIniFile* AIniFile)
{
    SaveColumnWidths(AIniFile);
}

void TBandGridDataView::RestoreViewLayout(rtl::TIniFile* AIniFile)
{
    // Band layouts were once saved with runaway widths; those come back narrow.
    RestoreColumnWidths(AIniFile, 1000);
}

void TBandGridDataView::EnableMultiSelect()
{
    BandView()->OptionsSelection().MultiSelect = true;
    BandView()->ApplyOptions();
}

void TBandGridDataView::DisableMultiSelect()
{
    BandView()->OptionsSelection().MultiSelect = false;
    BandView()->ApplyOptions();
}

void TTableGridDataView::DataPrint()
{
    // Each print run starts with no group value remembered and with the print dialog on, so only
    // its first printed record asks for the dialog.
    m_groupValue = rtl::Null();
    m_groupValueSet = false;
    SetPrintWithDialog(true);
    TCustomData* data = ViewData();
    if (!data)
        return;
    // The printer reads each record by its key on the server: a pending edit goes there
    // first (a refusal raises), and without a current record there is nothing to print.
    if (data->CanSave())
        data->Save();
    da::TDADataTable* table = data->Table();
    // An inactive table, a table at Eof, or a table with no records prints nothing.
    if (!table->Active() || table->Eof() || table->RecordCount() == 0)
        return;
    // With no selection the focused record is selected, so a single record prints. SyncSelection
    // runs after the loop over the selected records.
    if (SelectedCount() == 0)
        SelectFocusedRecord();
    ForEachSelected([this](QObject*) { PrintSelectedRecord(); });
    SyncSelection();
}

void TTableGridDataView::PrintSelectedRecord()
{
    TCustomData* data = ViewData();
    // With a group field, a record is skipped when its value equals the last printed one. For
    // values A, A, B the first A and B print; for A, B, A all three print, since only the last
    // printed value is compared.
    const QString groupField = data->ReporterGroupField().trimmed();
    rtl::Variant groupValue;
    if (!groupField.isEmpty()) {
        groupValue = data->AsString(groupField);
        // A value is compared only once one was printed, so an empty first value prints too.
        if (m_groupValueSet && rtl::VarSameValue(groupValue, m_groupValue))
            return;
    }
    TCustomDataView::DataPrint();
    if (!groupField.isEmpty()) {
        m_groupValue = groupValue;
        m_groupValueSet = true;
    }
    // After the first record that actually prints, the dialog is off, so the rest go to the
    // printer without asking. A skipped record returns before this line.
    SetPrintWithDialog(false);
}

// The card view ----------------------------------------------------------------------------

TCardGridDataView::TCardGridDataView(QObject* AOwner) : TCustomGridDataView(AOwner) {}

TCardGridDataView::~TCardGridDataView()
{
    SaveLayoutOnDestroy();
}

TcxGridDBCardView* TCardGridDataView::CardView() const
{
    return qobject_cast<TcxGridDBCardView*>(GridView());
}

TcxCustomGridView* TCardGridDataView::CreateGridView()
{
    return new TcxGridDBCardView;
}

void TCardGridDataView::HookGridView()
{
    TcxGridDBCardView* view = CardView();
    // A change of the focused card first moves the data's current record through TriggerScroll,
    // then calls the view's own OnFocusedRecordChanged callback when one is set.
    view->OnFocusedRecordChanged = [this](QObject* sender) {
        if (ViewData())
            ViewData()->TriggerScroll();
        if (OnFocusedRecordChanged)
            OnFocusedRecordChanged(sender);
    };
    view->Viewport()->installEventFilter(this);
}

bool TCardGridDataView::eventFilter(QObject* watched, QEvent* event)
{
    TcxGridDBCardView* view = CardView();
    // Events for any other object go to the inherited filter.
    if (!view || watched != view->Viewport())
        return TCustomGridDataView::eventFilter(watched, event);
    // Only releases and double-clicks are examined. Every branch returns false, so the grid still
    // handles the event itself.
    if (event->type() != QEvent::MouseButtonRelease && event->type() != QEvent::MouseButtonDblClick)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint pos = mouse->position().toPoint();
    const TcxCardHitInfo hit = view->HitTest(pos);
    // A hit counts as on a record over the card, a row value or a row caption.
    const bool onRecord = hit.Part == TcxCardHitInfo::hpCard || hit.Part == TcxCardHitInfo::hpRowValue ||
                          hit.Part == TcxCardHitInfo::hpRowCaption;
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (onRecord && OnDoubleClickView)
            OnDoubleClickView(view);
        return false;
    }
    // A left release on a row value reports that row's field before the general mouse-up handling.
    if (mouse->button() == Qt::LeftButton && hit.Part == TcxCardHitInfo::hpRowValue && hit.Row >= 0)
        SelectFieldChanged(view->Rows(hit.Row)->FieldName(), Qt::LeftButton);
    // Hit parts map to the grid codes: nothing becomes htNone, a record part becomes htCell, and
    // any other part becomes htExpandButton. The point passed on is in global coordinates.
    const int code = hit.Part == TcxCardHitInfo::hpNone ? int(htNone)
                     : onRecord                         ? int(htCell)
                                                        : int(htExpandButton);
    GridMouseUp(mouse->button(), code, view->Viewport()->mapToGlobal(pos));
    return false;
}

void TCardGridDataView::ClearGridItems()
{
    CardView()->SetDataSource(nullptr);
    CardView()->ClearRows();
}

void TCardGridDataView::BuildGridItems(TCustomData* AData)
{
    if (DevExpress)
        DevExpress->BuildCardView(CardView(), AData->Source());
}

void TCardGridDataView::SaveViewLayout(rtl::TIniFile* AIniFile)
{
    // Only the card width is kept, under "CardWidth_". On restore the current width is the
    // fallback.
    WriteLayoutInteger(AIniFile, QStringLiteral("CardWidth_"), CardView()->OptionsView().CardWidth);
}

void TCardGridDataView::RestoreViewLayout(rtl::TIniFile* AIniFile)
{
    TcxGridDBCardView* view = CardView();
    view->OptionsView().CardWidth =
        ReadLayoutInteger(AIniFile, QStringLiteral("CardWidth_"), view->OptionsView().CardWidth);
    view->LayoutChanged();
}

bool TCardGridDataView::InplaceEditing() const
{
    return CardView() && CardView()->OptionsData().Editing;
}

void TCardGridDataView::SetInplaceEditing(bool AValue)
{
    TcxGridDBCardView* view = CardView();
    // Without a card view, or when the value is unchanged, no relayout is done.
    if (!view || view->OptionsData().Editing == AValue)
        return;
    view->OptionsData().Editing = AValue;
    view->LayoutChanged();
}

void TCardGridDataView::HookButtonColumns()
{
    TcxGridDBCardView* view = CardView();
    for (int i = 0; i < view->RowCount(); ++i) {
        TcxGridDBCardViewRow* row = view->Rows(i);
        // Only rows with button-edit properties get a handler. The handler holds a QPointer, so a
        // click after the view is destroyed does nothing. PropertiesChanged applies the new
        // handler.
        if (!row->Properties() || row->Properties()->Kind() != TcxEditKind::ButtonEdit)
            continue;
        static_cast<TcxButtonEditProperties*>(row->Properties())->OnButtonClick =
            [self = QPointer<TCardGridDataView>(this)](QWidget* editor, int buttonIndex) {
                if (self)
                    self->ColumnButtonClick(editor, buttonIndex);
            };
        row->PropertiesChanged();
    }
}

int TCardGridDataView::FocusedRecordIndex()
{
    return CardView()->FocusedRecord();
}

bool TCardGridDataView::HasFocusedRecord()
{
    TcxGridDBCardView* view = CardView();
    const int focused = view->FocusedRecord();
    // A focused record counts only when it is among the shown records. One hidden by the row
    // filter, or no focus (negative), gives false.
    if (focused < 0)
        return false;
    for (int i = 0; i < view->ShownCount(); ++i)
        if (view->ShownRecord(i) == focused)
            return true;
    return false;
}

void TCardGridDataView::MoveFocus(TNavigateAction ANavigateAction)
{
    TcxGridDBCardView* view = CardView();
    const int count = view->ShownCount();
    if (count == 0)
        return;
    // The position of the focused record among the shown ones is -1 when it is not shown; naNext
    // and naPrior then land on 0. With 5 shown records and focus at position 4, naNext gives
    // min(5,4)=4, so focus stays on the last record. With no shown records nothing moves.
    int shown = -1;
    for (int i = 0; i < count; ++i)
        if (view->ShownRecord(i) == view->FocusedRecord())
            shown = i;
    switch (ANavigateAction) {
    case naFirst:
        shown = 0;
        break;
    case naNext:
        shown = std::min(shown + 1, count - 1);
        break;
    case naPrior:
        shown = std::max(shown - 1, 0);
        break;
    case naLast:
        shown = count - 1;
        break;
    }
    view->SetFocusedRecord(view->ShownRecord(shown));
    view->MakeRecordVisible(view->FocusedRecord());
}

void TCardGridDataView::ClearGridSelection()
{
    CardView()->ClearSelection();
}

void TCardGridDataView::SelectFocusedRecord()
{
    if (CardView()->FocusedRecord() >= 0)
        CardView()->SelectRecord(CardView()->FocusedRecord());
}

int TCardGridDataView::SelectedCount()
{
    return CardView()->SelectedRecordCount();
}

std::vector<da::TBookmark> TCardGridDataView::SelectedRecords()
{
    return CardView()->SelectedRecords();
}

da::TDATableModel* TCardGridDataView::GridTableModel()
{
    return CardView()->TableModel();
}

void TCardGridDataView::ApplyViewFilter(const QString& AValue)
{
    TcxGridDBCardView* view = CardView();
    // The rows of the filter fields are searched, no others.
    rtl::TStringList* list = FilterFields();
    for (int i = 0; i < view->RowCount(); ++i) {
        TcxGridDBCardViewRow* row = view->Rows(i);
        row->Options().Filtering = list->IndexOf(row->FieldName()) >= 0;
    }
    view->SetRowFilter(AValue);
}

bool TCardGridDataView::HasItemOfField(const QString& AFieldName)
{
    return CardView()->RowByFieldName(AFieldName) != nullptr;
}

void TCardGridDataView::SetItemEditing(const QString& AFieldName, bool AValue)
{
    // A field with no row is ignored.
    if (TcxGridDBCardViewRow* row = CardView()->RowByFieldName(AFieldName)) {
        row->Options().Editing = AValue;
        CardView()->LayoutChanged();
    }
}

bool TCardGridDataView::ShowFocusedEditor()
{
    TcxGridDBCardView* view = CardView();
    // When no row is focused, the first cell is focused first so the editor has a place to open.
    // The result is ShowEditor's answer.
    if (view->FocusedRow() < 0)
        view->FocusFirstCell();
    return view->ShowEditor();
}

// The chart view ---------------------------------------------------------------------------

TChartGridDataView::TChartGridDataView(QObject* AOwner) : TCustomGridDataView(AOwner) {}

TcxGridDBChartView* TChartGridDataView::ChartView() const
{
    return qobject_cast<TcxGridDBChartView*>(GridView());
}

TcxCustomGridView* TChartGridDataView::CreateGridView()
{
    return new TcxGridDBChartView;
}

void TChartGridDataView::BuildControls()
{
    TCustomGridDataView::BuildControls();
    // The chart view shows the period group, which the other grid views leave as built by the
    // base.
    PeriodGroup()->SetVisible(true);
}

void TChartGridDataView::BuildToolBar()
{
    // The chart's toolbar carries only the export and query actions.
    BuildLayoutToolBar(ActionGroup(), QList<TAction*>{ExportAction(), QueryAction()});
}

void TChartGridDataView::HookGridView()
{
    // The chart paints in child widgets: their right-button releases hit nothing.
    GridView()->installEventFilter(this);
    // The filter goes on the children that exist at hook time; widgets created later are not
    // watched.
    for (QWidget* child : GridView()->findChildren<QWidget*>())
        child->installEventFilter(this);
}

bool TChartGridDataView::eventFilter(QObject* watched, QEvent* event)
{
    // A release on the chart or any descendant is reported to GridMouseUp as htNone at its global
    // position. The event then goes on to the inherited filter.
    if (event->type() == QEvent::MouseButtonRelease && watched->isWidgetType() && GridView() &&
        (watched == GridView() || GridView()->isAncestorOf(static_cast<QWidget*>(watched)))) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        GridMouseUp(mouse->button(), htNone, mouse->globalPosition().toPoint());
    }
    return TCustomGridDataView::eventFilter(watched, event);
}

void TChartGridDataView::SetViewData(TCustomData* AData)
{
    // Series, data groups and the data source are cleared before the new data is set. Null data
    // leaves an empty chart; otherwise the series are built and then the filter fields.
    TcxGridDBChartView* chart = ChartView();
    chart->ClearSeries();
    chart->ClearDataGroups();
    chart->SetDataSource(nullptr);
    TCustomDataView::SetViewData(AData);
    if (!AData)
        return;
    if (DevExpress)
        DevExpress->BuildChartView(chart, AData->Source());
    BuildFilterFields();
}
