#pragma once
// The insurance mappings of one charge item, shown in the item views' mapping panel. The view
// holds the shared insurance catalogue ("Pro_Base_FeeGYB") that its look-ups offer; the item view
// filters it to the current item's kind.

#include "client/OzyClient_Base/core/BaseGYB.h"
#include "framework/App_DAView/views/GridDataViews.h"

class TBaseItemGYBView : public TTableGridDataView
{
    Q_OBJECT
public:
    explicit TBaseItemGYBView(QObject* AOwner = nullptr);
    ~TBaseItemGYBView() override;

    TcdBaseItemYB* MapData() const { return m_mapData; }
    // The container's shared catalogue; nullptr before the view is built.
    TCustomData* CatalogueData() const { return m_catalogue; }
    TAction* StopAction() const { return m_stopAction; }

    // Opens the mappings of the master's current item.
    void DataQuery() override;

protected:
    void BuildView() override;
    void BuildActions() override;

private:
    TcdBaseItemYB* m_mapData = nullptr;
    QPointer<TCustomData> m_catalogue;
    TAction* m_stopAction = nullptr;
};
