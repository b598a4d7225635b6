#pragma once
// The tree list: a self-referencing table shown as a tree (each record under the record its
// parent field names), with columns of the table's fields, editors in the cells, an
// indicator, a footer and group footers with summaries, and the Chinese header and footer
// menus. Cells are painted through one delegate; the only editor widget is the one open.

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DATableModel.h"
#include "platform/grid/GridSummary.h"
#include "platform/grid/GridTreeModel.h"
#include "platform/gui/GridExport.h"
#include "platform/gui/Styles.h"
#include "platform/widgets/dbeditors/EditDelegate.h"
#include "platform/widgets/gridbase/GridHooks.h"

#include <QMenu>
#include <QPalette>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QTreeView;
class TcxDBTreeList;
class TcxTreeListView;
class TcxTreeListDelegate;
class TcxTreeListIndicator;
class TcxTreeListFooter;

namespace da {
class TDADataSource;
class TDADataTable;
class TDATableModel;
} // namespace da

struct TcxTreeListColumnOptions
{
    bool Editing = true;
    bool Focusing = true;
    bool Sorting = true;
};

struct TcxTreeListColumnStyles
{
    const gui::TcxStyle* Content = nullptr;
    const gui::TcxStyle* Footer = nullptr;
};

struct TcxTreeListSummary
{
    grid::TSummaryKind Kind = grid::TSummaryKind::skNone;
    QString Format;
};

class TcxDBTreeListColumn
{
public:
    explicit TcxDBTreeListColumn(TcxDBTreeList* treeList) : m_treeList(treeList) {}

    TcxDBTreeList* TreeList() const { return m_treeList; }
    int Index() const;

    QString FieldName() const { return m_fieldName; }
    void SetFieldName(const QString& name);
    // The field's display label when no caption was set.
    QString Caption() const;
    void SetCaption(const QString& caption);
    Qt::Alignment CaptionAlignment() const { return m_captionAlignment; }
    void SetCaptionAlignment(Qt::Alignment alignment);
    int Width() const { return m_width; }
    void SetWidth(int width);
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    // Changed in place: call Changed.
    TcxTreeListColumnOptions& Options() { return m_options; }
    const TcxTreeListColumnOptions& Options() const { return m_options; }
    TcxTreeListColumnStyles& Styles() { return m_styles; }
    const TcxTreeListColumnStyles& Styles() const { return m_styles; }
    void Changed();

    TcxCustomEditProperties* Properties() const { return m_properties.get(); }
    void SetProperties(std::unique_ptr<TcxCustomEditProperties> properties);

    TcxTreeListSummary FooterSummary() const { return m_footer; }
    void SetFooterSummary(grid::TSummaryKind kind, const QString& format = {});
    TcxTreeListSummary GroupFooterSummary() const { return m_groupFooter; }
    void SetGroupFooterSummary(grid::TSummaryKind kind, const QString& format = {});

    // The model column of the field; -1 when the table lacks it.
    int Column() const;

private:
    friend class TcxDBTreeList; // takes the width the user drags
    TcxDBTreeList* m_treeList;
    QString m_fieldName;
    QString m_caption;
    Qt::Alignment m_captionAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    int m_width = 80;
    bool m_visible = true;
    TcxTreeListColumnOptions m_options;
    TcxTreeListColumnStyles m_styles;
    std::shared_ptr<TcxCustomEditProperties> m_properties;
    TcxTreeListSummary m_footer;
    TcxTreeListSummary m_groupFooter;
};

struct TcxTreeListOptionsView
{
    bool Footer = false;
    bool GroupFooters = false;
    bool ColumnAutoWidth = false;
    bool CellAutoHeight = false;
    bool Indicator = false;
    int IndicatorWidth = 24;
    bool ShowRoot = true; // root lines and buttons
    TcxGridShowEditButtons ShowEditButtons = gsebForFocusedRecord;
};

struct TcxTreeListOptionsData
{
    bool Editing = false;
    bool Deleting = false;
    bool Inserting = false;
};

struct TcxTreeListOptionsSelection
{
    bool HideSelection = true; // false: the selection stays visible without the focus
    bool MultiSelect = false;
};

struct TcxTreeListOptionsBehavior
{
    bool FocusCellOnCycle = true; // moving past the last cell goes to the next node's first
    bool GoToNextCellOnEnter = true;
};

struct TcxTreeListOptionsCustomizing
{
    bool RowSizing = false;
    bool ColumnCustomizing = true; // the quick column menu in the corner
    bool SimpleCustomizeBox = true;
};

struct TcxTreeListPopupMenus
{
    bool ColumnHeaderMenu = false;
    bool FooterMenu = false;
    bool GroupFooterMenu = false;
};

class TcxDBTreeList : public QWidget, public gui::IcxStyleListener
{
    Q_OBJECT
public:
    explicit TcxDBTreeList(QWidget* parent = nullptr);
    ~TcxDBTreeList() override;

    // ---- Data ----
    da::TDADataSource* DataSource() const { return m_dataSource; }
    da::TDADataTable* DataTable() const;
    void SetDataSource(da::TDADataSource* source);
    // The key field ("KeyFieldNames", its first name) and the parent field.
    QString KeyField() const { return m_keyField; }
    QString ParentField() const { return m_parentField; }
    void SetKeyField(const QString& name);
    void SetParentField(const QString& name);
    da::TDATableModel* TableModel() const { return m_tableModel.get(); }
    grid::TGridTreeModel* TreeModel() const { return m_treeModel.get(); }
    TcxEditDelegate* EditDelegate() const { return m_editDelegate.get(); }
    QTreeView* View() const;

    void BeginUpdate();
    void EndUpdate();
    bool IsUpdateLocked() const { return m_updateCount > 0; }

    // ---- Columns ----
    TcxDBTreeListColumn* CreateColumn();
    int ColumnCount() const { return int(m_columns.size()); }
    TcxDBTreeListColumn* Columns(int index) const { return m_columns[std::size_t(index)].get(); }
    TcxDBTreeListColumn* ColumnByFieldName(const QString& fieldName) const;
    int IndexOfColumn(const TcxDBTreeListColumn* column) const;
    void DeleteAllColumns();
    // Visible columns in display order.
    std::vector<TcxDBTreeListColumn*> VisibleColumns() const;
    TcxDBTreeListColumn* FocusedColumn() const;
    void ApplyBestFit(TcxDBTreeListColumn* column);

    // ---- Options (changed in place: call LayoutChanged) ----
    TcxTreeListOptionsView& OptionsView() { return m_optionsView; }
    TcxTreeListOptionsData& OptionsData() { return m_optionsData; }
    TcxTreeListOptionsSelection& OptionsSelection() { return m_optionsSelection; }
    TcxTreeListOptionsBehavior& OptionsBehavior() { return m_optionsBehavior; }
    TcxTreeListOptionsCustomizing& OptionsCustomizing() { return m_optionsCustomizing; }
    TcxTreeListPopupMenus& PopupMenus() { return m_popupMenus; }
    void LayoutChanged();
    // Rows are this high (0: from the font); the user sets it by dragging an indicator edge.
    int DefaultRowHeight() const { return m_rowHeight; }
    void SetDefaultRowHeight(int height);
    int RowHeight() const;

    // ---- Nodes ----
    void FullExpand();
    void FullCollapse();
    // Each first-level node expanded, deeper ones collapsed.
    void ExpandFirstLevel();
    // The focused record (table-model row); -1 when none.
    int FocusedRecord() const;
    bool SetFocusedRecord(int record);
    // Enter's move: the next focusable cell, cycling into the next node.
    bool FocusNextCell();
    bool CanEditCell(const QModelIndex& treeIndex) const;
    // Selected records (table-model rows), top to bottom.
    std::vector<int> SelectedRecords() const;

    // ---- Menus and customisation ----
    // Built on request so tests and scripts can read the entries.
    QMenu* HeaderMenu(TcxDBTreeListColumn* column);
    QMenu* FooterMenu(TcxDBTreeListColumn* column, bool groupFooter);
    QMenu* QuickCustomizationMenu();
    QWidget* ColumnChooser();
    void ShowColumnChooser();

    // ---- Hooks ----
    TcxCellDecorationChain& CellDecorations() { return m_cellDecorations; }
    TcxEditKeyChain& EditKeyHandlers() { return m_editKeyHandlers; }
    std::function<void(QObject* sender)> OnFocusedNodeChanged;

    // ---- Export: the visible columns; every node depth first, expanded or not, each
    // parent's group footer after its children when they show, then the footer ----
    // (A source object of its own: the export's column count is not the tree's.)
    const gui::IExportSource& ExportSource() const;
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption) { m_caption = caption; }

    // ---- Styles ----
    QObject* StyleListenerObject() override { return this; }
    void ClearStyleAssignments() override;
    void ApplyStyleSheet(const gui::TcxStyleSheet* sheet) override;
    const gui::TcxStyleSheet* StyleSheet() const { return m_sheet; }
    const gui::TcxStyle* SheetStyle(gui::TcxStyleElement element) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A column narrower than its footer text widens to it when the tree first shows.
    void showEvent(QShowEvent* event) override;

private:
    friend class TcxDBTreeListColumn;
    friend class TcxTreeListView;
    friend class TcxTreeListDelegate;
    friend class TcxTreeListIndicator;
    friend class TcxTreeListFooter;

    class TExportSource;
    void Rebind();
    void ColumnsChanged();
    void SummariesChanged();
    void SyncColumnOrderFromHeader();
    void CurrentRecordChanged(int record);
    void TreeCurrentChanged(const QModelIndex& current);
    TcxDBTreeListColumn* ColumnOfModelColumn(int column) const;
    void WatchEditor(QWidget* editor);
    bool EditorKey(QWidget* editor, QKeyEvent* key);

    QPointer<da::TDADataSource> m_dataSource;
    QString m_keyField, m_parentField;
    std::unique_ptr<da::TDATableModel> m_tableModel;
    std::unique_ptr<grid::TGridTreeModel> m_treeModel;
    std::unique_ptr<TcxEditDelegate> m_editDelegate;
    std::vector<std::unique_ptr<TcxDBTreeListColumn>> m_columns;
    int m_updateCount = 0;
    bool m_applyingColumns = false;

    TcxTreeListOptionsView m_optionsView;
    TcxTreeListOptionsData m_optionsData;
    TcxTreeListOptionsSelection m_optionsSelection;
    TcxTreeListOptionsBehavior m_optionsBehavior;
    TcxTreeListOptionsCustomizing m_optionsCustomizing;
    TcxTreeListPopupMenus m_popupMenus;
    int m_rowHeight = 0;

    TcxTreeListView* m_view;
    TcxTreeListDelegate* m_delegate;
    TcxTreeListIndicator* m_indicator;
    TcxTreeListFooter* m_footer;
    QPointer<QMenu> m_menu;
    QPointer<QWidget> m_chooser;

    TcxCellDecorationChain m_cellDecorations;
    TcxEditKeyChain m_editKeyHandlers;

    QString m_caption;
    std::unique_ptr<TExportSource> m_exportSource;

    const gui::TcxStyleSheet* m_sheet = nullptr;
    QPalette m_viewPalette, m_headerPalette;
    bool m_palettesSaved = false;
};
