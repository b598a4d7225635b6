/*
 * The data-aware editor family: one TcxCustomEdit base holds a cloned properties object, a
 * TcxDBDataBinding to a data source and field, and a single inner Qt control, while each kind
 * supplies DoApplyProperties, ShowValue and ReadValue. Field values reach the screen through
 * DataChanged, which stores m_value and calls Refresh and ShowValue. User input goes the other way
 * through UserChanged or SetEditValue, then ReadValue, WriteValue and, if asked, Post. The
 * counters m_showing and m_writing mark the editor's own updates, so control signals fired by
 * ShowValue and data events fired by its own writes are ignored. Free helpers give display text,
 * hyperlink checks and images, and a table maps each TcxEditKind to a factory.
 */
#include "platform/widgets/dbeditors/DBEditors.h"

#include "platform/gui/Colors.h"

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/rtl/Format.h"
#include "platform/widgets/controls/Editors.h"
#include "platform/widgets/controls/EnterKeyFilter.h"
#include "platform/widgets/controls/PopupEdit.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QButtonGroup>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QCompleter>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFocusEvent>
#include <QFontComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

using rtl::Variant;

// ---- shared helpers ---------------------------------------------------------------------------

namespace {

// A function-local static, so the resolver exists on first use. It stays empty until
// SetEditImageResolver is called, and EditImage then gives null icons.
TcxImageResolver& ImageResolver()
{
    static TcxImageResolver resolver;
    return resolver;
}

// The default opener hands the URL to QDesktopServices. SetHyperLinkOpener may replace it, even
// with an empty function, in which case OpenHyperLink still reports success but opens nothing.
THyperLinkOpener& HyperLinkOpener()
{
    static THyperLinkOpener opener = [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); };
    return opener;
}

// With a field, the field's own DisplayTextOf applies the format. Without one, an empty format
// gives the plain VarToStr text and any other format goes through FormatFloat. An rtl exception
// from either conversion falls back to the raw text.
QString FormatNumber(const QString& format, const da::TDAField* field, const Variant& value)
{
    if (field)
        return field->DisplayTextOf(value, format);
    try {
        return format.isEmpty() ? rtl::VarToStr(value) : rtl::FormatFloat(format, rtl::VarToFloat(value));
    } catch (const rtl::Exception&) {
        return rtl::VarToStr(value); // not a number: shown as it is
    }
}

// VarSameValue decides first. When it throws, both values are compared by their texts, and a null
// value counts as empty text.
bool SameValue(const Variant& a, const Variant& b)
{
    try {
        return rtl::VarSameValue(a, b);
    } catch (const rtl::Exception&) {
        return rtl::VarToStrDef(a, {}) == rtl::VarToStrDef(b, {}); // values of unlike kinds
    }
}

// One state character per item, and only '1' picks its caption. With items A, B, C and states
// "101" the result is "A;C". With states "1" the result is "A", because the loop stops at the
// shorter of the two. When nothing is picked, the caller's empty text is returned.
QString CheckedCaptions(const QStringList& items, const QString& states, const QString& empty)
{
    QStringList checked;
    for (int i = 0; i < items.size() && i < states.size(); ++i)
        if (states.at(i) == QLatin1Char('1'))
            checked.append(items.at(i));
    return checked.isEmpty() ? empty : checked.join(QLatin1Char(';'));
}

// A state text of exactly `count` characters: missing states are "0".
QString NormalizedStates(const QString& states, qsizetype count)
{
    // Any character other than '1' becomes '0', and the length always equals count. With count 3,
    // "1x" gives "100" and "11111" gives "111".
    QString result(count, QLatin1Char('0'));
    for (qsizetype i = 0; i < count && i < states.size(); ++i)
        if (states.at(i) == QLatin1Char('1'))
            result[i] = QLatin1Char('1');
    return result;
}

} // namespace

void SetEditImageResolver(TcxImageResolver resolver)
{
    // Replaces the process-wide resolver, which every later EditImage call uses, including those
    // made by button and image-combo editors when they rebuild.
    ImageResolver() = std::move(resolver);
}

QIcon EditImage(const QString& imageName)
{
    // With no resolver or an empty name, the resolver is not called and a null icon comes back.
    return ImageResolver() && !imageName.isEmpty() ? ImageResolver()(imageName) : QIcon();
}

bool IsSafeHyperLink(const QString& address, QString* normalized)
{
    QString text = address.trimmed();
    if (text.isEmpty())
        return false;
    // "www.x.cn" and "x.cn/a" are web addresses; "C:\x" or "/bin/sh" are not.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    if (!scheme.match(text).hasMatch()) {
        if (text.startsWith(QLatin1Char('/')) || text.startsWith(QLatin1Char('\\')) ||
            text.startsWith(QLatin1Char('.')))
            return false;
        text.prepend(QStringLiteral("http://"));
    }
    // Strict parsing marks malformed text invalid, and isValid then fails the check.
    const QUrl url(text, QUrl::StrictMode);
    const QString s = url.scheme().toLower();
    const bool ok = url.isValid() &&
                    (((s == QLatin1String("http") || s == QLatin1String("https")) && !url.host().isEmpty()) ||
                     (s == QLatin1String("mailto") && !url.path().isEmpty()));
    // The out-parameter is written only on success, so a refused address leaves the caller's
    // string as it was.
    if (ok && normalized)
        *normalized = url.toString();
    return ok;
}

void SetHyperLinkOpener(THyperLinkOpener opener)
{
    HyperLinkOpener() = std::move(opener);
}

// Opens only what IsSafeHyperLink accepts, and hands the opener its normalized form with the
// scheme added. The result reports acceptance, not whether anything actually opened.
bool OpenHyperLink(const QString& address)
{
    QString url;
    if (!IsSafeHyperLink(address, &url))
        return false;
    if (HyperLinkOpener())
        HyperLinkOpener()(url);
    return true;
}

QString EditDisplayText(const TcxCustomEditProperties* properties, const da::TDAField* field,
                        const Variant& value)
{
    // Null or empty values give empty text for every kind, before any formatting is tried.
    if (rtl::VarIsEmptyOrNull(value))
        return QString();
    // A null properties pointer is treated as a text edit. The PropertiesAs casts in the other
    // cases can therefore assume non-null properties of the matching kind.
    const TcxEditKind kind = properties ? properties->Kind() : TcxEditKind::TextEdit;
    switch (kind) {
    case TcxEditKind::TextEdit: {
        const auto* p = PropertiesAs<TcxTextEditProperties>(properties);
        if (p && p->EchoMode == TcxEditEchoMode::eemPassword) {
            // A fixed mask: neither the characters nor their count.
            const QChar mask = p->PasswordChar.isNull() ? QChar(0x25CF) : p->PasswordChar;
            // Six mask characters whatever the real length, while an empty password stays empty so
            // a blank value does not look set.
            return rtl::VarToStr(value).isEmpty() ? QString() : QString(6, mask);
        }
        break;
    }
    case TcxEditKind::CurrencyEdit:
        // Currency, calc and spin values all use FormatNumber with their own DisplayFormat, so a
        // bound field formats them and an unbound value falls back to FormatFloat.
        return FormatNumber(PropertiesAs<TcxCurrencyEditProperties>(properties)->DisplayFormat, field, value);
    case TcxEditKind::CalcEdit:
        return FormatNumber(PropertiesAs<TcxCalcEditProperties>(properties)->DisplayFormat, field, value);
    case TcxEditKind::SpinEdit:
        return FormatNumber(PropertiesAs<TcxSpinEditProperties>(properties)->DisplayFormat, field, value);
    case TcxEditKind::DateEdit:
        // Without a field, a date drops to the end of the function and shows as plain VarToStr
        // text.
        if (field)
            return field->DisplayTextOf(value,
                                        PropertiesAs<TcxDateEditProperties>(properties)->DisplayFormat);
        break;
    case TcxEditKind::TimeEdit: {
        const QString format = PropertiesAs<TcxTimeEditProperties>(properties)->DisplayFormat;
        try {
            // The time is formatted by rtl itself, never by the field. An empty DisplayFormat
            // falls back to hours, minutes and seconds.
            return rtl::FormatDateTime(format.isEmpty() ? QStringLiteral("hh:nn:ss") : format,
                                       rtl::VarToDateTime(value));
        } catch (const rtl::Exception&) {
            return rtl::VarToStr(value); // not a time: shown as it is
        }
    }
    case TcxEditKind::ImageComboBox:
        // The first item whose value matches gives its description. A value that matches no item
        // shows empty, not as raw text.
        for (const auto& item : PropertiesAs<TcxImageComboBoxProperties>(properties)->Items)
            if (SameValue(item.Value, value))
                return item.Description;
        return QString();
    case TcxEditKind::RadioGroup:
        for (const auto& item : PropertiesAs<TcxRadioGroupProperties>(properties)->Items)
            if (SameValue(item.Value, value))
                return item.Caption;
        return QString();
    // The stored value is the state text, one character per item. The check combo shows its
    // EmptySelectionText when nothing is checked, while a check group shows empty text.
    case TcxEditKind::CheckComboBox: {
        const auto* p = PropertiesAs<TcxCheckComboBoxProperties>(properties);
        return CheckedCaptions(p->Items, rtl::VarToStr(value), p->EmptySelectionText);
    }
    case TcxEditKind::CheckGroup:
        return CheckedCaptions(PropertiesAs<TcxCheckGroupProperties>(properties)->Items, rtl::VarToStr(value),
                               {});
    case TcxEditKind::LookupComboBox: {
        const auto* p = PropertiesAs<TcxLookupComboBoxProperties>(properties);
        // Without an active list table or any list field names, the key itself is shown.
        const da::TDADataTable* list = p->ListSource ? p->ListSource->DataTable() : nullptr;
        const QStringList listFields = p->ListFieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        if (!list || !list->Active() || listFields.isEmpty())
            return rtl::VarToStr(value);
        // Key fields default to the first list field. The shown field is picked by ListFieldIndex
        // clamped to the list, so with "Code;Name" an index of 5 picks "Name" and an index of -1
        // picks "Code". A null Lookup result gives empty text.
        const QString keys = p->KeyFieldNames.isEmpty() ? listFields.first() : p->KeyFieldNames;
        const QString shown = listFields.value(std::clamp(p->ListFieldIndex, 0, int(listFields.size()) - 1));
        try {
            return rtl::VarToStrDef(list->Lookup(keys, value, shown), {});
        } catch (const rtl::Exception&) {
            return rtl::VarToStr(value); // a list without those fields shows the key
        }
    }
    case TcxEditKind::ColorComboBox:
    case TcxEditKind::ColorEdit:
        // The integer colour is converted and shown in upper-case "#RRGGBB" form, for example
        // "#FF0000".
        return gui::ColorFromTColor(rtl::VarToInt(value)).name().toUpper();
    case TcxEditKind::RichEdit:
        // Stored rich text is HTML: cells show only its plain text.
        return QTextDocumentFragment::fromHtml(rtl::VarToStr(value)).toPlainText();
    default:
        break;
    }
    // Kinds without their own case, and cases that break, use the field's display text or, when
    // unbound, the plain text.
    return field ? field->DisplayTextOf(value) : rtl::VarToStr(value);
}

// ---- data binding -----------------------------------------------------------------------------

class TcxDBDataBinding::TLink : public da::TDADataLink
{
public:
    explicit TLink(TcxDBDataBinding* binding) : m_binding(binding) {}
    // Record changes carry a record index in a. A negative index, a missing table or the current
    // record refreshes the editor, and changes to other records are ignored. Scrolling and resets
    // always refresh, while state changes only re-evaluate read-only.
    void DataEvent(da::TDataEvent event, int a) override
    {
        using da::TDataEvent;
        switch (event) {
        case TDataEvent::deRecordChanged: {
            const da::TDADataTable* table = m_binding->m_source ? m_binding->m_source->DataTable() : nullptr;
            if (a < 0 || !table || a == table->CurrentPosition())
                m_binding->EditDataChanged();
            break;
        }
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
    // Back-pointer to the binding that owns this link through a unique_ptr, so the link never
    // outlives it.
    TcxDBDataBinding* m_binding;
};

// The link exists from the start but is registered only when SetDataSource is given a source.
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

TcxDBDataBinding::~TcxDBDataBinding()
{
    // Unregisters the link so the source cannot call it after destruction.
    if (m_source)
        m_source->RemoveLink(m_link.get());
}

// Setting the same source again does nothing. Otherwise the link moves from the old source to the
// new one. State is notified before data, so read-only is settled before the new field value is
// shown.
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
    // A new field name re-evaluates read-only and re-reads the value exactly as a new source does.
    m_fieldName = name;
    m_edit->StateChanged();
    m_edit->DataChanged();
}

// Null when there is no source, no table, an empty name, or no field of that name.
da::TDAField* TcxDBDataBinding::Field() const
{
    const da::TDADataTable* table = m_source ? m_source->DataTable() : nullptr;
    return table && !m_fieldName.isEmpty() ? table->FindField(m_fieldName) : nullptr;
}

// Only data fields that are writable, with an enabled source and a modifiable table, qualify. A
// table in browse state qualifies only with AutoEdit, because WriteValue then puts it into edit
// itself. A non-null field implies m_source is set, since Field found it through the source.
bool TcxDBDataBinding::CanModify() const
{
    const da::TDAField* field = Field();
    if (!field || field->ReadOnly() || field->FieldKind() != da::TFieldKind::fkData || !m_source->Enabled())
        return false;
    const da::TDADataTable* table = field->DataTable();
    if (!table->CanModify())
        return false;
    const da::TDatasetState state = table->State();
    return state == da::TDatasetState::dsEdit || state == da::TDatasetState::dsInsert || m_source->AutoEdit();
}

// Null for an inactive table or one with no current record (position below zero), so an empty
// dataset shows blank editors.
Variant TcxDBDataBinding::FieldValue() const
{
    const da::TDAField* field = Field();
    if (!field || !field->DataTable()->Active() || field->DataTable()->CurrentPosition() < 0)
        return rtl::Null();
    return field->Value();
}

// m_lastError is cleared first, so after a call it describes only this write. Edit puts a browsing
// table into edit state before the value is set. An rtl exception from Edit or SetValue is caught,
// leaves its message in m_lastError and returns false.
bool TcxDBDataBinding::WriteValue(const Variant& value)
{
    m_lastError.clear();
    da::TDAField* field = Field();
    if (!field || !CanModify()) {
        m_lastError = QStringLiteral("The field cannot be modified");
        return false;
    }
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

// Without a field this returns false with no message. A table outside edit and insert has nothing
// to post and counts as success. A failed Post keeps the table's state and leaves the message in
// m_lastError.
bool TcxDBDataBinding::Post()
{
    m_lastError.clear();
    da::TDAField* field = Field();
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
    // A margin-free, spacing-free row: the inner control fills the editor, and kinds with extra
    // buttons append them to this same row.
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

// Called once per kind, and again each time a date edit rebuilds its control. The focus proxy
// sends focus to the control, and the event filter routes its focus and key events to eventFilter
// here.
void TcxCustomEdit::SetInnerControl(QWidget* control)
{
    m_inner = control;
    layout()->addWidget(control);
    setFocusProxy(control);
    control->installEventFilter(this);
    // A memo's new line and an open list's choice keep the focus here.
    TEnterKeyFilter::SetKeepsEnter(this, [this] { return WantsEnter(); });
}

void TcxCustomEdit::ApplyProperties(const TcxCustomEditProperties& properties)
{
    // A properties object of another kind asserts in debug builds and is ignored otherwise. A
    // match is cloned, so the caller keeps its own object.
    Q_ASSERT(properties.Kind() == Kind());
    if (properties.Kind() != Kind())
        return;
    m_properties = properties.Clone();
    ApplyProperties();
}

void TcxCustomEdit::ApplyProperties()
{
    // DoApplyProperties may clear, refill or recreate controls, which fires their signals. Raising
    // m_showing makes UserChanged ignore them. The steps that follow must come after it because
    // they act on whatever controls it made.
    ++m_showing;
    DoApplyProperties();
    --m_showing;
    ApplyIme();
    ApplyReadOnly(ReadOnly());
    if (!m_tabStop)
        SetTabStop(false); // controls made anew by the kind
    // Shows the current value in the controls just configured, in display or edit form depending
    // on focus.
    Refresh();
}

void TcxCustomEdit::ApplyIme()
{
    // ImeTarget may give no widget, and then nothing is set.
    QWidget* target = ImeTarget();
    if (!target)
        return;
    // A password is never composed: whatever the mode, its box takes no input method.
    if (const auto* line = qobject_cast<const QLineEdit*>(target);
        line && line->echoMode() != QLineEdit::Normal) {
        target->setAttribute(Qt::WA_InputMethodEnabled, false);
        return;
    }
    // Disable and Close both turn input methods off, Open turns them on, and other modes leave the
    // widget's attributes as they are.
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

// The properties flag always wins. A bound editor, meaning one with a source or a field name, is
// read-only whenever CanModify says no, including a field name with no source. An unbound editor
// is read-only only by the flag.
bool TcxCustomEdit::ReadOnly() const
{
    if (m_properties->ReadOnly)
        return true;
    if (m_binding->DataSource() || !m_binding->DataField().isEmpty())
        return !m_binding->CanModify();
    return false;
}

// The base disables the inner control, while kinds override this to keep focus or selection while
// refusing input.
void TcxCustomEdit::ApplyReadOnly(bool readOnly)
{
    if (m_inner)
        m_inner->setEnabled(!readOnly);
}

// A transparent editor fills no background, and a check box inner control is told the same.
void TcxCustomEdit::SetTransparent(bool v)
{
    setAutoFillBackground(!v);
    if (auto* box = qobject_cast<TcxCheckBox*>(m_inner))
        box->SetTransparent(v);
}

QSize TcxCustomEdit::sizeHint() const
{
    // The hint changes only when a minimum width is set. The width is then the larger of that
    // minimum and the layout's minimum, so buttons in the row are never squeezed.
    QSize hint = QWidget::sizeHint();
    if (minimumWidth() > 0) {
        const int content = m_inner ? layout()->minimumSize().width() : 0;
        hint.setWidth(std::max(minimumWidth(), content));
    }
    return hint;
}

// Only the Tab bit is toggled, and widgets with NoFocus are skipped. StrongFocus without Tab
// leaves ClickFocus, so a tab-stop-less editor can still be clicked into. The flag is kept for
// ApplyProperties to re-apply to controls made later.
void TcxCustomEdit::SetTabStop(bool v)
{
    m_tabStop = v;
    QList<QWidget*> controls = findChildren<QWidget*>();
    controls.prepend(this);
    for (QWidget* w : controls) {
        const Qt::FocusPolicy policy = w->focusPolicy();
        if (policy == Qt::NoFocus)
            continue;
        w->setFocusPolicy(v ? Qt::FocusPolicy(policy | Qt::TabFocus)
                            : Qt::FocusPolicy(policy & ~Qt::TabFocus));
    }
}

// An invalid colour leaves its palette roles untouched. The editor and every child get the
// palette. The background is filled only for a valid background colour and never around a check
// box, which keeps its transparency.
void TcxCustomEdit::SetStyleColors(const QColor& background, const QColor& text)
{
    QList<QWidget*> controls = findChildren<QWidget*>();
    controls.prepend(this);
    for (QWidget* w : controls) {
        QPalette palette = w->palette();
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
    // Display text, not edit text: the value formatted as a cell would show it.
    return DisplayTextOf(m_value);
}

QString TcxCustomEdit::DisplayTextOf(const Variant& value) const
{
    return EditDisplayText(m_properties.get(), m_binding->Field(), value);
}

// The edit form of numbers is plain. For example, 1234.5 is written "1234.5000000000", its
// trailing zeros are dropped to give "1234.5", 3.0 ends as "3", and negative zero becomes "0". Ten
// decimals mean longer fractions are rounded at the tenth digit. Other values use VarToStr.
QString TcxCustomEdit::EditTextOf(const Variant& value) const
{
    if (rtl::VarIsEmptyOrNull(value))
        return QString();
    if (rtl::VarIsFloat(value) || rtl::VarIsCurrency(value) || rtl::VarIsNumeric(value)) {
        if (rtl::VarIsOrdinal(value) && !rtl::VarIsNumeric(value))
            return rtl::VarToStr(value);
        // The plain number: no thousands separators, no trailing zeros.
        QString text = QString::number(rtl::VarToFloat(value), 'f', 10);
        if (text.contains(QLatin1Char('.'))) {
            while (text.endsWith(QLatin1Char('0')))
                text.chop(1);
            if (text.endsWith(QLatin1Char('.')))
                text.chop(1);
        }
        return text == QLatin1String("-0") ? QStringLiteral("0") : text;
    }
    return rtl::VarToStr(value);
}

void TcxCustomEdit::Refresh()
{
    ++m_showing;
    // Edit text is shown only while focused and writable. A read-only editor keeps its display
    // text even with the focus.
    ShowValue(m_value, m_focused && !ReadOnly());
    --m_showing;
}

void TcxCustomEdit::DataChanged()
{
    // A data event caused by this editor's own WriteValue is skipped, so it cannot overwrite the
    // text still being typed.
    if (m_writing > 0)
        return;
    // A field change discards any half-typed text. An unbound editor keeps its own m_value, since
    // there is no field to read.
    m_pending = false;
    if (m_binding->DataSource() || !m_binding->DataField().isEmpty())
        m_value = m_binding->FieldValue();
    // Read-only is recomputed on every data change, because the new record or table state may
    // allow or refuse edits.
    ApplyReadOnly(ReadOnly());
    Refresh();
}

void TcxCustomEdit::StateChanged()
{
    ApplyReadOnly(ReadOnly());
}

// The programmatic path, also used by buttons, dialogs and lists. Unbound, it stores, shows and
// notifies. Bound and read-only, it does nothing. Otherwise it writes under m_writing, re-reads
// the field so conversions show, for example a rounded currency, and notifies only after a
// successful write.
void TcxCustomEdit::SetEditValue(const Variant& value)
{
    if (!m_binding->Bound()) {
        m_value = value;
        Refresh();
        if (OnEditValueChanged)
            OnEditValueChanged(this);
        return;
    }
    if (ReadOnly())
        return;
    ++m_writing;
    const bool wrote = m_binding->WriteValue(value);
    --m_writing;
    m_value = m_binding->FieldValue();
    Refresh();
    if (!wrote)
        return;
    m_written = true;
    // ImmediatePost posts at once, except for a kind that posts on exit while it is focused;
    // LeaveFocus posts that one.
    if (m_properties->ImmediatePost && !(PostsOnExit() && m_focused))
        m_binding->Post();
    if (OnEditValueChanged)
        OnEditValueChanged(this);
}

void TcxCustomEdit::UserChanged()
{
    // Signals raised while the editor shows a value are not user input.
    if (Showing())
        return;
    bool ok = true;
    const Variant value = ReadValue(ok);
    // Text that is no value yet is marked pending and not written; PostEditValue or leaving the
    // editor deals with it later.
    if (!ok) {
        m_pending = true;
        return;
    }
    m_pending = false;
    // Unbound editors just keep the value and notify, with no write.
    if (!m_binding->Bound()) {
        m_value = value;
        if (OnEditValueChanged)
            OnEditValueChanged(this);
        return;
    }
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
    // The value is re-read, but nothing is refreshed here, so the typed text stays as the user
    // left it until the next Refresh.
    m_value = m_binding->FieldValue();
    m_written = true;
    // Kinds that post on exit wait for LeaveFocus. Other kinds post on each change when
    // ImmediatePost is set.
    if (m_properties->ImmediatePost && !PostsOnExit())
        m_binding->Post();
    if (OnEditValueChanged)
        OnEditValueChanged(this);
}

// Nothing pending counts as success. Otherwise the pending text is tried once more. If it still is
// no value, the field's value is shown again and false tells callers, such as a button click, that
// the typed text was dropped.
bool TcxCustomEdit::PostEditValue()
{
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

// Flushes pending text first, then posts only when asked and bound. Post is called even when the
// flush failed.
void TcxCustomEdit::Commit(bool post)
{
    PostEditValue();
    if (post && m_binding->Bound())
        m_binding->Post();
}

void TcxCustomEdit::Reset()
{
    // Undoes only what this editor wrote: the value on entering is written back when the field has
    // changed since. m_writing keeps that write's data event from refreshing half-way.
    if (m_binding->Bound() && m_written && !SameValue(m_binding->FieldValue(), m_valueOnEnter)) {
        ++m_writing;
        m_binding->WriteValue(m_valueOnEnter);
        --m_writing;
    }
    m_written = false;
    m_pending = false;
    // Bound editors show what the field holds after the undo, while unbound ones return to the
    // value they had on entering.
    if (m_binding->Bound())
        m_value = m_binding->FieldValue();
    else
        m_value = m_valueOnEnter;
    Refresh();
}

void TcxCustomEdit::EnterFocus()
{
    // Repeated focus-in events within the editor are ignored, so the entry value and m_written are
    // kept.
    if (m_focused)
        return;
    m_focused = true;
    ApplyReadOnly(ReadOnly()); // AutoEdit or the table may have changed without an event
    // The value on entering is what Escape and Reset return to.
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
    // Commits while m_focused is still true, so a failed write stays pending and PostEditValue
    // then restores the field instead of dropping silently. Posting happens here only for
    // ImmediatePost kinds that post on exit.
    Commit(m_properties->ImmediatePost && PostsOnExit());
    m_focused = false;
    // Refresh after clearing the flag switches the control back to display text.
    Refresh();
}

bool TcxCustomEdit::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        EnterFocus();
        break;
    case QEvent::FocusOut: {
        // Focus moving to a pop-up, to another window, or to a widget inside this editor does not
        // count as leaving, so opening a list or clicking a button keeps the edit going.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        QWidget* now = QApplication::focusWidget();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason &&
            !(now && isAncestorOf(now)))
            LeaveFocus();
        break;
    }
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Only the keypad modifier is allowed, so the numeric pad's Enter counts as plain Enter.
        const bool plain = !(key->modifiers() & ~Qt::KeypadModifier);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && plain) {
            // Enter commits, and posts when ImmediatePost is set, unless the control wants Enter
            // for itself. The event is not consumed and still reaches the control.
            if (!WantsEnter())
                Commit(m_properties->ImmediatePost);
        } else if (key->key() == Qt::Key_Escape && plain && m_focused) {
            // Escape is consumed only when there is something to undo. Otherwise it passes on, so
            // a dialog can still close on it.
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

// ---- text box kinds ---------------------------------------------------------------------------

TcxDBTextEditBase::TcxDBTextEditBase(std::unique_ptr<TcxCustomEditProperties> properties, QWidget* parent,
                                     QLineEdit* line)
    : TcxCustomEdit(std::move(properties), parent), m_line(line ? line : new QLineEdit(this))
{
    // A kind may pass its own line edit, such as the mask edit. textEdited fires only on user
    // edits, not on setText, so showing a value never reads it back.
    SetInnerControl(m_line);
    connect(m_line, &QLineEdit::textEdited, this, [this] { UserChanged(); });
}

QString TcxDBTextEditBase::Text() const
{
    return m_line->text();
}

void TcxDBTextEditBase::ShowValue(const Variant& value, bool editing)
{
    // The text is set only when it differs, which keeps the cursor and selection while typing.
    const QString text = editing ? EditTextOf(value) : DisplayTextOf(value);
    if (m_line->text() != text)
        m_line->setText(text);
}

Variant TcxDBTextEditBase::ReadValue(bool& ok) const
{
    ok = true;
    const QString text = m_line->text();
    // An empty box stores null rather than an empty string.
    return text.isEmpty() ? rtl::Null() : Variant(text);
}

void TcxDBTextEditBase::ApplyReadOnly(bool readOnly)
{
    // Read-only keeps the line enabled, so its text can still be selected and copied.
    m_line->setReadOnly(readOnly);
}

TcxDBTextEdit::TcxDBTextEdit(QWidget* parent)
    : TcxDBTextEditBase(std::make_unique<TcxTextEditProperties>(), parent)
{
    ApplyProperties();
}

void TcxDBTextEdit::DoApplyProperties()
{
    // Password mode sets the echo mode and, when a PasswordChar is given, a style-sheet mask
    // character. A password box never gets a completer.
    const bool password = Props()->EchoMode == TcxEditEchoMode::eemPassword;
    m_line->setEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    if (password && !Props()->PasswordChar.isNull())
        m_line->setStyleSheet(
            QStringLiteral("lineedit-password-character: %1").arg(Props()->PasswordChar.unicode()));
    else
        m_line->setStyleSheet(QString());
    if (Props()->LookupItems.isEmpty() || password) {
        m_line->setCompleter(nullptr);
    } else {
        // A new completer is built on every apply from the current LookupItems, matching
        // case-insensitively and filling the rest of the word inline.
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
    // Numbers align right, as in the other numeric kinds.
    m_line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ApplyProperties();
}

void TcxDBCurrencyEdit::DoApplyProperties()
{
    static const QRegularExpression number(QStringLiteral("^-?[0-9]*[.]?[0-9]*$"));
    m_line->setValidator(new QRegularExpressionValidator(number, m_line));
}

void TcxDBCurrencyEdit::ShowValue(const Variant& value, bool editing)
{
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

// Empty text is null only for a Nullable field and zero otherwise. Text outside MinValue and
// MaxValue leaves ok false, so it stays pending.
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
    // The value is rounded to DecimalPlaces clamped to 0..10. With 2 places, 3.14159 becomes
    // 314.159, rounds to 314 and ends as 3.14.
    const double scale = std::pow(10.0, std::clamp(Props()->DecimalPlaces, 0, 10));
    v = std::round(v * scale) / scale;
    return rtl::VarFromCurrency(rtl::Currency::FromDouble(v));
}

namespace {

// Recursive descent over + - * / ( ) and numbers.
class TExpression
{
public:
    // Grammar: Sum is Product joined by + or -, Product is Factor joined by * or /, and Factor is
    // a unary minus, a bracketed Sum or a number. Any failure spreads up as nullopt. "2+3*4" gives
    // 14, and "2 3" fails because text is left over.
    explicit TExpression(const QString& text) : m_text(text) {}
    std::optional<double> Parse()
    {
        auto v = Sum();
        Skip();
        // The whole text must be used, and only trailing spaces are allowed after the expression.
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
                // Division by zero makes the whole expression fail, not infinity.
                v = r && *r != 0 ? std::optional(*v / *r) : std::nullopt;
            } else
                break;
        }
        return v;
    }
    std::optional<double> Factor()
    {
        // Nesting of brackets and unary minus is limited to 64 levels, so a long run of "(" fails
        // instead of recursing without bound.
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
    // The base constructor's textEdited connection runs first, and ReadValue drops the trailing
    // "=", so "2*3=" has already written 6. This handler then replaces the text with "6".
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

std::optional<double> TcxDBCalcEdit::Evaluate(const QString& expression)
{
    // Only one trailing "=" is removed, after trimming.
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

Variant TcxDBCalcEdit::ReadValue(bool& ok) const
{
    const QString text = m_line->text().trimmed();
    ok = true;
    // Empty text is null. Text that does not parse leaves ok false, which keeps it pending in the
    // box.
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
    // The same numeric pattern as the currency edit, so partial numbers stay pending until
    // complete.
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

// Out-of-range or non-numeric text leaves ok false, so it stays pending and is never clamped while
// typing. Integer spins store a 64-bit rounded value.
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

// Starts from the typed value, or from zero when the text is empty or unreadable. Adds steps
// increments and clamps to the bounds. With Increment 1, LargeIncrement 10, UseCtrlIncrement and
// Max 100, Ctrl+Up from 95 gives 105 clamped to 100. The new text is then taken as if typed.
void TcxDBSpinEdit::Step(int steps, bool large)
{
    if (ReadOnly())
        return;
    bool ok = true;
    Variant current = ReadValue(ok);
    double v = ok && !rtl::VarIsEmptyOrNull(current) ? rtl::VarToFloat(current) : 0;
    v += steps * (large && Props()->UseCtrlIncrement ? Props()->LargeIncrement : Props()->Increment);
    if (Props()->MaxValue)
        v = std::min(v, *Props()->MaxValue);
    if (Props()->MinValue)
        v = std::max(v, *Props()->MinValue);
    m_line->setText(Props()->ValueType == TcxSpinValueType::vtInt ? QString::number(std::llround(v))
                                                                  : EditTextOf(Variant(v)));
    UserChanged();
    m_line->selectAll();
}

bool TcxDBSpinEdit::eventFilter(QObject* watched, QEvent* event)
{
    // Up and Down step by one increment, with Ctrl asking for the large one. Page keys always ask
    // for it, but it applies only when UseCtrlIncrement is set. The keys are consumed so the
    // cursor does not move.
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

// The other mask is cleared first so only one is active. A standard mask uses the first ';'
// section of EditMask as the Qt input mask, so "000-0000;1;_" becomes "000-0000".
void TcxDBMaskEdit::DoApplyProperties()
{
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
    // Buttons are rebuilt on every apply. The old ones are deleted first, so their connections go
    // with them.
    qDeleteAll(m_buttons);
    m_buttons.clear();
    auto* row = static_cast<QHBoxLayout*>(layout());
    const auto& buttons = Props()->Buttons;
    for (int i = 0; i < buttons.size(); ++i) {
        const TcxEditButton& def = buttons.at(i);
        auto* button = new QToolButton(this);
        // Buttons never take the focus, so clicking one does not end the edit through LeaveFocus.
        button->setFocusPolicy(Qt::NoFocus);
        const QIcon icon = EditImage(def.ImageName);
        if (!icon.isNull()) {
            button->setIcon(icon);
            // An icon from the resolver shows alone for glyph buttons and buttons without a
            // caption, and beside the caption otherwise.
            button->setToolButtonStyle(def.Caption.isEmpty() || def.Kind == TcxEditButton::TKind::bkGlyph
                                           ? Qt::ToolButtonIconOnly
                                           : Qt::ToolButtonTextBesideIcon);
        }
        // A drop-down button shows an arrow. Otherwise the caption shows, or "…" when there is
        // neither caption nor icon.
        if (def.Kind == TcxEditButton::TKind::bkDown)
            button->setArrowType(Qt::DownArrow);
        else if (!def.Caption.isEmpty())
            button->setText(def.Caption);
        else if (icon.isNull())
            button->setText(QStringLiteral("…"));
        button->setToolTip(def.Hint.isEmpty() ? def.Caption : def.Hint);
        if (def.Action) {
            // A guarded pointer, so a deleted action simply stops updating the button's enabled
            // and visible state.
            QPointer<QAction> action = def.Action;
            button->setEnabled(action->isEnabled());
            connect(action, &QAction::changed, button, [button, action] {
                if (action) {
                    button->setEnabled(action->isEnabled());
                    button->setVisible(action->isVisible());
                }
            });
        }
        // The index is captured by value, so each button calls ClickButton with its own position
        // in Buttons.
        connect(button, &QToolButton::clicked, this, [this, i] { ClickButton(i); });
        if (Props()->ViewStyle == TcxTextEditViewStyle::vsButtonsAutoWidth)
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->addWidget(button);
        m_buttons.append(button);
    }
    const auto style = Props()->ViewStyle;
    // The line shows only in the normal and hide-cursor styles. Other styles leave just the
    // buttons.
    m_line->setVisible(style == TcxTextEditViewStyle::vsNormal ||
                       style == TcxTextEditViewStyle::vsHideCursor);
    if (style == TcxTextEditViewStyle::vsHideCursor)
        m_line->setReadOnly(true);
}

void TcxDBButtonEdit::ClickButton(int index)
{
    const auto& buttons = Props()->Buttons;
    // Out-of-range indexes and disabled buttons do nothing.
    if (index < 0 || index >= buttons.size() || (m_buttons.value(index) && !m_buttons.at(index)->isEnabled()))
        return;
    // Pending text is written before the action runs, so the action sees the typed value in the
    // field.
    PostEditValue();
    // An action takes precedence over OnButtonClick.
    if (QAction* action = buttons.at(index).Action)
        action->trigger();
    else if (Props()->OnButtonClick)
        Props()->OnButtonClick(this, index);
}

bool TcxDBButtonEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_line && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Ctrl+Enter clicks the first Default button, else the first button. With no buttons the
        // key passes on.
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
    // Underline and link colour appear only outside editing and only when there is text. While
    // editing, the application's normal text colour is used.
    TcxDBTextEditBase::ShowValue(value, editing);
    QFont font = m_line->font();
    font.setUnderline(!editing && !m_line->text().isEmpty());
    m_line->setFont(font);
    QPalette palette = m_line->palette();
    palette.setColor(QPalette::Text,
                     editing ? QApplication::palette().color(QPalette::Text) : QColor(Qt::blue));
    m_line->setPalette(palette);
}

bool TcxDBHyperLinkEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_line && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A left-button release opens the text when SingleClick is set or Ctrl is held, and
        // OpenHyperLink refuses anything that is not an accepted web or mail address.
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
    // The dialog starts at the typed folder, else at Root, else at the home folder. A chosen
    // folder is stored with native separators, and a cancelled dialog changes nothing.
    connect(browse, &QToolButton::clicked, this, [this] {
        if (ReadOnly())
            return;
        const QString start = m_line->text().isEmpty() ? Props()->Root : m_line->text();
        const QString folder =
            QFileDialog::getExistingDirectory(this, QString(), start.isEmpty() ? QDir::homePath() : start);
        if (!folder.isEmpty())
            SetEditValue(QDir::toNativeSeparators(folder));
    });
    // Completion offers folders and drives from the file system, not files.
    auto* model = new QFileSystemModel(this);
    model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    auto* completer = new QCompleter(model, m_line);
    m_line->setCompleter(completer);
    connect(completer, qOverload<const QString&>(&QCompleter::activated), this, [this] { UserChanged(); });
    ApplyProperties();
}

void TcxDBShellComboBox::DoApplyProperties()
{
    // Relies on the completer made in the constructor. setRootPath starts loading that folder, so
    // it is called only when the root changes.
    auto* model = static_cast<QFileSystemModel*>(m_line->completer()->model());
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
        // The dialog starts from the typed colour, or white when the text is empty or no colour.
        // The choice is stored as the integer colour value.
        bool ok = true;
        const Variant current = ReadValue(ok);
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
    // The box takes the value's colour as background, with white text on dark colours (lightness
    // below 128) and black otherwise. A null value returns to the application's base colour.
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
    // Accepts anything QColor can parse, such as "#FF0000" or a colour name. Other text stays
    // pending.
    const QColor c(text);
    ok = c.isValid();
    return ok ? Variant(gui::TColorFromColor(c)) : Variant();
}

// ---- check box, dates, memos --------------------------------------------------------------

TcxDBCheckBox::TcxDBCheckBox(QWidget* parent)
    : TcxCustomEdit(std::make_unique<TcxCheckBoxProperties>(), parent)
{
    auto* box = new TcxCheckBox(this);
    SetInnerControl(box);
    // clicked fires only for the user, not for setChecked in ShowValue.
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

// Null shows unchecked. With ValueChecked set, only a value equal to it checks the box. Otherwise
// the value's Boolean conversion decides.
void TcxDBCheckBox::ShowValue(const Variant& value, bool)
{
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
    // Stores the configured checked or unchecked value, or a plain Boolean when that value is not
    // set.
    const Variant& stored = checked ? Props()->ValueChecked : Props()->ValueUnchecked;
    return stored.isValid() ? stored : Variant(checked);
}

void TcxDBCheckBox::ApplyReadOnly(bool readOnly)
{
    // Read-only boxes still take the focus; they only refuse the click.
    InnerControl()->setAttribute(Qt::WA_TransparentForMouseEvents, readOnly);
    // Read-only boxes leave the click out of the focus policy, keeping only Tab.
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

void TcxDBDateEdit::Rebuild()
{
    // SaveTime chooses a date-time edit with a calendar pop-up, otherwise a date-only editor.
    QDateTimeEdit* edit = nullptr;
    if (m_withTime) {
        edit = new QDateTimeEdit(this);
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    } else {
        edit = new TcxDateEdit(this);
    }
    // The minimum stands for null, and the special-value text shows it as a blank box.
    edit->setMinimumDateTime(NullDateTime());
    edit->setSpecialValueText(QStringLiteral(" "));
    // deleteLater rather than delete, since the old control may be inside one of its own signals.
    // It leaves the layout at once so that only the new control is laid out.
    if (QWidget* old = InnerControl()) {
        layout()->removeWidget(old);
        old->deleteLater();
    }
    SetInnerControl(edit);
    // setDateTime in ShowValue also emits this signal, and the m_showing guard in UserChanged
    // ignores it.
    connect(edit, &QDateTimeEdit::dateTimeChanged, this, [this] { UserChanged(); });
}

void TcxDBDateEdit::DoApplyProperties()
{
    // A rebuild happens only when SaveTime changes, keeping the current control otherwise.
    if (Props()->SaveTime != m_withTime) {
        m_withTime = Props()->SaveTime;
        Rebuild();
    }
}

QString TcxDBDateEdit::Text() const
{
    return static_cast<QDateTimeEdit*>(InnerControl())->text().trimmed();
}

void TcxDBDateEdit::ShowValue(const Variant& value, bool)
{
    auto* edit = static_cast<QDateTimeEdit*>(InnerControl());
    // Values that cannot convert show blank, like null. A date-only editor drops the time part.
    QDateTime dt = NullDateTime();
    if (!rtl::VarIsEmptyOrNull(value)) {
        try {
            dt = rtl::VarToDateTime(value);
        } catch (const rtl::Exception&) {
            dt = NullDateTime(); // no date: shown blank
        }
    }
    if (!m_withTime)
        dt.setTime(QTime(0, 0));
    edit->setDateTime(dt);
}

Variant TcxDBDateEdit::ReadValue(bool& ok) const
{
    ok = true;
    QDateTime dt = static_cast<QDateTimeEdit*>(InnerControl())->dateTime();
    // Anything at or before the minimum reads as null, so clearing to the blank minimum stores
    // null.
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
    // setTime in ShowValue also emits timeChanged, which the m_showing guard ignores.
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
    // Null and unconvertible values show midnight, and reading back then gives midnight, not null.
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
    // Tab moves focus out instead of inserting a tab.
    memo->setTabChangesFocus(true);
    SetInnerControl(memo);
    // textChanged fires for setPlainText too, and is ignored while a value is being shown.
    connect(memo, &QPlainTextEdit::textChanged, this, [this] { UserChanged(); });
    ApplyProperties();
}

namespace {

Qt::ScrollBarPolicy Policy(TcxScrollStyle style, bool vertical)
{
    // Each direction scrolls as needed when ssBoth or its own style is set, and is always off
    // otherwise.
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
    // Lines wrap at the widget width unless horizontal scrolling is allowed.
    memo->setLineWrapMode(Props()->ScrollBars == TcxScrollStyle::ssHorizontal ||
                                  Props()->ScrollBars == TcxScrollStyle::ssBoth
                              ? QPlainTextEdit::NoWrap
                              : QPlainTextEdit::WidgetWidth);
    if (Props()->VisibleLineCount > 0) {
        const int lines = Props()->VisibleLineCount;
        const int frame = 2 * memo->frameWidth() + int(memo->document()->documentMargin() * 2);
        // The fixed height is lines times line spacing plus frame and margins. With spacing 16 and
        // 10 pixels of frame and margin, 3 lines give 58. Zero or less frees the height again.
        memo->setFixedHeight(lines * memo->fontMetrics().lineSpacing() + frame);
    } else {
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
    // Null shows as an empty memo, and the text is replaced only when it differs, which keeps the
    // cursor.
    const QString text = rtl::VarToStrDef(value, {});
    if (memo->toPlainText() != text)
        memo->setPlainText(text);
}

Variant TcxDBMemo::ReadValue(bool& ok) const
{
    ok = true;
    const QString text = Text();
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
    // Text that looks like markup loads as HTML and anything else as plain text.
    if (Qt::mightBeRichText(text))
        rich->setHtml(text);
    else
        rich->setPlainText(text);
}

Variant TcxDBRichEdit::ReadValue(bool& ok) const
{
    ok = true;
    auto* rich = static_cast<QTextEdit*>(InnerControl());
    // Stored as HTML. A document whose plain text is empty stores null, even though its HTML would
    // not be empty.
    return rich->toPlainText().isEmpty() ? rtl::Null() : Variant(rich->toHtml());
}

void TcxDBRichEdit::ApplyReadOnly(bool readOnly)
{
    static_cast<QTextEdit*>(InnerControl())->setReadOnly(readOnly);
}

// ---- combo kinds ------------------------------------------------------------------------------

TcxDBComboBoxBase::TcxDBComboBoxBase(std::unique_ptr<TcxCustomEditProperties> properties, QWidget* parent,
                                     QComboBox* combo)
    : TcxCustomEdit(std::move(properties), parent), m_combo(combo ? combo : new QComboBox(this))
{
    // The open list is filtered too, so an Enter there reaches eventFilter, and WantsEnter stops
    // it from committing.
    SetInnerControl(m_combo);
    // The open list is watched for the Enter that chooses.
    m_combo->view()->installEventFilter(this);
}

bool TcxDBComboBoxBase::WantsEnter() const
{
    return m_combo->view()->isVisible();
}

QString TcxDBComboBoxBase::Text() const
{
    return m_combo->currentText();
}

void TcxDBComboBoxBase::ApplyReadOnly(bool readOnly)
{
    // A read-only combo ignores the mouse and its line edit, if any, refuses typing, while it can
    // still take the focus.
    m_combo->setAttribute(Qt::WA_TransparentForMouseEvents, readOnly);
    if (m_combo->lineEdit())
        m_combo->lineEdit()->setReadOnly(readOnly);
    m_combo->setProperty("_ozyReadOnly", readOnly);
}

TcxDBComboBox::TcxDBComboBox(QWidget* parent)
    : TcxDBComboBoxBase(std::make_unique<TcxComboBoxProperties>(), parent)
{
    connect(m_combo, qOverload<int>(&QComboBox::activated), this, [this] { UserChanged(); });
    ApplyProperties();
}

bool TcxDBComboBox::PostsOnExit() const
{
    // Only editable combos post on exit. Fixed lists change by choice, and each choice can post at
    // once.
    return m_combo->isEditable();
}

void TcxDBComboBox::DoApplyProperties()
{
    // Items are replaced on every apply, and the combo is editable unless the style is a fixed
    // list.
    m_combo->clear();
    m_combo->addItems(Props()->Items);
    const bool editable = Props()->DropDownListStyle != TcxEditDropDownListStyle::lsFixedList;
    m_combo->setEditable(editable);
    if (editable) {
        m_combo->setInsertPolicy(QComboBox::NoInsert);
        auto* completer = new QCompleter(Props()->Items, m_combo);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        // ImmediateDropDown: the matching items drop down as soon as typing starts.
        completer->setCompletionMode(Props()->ImmediateDropDown ? QCompleter::PopupCompletion
                                                                : QCompleter::InlineCompletion);
        m_combo->setCompleter(completer);
        // The flag lives on the line edit itself, so repeated applies never connect twice, while a
        // line edit created anew by setEditable is still hooked.
        if (!m_combo->lineEdit()->property("_ozyHooked").toBool()) {
            m_combo->lineEdit()->setProperty("_ozyHooked", true);
            connect(m_combo->lineEdit(), &QLineEdit::textEdited, this, [this] { UserChanged(); });
        }
    }
    // No item is selected until ShowValue picks one.
    m_combo->setCurrentIndex(-1);
}

void TcxDBComboBox::ShowValue(const Variant& value, bool)
{
    const QString text = rtl::VarToStrDef(value, {});
    // The value's text is matched exactly against the items. An editable combo shows the text even
    // when no item matches, and a fixed list shows nothing.
    const int index = m_combo->findText(text);
    m_combo->setCurrentIndex(index);
    if (m_combo->isEditable() && m_combo->currentText() != text)
        m_combo->setEditText(text);
}

Variant TcxDBComboBox::ReadValue(bool& ok) const
{
    ok = true;
    const QString text = m_combo->currentText();
    // A fixed list within an edit box: only the items are values.
    if (Props()->DropDownListStyle == TcxEditDropDownListStyle::lsEditFixedList && !text.isEmpty() &&
        m_combo->findText(text) < 0)
        ok = false;
    return text.isEmpty() ? rtl::Null() : Variant(text);
}

TcxDBImageComboBox::TcxDBImageComboBox(QWidget* parent)
    : TcxDBComboBoxBase(std::make_unique<TcxImageComboBoxProperties>(), parent)
{
    connect(m_combo, qOverload<int>(&QComboBox::activated), this, [this] { UserChanged(); });
    ApplyProperties();
}

void TcxDBImageComboBox::DoApplyProperties()
{
    m_combo->clear();
    // Each row carries its item's value, and the rows keep the order of Items, so a row index is
    // an Items index. Descriptions are shown only when ShowDescriptions is set.
    for (const auto& item : Props()->Items)
        m_combo->addItem(EditImage(item.ImageName), Props()->ShowDescriptions ? item.Description : QString(),
                         item.Value);
    m_combo->setCurrentIndex(-1);
}

void TcxDBImageComboBox::ShowValue(const Variant& value, bool)
{
    int found = -1;
    const auto& items = Props()->Items;
    // The first item with an equal value is selected, and null selects nothing.
    for (int i = 0; i < items.size() && !rtl::VarIsEmptyOrNull(value); ++i)
        if (SameValue(items.at(i).Value, value)) {
            found = i;
            break;
        }
    m_combo->setCurrentIndex(found);
}

Variant TcxDBImageComboBox::ReadValue(bool& ok) const
{
    ok = true;
    const int index = m_combo->currentIndex();
    // The value comes from Items by the current row, and no selection is null.
    return index >= 0 && index < Props()->Items.size() ? Props()->Items.at(index).Value : rtl::Null();
}

namespace {

// The colour combo's list: the class library's basic colours.
const QList<QPair<QString, QColor>>& BasicColors()
{
    static const QList<QPair<QString, QColor>> colors{
        {QStringLiteral("Black"), QColor(0, 0, 0)},        {QStringLiteral("Maroon"), QColor(128, 0, 0)},
        {QStringLiteral("Green"), QColor(0, 128, 0)},      {QStringLiteral("Olive"), QColor(128, 128, 0)},
        {QStringLiteral("Navy"), QColor(0, 0, 128)},       {QStringLiteral("Purple"), QColor(128, 0, 128)},
        {QStringLiteral("Teal"), QColor(0, 128, 128)},     {QStringLiteral("Gray"), QColor(128, 128, 128)},
        {QStringLiteral("Silver"), QColor(192, 192, 192)}, {QStringLiteral("Red"), QColor(255, 0, 0)},
        {QStringLiteral("Lime"), QColor(0, 255, 0)},       {QStringLiteral("Yellow"), QColor(255, 255, 0)},
        {QStringLiteral("Blue"), QColor(0, 0, 255)},       {QStringLiteral("Fuchsia"), QColor(255, 0, 255)},
        {QStringLiteral("Aqua"), QColor(0, 255, 255)},     {QStringLiteral("White"), QColor(255, 255, 255)},
    };
    return colors;
}

QIcon Swatch(const QColor& color)
{
    QPixmap pixmap(16, 12);
    pixmap.fill(color);
    return QIcon(pixmap);
}

} // namespace

TcxDBColorComboBox::TcxDBColorComboBox(QWidget* parent)
    : TcxDBComboBoxBase(std::make_unique<TcxColorComboBoxProperties>(), parent)
{
    // The "…" entry is the only one without data. Choosing it opens a dialog, and cancelling it
    // shows the stored value again, which undoes the selection of "…".
    connect(m_combo, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        // The last entry asks for a colour of the user's own.
        if (m_combo->itemData(index).isNull()) {
            const QColor chosen = QColorDialog::getColor(Qt::white, this);
            if (chosen.isValid())
                SetEditValue(gui::TColorFromColor(chosen));
            else
                Refresh();
            return;
        }
        UserChanged();
    });
    ApplyProperties();
}

void TcxDBColorComboBox::DoApplyProperties()
{
    m_combo->clear();
    // Each entry carries its integer colour value as data, matched later by findData.
    for (const auto& [name, color] : BasicColors())
        m_combo->addItem(Swatch(color), name, gui::TColorFromColor(color));
    if (Props()->AllowSelectColor)
        m_combo->addItem(QStringLiteral("…"));
}

void TcxDBColorComboBox::ShowValue(const Variant& value, bool)
{
    // A custom colour gets an entry of its own before the "…" entry.
    for (int i = m_combo->count() - 1; i >= 0; --i)
        if (m_combo->itemData(i, Qt::UserRole + 1).toBool())
            m_combo->removeItem(i);
    if (rtl::VarIsEmptyOrNull(value)) {
        m_combo->setCurrentIndex(-1);
        return;
    }
    const int tcolor = rtl::VarToInt(value);
    int index = m_combo->findData(tcolor);
    // A colour not among the basic ones gets its own entry right after them and before "…". For
    // example, a stored #336699 shows as "#336699".
    if (index < 0) {
        const QColor c = gui::ColorFromTColor(tcolor);
        index = int(BasicColors().size());
        m_combo->insertItem(index, Swatch(c), c.name().toUpper(), tcolor);
        m_combo->setItemData(index, true, Qt::UserRole + 1);
    }
    m_combo->setCurrentIndex(index);
}

Variant TcxDBColorComboBox::ReadValue(bool& ok) const
{
    const QVariant data = m_combo->currentData();
    // "…" has null data but is selected, which leaves ok false. No selection is a valid null.
    ok = !data.isNull() || m_combo->currentIndex() < 0;
    return data.isNull() ? rtl::Null() : Variant(data.toInt());
}

TcxDBFontNameComboBox::TcxDBFontNameComboBox(QWidget* parent)
    : TcxDBComboBoxBase(std::make_unique<TcxFontNameComboBoxProperties>(), parent, new QFontComboBox)
{
    connect(m_combo, qOverload<int>(&QComboBox::activated), this, [this] { UserChanged(); });
    ApplyProperties();
}

void TcxDBFontNameComboBox::DoApplyProperties() {}

void TcxDBFontNameComboBox::ShowValue(const Variant& value, bool)
{
    const QString name = rtl::VarToStrDef(value, {});
    // Font names match case-insensitively, and an unknown name selects nothing.
    m_combo->setCurrentIndex(name.isEmpty() ? -1 : m_combo->findText(name, Qt::MatchFixedString));
}

Variant TcxDBFontNameComboBox::ReadValue(bool& ok) const
{
    ok = true;
    return m_combo->currentIndex() < 0 ? rtl::Null() : Variant(m_combo->currentText());
}

// ---- pop-up kinds -----------------------------------------------------------------------------

TcxDBPopupEditBase::TcxDBPopupEditBase(std::unique_ptr<TcxCustomEditProperties> properties, QWidget* parent)
    : TcxCustomEdit(std::move(properties), parent), m_popup(new TcxPopupEdit(this))
{
    SetInnerControl(m_popup);
    // The pop-up's line edit is filtered too, so its keys reach the kinds' eventFilter overrides.
    m_popup->LineEdit()->installEventFilter(this);
}

TcxDBPopupEditBase::~TcxDBPopupEditBase()
{
    // An open pop-up is closed as cancelled before the editor goes.
    if (m_popup->DroppedDown())
        m_popup->CloseUp(false);
}

bool TcxDBPopupEditBase::WantsEnter() const
{
    return m_popup->DroppedDown();
}

QString TcxDBPopupEditBase::Text() const
{
    return m_popup->Text();
}

void TcxDBPopupEditBase::ApplyReadOnly(bool readOnly)
{
    // Read-only only disables the drop-down button, so the text can still be focused and selected.
    m_popup->DropDownButton()->setEnabled(!readOnly);
}

TcxDBPopupEdit::TcxDBPopupEdit(QWidget* parent)
    : TcxDBPopupEditBase(std::make_unique<TcxPopupEditProperties>(), parent)
{
    // The pop-up's events are forwarded to the callbacks in the properties, which receive this
    // editor rather than the inner pop-up control.
    m_popup->OnInitPopup = [this](TcxPopupEdit*) {
        if (Props()->OnInitPopup)
            Props()->OnInitPopup(this);
    };
    m_popup->OnPopup = [this](TcxPopupEdit*) {
        if (Props()->OnPopup)
            Props()->OnPopup(this);
    };
    m_popup->OnCloseUp = [this](TcxPopupEdit*, bool accepted) {
        if (Props()->OnCloseUp)
            Props()->OnCloseUp(this, accepted);
    };
    ApplyProperties();
}

void TcxDBPopupEdit::DoApplyProperties()
{
    m_popup->SetPopupSizeable(Props()->PopupSizeable);
    m_popup->SetPopupControl(Props()->PopupControl);
}

void TcxDBPopupEdit::ShowValue(const Variant& value, bool editing)
{
    // The whole value is shown as text, and ReadValue returns the stored value, so only
    // SetEditValue changes it.
    m_popup->SetText(editing ? EditTextOf(value) : DisplayTextOf(value));
}

Variant TcxDBPopupEdit::ReadValue(bool& ok) const
{
    ok = true;
    return EditValue();
}

TcxDBLookupComboBox::TcxDBLookupComboBox(QWidget* parent)
    : TcxDBPopupEditBase(std::make_unique<TcxLookupComboBoxProperties>(), parent), m_view(new QTableView),
      m_model(new QStandardItemModel(m_view))
{
    // One whole row is selected at a time, and cells cannot be edited.
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->verticalHeader()->hide();
    m_view->installEventFilter(this);
    connect(m_view, &QTableView::clicked, this, [this](const QModelIndex& index) { ChooseRow(index.row()); });
    m_popup->SetPopupControl(m_view);
    // The list is refilled each time it drops down, so it follows the list table's current rows.
    m_popup->OnInitPopup = [this](TcxPopupEdit*) { FillList(); };
    m_popup->LineEdit()->setReadOnly(false);
    // Typing searches the list: the first record whose shown text starts with what was typed.
    connect(m_popup->LineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        // Clearing the text clears the value. Other text only selects the first row whose shown
        // column starts with it, case-insensitively. The value changes when a row is chosen with a
        // click or Enter.
        if (text.isEmpty()) {
            SetEditValue(rtl::Null());
            return;
        }
        if (!m_popup->DroppedDown())
            m_popup->DropDown();
        // ListFieldIndex clamped to the columns, and to zero when there are none.
        const int column = std::clamp(Props()->ListFieldIndex, 0, std::max(0, m_model->columnCount() - 1));
        for (int r = 0; r < m_model->rowCount(); ++r)
            if (m_model->item(r, column)->text().startsWith(text, Qt::CaseInsensitive)) {
                m_view->selectRow(r);
                break;
            }
    });
    ApplyProperties();
}

void TcxDBLookupComboBox::DoApplyProperties()
{
    m_popup->SetPopupSizeable(Props()->DropDownSizeable);
    m_model->clear();
}

QString TcxDBLookupComboBox::KeyFields() const
{
    // With no KeyFieldNames, the first list field is the key.
    if (!Props()->KeyFieldNames.isEmpty())
        return Props()->KeyFieldNames;
    return Props()->ListFieldNames.section(QLatin1Char(';'), 0, 0);
}

// Names of fields the list lacks are skipped. At least one shown field and one key field must
// remain, or the list stays empty.
void TcxDBLookupComboBox::FillList()
{
    m_model->clear();
    da::TDADataTable* list = Props()->ListSource ? Props()->ListSource->DataTable() : nullptr;
    const QStringList names = Props()->ListFieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (!list || !list->Active() || names.isEmpty())
        return;
    std::vector<da::TDAField*> shown;
    for (const QString& name : names)
        if (da::TDAField* f = list->FindField(name))
            shown.push_back(f);
    std::vector<da::TDAField*> keys;
    for (const QString& name : KeyFields().split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (da::TDAField* f = list->FindField(name))
            keys.push_back(f);
    if (shown.empty() || keys.empty())
        return;
    QStringList headers;
    for (const da::TDAField* f : shown)
        headers.append(f->DisplayLabel());
    m_model->setHorizontalHeaderLabels(headers);
    int current = -1;
    const Variant value = EditValue();
    for (int r = 0; r < list->ViewCount(); ++r) {
        QList<QStandardItem*> row;
        for (const da::TDAField* f : shown)
            row.append(new QStandardItem(f->DisplayTextOf(list->ViewValue(r, f->Index()))));
        // One key field gives its value. Several give a variant array in KeyFieldNames order,
        // which is compared with the stored value the same way as in SameValue.
        Variant key;
        if (keys.size() == 1)
            key = list->ViewValue(r, keys.front()->Index());
        else {
            rtl::VariantArray parts;
            for (const da::TDAField* f : keys)
                parts.append(list->ViewValue(r, f->Index()));
            key = rtl::VarArrayOf(parts);
        }
        // Each row's key rides in the first cell's user data, where ChooseRow reads it.
        row.first()->setData(key, Qt::UserRole);
        // The first row whose key equals the current value is selected when the list opens.
        if (current < 0 && !rtl::VarIsEmptyOrNull(value) && SameValue(key, value))
            current = r;
        m_model->appendRow(row);
    }
    m_view->resizeColumnsToContents();
    // Sized to its content as far as the screen allows; the grip makes it larger or smaller.
    if (Props()->DropDownAutoSize) {
        // Width is the sum of the columns plus the header, and never less than the editor. Height
        // allows up to 12 rows. With a 24-pixel header and 22-pixel rows, 20 rows give 24 + 12 ×
        // 22 + 4 = 292.
        int w = m_view->verticalHeader()->width() + 4;
        for (int c = 0; c < m_model->columnCount(); ++c)
            w += m_view->columnWidth(c);
        const int rows = std::min(m_model->rowCount(), 12);
        const int h =
            m_view->horizontalHeader()->height() + rows * m_view->verticalHeader()->defaultSectionSize() + 4;
        m_view->setMinimumSize(std::max(w, width()), std::max(h, 60));
    }
    if (current >= 0)
        m_view->selectRow(current);
}

void TcxDBLookupComboBox::ChooseRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    // The pop-up closes as accepted before the value is written, so the close-up callbacks run
    // first.
    const Variant key = m_model->item(row, 0)->data(Qt::UserRole);
    m_popup->CloseUp(true);
    SetEditValue(key);
}

void TcxDBLookupComboBox::ShowValue(const Variant& value, bool)
{
    // The shown text is always the lookup's display text, even while editing, through
    // EditDisplayText's lookup case.
    m_popup->SetText(DisplayTextOf(value));
}

Variant TcxDBLookupComboBox::ReadValue(bool& ok) const
{
    ok = true;
    return EditValue();
}

bool TcxDBLookupComboBox::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Enter in the open list chooses the current row and is consumed, so it does not also
        // commit the editor.
        if (watched == m_view && enter) {
            ChooseRow(m_view->currentIndex().row());
            return true;
        }
    }
    return TcxDBPopupEditBase::eventFilter(watched, event);
}

TcxDBCheckComboBox::TcxDBCheckComboBox(QWidget* parent)
    : TcxDBPopupEditBase(std::make_unique<TcxCheckComboBoxProperties>(), parent), m_list(new TcxCheckListBox)
{
    m_popup->SetPopupControl(m_list);
    // Check changes made by ShowValue fire itemChanged too, and are skipped while a value is
    // shown.
    connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (Showing())
            return;
        SetItemChecked(m_list->row(item), item->checkState() == Qt::Checked);
    });
    ApplyProperties();
}

void TcxDBCheckComboBox::DoApplyProperties()
{
    m_list->clear();
    for (const QString& item : Props()->Items)
        m_list->AddItem(item, false);
}

void TcxDBCheckComboBox::SetItemChecked(int index, bool checked)
{
    // The states come from the last shown value and are padded to the item count. With 3 items,
    // "100" and item 2 checked gives "101". Read-only editors ignore the change.
    if (index < 0 || index >= Props()->Items.size() || ReadOnly())
        return;
    QString states = NormalizedStates(m_states, Props()->Items.size());
    states[index] = checked ? QLatin1Char('1') : QLatin1Char('0');
    SetEditValue(states);
}

void TcxDBCheckComboBox::ShowValue(const Variant& value, bool)
{
    // The states are kept normalized to the item count, and the popup text lists the checked
    // captions, for example "A;C".
    m_states = NormalizedStates(rtl::VarToStrDef(value, {}), Props()->Items.size());
    for (int i = 0; i < m_list->Count(); ++i)
        m_list->SetChecked(i, m_states.at(i) == QLatin1Char('1'));
    m_popup->SetText(DisplayTextOf(m_states));
}

Variant TcxDBCheckComboBox::ReadValue(bool& ok) const
{
    ok = true;
    return m_states;
}

TcxDBBlobEdit::TcxDBBlobEdit(QWidget* parent)
    : TcxDBPopupEditBase(std::make_unique<TcxBlobEditProperties>(), parent), m_picture(new QLabel)
{
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setMinimumSize(160, 120);
    m_popup->SetPopupControl(m_picture);
    ApplyProperties();
}

void TcxDBBlobEdit::DoApplyProperties() {}

void TcxDBBlobEdit::ShowValue(const Variant& value, bool)
{
    // Non-null values are taken as bytes. Bytes that load as a picture are previewed scaled into
    // 320 × 240, and other bytes show no picture.
    m_bytes = rtl::VarIsEmptyOrNull(value) ? QByteArray() : rtl::VarToBytes(value);
    QPixmap pixmap;
    if (!m_bytes.isEmpty() && pixmap.loadFromData(m_bytes))
        m_picture->setPixmap(pixmap.scaled(320, 240, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        m_picture->clear();
    // The box only says whether bytes exist, never what they are.
    m_popup->SetText(m_bytes.isEmpty() ? QString() : QStringLiteral("(BLOB)"));
}

Variant TcxDBBlobEdit::ReadValue(bool& ok) const
{
    ok = true;
    return m_bytes.isEmpty() ? rtl::Null() : Variant(m_bytes);
}

namespace {

// A picture from the clipboard as the blob's bytes (JPEG for the blob kind, else PNG).
QByteArray ClipboardPicture(const char* format)
{
    // An empty result when the clipboard holds no image. Otherwise the image is encoded in the
    // given format into memory.
    const QImage image = QApplication::clipboard()->image();
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

bool TcxDBBlobEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_popup->LineEdit() && event->type() == QEvent::KeyPress && !ReadOnly()) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Paste is consumed even when the clipboard has no image, so no text goes into the box.
        // Delete clears the value to null. Both are ignored when read-only.
        if (key->matches(QKeySequence::Paste)) {
            const QByteArray bytes = ClipboardPicture(Props()->PictureFormat.toLatin1().constData());
            if (!bytes.isEmpty())
                SetEditValue(bytes);
            return true;
        }
        if (key->key() == Qt::Key_Delete) {
            SetEditValue(rtl::Null());
            return true;
        }
    }
    return TcxDBPopupEditBase::eventFilter(watched, event);
}

TcxDBImage::TcxDBImage(QWidget* parent)
    : TcxCustomEdit(std::make_unique<TcxImageProperties>(), parent), m_picture(new QLabel(this))
{
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setFrameShape(QFrame::StyledPanel);
    // The label takes the focus so paste and Delete keys reach eventFilter.
    m_picture->setFocusPolicy(Qt::StrongFocus);
    m_picture->setMinimumSize(64, 48);
    SetInnerControl(m_picture);
    ApplyProperties();
}

void TcxDBImage::DoApplyProperties() {}

bool TcxDBImage::HasPicture() const
{
    return !m_picture->pixmap().isNull();
}

void TcxDBImage::ShowValue(const Variant& value, bool)
{
    m_bytes = rtl::VarIsEmptyOrNull(value) ? QByteArray() : rtl::VarToBytes(value);
    QPixmap pixmap;
    // The picture is scaled to the label's size at the time of showing, at least 64 × 48, keeping
    // its aspect ratio.
    if (!m_bytes.isEmpty() && pixmap.loadFromData(m_bytes))
        m_picture->setPixmap(pixmap.scaled(m_picture->size().expandedTo(QSize(64, 48)), Qt::KeepAspectRatio,
                                           Qt::SmoothTransformation));
    else
        m_picture->clear();
}

Variant TcxDBImage::ReadValue(bool& ok) const
{
    ok = true;
    return m_bytes.isEmpty() ? rtl::Null() : Variant(m_bytes);
}

bool TcxDBImage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_picture && event->type() == QEvent::KeyPress && !ReadOnly()) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Paste)) {
            // Pictures pasted into an image editor are always stored as PNG.
            const QByteArray bytes = ClipboardPicture("PNG");
            if (!bytes.isEmpty())
                SetEditValue(bytes);
            return true;
        }
        if (key->key() == Qt::Key_Delete) {
            SetEditValue(rtl::Null());
            return true;
        }
    }
    return TcxCustomEdit::eventFilter(watched, event);
}

// ---- label, progress bar, radio and check groups ----------------------------------------------

TcxDBLabel::TcxDBLabel(QWidget* parent) : TcxCustomEdit(std::make_unique<TcxLabelProperties>(), parent)
{
    auto* label = new QLabel(this);
    // Plain text, so field values that look like markup are shown as they are.
    label->setTextFormat(Qt::PlainText);
    SetInnerControl(label);
    setFocusPolicy(Qt::NoFocus);
    ApplyProperties();
}

void TcxDBLabel::DoApplyProperties() {}

QString TcxDBLabel::Text() const
{
    return static_cast<QLabel*>(InnerControl())->text();
}

void TcxDBLabel::ShowValue(const Variant& value, bool)
{
    static_cast<QLabel*>(InnerControl())->setText(DisplayTextOf(value));
}

Variant TcxDBLabel::ReadValue(bool& ok) const
{
    ok = true;
    // The label, progress bar and plain pop-up never change the value themselves: ReadValue
    // returns what is stored.
    return EditValue();
}

TcxDBProgressBar::TcxDBProgressBar(QWidget* parent)
    : TcxCustomEdit(std::make_unique<TcxProgressBarProperties>(), parent)
{
    SetInnerControl(new QProgressBar(this));
    setFocusPolicy(Qt::NoFocus);
    ApplyProperties();
}

void TcxDBProgressBar::DoApplyProperties()
{
    auto* bar = static_cast<QProgressBar*>(InnerControl());
    // Rounded bounds, with a maximum never below the minimum: Min 0 and Max -5 give the range
    // 0..0.
    bar->setRange(int(std::lround(Props()->Min)), int(std::lround(std::max(Props()->Min, Props()->Max))));
}

int TcxDBProgressBar::Position() const
{
    return static_cast<QProgressBar*>(InnerControl())->value();
}

void TcxDBProgressBar::ShowValue(const Variant& value, bool)
{
    auto* bar = static_cast<QProgressBar*>(InnerControl());
    int v = bar->minimum();
    try {
        if (!rtl::VarIsEmptyOrNull(value))
            v = int(std::lround(rtl::VarToFloat(value)));
    } catch (const rtl::Exception&) {
        v = bar->minimum(); // not a number: empty bar
    }
    // The position is clamped to the range, so 150 in 0..100 shows 100. Null and non-numbers show
    // the minimum.
    bar->setValue(std::clamp(v, bar->minimum(), bar->maximum()));
}

Variant TcxDBProgressBar::ReadValue(bool& ok) const
{
    ok = true;
    return EditValue();
}

namespace {

// A frame whose buttons sit in `columns` columns, filled down each column first.
QGridLayout* ResetGrid(QWidget* frame, QList<QWidget*>& buttons)
{
    // Deletes the previous buttons and returns the grid that NewGroupFrame gave the frame.
    qDeleteAll(buttons);
    buttons.clear();
    auto* grid = static_cast<QGridLayout*>(frame->layout());
    return grid;
}

void PlaceInGrid(QGridLayout* grid, QWidget* button, int index, int count, int columns)
{
    columns = std::max(1, columns);
    // Filled down each column first. With 5 items in 2 columns there are 3 rows, so items 0–2 go
    // into column 0 and items 3–4 into column 1.
    const int rows = (count + columns - 1) / columns;
    grid->addWidget(button, index % std::max(1, rows), index / std::max(1, rows));
}

QFrame* NewGroupFrame(QWidget* parent)
{
    // Styled panel with a grid layout. The frame itself takes no focus; its buttons do.
    auto* frame = new QFrame(parent);
    frame->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(2);
    frame->setFocusPolicy(Qt::NoFocus);
    return frame;
}

} // namespace

TcxDBRadioGroup::TcxDBRadioGroup(QWidget* parent)
    : TcxCustomEdit(std::make_unique<TcxRadioGroupProperties>(), parent)
{
    SetInnerControl(NewGroupFrame(this));
    ApplyProperties();
}

void TcxDBRadioGroup::DoApplyProperties()
{
    QGridLayout* grid = ResetGrid(InnerControl(), m_buttons);
    // One button group per frame, made on the first apply and reused afterwards.
    auto* group = InnerControl()->findChild<QButtonGroup*>();
    if (!group)
        group = new QButtonGroup(InnerControl());
    group->setExclusive(false); // lets a value that is no item clear every button
    const auto& items = Props()->Items;
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items.at(i).Caption, InnerControl());
        // Each button is filtered so its focus and key events reach the editor's eventFilter.
        button->installEventFilter(this);
        group->addButton(button, i);
        PlaceInGrid(grid, button, i, int(items.size()), Props()->Columns);
        // A click sets the value, and the refresh that follows sets every button from it. Because
        // the group is not exclusive, this is what unchecks the others.
        connect(button, &QRadioButton::clicked, this, [this, i] { SetItemIndex(i); });
        m_buttons.append(button);
    }
    // The focus goes to the first button, or to the frame when there are no items.
    setFocusProxy(m_buttons.isEmpty() ? InnerControl() : m_buttons.first());
}

int TcxDBRadioGroup::ItemIndex() const
{
    // The first checked button wins.
    for (int i = 0; i < m_buttons.size(); ++i)
        if (static_cast<QRadioButton*>(m_buttons.at(i))->isChecked())
            return i;
    return -1;
}

void TcxDBRadioGroup::SetItemIndex(int index)
{
    if (index < 0 || index >= Props()->Items.size())
        return;
    // A read-only group re-shows the value, which undoes the click.
    if (ReadOnly()) {
        Refresh();
        return;
    }
    SetEditValue(Props()->Items.at(index).Value);
}

QString TcxDBRadioGroup::Text() const
{
    const int index = ItemIndex();
    return index < 0 ? QString() : Props()->Items.at(index).Caption;
}

void TcxDBRadioGroup::ShowValue(const Variant& value, bool)
{
    const auto& items = Props()->Items;
    // Every button whose item value equals the value is checked, so items sharing a value show
    // checked together.
    for (int i = 0; i < m_buttons.size(); ++i)
        static_cast<QRadioButton*>(m_buttons.at(i))
            ->setChecked(!rtl::VarIsEmptyOrNull(value) && SameValue(items.at(i).Value, value));
}

Variant TcxDBRadioGroup::ReadValue(bool& ok) const
{
    ok = true;
    const int index = ItemIndex();
    return index < 0 ? rtl::Null() : Props()->Items.at(index).Value;
}

// Read-only buttons ignore the mouse but keep the focus.
void TcxDBRadioGroup::ApplyReadOnly(bool readOnly)
{
    for (QWidget* button : m_buttons)
        button->setAttribute(Qt::WA_TransparentForMouseEvents, readOnly);
}

TcxDBCheckGroup::TcxDBCheckGroup(QWidget* parent)
    : TcxCustomEdit(std::make_unique<TcxCheckGroupProperties>(), parent)
{
    SetInnerControl(NewGroupFrame(this));
    ApplyProperties();
}

void TcxDBCheckGroup::DoApplyProperties()
{
    QGridLayout* grid = ResetGrid(InnerControl(), m_boxes);
    const QStringList& items = Props()->Items;
    for (int i = 0; i < items.size(); ++i) {
        auto* box = new QCheckBox(items.at(i), InnerControl());
        box->installEventFilter(this);
        PlaceInGrid(grid, box, i, int(items.size()), Props()->Columns);
        connect(box, &QCheckBox::clicked, this, [this, i](bool checked) { SetItemChecked(i, checked); });
        m_boxes.append(box);
    }
    setFocusProxy(m_boxes.isEmpty() ? InnerControl() : m_boxes.first());
}

void TcxDBCheckGroup::SetItemChecked(int index, bool checked)
{
    if (index < 0 || index >= Props()->Items.size())
        return;
    if (ReadOnly()) {
        Refresh();
        return;
    }
    // The states come from the stored value, padded to the item count, and one character is
    // changed. Read-only editors re-show the value, which undoes the click.
    QString states = NormalizedStates(rtl::VarToStrDef(EditValue(), {}), Props()->Items.size());
    states[index] = checked ? QLatin1Char('1') : QLatin1Char('0');
    SetEditValue(states);
}

QString TcxDBCheckGroup::Text() const
{
    return DisplayTextOf(EditValue());
}

void TcxDBCheckGroup::ShowValue(const Variant& value, bool)
{
    // The state text is normalized first, so a short or null value leaves the remaining boxes
    // unchecked.
    const QString states = NormalizedStates(rtl::VarToStrDef(value, {}), Props()->Items.size());
    for (int i = 0; i < m_boxes.size(); ++i)
        static_cast<QCheckBox*>(m_boxes.at(i))->setChecked(states.at(i) == QLatin1Char('1'));
}

Variant TcxDBCheckGroup::ReadValue(bool& ok) const
{
    ok = true;
    QString states;
    // One '1' or '0' per box, in item order.
    for (QWidget* box : m_boxes)
        states.append(static_cast<QCheckBox*>(box)->isChecked() ? QLatin1Char('1') : QLatin1Char('0'));
    return states;
}

void TcxDBCheckGroup::ApplyReadOnly(bool readOnly)
{
    for (QWidget* box : m_boxes)
        box->setAttribute(Qt::WA_TransparentForMouseEvents, readOnly);
}

// ---- classes ----------------------------------------------------------------------------------

namespace {

template <class T> TcxCustomEditClassInfo ClassInfo(TcxEditKind kind, const char* name)
{
    // The factory builds a T with the given parent. The caller owns the result, or its parent
    // does.
    return {kind, QString::fromLatin1(name), [](QWidget* parent) -> TcxCustomEdit* { return new T(parent); }};
}

const std::vector<TcxCustomEditClassInfo>& Classes()
{
    using K = TcxEditKind;
    // One entry per kind, with the kind's class name and factory. The text edit comes first and
    // serves as the fallback.
    static const std::vector<TcxCustomEditClassInfo> classes{
        ClassInfo<TcxDBTextEdit>(K::TextEdit, "TcxDBTextEdit"),
        ClassInfo<TcxDBCheckBox>(K::CheckBox, "TcxDBCheckBox"),
        ClassInfo<TcxDBCurrencyEdit>(K::CurrencyEdit, "TcxDBCurrencyEdit"),
        ClassInfo<TcxDBDateEdit>(K::DateEdit, "TcxDBDateEdit"),
        ClassInfo<TcxDBTimeEdit>(K::TimeEdit, "TcxDBTimeEdit"),
        ClassInfo<TcxDBSpinEdit>(K::SpinEdit, "TcxDBSpinEdit"),
        ClassInfo<TcxDBCalcEdit>(K::CalcEdit, "TcxDBCalcEdit"),
        ClassInfo<TcxDBMaskEdit>(K::MaskEdit, "TcxDBMaskEdit"),
        ClassInfo<TcxDBMemo>(K::Memo, "TcxDBMemo"),
        ClassInfo<TcxDBRichEdit>(K::RichEdit, "TcxDBRichEdit"),
        ClassInfo<TcxDBComboBox>(K::ComboBox, "TcxDBComboBox"),
        ClassInfo<TcxDBImageComboBox>(K::ImageComboBox, "TcxDBImageComboBox"),
        ClassInfo<TcxDBLookupComboBox>(K::LookupComboBox, "TcxDBLookupComboBox"),
        ClassInfo<TcxDBCheckComboBox>(K::CheckComboBox, "TcxDBCheckComboBox"),
        ClassInfo<TcxDBButtonEdit>(K::ButtonEdit, "TcxDBButtonEdit"),
        ClassInfo<TcxDBPopupEdit>(K::PopupEdit, "TcxDBPopupEdit"),
        ClassInfo<TcxDBHyperLinkEdit>(K::HyperLinkEdit, "TcxDBHyperLinkEdit"),
        ClassInfo<TcxDBBlobEdit>(K::BlobEdit, "TcxDBBlobEdit"),
        ClassInfo<TcxDBImage>(K::Image, "TcxDBImage"),
        ClassInfo<TcxDBColorComboBox>(K::ColorComboBox, "TcxDBColorComboBox"),
        ClassInfo<TcxDBColorEdit>(K::ColorEdit, "TcxDBColorEdit"),
        ClassInfo<TcxDBFontNameComboBox>(K::FontNameComboBox, "TcxDBFontNameComboBox"),
        ClassInfo<TcxDBLabel>(K::Label, "TcxDBLabel"),
        ClassInfo<TcxDBProgressBar>(K::ProgressBar, "TcxDBProgressBar"),
        ClassInfo<TcxDBRadioGroup>(K::RadioGroup, "TcxDBRadioGroup"),
        ClassInfo<TcxDBShellComboBox>(K::ShellComboBox, "TcxDBShellComboBox"),
        ClassInfo<TcxDBCheckGroup>(K::CheckGroup, "TcxDBCheckGroup"),
    };
    return classes;
}

} // namespace

// The first entry with a matching kind. An unknown kind gives the first entry, the text edit.
TcxCustomEditClass DBEditClassOf(TcxEditKind kind)
{
    for (const auto& info : Classes())
        if (info.Kind == kind)
            return &info;
    return &Classes().front();
}
