#pragma once
// TBaseView: the base of every window an operation opens. It knows its operation, answers
// commands through DoExecute, owns its view actions and can host plug-in operations of
// other modules (those whose flag shares a bit with GetPluginFlag()).
//
// Make views with CreateView<T>(owner): it builds the empty form and then runs DoInitView
// on the complete object (a C++ constructor cannot reach a subclass's override).

#include "framework/App_Common/Action.h"
#include "framework/App_Common/BaseOperation.h"
#include "framework/App_Common/views/BaseViewClass.h"
#include "framework/App_Common/views/BaseViewPluginManager.h"

#include "platform/rtl/Variant.h"

#include <QKeySequence>
#include <QPointer>
#include <QWidget>

class TViewOperation;
class TdxLayoutGroup;

enum TViewState { vsShowing, vsHiding };

// The long-lived owner of views made by view operations: the application object.
QObject* ApplicationOwner();

class TBaseView : public QWidget
{
    Q_OBJECT
public:
    // A widget owner makes the view its own window (freed with it); any other QObject owner
    // frees the view when it goes.
    explicit TBaseView(QObject* AOwner = nullptr);
    ~TBaseView() override;

    // Runs DoInitView once; CreateView calls it.
    void InitView();

    TBaseOperation* Operation() const { return m_operation; }
    virtual void SetOperation(TBaseOperation* AOperation);
    // Command iOperationCommand_Default asks the main view to show this view; others do nothing here.
    virtual rtl::Variant DoExecute(int CommandID, const rtl::VariantArray& Param = {});
    virtual int GetPluginFlag() { return 0; }
    // The layout group that receives the controls and buttons of AOperation, the plug-in
    // being placed (layout views); a view may place plug-ins by their attributes.
    virtual TdxLayoutGroup* GetPluginGroup(TBaseOperation* AOperation) { return nullptr; }
    virtual QString GetImageName();
    virtual bool GetFreeOnClose() { return true; }
    virtual void DoViewShow() {}
    virtual void DoViewHide() {}
    // Offers the key to the visible views embedded in this one, depth first; true once one takes it.
    virtual bool DoShortCut(const QKeySequence& key);
    // Whether the key runs one of this view's enabled actions (running it), else DoShortCut.
    bool IsShortCut(const QKeySequence& key);

    TActionList* ViewActions();                 // made on first read
    void SetViewActions(TActionList* AActions); // frees the current list first
    QString ImageName() { return GetImageName(); }
    bool FreeOnClose() { return GetFreeOnClose(); }
    QString HelpContent() const { return m_helpContent; }
    void SetHelpContent(const QString& v) { m_helpContent = v; }
    TViewState State() const { return m_state; }
    void SetState(TViewState v) { m_state = v; }
    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString& v) { setWindowTitle(v); }
    TBaseViewPluginManager* PluginManager() const { return m_pluginManager; }

    // A new action owned by the view and listed in ViewActions.
    TAction* BuildAction(const QString& ACaption, const QString& AImageName, const QString& AHint,
                         TNotifyEvent AOnUpdate, TNotifyEvent AOnExecute, const QKeySequence& AShortCut = {},
                         int ATag = 0);

    // Width and height from AppCore->IniFile(), section = the class name.
    void LoadDialogSize(int ADefaultWidth, int ADefaultHeight);
    void SaveDialogSize();
    QString ClassName() const { return QString::fromLatin1(metaObject()->className()); }

protected:
    // Actions added to the view take their shortcuts only while the focus is inside the
    // view, so a view in a background tab does not answer them.
    void actionEvent(QActionEvent* event) override;
    // Builds the view's controls; subclasses call the base first.
    virtual void DoInitView();
    virtual TBaseViewPluginManager* CreatePluginManager();

private:
    friend class TViewOperation;
    friend class TBaseViewOwnerLink;

    QPointer<TBaseOperation> m_operation;
    QPointer<TActionList> m_viewActions;
    QPointer<TBaseViewPluginManager> m_pluginManager;
    QString m_helpContent;
    TViewState m_state = vsHiding;
    bool m_initialized = false;
    QObject* m_ownerLink = nullptr; // frees the view with a non-widget owner
};

template <class T> T* CreateView(QObject* AOwner)
{
    T* view = new T(AOwner);
    try {
        view->InitView();
    } catch (...) {
        // A view whose building raised is never handed out: free it before the error goes on.
        delete view;
        throw;
    }
    return view;
}
