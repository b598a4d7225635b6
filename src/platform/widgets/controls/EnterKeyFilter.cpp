#include "platform/widgets/controls/EnterKeyFilter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

namespace {

// Marks a form that has a filter, so that of nested forms only the innermost acts.
const char* const kFilteredForm = "_ozyEnterKeyFilter";

// The key press previewed last and its first receiver: a key the receiver ignores travels
// on to its parents as the same event, and must move the focus only once.
const QEvent* g_event = nullptr;
QPointer<QWidget> g_target;

bool IsEnter(const QKeyEvent* key)
{
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           !(key->modifiers() & ~Qt::KeypadModifier);
}

bool IsEsc(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier;
}

// The innermost filtered form holding `widget` in the same window (a pop-up or a message box
// is a window of its own and belongs to no form outside it).
QWidget* NearestForm(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->property(kFilteredForm).toBool())
            return w;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

// The keeps-Enter question of a control, held as its child so that it goes with it.
class TKeepsEnter : public QObject
{
public:
    TKeepsEnter(QWidget* control, std::function<bool()> keeps) : QObject(control), Keeps(std::move(keeps))
    {
        setObjectName(QLatin1String(kKeepsEnter));
    }
    std::function<bool()> Keeps;
    static constexpr const char* kKeepsEnter = "_ozyKeepsEnter";
};

// True when the control or one of its parents up to the form keeps this Enter.
bool KeepsEnter(QWidget* target, const QWidget* form)
{
    for (QWidget* w = target; w && w != form; w = w->parentWidget()) {
        for (QObject* child : w->children())
            if (child->objectName() == QLatin1String(TKeepsEnter::kKeepsEnter))
                if (auto* keeps = static_cast<TKeepsEnter*>(child); keeps->Keeps && keeps->Keeps())
                    return true;
        if (w->isWindow())
            break;
    }
    return false;
}

bool CanPress(const QAbstractButton* button, const QWidget* form)
{
    return button && button->isEnabled() && button->isVisibleTo(form);
}

} // namespace

TEnterKeyFilter* TEnterKeyFilter::Install(QWidget* form)
{
    if (TEnterKeyFilter* existing = Of(form))
        return existing;
    return new TEnterKeyFilter(form);
}

TEnterKeyFilter* TEnterKeyFilter::Of(const QWidget* form)
{
    if (!form)
        return nullptr;
    for (auto* filter : form->findChildren<TEnterKeyFilter*>(QString(), Qt::FindDirectChildrenOnly))
        if (filter->m_form == form)
            return filter;
    return nullptr;
}

void TEnterKeyFilter::FocusNext(QWidget* form)
{
    // Sent to the form, not to the focused control: the form's Tab handling moves the focus
    // through the window's tab chain, and a control that takes Tab itself never sees it.
    QCoreApplication::postEvent(form, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
}

void TEnterKeyFilter::MoveOnFrom(QWidget* control)
{
    TEnterKeyFilter* filter = control ? Of(NearestForm(control)) : nullptr;
    if (!filter)
        return;
    if (filter->OnEnter)
        filter->OnEnter();
    else
        FocusNext(filter->m_form);
}

void TEnterKeyFilter::SetKeepsEnter(QWidget* control, std::function<bool()> keeps)
{
    for (QObject* child : control->children())
        if (child->objectName() == QLatin1String(TKeepsEnter::kKeepsEnter))
            delete child;
    new TKeepsEnter(control, std::move(keeps));
}

TEnterKeyFilter::TEnterKeyFilter(QWidget* form) : QObject(form), m_form(form)
{
    form->setProperty(kFilteredForm, true);
    // Keys go to the focused control first: only an application filter previews them.
    qApp->installEventFilter(this);
}

bool TEnterKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !m_form)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = IsEnter(key);
    if (!enter && !IsEsc(key))
        return false;
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target || NearestForm(target) != m_form)
        return false;

    // The first receiver is the focused control (a propagated key reaches its parents next).
    const bool firstReceiver = target == QApplication::focusWidget() ||
                               !(event == g_event && g_target && target->isAncestorOf(g_target));
    if (enter && firstReceiver) {
        g_event = event;
        g_target = target;
        if (KeepsEnter(target, m_form))
            return false;
        if (OnEnter)
            OnEnter();
        else
            FocusNext(m_form);
    }
    if (target == m_form && FormKey(key)) {
        key->accept();
        return true;
    }
    return false;
}

bool TEnterKeyFilter::FormKey(QKeyEvent* key)
{
    if (IsEsc(key)) {
        if (!CanPress(m_cancelButton, m_form))
            return false;
        m_cancelButton->click();
        return true;
    }
    // A focused push button answers Enter as the desktop's buttons do.
    auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
    if (focused && m_form->isAncestorOf(focused) && NearestForm(focused) == m_form) {
        if (!CanPress(focused, m_form))
            return false;
        focused->click();
        return true;
    }
    for (QPushButton* button : m_form->findChildren<QPushButton*>()) {
        if (button->isDefault() && CanPress(button, m_form) && NearestForm(button) == m_form) {
            button->click();
            return true;
        }
    }
    return false;
}
