// Actions for scripts: TCustomAction over any QAction, TAction's own members (tag, image,
// execute and update events) over the framework's TAction, TActionList over its list.
#include "framework/App_Common/Action.h"
#include "framework/ScriptBindings/Controls/views/BindingSupport.h"
#include "framework/ScriptBindings/Controls/views/PlatformWidgets.h"
#include "framework/ScriptBindings/Controls/views/ScriptEvents.h"
#include "framework/ScriptBindings/Controls/views/WidgetBindings.h"
#include "platform/pascal/HostBind.h"
#include "platform/scripting/ScriptOwnership.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace scripting {

namespace {

// Virtual key codes of the class library and Qt's keys, for the keys shortcuts use.
struct KeyEntry
{
    // The class library's virtual key code, matched against the low byte of a TShortCut.
    int vk;
    // The Qt key for that code; each row is used in both directions.
    Qt::Key key;
};
// Keys outside the digit, letter and function-key ranges, searched linearly both ways. A code
// missing here makes ShortCutToKeySequence raise and KeySequenceToShortCut return 0.
const KeyEntry kKeys[] = {
    {0x08, Qt::Key_Backspace}, {0x09, Qt::Key_Tab},    {0x0D, Qt::Key_Return},   {0x1B, Qt::Key_Escape},
    {0x20, Qt::Key_Space},     {0x21, Qt::Key_PageUp}, {0x22, Qt::Key_PageDown}, {0x23, Qt::Key_End},
    {0x24, Qt::Key_Home},      {0x25, Qt::Key_Left},   {0x26, Qt::Key_Up},       {0x27, Qt::Key_Right},
    {0x28, Qt::Key_Down},      {0x2D, Qt::Key_Insert}, {0x2E, Qt::Key_Delete},
};
// Modifier bits above the key byte, combined with it by OR: Ctrl+Shift+A is 0x4000 | 0x2000 | 0x41
// = 0x6041.
constexpr int scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000;

} // namespace

// Turns a TShortCut integer into a one-chord QKeySequence. A key byte of 0 gives an empty
// sequence, meaning no shortcut, and a key this client cannot map raises EInvalidOperation.
// Example: 0x4072 has key byte 0x72, which falls in the function-key range as Key_F1 + 2 = F3, and
// bit 0x4000 adds Ctrl, giving Ctrl+F3.
QKeySequence ShortCutToKeySequence(int shortCut)
{
    // Only the low byte names the key; apart from the three modifier bits, the higher bits are
    // ignored.
    const int vk = shortCut & 0xFF;
    if (vk == 0)
        return {};
    int key = 0;
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
        key = vk; // Qt::Key_0.. and Qt::Key_A.. share the codes
    else if (vk >= 0x70 && vk <= 0x87)
        key = Qt::Key_F1 + (vk - 0x70);
    else
        for (const KeyEntry& k : kKeys)
            if (k.vk == vk)
                key = k.key;
    // Reached when the code fits no range and no table row. The error is reported to the script
    // instead of returning an empty sequence.
    if (key == 0)
        throw rtl::EInvalidOperation(
            QStringLiteral("Shortcut %1 is not available in this client").arg(shortCut));
    // Each modifier bit maps to exactly one Qt modifier.
    Qt::KeyboardModifiers mods;
    if (shortCut & scShift)
        mods |= Qt::ShiftModifier;
    if (shortCut & scCtrl)
        mods |= Qt::ControlModifier;
    if (shortCut & scAlt)
        mods |= Qt::AltModifier;
    // Only one key combination is built, so a TShortCut never becomes a multi-chord sequence.
    return QKeySequence(QKeyCombination(mods, Qt::Key(key)));
}

// Inverse of ShortCutToKeySequence for the first chord only. Further chords are dropped, and an
// empty sequence or a key it cannot express reads as 0. Example: Ctrl+F3 gives 0x70 + 2 = 0x72,
// then OR 0x4000 gives 0x4072.
int KeySequenceToShortCut(const QKeySequence& sequence)
{
    if (sequence.isEmpty())
        return 0;
    const QKeyCombination combination = sequence[0];
    const int key = combination.key();
    int vk = 0;
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        vk = key;
    else if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        vk = 0x70 + (key - Qt::Key_F1);
    else
        for (const KeyEntry& k : kKeys)
            if (k.key == key)
                vk = k.vk;
    // An unmappable key gives 0 even while modifiers are held, so a result never carries modifier
    // bits without a key.
    if (vk == 0)
        return 0;
    // Modifiers with no TShortCut bit, such as Meta, are lost here.
    const Qt::KeyboardModifiers mods = combination.keyboardModifiers();
    return vk | (mods.testFlag(Qt::ShiftModifier) ? scShift : 0) |
           (mods.testFlag(Qt::ControlModifier) ? scCtrl : 0) | (mods.testFlag(Qt::AltModifier) ? scAlt : 0);
}

namespace detail {

using pascal::BindMethod;
using pascal::HostCall;
using pascal::Value;

namespace {

// TAction's events are host functions, not signals: the link holds the handler and the
// action's event calls it while the link lives.
pascal::HostFn ActionEventSetter(const QString& event, TNotifyEvent TAction::*member)
{
    // The closure captures the event name and the member pointer, so the OnExecute and OnUpdate
    // setters share this code.
    return [event, member](HostCall& hc) {
        auto* action = As<TAction>(SelfObject(hc), "TAction");
        // Assign records the script handler under the event name. When it yields no link, the
        // member is cleared and the action calls nothing for this event.
        TScriptEventLink* link = TScriptEventLink::Assign(action, event, *hc.program, hc.Arg(0));
        if (link) {
            // The stored callback holds only a QPointer. Once the link is destroyed, the action's
            // event does nothing instead of calling into a freed link.
            QPointer<TScriptEventLink> guard(link);
            action->*member = [guard](QObject* sender) {
                if (guard)
                    guard->Fire(sender);
            };
        } else {
            action->*member = nullptr;
        }
        // A property setter returns no value to the script.
        return Value();
    };
}

// A menu item is a QAction; the menu itself (QMenu, QMenuBar) stands for its root item.
QWidget* ItemContainer(QObject* o, bool create)
{
    // A menu widget (QMenu or QMenuBar) standing for the root item is its own container. Anything
    // else must be a QAction, or As raises.
    if (auto* w = qobject_cast<QWidget*>(o))
        return w;
    auto* item = As<QAction>(o, "TMenuItem");
    // Only Add passes create=true, so reading Count or Items never allocates a submenu.
    if (!item->menu() && create) {
        auto* sub = new QMenu;
        // The new submenu has no Qt parent; scheduling its deletion when the item is destroyed
        // ties its lifetime to the item.
        QObject::connect(item, &QObject::destroyed, sub, &QObject::deleteLater);
        item->setMenu(sub);
    }
    // Null when the item has no submenu and none was created.
    return item->menu();
}

Value WrapItem(pascal::Registry& reg, QObject* o)
{
    // The root menu widget and each QAction are wrapped under the same TMenuItem class, so scripts
    // walk them with one type.
    return reg.Wrap(o, reg.FindClass(QStringLiteral("TMenuItem")), true);
}

// A menu item linked to an action shows the action's caption and state and runs it.
void LinkItemToAction(QAction* item, QAction* action)
{
    // The linked action is kept in the dynamic property scriptAction; the Action getter reads it
    // back from there.
    const QVariant old = item->property("scriptAction");
    if (auto* previous = qobject_cast<QAction*>(old.value<QObject*>())) {
        // Both directions are cut: the previous action's changed connection to the item, and the
        // item's triggered connection whose context is the previous action. A relinked item
        // therefore neither follows nor runs its old action.
        QObject::disconnect(previous, nullptr, item, nullptr);
        QObject::disconnect(item, nullptr, previous, nullptr);
    }
    item->setProperty("scriptAction", QVariant::fromValue<QObject*>(action));
    // Linking nil only clears the old link; the item keeps the caption and state it last copied.
    if (!action)
        return;
    // Copies each displayed attribute from the action. It runs once now and again on every changed
    // signal, so later edits to the action show on the item.
    auto sync = [item, action] {
        item->setText(action->text());
        item->setEnabled(action->isEnabled());
        item->setVisible(action->isVisible());
        item->setCheckable(action->isCheckable());
        item->setChecked(action->isChecked());
        item->setShortcut(action->shortcut());
    };
    sync();
    // The item is the context, so this connection ends when the item is destroyed.
    QObject::connect(action, &QAction::changed, item, sync);
    // Clicking the item triggers the action, which runs its own handlers. The action is the
    // context, so the connection goes away with the action.
    QObject::connect(item, &QAction::triggered, action, [action] { action->trigger(); });
}

// Gives TPopupMenu and TMainMenu their Qt meta-objects. It then binds TMenu.Items, and for
// TMenuItem the constructor, Add, Count, Items, Caption, Action and OnClick.
void RegisterMenus(pascal::Registry& reg)
{
    reg.SetClassMetaObject(reg.FindClass(QStringLiteral("TPopupMenu")), &QMenu::staticMetaObject);
    reg.SetClassMetaObject(reg.FindClass(QStringLiteral("TMainMenu")), &QMenuBar::staticMetaObject);

    PropertyWriter(reg, QStringLiteral("TMenu"))
        .ReadOnly(QStringLiteral("Items"), QStringLiteral("TMenuItem"),
                  pascal::BindFunction([](HostCall& hc) {
                      // The menu widget itself is returned as the root item; its children are the
                      // widget's actions.
                      return WrapItem(hc.program->GetRegistry(), As<QWidget>(SelfObject(hc), "TMenu"));
                  }));
    reg.ExtendClass(QStringLiteral("TMenuItem"))
        .AddMethod(QStringLiteral("constructor Create(AOwner: TComponent);"),
                   pascal::BindFunction([](HostCall& hc) {
                       pascal::Registry& r = hc.program->GetRegistry();
                       // The owner argument becomes the QAction's Qt parent; nil gives a
                       // parentless item.
                       auto* item = new QAction(pascal::HostConv<QObject*>::From(hc.Arg(0), r));
                       MarkScriptCreated(item);
                       // The object is wrapped as TMenuItem whatever class the constructor was
                       // called on.
                       return WrapAs(r, item, QStringLiteral("TMenuItem"));
                   }))
        .AddMethod(QStringLiteral("procedure Add(Item: TMenuItem);"),
                   BindMethod([](QObject* o, QObject* item) {
                       // A nil item raises before ItemContainer could create an empty submenu.
                       if (!item)
                           throw rtl::EInvalidOperation(QStringLiteral("No menu item to add"));
                       // The item is appended to the container's action list, so Items sees it at
                       // index Count-1.
                       ItemContainer(o, true)->addAction(As<QAction>(item, "TMenuItem"));
                   }));
    PropertyWriter(reg, QStringLiteral("TMenuItem"))
        .ReadOnly(QStringLiteral("Count"), QStringLiteral("Integer"), BindMethod([](QObject* o) {
                      // An item without a submenu has no children.
                      QWidget* c = ItemContainer(o, false);
                      return c ? int(c->actions().size()) : 0;
                  }))
        .Indexed(QStringLiteral("Items"), QStringLiteral("TMenuItem"), pascal::BindFunction([](HostCall& hc) {
                     QWidget* c = ItemContainer(SelfObject(hc), false);
                     const auto index = hc.IntArg(0);
                     // Valid indexes run from 0 to Count-1; with 3 children, index 3 raises
                     // EListError with (3).
                     if (!c || index < 0 || index >= c->actions().size())
                         throw rtl::EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
                     return WrapItem(hc.program->GetRegistry(), c->actions().at(int(index)));
                 }),
                 true)
        .ReadWrite(QStringLiteral("Caption"), QStringLiteral("string"), BindMethod([](QObject* o) {
                       // A QMenu reports its title as the caption. Any other root widget, such as
                       // a menu bar, reads as an empty string.
                       if (auto* m = qobject_cast<QMenu*>(o))
                           return m->title();
                       return qobject_cast<QWidget*>(o) ? QString() : As<QAction>(o, "TMenuItem")->text();
                   }),
                   BindMethod([](QObject* o, QString v) {
                       if (auto* m = qobject_cast<QMenu*>(o))
                           m->setTitle(v);
                       else
                           As<QAction>(o, "TMenuItem")->setText(v);
                   }))
        .ReadWrite(QStringLiteral("Action"), QStringLiteral("TBasicAction"),
                   pascal::BindFunction([](HostCall& hc) {
                       // Returns the object LinkItemToAction stored in scriptAction.
                       auto* item = As<QAction>(SelfObject(hc), "TMenuItem");
                       return WrapObject(hc.program->GetRegistry(),
                                         item->property("scriptAction").value<QObject*>());
                   }),
                   BindMethod([](QObject* o, QObject* action) {
                       // Nil unlinks; any other value must be a QAction, or As raises.
                       LinkItemToAction(As<QAction>(o, "TMenuItem"),
                                        action ? As<QAction>(action, "TBasicAction") : nullptr);
                   }))
        .ReadWrite(QStringLiteral("OnClick"), QStringLiteral("TNotifyEvent"),
                   EventGetter(QStringLiteral("OnClick")),
                   EventSetter<QAction>(QStringLiteral("OnClick"), "TMenuItem", &QAction::triggered));
}

} // namespace

// Registers the menu classes, then binds TCustomAction over any QAction and adds TAction's and
// TActionList's own members. Members shared with the framework's TAction go through its own
// methods when the object is one.
void RegisterActions(pascal::Registry& reg)
{
    reg.BeginNamespace(QStringLiteral("Menus"));
    RegisterMenus(reg);
    reg.BeginNamespace(QStringLiteral("ActnList"));
    reg.SetClassMetaObject(reg.FindClass(QStringLiteral("TCustomAction")), &QAction::staticMetaObject);
    reg.SetClassMetaObject(reg.FindClass(QStringLiteral("TAction")), &TAction::staticMetaObject);
    reg.SetClassMetaObject(reg.FindClass(QStringLiteral("TActionList")), &TActionList::staticMetaObject);

    // The error names TCustomAction, so a handle that is not an action raises EInvalidCast for
    // every member below.
    auto action = [](QObject* o) { return As<QAction>(o, "TCustomAction"); };
    PropertyWriter(reg, QStringLiteral("TCustomAction"))
        .ReadWrite(QStringLiteral("Caption"), QStringLiteral("string"),
                   BindMethod([=](QObject* o) { return action(o)->text(); }),
                   BindMethod([=](QObject* o, QString v) { action(o)->setText(v); }))
        .ReadWrite(QStringLiteral("Hint"), QStringLiteral("string"),
                   BindMethod([=](QObject* o) { return action(o)->toolTip(); }),
                   BindMethod([=](QObject* o, QString v) {
                       // The framework's TAction takes the hint through its own SetHint. A plain
                       // QAction stores it as its tool tip, which the getter reads in both cases.
                       if (auto* a = qobject_cast<TAction*>(o))
                           a->SetHint(v);
                       else
                           action(o)->setToolTip(v);
                   }))
        .ReadWrite(QStringLiteral("Enabled"), QStringLiteral("Boolean"),
                   BindMethod([=](QObject* o) { return action(o)->isEnabled(); }),
                   BindMethod([=](QObject* o, bool v) { action(o)->setEnabled(v); }))
        .ReadWrite(QStringLiteral("Visible"), QStringLiteral("Boolean"),
                   BindMethod([=](QObject* o) { return action(o)->isVisible(); }),
                   BindMethod([=](QObject* o, bool v) { action(o)->setVisible(v); }))
        .ReadWrite(QStringLiteral("Checked"), QStringLiteral("Boolean"),
                   BindMethod([=](QObject* o) { return action(o)->isChecked(); }),
                   BindMethod([=](QObject* o, bool v) {
                       // a checked action shows as such: Qt only checks checkable ones
                       if (v)
                           action(o)->setCheckable(true);
                       // Setting False leaves the action checkable; only the checked state is
                       // cleared.
                       action(o)->setChecked(v);
                   }))
        .ReadWrite(QStringLiteral("ShortCut"), QStringLiteral("TShortCut"),
                   BindMethod([=](QObject* o) { return KeySequenceToShortCut(action(o)->shortcut()); }),
                   BindMethod([=](QObject* o, int v) { action(o)->setShortcut(ShortCutToKeySequence(v)); }))
        .Method(QStringLiteral("function Execute: Boolean; virtual;"), BindMethod([=](QObject* o) {
                    // The framework's TAction runs its own Execute and returns that result. A
                    // plain QAction is triggered and always reports True.
                    if (auto* a = qobject_cast<TAction*>(o))
                        return a->Execute();
                    action(o)->trigger();
                    return true;
                }))
        .Method(QStringLiteral("function Update: Boolean; virtual;"), BindMethod([=](QObject* o) {
                    // Only the framework's TAction has an update step; a plain QAction reports
                    // False.
                    auto* a = qobject_cast<TAction*>(o);
                    return a ? a->Update() : false;
                }));

    // Like action above, but requires the framework's TAction, for members a plain QAction lacks.
    auto full = [](QObject* o) { return As<TAction>(o, "TAction"); };
    reg.ExtendClass(QStringLiteral("TAction"))
        .AddMethod(QStringLiteral("constructor Create(AOwner: TComponent);"),
                   pascal::BindFunction([](HostCall& hc) {
                       pascal::Registry& r = hc.program->GetRegistry();
                       // The owner becomes the Qt parent.
                       auto* a = new TAction(pascal::HostConv<QObject*>::From(hc.Arg(0), r));
                       MarkScriptCreated(a);
                       // hc.cls wraps the object under the class the constructor was invoked on,
                       // so a script class derived from TAction keeps its own class.
                       return r.Wrap(a, hc.cls, true);
                   }));
    PropertyWriter(reg, QStringLiteral("TAction"))
        .ReadWrite(QStringLiteral("Tag"), QStringLiteral("Integer"),
                   BindMethod([=](QObject* o) { return full(o)->Tag(); }),
                   BindMethod([=](QObject* o, int v) { full(o)->SetTag(v); }))
        .ReadWrite(QStringLiteral("ImageIndex"), QStringLiteral("Integer"),
                   BindMethod([=](QObject* o) { return full(o)->ImageIndex(); }),
                   BindMethod([=](QObject* o, int v) { full(o)->SetImageIndex(v, full(o)->Images()); }))
        .ReadWrite(QStringLiteral("OnExecute"), QStringLiteral("TNotifyEvent"),
                   EventGetter(QStringLiteral("OnExecute")),
                   ActionEventSetter(QStringLiteral("OnExecute"), &TAction::OnExecute))
        .ReadWrite(QStringLiteral("OnUpdate"), QStringLiteral("TNotifyEvent"),
                   EventGetter(QStringLiteral("OnUpdate")),
                   ActionEventSetter(QStringLiteral("OnUpdate"), &TAction::OnUpdate))
        .ReadWrite(QStringLiteral("ActionList"), QStringLiteral("TCustomActionList"),
                   pascal::BindFunction([=](HostCall& hc) {
                       // Returns the list that currently holds the action.
                       return WrapObject(hc.program->GetRegistry(), full(SelfObject(hc))->ActionList());
                   }),
                   BindMethod([=](QObject* o, QObject* list) {
                       // The action is removed from its current list before being added to the new
                       // one, so it is never in two lists. Assigning nil only removes it.
                       TAction* a = full(o);
                       if (TActionList* old = a->ActionList())
                           old->Remove(a);
                       if (list)
                           As<TActionList>(list, "TActionList")->Add(a);
                   }));

    auto list = [](QObject* o) { return As<TActionList>(o, "TActionList"); };
    reg.ExtendClass(QStringLiteral("TCustomActionList"))
        .AddMethod(QStringLiteral("constructor Create(AOwner: TComponent);"),
                   pascal::BindFunction([](HostCall& hc) {
                       pascal::Registry& r = hc.program->GetRegistry();
                       // The owner becomes the list's Qt parent.
                       auto* l = new TActionList(pascal::HostConv<QObject*>::From(hc.Arg(0), r));
                       MarkScriptCreated(l);
                       // As with TAction, the wrapper takes the class the constructor was called
                       // on.
                       return r.Wrap(l, hc.cls, true);
                   }));
    PropertyWriter(reg, QStringLiteral("TCustomActionList"))
        .ReadOnly(QStringLiteral("ActionCount"), QStringLiteral("Integer"),
                  BindMethod([=](QObject* o) { return list(o)->Count(); }))
        .Indexed(QStringLiteral("Actions"), QStringLiteral("TContainedAction"),
                 pascal::BindFunction([=](HostCall& hc) {
                     TActionList* l = list(SelfObject(hc));
                     const auto index = hc.IntArg(0);
                     // Valid indexes run from 0 to Count-1; anything else raises EListError
                     // carrying the index.
                     if (index < 0 || index >= l->Count())
                         throw rtl::EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
                     return WrapObject(hc.program->GetRegistry(), l->Actions(int(index)));
                 }));
}

} // namespace detail

} // namespace scripting
