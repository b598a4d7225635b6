#pragma once
// The label and progress bar, and the radio and check groups (buttons in Columns columns).

#include "platform/widgets/dbeditors/DBCustomEdit.h"

class TcxDBLabel : public TcxCustomEdit
{
    Q_OBJECT
    OZY_DB_EDIT_COMMON(TcxDBLabel, TcxLabelProperties)
public:
    QString Text() const override;
};

class TcxDBProgressBar : public TcxCustomEdit
{
    Q_OBJECT
    OZY_DB_EDIT_COMMON(TcxDBProgressBar, TcxProgressBarProperties)
public:
    int Position() const;
};

// Exclusive buttons in Columns columns; the value is the chosen item's Value.
class TcxDBRadioGroup : public TcxCustomEdit
{
    Q_OBJECT
    OZY_DB_EDIT_COMMON(TcxDBRadioGroup, TcxRadioGroupProperties)
public:
    int ItemIndex() const;
    void SetItemIndex(int index); // as a click on the item
    QWidget* ItemButton(int index) const { return m_buttons.value(index); }
    QString Text() const override;

protected:
    void ApplyReadOnly(bool readOnly) override;

private:
    QList<QWidget*> m_buttons;
};

// Check boxes in Columns columns; the value is one character per item, "1" checked, "0" not.
class TcxDBCheckGroup : public TcxCustomEdit
{
    Q_OBJECT
    OZY_DB_EDIT_COMMON(TcxDBCheckGroup, TcxCheckGroupProperties)
public:
    QWidget* ItemBox(int index) const { return m_boxes.value(index); }
    void SetItemChecked(int index, bool checked); // as a click on the item
    QString Text() const override;

protected:
    void ApplyReadOnly(bool readOnly) override;

private:
    QList<QWidget*> m_boxes;
};
