#pragma once
// The card view: one card per record, each a stack of rows of caption and value, cards
// placed top to bottom in columns that run to the right, or left to right in rows that run
// downwards (LayoutDirection). Rows lie side by side in layers
// (a row that begins a layer starts a new line of the card); category rows head groups of
// rows and fold them away. Cards and cells are painted: the only widget made per view is
// the one editor of the cell being edited.

#include "platform/grid/GridRowFilter.h"
#include "platform/grid/SelectionOrder.h"
#include "platform/gui/Styles.h"
#include "platform/widgets/dbeditors/EditDelegate.h"
#include "platform/widgets/gridbase/CustomGridView.h"

#include <QAbstractScrollArea>
#include <QPixmap>
#include <QPointer>

#include <memory>
#include <vector>

class TcxGridDBCardView;
class TcxCardArea;

enum class TcxCardRowKind { rkData, rkCategory };

// 0: a layer's rows lie side by side and layers stack downwards; 1: a layer's rows stack
// downwards and layers stand side by side.
enum class TcxCardRowLayout { rlHorizontal = 0, rlVertical = 1 };

// Where the next card goes: ldHorizontal fills a column of cards downwards, then the next
// column to the right (scrolling sideways); ldVertical fills a row of cards to the right,
// then the next row below (scrolling downwards).
enum class TcxCardLayoutDirection { ldHorizontal, ldVertical };

struct TcxCardRowPosition
{
    bool BeginsLayer = true;
    int LineCount = 1; // the row's height in lines
};

struct TcxCardRowOptions
{
    bool Editing = true;
    bool Focusing = true;
    bool Filtering = true;
    bool Moving = true;
    bool ShowCaption = true;
};

class TcxGridDBCardViewRow
{
public:
    explicit TcxGridDBCardViewRow(TcxGridDBCardView* view) : m_view(view) {}

    TcxGridDBCardView* GridView() const { return m_view; }
    int Index() const;

    QString FieldName() const { return m_fieldName; }
    void SetFieldName(const QString& name);
    // The field's display label when no caption was set.
    QString Caption() const;
    void SetCaption(const QString& caption);
    // Pixels; 0 shares what the layer leaves.
    int Width() const { return m_width; }
    void SetWidth(int width);
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    TcxCardRowKind Kind() const { return m_kind; }
    void SetKind(TcxCardRowKind kind);
    // Category rows: whether the rows below them (up to the next category) show.
    bool Expanded() const { return m_expanded; }
    void SetExpanded(bool expanded);
    TcxCardRowPosition& Position() { return m_position; }
    const TcxCardRowPosition& Position() const { return m_position; }
    TcxCardRowOptions& Options() { return m_options; }
    const TcxCardRowOptions& Options() const { return m_options; }

    // The editor settings (nullptr: plain text). Changed in place, call PropertiesChanged.
    TcxCustomEditProperties* Properties() const { return m_properties.get(); }
    void SetProperties(std::unique_ptr<TcxCustomEditProperties> properties);
    void PropertiesChanged();

    // The model column of the row's field; -1 for category rows and unknown fields.
    int Column() const;

private:
    TcxGridDBCardView* m_view;
    QString m_fieldName;
    QString m_caption;
    int m_width = 0;
    bool m_visible = true;
    bool m_expanded = true;
    TcxCardRowKind m_kind = TcxCardRowKind::rkData;
    TcxCardRowPosition m_position;
    TcxCardRowOptions m_options;
    std::shared_ptr<TcxCustomEditProperties> m_properties;
};

struct TcxCardViewOptionsView
{
    int CardWidth = 300;
    int CardBorderWidth = 1;
    int SeparatorWidth = 2;
    int CaptionWidth = 80;
    int CardIndent = 2;
    bool CellAutoHeight = false;
    TcxGridShowEditButtons ShowEditButtons = gsebForFocusedRecord;
};

struct TcxCardViewOptionsData
{
    bool Editing = false;
    bool Deleting = false;
    bool Inserting = false;
};

struct TcxCardViewOptionsBehavior
{
    bool GoToNextCellOnEnter = true;
    bool FocusFirstCellOnNewRecord = true;
};

struct TcxCardViewOptionsCustomize
{
    bool LayeredRows = true;
    bool RowMoving = true;
    bool RowFiltering = false;
};

struct TcxCardViewOptionsSelection
{
    bool MultiSelect = false;
};

// What a point of the view hits.
struct TcxCardHitInfo
{
    enum TPart { hpNone, hpCard, hpRowCaption, hpRowValue, hpExpandButton };
    TPart Part = hpNone;
    int Record = -1; // table-model row
    int Row = -1;    // index of the card row
};

class TcxGridDBCardView : public TcxCustomGridView, public gui::IcxStyleListener
{
    Q_OBJECT
public:
    explicit TcxGridDBCardView(QWidget* parent = nullptr);
    ~TcxGridDBCardView() override;

    // ---- Rows ----
    TcxGridDBCardViewRow* CreateRow();
    // A new row placed before `index`.
    TcxGridDBCardViewRow* InsertRow(int index);
    int RowCount() const { return int(m_rows.size()); }
    TcxGridDBCardViewRow* Rows(int index) const { return m_rows[std::size_t(index)].get(); }
    TcxGridDBCardViewRow* RowByFieldName(const QString& fieldName) const;
    int IndexOfRow(const TcxGridDBCardViewRow* row) const;
    void MoveRow(int from, int to);
    void ClearRows();

    // ---- Options ----
    TcxCardViewOptionsView& OptionsView() { return m_optionsView; }
    TcxCardViewOptionsData& OptionsData() { return m_optionsData; }
    TcxCardViewOptionsBehavior& OptionsBehavior() { return m_optionsBehavior; }
    TcxCardViewOptionsCustomize& OptionsCustomize() { return m_optionsCustomize; }
    TcxCardViewOptionsSelection& OptionsSelection() { return m_optionsSelection; }
    TcxCardRowLayout RowLayout() const { return m_rowLayout; }
    void SetRowLayout(TcxCardRowLayout layout);
    TcxCardLayoutDirection LayoutDirection() const { return m_layoutDirection; }
    void SetLayoutDirection(TcxCardLayoutDirection direction);
    // After changing options in place: lay out and paint again.
    void LayoutChanged();

    QPixmap BackgroundBitmap() const { return m_background; }
    void SetBackgroundBitmap(const QPixmap& picture);

    // The view-side filter over the loaded records; rows whose Options.Filtering is off and
    // category rows are never searched.
    void SetRowFilter(const QString& text);
    QString RowFilterText() const { return m_filter.Text(); }
    std::vector<int> FilterColumns() const;

    // ---- Data ----
    da::TDATableModel* TableModel() const { return m_model.get(); }
    TcxEditDelegate* Delegate() const { return m_delegate.get(); }
    // Records shown (after the view's filter), as table-model rows.
    int ShownCount() const { return int(m_shown.size()); }
    int ShownRecord(int index) const { return m_shown[std::size_t(index)]; }

    // ---- Focus, selection, editing ----
    // The focused record (table-model row) and row; -1 when none.
    int FocusedRecord() const { return m_focusedRecord; }
    int FocusedRow() const { return m_focusedRow; }
    // Moves the table's cursor to the record; false when the table would not move.
    bool SetFocusedRecord(int record);
    void SetFocusedRow(int row);
    // The next focusable cell after the focused one, into the next card at the end of one.
    bool FocusNextCell();
    bool FocusFirstCell();

    bool IsRecordSelected(int record) const;
    int SelectedRecordCount() const;
    // In the order the user selected them.
    std::vector<da::TBookmark> SelectedRecords() const;
    void SelectRecord(int record, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void SelectAll();
    void ClearSelection();

    bool IsEditing() const { return m_editor != nullptr; }
    QWidget* ActiveEditor() const { return m_editor; }
    // Opens the editor of the focused cell when the view, the row and the table allow it.
    bool ShowEditor();
    // Closes it, writing the typed value first when `post`.
    void HideEditor(bool post = true);
    bool CanEditCell(int row) const;

    // ---- Geometry ----
    QAbstractScrollArea* Site() const;
    QWidget* Viewport() const;
    TcxCardHitInfo HitTest(const QPoint& viewportPos) const;
    // The value part of a cell in viewport coordinates; empty when the card is not shown.
    QRect CellRect(int record, int row) const;
    QRect CardRect(int record) const;
    // Index in the shown records of the first card painted.
    int TopCard() const { return m_topCard; }
    void SetTopCard(int index);
    int VisibleCardCount() const;
    // Cards in the first column (ldHorizontal) or row (ldVertical) on screen: one scroll step.
    int FirstLineCardCount() const;
    void MakeRecordVisible(int record);

    // ---- Styles ----
    QObject* StyleListenerObject() override { return this; }
    void ClearStyleAssignments() override;
    void ApplyStyleSheet(const gui::TcxStyleSheet* sheet) override;
    const gui::TcxStyleSheet* StyleSheet() const { return m_sheet; }

protected:
    void DataSourceChanged() override;
    void UpdateEnded() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TcxCardArea;
    friend class TcxGridDBCardViewRow;

    struct TCellPlace
    {
        int row = -1;
        QRect whole, caption, value, button; // relative to the card's content
    };
    struct TCardLayout
    {
        int height = 0;
        std::vector<TCellPlace> cells;
    };
    struct TCardPlace
    {
        int shown = -1;
        QRect rect; // the card with its border, viewport coordinates
        TCardLayout layout;
    };

    void RowsChanged();
    void RebuildShown();
    void EnsureLayout() const;
    void DoLayout() const;
    std::vector<std::vector<int>> Layers() const;
    // Caption pixels of a row, `shared` when other rows lie beside it in its layer.
    int CaptionWidthOf(int row, bool shared) const;
    // Pixels a row needs so that its number, amount or date shows whole.
    int RowNeed(int row, bool shared) const;
    // The widest value text of each row of values, and the card width that holds them.
    void MeasureValues() const;
    TCardLayout LayoutCard(int record) const;
    int LineHeight() const;
    const TCardPlace* PlaceOfRecord(int record) const;
    std::vector<int> DisplayedRows() const;
    int FirstFocusableRow() const;
    void Paint(QPainter& painter, const QRect& clip) const;
    void PaintCard(QPainter& painter, const TCardPlace& place) const;
    void UpdateScrollBar() const;

    void AreaMousePress(QMouseEvent* event);
    void AreaDoubleClick(QMouseEvent* event);
    void AreaMouseRelease(QMouseEvent* event);
    bool AreaKeyPress(QKeyEvent* event);
    void AreaWheel(QWheelEvent* event);
    void CurrentRowChanged(int row);
    void StateChanged();
    bool EditorKey(QKeyEvent* event);

    std::vector<std::unique_ptr<TcxGridDBCardViewRow>> m_rows;
    TcxCardViewOptionsView m_optionsView;
    TcxCardViewOptionsData m_optionsData;
    TcxCardViewOptionsBehavior m_optionsBehavior;
    TcxCardViewOptionsCustomize m_optionsCustomize;
    TcxCardViewOptionsSelection m_optionsSelection;
    TcxCardRowLayout m_rowLayout = TcxCardRowLayout::rlHorizontal;
    TcxCardLayoutDirection m_layoutDirection = TcxCardLayoutDirection::ldHorizontal;
    QPixmap m_background;

    std::unique_ptr<da::TDATableModel> m_model;
    std::unique_ptr<TcxEditDelegate> m_delegate;
    grid::TGridRowFilter m_filter;
    std::vector<int> m_shown;      // table-model rows shown
    std::vector<int> m_shownIndex; // by table-model row: its index in m_shown, -1 when filtered out
    int m_focusedRecord = -1;
    int m_focusedRow = -1;
    int m_topCard = 0;
    grid::TSelectionOrder m_selection;
    int m_anchorRecord = -1;
    int m_dragRow = -1; // the row whose caption is being dragged
    QPointer<QWidget> m_editor;
    QPersistentModelIndex m_editIndex;
    bool m_insertSeen = false;

    TcxCardArea* m_area;
    mutable std::vector<TCardPlace> m_places;
    mutable bool m_layoutDirty = true;
    mutable bool m_valuesDirty = true;
    mutable std::vector<int> m_valueWidths; // by row: pixels of its widest value, 0 for texts
    mutable int m_layoutWidth = 300;        // the card width laid out: the option, or wider

    const gui::TcxStyleSheet* m_sheet = nullptr;
};
