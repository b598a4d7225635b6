#pragma once
// TPivotDataView: a table as a pivot grid for statistics. Read only (no insert, edit or
// delete, no pop-up menu); the period edits show, since statistics are asked for a period;
// exporting needs only an open table.

#include "framework/App_DAView/views/CustomDataView.h"

#include "platform/widgets/pivotgrid/PivotGrid.h"

#include <QPointer>

class TPivotDataView : public TCustomDataView
{
    Q_OBJECT
public:
    explicit TPivotDataView(QObject* AOwner = nullptr);

    TcxDBPivotGrid* PivotGrid() const { return m_pivotGrid; }
    TdxLayoutItem* PivotLayoutItem() const { return m_pivotLayoutItem; }

    // Binding nil leaves the pivot grid empty.
    void SetViewData(TCustomData* AData) override;
    bool CanInsert() override { return false; }
    bool CanEdit() override { return false; }
    bool CanDelete() override { return false; }
    // A data is bound and its table is open; the exporting switch is not asked.
    bool CanExport() override;
    void DataExport() override;

protected:
    void BuildControls() override;
    void BuildPopupMenu() override {}

private:
    QPointer<TcxDBPivotGrid> m_pivotGrid;
    TdxLayoutItem* m_pivotLayoutItem = nullptr;
};
