#pragma once
// Pop-up editors: a field whose attributes name a pop-up editor form ("PopupEditor", or a
// dictionary by "IME.DictName") gets it when the view builder makes its editor or column. A
// "..." button and Ctrl+D open the form as a modal dialog; unless "IME.FreeEditing", the
// first typed blank, digit or ASCII letter opens it filtered by that character and does not
// reach the editor; a pop-up edit shows the form as its drop-down. The chosen values go
// into the edited record by "IME.SetValueField" / "IME.GetValueField".
//
// The wrapper knows its forms only through IPopupEditorForm and a registry of makers by
// name, so the dictionary form plugs in by registering itself.

#include "framework/App_Class/views/ControlWrappers.h"

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

class QAction;
class QKeyEvent;
class QWidget;
class TCustomData;
class TcxCustomEditProperties;
class TcxGridColumn;
class TcxGridDBTableView;
class TcxPopupEdit;
class TPopupEditorWrapInfo;
class TPopupEditorKeyFilter;

namespace da {
class TDAField;
}

// Every pop-up editor form implements this.
class IPopupEditorForm
{
public:
    virtual ~IPopupEditorForm() = default;
    // The pop-up edit is about to drop down.
    virtual void DoPopupInit(TPopupEditorWrapInfo* Sender) = 0;
    // It dropped down.
    virtual void DoPopup(TPopupEditorWrapInfo* Sender) = 0;
    // It closed.
    virtual void DoPopupClose(TPopupEditorWrapInfo* Sender) = 0;
    // Runs as a modal dialog starting with AFilterText; true when a value was chosen.
    virtual bool DoModalDialog(TPopupEditorWrapInfo* Sender, const QString& AFilterText) = 0;
    // The form itself, the content of a pop-up edit's drop-down.
    virtual QWidget* PopupForm() = 0;
};

// One wrapped form editor (a data-aware editor) or grid column.
class TPopupEditorWrapInfo : public TWrapInfo
{
public:
    explicit TPopupEditorWrapInfo(QObject* ATarget);
    ~TPopupEditorWrapInfo() override;

    QString EditorName() const { return m_editorName; }
    void SetEditorName(const QString& AName) { m_editorName = AName; }
    // The wrapped form; nullptr when not wrapped or when the form was freed since.
    IPopupEditorForm* PopupEditor() const;
    TcxCustomEditProperties* Properties() const { return m_properties; }
    void SetProperties(TcxCustomEditProperties* AProperties) { m_properties = AProperties; }
    da::TDADataSource* DataSource() const { return m_dataSource.data(); }
    void SetDataSource(da::TDADataSource* ASource);
    da::TDADataTable* DataTable() const { return m_dataTable.data(); }
    da::TDAField* Field() const { return m_field; }
    void SetField(da::TDAField* AField) { m_field = AField; }
    QStringList& MultiEditorAttributes() { return m_multiEditorAttributes; }
    QString DictName() const { return m_dictName; }
    // The dictionary's table; nullptr without "IME.DictName" or before the dictionary exists.
    da::TDADataTable* DictTable() const { return m_dictTable.data(); }
    const QStringList& SetValueField() const { return m_setValueField; }
    const QStringList& GetValueField() const { return m_getValueField; }
    bool FreeEditing() const { return m_freeEditing; }
    bool FreeAppending() const { return m_freeAppending; }
    QString AppendSeparator() const { return m_appendSeparator; }
    // Whether Wrap found a form and installed its handlers.
    bool Wrapped() const { return m_wrapped; }

    // "...", hint "查询输入", Ctrl+D: the modal dialog with an empty filter. Made on first read.
    QAction* ButtonAction();
    // "C", hint "清空": ClearValues. Made on first read.
    QAction* ClearAction();

    // The attribute from MultiEditorAttributes, else from the field's own attributes.
    QString Attribute(const QString& AName) const;

    void Wrap() override;
    void UnWrap() override;

    // A blank, a digit or an ASCII letter opens the modal dialog filtered by it and is taken
    // (true); every other character passes.
    bool DoKeyPress(QChar AKey);
    // A space, an ASCII letter or a digit: the keys that open the dictionary.
    static bool OpensDictionary(QChar AKey);
    void DoPopupInit(QWidget* Sender);
    void DoPopup(QWidget* Sender);
    void DoPopupClose(QWidget* Sender);
    // Closes the drop-down and sends Enter to the focused control, so the focus moves on.
    void DoPopupOK();
    void ClosePopup();

    // The current row of ADictTable into the receiving fields (see SetValueField). Raises,
    // before writing anything, when a receiving field has no dictionary field or a field
    // is missing.
    void ApplyDictValues(da::TDADataTable* ADictTable);
    // Empties the receiving fields: texts become empty, other fields Null.
    void ClearValues();

    // A key or shortcut override seen by the editor's key filter; true when taken.
    bool TakeKey(QKeyEvent* event);

private:
    bool PrepareEdit();
    bool ColumnKey(const TcxEditKeyContext& key);
    void OpenDialog(const QString& AFilterText);
    // The form for a use: the wrapper's current one, made again if it was freed meanwhile.
    IPopupEditorForm* FormForUse();

    QString m_editorName;
    // The wrapper's shared form, looked at through a guard: others may free it.
    QPointer<QWidget> m_popupForm;
    TcxCustomEditProperties* m_properties = nullptr;
    QPointer<da::TDADataSource> m_dataSource;
    QPointer<da::TDADataTable> m_dataTable;
    da::TDAField* m_field = nullptr;
    QStringList m_multiEditorAttributes;
    QString m_dictName;
    QPointer<da::TDADataTable> m_dictTable;
    QStringList m_setValueField;
    QStringList m_getValueField;
    bool m_freeEditing = false;
    bool m_freeAppending = false;
    QString m_appendSeparator;
    bool m_clearButton = false;
    bool m_wrapped = false;
    bool m_popupMode = false;
    std::unique_ptr<QAction> m_buttonAction;
    std::unique_ptr<QAction> m_clearAction;
    QPointer<QWidget> m_droppedDown;

    // What Wrap installed, for UnWrap.
    std::unique_ptr<TPopupEditorKeyFilter> m_keyFilter;
    QPointer<QObject> m_filteredWidget;
    QPointer<TcxGridDBTableView> m_gridView;
    int m_editKeyHandle = 0;
};

class TPopupEditorWrapper : public TControlWrapper
{
    Q_OBJECT
public:
    using TPopupEditorMaker = std::function<QWidget*(QObject* AOwner)>;

    // Becomes the view builder's OnPropertiesBuilt handler (when the builder exists), ahead
    // of the one set before; registers "AgeIME".
    explicit TPopupEditorWrapper(QObject* AOwner = nullptr);
    ~TPopupEditorWrapper() override;

    // A name registered already keeps its first maker (names ignore case). The made widget
    // must implement IPopupEditorForm.
    void RegisterPopupEditor(const QString& AEditorName, TPopupEditorMaker AMaker);
    bool IsRegistered(const QString& AEditorName) const;
    // The single form of that name, made on first request; nullptr for an unknown name.
    // The form is shared by every wrapped editor, so it stays a window of its own: a pop-up
    // edit that is given it keeps it in its drop-down window only between the drop-down's
    // DoPopupInit and DoPopupClose (see FormDroppedDown), and never frees it.
    IPopupEditorForm* GetPopupEditor(const QString& AEditorName);
    // A wrapped pop-up edit takes AForm into its drop-down (true) or has closed it (false: the
    // form leaves the drop-down window and becomes its own window again).
    void FormDroppedDown(QWidget* AForm, bool ADropped);

    // Wraps AControl (a data-aware editor or grid column) when the attributes name a pop-up
    // editor; gives the wrap info, or nullptr when nothing was wrapped.
    TPopupEditorWrapInfo* WrapDataControl(QObject* AControl, TcxCustomEditProperties* AProperties,
                                          da::TDAField* AField, da::TDADataSource* ASource,
                                          const QStringList& AMultiEditorAttributes = {});

protected:
    std::unique_ptr<TWrapInfo> CreateWrapInfo(QObject* ATarget) override;

private:
    struct TEntry
    {
        QString name;
        TPopupEditorMaker maker;
        QPointer<QWidget> instance;
        Qt::WindowFlags flags; // the form's own, given back when it leaves a drop-down
        bool droppedDown = false;
    };
    TEntry* FindEntry(const QString& AEditorName);
    TEntry* EntryOf(const QWidget* AForm);
    void TakeOutOfPopup(TEntry& AEntry);
    bool eventFilter(QObject* watched, QEvent* event) override;
    std::vector<TEntry> m_editors;
};

extern TPopupEditorWrapper* PopupEditorWrapper;
