#pragma once
// TBaseLayoutView: the view base for every screen built in code. It gives a TBaseView a
// client-filling layout control, one place for subclasses to build their content
// (BuildView, run once while the view initialises) and two focus operations; its plug-in
// manager places the controls and buttons of plug-in operations into the view's layout.

#include "framework/App_Common/views/BaseView.h"
#include "framework/App_Common/views/BaseViewPluginManager.h"

#include "platform/widgets/layout/LayoutControl.h"

#include <QPointer>

class TBaseLayoutView : public TBaseView
{
    Q_OBJECT
public:
    explicit TBaseLayoutView(QObject* AOwner = nullptr);
    ~TBaseLayoutView() override;

    TdxLayoutControl* ViewLayout() const { return m_viewLayout; }
    bool IsEmbedded() const { return m_isEmbedded; }
    // Embedded views (inside other views) use the embedded page look.
    void SetIsEmbedded(bool AValue);

    // After the current event: focuses the first control with a tab stop in the layout.
    virtual void FocusFirstControl();
    // After the current event: moves the focus on as Tab would.
    virtual void FocusNextControl();
    // Tab moves through the layout's controls in layout order, as the layout shows them.
    void ApplyLayoutTabOrder();

protected:
    // Creates the layout control and runs BuildView inside one layout update, which ends
    // also when BuildView raises.
    void DoInitView() override;
    virtual void BuildView() {}
    TBaseViewPluginManager* CreatePluginManager() override;
    // A key press no control of the view took is offered to the views embedded in it.
    void keyPressEvent(QKeyEvent* event) override;
    // Client-aligned: the layout control fills the view; otherwise it keeps its own size
    // at the top left.
    void SetViewLayoutClientAligned(bool AValue);
    bool ViewLayoutClientAligned() const { return m_viewLayoutClientAligned; }

private:
    QPointer<TdxLayoutControl> m_viewLayout;
    bool m_isEmbedded = false;
    bool m_viewLayoutClientAligned = false;
};

// Places each accepted plug-in into the host's GetPluginGroup(operation), else PluginGroup(): a
// control plug-in (attribute "PluginControl") is asked for its control with
// iOperationCommand_PluginControl and the host view's handle, and answers with the
// control's handle; the control goes into a pop-up edit ("PluginPopup", default true) or
// into the group itself. Any other plug-in becomes a drop-down operation button.
class TBaseLayoutViewPluginManager : public TBaseViewPluginManager
{
    Q_OBJECT
public:
    explicit TBaseLayoutViewPluginManager(QObject* AOwner = nullptr) : TBaseViewPluginManager(AOwner) {}

    void PluginOperation(TBaseOperation* AOperation) override;

    TdxLayoutGroup* PluginGroup() const { return m_pluginGroup; }
    void SetPluginGroup(TdxLayoutGroup* AGroup) { m_pluginGroup = AGroup; }

private:
    QPointer<TdxLayoutGroup> m_pluginGroup;
};
