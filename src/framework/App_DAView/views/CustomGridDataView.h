#pragma once
// TCustomGridDataView: a data view whose content is a grid (TcxGrid with one level "数据").
// It adds what every list screen needs: a form view for editing one record, the grid's own
// filter for the filter edit, the multi-select toggle by a click on the check-box field, a
// loop over the selected rows, button columns, the grid's menus and the in-place editing
// that edit and insert switch on and the next action update switches off again.
//
// The kinds of grid view differ in what they are made of (a table view has a data
// controller, a card view keeps its own focus, selection and filter), so the base reaches
// the grid through a few protected virtual operations; each concrete view answers them for
// its kind. A banded view is a table view: its data view only creates its grid view and
// builds its columns (CreateGridView, BuildGridItems).

#include "framework/App_DAView/views/CustomDataView.h"
#include "framework/App_DAView/views/FormDataView.h"

#include "platform/dataaccess/DATypes.h"
#include "platform/rtl/Variant.h"

#include <QEvent>
#include <QMenu>
#include <QPointer>

#include <vector>

class TcxCustomGridView;
class TcxGrid;
class TcxGridDBDataController;
class TcxGridDBTableView;
class TcxGridPopupMenu;
class TdxLayoutItem;

namespace da {
class TDATableModel;
}

class TCustomGridDataView : public TCustomDataView
{
    Q_OBJECT
public:
    // The event the multi-select toggle posts to the view (the window message WM_USER + 1).
    static constexpr QEvent::Type ToggleSelectEvent = QEvent::Type(QEvent::User + 1);

    explicit TCustomGridDataView(QObject* AOwner = nullptr);
    ~TCustomGridDataView() override;

    TcxGrid* Grid() const { return m_grid; }
    TdxLayoutItem* GridLayoutItem() const { return m_gridLayoutItem; }
    TcxCustomGridView* GridView() const { return m_gridView; }
    // The grid view's data controller; nullptr for the kinds that have none.
    TcxGridDBDataController* DataController() { return GetDataController(); }
    // The grid's standard column-header menu (table-like views; nullptr otherwise) and the
    // group-row menu ("全部展开", "全部折叠").
    TcxGridPopupMenu* GridPopupMenu() const;
    QMenu* GridViewPopupMenu() const { return m_gridViewPopupMenu; }
    // Whether the grid's menus answer right clicks ("ShowGridPopupMenu").
    bool GridPopupMenuAttached() const { return m_gridPopupMenuAttached; }
    // Takes the grid's menus (header, group rows) off the grid, as "ShowGridPopupMenu" false
    // does; binding a data applies that attribute again.
    void DetachGridPopupMenu();
    TAction* FormViewAction() const { return m_formViewAction; }

    TFormDataViewClass FormViewClass() const { return m_formViewClass; }
    void SetFormViewClass(const TFormDataViewClass& AClass) { m_formViewClass = AClass; }
    // Made on first read; a window of its own, owned by this view.
    TFormDataView* FormView();
    bool UseFormForEditing() const { return m_useFormForEditing; }
    void SetUseFormForEditing(bool AValue) { m_useFormForEditing = AValue; }
    // The table attribute "OptionsData.Editing": in-place editing stays on.
    bool GridEditing() const { return m_gridEditing; }

    // Raised after the grid view's focused record changed (Sender: the grid view).
    TNotifyEvent OnFocusedRecordChanged;

    // Answers and operations of the data view -----------------------------------------------
    // Detaches the grid view and removes its items; binds; with a data builds the items with
    // the builder of the kind, hooks button items, lists the filter fields, restores the
    // layout and applies the grid attributes.
    void SetViewData(TCustomData* AData) override;
    // Also the grid view's in-place editing option.
    void SetAutoEdit(bool AValue) override;
    // Also ends in-place editing that edit or insert switched on, once the record is posted
    // or cancelled (the query action asks at every action update).
    bool CanQuery() override;
    bool CanEdit() override;
    bool CanDelete() override;
    bool HaveDataAfterFilter() override;
    void GoFirst() override;
    void GoNext() override;
    void GoPrior() override;
    void GoLast() override;
    void DataInsert() override;
    void DataEdit() override;
    bool DataDelete(bool AAskConfirm = true) override;
    void DataExport() override;
    void DataQuery() override;
    void BuildFilterFields() override;
    // Table-like views: the visible columns' fields, in column order, joined with ",".
    QString GetVisibleFields() override;
    void DoLocalFilter(const QString& AValue) override;
    void SaveViewLayout(rtl::TIniFile*) override {}
    void RestoreViewLayout(rtl::TIniFile*) override {}
    void SetFieldEditing(const QStringList& AFieldNames) override;

    // Calls AProc (Sender: ViewData) once per selected record, in selection order, with the
    // data's controls disabled; records gone since they were selected are skipped.
    void ForEachSelected(const TNotifyEvent& AProc);
    // One line per record: each named field's display text and a blank, "=", the key's
    // display text (ANameField is a comma list).
    void ExtractNameAndKeyValue(const QString& ANameField, const QString& AKeyField, rtl::TStrings* ADest);

    virtual TcxGridDBDataController* GetDataController() { return nullptr; }
    // Button-edit items get ColumnButtonClick as their button handler.
    virtual void HookButtonColumns();
    // The form view's navigation moves the grid.
    virtual void NavigateFormView(QObject* Sender, TNavigateAction ANavigateAction);
    // Shows the form view modally, then drops what it did not save.
    virtual void ShowFormView();
    // The "..." button of an item was pressed (Sender: the editor); empty here.
    virtual void ColumnButtonClick(QObject* Sender, int AButtonIndex);
    // A click on a cell: a left click on the multi-select field posts the toggle.
    virtual void SelectFieldChanged(const QString& AFieldName, Qt::MouseButton AButton);
    // "ShowGridPopupMenu", "OptionsData.Editing", "UseFormForEditing".
    virtual void ApplyGridAttributes();
    // Table-like views: the first visible column that can be focused and edited opens its editor.
    virtual void FocusFirstVisibleColumn();

    // The posted toggle's work: the multi-select field of the current record negated and
    // saved; a failure cancels the edit and raises again.
    void ToggleMultiSelectField();
    // Clears the selection and selects the focused record, when there is one.
    void SyncSelection();
    // What a right-button release does at a hit code (0 nothing, 104/105 group rows, 107 a
    // record cell; the codes of the table view).
    void GridMouseUp(Qt::MouseButton AButton, int AHitCode, const QPoint& AGlobalPos);

    // The grid view's in-place editing option.
    virtual bool InplaceEditing() const;
    virtual void SetInplaceEditing(bool AValue);

protected:
    void BuildControls() override;
    void BuildActions() override;
    bool event(QEvent* event) override;

    // The grid view of this kind (made once, by BuildControls).
    virtual TcxCustomGridView* CreateGridView() = 0;
    // Whether the view is table-like (everything but the chart): cell click, double click
    // and focused-record handlers.
    virtual bool TableLike() const { return true; }
    // Hooks clicks, double clicks, mouse releases and focus changes of the grid view.
    virtual void HookGridView();
    // The builder of the kind over the data's source.
    virtual void BuildGridItems(TCustomData*) {}
    // Detaches the grid view from its source and removes its items.
    virtual void ClearGridItems() {}

    // Grid access; the table-like defaults go through DataController().
    virtual int FocusedRecordIndex();
    // A focused record the grid shows (not one its filter hides).
    virtual bool HasFocusedRecord();
    virtual void MoveFocus(TNavigateAction ANavigateAction);
    virtual void ClearGridSelection();
    virtual void SelectFocusedRecord();
    virtual int SelectedCount();
    // Selected records, in selection order.
    virtual std::vector<da::TBookmark> SelectedRecords();
    virtual da::TDATableModel* GridTableModel();
    // The view filter over the loaded rows: rows where one of the listed fields contains
    // the text; an empty text shows every row.
    virtual void ApplyViewFilter(const QString& AValue);
    // The item that shows a field (a column); nullptr when there is none.
    virtual QObject* ItemOfField(const QString& AFieldName);
    // Whether the field has an item in the grid.
    virtual bool HasItemOfField(const QString& AFieldName) { return ItemOfField(AFieldName) != nullptr; }
    virtual void SetItemEditing(const QString& AFieldName, bool AValue);
    // Opens the editor of the focused item; false when it cannot.
    virtual bool ShowFocusedEditor();
    virtual void FocusGrid();

    // The grid view as a table view (table and banded views); nullptr for the other kinds.
    TcxGridDBTableView* TableLikeView() const;

    // Binds the form view to the data when it shows another, captions it and sizes it by
    // "Form.Width" and "Form.Height" (640 x 480).
    void PrepareFormView();
    // The common in-place editing rule of CanQuery: switched off once the record is posted
    // or cancelled, unless AutoEdit or the grid editing attribute keeps it on.
    void EndInplaceEditingWhenBrowsing();
    // Table-like views' column widths in the data's section of the settings: every column's
    // width by field name; a stored width above AMaxWidth (0: no limit) comes back as 100.
    void SaveColumnWidths(rtl::TIniFile* AIniFile);
    void RestoreColumnWidths(rtl::TIniFile* AIniFile, int AMaxWidth = 0);

    bool m_gridEditing = false;

private:
    TcxGrid* m_grid = nullptr; // a child of the view
    TdxLayoutItem* m_gridLayoutItem = nullptr;
    TcxCustomGridView* m_gridView = nullptr; // the grid's, which is the view's child
    QPointer<QMenu> m_gridViewPopupMenu;
    TAction* m_formViewAction = nullptr;
    TFormDataViewClass m_formViewClass;
    QPointer<TFormDataView> m_formView;
    bool m_useFormForEditing = false;
    bool m_gridPopupMenuAttached = true;
};
