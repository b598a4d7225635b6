#pragma once
// The concrete grid data views: a table view (the class of almost every module list), a
// card view and a chart view. Each creates its kind of grid view and builds it with the
// view builder of that kind; the table view adds printing of the selected records, the
// visible-field list and grid row multi-selection.

#include "framework/App_DAView/views/CustomGridDataView.h"

#include "platform/rtl/Variant.h"

class TcxGridDBBandedTableView;
class TcxGridDBCardView;
class TcxGridDBChartView;

class TTableGridDataView : public TCustomGridDataView
{
    Q_OBJECT
public:
    explicit TTableGridDataView(QObject* AOwner = nullptr);
    ~TTableGridDataView() override;

    TcxGridDBTableView* TableView() const { return TableLikeView(); }
    TcxGridDBDataController* GetDataController() override;

    // Prints every selected record (the focused one when none is selected) through the
    // print handler: the first with the report dialog, the others with that choice; of
    // consecutive records of one "ReporterGroupField" value only the first. A pending edit
    // is saved first; without a current record nothing is printed.
    void DataPrint() override;
    // Exactly the named fields' columns show (whole names, trimmed, ignoring case; ";" or ",").
    void SetVisibleFields(const QString& AFieldNames) override;
    void SaveViewLayout(rtl::TIniFile* AIniFile) override;
    void RestoreViewLayout(rtl::TIniFile* AIniFile) override;

    // Row multi-selection by the grid (independent of MultiSelectField).
    void EnableMultiSelect();
    void DisableMultiSelect();

protected:
    TcxCustomGridView* CreateGridView() override;
    void BuildGridItems(TCustomData* AData) override;
    void ClearGridItems() override;

private:
    void PrintSelectedRecord();

    rtl::Variant m_groupValue;
    bool m_groupValueSet = false;
};

// The table view's behaviour over a banded table view, except for printing and the
// visible-field list (the base class's); restored column widths above 1000 become 100.
class TBandGridDataView : public TCustomGridDataView
{
    Q_OBJECT
public:
    explicit TBandGridDataView(QObject* AOwner = nullptr);
    ~TBandGridDataView() override;

    TcxGridDBBandedTableView* BandView() const;
    TcxGridDBDataController* GetDataController() override;

    void SaveViewLayout(rtl::TIniFile* AIniFile) override;
    void RestoreViewLayout(rtl::TIniFile* AIniFile) override;

    void EnableMultiSelect();
    void DisableMultiSelect();

protected:
    TcxCustomGridView* CreateGridView() override;
    void BuildGridItems(TCustomData* AData) override;
    void ClearGridItems() override;
};

class TCardGridDataView : public TCustomGridDataView
{
    Q_OBJECT
public:
    explicit TCardGridDataView(QObject* AOwner = nullptr);
    ~TCardGridDataView() override;

    TcxGridDBCardView* CardView() const;

    // The card width under "CardWidth_" in the data's section.
    void SaveViewLayout(rtl::TIniFile* AIniFile) override;
    void RestoreViewLayout(rtl::TIniFile* AIniFile) override;

    bool InplaceEditing() const override;
    void SetInplaceEditing(bool AValue) override;
    void HookButtonColumns() override;

protected:
    TcxCustomGridView* CreateGridView() override;
    void HookGridView() override;
    void BuildGridItems(TCustomData* AData) override;
    void ClearGridItems() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    int FocusedRecordIndex() override;
    bool HasFocusedRecord() override;
    void MoveFocus(TNavigateAction ANavigateAction) override;
    void ClearGridSelection() override;
    void SelectFocusedRecord() override;
    int SelectedCount() override;
    std::vector<da::TBookmark> SelectedRecords() override;
    da::TDATableModel* GridTableModel() override;
    void ApplyViewFilter(const QString& AValue) override;
    // Card rows are no objects: the filter fields carry none, the card view finds its rows.
    QObject* ItemOfField(const QString&) override { return nullptr; }
    bool HasItemOfField(const QString& AFieldName) override;
    void SetItemEditing(const QString& AFieldName, bool AValue) override;
    bool ShowFocusedEditor() override;
};

class TChartGridDataView : public TCustomGridDataView
{
    Q_OBJECT
public:
    explicit TChartGridDataView(QObject* AOwner = nullptr);

    TcxGridDBChartView* ChartView() const;

    // Clears the series and data groups; with a data builds the chart and the filter fields.
    void SetViewData(TCustomData* AData) override;
    bool CanInsert() override { return false; }
    bool CanEdit() override { return false; }
    bool CanDelete() override { return false; }

protected:
    void BuildControls() override;
    // Only the export and query buttons.
    void BuildToolBar() override;
    TcxCustomGridView* CreateGridView() override;
    bool TableLike() const override { return false; }
    void HookGridView() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The grid data view class of a view type (table, band, card, chart); an empty class for others.
// GetDataViewClass answers with it when no other class was registered for the type.
TCustomDataViewClass GridDataViewClass(TDataViewType ADataViewType);
