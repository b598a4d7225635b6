#pragma once
// TcxGridDBTableView: the table view a grid level shows, over the table model of its data
// source. Columns (GridColumn.h) are entries of the view; cells are painted by one delegate
// (GridCellPainter.h) that runs the view's cell-decoration chain and edits through the
// editors of the edit delegate; the data side is TcxGridDBDataController.
//
// Layout, top to bottom: the group-by box area, the band area (empty here), the site (a
// table view: the column header, the indicator with row numbers, the rows) and the footer.
//
// Where other components plug in:
// - Rows: the site shows IcxGridRowMap::DisplayModel(). The default map is the flat rows
//   model (view-side sorting and filter). Grouping installs its own map with SetRowMap (group
//   rows, expand and collapse); the view asks the map IsGroupRow/GroupLevel for hit testing,
//   and paints group rows through OnPaintGroupRow when set.
// - Group-by box: GroupByBoxArea() is shown while OptionsView().GroupByBox is on; grouping
//   puts its box into it with SetGroupByBoxWidget. Header drags start from the header.
// - Footer: FooterArea() is shown while OptionsView().Footer is on and paints, per visible
//   column, DataController().Summary().FooterText (the summaries fill that hook) in the
//   column's footer style; call RefreshFooter after a summary changed.
// - Header menu and filter buttons: OnHeaderContextMenu gets the column under the mouse and
//   the global position; OnFilterButtonClick, when set, makes the header paint a filter
//   button on every column that can filter and is called with the button's rectangle.
// - Banded view: derives from this class, puts its band header into BandArea() and places
//   columns itself (CreateSiteHeader gives the header the site uses).
//
// Options are plain structs: change them inside BeginUpdate/EndUpdate, or call ApplyOptions.
//
// Hit-test codes of GetHitTest (our own numbering, stable for callers):
//   0 nothing, 100 group-by box, 101 column header, 102 header filter button, 103 footer,
//   104 group row, 105 expand button, 106 indicator, 107 record cell.

#include "platform/gui/GridExport.h"
#include "platform/gui/Styles.h"
#include "platform/widgets/dbeditors/EditDelegate.h"
#include "platform/widgets/gridbase/CustomGridView.h"
#include "platform/widgets/tableview/GridColumn.h"
#include "platform/widgets/tableview/GridColumnOwner.h"
#include "platform/widgets/tableview/GridDataController.h"
#include "platform/widgets/tableview/GridTableHost.h"
#include "platform/widgets/tableview/GridTableOptions.h"

#include <QItemSelection>
#include <QPixmap>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QHeaderView;
class QTableView;
class QVBoxLayout;
class TcxGridRowsModel;
class TcxGridSite;
class TcxGridCellPainter;
class TcxGridFooterArea;
class TcxIndicatorHeader;
class TcxGridTableGrouping;

namespace da {
class TDATableModel;
}

class TcxGridDBTableView;

// The view as an export source: visible columns in their order, rows as shown (group rows
// when the row map has them), then the footer when it is on.
class TcxGridTableExportSource : public gui::IExportSource
{
public:
    explicit TcxGridTableExportSource(const TcxGridDBTableView* view) : m_view(view) {}
    QString Caption() const override;
    int ColumnCount() const override;
    gui::TExportColumn Column(int column) const override;
    int RowCount() const override;
    gui::TExportRow Row(int row) const override;

private:
    void Collect() const;
    const TcxGridDBTableView* m_view;
    mutable std::vector<QPersistentModelIndex> m_rows; // first column of each shown row
    mutable std::vector<int> m_levels;
    mutable bool m_collected = false;
};

class TcxGridDBTableView : public TcxCustomGridView,
                           public TcxGridTableHost,
                           public gui::IcxStyleListener,
                           private IcxGridColumnOwner
{
    Q_OBJECT
public:
    explicit TcxGridDBTableView(QWidget* parent = nullptr);
    ~TcxGridDBTableView() override;

    // ---- Columns ----
    int ColumnCount() const override { return int(m_columns.size()); }
    TcxGridColumn* Columns(int index) const override { return m_columns.at(std::size_t(index)); }
    TcxGridDBColumn* CreateColumn();
    // Removes and frees every column.
    void ClearItems();
    TcxGridColumn* GetColumnByFieldName(const QString& fieldName) const;
    // Visible columns in the order they show.
    std::vector<TcxGridColumn*> VisibleColumns() const override;
    TcxGridColumn* ColumnOfModelColumn(int modelColumn) const override;

    // ---- Options ----
    TcxGridOptionsData& OptionsData() { return m_optionsData; }
    TcxGridOptionsView& OptionsView() override { return m_optionsView; }
    TcxGridOptionsSelection& OptionsSelection() { return m_optionsSelection; }
    TcxGridOptionsCustomize& OptionsCustomize() { return m_optionsCustomize; }
    TcxGridOptionsBehavior& OptionsBehavior() { return m_optionsBehavior; }
    const TcxGridOptionsData& OptionsData() const { return m_optionsData; }
    const TcxGridOptionsView& OptionsView() const override { return m_optionsView; }
    const TcxGridOptionsSelection& OptionsSelection() const { return m_optionsSelection; }
    const TcxGridOptionsCustomize& OptionsCustomize() const override { return m_optionsCustomize; }
    const TcxGridOptionsBehavior& OptionsBehavior() const override { return m_optionsBehavior; }
    void ApplyOptions() override;

    // ---- Data ----
    TcxGridDBDataController* DataController() const override { return m_dataController; }
    da::TDATableModel* TableModel() const { return m_tableModel; }
    IcxGridRowMap* RowMap() const override { return m_rowMap; }
    // Replaces the rows (nullptr: the flat rows model again). The map must outlive its use.
    void SetRowMap(IcxGridRowMap* map) override;
    TcxGridRowsModel* FlatRows() const { return m_flatRows; }
    // Grouping, summaries, the header menu, filter drop-downs and column chooser.
    TcxGridTableGrouping* Grouping() const { return m_grouping; }

    // ---- Parts ----
    QTableView* Site() const override;
    QHeaderView* Header() const override;
    TcxIndicatorHeader* Indicator() const { return m_indicator; }
    QWidget* GroupByBoxArea() const { return m_groupByBoxArea; }
    void SetGroupByBoxWidget(QWidget* widget) override;
    QWidget* BandArea() const { return m_bandArea; }
    QWidget* FooterArea() const override;
    void RefreshFooter() override;
    TcxEditDelegate* CellPainter() const;

    // ---- Sorting (on the loaded rows; the table is not asked again) ----
    // A header click: this column alone, or added to the sort columns with `add` (Shift).
    // A column sorted already turns its direction.
    void SortByColumn(TcxGridColumn* column, bool add) override;
    void ClearSorting() override;

    // ---- Focus and editing ----
    TcxGridColumn* FocusedColumn() const;
    void SetFocusedColumn(TcxGridColumn* column);
    bool IsEditing() const;
    // Opens the editor of the focused cell; false when it cannot be edited.
    bool ShowEditor();
    void HideEditor();
    // Enter and Tab movement: the next focusable cell, cycling to the next row when
    // FocusCellOnCycle allows it. False at the end.
    bool FocusNextCell(bool forward = true) override;

    // ---- Look ----
    // Sizes the column (nullptr: every visible column) to its caption and the texts of at
    // most BestFitMaxRecordCount records from the first shown row.
    void ApplyBestFit(TcxGridColumn* column = nullptr) override;
    // Widens the visible columns that show numbers, amounts or dates, also as text (allColumns: every
    // visible column) to their widest cell text over all records and to their footer text,
    // measured with the view's fonts through the cells' own display texts. It never narrows
    // a column and leaves the ones the user sized. The view runs it for its value columns
    // when it first shows and whenever its rows or columns are loaded anew while shown.
    void FitColumnsToContent(bool allColumns = false);
    // The width a column's content asks for (its widest cell text and footer text). With
    // valueTexts: whether every cell text is a number, a date or a time written out (a text
    // field that holds them, such as a time stamp kept as text).
    int ContentWidth(const TcxGridColumn* column, bool* valueTexts = nullptr) const;
    QPixmap BackgroundBitmap() const { return m_background; }
    void SetBackgroundBitmap(const QPixmap& picture);
    const gui::TcxStyleSheet* StyleSheet() const { return m_sheet; }

    // ---- Hit testing (pos in the view's coordinates) ----
    TcxGridHitTest GetHitTest(const QPoint& pos) const override;

    // The seams (OnHeaderContextMenu, OnFilterButtonClick, OnPaintGroupRow, OnCellClick,
    // OnCellDblClick, OnMouseUp) are the host's: see GridTableHost.h.

    // ---- Export ----
    // The caption files and sheets are named after (the level's caption).
    QString Caption() const override { return m_caption; }
    void SetCaption(const QString& caption) { m_caption = caption; }
    // A fresh source each time: it reads the rows as they are when it is made.
    std::unique_ptr<gui::IExportSource> ExportSource() const;

    // ---- Style listener ----
    QObject* StyleListenerObject() override { return this; }
    void ClearStyleAssignments() override;
    void ApplyStyleSheet(const gui::TcxStyleSheet* sheet) override;

Q_SIGNALS:
    void columnsChanged();
    void sortingChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void DataSourceChanged() override;
    void UpdateEnded() override;
    // The header the site uses; the banded view gives its own.
    virtual QHeaderView* CreateSiteHeader(QWidget* parent);
    // Places the columns' sections (order, width, visibility) on the site.
    virtual void SyncColumns();

    // Banded view seams: a site that lays its cells out itself, a step after the options
    // were applied, and hits in the band area (pos in the band area's coordinates).
    using TSiteFactory = TcxGridSite* (*)(TcxGridDBTableView* view);
    TcxGridDBTableView(QWidget* parent, TSiteFactory makeSite);
    virtual void OptionsApplied() {}
    virtual void HitTestBandArea(const QPoint& /*pos*/, TcxGridHitTest& /*hit*/) const {}

private:
    // IcxGridColumnOwner: what the columns ask of their view.
    TcxGridDBTableView* ColumnView() override { return this; }
    QObject* ColumnParent() override { return this; }
    void ColumnChanged(TcxGridColumn* column) override;
    void ResolveColumn(TcxGridColumn* column) override;
    int ColumnIndex(const TcxGridColumn* column) const override;
    void MoveColumn(TcxGridColumn* column, int index) override;
    void ColumnSortChanged(TcxGridColumn* column) override;
    bool ColumnsEditable() const override { return m_optionsData.Editing; }

    // TcxGridTableHost: what the site alone asks.
    TcxCustomGridView* GridView() override { return this; }
    QModelIndex SourceIndexOf(const QModelIndex& displayIndex) const override;
    QModelIndex NextCellIndex(const QModelIndex& from, bool forward, bool cycle) const override;
    bool SyncingSelection() const override { return m_syncingSelection; }
    void SiteSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void SyncRowHeights() override;

    void ApplySort();
    void BindModels();
    void ConnectDisplayModel();
    // The indicator and the rows' height and sizing.
    void ApplyRowHeader();
    void SyncSelectionFromController();
    void NewRecordStarted();
    // A value-column fit once the events in hand are done (several loads cost one fit).
    void ScheduleValueFit();

    std::vector<TcxGridColumn*> m_columns;
    TcxGridOptionsData m_optionsData;
    TcxGridOptionsView m_optionsView;
    TcxGridOptionsSelection m_optionsSelection;
    TcxGridOptionsCustomize m_optionsCustomize;
    TcxGridOptionsBehavior m_optionsBehavior;

    QVBoxLayout* m_layout = nullptr;
    QWidget* m_groupByBoxArea = nullptr;
    QPointer<QWidget> m_groupByBoxWidget;
    QWidget* m_bandArea = nullptr;
    TcxGridSite* m_site = nullptr;
    TcxIndicatorHeader* m_indicator = nullptr;
    TcxGridFooterArea* m_footer = nullptr;
    TcxGridCellPainter* m_painter = nullptr;
    TcxGridDBDataController* m_dataController = nullptr;
    da::TDATableModel* m_tableModel = nullptr;
    TcxGridRowsModel* m_flatRows = nullptr;
    IcxGridRowMap* m_rowMap = nullptr;
    TcxGridTableGrouping* m_grouping = nullptr;
    std::vector<TcxGridColumn*> m_sortColumns; // in sort order
    QPixmap m_background;
    QString m_caption;
    const gui::TcxStyleSheet* m_sheet = nullptr;
    QPalette m_sitePalette, m_headerPalette, m_footerPalette, m_boxPalette;
    bool m_palettesSaved = false;
    bool m_syncingSelection = false;
    bool m_syncingColumns = false;
    bool m_fitScheduled = false;
    QMetaObject::Connection m_displayResetConnection;
};

// How wide a table view's cell must be to show a text whole: the cells' font and the room a
// cell takes beside its text.
// The column's content style's font when it has one, else the view's.
QFont GridCellFont(const TcxGridDBTableView& view, const TcxGridColumn* column);
// Margins, focus frame and, where the view shows it, the edit button.
int GridCellPadding(const TcxGridDBTableView& view, const TcxGridColumn* column);
// The width a cell of the column needs to show this text whole.
int GridCellTextWidth(const TcxGridDBTableView& view, const TcxGridColumn* column, const QString& text);
