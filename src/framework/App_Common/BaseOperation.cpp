/*
 * Implements the operation object and its persistence. An operation joins its registry on
 * construction and reports each state or property change to that registry through Changed. Execute
 * brackets DoExecute with before and after notifications and counts the click. Order, category,
 * caption, image, shortcut, flag and clicks round-trip as one comma-separated value per operation
 * id in the Operations section of a settings file. The actions built for it live in a list it
 * owns.
 */
#include "framework/App_Common/BaseOperation.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/FileImageList.h"
#include "framework/App_Common/OperationAction.h"
#include "framework/App_Common/Operations.h"

#include "platform/rtl/SysUtils.h"

namespace {
const QString kOperationsSection = QStringLiteral("Operations");
}

QString ShortCutToText(const QKeySequence& shortCut)
{
    return shortCut.toString(QKeySequence::PortableText);
}

QKeySequence TextToShortCut(const QString& text)
{
    // Surrounding blanks are trimmed; any key the parser cannot read makes the whole result empty
    // rather than a partial shortcut.
    QKeySequence seq = QKeySequence::fromString(rtl::Trim(text), QKeySequence::PortableText);
    for (int i = 0; i < seq.count(); ++i)
        if (seq[i].key() == Qt::Key_unknown)
            return {};
    return seq;
}

TBaseOperation::TBaseOperation(const QString& AID, TOperations* AOwner) : m_guid(AID)
{
    if (!AOwner && AppCore)
        AOwner = AppCore->Operations();
    // SetOwner runs before the osCreating state, so that announcement reaches the registry through
    // Changed.
    SetOwner(AOwner);
    SetState(osCreating);
}

TBaseOperation::~TBaseOperation()
{
    // osRemoving is announced while the operation is still registered and its actions still exist;
    // only then are the actions freed and the registry left.
    SetState(osRemoving);
    delete m_actions;
    m_actions = nullptr;
    if (m_owner)
        m_owner->RemoveOperation(this);
}

void TBaseOperation::SetOwner(TOperations* AOwner)
{
    // The operation leaves its current registry before joining the new one, or joins none when
    // AOwner is nullptr.
    if (m_owner == AOwner)
        return;
    if (m_owner)
        m_owner->RemoveOperation(this);
    if (AOwner)
        AOwner->AddOperation(this);
}

rtl::Variant TBaseOperation::Execute(int CommandID, const rtl::VariantArray& Param)
{
    // A disabled operation returns an empty Variant without notifying observers or counting a
    // click.
    if (!m_enabled)
        return {};
    DoBeforeExecute();
    rtl::Variant result = DoExecute(CommandID, Param);
    ++m_clicks;
    DoAfterExecute();
    return result;
}

rtl::Variant TBaseOperation::DoExecute(int, const rtl::VariantArray&)
{
    return {};
}

void TBaseOperation::DoBeforeExecute()
{
    if (m_owner)
        m_owner->NotifyBeforeExecute(this);
}

void TBaseOperation::DoAfterExecute()
{
    if (m_owner)
        m_owner->NotifyAfterExecute(this);
}

void TBaseOperation::Changed()
{
    if (m_owner)
        m_owner->NotifyOperationChanged(this);
}

void TBaseOperation::SetState(TOperationState v)
{
    m_state = v;
    Changed();
}

void TBaseOperation::SetCaption(const QString& v)
{
    m_caption = v;
    // Unlike the other setters, setting the caption to its current value still announces
    // osUpdating.
    SetState(osUpdating);
}

void TBaseOperation::SetChecked(bool v)
{
    if (m_checked == v)
        return;
    m_checked = v;
    SetState(osUpdating);
}

void TBaseOperation::SetEnabled(bool v)
{
    if (m_enabled == v)
        return;
    m_enabled = v;
    SetState(osUpdating);
}

void TBaseOperation::SetVisible(bool v)
{
    if (m_visible == v)
        return;
    m_visible = v;
    SetState(osUpdating);
}

void TBaseOperation::SetHint(const QString& v)
{
    if (m_hint == v)
        return;
    m_hint = v;
    Changed();
}

void TBaseOperation::SetImageName(const QString& v)
{
    if (m_imageName == v)
        return;
    m_imageName = v;
    Changed();
}

TActionList* TBaseOperation::Actions()
{
    if (!m_actions)
        m_actions = new TActionList(this);
    return m_actions;
}

void TBaseOperation::WriteFields(rtl::TStrings& AList)
{
    // Seven fields, in the order ReadFields reads them back at indices 0 to 6.
    AList.Add(m_order);
    AList.Add(m_category);
    AList.Add(m_caption);
    AList.Add(m_imageName);
    AList.Add(ShortCutToText(m_shortKey));
    AList.Add(QString::number(m_flag));
    AList.Add(QString::number(m_clicks));
}

// Fields are taken one by one, so a failure keeps the ones already read.
void TBaseOperation::ReadFields(rtl::TStrings& AList)
{
    m_order = AList.Strings(0);
    m_category = AList.Strings(1);
    m_caption = AList.Strings(2);
    m_imageName = AList.Strings(3);
    m_shortKey = TextToShortCut(AList.Strings(4));
    m_flag = rtl::StrToInt(AList.Strings(5));
    m_clicks = rtl::StrToInt(AList.Strings(6));
}

void TBaseOperation::LoadState(rtl::TIniFile* AIniFile)
{
    if (!AIniFile)
        return;
    try {
        rtl::TStringList list;
        // The current fields, written as comma text, are the default, so an id with no stored line
        // reads back unchanged.
        WriteFields(list);
        const QString value = AIniFile->ReadString(kOperationsSection, m_guid, list.CommaText());
        list.SetCommaText(value);
        ReadFields(list);
    } catch (const std::exception&) {
        // a bad stored line changes only the fields before the fault
    }
}

void TBaseOperation::SaveState(rtl::TIniFile* AIniFile)
{
    if (!AIniFile)
        return;
    rtl::TStringList list;
    WriteFields(list);
    AIniFile->WriteString(kOperationsSection, m_guid, list.CommaText());
}

TOperationAction* TBaseOperation::BuildAction(const QString& ACaption, const QString& AImageName,
                                              TNotifyEvent AOnUpdate, TNotifyEvent AOnExecute, int ATag)
{
    TActionList* list = Actions();
    // The action is parented to the list, which is a child of the operation, so it is freed with
    // the operation's actions.
    auto* action = new TOperationAction(list);
    action->SetOperation(this);
    action->setText(ACaption);
    action->setToolTip(ACaption);
    action->setStatusTip(ACaption);
    // The icon is looked up in whichever list AppCore currently uses for tool bars; without
    // AppCore or that list, the action keeps no image index.
    if (AppCore && AppCore->ToolBarImage())
        action->SetImageIndex(AppCore->ToolBarImage()->IndexOf(AImageName), AppCore->ToolBarImage());
    action->OnUpdate = std::move(AOnUpdate);
    action->OnExecute = std::move(AOnExecute);
    action->SetTag(ATag);
    list->Add(action);
    return action;
}

TBaseOperation* NewSeparator(const QString& AID, const QString& ACategory, const QString& AOrder)
{
    auto* op = new TBaseOperation(AID);
    // Order and category are set after the caption, so only the caption change is announced as
    // osUpdating.
    op->SetCaption(QStringLiteral("-"));
    op->SetCategory(ACategory);
    op->SetOrder(AOrder);
    return op;
}
