/*
 * Line-edit data editors: each kind shows a field value as text through ShowValue and turns the
 * typed text back into a value through ReadValue. ShowValue uses the edit text while editing and
 * the display text otherwise, and ReadValue reports through ok whether the text is acceptable.
 * TcxDBTextEditBase owns the shared QLineEdit, reports each user edit through UserChanged and
 * reads an empty box as Null. Kinds override only these conversions, or add validators, completers
 * and buttons in their constructors and DoApplyProperties. Each constructor ends with
 * ApplyProperties, so property-driven setup runs once the line edit and any extra buttons exist.
 */
#include "platform/widgets/dbeditors/DBTextEdits.h"

#include "platform/dataaccess/DAField.h"
#include "platform/gui/Colors.h"
#include "platform/rtl/Format.h"
#include "platform/widgets/controls/Editors.h"
#include "platform/widgets/dbeditors/DBEditSupport.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpressionValidator>
#include <QToolButton>

using rtl::Variant;

// A subclass may hand in its own line edit, as the mask kind does with a TcxMaskEdit. Without one,
// a plain QLineEdit is created as this widget's child.
TcxDBTextEditBase::TcxDBTextEditBase(std::unique_ptr<TcxCustomEditProperties> properties, QWidget* parent,
                                     QLineEdit* line)
    : TcxCustomEdit(std::move(properties), parent), m_line(line ? line : new QLineEdit(this))
{
    SetInnerControl(m_line);
    // textEdited fires only for typing, not for setText, so ShowValue refreshing the box is never
    // taken as a user change.
    connect(m_line, &QLineEdit::textEdited, this, [this] { UserChanged(); });
}

QString TcxDBTextEditBase::Text() const
{
    return m_line->text();
}

void TcxDBTextEditBase::ShowValue(const Variant& value, bool editing)
{
    const QString text = editing ? EditTextOf(value) : DisplayTextOf(value);
    // Comparing first keeps setText from resetting the cursor and the selection when an unchanged
    // value is shown again.
    if (m_line->text() != text)
        m_line->setText(text);
}

Variant TcxDBTextEditBase::ReadValue(bool& ok) const
{
    ok = true;
    const QString text = m_line->text();
    // Empty text reads as Null rather than an empty string, so clearing the box clears the value.
    // Any other text is accepted as it stands.
    return text.isEmpty() ? rtl::Null() : Variant(text);
}

void TcxDBTextEditBase::ApplyReadOnly(bool readOnly)
{
    m_line->setReadOnly(readOnly);
}

TcxDBTextEdit::TcxDBTextEdit(QWidget* parent)
    : TcxDBTextEditBase(std::make_unique<TcxTextEditProperties>(), parent)
{
    ApplyProperties();
}

void TcxDBTextEdit::DoApplyProperties()
{
    // In password mode the completer is also removed further down, so the lookup items are never
    // offered for a hidden entry.
    const bool password = Props()->EchoMode == TcxEditEchoMode::eemPassword;
    m_line->setEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    // A set PasswordChar replaces the platform's mask character through the
    // lineedit-password-character style property, which takes its code point. Otherwise the
    // stylesheet is cleared so an earlier character does not linger.
    if (password && !Props()->PasswordChar.isNull())
        m_line->setStyleSheet(
            QStringLiteral("lineedit-password-character: %1").arg(Props()->PasswordChar.unicode()));
    else
        m_line->setStyleSheet(QString());
    if (Props()->LookupItems.isEmpty() || password) {
        m_line->setCompleter(nullptr);
    } else {
        // Matching ignores case, and inline mode writes the rest of the best match into the box as
        // a selection.
        auto* completer = new QCompleter(Props()->LookupItems, m_line);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        completer->setCompletionMode(QCompleter::InlineCompletion);
        m_line->setCompleter(completer);
        // An inline completion fills the box without textEdited: take it as typed.
        connect(completer, qOverload<const QString&>(&QCompleter::activated), this,
                [this] { UserChanged(); });
    }
}

TcxDBCurrencyEdit::TcxDBCurrencyEdit(QWidget* parent)
    : TcxDBTextEditBase(std::make_unique<TcxCurrencyEditProperties>(), parent)
{
    m_line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ApplyProperties();
}

// The pattern admits only an optional leading minus, digits and at most one dot. Partial input
// such as "-" or "12." stays typeable, and ReadValue checks the number itself.
void TcxDBCurrencyEdit::DoApplyProperties()
{
    static const QRegularExpression number(QStringLiteral("^-?[0-9]*[.]?[0-9]*$"));
    m_line->setValidator(new QRegularExpressionValidator(number, m_line));
}

void TcxDBCurrencyEdit::ShowValue(const Variant& value, bool editing)
{
    // While editing, Null or empty shows an empty box. A number uses EditFormat when set, else
    // fixed decimals with negative DecimalPlaces taken as 0: for example, 3.14159 with 2 places
    // gives "3.14".
    QString text;
    if (!editing)
        text = DisplayTextOf(value);
    else if (!rtl::VarIsEmptyOrNull(value)) {
        try {
            text = Props()->EditFormat.isEmpty()
                       ? QString::number(rtl::VarToFloat(value), 'f', std::max(0, Props()->DecimalPlaces))
                       : rtl::FormatFloat(Props()->EditFormat, rtl::VarToFloat(value));
        } catch (const rtl::Exception&) {
            text = rtl::VarToStr(value); // not a number: shown as it is
        }
    }
    if (m_line->text() != text)
        m_line->setText(text);
}

// Empty text reads as Null when Nullable, else as 0.0. Text that is not a number gives ok false
// and an empty Variant. A number outside MinValue..MaxValue still comes back rounded, but with ok
// false.
Variant TcxDBCurrencyEdit::ReadValue(bool& ok) const
{
    const QString text = m_line->text().trimmed();
    ok = true;
    if (text.isEmpty())
        return Props()->Nullable ? rtl::Null() : Variant(0.0);
    double v = text.toDouble(&ok);
    if (!ok)
        return {};
    if (Props()->MaxValue && v > *Props()->MaxValue)
        ok = false;
    if (Props()->MinValue && v < *Props()->MinValue)
        ok = false;
    // Rounding uses DecimalPlaces clamped to 0..10. With 2 places, 1.236 becomes round(123.6)/100
    // = 1.24 before it is turned into a currency value.
    const double scale = std::pow(10.0, std::clamp(Props()->DecimalPlaces, 0, 10));
    v = std::round(v * scale) / scale;
    return rtl::VarFromCurrency(rtl::Currency::FromDouble(v));
}

namespace {

// Recursive descent over + - * / ( ) and numbers.
class TExpression
{
public:
    explicit TExpression(const QString& text) : m_text(text) {}
    // The whole text must be used up, trailing spaces aside, so "2+3 x" fails on the leftover "x".
    // A nullopt from any inner step carries up to here.
    std::optional<double> Parse()
    {
        auto v = Sum();
        Skip();
        if (!v || m_pos != m_text.size())
            return std::nullopt;
        return v;
    }

private:
    void Skip()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }
    bool Take(QChar c)
    {
        Skip();
        if (m_pos < m_text.size() && m_text.at(m_pos) == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    // Each loop folds left to right, so operators of one level group leftward: "8-3-2" is (8-3)-2
    // = 3. Product binds tighter because Sum calls it for each operand.
    std::optional<double> Sum()
    {
        auto v = Product();
        while (v) {
            if (Take(QLatin1Char('+'))) {
                auto r = Product();
                v = r ? std::optional(*v + *r) : std::nullopt;
            } else if (Take(QLatin1Char('-'))) {
                auto r = Product();
                v = r ? std::optional(*v - *r) : std::nullopt;
            } else
                break;
        }
        return v;
    }
    std::optional<double> Product()
    {
        auto v = Factor();
        while (v) {
            if (Take(QLatin1Char('*'))) {
                auto r = Factor();
                v = r ? std::optional(*v * *r) : std::nullopt;
            } else if (Take(QLatin1Char('/'))) {
                auto r = Factor();
                // Division by zero fails the whole expression instead of giving infinity.
                v = r && *r != 0 ? std::optional(*v / *r) : std::nullopt;
            } else
                break;
        }
        return v;
    }
    // A factor is a unary minus, a bracketed sum, or a run of digits and dots. The minus recurses,
    // so "--2" is 2. The depth counter stops nesting past 64 levels of Factor, so deep brackets or
    // minus chains fail before the recursion grows further.
    std::optional<double> Factor()
    {
        if (++m_depth > 64)
            return std::nullopt;
        std::optional<double> v;
        if (Take(QLatin1Char('-'))) {
            v = Factor();
            if (v)
                v = -*v;
        } else if (Take(QLatin1Char('('))) {
            v = Sum();
            if (!Take(QLatin1Char(')')))
                v = std::nullopt;
        } else {
            Skip();
            const qsizetype start = m_pos;
            while (m_pos < m_text.size() &&
                   (m_text.at(m_pos).isDigit() || m_text.at(m_pos) == QLatin1Char('.')))
                ++m_pos;
            bool ok = false;
            const double d = m_text.mid(start, m_pos - start).toDouble(&ok);
            if (ok)
                v = d;
        }
        --m_depth;
        return v;
    }
    QString m_text;
    qsizetype m_pos = 0;
    int m_depth = 0;
};

} // namespace

TcxDBCalcEdit::TcxDBCalcEdit(QWidget* parent)
    : TcxDBTextEditBase(std::make_unique<TcxCalcEditProperties>(), parent)
{
    m_line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // This runs beside the base class's textEdited handler. Typing "2*(3+4)=" evaluates through
    // ReadValue (Evaluate drops the "=") and replaces the box with 14. An expression that fails
    // keeps its text, "=" included.
    connect(m_line, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!text.endsWith(QLatin1Char('=')))
            return;
        // "=" works the expression out in the box.
        bool ok = false;
        const Variant v = ReadValue(ok);
        if (ok)
            m_line->setText(EditTextOf(v));
    });
    ApplyProperties();
}

// The "=" is dropped only at the very end, after trimming, so "1+1 =" still evaluates.
std::optional<double> TcxDBCalcEdit::Evaluate(const QString& expression)
{
    QString text = expression.trimmed();
    if (text.endsWith(QLatin1Char('=')))
        text.chop(1);
    return TExpression(text).Parse();
}

void TcxDBCalcEdit::ShowValue(const Variant& value, bool editing)
{
    const QString text = editing ? EditTextOf(value) : DisplayTextOf(value);
    if (m_line->text() != text)
        m_line->setText(text);
}

// Empty text reads as Null. Other text must parse as a whole expression, else ok is false with an
// empty Variant, so a plain number is just the simplest expression.
Variant TcxDBCalcEdit::ReadValue(bool& ok) const
{
    const QString text = m_line->text().trimmed();
    ok = true;
    if (text.isEmpty())
        return rtl::Null();
    const auto v = Evaluate(text);
    ok = v.has_value();
    return ok ? Variant(*v) : Variant();
}

TcxDBSpinEdit::TcxDBSpinEdit(QWidget* parent)
    : TcxDBTextEditBase(std::make_unique<TcxSpinEditProperties>(), parent)
{
    m_line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    static const QRegularExpression number(QStringLiteral("^-?[0-9]*[.]?[0-9]*$"));
    m_line->setValidator(new QRegularExpressionValidator(number, m_line));
    ApplyProperties();
}

void TcxDBSpinEdit::ShowValue(const Variant& value, bool editing)
{
    QString text;
    if (!editing)
        text = DisplayTextOf(value);
    else if (!rtl::VarIsEmptyOrNull(value))
        text = Props()->ValueType == TcxSpinValueType::vtInt
                   ? QString::number(std::llround(rtl::VarToFloat(value)))
                   : EditTextOf(value);
    if (m_line->text() != text)
        m_line->setText(text);
}

// Unlike the currency kind, a value out of range returns no value at all. vtInt rounds to qint64,
// so "-2.5" reads as -3.
Variant TcxDBSpinEdit::ReadValue(bool& ok) const
{
    const QString text = m_line->text().trimmed();
    ok = true;
    if (text.isEmpty())
        return rtl::Null();
    double v = text.toDouble(&ok);
    if (!ok)
        return {};
    if ((Props()->MaxValue && v > *Props()->MaxValue) || (Props()->MinValue && v < *Props()->MinValue)) {
        ok = false;
        return {};
    }
    if (Props()->ValueType == TcxSpinValueType::vtInt)
        return Variant(qint64(std::llround(v)));
    return Variant(v);
}

// Step starts from the current value, or from 0 when the box is empty or ReadValue refuses it,
// which includes an out-of-range value. For example, with Increment 1 and MaxValue 10, text "9.5"
// and Step(2, false) give 11.5, clamped to 10.
void TcxDBSpinEdit::Step(int steps, bool large)
{
    if (ReadOnly())
        return;
    bool ok = true;
    Variant current = ReadValue(ok);
    double v = ok && !rtl::VarIsEmptyOrNull(current) ? rtl::VarToFloat(current) : 0;
    // LargeIncrement applies only when UseCtrlIncrement is set; otherwise a large step still uses
    // Increment.
    v += steps * (large && Props()->UseCtrlIncrement ? Props()->LargeIncrement : Props()->Increment);
    if (Props()->MaxValue)
        v = std::min(v, *Props()->MaxValue);
    if (Props()->MinValue)
        v = std::max(v, *Props()->MinValue);
    m_line->setText(Props()->ValueType == TcxSpinValueType::vtInt ? QString::number(std::llround(v))
                                                                  : EditTextOf(Variant(v)));
    // setText does not emit textEdited, so the change is reported here by hand. Selecting all lets
    // the next typed key replace the stepped value.
    UserChanged();
    m_line->selectAll();
}

bool TcxDBSpinEdit::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses on the line edit are handled. Returning true consumes Up, Down, PageUp and
    // PageDown, and page keys always step large.
    if (watched == m_line && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool large = key->modifiers() & Qt::ControlModifier;
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            Step(key->key() == Qt::Key_Up ? 1 : -1, large);
            return true;
        }
        if (key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown) {
            Step(key->key() == Qt::Key_PageUp ? 1 : -1, true);
            return true;
        }
    }
    return TcxDBTextEditBase::eventFilter(watched, event);
}

TcxDBMaskEdit::TcxDBMaskEdit(QWidget* parent)
    : TcxDBTextEditBase(std::make_unique<TcxMaskEditProperties>(), parent, new TcxMaskEdit)
{
    ApplyProperties();
}

void TcxDBMaskEdit::DoApplyProperties()
{
    // Only one mask is active at a time. A standard mask passes only the part of EditMask before
    // the first ';' to QLineEdit's input mask, so "000-0000;1;_" gives "000-0000". Other kinds
    // hand the whole EditMask to SetEditMask.
    auto* mask = static_cast<TcxMaskEdit*>(m_line);
    if (Props()->MaskKind == TcxMaskKind::emkStandard) {
        mask->SetEditMask(QString());
        mask->setInputMask(Props()->EditMask.section(QLatin1Char(';'), 0, 0));
    } else {
        mask->setInputMask(QString());
        mask->SetEditMask(Props()->EditMask);
    }
}

TcxDBButtonEdit::TcxDBButtonEdit(QWidget* parent)
    : TcxDBTextEditBase(std::make_unique<TcxButtonEditProperties>(), parent)
{
    ApplyProperties();
}

void TcxDBButtonEdit::DoApplyProperties()
{
    // Buttons are rebuilt each time properties are applied. Old ones are deleted and new ones are
    // appended to the row after the existing widgets, so the captured index i matches the position
    // in Props()->Buttons.
    qDeleteAll(m_buttons);
    m_buttons.clear();
    auto* row = static_cast<QHBoxLayout*>(layout());
    const auto& buttons = Props()->Buttons;
    for (int i = 0; i < buttons.size(); ++i) {
        const TcxEditButton& def = buttons.at(i);
        auto* button = new QToolButton(this);
        button->setFocusPolicy(Qt::NoFocus);
        const QIcon icon = EditImage(def.ImageName);
        if (!icon.isNull()) {
            button->setIcon(icon);
            // Only the icon shows when there is no caption or the button is a glyph kind;
            // otherwise the caption sits beside the icon.
            button->setToolButtonStyle(def.Caption.isEmpty() || def.Kind == TcxEditButton::TKind::bkGlyph
                                           ? Qt::ToolButtonIconOnly
                                           : Qt::ToolButtonTextBesideIcon);
        }
        // The face is chosen in this order: a down arrow for bkDown, then the caption, then "…"
        // only when there is also no icon.
        if (def.Kind == TcxEditButton::TKind::bkDown)
            button->setArrowType(Qt::DownArrow);
        else if (!def.Caption.isEmpty())
            button->setText(def.Caption);
        else if (icon.isNull())
            button->setText(QStringLiteral("…"));
        button->setToolTip(def.Hint.isEmpty() ? def.Caption : def.Hint);
        if (def.Action) {
            // The QPointer turns null if the action is destroyed, so the handler stops touching
            // it. Later changes to the action update the button's enabled state and visibility.
            QPointer<QAction> action = def.Action;
            button->setEnabled(action->isEnabled());
            connect(action, &QAction::changed, button, [button, action] {
                if (action) {
                    button->setEnabled(action->isEnabled());
                    button->setVisible(action->isVisible());
                }
            });
        }
        connect(button, &QToolButton::clicked, this, [this, i] { ClickButton(i); });
        if (Props()->ViewStyle == TcxTextEditViewStyle::vsButtonsAutoWidth)
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->addWidget(button);
        m_buttons.append(button);
    }
    const auto style = Props()->ViewStyle;
    // The text box shows only for vsNormal and vsHideCursor, and vsHideCursor also makes it
    // read-only.
    m_line->setVisible(style == TcxTextEditViewStyle::vsNormal ||
                       style == TcxTextEditViewStyle::vsHideCursor);
    if (style == TcxTextEditViewStyle::vsHideCursor)
        m_line->setReadOnly(true);
}

void TcxDBButtonEdit::ClickButton(int index)
{
    const auto& buttons = Props()->Buttons;
    // Indexes out of range and disabled buttons are ignored. The pending text is posted first,
    // then a bound action takes precedence over OnButtonClick.
    if (index < 0 || index >= buttons.size() || (m_buttons.value(index) && !m_buttons.at(index)->isEnabled()))
        return;
    PostEditValue();
    if (QAction* action = buttons.at(index).Action)
        action->trigger();
    else if (Props()->OnButtonClick)
        Props()->OnButtonClick(this, index);
}

bool TcxDBButtonEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_line && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Ctrl+Enter clicks the first button marked Default, else button 0. It is consumed even if
        // that button turns out disabled, and passes on only when there are no buttons.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & Qt::ControlModifier)) {
            const auto& buttons = Props()->Buttons;
            for (int i = 0; i < buttons.size(); ++i)
                if (buttons.at(i).Default) {
                    ClickButton(i);
                    return true;
                }
            if (!buttons.isEmpty()) {
                ClickButton(0);
                return true;
            }
        }
    }
    return TcxDBTextEditBase::eventFilter(watched, event);
}

TcxDBHyperLinkEdit::TcxDBHyperLinkEdit(QWidget* parent)
    : TcxDBTextEditBase(std::make_unique<TcxHyperLinkEditProperties>(), parent)
{
    ApplyProperties();
}

void TcxDBHyperLinkEdit::ShowValue(const Variant& value, bool editing)
{
    TcxDBTextEditBase::ShowValue(value, editing);
    QFont font = m_line->font();
    // Outside editing, non-empty text is underlined and blue. While editing, the underline goes
    // and the application's text colour comes back.
    font.setUnderline(!editing && !m_line->text().isEmpty());
    m_line->setFont(font);
    QPalette palette = m_line->palette();
    palette.setColor(QPalette::Text,
                     editing ? QApplication::palette().color(QPalette::Text) : QColor(Qt::blue));
    m_line->setPalette(palette);
}

bool TcxDBHyperLinkEdit::eventFilter(QObject* watched, QEvent* event)
{
    // The release is not consumed, so the click still reaches the line edit after the address
    // opens.
    if (watched == m_line && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton &&
            (Props()->SingleClick || (mouse->modifiers() & Qt::ControlModifier)))
            OpenHyperLink(m_line->text());
    }
    return TcxDBTextEditBase::eventFilter(watched, event);
}

TcxDBShellComboBox::TcxDBShellComboBox(QWidget* parent)
    : TcxDBTextEditBase(std::make_unique<TcxShellComboBoxProperties>(), parent)
{
    auto* browse = new QToolButton(this);
    browse->setText(QStringLiteral("…"));
    browse->setFocusPolicy(Qt::NoFocus);
    layout()->addWidget(browse);
    connect(browse, &QToolButton::clicked, this, [this] {
        if (ReadOnly())
            return;
        // The dialog starts at the typed path, else at Root, else at the home folder. The chosen
        // folder is stored with the platform's separators.
        const QString start = m_line->text().isEmpty() ? Props()->Root : m_line->text();
        const QString folder =
            QFileDialog::getExistingDirectory(this, QString(), start.isEmpty() ? QDir::homePath() : start);
        if (!folder.isEmpty())
            SetEditValue(QDir::toNativeSeparators(folder));
    });
    auto* model = new QFileSystemModel(this);
    // The completer offers folders and drives only, without "." and "..".
    model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    auto* completer = new QCompleter(model, m_line);
    m_line->setCompleter(completer);
    connect(completer, qOverload<const QString&>(&QCompleter::activated), this, [this] { UserChanged(); });
    ApplyProperties();
}

void TcxDBShellComboBox::DoApplyProperties()
{
    auto* model = static_cast<QFileSystemModel*>(m_line->completer()->model());
    // An empty Root means the home folder. The model is re-rooted only when the root actually
    // changes.
    const QString root = Props()->Root.isEmpty() ? QDir::homePath() : Props()->Root;
    if (model->rootPath() != root)
        model->setRootPath(root);
}

TcxDBColorEdit::TcxDBColorEdit(QWidget* parent)
    : TcxDBTextEditBase(std::make_unique<TcxColorEditProperties>(), parent)
{
    auto* pick = new QToolButton(this);
    pick->setText(QStringLiteral("…"));
    pick->setFocusPolicy(Qt::NoFocus);
    layout()->addWidget(pick);
    connect(pick, &QToolButton::clicked, this, [this] {
        if (ReadOnly())
            return;
        bool ok = true;
        const Variant current = ReadValue(ok);
        // The dialog opens on the current colour, or on white when the box is empty or unreadable.
        const QColor initial =
            ok && !rtl::VarIsEmptyOrNull(current) ? gui::ColorFromTColor(rtl::VarToInt(current)) : Qt::white;
        const QColor chosen = QColorDialog::getColor(initial, this);
        if (chosen.isValid())
            SetEditValue(gui::TColorFromColor(chosen));
    });
    ApplyProperties();
}

void TcxDBColorEdit::ShowValue(const Variant& value, bool editing)
{
    TcxDBTextEditBase::ShowValue(value, editing);
    QPalette palette = m_line->palette();
    // A Null value restores the application's base colour. Any other value paints the background
    // in that colour, with white text on dark colours (lightness below 128) and black on light
    // ones.
    if (rtl::VarIsEmptyOrNull(value)) {
        palette.setColor(QPalette::Base, QApplication::palette().color(QPalette::Base));
    } else {
        const QColor c = gui::ColorFromTColor(rtl::VarToInt(value));
        palette.setColor(QPalette::Base, c);
        palette.setColor(QPalette::Text, c.lightness() < 128 ? Qt::white : Qt::black);
    }
    m_line->setPalette(palette);
}

Variant TcxDBColorEdit::ReadValue(bool& ok) const
{
    const QString text = m_line->text().trimmed();
    ok = true;
    if (text.isEmpty())
        return rtl::Null();
    // QColor parses the text, so names such as "red" and "#rrggbb" are accepted. Anything it
    // rejects gives ok false.
    const QColor c(text);
    ok = c.isValid();
    return ok ? Variant(gui::TColorFromColor(c)) : Variant();
}
