#pragma once
// TcxDBPivotGrid: a cross table of the table behind a data source. Pivot fields stand in
// four areas (filter, row, column, data); each area has a header bar of field buttons that
// can be dragged to another area or to another place in the same one, which recalculates
// the cross table. The filter button of a field button drops down the field's values to
// choose which records count. Figures come from grid::TPivotEngine through
// grid::TPivotTableModel, with row and column grand totals and subtotals. The grid exports
// as a grid does (IExportSource) and follows the pivot style sheet (IcxStyleListener).

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DATableModel.h"
#include "platform/grid/PivotEngine.h"
#include "platform/gui/GridExport.h"
#include "platform/gui/Styles.h"

#include <QFrame>
#include <QPalette>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QTableView;
class TcxDBPivotGrid;
class TcxPivotGridAreaBar;

namespace da {
class TDADataSource;
class TDADataTable;
class TDATableModel;
} // namespace da

using TcxPivotGridFieldArea = grid::TPivotArea;
using TcxPivotGridSummaryType = grid::TPivotSummaryType;

class TcxDBPivotGridField
{
public:
    explicit TcxDBPivotGridField(TcxDBPivotGrid* grid) : m_grid(grid) {}

    QString FieldName() const { return m_fieldName; }
    void SetFieldName(const QString& name);
    // The button's text; the field's display label while empty.
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    QString DisplayText() const;
    // A new area puts the field last in it.
    TcxPivotGridFieldArea Area() const { return m_area; }
    void SetArea(TcxPivotGridFieldArea area);
    // Position among the fields of its area (hidden ones included), from 0.
    int AreaIndex() const { return m_areaIndex; }
    void SetAreaIndex(int index);
    TcxPivotGridSummaryType SummaryType() const { return m_summary; }
    void SetSummaryType(TcxPivotGridSummaryType type);
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    // The values (display texts) whose records count; empty counts every record.
    const QSet<QString>& FilterValues() const { return m_filter; }
    void SetFilterValues(const QSet<QString>& values);
    // The distinct values of the field in the table: the filter drop-down's choices.
    QStringList Values() const;
    int Index() const;

private:
    friend class TcxDBPivotGrid;
    TcxDBPivotGrid* m_grid;
    QString m_fieldName, m_caption;
    TcxPivotGridFieldArea m_area = TcxPivotGridFieldArea::faFilter;
    int m_areaIndex = 0;
    TcxPivotGridSummaryType m_summary = TcxPivotGridSummaryType::stSum;
    bool m_visible = true;
    QSet<QString> m_filter;
};

class TcxDBPivotGrid : public QWidget, public gui::IExportSource, public gui::IcxStyleListener
{
    Q_OBJECT
public:
    explicit TcxDBPivotGrid(QWidget* parent = nullptr);
    ~TcxDBPivotGrid() override;

    da::TDADataSource* DataSource() const { return m_dataSource; }
    da::TDADataTable* DataTable() const;
    void SetDataSource(da::TDADataSource* source);
    QString KeyFieldNames() const { return m_keyFieldNames; }
    void SetKeyFieldNames(const QString& names) { m_keyFieldNames = names; }

    // Nested; the grid recalculates once, when the outermost EndUpdate runs.
    void BeginUpdate();
    void EndUpdate();
    bool IsUpdateLocked() const { return m_updateCount > 0; }

    TcxDBPivotGridField* CreateField();
    // One field per table field, in table order: named, captioned and visible as the field,
    // in the filter area, summed.
    void CreateAllFields();
    int FieldCount() const { return int(m_fields.size()); }
    TcxDBPivotGridField* Fields(int index) const { return m_fields[std::size_t(index)].get(); }
    TcxDBPivotGridField* FieldByName(const QString& fieldName) const;
    void DeleteAllFields();
    // The visible and hidden fields of an area by AreaIndex.
    std::vector<TcxDBPivotGridField*> FieldsInArea(TcxPivotGridFieldArea area) const;
    // What dropping a field button does: the field goes to the area at that position.
    void MoveField(TcxDBPivotGridField* field, TcxPivotGridFieldArea area, int areaIndex);

    const grid::TPivotTotalsOptions& OptionsView() const { return m_model->TotalsOptions(); }
    void SetOptionsView(const grid::TPivotTotalsOptions& options) { m_model->SetTotalsOptions(options); }

    // The filter drop-down of a field: its values to tick; closing it with OK sets the filter.
    QWidget* ShowFilterPopup(TcxDBPivotGridField* field);

    const grid::TPivotTableModel& Model() const { return *m_model; }
    QTableView* TableView() const { return m_table; }
    TcxPivotGridAreaBar* AreaBar(TcxPivotGridFieldArea area) const;
    // Recalculates now (the grid does it by itself after every change).
    void Recalculate();

    // Export: the row fields' columns (one for the row headers when there are none), then
    // the value columns; key rows are data, subtotals group summaries, the total row the footer.
    void SetCaption(const QString& caption) { m_caption = caption; }
    QString Caption() const override;
    int ColumnCount() const override;
    gui::TExportColumn Column(int column) const override;
    int RowCount() const override;
    gui::TExportRow Row(int row) const override;

    // Style sheet: content, background, column and row headers, totals.
    QObject* StyleListenerObject() override { return this; }
    void ClearStyleAssignments() override;
    void ApplyStyleSheet(const gui::TcxStyleSheet* sheet) override;
    const gui::TcxStyleSheet* StyleSheet() const { return m_sheet; }
    // The total cells' background (invalid: the view's own).
    QColor TotalColor() const { return m_totalColor; }

private:
    friend class TcxDBPivotGridField;
    void Changed(bool relayout);
    void Renumber(TcxPivotGridFieldArea area, TcxDBPivotGridField* last = nullptr);
    void FillAreaBars();
    int RowHeaderColumns() const;

    QPointer<da::TDADataSource> m_dataSource;
    QString m_keyFieldNames;
    QString m_caption;
    int m_updateCount = 0;
    bool m_pending = false;
    std::vector<std::unique_ptr<TcxDBPivotGridField>> m_fields;
    std::unique_ptr<da::TDATableModel> m_tableModel;
    grid::TPivotTableModel* m_model = nullptr;

    QTableView* m_table = nullptr;
    std::vector<TcxPivotGridAreaBar*> m_bars; // by TPivotArea
    const gui::TcxStyleSheet* m_sheet = nullptr;
    QPalette m_tablePalette, m_horizontalPalette, m_verticalPalette;
    QColor m_totalColor;
};

// The header bar of one area: its field buttons, and the drop target for field buttons.
class TcxPivotGridAreaBar : public QFrame
{
    Q_OBJECT
public:
    TcxPivotGridAreaBar(TcxDBPivotGrid* grid, TcxPivotGridFieldArea area, QWidget* parent);
    TcxPivotGridFieldArea Area() const { return m_area; }
    void Fill(const std::vector<TcxDBPivotGridField*>& fields);
    // The field buttons' texts, in order.
    QStringList ButtonTexts() const;
    // The area index a drop at x (bar coordinates) takes.
    int IndexAt(int x) const;
    static QString MimeType();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    TcxDBPivotGrid* m_grid;
    TcxPivotGridFieldArea m_area;
    QLabel* m_prompt;
    std::vector<QWidget*> m_buttons;
};

// A field's button in an area bar; dragging it carries the field to another place.
class TcxPivotGridFieldButton : public QToolButton
{
    Q_OBJECT
public:
    TcxPivotGridFieldButton(TcxDBPivotGridField* field, QWidget* parent);
    TcxDBPivotGridField* Field() const { return m_field; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    TcxDBPivotGridField* m_field;
    QPoint m_pressAt;
};

// Data cells: totals on the style sheet's total colour, grand totals in bold.
class TcxPivotGridCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TcxPivotGridCellDelegate(TcxDBPivotGrid* grid);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    TcxDBPivotGrid* m_grid;
};
