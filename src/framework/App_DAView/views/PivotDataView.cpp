/*
 * Shows a data's table as a pivot grid that the DevExpress module builds when it is present.
 * BuildControls creates the grid only once, places it to fill the content group and shows the
 * period group. SetViewData relies on that grid existing: it removes all fields and unbinds the
 * grid before the base class binds the new data. Exporting hands the grid to the same module.
 */
#include "framework/App_DAView/views/PivotDataView.h"

#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/dataaccess/DADataTable.h"

TCustomDataViewClass PivotDataViewClass()
{
    return DataViewClassOf<TPivotDataView>();
}

TPivotDataView::TPivotDataView(QObject* AOwner) : TCustomDataView(AOwner) {}

void TPivotDataView::BuildControls()
{
    TCustomDataView::BuildControls();
    // A second call keeps the existing grid and layout item, so the grid is never created twice.
    if (m_pivotGrid)
        return;
    m_pivotGrid = new TcxDBPivotGrid(this);
    m_pivotLayoutItem = ContentGroup()->CreateItem(m_pivotGrid);
    m_pivotLayoutItem->SetAlignHorz(ahClient);
    m_pivotLayoutItem->SetAlignVert(avClient);
    PeriodGroup()->SetVisible(true);
}

void TPivotDataView::SetViewData(TCustomData* AData)
{
    // Fields and data source are cleared even when AData is nil, so no fields of the previous data
    // remain.
    m_pivotGrid->DeleteAllFields();
    m_pivotGrid->SetDataSource(nullptr);
    TCustomDataView::SetViewData(AData);
    if (AData && DevExpress)
        DevExpress->BuildPivotGrid(m_pivotGrid, AData->Source());
}

bool TPivotDataView::CanExport()
{
    return ViewData() && ViewData()->Table()->Active();
}

void TPivotDataView::DataExport()
{
    if (DevExpress)
        DevExpress->ExportPivot(*m_pivotGrid);
}
