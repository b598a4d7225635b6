#pragma once
// TDictIMEDialog: the dictionary pop-up editor ("DictIME"). It shows a shared dictionary of
// the data container in a data view with its filter edit, either as the drop-down of a
// pop-up edit or as a modal dialog placed below the field that was typed into, filtered by
// the typed text; the chosen row goes into the edited record through the wrap info.
//
// The view kind comes from the dictionary's table attribute "IME.ViewName" (a registered
// kind name, "TableView" otherwise); each kind's view is made once and reused. The size of
// the dialog is kept per dictionary in the user settings ("PopupWidth_", "PopupHeight_" in
// the section of the dictionary's logical name).
//
// A modal lookup runs under a TTypeAhead from the moment it starts: keys typed between the
// letter that opened it and the dialog taking the focus go on, in order, into the filter edit
// (after the opening letter, however long the view takes to prepare), and the dialog does not
// block the field's window (whose keys would be dropped) but drops its clicks itself. A change
// of the filter text that comes while the last change's query still waits is applied when that
// query returns, so the rows shown are those of the latest text.

#include "framework/App_Class/views/BaseDialog.h"
#include "framework/App_Class/views/PopupEditors.h"
#include "framework/App_DAView/views/CustomDataView.h"

#include <QHash>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QResizeEvent;
class TCustomData;
class TcxGridDBTableView;
class TdxLayoutItem;

class TDictIMEDialog : public TBaseDialog, public IPopupEditorForm
{
    Q_OBJECT
public:
    using TDictNotifier = std::function<void()>;

    explicit TDictIMEDialog(QObject* AOwner = nullptr);
    ~TDictIMEDialog() override;

    // A name registered already keeps its first class (names ignore case).
    void RegisterDataView(const QString& AViewName, const TCustomDataViewClass& AViewClass);
    QStringList DataViewNames() const;
    // The registered kind of that name, else "TableView".
    QString ResolveViewName(const QString& AViewName) const;

    // StartIME over the shared data of that logical name (raises "没有找到公共数据:%s" for an
    // unregistered one), not show-only.
    bool Start(QWidget* ASender, const QString& ADataName, const QString& AViewName,
               const QString& AFilterText, TDictNotifier ANotifier);
    // Prepares the dialog for ACustomData. Without a notifier it runs modally below ASender
    // and answers whether a row was chosen; with one it is only prepared as drop-down content
    // (false). A lookup already in progress refuses (false) and is left as it is. The caption is
    // ACaption when given, else the data's description.
    bool StartIME(QWidget* ASender, TCustomData* ACustomData, const QString& AViewName,
                  const QString& AFilterText, TDictNotifier ANotifier, bool AShowOnly,
                  const QString& ACaption = QString());

    // The data whose current row was chosen; nullptr after Cancel.
    TCustomData* DictData() const { return m_dictData.data(); }
    TCustomDataView* DataView() const { return m_dataView.data(); }
    TdxLayoutItem* DataViewItem() const { return m_dataViewItem; }
    TPopupEditorWrapInfo* WrapInfo() const { return m_wrapInfo; }
    bool Busy() const { return m_busy; }
    bool PopupMode() const { return bool(m_notifier); }
    // The settings section of the current size (the dictionary's logical name).
    QString SizeSection() const { return m_sizeSection; }
    // The size the dialog has (or will drop down with) for the current dictionary.
    QSize PopupSize() const { return m_popupSize; }

    // The filter edit with the caret after its text (the inherited move without one).
    void FocusFirstControl() override;
    // In pop-up mode the drop-down takes the remembered size.
    QSize sizeHint() const override;

    // IPopupEditorForm
    void DoPopupInit(TPopupEditorWrapInfo* Sender) override;
    void DoPopup(TPopupEditorWrapInfo* Sender) override;
    void DoPopupClose(TPopupEditorWrapInfo* Sender) override;
    bool DoModalDialog(TPopupEditorWrapInfo* Sender, const QString& AFilterText) override;
    QWidget* PopupForm() override { return this; }

    // The chosen row (or Cancel), as the OK button and Enter in the filter edit give them.
    void DoDialogOK(QObject* Sender) override;
    void DoDialogCancel(QObject* Sender) override;

protected:
    void BuildDialog() override;
    void DoDialogShow(QObject* Sender) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct TViewKind
    {
        QString Name;
        TCustomDataViewClass Class;
    };
    const TViewKind* FindViewKind(const QString& AViewName) const;
    TCustomDataView* ViewOfKind(const QString& AKind);
    void DetachView();
    void FocusVisibleRow();
    // A dialog the user never sized grows to show the view's columns side by side.
    void WidenToColumns(TcxGridDBTableView* AView);
    void SaveSizes();
    void ApplyChosenRow();

    std::vector<TViewKind> m_viewKinds;
    QHash<QString, QPointer<TCustomDataView>> m_views;
    QPointer<TCustomDataView> m_dataView;
    TdxLayoutItem* m_dataViewItem = nullptr;
    QPointer<TCustomData> m_dictData;
    TDictNotifier m_notifier;
    TPopupEditorWrapInfo* m_wrapInfo = nullptr;
    QPointer<QWidget> m_sender;
    bool m_busy = false;
    bool m_trackSize = false;
    // A filter change is being applied; another came in meanwhile.
    bool m_filtering = false;
    bool m_filterChanged = false;
    QString m_sizeSection;
    QSize m_popupSize{480, 320};
};

// The single dictionary pop-up editor of PopupEditorWrapper; nullptr without the wrapper.
TDictIMEDialog* DictIME();

// Start-up and shut-down of the unit: registers "DictIME" with PopupEditorWrapper.
void InitializeApp_DAView();
void FinalizeApp_DAView();
