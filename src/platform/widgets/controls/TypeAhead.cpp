#include "platform/widgets/controls/TypeAhead.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWindow>

namespace {

TTypeAhead* s_innermost = nullptr;

QWidget* TopLevelOf(QObject* receiver)
{
    if (auto* widget = qobject_cast<QWidget*>(receiver))
        return widget;
    auto* window = qobject_cast<QWindow*>(receiver);
    if (!window)
        return nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->windowHandle() == window)
            return top;
    return nullptr;
}

bool Inside(const QWidget* widget, const QWidget* window)
{
    // Parents across windows: a menu or drop-down of the pop-up belongs to it.
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (w == window)
            return true;
    return false;
}

} // namespace

TTypeAhead::TTypeAhead(QWidget* popup, std::function<QWidget*()> entry)
    : m_popup(popup), m_origin(QApplication::activeWindow()),
      m_modalAtStart(QApplication::activeModalWidget()), m_entry(std::move(entry)), m_outer(s_innermost)
{
    s_innermost = this;
    qApp->installEventFilter(this);
}

TTypeAhead::~TTypeAhead()
{
    qApp->removeEventFilter(this);
    if (s_innermost == this)
        s_innermost = m_outer;
}

TTypeAhead* TTypeAhead::Of(const QWidget* popup)
{
    for (TTypeAhead* t = s_innermost; t; t = t->m_outer)
        if (popup && t->m_popup.data() == popup)
            return t;
    return nullptr;
}

void TTypeAhead::KeepAboveOrigin()
{
    if (!m_popup || !m_origin || Inside(m_origin.data(), m_popup.data()))
        return;
    m_popup->winId(); // the native window, to be given its parent before it shows
    if (QWindow* own = m_popup->windowHandle())
        // A window the origin's modality would block is not blocked by it as its child.
        own->setTransientParent(m_origin->window()->windowHandle());
}

void TTypeAhead::Flush()
{
    // One key at a time from the front: a key's handler may type ahead itself (a query that
    // lets the events through), and what it adds comes after what was held before.
    while (!m_held.empty()) {
        QWidget* entry = m_entry ? m_entry() : nullptr;
        if (!entry)
            return;
        const THeldKey key = m_held.front();
        m_held.erase(m_held.begin());
        QKeyEvent replay(QEvent::KeyPress, key.Key, key.Modifiers, key.Text, key.AutoRepeat, key.Count);
        QCoreApplication::sendEvent(entry, &replay);
    }
}

bool TTypeAhead::IsOwnReceiver(QObject* receiver) const
{
    QWidget* widget = TopLevelOf(receiver);
    if (!widget)
        return !qobject_cast<QWindow*>(receiver); // nothing typed into a field
    return m_popup && Inside(widget, m_popup.data());
}

bool TTypeAhead::OtherWindowHasInput() const
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != m_modalAtStart.data() && !Inside(modal, m_popup.data()))
        return true;
    QWidget* popup = QApplication::activePopupWidget();
    return popup && !Inside(popup, m_popup.data());
}

bool TTypeAhead::eventFilter(QObject* watched, QEvent* event)
{
    if (s_innermost != this || !m_popup)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::Close:
        break;
    default:
        return QObject::eventFilter(watched, event);
    }
    if (IsOwnReceiver(watched) || OtherWindowHasInput())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        m_held.push_back(
            {key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), ushort(key->count())});
        Flush();
        return true;
    }
    case QEvent::ShortcutOverride:
        // Taken as a plain key press, which goes to the entry above.
        event->accept();
        return true;
    case QEvent::Close:
        if (!event->spontaneous())
            return QObject::eventFilter(watched, event);
        event->ignore(); // the window system's close request while the pop-up runs
        return true;
    default:
        return true;
    }
}
