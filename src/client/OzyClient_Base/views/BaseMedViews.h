#pragma once
// The drug price changes (pending changes carried out on the server by "立即执行") and the
// materials catalogue.

#include "framework/App_DAView/views/GridDataViews.h"

// Over "Base_Med_ChangePrice": a new change gets the user as "OpID" and "ChangeResult" "0"
// (pending); only pending changes may be edited or deleted.
class TBaseMedChangePriceView : public TTableGridDataView
{
    Q_OBJECT
public:
    explicit TBaseMedChangePriceView(QObject* AOwner = nullptr);
    ~TBaseMedChangePriceView() override;

    TCustomData* ChangeData() const { return m_data; }
    TAction* ExecuteAction() const { return m_executeAction; }

    bool CanEdit() override;
    bool CanDelete() override;
    // Runs "Pro_Base_Med_ChangePrice" through OzyBaseService: "RETURN_VALUE" 0 (no failed
    // change) shows "价格修改执行成功！", any other "价格修改执行失败！"; the list is read again.
    void ExecuteChanges();

protected:
    void BuildView() override;
    void BuildActions() override;

private:
    bool CurrentPending();

    TCustomData* m_data = nullptr;
    TAction* m_executeAction = nullptr;
};

// Over "Base_MaterialInfo": inserting, editing and deleting, with the filter box.
class TBaseMaterialView : public TTableGridDataView
{
    Q_OBJECT
public:
    explicit TBaseMaterialView(QObject* AOwner = nullptr);
    ~TBaseMaterialView() override;

protected:
    void BuildView() override;

private:
    TCustomData* m_data = nullptr;
};
