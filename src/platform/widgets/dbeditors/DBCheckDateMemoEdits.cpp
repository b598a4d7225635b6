/*
 * Implements the check box, date, time, memo and rich text editors on top of TcxCustomEdit. Each
 * constructor builds a Qt control, installs it with SetInnerControl, connects the control's change
 * signal to UserChanged and then calls ApplyProperties, which reapplies the kind's settings, the
 * read-only state and the shown value. ShowValue turns a field value into the control's state and
 * runs inside Refresh, which raises m_showing around it; ReadValue turns the control's state back
 * into a value and always sets ok. Empty values are kept apart: the date edit shows a blank at its
 * minimum, and the memo and rich edit give Null for empty text.
 */
#include "platform/widgets/dbeditors/DBCheckDateMemoEdits.h"

#include "platform/dataaccess/DAField.h"
#include "platform/rtl/Format.h"
#include "platform/widgets/controls/Editors.h"
#include "platform/widgets/dbeditors/DBEditSupport.h"

#include <QLayout>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimeEdit>

using dbedit::SameValue;
using rtl::Variant;

TcxDBCheckBox::TcxDBCheckBox(QWidget* parent)
    : TcxCustomEdit(std::make_unique<TcxCheckBoxProperties>(), parent)
{
    auto* box = new TcxCheckBox(this);
    SetInnerControl(box);
    // QCheckBox::clicked is emitted only on user action, not by setChecked, so ShowValue's
    // setChecked is never reported as a user change.
    connect(box, &QCheckBox::clicked, this, [this] { UserChanged(); });
    ApplyProperties();
}

void TcxDBCheckBox::DoApplyProperties() {}

bool TcxDBCheckBox::Checked() const
{
    return static_cast<TcxCheckBox*>(InnerControl())->isChecked();
}

QString TcxDBCheckBox::Text() const
{
    return static_cast<TcxCheckBox*>(InnerControl())->text();
}

void TcxDBCheckBox::SetCaption(const QString& caption)
{
    static_cast<TcxCheckBox*>(InnerControl())->setText(caption);
}

void TcxDBCheckBox::ShowValue(const Variant& value, bool)
{
    // The cases go in order: an empty or Null value is unchecked. With ValueChecked set, the box
    // is checked only when the value equals it, so ValueUnchecked or any third value shows
    // unchecked. Otherwise the value is converted to a Boolean.
    bool checked = false;
    if (rtl::VarIsEmptyOrNull(value))
        checked = false;
    else if (Props()->ValueChecked.isValid())
        checked = SameValue(value, Props()->ValueChecked);
    else {
        try {
            checked = rtl::VarToBool(value);
        } catch (const rtl::Exception&) {
            checked = false; // a value that is no Boolean shows unchecked
        }
    }
    static_cast<TcxCheckBox*>(InnerControl())->setChecked(checked);
}

Variant TcxDBCheckBox::ReadValue(bool& ok) const
{
    ok = true;
    const bool checked = Checked();
    // With ValueChecked 'Y' and ValueUnchecked not set, a checked box reads 'Y' and an unchecked
    // box reads the plain Boolean false.
    const Variant& stored = checked ? Props()->ValueChecked : Props()->ValueUnchecked;
    return stored.isValid() ? stored : Variant(checked);
}

void TcxDBCheckBox::ApplyReadOnly(bool readOnly)
{
    // Read-only boxes still take the focus; they only refuse the click.
    InnerControl()->setAttribute(Qt::WA_TransparentForMouseEvents, readOnly);
    // TabFocus drops click focus; StrongFocus brings it back when the box is writable again.
    InnerControl()->setFocusPolicy(readOnly ? Qt::TabFocus : Qt::StrongFocus);
}

namespace {

// The first moment a date edit can show: it stands for an empty value (shown blank).
const QDateTime& NullDateTime()
{
    static const QDateTime value(QDate(1753, 1, 1), QTime(0, 0));
    return value;
}

} // namespace

TcxDBDateEdit::TcxDBDateEdit(QWidget* parent)
    : TcxCustomEdit(std::make_unique<TcxDateEditProperties>(), parent)
{
    Rebuild();
    ApplyProperties();
}

// The new control is built before the old one goes, so InnerControl still names the old one while
// it is taken out of the layout and deleted later. SetInnerControl then makes the new one the
// layout member, focus proxy and filtered control.
void TcxDBDateEdit::Rebuild()
{
    QDateTimeEdit* edit = nullptr;
    if (m_withTime) {
        edit = new QDateTimeEdit(this);
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    } else {
        edit = new TcxDateEdit(this);
    }
    // Qt shows the special value text whenever the value equals the minimum, so the minimum stands
    // for Null and shows as a single blank.
    edit->setMinimumDateTime(NullDateTime());
    edit->setSpecialValueText(QStringLiteral(" "));
    if (QWidget* old = InnerControl()) {
        layout()->removeWidget(old);
        old->deleteLater();
    }
    SetInnerControl(edit);
    connect(edit, &QDateTimeEdit::dateTimeChanged, this, [this] { UserChanged(); });
}

// m_withTime starts false, so the constructor's Rebuild makes the date-only kind. ApplyProperties
// switches it here when SaveTime is set. The read-only state, tab stop and value are then applied
// to the new control by the rest of ApplyProperties.
void TcxDBDateEdit::DoApplyProperties()
{
    if (Props()->SaveTime != m_withTime) {
        m_withTime = Props()->SaveTime;
        Rebuild();
    }
}

QString TcxDBDateEdit::Text() const
{
    // Trimmed so the blank special text of an empty value reads as an empty string.
    return static_cast<QDateTimeEdit*>(InnerControl())->text().trimmed();
}

void TcxDBDateEdit::ShowValue(const Variant& value, bool)
{
    auto* edit = static_cast<QDateTimeEdit*>(InnerControl());
    // Null, empty and unconvertible values all fall to the minimum, which shows blank.
    QDateTime dt = NullDateTime();
    if (!rtl::VarIsEmptyOrNull(value)) {
        try {
            dt = rtl::VarToDateTime(value);
        } catch (const rtl::Exception&) {
            dt = NullDateTime(); // no date: shown blank
        }
    }
    // Date only: the time of day is cleared, so the edit holds midnight and ReadValue gives back
    // midnight too.
    if (!m_withTime)
        dt.setTime(QTime(0, 0));
    edit->setDateTime(dt);
}

Variant TcxDBDateEdit::ReadValue(bool& ok) const
{
    ok = true;
    QDateTime dt = static_cast<QDateTimeEdit*>(InnerControl())->dateTime();
    // The blank minimum reads back as Null, so an empty field stays empty after a round trip.
    if (dt <= NullDateTime())
        return rtl::Null();
    if (!m_withTime)
        dt.setTime(QTime(0, 0));
    return Variant(dt);
}

void TcxDBDateEdit::ApplyReadOnly(bool readOnly)
{
    static_cast<QDateTimeEdit*>(InnerControl())->setReadOnly(readOnly);
}

TcxDBTimeEdit::TcxDBTimeEdit(QWidget* parent)
    : TcxCustomEdit(std::make_unique<TcxTimeEditProperties>(), parent)
{
    auto* edit = new QTimeEdit(this);
    edit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    SetInnerControl(edit);
    connect(edit, &QTimeEdit::timeChanged, this, [this] { UserChanged(); });
    ApplyProperties();
}

void TcxDBTimeEdit::DoApplyProperties() {}

QString TcxDBTimeEdit::Text() const
{
    return static_cast<QTimeEdit*>(InnerControl())->text();
}

void TcxDBTimeEdit::ShowValue(const Variant& value, bool)
{
    // Only the time part of the value is used; Null and unconvertible values show midnight.
    QTime t(0, 0);
    if (!rtl::VarIsEmptyOrNull(value)) {
        try {
            t = rtl::VarToDateTime(value).time();
        } catch (const rtl::Exception&) {
            t = QTime(0, 0); // no time: midnight
        }
    }
    static_cast<QTimeEdit*>(InnerControl())->setTime(t);
}

// Never Null: a time edit shown for a Null value reads back as midnight on that day.
Variant TcxDBTimeEdit::ReadValue(bool& ok) const
{
    ok = true;
    // A time alone is a date-time on the class library's day zero.
    return Variant(QDateTime(QDate(1899, 12, 30), static_cast<QTimeEdit*>(InnerControl())->time()));
}

void TcxDBTimeEdit::ApplyReadOnly(bool readOnly)
{
    static_cast<QTimeEdit*>(InnerControl())->setReadOnly(readOnly);
}

TcxDBMemo::TcxDBMemo(QWidget* parent) : TcxCustomEdit(std::make_unique<TcxMemoProperties>(), parent)
{
    auto* memo = new QPlainTextEdit(this);
    // Tab moves the focus on instead of inserting a tab character.
    memo->setTabChangesFocus(true);
    SetInnerControl(memo);
    connect(memo, &QPlainTextEdit::textChanged, this, [this] { UserChanged(); });
    ApplyProperties();
}

namespace {

// As needed when the style names this direction or both, else always off. With ssVertical, the
// vertical bar appears as needed and the horizontal one never does.
Qt::ScrollBarPolicy Policy(TcxScrollStyle style, bool vertical)
{
    const bool on = style == TcxScrollStyle::ssBoth ||
                    (vertical ? style == TcxScrollStyle::ssVertical : style == TcxScrollStyle::ssHorizontal);
    return on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
}

} // namespace

void TcxDBMemo::DoApplyProperties()
{
    auto* memo = static_cast<QPlainTextEdit*>(InnerControl());
    memo->setVerticalScrollBarPolicy(Policy(Props()->ScrollBars, true));
    memo->setHorizontalScrollBarPolicy(Policy(Props()->ScrollBars, false));
    // Lines wrap at the width unless a horizontal bar is allowed, so text never runs past a box
    // that cannot scroll sideways.
    memo->setLineWrapMode(Props()->ScrollBars == TcxScrollStyle::ssHorizontal ||
                                  Props()->ScrollBars == TcxScrollStyle::ssBoth
                              ? QPlainTextEdit::NoWrap
                              : QPlainTextEdit::WidgetWidth);
    // Height = lines × line spacing + 2 × frame width + 2 × document margin. Three lines at
    // spacing 16, frame 1 and margin 4 give 48 + 2 + 8 = 58 pixels.
    if (Props()->VisibleLineCount > 0) {
        const int lines = Props()->VisibleLineCount;
        const int frame = 2 * memo->frameWidth() + int(memo->document()->documentMargin() * 2);
        memo->setFixedHeight(lines * memo->fontMetrics().lineSpacing() + frame);
    } else {
        // setFixedHeight set both limits, so both are lifted when VisibleLineCount drops to zero
        // or below.
        memo->setMinimumHeight(0);
        memo->setMaximumHeight(QWIDGETSIZE_MAX);
    }
}

QString TcxDBMemo::Text() const
{
    return static_cast<QPlainTextEdit*>(InnerControl())->toPlainText();
}

void TcxDBMemo::ShowValue(const Variant& value, bool)
{
    auto* memo = static_cast<QPlainTextEdit*>(InnerControl());
    const QString text = rtl::VarToStrDef(value, {});
    // An equal text is not set again, because setPlainText would reset the cursor, selection and
    // undo history on every Refresh, such as the one run on focus entry.
    if (memo->toPlainText() != text)
        memo->setPlainText(text);
}

Variant TcxDBMemo::ReadValue(bool& ok) const
{
    ok = true;
    const QString text = Text();
    // Clearing the memo stores Null, not an empty string.
    return text.isEmpty() ? rtl::Null() : Variant(text);
}

void TcxDBMemo::ApplyReadOnly(bool readOnly)
{
    static_cast<QPlainTextEdit*>(InnerControl())->setReadOnly(readOnly);
}

TcxDBRichEdit::TcxDBRichEdit(QWidget* parent)
    : TcxCustomEdit(std::make_unique<TcxRichEditProperties>(), parent)
{
    auto* rich = new QTextEdit(this);
    rich->setTabChangesFocus(true);
    SetInnerControl(rich);
    connect(rich, &QTextEdit::textChanged, this, [this] { UserChanged(); });
    ApplyProperties();
}

void TcxDBRichEdit::DoApplyProperties()
{
    auto* rich = static_cast<QTextEdit*>(InnerControl());
    rich->setVerticalScrollBarPolicy(Policy(Props()->ScrollBars, true));
    rich->setHorizontalScrollBarPolicy(Policy(Props()->ScrollBars, false));
}

QString TcxDBRichEdit::Text() const
{
    return static_cast<QTextEdit*>(InnerControl())->toPlainText();
}

void TcxDBRichEdit::ShowValue(const Variant& value, bool)
{
    auto* rich = static_cast<QTextEdit*>(InnerControl());
    const QString text = rtl::VarToStrDef(value, {});
    // Qt's guess decides: text that looks like markup is read as HTML, anything else is shown
    // literally.
    if (Qt::mightBeRichText(text))
        rich->setHtml(text);
    else
        rich->setPlainText(text);
}

Variant TcxDBRichEdit::ReadValue(bool& ok) const
{
    ok = true;
    auto* rich = static_cast<QTextEdit*>(InnerControl());
    // Emptiness is judged by the plain text, so markup with no words stores Null. Any other
    // content is read back as a full HTML document, even when it was shown from plain text.
    return rich->toPlainText().isEmpty() ? rtl::Null() : Variant(rich->toHtml());
}

void TcxDBRichEdit::ApplyReadOnly(bool readOnly)
{
    static_cast<QTextEdit*>(InnerControl())->setReadOnly(readOnly);
}
