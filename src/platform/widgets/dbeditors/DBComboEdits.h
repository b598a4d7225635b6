#pragma once
// The combo kinds built on QComboBox: item list, image, colour and font name combo boxes.

#include "platform/widgets/dbeditors/DBCustomEdit.h"

// Combo kinds built on QComboBox keep Enter while their list is open.
class TcxDBComboBoxBase : public TcxCustomEdit
{
    Q_OBJECT
public:
    bool WantsEnter() const override;
    class QComboBox* ComboBox() const { return m_combo; }
    QString Text() const override;

protected:
    TcxDBComboBoxBase(std::unique_ptr<TcxCustomEditProperties> properties, QWidget* parent,
                      class QComboBox* combo = nullptr);
    void ApplyReadOnly(bool readOnly) override;
    class QComboBox* m_combo;
};

class TcxDBComboBox : public TcxDBComboBoxBase
{
    Q_OBJECT
    OZY_DB_EDIT_COMMON(TcxDBComboBox, TcxComboBoxProperties)
protected:
    bool PostsOnExit() const override;
};

class TcxDBImageComboBox : public TcxDBComboBoxBase
{
    Q_OBJECT
    OZY_DB_EDIT_COMMON(TcxDBImageComboBox, TcxImageComboBoxProperties)
};

class TcxDBColorComboBox : public TcxDBComboBoxBase
{
    Q_OBJECT
    OZY_DB_EDIT_COMMON(TcxDBColorComboBox, TcxColorComboBoxProperties)
};

class TcxDBFontNameComboBox : public TcxDBComboBoxBase
{
    Q_OBJECT
    OZY_DB_EDIT_COMMON(TcxDBFontNameComboBox, TcxFontNameComboBoxProperties)
};
