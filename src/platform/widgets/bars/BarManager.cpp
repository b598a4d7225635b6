/*
 * Builds bars, pop-up menus and their items on top of QToolBar, QMenu and QAction. Each item hands
 * out one QAction through LinkAction: a button gives its bound action while that action lives,
 * else its own; a sub-item gives its menu's menu action; a separator gives a separator action. A
 * TdxBarItemLinks list adds that action to its host widget as each link is appended, so the order
 * of Add calls is the on-screen order. The manager is the default QObject parent of items and the
 * parent of every bar it makes.
 */
#include "platform/widgets/bars/BarManager.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

// An item is parented to the given owner, or to the manager when the owner is null, so it is freed
// with one of them.
TdxBarItem::TdxBarItem(TdxBarManager* manager, QObject* owner)
    : QObject(owner ? owner : manager), m_manager(manager)
{
}

void TdxBarItem::SetCaption(const QString& caption)
{
    m_caption = caption;
}

TdxBarButton::TdxBarButton(TdxBarManager* manager, QObject* owner) : TdxBarItem(manager, owner)
{
    // The fallback entry LinkAction returns while no action is bound; it belongs to the button.
    m_own = new QAction(this);
}

void TdxBarButton::SetAction(QAction* action)
{
    // m_bound is a QPointer: if the bound action is deleted, LinkAction falls back to the button's
    // own action.
    m_bound = action;
}

QAction* TdxBarButton::LinkAction() const
{
    return m_bound ? m_bound.data() : m_own;
}

void TdxBarButton::SetCaption(const QString& caption)
{
    TdxBarItem::SetCaption(caption);
    // Only the own action takes the caption, so a bound action keeps its own text.
    m_own->setText(caption);
}

TdxBarSeparator::TdxBarSeparator(TdxBarManager* manager, QObject* owner) : TdxBarItem(manager, owner)
{
    m_action = new QAction(this);
    m_action->setSeparator(true);
}

const TdxBarItemLink& TdxBarItemLinks::Add(TdxBarItem* item)
{
    TdxBarItemLink link;
    link.Item = item;
    // The link keeps the exact action that was shown, so Clear can later remove that same action
    // even after the item is rebound.
    link.Shown = item->LinkAction();
    // With no host, or a host that is gone, the link is still recorded but nothing is shown.
    if (m_host)
        m_host->addAction(link.Shown);
    m_links.append(link);
    return m_links.last();
}

void TdxBarItemLinks::Clear()
{
    for (const TdxBarItemLink& link : m_links)
        if (m_host && link.Shown)
            m_host->removeAction(link.Shown);
    m_links.clear();
}

TdxBarSubItem::TdxBarSubItem(TdxBarManager* manager, QObject* owner)
    : TdxBarItem(manager, owner), m_menu(new QMenu), m_links(m_menu)
{
}

TdxBarSubItem::~TdxBarSubItem()
{
    delete m_menu;
}

QAction* TdxBarSubItem::LinkAction() const
{
    return m_menu->menuAction();
}

void TdxBarSubItem::SetCaption(const QString& caption)
{
    TdxBarItem::SetCaption(caption);
    m_menu->setTitle(caption);
}

TdxBar::TdxBar(TdxBarManager* manager, const QString& caption)
    : QObject(manager), m_manager(manager), m_toolBar(new QToolBar(caption)), m_links(m_toolBar)
{
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    m_toolBar->toggleViewAction()->setEnabled(false);
    // The icon size is read once here; a later SetImageSize on the manager does not reach bars
    // that already exist.
    m_toolBar->setIconSize(manager->ImageSize());
}

TdxBar::~TdxBar()
{
    // The tool bar may have been placed into a window that already freed it.
    delete m_toolBar.data();
}

QString TdxBar::Caption() const
{
    return m_toolBar->windowTitle();
}

TdxBarPopupMenu::TdxBarPopupMenu(QObject* owner) : QObject(owner), m_menu(new QMenu), m_links(m_menu) {}

TdxBarPopupMenu::~TdxBarPopupMenu()
{
    delete m_menu;
}

void TdxBarPopupMenu::Popup(const QPoint& globalPos)
{
    m_menu->popup(globalPos);
}

TdxBarManager::TdxBarManager(QObject* owner) : QObject(owner) {}

QList<TdxBar*> TdxBarManager::Bars() const
{
    QList<TdxBar*> out;
    // Bars already deleted leave null pointers in m_bars; they are skipped, not removed.
    for (const auto& bar : m_bars)
        if (bar)
            out.append(bar);
    return out;
}

TdxBar* TdxBarManager::AddBar(const QString& caption)
{
    // The bar is parented to the manager, so it is deleted with it.
    auto* bar = new TdxBar(this, caption);
    m_bars.append(bar);
    return bar;
}

TdxBarButton* TdxBarManager::AddButton(QObject* owner)
{
    return new TdxBarButton(this, owner);
}

TdxBarSubItem* TdxBarManager::AddSubItem(QObject* owner)
{
    return new TdxBarSubItem(this, owner);
}

TdxBarSeparator* TdxBarManager::AddSeparator(QObject* owner)
{
    return new TdxBarSeparator(this, owner);
}
