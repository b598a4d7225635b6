#pragma once
// TDevMain: the client's main window. On top of the base window's states, settings, first
// operation and key forwarding it has a menu bar of the bar manager built from the
// operations, a tab control in which every shown view is one tab, and three side panels
// (left, right, bottom) whose pages hold side forms such as the operation tree:
//
//     mainWindow->AddSideForm(msLeft, treeForm);   // docks the form as a page of the left panel
//     mainWindow->RemoveSideForm(treeForm);        // takes it out again (the form lives on)
//
// A side panel shows only while its page control has a page, and shows its page tabs only
// from two pages on. Make the window with CreateDevMain() (or CreateMainForm<TDevMain>()).

#include "framework/App_BaseMain/views/AppBaseMain.h"

#include "platform/widgets/bars/BarManager.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

class QMenuBar;
class QSplitter;
class QSplitterHandle;
class QTabWidget;

// A page of a page control; its tag is the view (centre pages) it holds.
class TDevTabSheet : public QWidget
{
    Q_OBJECT
public:
    explicit TDevTabSheet(QTabWidget* APage);
    QTabWidget* PageControl() const { return m_page; }
    TBaseView* Tag() const { return m_tag; }
    void SetTag(TBaseView* view) { m_tag = view; }
    // Puts the control in the sheet, filling it.
    void Embed(QWidget* AControl);

private:
    QTabWidget* m_page;
    QPointer<TBaseView> m_tag;
};

class TDevMain : public TAppBaseMain
{
    Q_OBJECT
public:
    explicit TDevMain(QWidget* parent = nullptr);
    ~TDevMain() override;

    // The main-view contract, with tabs and side panels.
    TBaseView* ActiveView() override;
    int ViewCount() override; // views open in tabs
    void CloseView() override;
    void PreviousView() override;
    void NextView() override;
    void HideAllView() override;
    void AddSideForm(TMainSide ASide, QWidget* AForm) override;
    void RemoveSideForm(QWidget* AForm) override;

    void BuildOperationMenu() override;
    void OperationChanged(TBaseOperation* Operation) override;
    void DoShowView(TBaseView* View) override;
    void LoadWindowState() override;
    void SaveWindowState() override; // never raises

    TdxBarManager* BarManager() const { return m_barManager; }
    // The main menu bar "主菜单" (the window's menu bar) and its links.
    QMenuBar* MenuBar() const { return m_menuBar; }
    TdxBarItemLinks& MenuBarLinks() { return *m_menuBarLinks; }
    QTabWidget* ClientPage() const { return m_clientPage; }
    QWidget* SidePanel(TMainSide ASide) const { return m_sides[ASide].Panel; }
    QTabWidget* SidePage(TMainSide ASide) const { return m_sides[ASide].Page; }
    // The splitter between a side panel and the client area.
    QSplitterHandle* SideSplitter(TMainSide ASide) const;
    // Width of the left or right panel, height of the bottom one.
    int SideSize(TMainSide ASide) const;
    bool HideTabs() const;
    // The views of the centre tabs, in tab order.
    QList<TBaseView*> TabViews() const;
    // The menu-bar button built for an operation (nullptr when it has none).
    TdxBarButton* ButtonOf(TBaseOperation* Operation) const;
    // The submenus built for operations.
    QList<TdxBarSubItem*> SubMenus() const;

protected:
    void FormCreate() override;
    void FormDestroy() override;
    void AttachWindowMenu() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TSide
    {
        QWidget* Panel = nullptr;
        QTabWidget* Page = nullptr;
        int Size = 0; // wanted width (height for the bottom panel)
    };

    TDevTabSheet* ActiveSheet() const;
    TDevTabSheet* SheetOf(TBaseView* View) const;
    // The page control's events: before and after the active tab changes.
    void PageChanging(TDevTabSheet* AOldSheet);
    void PageChanged();
    void CurrentTabChanged();
    void ActivateTab(int AStep);

    void AddOperationButton(TBaseOperation* Operation);
    TdxBarItemLinks* FindOrCreateSubMenu(TdxBarItemLinks* ALinks, const QString& ACaption);
    void UpdateButton(TdxBarButton* AButton, TBaseOperation* Operation);

    TDevTabSheet* SideSheetOf(QWidget* AForm) const;
    void UpdateSidePanels();
    void ApplySideSizes();
    void SideSplitterMoved();

    TdxBarManager* m_barManager = nullptr;
    QMenuBar* m_menuBar = nullptr;
    std::unique_ptr<TdxBarItemLinks> m_menuBarLinks;
    QTabWidget* m_clientPage = nullptr;
    QWidget* m_clientPanel = nullptr;
    QSplitter* m_horizontal = nullptr; // left | centre | right
    QSplitter* m_vertical = nullptr;   // client above bottom
    TSide m_sides[3];
    QPointer<TDevTabSheet> m_activeSheet; // the sheet the last change event left active
    QPointer<QObject> m_menuItems;        // owns the buttons and separators built for operations
    QList<QPointer<TdxBarSubItem>> m_subMenus;
    QHash<TBaseOperation*, QPointer<TdxBarButton>> m_buttons;
    bool m_sizesApplied = false;
};

// Creates the client's main window (two-phase, so asBeginning sees the whole window).
TDevMain* CreateDevMain(QWidget* parent = nullptr);
// Creates the main window, makes it the application's main form when an application
// object exists, and shows it; the caller frees it after the message loop.
TDevMain* ShowDevMain();
