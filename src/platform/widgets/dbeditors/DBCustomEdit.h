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

#include "platform/dataaccess/DADataTable.h"
#include "platform/rtl/Variant.h"
#include "platform/widgets/dbeditors/EditProperties.h"

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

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
