#pragma once
// The pop-up kinds built on TcxPopupEdit (a hosted control, a lookup list, check boxes, a
// picture in a drop-down) and the picture editor.

#include "platform/widgets/dbeditors/DBCustomEdit.h"

// Pop-up kinds built on TcxPopupEdit keep Enter while the pop-up is open.
class TcxDBPopupEditBase : public TcxCustomEdit
{
    Q_OBJECT
public:
    // An open drop-down closes (unaccepted) while the editor can still hear of it.
    ~TcxDBPopupEditBase() override;
    bool WantsEnter() const override;
    class TcxPopupEdit* PopupEdit() const { return m_popup; }
    QString Text() const override;

protected:
    TcxDBPopupEditBase(std::unique_ptr<TcxCustomEditProperties> properties, QWidget* parent);
    void ApplyReadOnly(bool readOnly) override;
    class TcxPopupEdit* m_popup;
};

// Hosts the properties' PopupControl as its drop-down; the caller's events decide the value
// (SetEditValue in OnCloseUp).
class TcxDBPopupEdit : public TcxDBPopupEditBase
{
    Q_OBJECT
    OZY_DB_EDIT_COMMON(TcxDBPopupEdit, TcxPopupEditProperties)
};

// A list of the list source's records in ListFieldNames columns, in a sizeable drop-down.
// The value is the record's key (KeyFieldNames, else the first list field); the text is the
// ListFieldIndex column. Typing drops the list down and narrows it, at every key, to the
// records one of whose texts (shown or not: code, name, pinyin initials) holds the typed text;
// the first of them is current, and Enter chooses it. Keys typed while the list is open go on
// into the edit. Closed without a choice, the edit shows its value again.
class TcxDBLookupComboBox : public TcxDBPopupEditBase
{
    Q_OBJECT
    OZY_DB_EDIT_COMMON(TcxDBLookupComboBox, TcxLookupComboBoxProperties)
public:
    class QTableView* ListView() const { return m_view; }
    // Chooses the list row (as Enter in the drop-down does).
    void ChooseRow(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillList();
    // Hides the rows without the text and makes the first match current.
    void ShowMatches(const QString& AText);
    QString KeyFields() const;
    class QTableView* m_view;
    class QStandardItemModel* m_model;
    QString m_typed; // what was typed since the list dropped down
};

// Check boxes in a drop-down; the value is one character per item, "1" checked, "0" not.
class TcxDBCheckComboBox : public TcxDBPopupEditBase
{
    Q_OBJECT
    OZY_DB_EDIT_COMMON(TcxDBCheckComboBox, TcxCheckComboBoxProperties)
public:
    class TcxCheckListBox* ListBox() const { return m_list; }
    void SetItemChecked(int index, bool checked);

private:
    class TcxCheckListBox* m_list;
    QString m_states;
};

// A picture in a drop-down; Ctrl+V pastes one, Delete clears it.
class TcxDBBlobEdit : public TcxDBPopupEditBase
{
    Q_OBJECT
    OZY_DB_EDIT_COMMON(TcxDBBlobEdit, TcxBlobEditProperties)
protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class QLabel* m_picture;
    QByteArray m_bytes;
};

class TcxDBImage : public TcxCustomEdit
{
    Q_OBJECT
    OZY_DB_EDIT_COMMON(TcxDBImage, TcxImageProperties)
public:
    bool HasPicture() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class QLabel* m_picture;
    QByteArray m_bytes;
};
