#pragma once
// The check combo box that dialogs hold without data binding (the data-aware one, which keeps
// one "1"/"0" per item, is TcxDBCheckComboBox).

#include "platform/widgets/controls/Editors.h"
#include "platform/widgets/controls/PopupEdit.h"

#include <functional>

// The items in a drop-down list with a check box each (a TcxCheckListBox). Its value is a mask,
// the sum of 2^index of the ticked items (first item 1, second 2, third 4); only the first
// MaxItems items can be ticked, as the value is an int. The text shows the ticked captions
// joined by ";", empty when none is ticked. A change of the value, by the user or by code,
// raises OnChange and ValueChanged once, after the text follows.
class TcxCheckComboBox : public TcxPopupEdit
{
    Q_OBJECT
public:
    static constexpr int MaxItems = 31;

    explicit TcxCheckComboBox(QWidget* parent = nullptr);

    QStringList Items() const { return m_list->Items(); }
    // Replaces the items, as the ";"-separated "Properties.Items" lists them, all unticked:
    // the value becomes 0.
    void SetItems(const QStringList& AItems);
    int Count() const { return m_list->Count(); }
    bool Checked(int AIndex) const { return m_list->Checked(AIndex); }
    // Nothing for an index outside the items or past MaxItems.
    void SetChecked(int AIndex, bool AChecked);
    int Value() const;
    // Ticks exactly the items whose bits are set; bits beyond the items are dropped.
    void SetValue(int AValue);
    // The drop-down's list (owned by the pop-up window).
    TcxCheckListBox* ListBox() const { return m_list; }

    std::function<void(QObject*)> OnChange;

Q_SIGNALS:
    void ValueChanged(int AValue);

private:
    // Shows the ticked captions and announces a changed value.
    void Changed();

    TcxCheckListBox* m_list;
    int m_shown = 0;
    bool m_updating = false;
};
