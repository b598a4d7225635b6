/*
 * Builds the filter edit as a mask edit with its clear button in a margin-free row, passing text
 * changes and keys on to the edit's callbacks; the date edit shows its display format and switches
 * to its edit format while it has focus.
 */
#include "framework/App_DAView/views/DataViewControls.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QTimer>
#include <QToolButton>

TDataViewFilterEdit::TDataViewFilterEdit(QWidget* parent) : QWidget(parent)
{
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    m_line = new TcxMaskEdit(this);
    m_line->SetClearKey(QKeySequence(Qt::Key_Delete));
    m_button = m_line->AddClearButton();
    box->addWidget(m_line, 1);
    setFocusProxy(m_line);
    m_line->installEventFilter(this);
    m_line->OnChange.Add([this](QObject*) {
        if (OnChange)
            OnChange(m_line->text());
    });
    m_line->OnKeyDown.Add([this](QObject*, int& key, Qt::KeyboardModifiers shift) {
        // A handler that takes the key sets the by-reference key to 0, so the mask edit gets no
        // key to act on.
        if (OnKeyDown && OnKeyDown(key, shift))
            key = 0;
    });
}

void TDataViewFilterEdit::ClickButton()
{
    m_button->click();
}

bool TDataViewFilterEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_line && event->type() == QEvent::FocusIn && !m_autoSelect) {
        // A line edit selects its text when tabbed into; this edit keeps the caret instead.
        QPointer<QLineEdit> line(m_line);
        // Deferred one event-loop turn: the line edit handles the focus-in after this filter
        // returns, and only then selects its text; the QPointer skips the deselect if the edit is
        // gone.
        QTimer::singleShot(0, m_line, [line] {
            if (line && line->hasSelectedText())
                line->deselect();
        });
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
    // Chosen by focus, so new formats set while editing keep the edit format until focus leaves.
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
    // The display format is set only after the base has handled the focus loss.
    TcxDateEdit::focusOutEvent(event);
    setDisplayFormat(m_displayFormat);
}
