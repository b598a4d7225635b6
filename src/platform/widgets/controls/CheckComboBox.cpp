/*
 * Keeps the drop-down check list, the shown text and the mask value in step. Bulk changes set
 * m_updating so that the per-item itemChanged signals are ignored. A single Changed call at the
 * end then rebuilds the text, and it announces the value only when it differs from m_shown, the
 * value last announced.
 */
#include "platform/widgets/controls/CheckComboBox.h"

#include <algorithm>

TcxCheckComboBox::TcxCheckComboBox(QWidget* parent) : TcxPopupEdit(parent), m_list(new TcxCheckListBox)
{
    SetPopupControl(m_list);
    connect(m_list, &QListWidget::itemChanged, this, [this] {
        if (!m_updating)
            Changed();
    });
}

void TcxCheckComboBox::SetItems(const QStringList& AItems)
{
    m_updating = true;
    m_list->clear();
    for (const QString& item : AItems) {
        m_list->AddItem(item, false);
        // A 32nd item would need bit 31, the int's sign bit. Its flags are cut to enabled only,
        // which removes its check box.
        if (m_list->Count() > MaxItems) // no bit left in the value: listed, never ticked
            m_list->item(m_list->Count() - 1)->setFlags(Qt::ItemIsEnabled);
    }
    m_updating = false;
    Changed();
}

void TcxCheckComboBox::SetChecked(int AIndex, bool AChecked)
{
    if (AIndex < 0 || AIndex >= std::min(Count(), MaxItems))
        return;
    m_list->SetChecked(AIndex, AChecked); // itemChanged follows when the tick changed
}

int TcxCheckComboBox::Value() const
{
    int value = 0;
    for (int i = 0; i < std::min(Count(), MaxItems); ++i)
        if (m_list->Checked(i))
            value |= 1 << i;
    return value;
}

void TcxCheckComboBox::SetValue(int AValue)
{
    m_updating = true;
    for (int i = 0; i < std::min(Count(), MaxItems); ++i)
        m_list->SetChecked(i, (AValue >> i) & 1);
    m_updating = false;
    Changed();
}

void TcxCheckComboBox::Changed()
{
    QStringList ticked;
    for (int i = 0; i < Count(); ++i)
        if (m_list->Checked(i))
            ticked.append(m_list->item(i)->text());
    SetText(ticked.join(QLatin1Char(';')));
    const int value = Value();
    if (value == m_shown)
        return;
    m_shown = value;
    if (OnChange)
        OnChange(this);
    Q_EMIT ValueChanged(value);
}
