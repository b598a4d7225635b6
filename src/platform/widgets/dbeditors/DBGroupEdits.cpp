/*
 * Four data-aware edits built on TcxCustomEdit, each wrapping one inner Qt widget set through
 * SetInnerControl and kept in step by ShowValue (value to widget) and ReadValue (widget to value).
 * The label and progress bar only display, and their ReadValue hands back EditValue unchanged. The
 * radio and check groups rebuild their buttons in a framed grid whenever properties are applied,
 * and turn a click into SetEditValue. When read-only, their buttons ignore the mouse.
 */
#include "platform/widgets/dbeditors/DBGroupEdits.h"

#include "platform/widgets/dbeditors/DBEditSupport.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>

using dbedit::NormalizedStates;
using dbedit::SameValue;
using rtl::Variant;

TcxDBLabel::TcxDBLabel(QWidget* parent) : TcxCustomEdit(std::make_unique<TcxLabelProperties>(), parent)
{
    auto* label = new QLabel(this);
    // Plain text, so a field value containing markup is shown literally rather than rendered.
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
    // The upper bound is never below the lower one: Min 10 with Max 5 gives the range 10..10.
    bar->setRange(int(std::lround(Props()->Min)), int(std::lround(std::max(Props()->Min, Props()->Max))));
}

int TcxDBProgressBar::Position() const
{
    return static_cast<QProgressBar*>(InnerControl())->value();
}

void TcxDBProgressBar::ShowValue(const Variant& value, bool)
{
    auto* bar = static_cast<QProgressBar*>(InnerControl());
    // Empty, null and non-numeric values all show the bar at its minimum; numbers are rounded,
    // then clamped, so 150 in a 0..100 range shows as 100.
    int v = bar->minimum();
    try {
        if (!rtl::VarIsEmptyOrNull(value))
            v = int(std::lround(rtl::VarToFloat(value)));
    } catch (const rtl::Exception&) {
        v = bar->minimum(); // not a number: empty bar
    }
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
    // Old buttons are deleted before new ones are made, so applying properties twice does not pile
    // up buttons; the grid made by NewGroupFrame is reused.
    qDeleteAll(buttons);
    buttons.clear();
    auto* grid = static_cast<QGridLayout*>(frame->layout());
    return grid;
}

void PlaceInGrid(QGridLayout* grid, QWidget* button, int index, int count, int columns)
{
    // Columns below 1 count as one, and rows are a ceiling division: 5 items in 2 columns give 3
    // rows, so item 4 lands at row 4 % 3 = 1, column 4 / 3 = 1.
    columns = std::max(1, columns);
    const int rows = (count + columns - 1) / columns;
    grid->addWidget(button, index % std::max(1, rows), index / std::max(1, rows));
}

QFrame* NewGroupFrame(QWidget* parent)
{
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
    // The button group is made once and reused across rebuilds, with each button's id equal to its
    // item index.
    auto* group = InnerControl()->findChild<QButtonGroup*>();
    if (!group)
        group = new QButtonGroup(InnerControl());
    group->setExclusive(false); // lets a value that is no item clear every button
    const auto& items = Props()->Items;
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items.at(i).Caption, InnerControl());
        button->installEventFilter(this);
        group->addButton(button, i);
        PlaceInGrid(grid, button, i, int(items.size()), Props()->Columns);
        // A click goes through SetItemIndex, the same path as a call from code, so the item's
        // Value is written only when the edit is not read-only.
        connect(button, &QRadioButton::clicked, this, [this, i] { SetItemIndex(i); });
        m_buttons.append(button);
    }
    // Focus given to the edit passes to the first button, or to the frame when there are no items.
    setFocusProxy(m_buttons.isEmpty() ? InnerControl() : m_buttons.first());
}

int TcxDBRadioGroup::ItemIndex() const
{
    // The first checked button wins; -1 means none is checked, which is what a null value or one
    // matching no item leaves.
    for (int i = 0; i < m_buttons.size(); ++i)
        if (static_cast<QRadioButton*>(m_buttons.at(i))->isChecked())
            return i;
    return -1;
}

void TcxDBRadioGroup::SetItemIndex(int index)
{
    if (index < 0 || index >= Props()->Items.size())
        return;
    // The click has already changed the button's check, so a read-only edit calls Refresh instead
    // of writing a value.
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
    // A button is checked when its item's Value matches; a null value clears them all, and two
    // items sharing a Value would both be checked.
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

void TcxDBRadioGroup::ApplyReadOnly(bool readOnly)
{
    // Mouse clicks pass through the buttons; SetItemIndex still refuses writes on its own when
    // read-only.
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
    // The states start from the stored value, so other items keep theirs: with three items and
    // "101", checking item 1 gives "111".
    QString states = NormalizedStates(rtl::VarToStrDef(EditValue(), {}), Props()->Items.size());
    states[index] = checked ? QLatin1Char('1') : QLatin1Char('0');
    SetEditValue(states);
}

QString TcxDBCheckGroup::Text() const
{
    // The text is the display form of the state string itself, not the checked captions.
    return DisplayTextOf(EditValue());
}

void TcxDBCheckGroup::ShowValue(const Variant& value, bool)
{
    const QString states = NormalizedStates(rtl::VarToStrDef(value, {}), Props()->Items.size());
    // The states are normalized to the item count, so each box has a character to read.
    for (int i = 0; i < m_boxes.size(); ++i)
        static_cast<QCheckBox*>(m_boxes.at(i))->setChecked(states.at(i) == QLatin1Char('1'));
}

Variant TcxDBCheckGroup::ReadValue(bool& ok) const
{
    ok = true;
    QString states;
    // One character per box in item order, rebuilt from the boxes rather than taken from
    // EditValue.
    for (QWidget* box : m_boxes)
        states.append(static_cast<QCheckBox*>(box)->isChecked() ? QLatin1Char('1') : QLatin1Char('0'));
    return states;
}

void TcxDBCheckGroup::ApplyReadOnly(bool readOnly)
{
    for (QWidget* box : m_boxes)
        box->setAttribute(Qt::WA_TransparentForMouseEvents, readOnly);
}
