/*
 * Builds the main window out of a bar manager with its own menu bar, a horizontal splitter holding
 * the left panel, a vertical splitter (client tabs above the bottom panel) and the right panel.
 * Each shown view is embedded in a TDevTabSheet whose tag points back at the view; SheetOf and
 * ActiveSheet find views by walking those tags. Tab changes arrive only as currentChanged, so
 * CurrentTabChanged keeps the previously active sheet in m_activeSheet and turns each change into
 * a hidden announcement for the old view followed by a shown one for the new. Closing clears the
 * tag before the tab goes, so those announcements happen once.
 */
#include "framework/App_Dev_Main/views/DevMain.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/FileImageList.h"
#include "framework/App_Common/views/BaseView.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/rtl/ui/Application.h"

#include <QEvent>
#include <QMenuBar>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Margin each sheet keeps around the control embedded in it.
constexpr int kBorderWidth = 2;
// Starting wanted sizes of the side panels; LoadWindowState may replace them from the settings
// file.
constexpr int kSideWidth = 185;
constexpr int kBottomHeight = 120;

// Puts a tab control into the panel through a zero-margin layout so it fills the panel; document
// mode drops the frame, and the client page turns it back off.
QTabWidget* MakePageControl(QWidget* panel, const QString& name, QTabWidget::TabPosition position)
{
    auto* page = new QTabWidget(panel);
    page->setObjectName(name);
    page->setTabPosition(position);
    page->setDocumentMode(true);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    return page;
}
} // namespace

// Embed relies on this layout being a QVBoxLayout, since it casts layout() to one without
// checking.
TDevTabSheet::TDevTabSheet(QTabWidget* APage) : m_page(APage)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kBorderWidth, kBorderWidth, kBorderWidth, kBorderWidth);
    layout->setSpacing(0);
}

void TDevTabSheet::Embed(QWidget* AControl)
{
    // A widget becomes hidden when its parent changes, so every caller shows the control again
    // after Embed.
    AControl->setParent(this); // a child now, no longer a window of its own
    static_cast<QVBoxLayout*>(layout())->addWidget(AControl);
}

TDevMain::TDevMain(QWidget* parent) : TAppBaseMain(parent)
{
    setObjectName(QStringLiteral("DevMain"));
    m_barManager = new TdxBarManager(this);
    m_barManager->setObjectName(QStringLiteral("BarManager"));
    m_barManager->SetStretchGlyphs(false);
    // The main menu bar: docked at the top, the whole row, never closed or customised.
    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName(QStringLiteral("MenuBar"));
    m_menuBar->setWindowTitle(QStringLiteral("主菜单"));
    m_menuBar->setContextMenuPolicy(Qt::PreventContextMenu);
    // The menu bar's links start empty; BuildOperationMenu clears and fills them.
    m_menuBarLinks = std::make_unique<TdxBarItemLinks>(m_menuBar);

    // Left and right panels take the full height; the bottom one sits below the tabs.
    m_horizontal = new QSplitter(Qt::Horizontal, this);
    m_horizontal->setChildrenCollapsible(false);
    // No parent yet: it becomes a child of m_horizontal when added to it below.
    m_vertical = new QSplitter(Qt::Vertical);
    m_vertical->setChildrenCollapsible(false);

    // Row i fills m_sides[i], which the rest of the code indexes by msLeft, msRight and msBottom,
    // so the row order must follow those values.
    const struct
    {
        const char* Panel;
        const char* Page;
        QTabWidget::TabPosition Position;
        int Size;
    } sides[3] = {{"LeftPanel", "LeftPage", QTabWidget::South, kSideWidth},
                  {"RightPanel", "RightPage", QTabWidget::South, kSideWidth},
                  {"BottomPanel", "BottomPage", QTabWidget::South, kBottomHeight}};
    for (int i = 0; i < 3; ++i) {
        // Parentless until the splitters below take it in.
        auto* panel = new QWidget;
        panel->setObjectName(QLatin1String(sides[i].Panel));
        m_sides[i].Panel = panel;
        m_sides[i].Page = MakePageControl(panel, QLatin1String(sides[i].Page), sides[i].Position);
        m_sides[i].Size = sides[i].Size;
    }

    m_clientPanel = new QWidget;
    m_clientPanel->setObjectName(QStringLiteral("ClientPanel"));
    // Tabs on top and movable, with the frame back on, unlike the side pages.
    m_clientPage = MakePageControl(m_clientPanel, QStringLiteral("ClientPage"), QTabWidget::North);
    m_clientPage->setMovable(true); // tabs can be dragged
    m_clientPage->setDocumentMode(false);

    m_vertical->addWidget(m_clientPanel);
    m_vertical->addWidget(m_sides[msBottom].Panel);
    m_horizontal->addWidget(m_sides[msLeft].Panel);
    m_horizontal->addWidget(m_vertical);
    m_horizontal->addWidget(m_sides[msRight].Panel);
    // Only the centre column and the client area stretch when the window resizes; the side panels
    // keep their size.
    m_horizontal->setStretchFactor(0, 0);
    m_horizontal->setStretchFactor(1, 1);
    m_horizontal->setStretchFactor(2, 0);
    m_vertical->setStretchFactor(0, 1);
    m_vertical->setStretchFactor(1, 0);
    // Every side starts hidden; UpdateSidePanels shows a panel once its page control has a page.
    for (TSide& side : m_sides)
        side.Panel->hide();
    // Either splitter dragged by the user updates the wanted side sizes.
    connect(m_horizontal, &QSplitter::splitterMoved, this, [this] { SideSplitterMoved(); });
    connect(m_vertical, &QSplitter::splitterMoved, this, [this] { SideSplitterMoved(); });
    // The filter waits for the splitter's first real resize before applying the wanted sizes.
    m_horizontal->installEventFilter(this);

    // The base's view area is not used: the tabs are the centre of this window.
    QWidget* baseArea = takeCentralWidget();
    // takeCentralWidget hands ownership to the caller, so reparenting makes the window own and
    // delete it again.
    baseArea->setParent(this);
    baseArea->hide();
    setCentralWidget(m_horizontal);

    connect(m_clientPage, &QTabWidget::currentChanged, this, [this] { CurrentTabChanged(); });
    // The index the signal passes is not used: CloseView always closes the active tab.
    connect(m_clientPage, &QTabWidget::tabBarDoubleClicked, this, [this] { CloseView(); });
}

TDevMain::~TDevMain()
{
    DestroyForm();
    // The pages and splitters go with the window's children, after this part of it.
    disconnect(m_clientPage, nullptr, this, nullptr);
    disconnect(m_horizontal, nullptr, this, nullptr);
    disconnect(m_vertical, nullptr, this, nullptr);
    m_horizontal->removeEventFilter(this);
}

void TDevMain::AttachWindowMenu()
{
    // The bar manager's menu bar is the window's menu; the base's MainMenu stays off it.
    MainMenuBar()->hide();
    // The base menu bar is hidden first so only the bar manager's menu shows.
    setMenuBar(m_menuBar);
}

void TDevMain::FormCreate()
{
    if (DevExpress)
        DevExpress->SetBarManager(m_barManager);
    if (AppCore) {
        if (TFileImageList* images = AppCore->ToolBarImage()) {
            m_barManager->SetImages(images);
            // Buttons are sized to the toolbar image list's own image size.
            m_barManager->SetImageSize(QSize(images->ImageList().Width(), images->ImageList().Height()));
        }
        // Tab icons come from the small image list in DoShowView, so the tab bar uses that list's
        // size.
        if (TFileImageList* small = AppCore->SmallImage())
            m_clientPage->setIconSize(QSize(small->ImageList().Width(), small->ImageList().Height()));
    }
    // The base creation runs last, once the bar manager has its images.
    TAppBaseMain::FormCreate();
}

void TDevMain::FormDestroy()
{
    TAppBaseMain::FormDestroy();
    // The buttons and submenus themselves belong to m_menuItems; only the lookups are cleared
    // here.
    m_buttons.clear();
    m_subMenus.clear();
}

// ---- Views in tabs -------------------------------------------------------------------------

TDevTabSheet* TDevMain::ActiveSheet() const
{
    // Null when there is no tab or the current page is not a sheet.
    return qobject_cast<TDevTabSheet*>(m_clientPage->currentWidget());
}

TDevTabSheet* TDevMain::SheetOf(TBaseView* View) const
{
    for (int i = 0; i < m_clientPage->count(); ++i) {
        auto* sheet = qobject_cast<TDevTabSheet*>(m_clientPage->widget(i));
        // The tag is a QPointer, so a sheet whose view was destroyed has a null tag and never
        // matches.
        if (sheet && sheet->Tag() == View)
            return sheet;
    }
    return nullptr;
}

TBaseView* TDevMain::ActiveView()
{
    TDevTabSheet* sheet = ActiveSheet();
    return sheet ? sheet->Tag() : nullptr;
}

int TDevMain::ViewCount()
{
    // Counts only sheets that still hold a live view.
    return int(TabViews().size());
}

QList<TBaseView*> TDevMain::TabViews() const
{
    QList<TBaseView*> out;
    for (int i = 0; i < m_clientPage->count(); ++i)
        if (auto* sheet = qobject_cast<TDevTabSheet*>(m_clientPage->widget(i)); sheet && sheet->Tag())
            out.append(sheet->Tag());
    return out;
}

void TDevMain::CurrentTabChanged()
{
    // QTabWidget says only that the active tab changed: the sheet it left is the one the
    // last change made active.
    TDevTabSheet* next = ActiveSheet();
    // Repeated signals for a tab that is already active do nothing, so a view is not announced
    // twice.
    if (next == m_activeSheet)
        return;
    // Reached through removeTab in CloseView, the old sheet's tag is already cleared, so nothing
    // is announced hidden a second time.
    PageChanging(m_activeSheet);
    m_activeSheet = next;
    PageChanged();
}

void TDevMain::PageChanging(TDevTabSheet* AOldSheet)
{
    if (AOldSheet && AOldSheet->Tag())
        AnnounceViewHidden(AOldSheet->Tag());
}

void TDevMain::PageChanged()
{
    // Cleared first so a sheet without a view leaves no caption.
    SetCaptionText(QString());
    TDevTabSheet* sheet = ActiveSheet();
    TBaseView* view = sheet ? sheet->Tag() : nullptr;
    if (!view)
        return;
    SetCaptionText(view->Caption());
    AnnounceViewShown(view);
    RememberLastOperation(view);
}

void TDevMain::DoShowView(TBaseView* View)
{
    if (!View)
        return;
    m_clientPage->show(); // shown again after HideAllView
    TDevTabSheet* sheet = SheetOf(View);
    if (!sheet) {
        sheet = new TDevTabSheet(m_clientPage);
        QIcon icon;
        // The tab gets an icon only when the view's image name is in the small image list.
        if (AppCore && AppCore->SmallImage()) {
            const int index = AppCore->SmallImage()->IndexOf(View->ImageName());
            if (index >= 0)
                icon = AppCore->SmallImage()->Icon(index);
        }
        // With two tabs or more the new one goes right after the active one.
        const int at = m_clientPage->count() >= 2 ? m_clientPage->currentIndex() + 1 : m_clientPage->count();
        // The new tab goes after the active one when there are two tabs or more, else at the end:
        // with 3 tabs and tab 0 active it goes to index 1, and with 1 tab it goes to index 1
        // either way.
        m_clientPage->insertTab(at, sheet, icon, View->Caption());
        m_clientPage->setCurrentWidget(sheet); // its tag is still empty: only the caption resets
        View->setContentsMargins(0, 0, 0, 0);
        sheet->Embed(View);
        // The view takes the window's current font and palette each time it gets a new sheet.
        View->setFont(font());
        View->setPalette(palette());
        View->setVisible(true);
        // The tag is set only now, so the currentChanged signals from insertTab and
        // setCurrentWidget found no view to announce; the explicit PageChanged below announces it
        // once.
        sheet->SetTag(View);
        PageChanged();
    } else if (sheet == ActiveSheet()) {
        PageChanged(); // announced again
    } else {
        // Switching tabs emits currentChanged, and CurrentTabChanged does the hidden and shown
        // announcements.
        m_clientPage->setCurrentWidget(sheet);
    }
    RememberLastOperation(View);
    SetCaptionText(View->Caption());
}

void TDevMain::CloseView()
{
    TDevTabSheet* sheet = ActiveSheet();
    if (!sheet)
        return;
    if (TBaseView* view = sheet->Tag()) {
        // Announced and untagged before the tab is removed, because removeTab makes the neighbour
        // current and CurrentTabChanged must find no view on the leaving sheet.
        AnnounceViewHidden(view);
        sheet->SetTag(nullptr);
        if (view->FreeOnClose()) {
            ReleaseView(view);
        } else {
            // Kept for its next showing: out of the sheet before the sheet goes.
            view->close();
            // Detached so deleting the sheet does not delete the view; it stays a hidden
            // parentless widget until shown again.
            view->setParent(nullptr);
        }
    }
    // removeTab does not delete the page, so the sheet is deleted here.
    m_clientPage->removeTab(m_clientPage->indexOf(sheet)); // the neighbour's view is shown
    delete sheet;
}

// Steps through the tabs with wrap-around, skipping hidden ones: with 4 tabs, tab 0 active and a
// step of -1, (0 - 1 + 4) % 4 gives 3.
void TDevMain::ActivateTab(int AStep)
{
    const int count = m_clientPage->count();
    if (count == 0)
        return;
    int index = m_clientPage->currentIndex();
    // At most count tries; if only the current tab is visible the loop ends on it, and setting the
    // same index changes nothing.
    for (int tries = 0; tries < count; ++tries) {
        index = (index + AStep + count) % count;
        if (m_clientPage->isTabVisible(index)) {
            m_clientPage->setCurrentIndex(index);
            return;
        }
    }
}

void TDevMain::NextView()
{
    ActivateTab(1);
}

void TDevMain::PreviousView()
{
    ActivateTab(-1);
}

void TDevMain::HideAllView()
{
    // The views stay in their tabs; only the tab control is hidden until DoShowView shows it
    // again.
    m_clientPage->hide();
}

TDevMain* CreateDevMain(QWidget* parent)
{
    return CreateMainForm<TDevMain>(parent);
}

TDevMain* ShowDevMain()
{
    TDevMain* form = CreateDevMain();
    // Without an application object the window is still shown but not made the main form.
    if (rtl::TApplication* app = rtl::Application())
        app->SetMainForm(form);
    form->show();
    return form;
}
