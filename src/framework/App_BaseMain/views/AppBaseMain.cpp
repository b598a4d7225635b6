/*
 * Runs the application's main window, which keeps a list of open views, shows one at a time inside
 * its view area and builds a menu from the registered operations. Form creation, first showing,
 * closing and destruction each run once, moving the application core through its states from
 * beginning to ending. Showing a view is posted and runs later. Hiding and showing are announced
 * to the view itself and to a subject other code can watch. Window bounds, font, colours and the
 * last opened operation go to and from the "Application" section of the core's settings file, and
 * an observer keeps the menu in step as operations are created, updated or removed.
 */
#include "framework/App_BaseMain/views/AppBaseMain.h"

#include "framework/App_Class/views/ViewKeys.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/BaseUser.h"
#include "framework/App_Common/FileImageList.h"
#include "framework/App_Common/Operations.h"
#include "framework/App_Common/views/BaseView.h"

#include "platform/gui/Colors.h"
#include "platform/rtl/PostCall.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/ui/Application.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Every window setting is read from and written to this one settings section.
const QString kSection = QStringLiteral("Application");
// Pixels of margin round a view shown in the view area.
constexpr int kViewBorderWidth = 2;
// The range a stored font size is clamped into.
constexpr int kMinFontSize = 8;
constexpr int kMaxFontSize = 20;
// Stored sizes below these count as nonsense and fall back to the current size.
constexpr int kMinWindowWidth = 320;
constexpr int kMinWindowHeight = 240;

// Menu captions compare without their hotkey marks and ignoring case.
QString PlainCaption(QString text)
{
    text.remove(QLatin1Char('&'));
    return text;
}

// E.g. "&File" and "file" are the same caption, so an operation's category path joins an existing
// submenu rather than adding a second one.
bool SameCaption(const QString& a, const QString& b)
{
    return PlainCaption(a).compare(PlainCaption(b), Qt::CaseInsensitive) == 0;
}

// Bounds read from the settings (the inside of the window, without its frame): nonsense sizes
// fall back to what the window has, and the window with its frame is kept on the screen, so
// its title bar can always be grabbed.
QRect SaneBounds(const QRect& wanted, const QRect& current, const QRect& screen, const QMargins& frame)
{
    // A stored width or height outside 320..100000 (or 240..100000) takes the current one; the
    // size is then cut to the screen.
    QRect r = wanted;
    if (r.width() < kMinWindowWidth || r.width() > 100000)
        r.setWidth(current.width());
    if (r.height() < kMinWindowHeight || r.height() > 100000)
        r.setHeight(current.height());
    // With no screen known the sizes are only checked, not cut or moved.
    if (screen.isEmpty())
        return r;
    r.setWidth(std::min(r.width(), screen.width()));
    r.setHeight(std::min(r.height(), screen.height()));
    // A window as large as the screen keeps its size: its frame then leaves the screen at the
    // right and bottom, never at the title bar.
    const QRect inside = screen.marginsRemoved(frame);
    // Example: available screen 0,0 to 1919,1039, a 30-pixel title bar and an 800x600 window
    // stored at (1900,-50): left = clamp(1900, 0, 1120) = 1120 and top = clamp(-50, 30, 440) = 30,
    // so the window lands at (1120,30).
    const int left =
        std::clamp(r.left(), inside.left(), std::max(inside.left(), inside.right() - r.width() + 1));
    const int top =
        std::clamp(r.top(), inside.top(), std::max(inside.top(), inside.bottom() - r.height() + 1));
    r.moveTo(left, top);
    return r;
}

// The window's frame: as the window system reports it once it has one, and until then at
// least a title bar's height above the inside, which is the part that must stay reachable.
QMargins FrameMargins(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect inside = window->geometry();
    // Before the window system has framed the window both rectangles coincide and all four margins
    // are zero.
    QMargins m(inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
               frame.bottom() - inside.bottom());
    const int titleBar = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    m.setTop(std::max(m.top(), titleBar));
    return m;
}

} // namespace

// Builds the form's pieces only; the menu bar is attached, the window titled and the core told in
// FormCreate, which InitForm runs once.
TAppBaseMain::TAppBaseMain(QWidget* parent) : TMainView(parent)
{
    // The form's design: caption replaced at creation, key preview, 新宋体 13 pixels.
    setObjectName(QStringLiteral("AppBaseMain"));
    setWindowTitle(QStringLiteral("应用框架"));
    QFont designFont(QStringLiteral("新宋体"));
    designFont.setPixelSize(13);
    setFont(designFont);
    resize(800, 600);

    m_mainMenu = new QMenuBar(this);
    m_mainMenu->setObjectName(QStringLiteral("MainMenu"));
    m_actionList = new TActionList(this);
    m_actionList->setObjectName(QStringLiteral("ActionList"));

    // The view area is the central widget; its zero-margin, zero-spacing vertical layout holds
    // each shown view.
    m_viewArea = new QWidget(this);
    m_viewArea->setObjectName(QStringLiteral("ViewArea"));
    m_viewLayout = new QVBoxLayout(m_viewArea);
    m_viewLayout->setContentsMargins(0, 0, 0, 0);
    m_viewLayout->setSpacing(0);
    setCentralWidget(m_viewArea);
}

TAppBaseMain::~TAppBaseMain()
{
    DestroyForm();
}

void TAppBaseMain::InitForm()
{
    // Repeated InitForm calls do nothing; showEvent and DestroyForm also check this flag.
    if (m_initialized)
        return;
    m_initialized = true;
    FormCreate();
}

QString TAppBaseMain::ApplicationTitle()
{
    return rtl::ApplicationTitle();
}

// Attaches the menu bar made in the constructor; FormCreate calls it.
void TAppBaseMain::AttachWindowMenu()
{
    setMenuBar(m_mainMenu);
}

void TAppBaseMain::FormCreate()
{
    // The title becomes the application title followed by the core's ID and version in brackets,
    // e.g. "App[A1:2]"; without a core the brackets stay with empty parts.
    setWindowTitle(ApplicationTitle() + QLatin1Char('[') + (AppCore ? AppCore->ID() : QString()) +
                   QLatin1Char(':') + (AppCore ? AppCore->Version() : QString()) + QLatin1Char(']'));
    AttachWindowMenu();
    // Keys and shortcuts nothing in the window took go to the active view.
    TViewKeyForwarder::Install(this, [this]() -> TBaseView* {
        TBaseView* view = ActiveView();
        return view && view->parentWidget() ? view : nullptr;
    });
    // Both are made here and dropped in FormDestroy; the announce methods and HideActiveView check
    // the subject for null.
    m_viewSubject = std::make_unique<TSubject>();
    m_operationObserver = std::make_unique<TObserver>(
        [this](QObject* sender) { OperationChanged(qobject_cast<TBaseOperation*>(sender)); });
    // The core gets the toolbar images for the action list, this window as its main view, and
    // state asBeginning.
    if (AppCore) {
        m_actionList->SetImages(AppCore->ToolBarImage());
        AppCore->SetMainView(this);
        AppCore->SetState(asBeginning);
    }
}

void TAppBaseMain::showEvent(QShowEvent* event)
{
    TMainView::showEvent(event);
    // FormShow runs on the first showing after InitForm and never again.
    if (m_formShown || !m_initialized)
        return;
    m_formShown = true;
    FormShow();
}

void TAppBaseMain::FormShow()
{
    if (!AppCore)
        return;
    // Settings are loaded before the menu is built and before RunFirstOperation, which needs
    // m_firstOperation and m_lastItem from them; the observer is attached only after the menu
    // exists.
    AppCore->SetState(asRunning);
    LoadWindowState();
    BuildOperationMenu();
    AppCore->Operations()->OperationChanged()->Attach(m_operationObserver.get());
    RunFirstOperation();
}

void TAppBaseMain::RunFirstOperation()
{
    TOperations* operations = AppCore->Operations();
    // A found FirstOperation ends the search even when the user lacks the rights, so the last item
    // is opened only when no FirstOperation is set or its name is not found.
    if (!m_firstOperation.isEmpty()) {
        if (TBaseOperation* op = operations->SearchOperation(m_firstOperation)) {
            // Opening it needs the user's rights, whatever the operation's visibility; with nobody
            // signed in there are no rights, so nothing opens.
            TBaseUser* user = AppCore->User();
            if (user && user->HaveAccess(op->Access()))
                op->Execute(iOperationCommand_Default);
            return;
        }
    }
    // The last item needs only to be visible to run.
    if (m_lastItem && m_lastItem->Visible())
        m_lastItem->Execute(iOperationCommand_Default);
}

void TAppBaseMain::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
}

void TAppBaseMain::FormClose()
{
    // The window state is saved before asAskQuit is set; a failing save still sets asAskQuit, and
    // the exception goes on to the caller.
    try {
        SaveWindowState();
    } catch (...) {
        // The window closes all the same: the program still has to learn it is quitting.
        if (AppCore)
            AppCore->SetState(asAskQuit);
        throw;
    }
    if (AppCore)
        AppCore->SetState(asAskQuit);
}

void TAppBaseMain::DestroyForm()
{
    // Runs FormDestroy at most once, and not at all for a form InitForm never created.
    if (m_destroyed || !m_initialized)
        return;
    m_destroyed = true;
    FormDestroy();
}

// Sets asEnding first, then drops menu items, the observer, the subject and the view list; the
// core's main view is cleared only if it is still this window.
void TAppBaseMain::FormDestroy()
{
    if (AppCore)
        AppCore->SetState(asEnding);
    m_menuItems.clear();
    m_operationObserver.reset();
    m_viewSubject.reset();
    m_viewList.clear();
    if (AppCore && AppCore->MainView() == this)
        AppCore->SetMainView(nullptr);
}

QWidget* TAppBaseMain::MainMenu()
{
    return m_mainMenu;
}

void TAppBaseMain::PruneViewList()
{
    // Drops entries whose view has been destroyed, e.g. once ReleaseView's deleteLater has run.
    m_viewList.removeIf([](const QPointer<TBaseView>& v) { return v.isNull(); });
}

int TAppBaseMain::ViewCount()
{
    PruneViewList();
    return int(m_viewList.size());
}

// Skips destroyed views without pruning, as this method is const.
QList<TBaseView*> TAppBaseMain::Views() const
{
    QList<TBaseView*> out;
    for (const QPointer<TBaseView>& v : m_viewList)
        if (v)
            out.append(v);
    return out;
}

// The view is shown later from the event loop; the QPointer makes the posted call do nothing if
// the view has been destroyed by then.
void TAppBaseMain::ShowView(TBaseView* View)
{
    if (!View)
        return;
    // The stand-in for posting WM_USER + 1 to the window.
    QPointer<TBaseView> view = View;
    rtl::PostCall(this, [this, view] {
        if (view)
            DoShowView(view);
    });
}

void TAppBaseMain::DoShowView(TBaseView* View)
{
    if (!View)
        return;
    // Showing the already active view skips hiding and re-parenting and only refreshes its list
    // entry, palette, caption and announcements.
    if (View != m_activeView) {
        HideActiveView();
        View->setParent(m_viewArea); // a child now, no longer a window of its own
        View->setContentsMargins(kViewBorderWidth, kViewBorderWidth, kViewBorderWidth, kViewBorderWidth);
        View->setFont(font());
        // The layout takes each view once.
        if (m_viewLayout->indexOf(View) < 0)
            m_viewLayout->addWidget(View);
    }
    // The view list keeps the order in which views were first shown; CloseView and the
    // next/previous selection walk it.
    if (!m_viewList.contains(View))
        m_viewList.append(View);
    m_activeView = View;
    RememberLastOperation(View);
    // The view takes the main window's palette and fills its background, so the colours from the
    // settings reach it.
    View->setPalette(palette());
    View->setAutoFillBackground(true);
    View->setVisible(true);
    SetCaptionText(View->Caption());
    AnnounceViewShown(View);
}

void TAppBaseMain::AnnounceViewShown(TBaseView* View)
{
    // DoViewShow runs before the state becomes vsShowing; then the subject's observers are told
    // with the view itself.
    View->DoViewShow();
    View->SetState(vsShowing);
    if (m_viewSubject)
        m_viewSubject->Notify(View);
}

void TAppBaseMain::AnnounceViewHidden(TBaseView* View)
{
    // The same steps as AnnounceViewShown for hiding, without touching visibility or the active
    // view.
    View->DoViewHide();
    View->SetState(vsHiding);
    if (m_viewSubject)
        m_viewSubject->Notify(View);
}

void TAppBaseMain::RememberLastOperation(TBaseView* View)
{
    // Only a visible operation without iOperationFlag_NoMenu becomes the last item, the one
    // SaveWindowState stores and the next start reopens.
    TBaseOperation* op = View ? View->Operation() : nullptr;
    if (op && op->Visible() && !(op->Flag() & iOperationFlag_NoMenu))
        m_lastItem = op;
}

TBaseView* TAppBaseMain::HideActiveView()
{
    // Order: DoViewHide, hide, caption reset to title and ID, active view cleared, then state
    // vsHiding and the notification; returns the hidden view, or null when none was active.
    TBaseView* view = m_activeView;
    if (!view)
        return nullptr;
    view->DoViewHide();
    view->setVisible(false);
    SetCaptionText(QString());
    m_activeView = nullptr;
    view->SetState(vsHiding);
    if (m_viewSubject)
        m_viewSubject->Notify(view);
    return view;
}

void TAppBaseMain::ReleaseView(TBaseView* View)
{
    // deleteLater defers the deletion, so the view outlives the current call and QPointers to it
    // turn null afterwards.
    View->setVisible(false);
    View->setParent(nullptr);
    View->deleteLater();
}

void TAppBaseMain::CloseView()
{
    TBaseView* view = HideActiveView();
    if (!view)
        return;
    PruneViewList();
    // The index is taken after pruning, so it matches the list the next view is chosen from.
    const int index = int(m_viewList.indexOf(view));
    if (index >= 0)
        m_viewList.removeAt(index);
    // Only views that ask to be freed on close are deleted; others stay alive outside the list.
    if (view->FreeOnClose())
        ReleaseView(view);
    if (m_viewList.isEmpty())
        return;
    // Example: views A, B, C with B active; B leaves, index 1 now holds C, which is shown; had C
    // been active, index 2 is past the end and the last view, B, is shown.
    ShowView(m_viewList.value(index >= 0 && index < m_viewList.size() ? index : int(m_viewList.size()) - 1));
}

void TAppBaseMain::SelectNextView()
{
    PruneViewList();
    // With fewer than two views there is nothing to switch to.
    if (m_viewList.size() < 2)
        return;
    const int index = m_activeView ? int(m_viewList.indexOf(m_activeView)) : -1;
    // Example: three views with the third active gives (2 + 1) % 3 = 0, the first; with no active
    // view, or one not in the list, index -1 also gives the first.
    ShowView(m_viewList.at((index + 1) % m_viewList.size()));
}

void TAppBaseMain::SelectPreviousView()
{
    PruneViewList();
    if (m_viewList.size() < 2)
        return;
    const int count = int(m_viewList.size());
    const int index = m_activeView ? int(m_viewList.indexOf(m_activeView)) : -1;
    // An index of 0 or -1 wraps to the last view.
    ShowView(m_viewList.at(index <= 0 ? count - 1 : index - 1));
}

void TAppBaseMain::AddSideForm(TMainSide, QWidget*) {}

void TAppBaseMain::RemoveSideForm(QWidget*) {}

void TAppBaseMain::SetCaptionText(const QString& AText)
{
    // The ID follows the title with no separator; text, when given, is added after " - ".
    QString caption = ApplicationTitle() + (AppCore ? AppCore->ID() : QString());
    if (!AText.isEmpty())
        caption += QStringLiteral(" - ") + AText;
    setWindowTitle(caption);
}

void TAppBaseMain::SetCaptionFromControl(QWidget* AControl)
{
    // A null control leaves only the title and ID.
    SetCaptionText(AControl ? AControl->windowTitle() : QString());
}

// ---- Window settings -----------------------------------------------------------------------

void TAppBaseMain::LoadWindowState()
{
    rtl::TIniFile* ini = AppCore ? AppCore->IniFile() : nullptr;
    // Without a core or a settings file nothing is loaded and the window keeps its design.
    if (!ini)
        return;
    // An embedded window fills its parent; only a window of its own has bounds to restore.
    if (isWindow()) {
        // Bounds are the inside of the window both ways: the frame is the window manager's,
        // and a position that includes it cannot be honoured before the frame is known.
        const QRect current = geometry();
        // Each missing key defaults to the current geometry, so a first start keeps the design
        // size before SaneBounds checks it.
        const QRect wanted(ini->ReadInteger(kSection, QStringLiteral("Left"), current.left()),
                           ini->ReadInteger(kSection, QStringLiteral("Top"), current.top()),
                           ini->ReadInteger(kSection, QStringLiteral("Width"), current.width()),
                           ini->ReadInteger(kSection, QStringLiteral("Height"), current.height()));
        QScreen* scr = screen() ? screen() : QGuiApplication::primaryScreen();
        setGeometry(
            SaneBounds(wanted, current, scr ? scr->availableGeometry() : QRect(), FrameMargins(this)));
    }
    // Maximised is added after the normal bounds are set, so leaving the maximised state returns
    // to them.
    if (ini->ReadBool(kSection, QStringLiteral("WindowState"), false))
        setWindowState(windowState() | Qt::WindowMaximized);

    QFont f = font();
    f.setFamily(ini->ReadString(kSection, QStringLiteral("FontName"), QStringLiteral("宋体")));
    // A missing size gives 10; a stored 30 becomes 20 and a stored 4 becomes 8.
    f.setPointSize(
        std::clamp(ini->ReadInteger(kSection, QStringLiteral("FontSize"), 10), kMinFontSize, kMaxFontSize));
    setFont(f);
    QPalette pal = palette();
    const gui::TColor fontColor = ini->ReadInteger(kSection, QStringLiteral("FontColor"), gui::clBlack);
    const QColor text = gui::ColorFromTColor(fontColor, pal);
    // A colour that does not convert to a valid QColor leaves the palette's colour as it is.
    if (text.isValid())
        pal.setColor(QPalette::WindowText, text);
    // The default is the current window colour, so a missing "Color" key changes nothing.
    const gui::TColor formColor = ini->ReadInteger(kSection, QStringLiteral("Color"),
                                                   gui::TColorFromColor(pal.color(QPalette::Window)));
    const QColor back = gui::ColorFromTColor(formColor, pal);
    if (back.isValid())
        pal.setColor(QPalette::Window, back);
    setPalette(pal);

    m_firstOperation = ini->ReadString(kSection, QStringLiteral("FirstOperation"), QString());
    const QString last = ini->ReadString(kSection, QStringLiteral("LastItem"), QString());
    // The stored last item is looked up with SearchOperation among the core's operations; a name
    // it does not find leaves no last item.
    m_lastItem = last.isEmpty() ? nullptr : AppCore->Operations()->SearchOperation(last);
}

void TAppBaseMain::SaveWindowState()
{
    rtl::TIniFile* ini = AppCore ? AppCore->IniFile() : nullptr;
    if (!ini)
        return;
    // BeginUpdate and EndUpdate bracket the writes as one update.
    ini->BeginUpdate();
    // A maximised or minimised window keeps the bounds stored last time, so its normal size and
    // place survive.
    const bool maximized = windowState() & Qt::WindowMaximized;
    // A minimised window's bounds say nothing about where the user wants it.
    if (!maximized && !(windowState() & Qt::WindowMinimized)) {
        const QRect bounds = geometry(); // the inside, as LoadWindowState reads it
        ini->WriteInteger(kSection, QStringLiteral("Width"), bounds.width());
        ini->WriteInteger(kSection, QStringLiteral("Height"), bounds.height());
        ini->WriteInteger(kSection, QStringLiteral("Top"), bounds.top());
        ini->WriteInteger(kSection, QStringLiteral("Left"), bounds.left());
    }
    ini->WriteBool(kSection, QStringLiteral("WindowState"), maximized);
    ini->WriteString(kSection, QStringLiteral("FontName"), font().family());
    ini->WriteInteger(kSection, QStringLiteral("FontSize"), font().pointSize());
    ini->WriteInteger(kSection, QStringLiteral("FontColor"),
                      gui::TColorFromColor(palette().color(QPalette::WindowText)));
    // The last item is stored as its GUID; with none an empty string is written, which
    // LoadWindowState reads as no last item.
    ini->WriteString(kSection, QStringLiteral("LastItem"), m_lastItem ? m_lastItem->GUID() : QString());
    ini->EndUpdate();
}

// ---- Operation menu ------------------------------------------------------------------------

QStringList TAppBaseMain::MenuPath(TBaseOperation* Operation)
{
    // The category is split as comma text, so "系统,设置" gives the submenu path 系统 then 设置.
    rtl::TStringList path;
    path.SetCommaText(Operation->Category());
    QStringList out;
    for (int i = 0; i < path.Count(); ++i)
        out.append(path.Strings(i));
    // An operation without a category goes under "常规".
    if (out.isEmpty())
        out.append(QStringLiteral("常规"));
    return out;
}

bool TAppBaseMain::IsMenuOperation(TBaseOperation* Operation)
{
    // A null, invisible or iOperationFlag_NoMenu operation gets no menu item.
    return Operation && Operation->Visible() && !(Operation->Flag() & iOperationFlag_NoMenu);
}

void TAppBaseMain::BuildOperationMenu()
{
    // Deleting the old holder deletes the submenus and items it parents, which also takes them off
    // the menu bar; the map is cleared to match.
    delete m_operationMenu.data();
    m_menuItems.clear();
    auto* holder = new QWidget(this);
    holder->setObjectName(QStringLiteral("OperationMenu"));
    holder->hide(); // only owns the menus, never shown
    m_operationMenu = holder;
    // Without a core the menu stays empty apart from the new holder.
    if (!AppCore)
        return;
    TOperations* operations = AppCore->Operations();
    for (int i = 0; i < operations->Count(); ++i)
        AddOperationMenuItem(operations->Items(i));
}

QMenu* TAppBaseMain::FindOrCreateSubMenu(QWidget* AParentMenu, const QString& ACaption)
{
    // An existing submenu whose caption matches, ignoring '&' and case, is reused.
    for (QAction* a : AParentMenu->actions())
        if (a->menu() && SameCaption(a->text(), ACaption))
            return a->menu();
    // New submenus are parented to the holder, so BuildOperationMenu's delete removes them.
    auto* menu = new QMenu(ACaption, m_operationMenu);
    AParentMenu->addAction(menu->menuAction());
    return menu;
}

void TAppBaseMain::AddOperationMenuItem(TBaseOperation* Operation)
{
    if (!IsMenuOperation(Operation) || !m_operationMenu)
        return;
    // The path starts at the menu bar; each category element finds or adds one submenu level.
    QWidget* parentMenu = m_mainMenu;
    for (const QString& element : MenuPath(Operation))
        parentMenu = FindOrCreateSubMenu(parentMenu, element);
    auto* item = new QAction(m_operationMenu);
    // The item keeps its operation in its data.
    item->setData(QVariant::fromValue<QObject*>(Operation));
    // A caption of "-" makes a separator, whose text is then never set, here or on update.
    if (Operation->Caption() == QLatin1String("-"))
        item->setSeparator(true);
    else
        item->setText(Operation->Caption());
    // An item is checkable only if its operation is checked when the item is made;
    // OperationChanged can later make it checkable, never the reverse.
    item->setCheckable(Operation->Checked());
    item->setChecked(Operation->Checked());
    item->setShortcut(Operation->ShortKey());
    item->setVisible(Operation->Visible());
    item->setEnabled(Operation->Enabled());
    QPointer<TBaseOperation> op = Operation;
    // The operation is guarded by a QPointer and checked again after Execute, since running it can
    // destroy it.
    connect(item, &QAction::triggered, this, [op, item] {
        if (!op)
            return;
        op->Execute(iOperationCommand_Default);
        if (op) // the class library's items do not check themselves
            item->setChecked(op->Checked());
    });
    parentMenu->addAction(item);
    // The map lets OperationChanged and MenuItemOf find the item again.
    m_menuItems.insert(Operation, item);
}

void TAppBaseMain::OperationChanged(TBaseOperation* Operation)
{
    if (!Operation)
        return;
    // The observer reports operations by their state: new ones get an item, updated ones refresh
    // theirs, removed ones lose it.
    switch (Operation->State()) {
    case osCreating:
        AddOperationMenuItem(Operation);
        break;
    case osUpdating:
        // An operation that has no item is left alone on update.
        if (QAction* item = m_menuItems.value(Operation)) {
            item->setEnabled(Operation->Enabled());
            if (Operation->Checked())
                item->setCheckable(true);
            item->setChecked(Operation->Checked());
            if (!item->isSeparator())
                item->setText(Operation->Caption());
            item->setVisible(Operation->Visible());
        }
        break;
    case osRemoving:
        // take removes the entry, and deleting the action also takes it off its menu; with no
        // entry, take yields null and nothing is deleted.
        delete m_menuItems.take(Operation).data();
        break;
    }
}

// Null when the operation has no menu item.
QAction* TAppBaseMain::MenuItemOf(TBaseOperation* Operation) const
{
    return m_menuItems.value(Operation);
}
