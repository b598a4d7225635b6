#pragma once
// The charge-item catalogues: drugs and treatments in a banded grid over the active items of one
// sign ("显示全部" lists all of them), edited in the grid's form view, with the insurance mapping
// panel below the grid and, for drugs, the assignment to the pharmacies' stock lists.

#include "client/OzyClient_Base/core/BaseItems.h"
#include "framework/App_DAView/views/GridDataViews.h"

#include <functional>

class QCheckBox;
class QTabWidget;
class TBaseItemGYBView;

class TBaseItemInfoView : public TBandGridDataView
{
    Q_OBJECT
public:
    TBaseItemInfoView(QObject* AOwner, int AFeeSign, const QString& ALogicalName);
    ~TBaseItemInfoView() override;

    int FeeSign() const { return m_feeSign; }
    TcdBaseItemInfo* ItemData() const { return m_itemData; }
    QCheckBox* ShowAllBox() const { return m_showAll; }
    TAction* MapAction() const { return m_mapAction; }
    TAction* AssignAction() const { return m_assignAction; }
    // The mapping panel's view and its tabs; nullptr before the mapping is first shown.
    TBaseItemGYBView* GYBView() const { return m_gybView; }
    QTabWidget* MappingTabs() const { return m_mappingTabs; }

    // "医保平台对应": makes the mapping panel on first use, filters the catalogue to the current
    // item and brings the mapping tab to the front.
    void ShowMapping();
    // "分配到科室库存表": asks for the offices and puts every selected item on the stock list of
    // every ticked office. A failing call stops there with the server's error; the items
    // assigned before it stay assigned.
    void AssignItems();
    // The assignment proper: for each office in turn, every selected item, then "分配完成".
    void AssignToOffices(const QStringList& AOfficeIDs);

    // One assignment; by default the pharmacy service's stored procedure.
    std::function<void(int AFeeID, const QString& AOfficeID)> AssignItem;

protected:
    void BuildView() override;
    void BuildActions() override;

private:
    void FilterCatalogue();

    int m_feeSign;
    QString m_logicalName;
    TcdBaseItemInfo* m_itemData = nullptr;
    QCheckBox* m_showAll = nullptr;
    TAction* m_mapAction = nullptr;
    TAction* m_assignAction = nullptr;
    TBaseItemGYBView* m_gybView = nullptr;
    QTabWidget* m_mappingTabs = nullptr;
};

// Drugs ("Base_ItemMedicine", sign 1). After each save it tells the base service's plug-in slot
// whether a new drug was inserted or one was edited, with its "FeeID".
class TBaseItemMedicineView : public TBaseItemInfoView
{
    Q_OBJECT
public:
    explicit TBaseItemMedicineView(QObject* AOwner = nullptr);

protected:
    void BuildView() override;

private:
    bool m_inserting = false;
};

// Treatments ("Base_ItemTreatment", sign 2).
class TBaseItemTreatmentView : public TBaseItemInfoView
{
    Q_OBJECT
public:
    explicit TBaseItemTreatmentView(QObject* AOwner = nullptr);
};
