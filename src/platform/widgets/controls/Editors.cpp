/*
 * Implements the plain editors. TcxMaskEdit is a line edit with an optional regular-expression
 * mask, an Enter key that is refused while the text fails the mask, key hooks and small buttons
 * inside its right edge. TcxDateEdit has a calendar pop-up, TcxListBox has an optional fixed row
 * height, TcxCheckListBox adds checkable rows, and TcxCheckBox forwards clicks to OnClick. In
 * TcxMaskEdit a key passes OnKeyDown, then the clear shortcut, then the Enter check, then
 * OnKeyPress for each character, before QLineEdit sees what is left. The buttons are relaid out on
 * every resize and reserve their width through the text margins.
 */
#include "platform/widgets/controls/Editors.h"

#include "platform/widgets/controls/EnterKeyFilter.h"

#include <QKeyEvent>
#include <QPointer>
#include <QStyle>
#include <QToolButton>

#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

bool IsEnterKey(int AKey)
{
    return AKey == Qt::Key_Return || AKey == Qt::Key_Enter;
}

// The characters a key types. Keys made by code often carry no text: Enter, Backspace and
// Esc still type their control characters, as the keyboard's do.
QString TypedText(const QKeyEvent* AEvent)
{
    if (!AEvent->text().isEmpty())
        return AEvent->text();
    // Any modifier other than the keypad flag and Shift, such as Ctrl with Enter, types nothing.
    if (AEvent->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))
        return {};
    switch (AEvent->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("\r");
    case Qt::Key_Backspace:
        return QStringLiteral("\b");
    case Qt::Key_Escape:
        return QString(QChar(0x1B));
    default:
        return {};
    }
}

} // namespace

TcxMaskEdit::TcxMaskEdit(QWidget* parent) : QLineEdit(parent)
{
    // Every text change, whether typed or set by code, raises OnChange.
    connect(this, &QLineEdit::textChanged, this, [this] { OnChange.Dispatch(this); });
}

void TcxMaskEdit::SetValidateOnEnter(bool AValue)
{
    m_validateOnEnter = AValue;
    // The filter's predicate is registered only once. Later calls only flip m_validateOnEnter,
    // which the predicate reads on each Enter.
    if (AValue && !m_keepsEnterSet) {
        m_keepsEnterSet = true;
        // A refused Enter must not move the focus on either.
        TEnterKeyFilter::SetKeepsEnter(this, [this] { return m_validateOnEnter && !IsTextValid(); });
    }
}

bool TcxMaskEdit::IsTextValid() const
{
    // Without a validator any text counts as valid. With one, only input the validator accepts
    // fully passes, not partial input.
    return !validator() || hasAcceptableInput();
}

QToolButton* TcxMaskEdit::AddTextButton(const QString& ACaption, std::function<void()> AOnClick)
{
    auto* button = new QToolButton(this);
    button->setText(ACaption);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(true);
    button->setCursor(Qt::ArrowCursor);
    // The callback is moved into the lambda. An empty function leaves the button doing nothing
    // when clicked.
    connect(button, &QToolButton::clicked, this, [click = std::move(AOnClick)] {
        if (click)
            click();
    });
    m_buttons.push_back(button);
    button->show();
    PlaceButtons();
    return button;
}

QToolButton* TcxMaskEdit::AddClearButton()
{
    return AddTextButton(QStringLiteral("×"), [this] { clear(); });
}

bool TcxMaskEdit::RemoveButton(QToolButton* AButton)
{
    const auto it = std::find(m_buttons.begin(), m_buttons.end(), AButton);
    // Only buttons this edit added are removed and deleted. A nullptr or a foreign button returns
    // false and is left alone.
    if (!AButton || it == m_buttons.end())
        return false;
    m_buttons.erase(it);
    delete AButton;
    PlaceButtons();
    return true;
}

QToolButton* TcxMaskEdit::Button(int AIndex) const
{
    return AIndex >= 0 && AIndex < ButtonCount() ? m_buttons[size_t(AIndex)] : nullptr;
}

void TcxMaskEdit::ClickButton(int AIndex)
{
    if (QToolButton* button = Button(AIndex))
        button->click();
}

void TcxMaskEdit::PlaceButtons()
{
    const int frame = hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) : 0;
    const QRect inside = contentsRect().adjusted(frame, frame, -frame, -frame);
    // Buttons are two pixels shorter than the inside, one pixel inset at the top and at the
    // bottom.
    const int height = std::max(0, inside.height() - 2);
    int right = inside.right();
    // Added first sits leftmost: lay them out from the right end backwards.
    for (auto it = m_buttons.rbegin(); it != m_buttons.rend(); ++it) {
        QToolButton* button = *it;
        // Each button is at least square, so a narrow caption such as the clear button's still
        // gets a button as wide as it is high.
        const int width = std::max(button->sizeHint().width(), height);
        right -= width;
        button->setGeometry(right + 1, inside.top() + 1, width, height);
    }
    // Only the buttons' share of the right margin is the edit's; the rest is the owner's.
    const int buttonsWidth = inside.right() - right;
    if (buttonsWidth == m_buttonsMargin)
        return;
    QMargins margins = textMargins();
    // Swaps the old button share for the new one and keeps the rest. For example, with an owner
    // margin of 4 and no buttons, a 20-pixel button makes it 4 - 0 + 20 = 24, and removing that
    // button later returns it to 4.
    margins.setRight(margins.right() - m_buttonsMargin + buttonsWidth);
    m_buttonsMargin = buttonsWidth;
    setTextMargins(margins);
}

void TcxMaskEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    PlaceButtons();
}

void TcxMaskEdit::keyPressEvent(QKeyEvent* event)
{
    QPointer<TcxMaskEdit> self(this);
    // A key event with text only (no key code) has no key-down part.
    if (event->key() != 0) {
        // Handlers get key and may set it to 0. The predicate passed along tests exactly that, and
        // a 0 left afterwards swallows the key.
        int key = event->key();
        // Only the keypad flag is stripped, so Shift, Ctrl and Alt reach the handlers.
        const Qt::KeyboardModifiers shift = event->modifiers() & ~Qt::KeypadModifier;
        OnKeyDown.DispatchWhile([&key] { return key != 0; }, this, key, shift);
        // A handler may free the edit: the key then goes no further.
        if (!self || key == 0) {
            event->accept();
            return;
        }
    }
    // The clear shortcut is compared as the key together with its modifiers, so the bare key alone
    // does not clear.
    if (!m_clearKey.isEmpty() && QKeySequence(event->keyCombination()) == m_clearKey) {
        clear();
        event->accept();
        return;
    }
    // A refused Enter is accepted, so it neither reaches the line edit nor propagates to the
    // parent.
    if (IsEnterKey(event->key()) && m_validateOnEnter && !IsTextValid()) {
        event->accept();
        return;
    }
    const QString typed = TypedText(event);
    // Without typed text or OnKeyPress handlers, the line edit handles the key untouched,
    // including non-typing keys such as the arrows.
    if (typed.isEmpty() || OnKeyPress.IsEmpty()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Each character goes through the handlers; what is left is typed.
    QString kept;
    for (QChar ch : typed) {
        // A handler may replace ch, or set it null to drop that character.
        OnKeyPress.DispatchWhile([&ch] { return !ch.isNull(); }, this, ch);
        if (!self) {
            event->accept();
            return;
        }
        if (!ch.isNull())
            kept += ch;
    }
    // When every character is dropped, the whole key is swallowed.
    if (kept.isEmpty()) {
        event->accept();
        return;
    }
    // When nothing was replaced, the original event passes through unchanged.
    if (kept == typed) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Replaced characters go into a copy of the event that carries the new text, and the copy's
    // acceptance is passed back to the original event.
    QKeyEvent changed(QEvent::KeyPress, event->key(), event->modifiers(), kept, event->isAutoRepeat());
    QLineEdit::keyPressEvent(&changed);
    event->setAccepted(changed.isAccepted());
}

void TcxMaskEdit::SetEditMask(const QString& mask)
{
    m_mask = mask;
    if (mask.isEmpty()) {
        // An empty mask removes the validator, so any text is valid again.
        setValidator(nullptr);
        return;
    }
    auto* validator = new QRegularExpressionValidator(QRegularExpression(mask), this);
    setValidator(validator);
}

// The edit starts on today's date.
TcxDateEdit::TcxDateEdit(QWidget* parent) : QDateEdit(QDate::currentDate(), parent)
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
}

namespace {

// Rows of one fixed height, drawn the default way.
class FixedHeightDelegate : public QStyledItemDelegate
{
public:
    FixedHeightDelegate(TcxListBox* list) : QStyledItemDelegate(list), m_list(list) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // An item height of 0 or less leaves each row at its natural height.
        if (m_list->ItemHeight() > 0)
            size.setHeight(m_list->ItemHeight());
        return size;
    }

private:
    TcxListBox* m_list;
};

} // namespace

TcxListBox::TcxListBox(QWidget* parent) : QListWidget(parent)
{
    setItemDelegate(new FixedHeightDelegate(this));
    connect(this, &QListWidget::itemDoubleClicked, this, [this] {
        if (OnDblClick)
            OnDblClick(this);
    });
}

void TcxListBox::SetItemHeight(int height)
{
    m_itemHeight = height;
    // Uniform sizes apply only with a fixed height. doItemsLayout relays the rows at once with the
    // new height.
    setUniformItemSizes(height > 0);
    doItemsLayout();
}

QStringList TcxListBox::Items() const
{
    QStringList lines;
    for (int i = 0; i < count(); ++i)
        lines.append(item(i)->text());
    return lines;
}

void TcxListBox::SetItems(const QStringList& lines)
{
    clear();
    addItems(lines);
}

TcxCheckListBox::TcxCheckListBox(QWidget* parent) : TcxListBox(parent) {}

void TcxCheckListBox::AddItem(const QString& caption, bool checked)
{
    auto* line = new QListWidgetItem(caption, this);
    // The check box is added to the default flags, so the row stays selectable and enabled.
    line->setFlags(line->flags() | Qt::ItemIsUserCheckable);
    line->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

bool TcxCheckListBox::Checked(int index) const
{
    const QListWidgetItem* line = item(index);
    // An index outside the rows reads as unticked, and SetChecked ignores such an index.
    return line && line->checkState() == Qt::Checked;
}

void TcxCheckListBox::SetChecked(int index, bool checked)
{
    if (QListWidgetItem* line = item(index))
        line->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

TcxCheckBox::TcxCheckBox(QWidget* parent) : QCheckBox(parent)
{
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (OnClick)
            OnClick(this);
    });
}
