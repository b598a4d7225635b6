#pragma once
// The combo kinds built on QComboBox: item list, image, colour and font name combo boxes.

#include "platform/widgets/dbeditors/DBCustomEdit.h"

#include <QPointer>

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

// An editable list drops its matches down while typing (ImmediateDropDown): Enter there takes
// the match and moves on, as Enter does in any editor of a form.
class TcxDBComboBox : public TcxDBComboBoxBase
{
    Q_OBJECT
    OZY_DB_EDIT_COMMON(TcxDBComboBox, TcxComboBoxProperties)
protected:
    bool PostsOnExit() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_matches; // the completion list of the editable kinds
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
