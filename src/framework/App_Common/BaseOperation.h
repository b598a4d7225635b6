#pragma once
// An operation: everything a user can start from the menu, the operation tree, a view's
// tool bar or another module. Execute(CommandID, Param) is its one entry point. An
// operation registers itself in a registry (TOperations) when made and leaves it when freed.

#include "framework/App_Common/Action.h"
#include "framework/App_Common/OperationConsts.h"

#include "platform/rtl/IniFile.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Variant.h"

#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class TOperations;
class TOperationAction;
class TBaseView;

enum TOperationState { osCreating, osUpdating, osRemoving };

// Shortcut text in the class library's form ("Ctrl+L", "F12"); unreadable text gives no shortcut.
QString ShortCutToText(const QKeySequence& shortCut);
QKeySequence TextToShortCut(const QString& text);

class TBaseOperation : public QObject
{
    Q_OBJECT
public:
    // Joins AOwner, or AppCore->Operations() when AOwner is nil, then announces osCreating.
    explicit TBaseOperation(const QString& AID, TOperations* AOwner = nullptr);
    ~TBaseOperation() override; // announces osRemoving and leaves its registry

    // Ignored (empty result) while disabled. Before/after observers run around DoExecute;
    // an exception from DoExecute passes through uncounted.
    virtual rtl::Variant Execute(int CommandID, const rtl::VariantArray& Param = {});

    virtual void LoadState(rtl::TIniFile* AIniFile);
    virtual void SaveState(rtl::TIniFile* AIniFile);

    // A new action in Actions(), bound to this operation.
    TOperationAction* BuildAction(const QString& ACaption, const QString& AImageName, TNotifyEvent AOnUpdate,
                                  TNotifyEvent AOnExecute, int ATag);
    // A new action owned by the view and placed in its ViewActions; running it sends
    // iOperationCommand_Notify with the view as parameter 0. Defined with the views
    // (App_Common_Views).
    TOperationAction* GetOperationAction(TBaseView* AOwner);

    TOperations* Owner() const { return m_owner; }
    void SetOwner(TOperations* AOwner);
    QString GUID() const { return m_guid; }
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& v);
    QString Hint() const { return m_hint; }
    void SetHint(const QString& v);
    bool Checked() const { return m_checked; }
    void SetChecked(bool v);
    QString Order() const { return m_order; }
    void SetOrder(const QString& v) { m_order = v; }
    QString Category() const { return m_category; }
    void SetCategory(const QString& v) { m_category = v; }
    QString ImageName() const { return m_imageName; }
    void SetImageName(const QString& v);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool v);
    bool Visible() const { return m_visible; }
    void SetVisible(bool v);
    QKeySequence ShortKey() const { return m_shortKey; }
    void SetShortKey(const QKeySequence& v) { m_shortKey = v; }
    int Flag() const { return m_flag; }
    void SetFlag(int v) { m_flag = v; }
    QString Access() const { return m_access; }
    void SetAccess(const QString& v) { m_access = v; }
    rtl::TStringList& CustomAttributes() { return m_customAttributes; }
    QObject* Data() const { return m_data; }
    void SetData(QObject* v) { m_data = v; }
    int Clicks() const { return m_clicks; }
    void SetClicks(int v) { m_clicks = v; }
    TOperationState State() const { return m_state; }
    void SetState(TOperationState v);
    TActionList* Actions(); // made on first use, owned

protected:
    virtual void Changed();
    virtual void ReadFields(rtl::TStrings& AList);
    virtual void WriteFields(rtl::TStrings& AList);
    virtual void DoBeforeExecute();
    virtual void DoAfterExecute();
    virtual rtl::Variant DoExecute(int CommandID, const rtl::VariantArray& Param);

private:
    friend class TOperations;

    TOperations* m_owner = nullptr; // the registry frees its operations, so this never dangles
    QString m_guid;
    QString m_caption;
    QString m_hint;
    bool m_checked = false;
    QString m_order;
    QString m_category;
    QString m_imageName;
    bool m_enabled = true;
    bool m_visible = true;
    QKeySequence m_shortKey;
    int m_flag = 0;
    QString m_access;
    rtl::TStringList m_customAttributes;
    QPointer<QObject> m_data;
    int m_clicks = 0;
    TOperationState m_state = osCreating;
    TActionList* m_actions = nullptr; // child QObject
};

// A bare operation in AppCore->Operations() with caption "-": a menu separator.
TBaseOperation* NewSeparator(const QString& AID, const QString& ACategory, const QString& AOrder);
