/*
 * Attaches named pop-up editor forms to data editors and grid columns whose field attributes ask
 * for one. TPopupEditorWrapper keeps a registry of form makers and makes each form on first use,
 * one instance per name for all controls. It hooks the notice sent when editor settings are built,
 * so every new control passes through WrapDataControl. Each wrapped control gets a
 * TPopupEditorWrapInfo that reads the IME attributes. That info either makes the form the
 * drop-down of a pop-up edit or adds a lookup button, Ctrl+D and typed-character handling that
 * open the form as a dialog. Chosen dictionary values come back through ApplyDictValues, and
 * UnWrap removes what Wrap added.
 */
#include "framework/App_Class/views/PopupEditors.h"

#include "framework/App_Class/views/AgeIMEDialog.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_Common/views/BaseView.h"
#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAModel/DataTableUtils.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/rtl/Exceptions.h"
#include "platform/widgets/controls/PopupEdit.h"
#include "platform/widgets/dbeditors/DBEditSupport.h"
#include "platform/widgets/dbeditors/DBPopupEdits.h"
#include "platform/widgets/dbeditors/DBTextEdits.h"
#include "platform/widgets/dbeditors/EditProperties.h"
#include "platform/widgets/gridbase/GridHooks.h"
#include "platform/widgets/tableview/GridColumn.h"
#include "platform/widgets/tableview/GridTableView.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QTableView>
#include <QWidget>

TPopupEditorWrapper* PopupEditorWrapper = nullptr;

namespace {

void LogError(const QString& text)
{
    // With no core or logger the message is dropped; each one carries the "(PopupEditor)" prefix
    // and error type.
    if (AppCore && AppCore->Logger())
        AppCore->Logger()->Write(QString(QStringLiteral("(PopupEditor)") + text), mtError, 0);
}

QStringList FieldList(const QString& text)
{
    QStringList names;
    // Names are split on ';' and trimmed, and blank entries are dropped: " a; ;b;" gives a and b.
    for (const QString& name : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (!name.trimmed().isEmpty())
            names.append(name.trimmed());
    }
    return names;
}

bool ReadBool(const QString& text)
{
    const QString value = text.trimmed();
    // Only "True" in any case and "1" are true; "yes", "on" or an empty value read as false.
    return value.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0 || value == QStringLiteral("1");
}

bool IsCtrlD(const QKeyEvent* event)
{
    // The keypad flag is ignored, but Shift, Alt or Meta make it another key: Ctrl+Shift+D does
    // not count.
    return event->key() == Qt::Key_D &&
           (event->modifiers() & ~Qt::KeypadModifier) == Qt::KeyboardModifiers(Qt::ControlModifier);
}

// The key's single typed character, or a null character (control keys, composed text).
QChar TypedChar(const QKeyEvent* event)
{
    // Keys held with Ctrl, Alt or Meta type nothing here, so shortcuts never open the dictionary;
    // Shift is allowed, so capital letters do.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return {};
    const QString text = event->text();
    return text.size() == 1 ? text.at(0) : QChar();
}

// The "..." picture of the editors' lookup button, drawn once.
QIcon DictIcon()
{
    // Built on the first call and kept: three dark dots along the bottom of a transparent 16x16
    // square.
    static const QIcon icon = [] {
        QPixmap picture(16, 16);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(40, 40, 40));
        for (int x : {3, 7, 11})
            painter.drawEllipse(QRectF(x, 10, 2.5, 2.5));
        return QIcon(picture);
    }();
    return icon;
}

} // namespace

// The editor's keys and focus: the typed character, Ctrl+D and the automatic drop-down.
class TPopupEditorKeyFilter : public QObject
{
    Q_OBJECT
public:
    explicit TPopupEditorKeyFilter(TPopupEditorWrapInfo* info) : m_info(info) {}

    QPointer<TcxPopupEdit> AutoDropDown;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        // Both event kinds go to TakeKey; it decides whether Ctrl+D is claimed before Qt's
        // shortcut handling and whether the press itself is eaten.
        if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
            return m_info->TakeKey(static_cast<QKeyEvent*>(event));
        // The drop-down opens on every focus gain unless already open; the QPointer skips an edit
        // that has been freed.
        if (event->type() == QEvent::FocusIn && AutoDropDown && !AutoDropDown->DroppedDown())
            AutoDropDown->DropDown();
        return false;
    }

private:
    TPopupEditorWrapInfo* m_info;
};

// ---- TPopupEditorWrapInfo --------------------------------------------------------------

TPopupEditorWrapInfo::TPopupEditorWrapInfo(QObject* ATarget) : TWrapInfo(ATarget) {}

TPopupEditorWrapInfo::~TPopupEditorWrapInfo()
{
    // UnWrap returns at once when nothing is wrapped, so destroying an unwrapped info does no
    // more.
    TPopupEditorWrapInfo::UnWrap();
}

void TPopupEditorWrapInfo::SetDataSource(da::TDADataSource* ASource)
{
    m_dataSource = ASource;
    // The table is taken from the source once, here.
    m_dataTable = ASource ? ASource->DataTable() : nullptr;
}

QString TPopupEditorWrapInfo::Attribute(const QString& AName) const
{
    // A non-empty list of "Name=value" lines replaces the field's attributes entirely. Names match
    // case-insensitively and the first match wins; a missing name gives an empty string without
    // asking the field. "IME.DictName=Units" answers "ime.dictname" with "Units", untrimmed.
    if (!m_multiEditorAttributes.isEmpty()) {
        const QString prefix = AName + QLatin1Char('=');
        for (const QString& line : m_multiEditorAttributes) {
            if (line.startsWith(prefix, Qt::CaseInsensitive))
                return line.mid(prefix.size());
        }
        return {};
    }
    return m_field ? m_field->CustomAttributes().Values(AName) : QString();
}

QAction* TPopupEditorWrapInfo::ButtonAction()
{
    // Made once and owned here. The shortcut works while focus is in a widget the action was added
    // to, the connection dies with the action, and a click opens the dialog with no filter text.
    if (!m_buttonAction) {
        m_buttonAction = std::make_unique<QAction>(QStringLiteral("..."));
        m_buttonAction->setToolTip(QStringLiteral("查询输入"));
        m_buttonAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
        m_buttonAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        m_buttonAction->setIcon(DictIcon());
        QObject::connect(m_buttonAction.get(), &QAction::triggered, m_buttonAction.get(),
                         [this] { OpenDialog(QString()); });
    }
    return m_buttonAction.get();
}

QAction* TPopupEditorWrapInfo::ClearAction()
{
    // Made once like the lookup action; it empties every receiving field.
    if (!m_clearAction) {
        m_clearAction = std::make_unique<QAction>(QStringLiteral("C"));
        m_clearAction->setToolTip(QStringLiteral("清空"));
        QObject::connect(m_clearAction.get(), &QAction::triggered, m_clearAction.get(),
                         [this] { ClearValues(); });
    }
    return m_clearAction.get();
}

void TPopupEditorWrapInfo::Wrap()
{
    // Any earlier wrap is undone first, so calling Wrap again after changing name, field or
    // attributes rebuilds everything.
    UnWrap();
    auto* wrapper = qobject_cast<TPopupEditorWrapper*>(Wrapper());
    IPopupEditorForm* form = wrapper ? wrapper->GetPopupEditor(m_editorName) : nullptr;
    // With no registered form of that name the control is left untouched and unwrapped.
    m_popupForm = form ? form->PopupForm() : nullptr;
    if (!m_popupForm)
        return;

    m_dictName = Attribute(QStringLiteral("IME.DictName")).trimmed();
    m_setValueField = FieldList(Attribute(QStringLiteral("IME.SetValueField")));
    m_getValueField = FieldList(Attribute(QStringLiteral("IME.GetValueField")));
    m_freeEditing = ReadBool(Attribute(QStringLiteral("IME.FreeEditing")));
    m_freeAppending = ReadBool(Attribute(QStringLiteral("IME.FreeAppending")));
    m_appendSeparator = Attribute(QStringLiteral("IME.FreeAppendChar"));
    m_clearButton = ReadBool(Attribute(QStringLiteral("IME.ClearButton")));
    bool dictionaryKnown = false;
    // With no data container the dictionary name is kept but never checked.
    if (!m_dictName.isEmpty() && DataContainer) {
        try {
            TCustomData* dictionary = DataContainer->Items(m_dictName);
            m_dictTable = dictionary->Table();
            dictionaryKnown = true;
            // The dictionary's key fields stand in when IME.GetValueField is not given.
            if (m_getValueField.isEmpty())
                m_getValueField = FieldList(dictionary->KeyFieldNames());
        } catch (const std::exception& e) {
            // An unregistered dictionary raises when a lookup starts; the editor still builds.
            LogError(QString::fromUtf8(e.what()));
        }
    }
    // By default the chosen value goes into the edited field itself.
    if (m_setValueField.isEmpty() && m_field)
        m_setValueField.append(m_field->FieldName());
    // Every receiving field needs its dictionary field; a shorter source list would write
    // half a choice, so such an editor stays plain.
    if ((dictionaryKnown || !m_getValueField.isEmpty()) && m_setValueField.size() > m_getValueField.size()) {
        // Receiving fields "A;B" with dictionary fields "K" give 2 against 1: logged, the form
        // dropped and the control left unwrapped. With no known dictionary and no dictionary
        // fields listed, this check is skipped.
        LogError(QStringLiteral("IME.SetValueField(%1)多于IME.GetValueField(%2)")
                     .arg(m_setValueField.join(QLatin1Char(';')), m_getValueField.join(QLatin1Char(';'))));
        // m_wrapped stays false, so keys, dialogs and UnWrap all do nothing for this control.
        m_popupForm = nullptr;
        return;
    }

    QObject* target = Target();
    auto* edit = qobject_cast<TcxCustomEdit*>(target);
    auto* column = qobject_cast<TcxGridColumn*>(target);
    // One filter per wrap, installed below on the editor's inner control or the grid's site.
    m_keyFilter = std::make_unique<TPopupEditorKeyFilter>(this);

    // Only data-aware pop-up edits whose PopupEdit.AutoDropdown reads true open on focus.
    if (auto* popupEdit = qobject_cast<TcxDBPopupEditBase*>(edit);
        popupEdit && ReadBool(Attribute(QStringLiteral("PopupEdit.AutoDropdown")))) {
        m_keyFilter->AutoDropDown = popupEdit->PopupEdit();
    }

    // A pop-up edit gets the shared form as its drop-down content and turns read-only, so its
    // values come only from the form; pop-up mode then makes TakeKey pass every key.
    if (auto* popupProperties = PropertiesAs<TcxPopupEditProperties>(m_properties)) {
        popupProperties->PopupControl = m_popupForm.data();
        popupProperties->OnInitPopup = [this](QWidget* editor) { DoPopupInit(editor); };
        popupProperties->OnPopup = [this](QWidget* editor) { DoPopup(editor); };
        popupProperties->OnCloseUp = [this](QWidget* editor, bool) { DoPopupClose(editor); };
        popupProperties->ReadOnly = true;
        m_popupMode = true;
    } else {
        m_popupMode = false;
        // A button edit gets a default glyph button bound to the lookup action and, with
        // IME.ClearButton, a text button "C" bound to the clear action.
        if (auto* buttons = PropertiesAs<TcxButtonEditProperties>(m_properties)) {
            TcxEditButton button;
            button.Kind = TcxEditButton::TKind::bkGlyph;
            button.ImageName = QStringLiteral("Dict");
            button.Default = true;
            button.Action = ButtonAction();
            buttons->Buttons.append(button);
            if (m_clearButton) {
                TcxEditButton clear;
                clear.Kind = TcxEditButton::TKind::bkText;
                clear.Caption = QStringLiteral("C");
                clear.Action = ClearAction();
                buttons->Buttons.append(clear);
            }
        } else if (edit) {
            // Text editors have no button list: the actions show inside the text box.
            if (auto* line = qobject_cast<QLineEdit*>(edit->InnerControl())) {
                line->addAction(ButtonAction(), QLineEdit::TrailingPosition);
                if (m_clearButton)
                    line->addAction(ClearAction(), QLineEdit::TrailingPosition);
            }
        }
        // In a grid column typed characters arrive through the view's edit-key handlers, unless
        // free editing is on; the handle is kept so UnWrap can remove it.
        if (column) {
            if (TcxGridDBTableView* view = column->GridView()) {
                m_gridView = view;
                if (!m_freeEditing) {
                    m_editKeyHandle = view->EditKeyHandlers().Add(
                        [this](const TcxEditKeyContext& key) { return ColumnKey(key); });
                }
                // Ctrl+D on the focused cell of the column.
                if (QTableView* site = view->Site()) {
                    site->installEventFilter(m_keyFilter.get());
                    m_filteredWidget = site;
                }
            }
        }
    }
    // The clone carries the changes made above, and m_properties then follows it, so the info
    // keeps referring to the column's current settings.
    if (column && m_properties && m_properties == column->Properties()) {
        // The view's delegate keeps its own copy of the settings: give it the wrapped ones.
        column->SetProperties(column->Properties()->Clone());
        m_properties = column->Properties();
    }
    if (edit) {
        if (QWidget* inner = edit->InnerControl()) {
            inner->installEventFilter(m_keyFilter.get());
            // The inner control gets the key filter, so Ctrl+D and typed characters are seen
            // before the editor acts on them.
            m_filteredWidget = inner;
        }
        // The editor is refreshed only when the wrapped settings are its own.
        if (m_properties == edit->Properties())
            edit->ApplyProperties();
    }
    // Reached only when every step succeeded; each early return above leaves the control
    // unwrapped.
    m_wrapped = true;
}

void TPopupEditorWrapInfo::UnWrap()
{
    if (!m_wrapped)
        return;
    // Cleared first, so the destructor's call after an explicit UnWrap does nothing twice.
    m_wrapped = false;
    // A handle of 0 means no handler was added.
    if (m_gridView && m_editKeyHandle != 0)
        m_gridView->EditKeyHandlers().Remove(m_editKeyHandle);
    m_editKeyHandle = 0;
    m_gridView = nullptr;
    if (m_filteredWidget && m_keyFilter)
        m_filteredWidget->removeEventFilter(m_keyFilter.get());
    m_filteredWidget = nullptr;
    // The control's own settings go with a freed control; a living one loses what the wrap
    // put into them.
    QObject* target = Target();
    TcxCustomEditProperties* properties = nullptr;
    if (auto* edit = qobject_cast<TcxCustomEdit*>(target)) {
        properties = edit->Properties();
    } else if (auto* column = qobject_cast<TcxGridColumn*>(target)) {
        properties = column->Properties();
    }
    bool touched = false;
    // Only settings whose pop-up control is still this info's form are reset; settings that now
    // use another control keep it.
    if (auto* popupProperties = PropertiesAs<TcxPopupEditProperties>(properties);
        popupProperties && m_popupForm && popupProperties->PopupControl == m_popupForm.data()) {
        popupProperties->OnInitPopup = nullptr;
        popupProperties->OnPopup = nullptr;
        popupProperties->OnCloseUp = nullptr;
        popupProperties->PopupControl = nullptr;
        touched = true;
    } else if (auto* buttons = PropertiesAs<TcxButtonEditProperties>(properties)) {
        // Only buttons bound to this info's two actions are removed, while the actions still exist
        // for the comparison; other buttons stay.
        touched = buttons->Buttons.removeIf([this](const TcxEditButton& button) {
            return button.Action &&
                   (button.Action == m_buttonAction.get() || button.Action == m_clearAction.get());
        }) > 0;
    }
    // The view's delegate keeps its own copy of a column's settings: it gets the cleaned ones.
    // Per-record settings never are the column's own, so painting does not come back here.
    if (auto* column = qobject_cast<TcxGridColumn*>(target); column && touched)
        column->SetProperties(column->Properties()->Clone());
    if (auto* edit = qobject_cast<TcxCustomEdit*>(target); edit && touched)
        edit->ApplyProperties();
    // The filter and actions go last, after no widget, handler or button still refers to them.
    m_keyFilter.reset();
    m_buttonAction.reset();
    m_clearAction.reset();
}

bool TPopupEditorWrapInfo::TakeKey(QKeyEvent* event)
{
    // A pop-up edit takes its values from the drop-down alone.
    if (!m_wrapped || m_popupMode)
        return false;
    auto* column = qobject_cast<TcxGridColumn*>(Target());
    if (column) {
        // The site's filter: only Ctrl+D on this column's focused cell, not while editing.
        if (!m_gridView || m_gridView->FocusedColumn() != column || m_gridView->IsEditing())
            return false;
        if (!IsCtrlD(event))
            return false;
    }
    // Accepting the ShortcutOverride makes Qt deliver Ctrl+D as a key press instead of a shortcut;
    // the override returns false, and only the press triggers the lookup and is eaten.
    if (IsCtrlD(event)) {
        event->accept();
        if (event->type() == QEvent::KeyPress)
            ButtonAction()->trigger();
        return event->type() == QEvent::KeyPress;
    }
    // Other overrides pass untouched, and with free editing every other key reaches the editor.
    if (event->type() != QEvent::KeyPress || m_freeEditing)
        return false;
    const QChar typed = TypedChar(event);
    return !typed.isNull() && DoKeyPress(typed);
}

bool TPopupEditorWrapInfo::ColumnKey(const TcxEditKeyContext& key)
{
    auto* column = qobject_cast<TcxGridColumn*>(Target());
    // Only keys for this column's own cells count; ModelColumn places the column in the model.
    if (!m_wrapped || m_freeEditing || !column || !key.Event || key.Index.column() != column->ModelColumn())
        return false;
    const QChar typed = TypedChar(key.Event);
    if (typed.isNull() || !OpensDictionary(typed))
        return false;
    // Typed into an open cell editor: the editor closes first, or it would write its own
    // text over the dictionary's choice when it closes later.
    if (m_gridView && m_gridView->IsEditing())
        m_gridView->HideEditor();
    return DoKeyPress(typed);
}

bool TPopupEditorWrapInfo::OpensDictionary(QChar AKey)
{
    // Space, ASCII letters and digits open the dictionary; punctuation and other letters such as
    // 'é' type normally.
    const char16_t code = AKey.unicode();
    const bool asciiLetter = (code >= u'a' && code <= u'z') || (code >= u'A' && code <= u'Z');
    const bool digit = code >= u'0' && code <= u'9';
    return code == u' ' || asciiLetter || digit;
}

bool TPopupEditorWrapInfo::DoKeyPress(QChar AKey)
{
    if (!OpensDictionary(AKey))
        return false;
    // The key is consumed: it goes to the dialog as its starting filter text and never reaches the
    // editor.
    OpenDialog(QString(AKey));
    return true;
}

IPopupEditorForm* TPopupEditorWrapInfo::PopupEditor() const
{
    // The form is kept as a widget; dynamic_cast finds its form interface, or null when it has
    // none.
    return m_popupForm ? dynamic_cast<IPopupEditorForm*>(m_popupForm.data()) : nullptr;
}

IPopupEditorForm* TPopupEditorWrapInfo::FormForUse()
{
    if (!m_wrapped)
        return nullptr;
    // A form freed since the wrap is made again by the wrapper on demand.
    if (!m_popupForm) {
        auto* wrapper = qobject_cast<TPopupEditorWrapper*>(Wrapper());
        IPopupEditorForm* form = wrapper ? wrapper->GetPopupEditor(m_editorName) : nullptr;
        m_popupForm = form ? form->PopupForm() : nullptr;
    }
    return PopupEditor();
}

void TPopupEditorWrapInfo::OpenDialog(const QString& AFilterText)
{
    if (IPopupEditorForm* form = FormForUse())
        form->DoModalDialog(this, AFilterText);
}

void TPopupEditorWrapInfo::DoPopupInit(QWidget* /*Sender*/)
{
    IPopupEditorForm* form = FormForUse();
    if (!form)
        return;
    // The wrapper learns of the drop-down before init, so moving the form into the drop-down
    // window does not make it take the form back out.
    if (auto* wrapper = qobject_cast<TPopupEditorWrapper*>(Wrapper()))
        wrapper->FormDroppedDown(m_popupForm.data(), true);
    form->DoPopupInit(this);
}

void TPopupEditorWrapInfo::DoPopup(QWidget* Sender)
{
    // The sender is kept so that ClosePopup later closes exactly this drop-down.
    m_droppedDown = Sender;
    if (IPopupEditorForm* form = PopupEditor())
        form->DoPopup(this);
}

void TPopupEditorWrapInfo::DoPopupClose(QWidget* /*Sender*/)
{
    IPopupEditorForm* form = PopupEditor();
    if (!form)
        return;
    form->DoPopupClose(this);
    // Once closed, the wrapper takes the form out of the drop-down window again, so the edit
    // cannot free the shared form with itself.
    if (auto* wrapper = qobject_cast<TPopupEditorWrapper*>(Wrapper()))
        wrapper->FormDroppedDown(m_popupForm.data(), false);
}

void TPopupEditorWrapInfo::ClosePopup()
{
    // The kept sender may be a plain pop-up edit or the data-aware one holding it; when neither is
    // open nothing happens.
    QWidget* dropped = m_droppedDown.data();
    if (auto* popup = qobject_cast<TcxPopupEdit*>(dropped); popup && popup->DroppedDown())
        popup->CloseUp(true);
    else if (auto* edit = qobject_cast<TcxDBPopupEditBase*>(dropped);
             edit && edit->PopupEdit()->DroppedDown())
        edit->PopupEdit()->CloseUp(true);
}

void TPopupEditorWrapInfo::DoPopupOK()
{
    ClosePopup();
    if (QWidget* focused = QApplication::focusWidget()) {
        // Posted, not sent, so Return arrives after the close-up has finished and reaches the
        // focused widget as if Return were pressed.
        QCoreApplication::postEvent(focused, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
    }
}

bool TPopupEditorWrapInfo::PrepareEdit()
{
    da::TDADataTable* table = m_dataTable.data();
    if (!table)
        return false;
    // Only auto-edit sources are put into edit state; otherwise the table must already be editing
    // or inserting.
    if (m_dataSource && m_dataSource->AutoEdit())
        DataTable_IntoEditState(table);
    return table->State() == da::TDatasetState::dsEdit || table->State() == da::TDatasetState::dsInsert;
}

void TPopupEditorWrapInfo::ApplyDictValues(da::TDADataTable* ADictTable)
{
    da::TDADataTable* table = m_dataTable.data();
    if (!table || !ADictTable)
        return;
    if (m_dataSource && m_dataSource->AutoEdit())
        DataTable_IntoEditState(table);
    // When both tables belong to TCustomData, the edited data gets first say through DoPopupValue;
    // if it handles the choice, nothing is written here.
    auto* editedData = qobject_cast<TCustomData*>(table->parent());
    auto* dictData = qobject_cast<TCustomData*>(ADictTable->parent());
    if (editedData && dictData) {
        bool handled = false;
        editedData->DoPopupValue(m_field ? m_field->FieldName() : QString(), dictData, handled);
        if (handled)
            return;
    }
    if (table->State() != da::TDatasetState::dsEdit && table->State() != da::TDatasetState::dsInsert)
        return;
    // The same count rule as in Wrap, here raised as an exception.
    if (m_setValueField.size() > m_getValueField.size()) {
        throw rtl::Exception(
            QStringLiteral("IME.SetValueField(%1)多于IME.GetValueField(%2)")
                .arg(m_setValueField.join(QLatin1Char(';')), m_getValueField.join(QLatin1Char(';'))));
    }
    // Every field is found before the first value is written.
    std::vector<std::pair<da::TDAField*, QString>> writes;
    for (int i = 0; i < m_setValueField.size(); ++i) {
        da::TDAField* target = table->FieldByName(m_setValueField.at(i));
        const QString value = ADictTable->FieldByName(m_getValueField.at(i))->AsString();
        writes.emplace_back(target, value);
    }
    for (auto& [target, value] : writes) {
        // Without free appending the dictionary value replaces the field's text. With it, text
        // "A", separator "," and value "B" give "A,B"; text "A," also gives "A,B"; an empty field
        // gives "B".
        if (!m_freeAppending) {
            target->SetAsString(value);
            continue;
        }
        QString text = target->AsString();
        // QString::endsWith of an empty separator is true, so with no separator values join
        // directly: "A" and "B" give "AB".
        if (!text.isEmpty() && !text.endsWith(m_appendSeparator))
            text += m_appendSeparator;
        target->SetAsString(text + value);
    }
}

void TPopupEditorWrapInfo::ClearValues()
{
    // Clearing needs the table in edit or insert state, reached automatically only for auto-edit
    // sources.
    if (!PrepareEdit())
        return;
    da::TDADataTable* table = m_dataTable.data();
    for (const QString& name : m_setValueField) {
        da::TDAField* target = table->FieldByName(name);
        // A cleared date or key is no value at all, not day zero or key 0.
        if (da::IsTextType(target->DataType()) && target->DataType() != da::TDADataType::datGuid)
            target->SetAsString(QString());
        else
            target->Clear();
    }
}

// ---- TPopupEditorWrapper ---------------------------------------------------------------

TPopupEditorWrapper::TPopupEditorWrapper(QObject* AOwner) : TControlWrapper(AOwner)
{
    // The hook chains onto any handler already installed and calls it after this wrapper's own.
    // The QPointer lets the hook outlive this wrapper, and then it only passes the call on.
    if (DevExpress) {
        QPointer<TPopupEditorWrapper> self(this);
        DevExpress->OnPropertiesBuilt = [self, previous = DevExpress->OnPropertiesBuilt](
                                            QObject* item, TcxCustomEditProperties* properties,
                                            da::TDAField* field, da::TDADataSource* source,
                                            const QStringList& attributes) {
            if (self)
                self->WrapDataControl(item, properties, field, source, attributes);
            if (previous)
                previous(item, properties, field, source, attributes);
        };
    }
    // AgeIME is the one editor this wrapper registers itself; other names must be registered
    // separately.
    RegisterPopupEditor(QStringLiteral("AgeIME"),
                        [](QObject* owner) { return CreateView<TAgeIMEDialog>(owner); });
}

TPopupEditorWrapper::~TPopupEditorWrapper()
{
    // The wrap infos refer to the forms: they go first.
    UnwrapAll();
    // Entries own their forms; a form already freed leaves a null pointer, which delete ignores.
    for (TEntry& entry : m_editors)
        delete entry.instance.data();
}

TPopupEditorWrapper::TEntry* TPopupEditorWrapper::FindEntry(const QString& AEditorName)
{
    for (TEntry& entry : m_editors) {
        // Names match case-insensitively: "ageime" finds "AgeIME".
        if (entry.name.compare(AEditorName, Qt::CaseInsensitive) == 0)
            return &entry;
    }
    return nullptr;
}

void TPopupEditorWrapper::RegisterPopupEditor(const QString& AEditorName, TPopupEditorMaker AMaker)
{
    // Empty names, empty makers and names already present are ignored, so the first registration
    // of a name wins.
    if (AEditorName.isEmpty() || !AMaker || FindEntry(AEditorName))
        return;
    m_editors.push_back({AEditorName, std::move(AMaker), {}, {}, false});
}

bool TPopupEditorWrapper::IsRegistered(const QString& AEditorName) const
{
    // The const_cast only reuses FindEntry; nothing is changed.
    return const_cast<TPopupEditorWrapper*>(this)->FindEntry(AEditorName) != nullptr;
}

IPopupEditorForm* TPopupEditorWrapper::GetPopupEditor(const QString& AEditorName)
{
    TEntry* entry = FindEntry(AEditorName);
    if (!entry)
        return nullptr;
    if (!entry->instance) {
        // Made without an owner: the wrapper deletes it in its destructor. Its window flags are
        // kept for TakeOutOfPopup, and the event filter watches it for reparenting.
        entry->instance = entry->maker(nullptr);
        // A form made again starts as not dropped down.
        entry->droppedDown = false;
        if (QWidget* form = entry->instance.data()) {
            entry->flags = form->windowFlags();
            form->installEventFilter(this);
        }
    }
    return dynamic_cast<IPopupEditorForm*>(entry->instance.data());
}

TPopupEditorWrapper::TEntry* TPopupEditorWrapper::EntryOf(const QWidget* AForm)
{
    for (TEntry& entry : m_editors) {
        // A null form matches nothing, not even entries whose form is gone.
        if (AForm && entry.instance.data() == AForm)
            return &entry;
    }
    return nullptr;
}

void TPopupEditorWrapper::FormDroppedDown(QWidget* AForm, bool ADropped)
{
    TEntry* entry = EntryOf(AForm);
    if (!entry)
        return;
    entry->droppedDown = ADropped;
    if (!ADropped)
        TakeOutOfPopup(*entry);
}

void TPopupEditorWrapper::TakeOutOfPopup(TEntry& AEntry)
{
    QWidget* form = AEntry.instance.data();
    QWidget* parent = form ? form->parentWidget() : nullptr;
    // Only a form sitting inside a Qt::Popup window is taken out; any other parent is left alone.
    if (!parent || parent->window()->windowType() != Qt::Popup)
        return;
    form->hide();
    // Reparenting with the flags kept at creation makes it the standalone window it was, ready for
    // the dialog.
    form->setParent(nullptr, AEntry.flags);
}

bool TPopupEditorWrapper::eventFilter(QObject* watched, QEvent* event)
{
    // A pop-up edit keeps a control of nobody's in its drop-down window and frees it with
    // itself; a shared form is taken straight back out, except while it is dropped down.
    if (event->type() == QEvent::ParentChange) {
        TEntry* entry = EntryOf(qobject_cast<QWidget*>(watched));
        if (entry && !entry->droppedDown)
            TakeOutOfPopup(*entry);
    }
    // The event is never consumed here; the base wrapper's filter decides.
    return TControlWrapper::eventFilter(watched, event);
}

std::unique_ptr<TWrapInfo> TPopupEditorWrapper::CreateWrapInfo(QObject* ATarget)
{
    // Every wrap info this wrapper makes is a TPopupEditorWrapInfo.
    return std::make_unique<TPopupEditorWrapInfo>(ATarget);
}

TPopupEditorWrapInfo* TPopupEditorWrapper::WrapDataControl(QObject* AControl,
                                                           TcxCustomEditProperties* AProperties,
                                                           da::TDAField* AField, da::TDADataSource* ASource,
                                                           const QStringList& AMultiEditorAttributes)
{
    // Card rows and tree columns are no objects of their own: only editors and grid columns.
    if (!AControl || !(qobject_cast<TcxCustomEdit*>(AControl) || qobject_cast<TcxGridColumn*>(AControl)))
        return nullptr;
    // The same lookup as TPopupEditorWrapInfo::Attribute, except that values are trimmed here.
    const auto attribute = [&](const QString& name) {
        if (!AMultiEditorAttributes.isEmpty()) {
            const QString prefix = name + QLatin1Char('=');
            for (const QString& line : AMultiEditorAttributes) {
                if (line.startsWith(prefix, Qt::CaseInsensitive))
                    return line.mid(prefix.size()).trimmed();
            }
            return QString();
        }
        return AField ? AField->CustomAttributes().Values(name).trimmed() : QString();
    };
    QString editorName = attribute(QStringLiteral("PopupEditor"));
    // An IME.DictName without PopupEditor names the editor "DictIME"; Wrap finds a form only if
    // that name is registered.
    if (editorName.isEmpty() && !attribute(QStringLiteral("IME.DictName")).isEmpty())
        editorName = QStringLiteral("DictIME");
    if (editorName.isEmpty())
        return nullptr;
    // The static_cast relies on CreateWrapInfo making every info of this type.
    auto* info = static_cast<TPopupEditorWrapInfo*>(Wrap(AControl));
    info->SetEditorName(editorName);
    info->SetDataSource(ASource);
    info->SetProperties(AProperties);
    info->SetField(AField);
    // All settings are in place before Wrap, which reads every one of them.
    info->MultiEditorAttributes() = AMultiEditorAttributes;
    info->Wrap();
    return info;
}

#include "PopupEditors.moc"
