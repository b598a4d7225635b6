#include "platform/widgets/EnterKeyFilter.h"

#include <QApplication>
#include <QKeyEvent>

namespace {
// Marks a form that has a filter, so that of nested forms only the innermost acts.
const char* const kFilteredForm = "_ozyEnterKeyFilter";
// The key press acted on last and its first receiver: a key the receiver ignores travels on
// to its parents as the same event, and must move the focus only once.
const QEvent* g_event = nullptr;
QPointer<QWidget> g_target;
} // namespace

TEnterKeyFilter* TEnterKeyFilter::Install(QWidget* form)
{
    return new TEnterKeyFilter(form);
}

TEnterKeyFilter::TEnterKeyFilter(QWidget* form) : QObject(form), m_form(form)
{
    form->setProperty(kFilteredForm, true);
    qApp->installEventFilter(this);
}

bool TEnterKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !m_form)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target || (event == g_event && g_target && target->isAncestorOf(g_target)))
        return false;
    QWidget* nearest = target;
    while (nearest && !nearest->property(kFilteredForm).toBool())
        nearest = nearest->parentWidget();
    if (nearest != m_form)
        return false;
    g_event = event;
    g_target = target;
    // Posted, like the class library's Tab key-down: the focus moves after this key.
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
    return false;
}
