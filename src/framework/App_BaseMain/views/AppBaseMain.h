#pragma once
// TAppBaseMain: the framework's main window. It drives the application states from its own
// life (made: asBeginning, first shown: asRunning, closed: asAskQuit, freed: asEnding), keeps
// the window settings in section "Application" of the local settings file, builds a menu of
// the registered operations and keeps it in step with them, and shows views inside itself
// one at a time. ShowView only posts: the view is shown once the event loop delivers the
// call, so a caller reading ActiveView at once still sees the previous view.
//
// Make main windows with CreateMainForm<T>(): the form is built first and FormCreate then
// runs on the complete object, so the observers of asBeginning see the whole window.
// Subclasses call DestroyForm() first in their destructor for the same reason at asEnding.

#include "framework/App_Common/BaseOperation.h"
#include "framework/App_Common/Subject.h"
#include "framework/App_Common/views/BaseView.h"
#include "framework/App_Common/views/MainView.h"

#include <QAction>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <memory>

class QMenu;
class QMenuBar;
class QVBoxLayout;

class TAppBaseMain : public TMainView
{
    Q_OBJECT
public:
    explicit TAppBaseMain(QWidget* parent = nullptr);
    ~TAppBaseMain() override;

    // The second phase of construction; CreateMainForm calls it. Runs once.
    void InitForm();

    // The main-view contract.
    TSubject* ViewSubject() override { return m_viewSubject.get(); }
    TBaseView* ActiveView() override { return m_activeView; }
    QWidget* MainMenu() override;
    TActionList* ActionList() override { return m_actionList; }
    int ViewCount() override; // views in the view list
    void ShowView(TBaseView* View) override;
    void CloseView() override;
    void PreviousView() override { SelectPreviousView(); }
    void NextView() override { SelectNextView(); }
    void HideAllView() override { HideActiveView(); }
    void AddSideForm(TMainSide ASide, QWidget* AForm) override;
    void RemoveSideForm(QWidget* AForm) override;

    virtual void BuildOperationMenu();
    virtual void OperationChanged(TBaseOperation* Operation);
    // What the posted show call runs.
    virtual void DoShowView(TBaseView* View);
    // [Application] Left, Top, Width and Height are the inside of the window (without the
    // window manager's frame), read and written alike; a restored window is kept on the
    // screen with its title bar. A maximised window keeps its saved normal bounds.
    virtual void LoadWindowState();
    virtual void SaveWindowState();
    // Caption := the application title immediately followed by the application ID, then
    // " - " and AText when AText is not empty.
    virtual void SetCaptionText(const QString& AText);
    virtual void SetCaptionFromControl(QWidget* AControl);
    // Hides the active view and returns it (nullptr when there was none).
    virtual TBaseView* HideActiveView();
    virtual void SelectNextView();
    virtual void SelectPreviousView();

    QMenuBar* MainMenuBar() const { return m_mainMenu; }
    // The views shown so far, in the order of their first showing.
    QList<TBaseView*> Views() const;
    // The menu item built for an operation (nullptr when it has none).
    QAction* MenuItemOf(TBaseOperation* Operation) const;
    // "FirstOperation" as read from the settings.
    QString FirstOperation() const { return m_firstOperation; }
    TBaseOperation* LastItem() const { return m_lastItem; }
    // Whether the show-time steps have run (they run on the first show only).
    bool FormShown() const { return m_formShown; }

    // The application title as the class library's Application.Title gives it.
    static QString ApplicationTitle();

protected:
    virtual void FormCreate();
    // Runs on the first show only: a restored minimised window must not rebuild the menu
    // nor open the first operation again.
    virtual void FormShow();
    virtual void FormClose();
    virtual void FormDestroy();
    // Runs FormDestroy once; subclasses call it first in their destructor.
    void DestroyForm();
    // Puts MainMenu on the window; a window with a menu of its own leaves it off.
    virtual void AttachWindowMenu();
    // LastItem := the view's operation when it is visible and not flagged NoMenu.
    void RememberLastOperation(TBaseView* View);
    // Opens FirstOperation when it names an operation (whatever its visibility) that the
    // signed-in user holds the access code of (none without a user), else LastItem when it
    // is visible.
    void RunFirstOperation();
    // The view's hide/show announcements as the main window makes them.
    void AnnounceViewHidden(TBaseView* View);
    void AnnounceViewShown(TBaseView* View);
    // Frees a closed view once control is back in the event loop (a view may close itself
    // from one of its own buttons); it leaves this window at once.
    static void ReleaseView(TBaseView* View);

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    // The menu path of an operation: its category as comma text, "常规" when empty.
    static QStringList MenuPath(TBaseOperation* Operation);
    // Whether an operation belongs in the menus at all.
    static bool IsMenuOperation(TBaseOperation* Operation);

    QWidget* ViewArea() const { return m_viewArea; }

private:
    void AddOperationMenuItem(TBaseOperation* Operation);
    QMenu* FindOrCreateSubMenu(QWidget* AParentMenu, const QString& ACaption);
    void PruneViewList();

    std::unique_ptr<TSubject> m_viewSubject;
    std::unique_ptr<TObserver> m_operationObserver;
    QPointer<TBaseView> m_activeView;
    QList<QPointer<TBaseView>> m_viewList; // not owning
    QHash<TBaseOperation*, QPointer<QAction>> m_menuItems;
    QMenuBar* m_mainMenu = nullptr;
    QPointer<QWidget> m_operationMenu; // owns every menu built for operations
    TActionList* m_actionList = nullptr;
    QWidget* m_viewArea = nullptr;
    QVBoxLayout* m_viewLayout = nullptr;
    QString m_firstOperation;
    QPointer<TBaseOperation> m_lastItem;
    bool m_initialized = false;
    bool m_formShown = false;
    bool m_destroyed = false;
};

template <class T> T* CreateMainForm(QWidget* parent = nullptr)
{
    T* form = new T(parent);
    form->InitForm();
    return form;
}
