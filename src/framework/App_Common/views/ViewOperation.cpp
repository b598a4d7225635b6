/*
 * Ties an operation to one view that is made lazily. GetView builds it from the stored class or
 * from an overridden GetViewClass, and the view reports its own destruction back through
 * ViewDestroyed.
 */
#include "framework/App_Common/views/ViewOperation.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/views/BaseView.h"

TViewOperation::TViewOperation(const QString& AID, const TBaseViewClass& AViewClass, TOperations* AOwner)
    : TBaseOperation(AID, AOwner), m_viewClass(AViewClass)
{
}

TViewOperation::~TViewOperation()
{
    if (TBaseView* view = m_view) {
        m_view = nullptr;
        view->m_operation = nullptr; // the view must not call back into a dying operation
        delete view;
    }
}

void TViewOperation::SetViewClass(const TBaseViewClass& AViewClass)
{
    if (TBaseView* view = m_view) {
        m_view = nullptr;
        // The view's destructor calls ViewDestroyed; m_view is already null by then, so that call
        // changes nothing.
        delete view;
    }
    m_viewClass = AViewClass;
}

TBaseView* TViewOperation::GetView()
{
    if (m_view)
        return m_view;
    // The stored class wins; GetViewClass is asked only when none is stored, which lets a subclass
    // supply one.
    TBaseViewClass cls = m_viewClass;
    if (!cls)
        cls = GetViewClass();
    if (!cls)
        throw rtl::Exception(QStringLiteral("没有设置TBaseViewClass"));
    TBaseView* view = cls.Create(ApplicationOwner());
    m_view = view;
    view->SetOperation(this);
    view->SetCaption(Caption());
    return view;
}

void TViewOperation::ViewDestroyed(TBaseView* view)
{
    if (m_view == view)
        m_view = nullptr;
}

rtl::Variant TViewOperation::DoExecute(int CommandID, const rtl::VariantArray& Param)
{
    // With no view yet and the core quitting or ending, the command returns empty instead of
    // building a window.
    if (!m_view && AppCore && (AppCore->State() == asAskQuit || AppCore->State() == asEnding))
        return {};
    return GetView()->DoExecute(CommandID, Param);
}
