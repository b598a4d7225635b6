#include "framework/App_Class/views/ViewKeys.h"

#include "framework/App_Common/views/BaseView.h"

#include <QKeyEvent>
#include <QWidget>

QKeySequence KeySequenceOf(const QKeyEvent* AEvent)
{
    switch (AEvent->key()) {
    case Qt::Key_unknown:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
        return {};
    default:
        break;
    }
    // The keypad flag says where the key is, not which shortcut it is.
    const Qt::KeyboardModifiers modifiers = AEvent->modifiers() & ~Qt::KeypadModifier;
    return QKeySequence(QKeyCombination(modifiers, Qt::Key(AEvent->key())));
}

bool ForwardKeyToView(TBaseView* AView, const QKeyEvent* AEvent)
{
    if (!AView)
        return false;
    const QKeySequence key = KeySequenceOf(AEvent);
    return !key.isEmpty() && AView->IsShortCut(key);
}

TViewKeyForwarder* TViewKeyForwarder::Install(QWidget* AWindow, std::function<TBaseView*()> AActiveView)
{
    return new TViewKeyForwarder(AWindow, std::move(AActiveView));
}

TViewKeyForwarder::TViewKeyForwarder(QWidget* AWindow, std::function<TBaseView*()> AActiveView)
    : QObject(AWindow), m_window(AWindow), m_activeView(std::move(AActiveView))
{
    AWindow->installEventFilter(this);
}

bool TViewKeyForwarder::eventFilter(QObject* watched, QEvent* event)
{
    // A key press reaches the window itself only when every control on its way left it alone.
    if (watched != m_window || event->type() != QEvent::KeyPress || !m_activeView)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (!ForwardKeyToView(m_activeView(), key))
        return false;
    key->accept();
    return true;
}
