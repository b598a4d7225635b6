/*
 * Data-aware edits that show their value in a TcxPopupEdit's line edit and open a popup control: a
 * free control, a lookup list, a check list or a picture. TcxDBPopupEditBase owns the popup edit,
 * watches its line edit through the event filter and disables the drop-down button when read-only.
 * The lookup combo box refills a table from its list source on each opening, keeps each row's key
 * and search texts on the row's first item, and narrows rows as text is typed. The blob edit and
 * the image hold raw bytes, take a pasted clipboard picture and clear on Delete.
 */
#include "platform/widgets/dbeditors/DBPopupEdits.h"

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DAField.h"
#include "platform/widgets/controls/Editors.h"
#include "platform/widgets/controls/PopupEdit.h"
#include "platform/widgets/dbeditors/DBEditSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>

namespace {

// The record texts a lookup list searches, kept on each row's first item.
constexpr int kSearchRole = Qt::UserRole + 1;

// A key that types into or edits a line edit's text (not one that moves in a list).
bool EditsText(const QKeyEvent& AKey)
{
    // Ctrl, Alt and Meta chords never count, so shortcuts stay with the list; Shift does, so
    // capitals are typed.
    if (AKey.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    if (AKey.key() == Qt::Key_Backspace)
        return true;
    const QString text = AKey.text();
    // Otherwise the key must give a printable first character, which leaves out arrows, Tab, Enter
    // and Escape.
    return !text.isEmpty() && text.at(0).isPrint();
}

} // namespace

using dbedit::NormalizedStates;
using dbedit::SameValue;
using rtl::Variant;

TcxDBPopupEditBase::TcxDBPopupEditBase(std::unique_ptr<TcxCustomEditProperties> properties, QWidget* parent)
    : TcxCustomEdit(std::move(properties), parent), m_popup(new TcxPopupEdit(this))
{
    SetInnerControl(m_popup);
    m_popup->LineEdit()->installEventFilter(this);
}

TcxDBPopupEditBase::~TcxDBPopupEditBase()
{
    // An open popup is closed as not accepted before the edit goes away.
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
    // Only the drop-down button is disabled; the line edit is not made read-only here.
    m_popup->DropDownButton()->setEnabled(!readOnly);
}

TcxDBPopupEdit::TcxDBPopupEdit(QWidget* parent)
    : TcxDBPopupEditBase(std::make_unique<TcxPopupEditProperties>(), parent)
{
    // Each popup event is forwarded to the matching property callback when one is set, passing
    // this DB edit rather than the inner popup.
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
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->verticalHeader()->hide();
    m_view->installEventFilter(this);
    connect(m_view, &QTableView::clicked, this, [this](const QModelIndex& index) { ChooseRow(index.row()); });
    m_popup->SetPopupControl(m_view);
    m_popup->OnInitPopup = [this](TcxPopupEdit*) {
        // The list is rebuilt from the data source each time the popup opens, and earlier typed
        // text is dropped.
        FillList();
        m_typed.clear();
    };
    // Closed without a choice: the edit shows the value again, not what was typed.
    m_popup->OnCloseUp = [this](TcxPopupEdit*, bool accepted) {
        if (!accepted)
            m_popup->SetText(DisplayTextOf(EditValue()));
    };
    m_popup->LineEdit()->setReadOnly(false);
    // Typing narrows the list to the records that hold the typed text.
    connect(m_popup->LineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        // textEdited fires only for user edits, not for setText, so text set by eventFilter does
        // not come back here; clearing the text sets the value to Null.
        if (text.isEmpty()) {
            SetEditValue(rtl::Null());
            return;
        }
        if (!m_popup->DroppedDown())
            m_popup->DropDown();
        m_typed = text;
        ShowMatches(text);
    });
    ApplyProperties();
}

void TcxDBLookupComboBox::DoApplyProperties()
{
    m_popup->SetPopupSizeable(Props()->DropDownSizeable);
    // Old rows are dropped; FillList rebuilds them on the next opening.
    m_model->clear();
}

QString TcxDBLookupComboBox::KeyFields() const
{
    // Without KeyFieldNames the first list field is the key: "Code;Name" gives "Code".
    if (!Props()->KeyFieldNames.isEmpty())
        return Props()->KeyFieldNames;
    return Props()->ListFieldNames.section(QLatin1Char(';'), 0, 0);
}

void TcxDBLookupComboBox::FillList()
{
    m_model->clear();
    da::TDADataTable* list = Props()->ListSource ? Props()->ListSource->DataTable() : nullptr;
    const QStringList names = Props()->ListFieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // No source, an inactive table or no field names leave the list empty, as do names none of
    // which is found; unknown names are simply skipped.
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
        Variant key;
        // One key field gives a plain key; several give a variant array of their values in
        // KeyFields order, which SameValue compares with the edit's value.
        if (keys.size() == 1)
            key = list->ViewValue(r, keys.front()->Index());
        else {
            rtl::VariantArray parts;
            for (const da::TDAField* f : keys)
                parts.append(list->ViewValue(r, f->Index()));
            key = rtl::VarArrayOf(parts);
        }
        row.first()->setData(key, Qt::UserRole);
        // Every text of the record is searched (code, name, pinyin initials), shown or not.
        QStringList texts;
        for (int f = 0; f < list->FieldCount(); ++f)
            if (const da::TDAField* field = list->Fields(f);
                field->DataType() == da::TDADataType::datString ||
                field->DataType() == da::TDADataType::datWideString)
                texts.append(rtl::VarToStrDef(list->ViewValue(r, field->Index()), {}));
        row.first()->setData(texts, kSearchRole);
        // The first row whose key matches the current value is selected once the list is built.
        if (current < 0 && !rtl::VarIsEmptyOrNull(value) && SameValue(key, value))
            current = r;
        m_model->appendRow(row);
    }
    m_view->resizeColumnsToContents();
    // Sized to its content as far as the screen allows; the grip makes it larger or smaller.
    if (Props()->DropDownAutoSize) {
        // Width is the row header plus every column plus 4 pixels, never less than the edit's own
        // width; height shows at most 12 rows and at least 60 pixels, so 30 rows of height 30
        // under a 24-pixel header give 24 + 360 + 4 = 388.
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

void TcxDBLookupComboBox::ShowMatches(const QString& AText)
{
    int first = -1;
    for (int r = 0; r < m_model->rowCount(); ++r) {
        // Empty text matches every row; otherwise a row matches when any of its search texts
        // contains the text, ignoring case.
        bool match = AText.isEmpty();
        for (const QString& text : m_model->item(r, 0)->data(kSearchRole).toStringList())
            match = match || text.contains(AText, Qt::CaseInsensitive);
        m_view->setRowHidden(r, !match);
        if (match && first < 0)
            first = r;
    }
    // Enter takes the first match; without one it takes nothing.
    if (first >= 0) {
        m_view->setCurrentIndex(m_model->index(first, 0));
        m_view->selectRow(first);
    } else {
        // The current index may still point at a now hidden row; ChooseRow rejects hidden rows, so
        // Enter then does nothing.
        m_view->selectionModel()->clear();
    }
}

void TcxDBLookupComboBox::ChooseRow(int row)
{
    if (row < 0 || row >= m_model->rowCount() || m_view->isRowHidden(row))
        return;
    const Variant key = m_model->item(row, 0)->data(Qt::UserRole);
    // Closing as accepted first keeps OnCloseUp from putting the old value's text back; the key
    // stored by FillList is then written.
    m_popup->CloseUp(true);
    SetEditValue(key);
}

void TcxDBLookupComboBox::ShowValue(const Variant& value, bool)
{
    // The display form is shown even while editing.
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
        // Enter on the list takes its current row and is consumed.
        if (watched == m_view && enter) {
            ChooseRow(m_view->currentIndex().row());
            return true;
        }
        // The open list has the keyboard; what edits the text goes on into the edit, so
        // that every key typed narrows the list.
        if (watched == m_view && EditsText(*key)) {
            // Kept here: the edit, without the focus, may show its value again meanwhile.
            if (key->key() == Qt::Key_Backspace)
                m_typed.chop(1);
            else
                m_typed += key->text();
            m_popup->LineEdit()->setText(m_typed);
            ShowMatches(m_typed);
            return true;
        }
    }
    return TcxDBPopupEditBase::eventFilter(watched, event);
}

TcxDBCheckComboBox::TcxDBCheckComboBox(QWidget* parent)
    : TcxDBPopupEditBase(std::make_unique<TcxCheckComboBoxProperties>(), parent), m_list(new TcxCheckListBox)
{
    // The check list has no parent and is handed to the popup as its control.
    m_popup->SetPopupControl(m_list);
    connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // itemChanged also fires when ShowValue ticks the items, so changes made while Showing()
        // is true are not written back.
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
    // Read-only edits write nothing.
    if (index < 0 || index >= Props()->Items.size() || ReadOnly())
        return;
    // The new states start from m_states, the string last shown, rather than from EditValue; with
    // "01" and item 0 checked the result is "11".
    QString states = NormalizedStates(m_states, Props()->Items.size());
    states[index] = checked ? QLatin1Char('1') : QLatin1Char('0');
    SetEditValue(states);
}

void TcxDBCheckComboBox::ShowValue(const Variant& value, bool)
{
    // The normalized string is kept so that ReadValue and SetItemChecked work from what is shown.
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
    // Null gives no bytes; bytes that are no loadable picture leave the popup blank yet still show
    // "(BLOB)" as the text.
    m_bytes = rtl::VarIsEmptyOrNull(value) ? QByteArray() : rtl::VarToBytes(value);
    QPixmap pixmap;
    // A loaded picture is scaled to fit 320 by 240, keeping its aspect ratio.
    if (!m_bytes.isEmpty() && pixmap.loadFromData(m_bytes))
        m_picture->setPixmap(pixmap.scaled(320, 240, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        m_picture->clear();
    m_popup->SetText(m_bytes.isEmpty() ? QString() : QStringLiteral("(BLOB)"));
}

Variant TcxDBBlobEdit::ReadValue(bool& ok) const
{
    ok = true;
    // No bytes read back as Null, so an emptied blob is stored as null.
    return m_bytes.isEmpty() ? rtl::Null() : Variant(m_bytes);
}

namespace {

// A picture from the clipboard as the blob's bytes (JPEG for the blob kind, else PNG).
QByteArray ClipboardPicture(const char* format)
{
    const QImage image = QApplication::clipboard()->image();
    // No picture on the clipboard, or one that fails to save, gives empty bytes, which the callers
    // ignore.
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
    // A read-only edit passes every key on to the base filter, so neither paste nor Delete changes
    // it.
    if (watched == m_popup->LineEdit() && event->type() == QEvent::KeyPress && !ReadOnly()) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Paste)) {
            // PictureFormat is passed as the format name QImage::save expects.
            const QByteArray bytes = ClipboardPicture(Props()->PictureFormat.toLatin1().constData());
            if (!bytes.isEmpty())
                SetEditValue(bytes);
            // A paste is consumed even with no picture on the clipboard, so clipboard text never
            // reaches the line edit.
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
    m_picture->setFocusPolicy(Qt::StrongFocus);
    m_picture->setMinimumSize(64, 48);
    SetInnerControl(m_picture);
    ApplyProperties();
}

void TcxDBImage::DoApplyProperties() {}

bool TcxDBImage::HasPicture() const
{
    // A picture is present when the label holds a pixmap, so bytes that failed to load count as
    // none.
    return !m_picture->pixmap().isNull();
}

void TcxDBImage::ShowValue(const Variant& value, bool)
{
    m_bytes = rtl::VarIsEmptyOrNull(value) ? QByteArray() : rtl::VarToBytes(value);
    QPixmap pixmap;
    // The picture is scaled to the label's current size, at least 64 by 48, keeping its aspect
    // ratio.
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
            // The image always stores pasted pictures as PNG.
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
