/*
 * Connects editors to a field of a data source and implements the editor base they share.
 * TcxDBDataBinding owns a data link that turns the source's data events into the editor's
 * DataChanged and StateChanged, and it reads, writes and posts the field's value. TcxCustomEdit
 * holds the properties, the binding and the current value m_value; subclasses add the inner
 * control, ShowValue, ReadValue and DoApplyProperties. Data flows in through DataChanged, which
 * reloads m_value and calls Refresh, and out through UserChanged or SetEditValue, which call
 * WriteValue with m_writing raised so that the echoing data event is ignored. Focus entry records
 * the value for Escape to restore, and leaving the editor commits what is pending.
 */
#include "platform/widgets/dbeditors/DBCustomEdit.h"

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DAField.h"
#include "platform/widgets/controls/Editors.h"
#include "platform/widgets/controls/EnterKeyFilter.h"
#include "platform/widgets/dbeditors/DBEditSupport.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <cmath>

using dbedit::SameValue;
using rtl::Variant;

// ---- data binding -----------------------------------------------------------------------------

class TcxDBDataBinding::TLink : public da::TDADataLink
{
public:
    explicit TLink(TcxDBDataBinding* binding) : m_binding(binding) {}
    void DataEvent(da::TDataEvent event, int a) override
    {
        using da::TDataEvent;
        switch (event) {
        case TDataEvent::deRecordChanged: {
            const da::TDADataTable* table = m_binding->m_source ? m_binding->m_source->DataTable() : nullptr;
            // a is a row position: a negative one concerns every row, otherwise only a change to
            // the current row reloads the editor.
            if (a < 0 || !table || a == table->CurrentPosition())
                m_binding->EditDataChanged();
            break;
        }
        // Moving to another row or resetting the table always reloads the value.
        case TDataEvent::deScrolled:
        case TDataEvent::deAfterReset:
            m_binding->EditDataChanged();
            break;
        case TDataEvent::deStateChanged:
            m_binding->EditStateChanged();
            break;
        default:
            break;
        }
    }

private:
    // A back pointer only; the binding owns the link.
    TcxDBDataBinding* m_binding;
};

TcxDBDataBinding::TcxDBDataBinding(TcxCustomEdit* edit) : m_edit(edit), m_link(std::make_unique<TLink>(this))
{
}

void TcxDBDataBinding::EditDataChanged()
{
    m_edit->DataChanged();
}

void TcxDBDataBinding::EditStateChanged()
{
    m_edit->StateChanged();
}

// Unlinked so the source no longer calls into a freed link.
TcxDBDataBinding::~TcxDBDataBinding()
{
    if (m_source)
        m_source->RemoveLink(m_link.get());
}

// Moving to another source moves the link, then tells the editor to recompute its read-only state
// and value.
void TcxDBDataBinding::SetDataSource(da::TDADataSource* source)
{
    if (m_source == source)
        return;
    if (m_source)
        m_source->RemoveLink(m_link.get());
    m_source = source;
    if (source)
        source->AddLink(m_link.get());
    m_edit->StateChanged();
    m_edit->DataChanged();
}

void TcxDBDataBinding::SetDataField(const QString& name)
{
    if (m_fieldName == name)
        return;
    m_fieldName = name;
    m_edit->StateChanged();
    m_edit->DataChanged();
}

// Null when there is no source or table, the name is empty or no field has that name.
da::TDAField* TcxDBDataBinding::Field() const
{
    const da::TDADataTable* table = m_source ? m_source->DataTable() : nullptr;
    return table && !m_fieldName.isEmpty() ? table->FindField(m_fieldName) : nullptr;
}

bool TcxDBDataBinding::CanModify() const
{
    const da::TDAField* field = Field();
    // Writable only for a data field that is not read-only, on an enabled source and a modifiable
    // table, that is already being edited or inserted or that AutoEdit lets Edit start.
    if (!field || field->ReadOnly() || field->FieldKind() != da::TFieldKind::fkData || !m_source->Enabled())
        return false;
    const da::TDADataTable* table = field->DataTable();
    if (!table->CanModify())
        return false;
    const da::TDatasetState state = table->State();
    return state == da::TDatasetState::dsEdit || state == da::TDatasetState::dsInsert || m_source->AutoEdit();
}

Variant TcxDBDataBinding::FieldValue() const
{
    const da::TDAField* field = Field();
    // Null without an open table or with no current row (position below zero).
    if (!field || !field->DataTable()->Active() || field->DataTable()->CurrentPosition() < 0)
        return rtl::Null();
    return field->Value();
}

bool TcxDBDataBinding::WriteValue(const Variant& value)
{
    m_lastError.clear();
    da::TDAField* field = Field();
    if (!field || !CanModify()) {
        m_lastError = QStringLiteral("The field cannot be modified");
        return false;
    }
    // Errors thrown by Edit or SetValue become m_lastError and a false result instead of leaving
    // the method.
    try {
        if (!m_source->Edit()) {
            m_lastError = QStringLiteral("Dataset not in edit or insert mode");
            return false;
        }
        field->SetValue(value);
    } catch (const rtl::Exception& e) {
        m_lastError = e.Message();
        return false;
    }
    return true;
}

bool TcxDBDataBinding::Post()
{
    m_lastError.clear();
    da::TDAField* field = Field();
    // No field gives false with no message; a table not being edited has nothing to post and
    // counts as success.
    if (!field)
        return false;
    da::TDADataTable* table = field->DataTable();
    if (table->State() != da::TDatasetState::dsEdit && table->State() != da::TDatasetState::dsInsert)
        return true;
    try {
        table->Post();
    } catch (const rtl::Exception& e) {
        m_lastError = e.Message();
        return false;
    }
    return true;
}

// ---- editor base ------------------------------------------------------------------------------

TcxCustomEdit::TcxCustomEdit(std::unique_ptr<TcxCustomEditProperties> properties, QWidget* parent)
    : QWidget(parent), m_properties(std::move(properties)),
      m_binding(std::make_unique<TcxDBDataBinding>(this)), m_value(rtl::Null())
{
    // A single row without margins or spacing, so the inner control fills the editor.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    setAutoFillBackground(false);
}

TcxCustomEdit::~TcxCustomEdit()
{
    // The binding unlinks first: no data event may reach a half-destroyed editor.
    m_binding.reset();
}

void TcxCustomEdit::SetInnerControl(QWidget* control)
{
    m_inner = control;
    layout()->addWidget(control);
    // Focusing the editor focuses the control, and the filter brings the control's focus and key
    // events to eventFilter below.
    setFocusProxy(control);
    control->installEventFilter(this);
    // A memo's new line and an open list's choice keep the focus here.
    TEnterKeyFilter::SetKeepsEnter(this, [this] { return WantsEnter(); });
}

void TcxCustomEdit::ApplyProperties(const TcxCustomEditProperties& properties)
{
    // Properties of another kind stop a debug build here and are ignored in a release build.
    Q_ASSERT(properties.Kind() == Kind());
    if (properties.Kind() != Kind())
        return;
    m_properties = properties.Clone();
    ApplyProperties();
}

void TcxCustomEdit::ApplyProperties()
{
    // Refilling a control in DoApplyProperties can emit its change signals; m_showing keeps
    // UserChanged from taking them for typing. The steps after it then apply the input method,
    // read-only state, tab stop and value to whatever controls the kind made.
    ++m_showing;
    DoApplyProperties();
    --m_showing;
    ApplyIme();
    ApplyReadOnly(ReadOnly());
    if (!m_tabStop)
        SetTabStop(false); // controls made anew by the kind
    Refresh();
}

void TcxCustomEdit::ApplyIme()
{
    QWidget* target = ImeTarget();
    if (!target)
        return;
    // A password is never composed: whatever the mode, its box takes no input method.
    if (const auto* line = qobject_cast<const QLineEdit*>(target);
        line && line->echoMode() != QLineEdit::Normal) {
        target->setAttribute(Qt::WA_InputMethodEnabled, false);
        return;
    }
    // Disable and Close both turn the input method off; Open turns it on.
    switch (m_properties->ImeMode) {
    case TImeMode::imDisable:
    case TImeMode::imClose:
        target->setAttribute(Qt::WA_InputMethodEnabled, false);
        target->setInputMethodHints(Qt::ImhNone);
        break;
    case TImeMode::imOpen:
        target->setAttribute(Qt::WA_InputMethodEnabled, true);
        target->setInputMethodHints(Qt::ImhNone);
        break;
    default:
        break; // the other modes leave the editor alone
    }
}

bool TcxCustomEdit::ReadOnly() const
{
    // The ReadOnly property wins; an editor with a source or field set is read-only unless the
    // binding can modify, and an unbound one is editable.
    if (m_properties->ReadOnly)
        return true;
    if (m_binding->DataSource() || !m_binding->DataField().isEmpty())
        return !m_binding->CanModify();
    return false;
}

void TcxCustomEdit::ApplyReadOnly(bool readOnly)
{
    if (m_inner)
        m_inner->setEnabled(!readOnly);
}

void TcxCustomEdit::SetTransparent(bool v)
{
    setAutoFillBackground(!v);
    if (auto* box = qobject_cast<TcxCheckBox*>(m_inner))
        box->SetTransparent(v);
}

QSize TcxCustomEdit::sizeHint() const
{
    QSize hint = QWidget::sizeHint();
    // With a minimum width of 80 and content needing 120, the hint is 120 wide.
    if (minimumWidth() > 0) {
        const int content = m_inner ? layout()->minimumSize().width() : 0;
        hint.setWidth(std::max(minimumWidth(), content));
    }
    return hint;
}

void TcxCustomEdit::SetTabStop(bool v)
{
    m_tabStop = v;
    QList<QWidget*> controls = findChildren<QWidget*>();
    controls.prepend(this);
    for (QWidget* w : controls) {
        const Qt::FocusPolicy policy = w->focusPolicy();
        if (policy == Qt::NoFocus)
            continue;
        // Only the Tab bit changes: StrongFocus without Tab becomes ClickFocus, and NoFocus
        // widgets are skipped.
        w->setFocusPolicy(v ? Qt::FocusPolicy(policy | Qt::TabFocus)
                            : Qt::FocusPolicy(policy & ~Qt::TabFocus));
    }
}

void TcxCustomEdit::SetStyleColors(const QColor& background, const QColor& text)
{
    QList<QWidget*> controls = findChildren<QWidget*>();
    controls.prepend(this);
    for (QWidget* w : controls) {
        QPalette palette = w->palette();
        // An invalid colour leaves its palette roles as they are.
        if (background.isValid()) {
            palette.setColor(QPalette::Base, background);
            palette.setColor(QPalette::Window, background);
        }
        if (text.isValid()) {
            palette.setColor(QPalette::Text, text);
            palette.setColor(QPalette::WindowText, text);
            palette.setColor(QPalette::ButtonText, text);
        }
        w->setPalette(palette);
    }
    if (background.isValid() && !qobject_cast<TcxCheckBox*>(m_inner))
        setAutoFillBackground(true);
}

QString TcxCustomEdit::Text() const
{
    return DisplayTextOf(m_value);
}

QString TcxCustomEdit::DisplayTextOf(const Variant& value) const
{
    return EditDisplayText(m_properties.get(), m_binding->Field(), value);
}

QString TcxCustomEdit::EditTextOf(const Variant& value) const
{
    if (rtl::VarIsEmptyOrNull(value))
        return QString();
    if (rtl::VarIsFloat(value) || rtl::VarIsCurrency(value) || rtl::VarIsNumeric(value)) {
        if (rtl::VarIsOrdinal(value) && !rtl::VarIsNumeric(value))
            return rtl::VarToStr(value);
        // Money is edited with the decimals its field shows, so an amount kept to four
        // decimals is not typed over as 44.6085 where the screen says 44.61.
        const da::TDAField* field = m_binding->Field();
        if (field && field->DataType() == da::TDADataType::datCurrency) {
            // "#,##0.00" gives 2 decimals: digits after the point are counted while they are 0 or
            // #. A format without a point gives 0.
            const QString format = field->DisplayFormat().section(QLatin1Char(';'), 0, 0);
            const int point = format.indexOf(QLatin1Char('.'));
            int decimals = 0;
            for (int i = point + 1; point >= 0 && i < format.size(); ++i) {
                if (format.at(i) != QLatin1Char('0') && format.at(i) != QLatin1Char('#'))
                    break;
                ++decimals;
            }
            if (decimals > 4)
                return QString::number(rtl::VarToFloat(value), 'f', decimals);
            // Rounded half away from zero on the ten-thousandths money is kept in, as the
            // display text rounds: 44.6085 is 44.609 at three decimals, not the double's 44.608.
            const qint64 units = std::llround(rtl::VarToFloat(value) * 10000.0);
            qint64 step = 1;
            for (int i = decimals; i < 4; ++i)
                step *= 10;
            // 44.6085 at 2 decimals: units 446085, step 100, (446085 + 50) / 100 = 4461, shown as
            // "44.61". -0.005 gives units -50, then (-50 - 50) / 100 = -1, shown as "-0.01".
            const qint64 rounded = (units >= 0 ? units + step / 2 : units - step / 2) / step;
            QString text = QString::number(std::abs(rounded));
            if (decimals > 0) {
                // Padded to one digit before the point: 5 at 2 decimals becomes "005", then
                // "0.05".
                text = text.rightJustified(decimals + 1, QLatin1Char('0'));
                text.insert(text.size() - decimals, QLatin1Char('.'));
            }
            return rounded < 0 ? QLatin1Char('-') + text : text;
        }
        // The plain number: no thousands separators, no trailing zeros.
        QString text = QString::number(rtl::VarToFloat(value), 'f', 10);
        if (text.contains(QLatin1Char('.'))) {
            while (text.endsWith(QLatin1Char('0')))
                text.chop(1);
            if (text.endsWith(QLatin1Char('.')))
                text.chop(1);
        }
        // A tiny negative value such as -1e-12 rounds to "-0.0000000000", which trims to "-0".
        return text == QLatin1String("-0") ? QStringLiteral("0") : text;
    }
    return rtl::VarToStr(value);
}

void TcxCustomEdit::Refresh()
{
    ++m_showing;
    // The second argument tells ShowValue whether the editor is being edited (focused and
    // writable).
    ShowValue(m_value, m_focused && !ReadOnly());
    --m_showing;
}

void TcxCustomEdit::DataChanged()
{
    // A data event raised by this editor's own write is skipped; the writer reloads m_value itself
    // afterwards.
    if (m_writing > 0)
        return;
    // A change from outside drops any pending typed text.
    m_pending = false;
    if (m_binding->DataSource() || !m_binding->DataField().isEmpty())
        m_value = m_binding->FieldValue();
    ApplyReadOnly(ReadOnly());
    Refresh();
}

void TcxCustomEdit::StateChanged()
{
    ApplyReadOnly(ReadOnly());
}

void TcxCustomEdit::SetEditValue(const Variant& value)
{
    if (!m_binding->Bound()) {
        m_value = value;
        Refresh();
        if (OnEditValueChanged)
            OnEditValueChanged(this);
        return;
    }
    // A read-only bound editor ignores the value without a message.
    if (ReadOnly())
        return;
    ++m_writing;
    const bool wrote = m_binding->WriteValue(value);
    --m_writing;
    // Reloaded even after a failed write, so the editor shows what the field really holds.
    m_value = m_binding->FieldValue();
    Refresh();
    if (!wrote)
        return;
    m_written = true;
    // A focused editor that posts on exit leaves posting to LeaveFocus.
    if (m_properties->ImmediatePost && !(PostsOnExit() && m_focused))
        m_binding->Post();
    if (OnEditValueChanged)
        OnEditValueChanged(this);
}

void TcxCustomEdit::UserChanged()
{
    // Signals emitted while a value is being shown are not user changes.
    if (Showing())
        return;
    bool ok = true;
    const Variant value = ReadValue(ok);
    if (!ok) {
        m_pending = true;
        return;
    }
    m_pending = false;
    if (!m_binding->Bound()) {
        m_value = value;
        if (OnEditValueChanged)
            OnEditValueChanged(this);
        return;
    }
    // When the field cannot take the change, it shows the field's value again.
    if (!m_binding->CanModify() || m_properties->ReadOnly) {
        DataChanged(); // nothing may change here: show the field again
        return;
    }
    ++m_writing;
    const bool wrote = m_binding->WriteValue(value);
    --m_writing;
    if (!wrote) {
        // Typed text that is no value of the field yet ("-", "1e"): kept until the editor
        // is left; anything else shows the field again.
        if (m_focused && PostsOnExit())
            m_pending = true;
        else
            DataChanged();
        return;
    }
    m_value = m_binding->FieldValue();
    m_written = true;
    // Editors that post on exit post in LeaveFocus instead.
    if (m_properties->ImmediatePost && !PostsOnExit())
        m_binding->Post();
    if (OnEditValueChanged)
        OnEditValueChanged(this);
}

bool TcxCustomEdit::PostEditValue()
{
    // Nothing pending needs nothing done.
    if (!m_pending)
        return true;
    UserChanged();
    if (m_pending) {
        // Still not a value: the field's value comes back.
        DataChanged();
        return false;
    }
    return true;
}

void TcxCustomEdit::Commit(bool post)
{
    PostEditValue();
    if (post && m_binding->Bound())
        m_binding->Post();
}

void TcxCustomEdit::Reset()
{
    // Only a value this editor wrote while focused is written back, and only when the field now
    // differs from the value on entry; m_writing keeps that write's data event from reloading
    // halfway.
    if (m_binding->Bound() && m_written && !SameValue(m_binding->FieldValue(), m_valueOnEnter)) {
        ++m_writing;
        m_binding->WriteValue(m_valueOnEnter);
        --m_writing;
    }
    m_written = false;
    m_pending = false;
    if (m_binding->Bound())
        m_value = m_binding->FieldValue();
    else
        m_value = m_valueOnEnter;
    Refresh();
}

void TcxCustomEdit::EnterFocus()
{
    // A second FocusIn without a FocusOut in between is ignored, so m_valueOnEnter keeps the first
    // value.
    if (m_focused)
        return;
    m_focused = true;
    ApplyReadOnly(ReadOnly()); // AutoEdit or the table may have changed without an event
    m_valueOnEnter = m_value;
    m_written = false;
    Refresh();
    if (SelectsOnFocus()) {
        if (auto* line = qobject_cast<QLineEdit*>(m_inner)) {
            line->selectAll();
            // A mouse press that gave the focus would clear it again.
            QTimer::singleShot(0, line, [line] {
                if (line->hasFocus())
                    line->selectAll();
            });
        }
    }
}

void TcxCustomEdit::LeaveFocus()
{
    if (!m_focused)
        return;
    // Commit runs while m_focused is still true, so text that fails to write stays pending and
    // PostEditValue then restores the field's value.
    Commit(m_properties->ImmediatePost && PostsOnExit());
    m_focused = false;
    Refresh();
}

bool TcxCustomEdit::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        EnterFocus();
        break;
    case QEvent::FocusOut: {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        QWidget* now = QApplication::focusWidget();
        // Focus going to a pop-up, to another window or to a child of this editor does not count
        // as leaving.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason &&
            !(now && isAncestorOf(now)))
            LeaveFocus();
        break;
    }
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = !(key->modifiers() & ~Qt::KeypadModifier);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && plain) {
            // Enter commits unless the editor keeps it (a memo, an open list); the event is not
            // consumed and goes on.
            if (!WantsEnter())
                Commit(m_properties->ImmediatePost);
        } else if (key->key() == Qt::Key_Escape && plain && m_focused) {
            // Escape is consumed only when there is something to undo; otherwise it goes on, for
            // instance to a dialog.
            if (m_pending || (m_written && !SameValue(m_value, m_valueOnEnter))) {
                Reset();
                return true;
            }
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
