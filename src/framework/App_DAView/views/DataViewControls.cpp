#include "framework/App_DAView/views/DataViewControls.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QTimer>
#include <QToolButton>

TDataViewFilterEdit::TDataViewFilterEdit(QWidget* parent) : QWidget(parent)
{
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    m_line = new QLineEdit(this);
    m_button = new QToolButton(this);
    m_button->setText(QStringLiteral("×"));
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setAutoRaise(true);
    box->addWidget(m_line, 1);
    box->addWidget(m_button);
    setFocusProxy(m_line);
    m_line->installEventFilter(this);
    connect(m_line, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (OnChange)
            OnChange(text);
    });
    connect(m_button, &QToolButton::clicked, this, [this] { ClickButton(); });
}

void TDataViewFilterEdit::ClickButton()
{
    m_line->clear();
}

bool TDataViewFilterEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_line) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
            if (OnKeyDown && OnKeyDown(key->key(), mods))
                return true;
            if (!m_clearKey.isEmpty() && QKeySequence(key->keyCombination()) == m_clearKey) {
                m_line->clear();
                return true;
            }
        } else if (event->type() == QEvent::FocusIn && !m_autoSelect) {
            // A line edit selects its text when tabbed into; this edit keeps the caret instead.
            QPointer<QLineEdit> line(m_line);
            QTimer::singleShot(0, m_line, [line] {
                if (line && line->hasSelectedText())
                    line->deselect();
            });
        }
    }
    return QWidget::eventFilter(watched, event);
}

TDataViewDateEdit::TDataViewDateEdit(QWidget* parent) : TcxDateEdit(parent)
{
    SetFormats(QStringLiteral("yyyy-MM-dd"), QStringLiteral("yyyy-MM-dd"));
}

void TDataViewDateEdit::SetFormats(const QString& ADisplayFormat, const QString& AEditFormat)
{
    m_displayFormat = ADisplayFormat;
    m_editFormat = AEditFormat;
    setDisplayFormat(hasFocus() ? m_editFormat : m_displayFormat);
}

void TDataViewDateEdit::PostEditValue()
{
    interpretText();
}

void TDataViewDateEdit::focusInEvent(QFocusEvent* event)
{
    setDisplayFormat(m_editFormat);
    TcxDateEdit::focusInEvent(event);
}

void TDataViewDateEdit::focusOutEvent(QFocusEvent* event)
{
    TcxDateEdit::focusOutEvent(event);
    setDisplayFormat(m_displayFormat);
}
