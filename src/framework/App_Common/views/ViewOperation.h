#pragma once
// An operation that opens a view class, creating the view on first use.

#include "framework/App_Common/BaseOperation.h"
#include "framework/App_Common/views/BaseView.h"
#include "framework/App_Common/views/BaseViewClass.h"

#include <QPointer>

class TViewOperation : public TBaseOperation
{
    Q_OBJECT
public:
    explicit TViewOperation(const QString& AID, TOperations* AOwner = nullptr) : TBaseOperation(AID, AOwner)
    {
    }
    TViewOperation(const QString& AID, const TBaseViewClass& AViewClass, TOperations* AOwner = nullptr);
    ~TViewOperation() override; // frees the view

    virtual TBaseViewClass GetViewClass() { return m_viewClass; }
    // Frees the current view, then keeps the class.
    virtual void SetViewClass(const TBaseViewClass& AViewClass);
    // The view, made on first read (owner: the application object). Raises
    // "没有设置TBaseViewClass" when no class is known.
    virtual TBaseView* GetView();
    TBaseView* View() { return GetView(); }
    // The view when it exists, without making one.
    TBaseView* ExistingView() const { return m_view; }

protected:
    // While the program asks to quit or ends, no view is made; an existing one still answers.
    rtl::Variant DoExecute(int CommandID, const rtl::VariantArray& Param) override;

private:
    friend class TBaseView;
    void ViewDestroyed(TBaseView* view);

    TBaseViewClass m_viewClass;
    QPointer<TBaseView> m_view;
};
