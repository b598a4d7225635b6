#pragma once
// Bars and pop-up menus in the shape the class library's bar manager has: a manager owns
// bars and items; bars, pop-up menus and sub-items hold item links in order. On screen a
// bar is a QToolBar and a pop-up menu or sub-item a QMenu; a link is one QAction in it.
// A bar button bound to an action shows that very QAction, so its caption, image,
// shortcut, enabling and visibility follow the action without copies.

#include <QAction>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QToolBar>

class QMenu;
class QWidget;
class TdxBarManager;

// An entry a link shows: a button, a sub-item (a nested menu) or a separator.
class TdxBarItem : public QObject
{
    Q_OBJECT
public:
    TdxBarManager* BarManager() const { return m_manager; }
    QString Caption() const { return m_caption; }
    virtual void SetCaption(const QString& caption);
    // The QAction a menu or tool bar shows for this item.
    virtual QAction* LinkAction() const = 0;

protected:
    TdxBarItem(TdxBarManager* manager, QObject* owner);
    TdxBarManager* m_manager;
    QString m_caption;
};

class TdxBarButton : public TdxBarItem
{
    Q_OBJECT
public:
    TdxBarButton(TdxBarManager* manager, QObject* owner);
    // Binds the button to `action`: the entry is then the action itself.
    void SetAction(QAction* action);
    QAction* Action() const { return m_bound; }
    QAction* LinkAction() const override;
    void SetCaption(const QString& caption) override;

private:
    QAction* m_own;
    QPointer<QAction> m_bound;
};

// A separator entry; its caption is kept but not shown.
class TdxBarSeparator : public TdxBarItem
{
    Q_OBJECT
public:
    TdxBarSeparator(TdxBarManager* manager, QObject* owner);
    QAction* LinkAction() const override { return m_action; }

private:
    QAction* m_action;
};

class TdxBarItemLinks;

// A link: one item shown in one container.
struct TdxBarItemLink
{
    QPointer<TdxBarItem> Item;
    QPointer<QAction> Shown; // the action in the container's menu or tool bar
};

// The ordered links of a bar, pop-up menu or sub-item.
class TdxBarItemLinks
{
public:
    explicit TdxBarItemLinks(QWidget* host) : m_host(host) {}

    int Count() const { return int(m_links.size()); }
    const TdxBarItemLink& Items(int index) const { return m_links.at(index); }
    // Appends a link to `item`.
    const TdxBarItemLink& Add(TdxBarItem* item);
    void Clear();
    // The menu or tool bar the links show in.
    QWidget* Host() const { return m_host; }

private:
    QPointer<QWidget> m_host;
    QList<TdxBarItemLink> m_links;
};

// A sub-menu entry with links of its own.
class TdxBarSubItem : public TdxBarItem
{
    Q_OBJECT
public:
    TdxBarSubItem(TdxBarManager* manager, QObject* owner);
    ~TdxBarSubItem() override;
    TdxBarItemLinks& ItemLinks() { return m_links; }
    QMenu* Menu() const { return m_menu; }
    QAction* LinkAction() const override;
    void SetCaption(const QString& caption) override;

private:
    QMenu* m_menu;
    TdxBarItemLinks m_links;
};

// A tool bar of a manager.
class TdxBar : public QObject
{
    Q_OBJECT
public:
    TdxBar(TdxBarManager* manager, const QString& caption);
    ~TdxBar() override;
    TdxBarManager* BarManager() const { return m_manager; }
    QString Caption() const;
    TdxBarItemLinks& ItemLinks() { return m_links; }
    QToolBar* ToolBar() const { return m_toolBar; }
    // Users can neither move, customise nor close a bar made here.
    bool AllowCustomizing() const { return false; }

private:
    TdxBarManager* m_manager;
    QPointer<QToolBar> m_toolBar;
    TdxBarItemLinks m_links;
};

// A pop-up menu on a bar manager.
class TdxBarPopupMenu : public QObject
{
    Q_OBJECT
public:
    explicit TdxBarPopupMenu(QObject* owner = nullptr);
    ~TdxBarPopupMenu() override;

    TdxBarManager* BarManager() const { return m_manager; }
    void SetBarManager(TdxBarManager* manager) { m_manager = manager; }
    TdxBarItemLinks& ItemLinks() { return m_links; }
    QMenu* Menu() const { return m_menu; }
    // Shows the menu at a global position.
    void Popup(const QPoint& globalPos);

private:
    QPointer<TdxBarManager> m_manager;
    QMenu* m_menu;
    TdxBarItemLinks m_links;
};

class TdxBarManager : public QObject
{
    Q_OBJECT
public:
    explicit TdxBarManager(QObject* owner = nullptr);

    // Look shared by its bars and menus.
    QSize ImageSize() const { return m_imageSize; }
    void SetImageSize(const QSize& v) { m_imageSize = v; }
    bool StretchGlyphs() const { return m_stretchGlyphs; }
    void SetStretchGlyphs(bool v) { m_stretchGlyphs = v; }
    bool MenuAnimations() const { return m_menuAnimations; }
    void SetMenuAnimations(bool v) { m_menuAnimations = v; }
    int Style() const { return m_style; }
    void SetStyle(int v) { m_style = v; }
    // An opaque image list the owner gives (the framework's tool-bar images).
    QObject* Images() const { return m_images; }
    void SetImages(QObject* images) { m_images = images; }

    QList<TdxBar*> Bars() const;
    TdxBar* AddBar(const QString& caption);

    // New items owned by `owner` (the manager when nullptr).
    TdxBarButton* AddButton(QObject* owner = nullptr);
    TdxBarSubItem* AddSubItem(QObject* owner = nullptr);
    TdxBarSeparator* AddSeparator(QObject* owner = nullptr);

private:
    QSize m_imageSize{16, 16};
    bool m_stretchGlyphs = false;
    bool m_menuAnimations = false;
    int m_style = 0;
    QPointer<QObject> m_images;
    QList<QPointer<TdxBar>> m_bars;
};
