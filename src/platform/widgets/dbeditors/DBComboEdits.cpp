/*
 * Implements the combo editors on a QComboBox held by TcxDBComboBoxBase, which installs it as the
 * inner control and watches its list view. Each kind connects QComboBox::activated, which fires
 * only on a user's choice, to UserChanged, so selecting by code in ShowValue is never reported.
 * DoApplyProperties refills the items and clears the selection, and the Refresh at the end of
 * ApplyProperties then selects the value. The item list combo can also be typed into, with a
 * completer whose list moves on at Enter. The colour combo keeps colours as integer item data,
 * with an optional last entry that opens a colour dialog and a temporary entry for a colour
 * outside its list.
 */
#include "platform/widgets/dbeditors/DBComboEdits.h"

#include "platform/gui/Colors.h"
#include "platform/widgets/controls/EnterKeyFilter.h"
#include "platform/widgets/dbeditors/DBEditSupport.h"

#include <QAbstractItemView>
#include <QColorDialog>
#include <QComboBox>
#include <QCompleter>
#include <QFontComboBox>
#include <QKeyEvent>
#include <QLineEdit>

using dbedit::SameValue;
using rtl::Variant;

// A control given by a subclass may come without a parent; the layout in SetInnerControl reparents
// it to this editor.
TcxDBComboBoxBase::TcxDBComboBoxBase(std::unique_ptr<TcxCustomEditProperties> properties, QWidget* parent,
                                     QComboBox* combo)
    : TcxCustomEdit(std::move(properties), parent), m_combo(combo ? combo : new QComboBox(this))
{
    SetInnerControl(m_combo);
    // The open list is watched for the Enter that chooses.
    m_combo->view()->installEventFilter(this);
}

// While the list is open, the editor keeps Enter, so Enter chooses the item instead of committing
// and moving on.
bool TcxDBComboBoxBase::WantsEnter() const
{
    return m_combo->view()->isVisible();
}

QString TcxDBComboBoxBase::Text() const
{
    return m_combo->currentText();
}

// Replaces the base's disabling: the combo stays enabled and looks normal but ignores the mouse,
// and its edit box, if any, refuses typing. The state is also stored as a dynamic property on the
// combo.
void TcxDBComboBoxBase::ApplyReadOnly(bool readOnly)
{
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

// Editable combos hold typed text that may be incomplete, so they post when the editor is left,
// not at each key.
bool TcxDBComboBox::PostsOnExit() const
{
    return m_combo->isEditable();
}

void TcxDBComboBox::DoApplyProperties()
{
    m_combo->clear();
    m_combo->addItems(Props()->Items);
    // Every style but lsFixedList can be typed into.
    const bool editable = Props()->DropDownListStyle != TcxEditDropDownListStyle::lsFixedList;
    m_combo->setEditable(editable);
    if (editable) {
        // Typed text is never added to the items.
        m_combo->setInsertPolicy(QComboBox::NoInsert);
        // A new completer over the current items is made at each apply and given to the combo.
        auto* completer = new QCompleter(Props()->Items, m_combo);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        // ImmediateDropDown: the matching items drop down as soon as typing starts.
        completer->setCompletionMode(Props()->ImmediateDropDown ? QCompleter::PopupCompletion
                                                                : QCompleter::InlineCompletion);
        m_combo->setCompleter(completer);
        // Inline completion has no list (popup() is null then).
        m_matches = completer->popup();
        if (m_matches)
            m_matches->installEventFilter(this);
        // The line edit outlives reapplies while the combo stays editable; the flag on it keeps
        // textEdited from being connected twice. textEdited fires only on typing, not on
        // setEditText.
        if (!m_combo->lineEdit()->property("_ozyHooked").toBool()) {
            m_combo->lineEdit()->setProperty("_ozyHooked", true);
            connect(m_combo->lineEdit(), &QLineEdit::textEdited, this, [this] { UserChanged(); });
        }
    }
    // Nothing is selected after the refill until the Refresh at the end of ApplyProperties shows
    // the value.
    m_combo->setCurrentIndex(-1);
}

bool TcxDBComboBox::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_matches || watched != m_matches)
        return TcxDBComboBoxBase::eventFilter(watched, event);
    // The completer hands the list's keys to the combo's event() directly, past the form's
    // filter: the Enter that takes the match moves on from here.
    if (event->type() == QEvent::KeyPress && m_matches->isVisible()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only a plain or keypad Enter moves on; returning false afterwards still lets the
        // completer take the match.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & ~Qt::KeypadModifier))
            TEnterKeyFilter::MoveOnFrom(this);
    }
    return false;
}

void TcxDBComboBox::ShowValue(const Variant& value, bool)
{
    const QString text = rtl::VarToStrDef(value, {});
    // findText matches exactly and case-sensitively; a value not among the items gives -1 and
    // clears the selection.
    const int index = m_combo->findText(text);
    m_combo->setCurrentIndex(index);
    // An editable combo still shows a value that is not in the list, as edit text.
    if (m_combo->isEditable() && m_combo->currentText() != text)
        m_combo->setEditText(text);
}

Variant TcxDBComboBox::ReadValue(bool& ok) const
{
    ok = true;
    // Items "A" and "B" with "C" typed: ok turns false, so UserChanged keeps the text pending
    // instead of writing it.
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
    // Each item carries its Value as data; its text is the description only with ShowDescriptions.
    for (const auto& item : Props()->Items)
        m_combo->addItem(EditImage(item.ImageName), Props()->ShowDescriptions ? item.Description : QString(),
                         item.Value);
    m_combo->setCurrentIndex(-1);
}

void TcxDBImageComboBox::ShowValue(const Variant& value, bool)
{
    int found = -1;
    const auto& items = Props()->Items;
    // The first item equal to the value wins; an empty or Null value skips the loop and selects
    // nothing.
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
    // The range check also covers a list left out of step with Items; no selection reads as Null.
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
    // Only the "…" entry has no data. The dialog starts at white; a chosen colour is written with
    // SetEditValue, which writes and refreshes by itself. Cancelling refreshes, so the old value
    // is selected again instead of "…".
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
    // Each basic colour's data is its colour converted to the integer colour value the field
    // keeps.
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
    // A colour not in the list goes right after the 16 basic colours, so before "…", named by its
    // upper-case hex code, and is marked as custom so the next ShowValue removes it.
    int index = m_combo->findData(tcolor);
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
    // Only the "…" entry gives ok false; no selection is a valid Null.
    ok = !data.isNull() || m_combo->currentIndex() < 0;
    return data.isNull() ? rtl::Null() : Variant(data.toInt());
}

TcxDBFontNameComboBox::TcxDBFontNameComboBox(QWidget* parent)
    : TcxDBComboBoxBase(std::make_unique<TcxFontNameComboBoxProperties>(), parent, new QFontComboBox)
{
    connect(m_combo, qOverload<int>(&QComboBox::activated), this, [this] { UserChanged(); });
    ApplyProperties();
}

// Nothing to apply: the font combo fills its list itself.
void TcxDBFontNameComboBox::DoApplyProperties() {}

void TcxDBFontNameComboBox::ShowValue(const Variant& value, bool)
{
    const QString name = rtl::VarToStrDef(value, {});
    // MatchFixedString matches case-insensitively; an empty name or an unknown font selects
    // nothing.
    m_combo->setCurrentIndex(name.isEmpty() ? -1 : m_combo->findText(name, Qt::MatchFixedString));
}

Variant TcxDBFontNameComboBox::ReadValue(bool& ok) const
{
    ok = true;
    // No selection reads as Null, never as an empty name.
    return m_combo->currentIndex() < 0 ? rtl::Null() : Variant(m_combo->currentText());
}
