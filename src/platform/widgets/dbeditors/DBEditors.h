#pragma once
// The data-aware editors: one per editor kind of EditProperties.h, each bound to a field of
// a data source through its data binding.
//
// Contract:
// - An editor shows the field of the data source's current record and follows it: record
//   changes, scrolling, state changes and a replaced table all refresh it. Not focused it
//   shows the field's display text (through the properties' display format); focused it
//   shows the edit text.
// - A change the user makes is written to the field at once, after the data source started
//   an edit (AutoEdit); a table that cannot be edited puts the editor back. So a post from
//   anywhere (a tool bar, another control) posts what the editor shows. ImmediatePost posts
//   the record when the user finishes with the editor (text kinds) or right after the change
//   (check boxes, lists, radio and check groups).
// - Read-only: the properties' ReadOnly, a read-only or calculated field, a table that cannot
//   be modified.
// - Keyboard: the focus moves on Enter through the form's Enter key filter; memos and open
//   drop-downs keep Enter. Esc puts back the value the field had when the editor took the
//   focus. Currency, calculator and spin editors select their text when they take the focus.
// - Input method: imDisable and imClose switch composition off, imOpen on; the other modes
//   leave the editor as it is. A password text never shows its characters (nor their count)
//   outside the focused editor.
// - Without a binding (no data source or no field) an editor keeps its own EditValue, which
//   is how grid cells and dialogs use it.

#include "platform/widgets/dbeditors/EditProperties.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/rtl/Variant.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QIcon;
class QLineEdit;

namespace da {
class TDAField;
} // namespace da

class TcxCustomEdit;

// The (data source, field) pair of an editor and its link to the source.
class TcxDBDataBinding
{
public:
    explicit TcxDBDataBinding(TcxCustomEdit* edit);
    ~TcxDBDataBinding();
    TcxDBDataBinding(const TcxDBDataBinding&) = delete;
    TcxDBDataBinding& operator=(const TcxDBDataBinding&) = delete;

    da::TDADataSource* DataSource() const { return m_source; }
    void SetDataSource(da::TDADataSource* source);
    QString DataField() const { return m_fieldName; }
    void SetDataField(const QString& name);

    // The bound field; nullptr without a source, a table or a field of that name.
    da::TDAField* Field() const;
    bool Bound() const { return Field() != nullptr; }
    // The field can take a value now or after the source starts an edit.
    bool CanModify() const;
    // The field's value in the current record; Null without one.
    rtl::Variant FieldValue() const;
    // Starts an edit through the source and writes; false when the table does not edit or
    // the value is refused (the reason in LastError).
    bool WriteValue(const rtl::Variant& value);
    // Posts the record when the table is editing or inserting; false when the post failed.
    bool Post();
    QString LastError() const { return m_lastError; }

private:
    class TLink;
    void EditDataChanged();
    void EditStateChanged();
    TcxCustomEdit* m_edit;
    QPointer<da::TDADataSource> m_source;
    QString m_fieldName;
    std::unique_ptr<TLink> m_link;
    QString m_lastError;
};

// How editor classes are named and made (the class library's TcxCustomEditClass).
struct TcxCustomEditClassInfo
{
    TcxEditKind Kind;
    QString ClassName; // "TcxDBTextEdit" ...
    std::function<TcxCustomEdit*(QWidget* parent)> Create;
};
using TcxCustomEditClass = const TcxCustomEditClassInfo*;

// The data-aware editor class of a kind.
TcxCustomEditClass DBEditClassOf(TcxEditKind kind);

// Pictures of image combo boxes and button glyphs by image name (the application's small
// image list); a null icon when there is none. Set once by the application.
using TcxImageResolver = std::function<QIcon(const QString& imageName)>;
void SetEditImageResolver(TcxImageResolver resolver);
QIcon EditImage(const QString& imageName);

// The text a value of a field shows with an editor's properties outside a focused editor:
// grid cells, footers and exports use it too. Password texts give a fixed mask.
QString EditDisplayText(const TcxCustomEditProperties* properties, const da::TDAField* field,
                        const rtl::Variant& value);

// Hyperlinks: only http, https and mailto addresses are opened; an address without a
// scheme is taken as http. The opener can be replaced (tests, kiosks).
bool IsSafeHyperLink(const QString& address, QString* normalized = nullptr);
using THyperLinkOpener = std::function<void(const QString& url)>;
void SetHyperLinkOpener(THyperLinkOpener opener);
bool OpenHyperLink(const QString& address);

// The base of every data-aware editor.
class TcxCustomEdit : public QWidget
{
    Q_OBJECT
public:
    ~TcxCustomEdit() override;

    TcxEditKind Kind() const { return m_properties->Kind(); }
    TcxCustomEditProperties* Properties() const { return m_properties.get(); }
    TcxDBDataBinding* DataBinding() const { return m_binding.get(); }
    // Shortcuts for DataBinding()->SetDataSource / SetDataField.
    void SetDataSource(da::TDADataSource* source) { m_binding->SetDataSource(source); }
    void SetDataField(const QString& name) { m_binding->SetDataField(name); }

    // Takes a copy of the set (it must be of this editor's kind) and applies it.
    void ApplyProperties(const TcxCustomEditProperties& properties);
    // Applies the editor's own set again, after it was changed in place.
    void ApplyProperties();

    // The value the editor holds (the field's, or the user's change of it).
    rtl::Variant EditValue() const { return m_value; }
    // Sets the value as the user would: written to the field when bound.
    void SetEditValue(const rtl::Variant& value);
    // The text the editor shows now.
    virtual QString Text() const;

    // Effective read-only state (properties, field and table).
    bool ReadOnly() const;
    // Puts back the value the field had when the editor took the focus (Esc).
    void Reset();
    // Writes a pending typed text to the field (what leaving the editor does).
    bool PostEditValue();
    bool Editing() const { return m_focused; }

    bool Transparent() const { return !autoFillBackground(); }
    void SetTransparent(bool v);
    // Whether Tab reaches the editor (a click still focuses it).
    bool TabStop() const { return m_tabStop; }
    void SetTabStop(bool v);
    // Background and text colours of the editor's box; invalid colours keep the style's.
    void SetStyleColors(const QColor& background, const QColor& text);

    // The control that takes the focus and the keys.
    QWidget* InnerControl() const { return m_inner; }
    // Memos and open drop-downs keep Enter for themselves.
    virtual bool WantsEnter() const { return false; }
    // A width the caller set (setMinimumWidth) is the width the editor asks for, unless its
    // content needs more.
    QSize sizeHint() const override;

    // Called after a value the user changed has been written (or kept, unbound).
    std::function<void(TcxCustomEdit*)> OnEditValueChanged;

protected:
    TcxCustomEdit(std::unique_ptr<TcxCustomEditProperties> properties, QWidget* parent);
    // Puts the inner control into the editor's layout and hooks its focus and keys.
    void SetInnerControl(QWidget* control);
    // The kind's part of applying properties.
    virtual void DoApplyProperties() {}
    // Shows a value: the edit text when `editing`, else the display text.
    virtual void ShowValue(const rtl::Variant& value, bool editing) = 0;
    // The value the inner control holds now; `ok` false when it is not a valid value yet.
    virtual rtl::Variant ReadValue(bool& ok) const = 0;
    virtual void ApplyReadOnly(bool readOnly);
    // Text kinds post on leaving the editor; the others right after the change.
    virtual bool PostsOnExit() const { return Properties()->IsTextLike(); }
    virtual bool SelectsOnFocus() const { return false; }
    // The widget the input-method mode applies to (the inner control by default).
    virtual QWidget* ImeTarget() const { return m_inner; }

    // Subclasses call this when the user changed the inner control.
    void UserChanged();
    // Shows the current value again (in the current focus state).
    void Refresh();
    // Display text of a value with these properties and the bound field.
    QString DisplayTextOf(const rtl::Variant& value) const;
    // Plain edit text of a value (numbers without thousands separators).
    QString EditTextOf(const rtl::Variant& value) const;
    bool Showing() const { return m_showing > 0; }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TcxDBDataBinding;
    void DataChanged();  // from the binding: record, scroll, reset
    void StateChanged(); // from the binding: table state
    void ApplyIme();
    void Commit(bool post);
    void EnterFocus();
    void LeaveFocus();

    std::unique_ptr<TcxCustomEditProperties> m_properties;
    std::unique_ptr<TcxDBDataBinding> m_binding;
    QWidget* m_inner = nullptr;
    rtl::Variant m_value;
    rtl::Variant m_valueOnEnter;
    bool m_focused = false;
    bool m_tabStop = true;
    bool m_pending = false; // typed text not yet written (not a valid value yet)
    bool m_written = false; // the editor wrote since it took the focus
    int m_showing = 0;
    int m_writing = 0;
};

// Declares an editor class of one kind with its properties accessor.
#define OZY_DB_EDIT_COMMON(Class, PropsClass)                                                                \
public:                                                                                                      \
    explicit Class(QWidget* parent = nullptr);                                                               \
    PropsClass* Props() const                                                                                \
    {                                                                                                        \
        return static_cast<PropsClass*>(Properties());                                                       \
    }                                                                                                        \
                                                                                                             \
protected:                                                                                                   \
    void DoApplyProperties() override;                                                                       \
    void ShowValue(const rtl::Variant& value, bool editing) override;                                        \
    rtl::Variant ReadValue(bool& ok) const override;

// Text box kinds share one line edit.
class TcxDBTextEditBase : public TcxCustomEdit
{
    Q_OBJECT
public:
    QLineEdit* LineEdit() const { return m_line; }
    QString Text() const override;

protected:
    TcxDBTextEditBase(std::unique_ptr<TcxCustomEditProperties> properties, QWidget* parent,
                      QLineEdit* line = nullptr);
    void ShowValue(const rtl::Variant& value, bool editing) override;
    rtl::Variant ReadValue(bool& ok) const override;
    void ApplyReadOnly(bool readOnly) override;
    QLineEdit* m_line;
};

class TcxDBTextEdit : public TcxDBTextEditBase
{
    Q_OBJECT
public:
    explicit TcxDBTextEdit(QWidget* parent = nullptr);
    TcxTextEditProperties* Props() const { return static_cast<TcxTextEditProperties*>(Properties()); }

protected:
    void DoApplyProperties() override;
};

class TcxDBCurrencyEdit : public TcxDBTextEditBase
{
    Q_OBJECT
public:
    explicit TcxDBCurrencyEdit(QWidget* parent = nullptr);
    TcxCurrencyEditProperties* Props() const { return static_cast<TcxCurrencyEditProperties*>(Properties()); }

protected:
    void DoApplyProperties() override;
    void ShowValue(const rtl::Variant& value, bool editing) override;
    rtl::Variant ReadValue(bool& ok) const override;
    bool SelectsOnFocus() const override { return true; }
};

// Takes a number or an arithmetic expression (+ - * / and brackets), worked out when the
// user leaves the editor or types "=".
class TcxDBCalcEdit : public TcxDBTextEditBase
{
    Q_OBJECT
public:
    explicit TcxDBCalcEdit(QWidget* parent = nullptr);
    TcxCalcEditProperties* Props() const { return static_cast<TcxCalcEditProperties*>(Properties()); }
    // The value of an arithmetic expression; nullopt when it is not one.
    static std::optional<double> Evaluate(const QString& expression);

protected:
    void ShowValue(const rtl::Variant& value, bool editing) override;
    rtl::Variant ReadValue(bool& ok) const override;
    bool SelectsOnFocus() const override { return true; }
};

// Up and Down step by Increment (with Ctrl by LargeIncrement), within MinValue..MaxValue.
class TcxDBSpinEdit : public TcxDBTextEditBase
{
    Q_OBJECT
public:
    explicit TcxDBSpinEdit(QWidget* parent = nullptr);
    TcxSpinEditProperties* Props() const { return static_cast<TcxSpinEditProperties*>(Properties()); }
    void Step(int steps, bool large);

protected:
    void ShowValue(const rtl::Variant& value, bool editing) override;
    rtl::Variant ReadValue(bool& ok) const override;
    bool SelectsOnFocus() const override { return true; }
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class TcxDBMaskEdit : public TcxDBTextEditBase
{
    Q_OBJECT
public:
    explicit TcxDBMaskEdit(QWidget* parent = nullptr);
    TcxMaskEditProperties* Props() const { return static_cast<TcxMaskEditProperties*>(Properties()); }

protected:
    void DoApplyProperties() override;
};

// A text box with buttons: glyph or text buttons, each bound to an action or reporting to
// OnButtonClick. Ctrl+Enter clicks the default button.
class TcxDBButtonEdit : public TcxDBTextEditBase
{
    Q_OBJECT
public:
    explicit TcxDBButtonEdit(QWidget* parent = nullptr);
    TcxButtonEditProperties* Props() const { return static_cast<TcxButtonEditProperties*>(Properties()); }
    int ButtonCount() const { return int(m_buttons.size()); }
    QWidget* Button(int index) const { return m_buttons.value(index); }
    void ClickButton(int index);

protected:
    void DoApplyProperties() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QWidget*> m_buttons;
};

// Ctrl+click (a single click with SingleClick) opens the address.
class TcxDBHyperLinkEdit : public TcxDBTextEditBase
{
    Q_OBJECT
public:
    explicit TcxDBHyperLinkEdit(QWidget* parent = nullptr);
    TcxHyperLinkEditProperties* Props() const
    {
        return static_cast<TcxHyperLinkEditProperties*>(Properties());
    }

protected:
    void ShowValue(const rtl::Variant& value, bool editing) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// A folder path with completion and a browse button.
class TcxDBShellComboBox : public TcxDBTextEditBase
{
    Q_OBJECT
public:
    explicit TcxDBShellComboBox(QWidget* parent = nullptr);
    TcxShellComboBoxProperties* Props() const
    {
        return static_cast<TcxShellComboBoxProperties*>(Properties());
    }

protected:
    void DoApplyProperties() override;
};

class TcxDBCheckBox : public TcxCustomEdit
{
    Q_OBJECT
    OZY_DB_EDIT_COMMON(TcxDBCheckBox, TcxCheckBoxProperties)
public:
    bool Checked() const;
    QString Text() const override;
    void SetCaption(const QString& caption);

protected:
    void ApplyReadOnly(bool readOnly) override;
};

// Date, date and time (SaveTime) or time; an empty value shows as a blank.
class TcxDBDateEdit : public TcxCustomEdit
{
    Q_OBJECT
    OZY_DB_EDIT_COMMON(TcxDBDateEdit, TcxDateEditProperties)
public:
    QString Text() const override;

protected:
    void ApplyReadOnly(bool readOnly) override;

private:
    void Rebuild();
    bool m_withTime = false;
};

class TcxDBTimeEdit : public TcxCustomEdit
{
    Q_OBJECT
    OZY_DB_EDIT_COMMON(TcxDBTimeEdit, TcxTimeEditProperties)
public:
    QString Text() const override;

protected:
    void ApplyReadOnly(bool readOnly) override;
};

class TcxDBMemo : public TcxCustomEdit
{
    Q_OBJECT
    OZY_DB_EDIT_COMMON(TcxDBMemo, TcxMemoProperties)
public:
    bool WantsEnter() const override { return true; }
    QString Text() const override;

protected:
    void ApplyReadOnly(bool readOnly) override;
};

// Keeps its text as HTML (Qt reads no RTF); plain text values are shown as they are.
class TcxDBRichEdit : public TcxCustomEdit
{
    Q_OBJECT
    OZY_DB_EDIT_COMMON(TcxDBRichEdit, TcxRichEditProperties)
public:
    bool WantsEnter() const override { return true; }
    QString Text() const override;

protected:
    void ApplyReadOnly(bool readOnly) override;
};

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
// ListFieldIndex column. Typing finds the first record whose text starts with the keys.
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
    QString KeyFields() const;
    class QTableView* m_view;
    class QStandardItemModel* m_model;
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

// The value is a colour as the class library keeps it: an integer $00BBGGRR.
class TcxDBColorEdit : public TcxDBTextEditBase
{
    Q_OBJECT
public:
    explicit TcxDBColorEdit(QWidget* parent = nullptr);
    TcxColorEditProperties* Props() const { return static_cast<TcxColorEditProperties*>(Properties()); }

protected:
    void ShowValue(const rtl::Variant& value, bool editing) override;
    rtl::Variant ReadValue(bool& ok) const override;
};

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

#undef OZY_DB_EDIT_COMMON
